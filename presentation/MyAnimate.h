// One side panel of a screen: comes in by sliding from 500 units off toward its side back to its
// laid-out place, or goes out of view at once. The panel's button is non-interactive while it moves.
#pragma once

#include <functional>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tasks.h"
#include "platform/ui.h"

class MyAnimate : public tv::Component {
public:
    enum class MyInOrOut { In = 0, Out = 1 };
    /// The side a panel moves from and to; offsets in the parent's units.
    enum class MyDirection { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    /// Distance of an out panel from home, in the parent's units.
    static constexpr float kOffset = 500;
    /// Smoothing time of the slide, seconds.
    static constexpr float kSmoothTime = 0.25f;
    /// Length of the slide task, seconds.
    static constexpr float kMoveSeconds = 2;
    /// Delay before a panel that came in takes taps again, seconds.
    static constexpr float kButtonDelay = 0.25f;
    /// Smoothing time of the slide while the player asked for reduced motion: a short glide.
    static constexpr float kReducedSmoothTime = 0.06f;
    /// The player's reduced-motion setting (set by the settings); slides are short while it is on.
    inline static bool myReducedMotion = false;

    /// Home: the local position as laid out, taken when the component wakes.
    tv::Vec3 myPosition{0, 0, 0};
    tv::Vec3 myVelocity{0, 0, 0};
    /// Where the panel is going: home when in, home + offset when out.
    tv::Vec3 myTargetPosition{0, 0, 0};
    /// The button on the panel object itself, if any.
    tv::Ref<tv::Button> myButton;
    /// Side used by the one-argument operations; set in the scene.
    MyDirection myDirection = MyDirection::Left;
    tv::TaskHandle myTask_Move;

    /// Puts the panel out at once, or places it off toward `direction` and slides it home (at once
    /// when `immediately`). Kills any running slide first.
    void MyAnimateInOrOut(MyInOrOut inOrOut, MyDirection direction, bool immediately);
    /// The same with the panel's own direction, animated.
    void MyAnimateInOrOut(MyInOrOut inOrOut);
    /// Out toward the panel's own direction, at once.
    void MyMoveOut();
    /// Moves home to `home` (the screen's layout changed) and carries the panel's place and target along
    /// by as much, so that a panel that is in stays in, one that is out stays out, and a slide under way
    /// ends at the new home.
    void MyRehome(const tv::Vec3& home);

    /// The offset of a direction from home.
    static tv::Vec3 MyOffset(MyDirection direction);
    /// One critically damped smoothing step of the slide (smooth time 0.25 s, or kReducedSmoothTime with
    /// reduced motion; no speed limit).
    static tv::Vec3 MySmoothStep(const tv::Vec3& current, const tv::Vec3& target, tv::Vec3& velocity,
                                 float dt);

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyAnimate>(*this); }

protected:
    void awake() override;

private:
    void MyEnable();
    void MyDisable();
    tv::Task _MyMove(std::function<void()> callback);
    tv::Task MyEnableButton();
};
