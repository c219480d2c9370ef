// A finger made up from the keyboard and the game controller, so that a player without a touch screen
// or mouse can spin: the controller's left stick turned in circles, the arrow keys pressed in rotation
// (Up, Right, Down, Left turns clockwise; the other way round counter-clockwise), or the mouse moved
// while Space is held. The recognizer takes the finger's frames as it takes a touch's.
#pragma once

#include "platform/math.h"

/// One frame of the made-up finger, in screen pixels (origin bottom-left).
struct MyFingerFrame {
    /// The finger is on the screen this frame (or lifts in it).
    bool active = false;
    tv::Vec2 position{0, 0};
    bool down = false;
    bool moved = false;
    bool up = false;
};

class MyVirtualFinger {
public:
    /// Distance of the stick's and the arrows' finger from the centre, in pixels of a screen 1024 pixels
    /// high. Three times the recognizer's scale distance: a turn of the stick reads as a wide swipe.
    static constexpr float kRadiusPixels = 270;
    /// The stick counts as pushed beyond this length and as let go below the second.
    static constexpr float kStickPushed = 0.5f, kStickReleased = 0.3f;
    /// An arrow turn glides a quarter turn in the time since the previous arrow, within these bounds;
    /// the finger lifts when no arrow has come for kArrowsLift seconds.
    static constexpr float kArrowFastest = 0.06f, kArrowSlowest = 0.5f, kArrowsLift = 0.6f;

    /// Reads this frame's keys, mouse and stick and moves the finger. `enabled` false lifts a finger that
    /// is down and makes none (menus, the pause). `dt` is the frame's seconds; the finger circles
    /// `centre` (where the spinner shows on the screen, in pixels).
    MyFingerFrame MyStep(bool enabled, float dt, tv::Vec2 screenSize, tv::Vec2 centre);
    /// Which input holds the finger now.
    enum class MySource { None, Stick, Arrows, SpaceMouse };
    MySource MyCurrentSource() const { return mySource; }

private:
    MyFingerFrame MyLift();
    tv::Vec2 MyOnCircle(float degrees, tv::Vec2 screenSize, tv::Vec2 centre) const;

    MySource mySource = MySource::None;
    tv::Vec2 myPosition{0, 0};
    /// Arrows: the finger's angle, where it glides to, how fast, the last arrow and the time since.
    float myAngle = 0;
    float myTarget = 0;
    float myRate = 0;
    float myLastArrow = 0;
    float mySincePress = 0;
};
