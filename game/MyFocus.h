// Keyboard and controller focus for the menus: the arrows (during a round only while it is paused,
// since they spin otherwise) and the D-pad move a visible focus between the buttons in view, Enter
// and A press the focused button (or, with nothing focused, the screen's main button, so Enter on the
// intro plays), Left and Right move the carousel in view one choice when it has the focus or nothing
// has, and so does the mouse wheel.
#pragma once

#include <string>
#include <vector>

#include "game/Singleton.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MyHorizontalScrollSnap;

class MyFocus : public Singleton<MyFocus> {
public:
    /// The focused control (a button, or a carousel's scroll view), or empty.
    tv::Ref<tv::GameObject> myFocused;
    /// The ring drawn around the focused control; under the canvas.
    tv::Ref<tv::GameObject> myFocusRing;
    tv::Ref<tv::Canvas> myCanvas;
    /// The main buttons of the screens, by name, first found first: what Enter presses with no focus
    /// and where the arrows' first press puts the focus.
    std::vector<std::string> myDefaultButtons{"Resume", "SettingsClose", "StatsClose",     "Play",
                                              "Retry",  "RateNow",       "DirectionsDone", "Customize_Save"};

    /// The focused control's name, or empty.
    std::string MyFocusName() const;
    /// The controls that can take the focus now: active, interactable buttons (outside the carousels)
    /// and started carousels whose middle is on screen and not covered by anything in front.
    std::vector<tv::GameObject*> MyCandidates() const;
    /// From `from` to the nearest candidate in `direction` (unit vector, y up); nullptr when none lies
    /// that way.
    static tv::GameObject* MyNearestIn(const std::vector<tv::GameObject*>& candidates, tv::GameObject* from,
                                       tv::Vec2 direction);

    /// After the buttons' and the screens' own steps of the frame.
    int executionOrder() const override { return 50; }

protected:
    void update() override;
    void lateUpdate() override;

private:
    /// Whether the focused control can keep the focus: still active, interactable and on screen, and
    /// with `lookForCover` not covered either (one hit test).
    static bool MyStillFocusable(tv::GameObject* object, bool lookForCover);
    /// Frames between two looks whether the focused control went behind something.
    static constexpr int kCoverCheckFrames = 8;
    int myFramesSinceCoverCheck = 0;
    tv::GameObject* MyDefault(const std::vector<tv::GameObject*>& candidates) const;
    /// The carousel among the candidates, or nullptr.
    static MyHorizontalScrollSnap* MyCarouselOf(tv::GameObject* object);
};
