// Small scene components of the main scene's user interface.
#pragma once

#include <memory>

#include "platform/scene.h"
#include "platform/ui.h"

namespace torvane {

/// Shows `myPanel` exactly while the game is in its Directions status, which brings in no screen of
/// its own.
class UiDirectionsOverlay : public tv::Component {
public:
    tv::Ref<tv::GameObject> myPanel;

protected:
    void lateUpdate() override;
};

/// Shows on this object's image the override picture of another image (a second button of the same
/// switch on another screen).
class UiMirrorOverrideSprite : public tv::Component {
public:
    tv::Ref<tv::Image> mySource;

protected:
    void lateUpdate() override;
};

/// The game-over screen's headline by mode: a Challenge round's result ("NEW RECORD!" or "TIME'S
/// UP!", which an Endless round leaves as it was) shows after a Challenge round only; after an Endless
/// round `myEndlessTitle` shows in its place, so a record of an earlier round never reads as this one's.
class UiGameOverTitle : public tv::Component {
public:
    tv::Ref<tv::GameObject> myChallengeTitle;
    tv::Ref<tv::GameObject> myEndlessTitle;

protected:
    void lateUpdate() override;
};

/// Keeps the spinner in proportion with the user interface on screens narrower than the canvas's
/// reference shape. The canvas scales by the mean of the screen's width and height, while a camera of
/// fixed vertical view scales the spinner with the height alone, so on a tall phone the spinner would
/// crowd the side controls and texts. There the vertical view widens until the spinner scales as the
/// canvas does; on the reference shape and wider screens the camera keeps `myFieldOfView`.
class UiCameraFit : public tv::Component {
public:
    /// Vertical field of view, in degrees, on the reference shape and wider.
    float myFieldOfView = 60;
    /// The canvas's reference size (its width to height is the reference shape).
    tv::Vec2 myReference{768, 1024};

    /// The vertical field of view for a screen of `width` x `height` pixels.
    static float MyFieldOfViewFor(float fieldOfView, tv::Vec2 reference, int width, int height);

    /// Before the steps that read the camera's view (the backgrounds that fill it).
    int executionOrder() const override { return -200; }
    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<UiCameraFit>(*this); }

protected:
    void awake() override { update(); }
    void update() override;
};

} // namespace torvane
