// The input recognizer: turns the finger (or the mouse) into the per-frame swipe state and the scaled
// turning angle about the screen centre that spin the spinner, and a queue of region events that the
// game manager drains once per frame. Touches on the game's own controls (tag "MyUI") are ignored.
#pragma once

#include <optional>
#include <vector>

#include "game/MyVirtualFinger.h"
#include "platform/math.h"
#include "platform/scene.h"

class MyCube;
class MyGameManager;

/// A bit-flag input event. `None` is 1 and every code built by the recognizer carries it, so an event
/// is tested by its other bits.
enum class MyLocation : int {
    None = 1,
    TouchDown_Left = 2,
    TouchDown_Right = 4,
    TouchDown_Top = 8,
    TouchDown_Bottom = 16,
    TouchUp_Left = 32,
    TouchUp_Right = 64,
    TouchUp_Top = 128,
    TouchUp_Bottom = 256,
    Swipe_Up = 512,
    Swipe_Down = 1024,
    Swipe_Left = 2048,
    Swipe_Right = 4096,
    Swipe_Clockwise = 8192,
    Swipe_CounterClockwise = 16384,
};

constexpr MyLocation operator|(MyLocation a, MyLocation b) {
    return static_cast<MyLocation>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr MyLocation operator&(MyLocation a, MyLocation b) {
    return static_cast<MyLocation>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr MyLocation& operator|=(MyLocation& a, MyLocation b) {
    return a = a | b;
}

/// Swipe state of the current frame.
enum class MySwipeStatus { None = 0, Started = 1, InProgress = 2, Ended = 3 };

class MyInput : public tv::Component {
public:
    /// Pending events, oldest first; created empty when the scene starts.
    std::vector<MyLocation> myInputQueue;
    tv::Ref<MyCube> myCube;
    tv::Ref<MyGameManager> myGameManager;
    /// Reset to None at the start of every step; the stage's slider handlers also set it to None.
    MySwipeStatus mySwipeStatus = MySwipeStatus::None;
    /// Length of the last classified straight swipe along its main axis, in pixels.
    float mySwipeAmount = 0;
    /// Mouse path only: the left button went up / down this frame, is held, is held and moving.
    bool myMouseUp = false;
    bool myMouseDown = false;
    bool myMouseHeldDown = false;
    bool myMouseMoved = false;
    /// The finger's position relative to the screen centre at the end of the previous step, pixels.
    tv::Vec2 myPreviousPosition{0, 0};
    /// The finger's position relative to the screen centre in this step, pixels.
    tv::Vec2 myTouchPosition{0, 0};
    /// Scaled signed turning (degrees) of the last moving frame; counter-clockwise is positive.
    float myDeltaAngle = 0;
    /// The spinner's position on the screen in pixels (bottom-left origin), set by the scene's layout:
    /// the centre that swipes turn about and that the dead zone and the regions are measured from.
    /// Unset: the screen's centre.
    std::optional<tv::Vec2> mySwipeCentre;

    /// The centre swipes turn about, in pixels: `mySwipeCentre`, else the screen's centre.
    tv::Vec2 MySwipeCentre() const;

    /// The keyboard's and the controller's finger; it spins during a round that is not paused, while no
    /// real finger or mouse button is down.
    MyVirtualFinger myVirtualFinger;

    /// One recognition step and the debug pause key (P, outside a round: a round has its own pause);
    /// the game manager calls it once per frame.
    void MyUpdate();
    /// None when the queue is empty; otherwise removes and returns the most recently added event.
    MyLocation MyGetAndClearFirstQueueItem();
    void MyClearInputQueue();

    static bool MyInputIs_SwipeUp(MyLocation location);
    static bool MyInputIs_SwipeDown(MyLocation location);
    static bool MyInputIs_SwipeLeft(MyLocation location);
    static bool MyInputIs_SwipeRight(MyLocation location);
    static bool MyInputIs_TouchUp_Top(MyLocation location);
    /// TouchUp_Top or TouchUp_Bottom.
    static bool MyInputIs_TouchUp_Anywhere(MyLocation location);
    static bool MyInputIs_TouchUp_BottomLeft(MyLocation location);
    static bool MyInputIs_TouchUp_BottomRight(MyLocation location);
    /// Any of the four touch-up flags.
    static bool MyInputIsAnywhere_TouchUp(MyLocation location);
    /// Any of the four touch-down flags.
    static bool MyInputIsAnywhere_TouchDown(MyLocation location);
    /// The two share any flag.
    static bool MyInputIncludes(MyLocation check, MyLocation compare);

protected:
    void start() override;

private:
    friend struct MyInputProbe; // the recognizer's tests reach the private steps through it

    MyLocation MyCheckFor_Touch();
    MyLocation MyCheckFor_Mouse();
    MyLocation MyCheckFor_MouseOrTouch(tv::Vec2 position, bool onAControl, bool touchUp, bool touchDown,
                                       bool moved);
    MyLocation MyGetInputLocationWithLocation_TouchDown(tv::Vec2 position) const;
    MyLocation MyGetInputLocationWithLocation_TouchUp(tv::Vec2 position) const;
    /// Straight swipe from start to finish: Swipe_Up/Down/Left/Right beyond 5% of the shorter side.
    MyLocation MyGeneric_CheckForSwipe(tv::Vec2 start, tv::Vec2 finish);
    /// Unsigned angle a -> b in degrees, signed by the z of a x b (zero counts as positive).
    static float MyAngleBetweenVector2(tv::Vec3 a, tv::Vec3 b);
    /// Whether the front-most UI element at a screen position is, or sits under, an object tagged "MyUI".
    bool WasJustAButton(tv::Vec2 position) const;
    static tv::GameObject* FindParentWithTag(tv::GameObject* child, const std::string& tag);

    bool myMouseIsMovingX = false;
    bool myMouseIsMovingY = false;
    bool mySwipeMoved = false;
    bool myTouchStartedOffAButton = false;
};
