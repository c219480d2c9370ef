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

/// Shrinks a centred panel (its transform's scale) so that it fits inside its canvas with a margin; a
/// panel that fits keeps its size. For the overlays built at the reference size.
class UiFitInCanvas : public tv::Component {
public:
    /// Canvas units kept clear on every side.
    float myMargin = 16;
    /// The scale for a panel of `size` in a canvas of `canvas` units.
    static float MyScaleFor(tv::Vec2 size, tv::Vec2 canvas, float margin);

protected:
    void awake() override { lateUpdate(); }
    void lateUpdate() override;
};

} // namespace torvane
