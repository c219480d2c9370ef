// The input recognizer: one step per frame turns the touch (or the mouse) into the swipe state, the
// scaled turning angle and a region event.
#include "game/MyInput.h"

#include <algorithm>
#include <cmath>

#include "game/MyGameManager.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "services/MyNameEntry.h"
#include "stage/MyCube.h"

namespace {
// Pixels of a screen 1024 pixels high, scaled to the actual height.
constexpr float kPerReferencePixel = 0.0009765625f;
// On a screen 1080 pixels high this comes to 60 * 1080 / 1024, about 63 pixels from the swipe
// centre.
constexpr float kDeadZonePixels = 60;
// The distance from the swipe centre at which the turned angle counts exactly once; twice as far
// out it counts double.
constexpr float kScaleDistancePixels = 90;
// 32 + 64 + 128 + 256, the four TouchUp flags; it must change with their values in MyLocation.
constexpr int kTouchUpMask = 480;
// 2 + 4 + 8 + 16, the four TouchDown flags.
constexpr int kTouchDownMask = 30;

// One shared bit is enough, so a combined flag passes when either of its parts is set.
bool has(MyLocation location, MyLocation flag) {
    return (static_cast<int>(location) & static_cast<int>(flag)) != 0;
}
} // namespace

void MyInput::start() {
    myGameManager = MyGameManager::Instance();
    myCube = Singleton<MyCube>::Instance();
    myInputQueue.clear();
}

// The virtual finger is stepped on every call, even when its first argument is false, and its
// result decides which of the three sources feeds the recognizer. Exactly one source runs per
// step, because each of them rewrites the same swipe state.
void MyInput::MyUpdate() {
    const bool playing = myGameManager && myGameManager->myGameStatus == MyGameStatus::Playing;
    // The release frame counts as a real finger too, so the virtual finger cannot take over before
    // the mouse's release has been handled.
    const bool realFinger = tv::Input::touchCount() > 0 || tv::Input::mouseButton(0) ||
                            tv::Input::mouseButtonDown(0) || tv::Input::mouseButtonUp(0);
    const MyFingerFrame made = myVirtualFinger.MyStep(
        playing && !myGameManager->myIsPaused && !realFinger, tv::Time::deltaTime(),
        {static_cast<float>(tv::Screen::width()), static_cast<float>(tv::Screen::height())}, MySwipeCentre());

    // The finger drives the recognizer while it is on the screen, and so does the pointer used last: a
    // tap on a touch-screen laptop leaves the mouse working the moment it is used again. The keyboard's
    // or controller's finger, while it is down, takes their place.
    const bool touch = tv::Input::touchCount() > 0 || tv::Input::lastPointer() == tv::PointerKind::Touch;
    // The virtual finger passes false for onAControl: no UI raycast is made for it, so a button
    // lying under its path does not stop the spin.
    const MyLocation result =
        made.active ? MyCheckFor_MouseOrTouch(made.position, false, made.up, made.down, made.moved)
        : touch     ? MyCheckFor_Touch()
                    : MyCheckFor_Mouse();
    // A bare None comes back from the dead zone and from a control. Any other step carries two
    // region flags and is queued, whether or not a button is held.
    if (result != MyLocation::None) myInputQueue.push_back(result);

    // Debug pause: P freezes time, and unfreezes any other time scale to normal speed. In a round P is
    // the round's own pause, which shows that it is paused.
    if (tv::Input::keyDown("P") && !playing && !MyNameEntry::MyIsShown())
        tv::Time::setTimeScale(tv::Time::timeScale() == 1.0f ? 0.0f : 1.0f);
}

tv::Vec2 MyInput::MySwipeCentre() const {
    if (mySwipeCentre) return *mySwipeCentre;
    return {static_cast<float>(tv::Screen::width()) * 0.5f, static_cast<float>(tv::Screen::height()) * 0.5f};
}

MyLocation MyInput::MyCheckFor_Touch() {
    const int count = tv::Input::touchCount();
    if (count == 0) return MyCheckFor_MouseOrTouch(myTouchPosition, false, false, false, false);
    // With several fingers down, the last one in the list drives the step.
    const tv::Touch touch = tv::Input::touch(count - 1);
    const bool onAControl = WasJustAButton(touch.position);
    // A touch has one phase at a time, so at most one of these three flags is true. In any other
    // phase all are false and the swipe status stays None for the step.
    const bool touchDown = touch.phase == tv::TouchPhase::Began;
    const bool moved = touch.phase == tv::TouchPhase::Moved;
    const bool touchUp = touch.phase == tv::TouchPhase::Ended;
    return MyCheckFor_MouseOrTouch(touch.position, onAControl, touchUp, touchDown, moved);
}

MyLocation MyInput::MyCheckFor_Mouse() {
    const tv::Vec2 position = tv::Input::mousePosition();
    const bool onAControl = WasJustAButton(position);
    myMouseDown = tv::Input::mouseButtonDown(0);
    myMouseUp = tv::Input::mouseButtonUp(0);
    myMouseHeldDown = tv::Input::mouseButton(0);
    const tv::Vec2 delta = tv::Input::mouseDelta();
    myMouseIsMovingX = delta.x != 0;
    myMouseIsMovingY = delta.y != 0;
    // Movement counts only with the button held; hovering must not turn anything.
    myMouseMoved = myMouseHeldDown && (myMouseIsMovingX || myMouseIsMovingY);
    return MyCheckFor_MouseOrTouch(position, onAControl, myMouseUp, myMouseDown, myMouseMoved);
}

// The common end of all three sources. The early returns come first, then press, move and release
// in that order, so a step with several flags set ends with the status of the latest one. Readers
// of myDeltaAngle must check mySwipeStatus, since the angle is not reset between steps.
MyLocation MyInput::MyCheckFor_MouseOrTouch(tv::Vec2 position, bool onAControl, bool touchUp, bool touchDown,
                                            bool moved) {
    const float height = static_cast<float>(tv::Screen::height());
    myTouchPosition = position - MySwipeCentre();

    mySwipeStatus = MySwipeStatus::None;

    // During play the finger near the centre is ignored.
    if (myGameManager && myGameManager->myGameStatus == MyGameStatus::Playing &&
        glm::length(myTouchPosition) <= height * kDeadZonePixels * kPerReferencePixel) {
        // The previous position follows the finger even while it is ignored. Otherwise the first
        // step outside the dead zone would measure the whole way since the last accepted position
        // as one large turn.
        myPreviousPosition = myTouchPosition;
        return MyLocation::None;
    }
    // Press, move and release are all skipped over a control, so a press that lands on one never
    // sets myTouchStartedOffAButton.
    if (onAControl) {
        myPreviousPosition = myTouchPosition;
        return MyLocation::None;
    }

    if (touchDown) {
        mySwipeStatus = MySwipeStatus::Started;
        myPreviousPosition = myTouchPosition;
        mySwipeMoved = false;
        myTouchStartedOffAButton = true;
    }
    // A press and a move can fall in the same step. The press has then just set the previous
    // position to the current one, so the turn is zero and the status goes on from Started to
    // InProgress.
    if (moved && myTouchStartedOffAButton) {
        mySwipeStatus = MySwipeStatus::InProgress;
        const float angle =
            MyAngleBetweenVector2(tv::Vec3(myPreviousPosition, 0), tv::Vec3(myTouchPosition, 0));
        // The middle of the step stands for its distance from the centre, so neither end is
        // favoured when the finger also moves in or out.
        const tv::Vec2 middle = (myPreviousPosition + myTouchPosition) * 0.5f;
        mySwipeMoved = true;
        // On a screen 1024 pixels high, a 10 degree turn whose middle is 180 pixels from the
        // centre gives 10 * 180 / 90 = 20; at 90 pixels it gives 10.
        myDeltaAngle = angle * (glm::length(middle) / (height * kScaleDistancePixels * kPerReferencePixel));
    }
    // A tap that never moved does not reach Ended.
    if (touchUp && mySwipeMoved) {
        myTouchStartedOffAButton = false;
        mySwipeStatus = MySwipeStatus::Ended;
    }

    // The regions need the raw screen position, not the one relative to the centre, because the
    // split is made at the centre's own pixel coordinates.
    const MyLocation result = MyGetInputLocationWithLocation_TouchDown(position);
    myPreviousPosition = myTouchPosition;
    return result;
}

// With the centre at (960, 540), a finger at (1200, 300) gives None, Right and Bottom: 1 + 4 + 16
// = 21. A position exactly on a split counts as left or bottom.
MyLocation MyInput::MyGetInputLocationWithLocation_TouchDown(tv::Vec2 position) const {
    // The regions split at the swipe centre, in whole pixels as the screen's integer halves do.
    const tv::Vec2 centre = MySwipeCentre();
    const int halfWidth = static_cast<int>(centre.x);
    const int halfHeight = static_cast<int>(centre.y);
    MyLocation result = MyLocation::None;
    result |=
        position.x > static_cast<float>(halfWidth) ? MyLocation::TouchDown_Right : MyLocation::TouchDown_Left;
    result |= position.y > static_cast<float>(halfHeight) ? MyLocation::TouchDown_Top
                                                          : MyLocation::TouchDown_Bottom;
    return result;
}

// The same split with the TouchUp flags: (1200, 300) about (960, 540) gives 1 + 64 + 256 = 321.
MyLocation MyInput::MyGetInputLocationWithLocation_TouchUp(tv::Vec2 position) const {
    // The regions split at the swipe centre, in whole pixels as the screen's integer halves do.
    const tv::Vec2 centre = MySwipeCentre();
    const int halfWidth = static_cast<int>(centre.x);
    const int halfHeight = static_cast<int>(centre.y);
    MyLocation result = MyLocation::None;
    result |=
        position.x > static_cast<float>(halfWidth) ? MyLocation::TouchUp_Right : MyLocation::TouchUp_Left;
    result |=
        position.y > static_cast<float>(halfHeight) ? MyLocation::TouchUp_Top : MyLocation::TouchUp_Bottom;
    return result;
}

// The longer axis decides the direction, and a tie goes to the vertical one. On 1920 x 1080 the
// threshold is 54 pixels: a move of (80, 30) is Swipe_Right with amount 80, while (40, 10) stays
// None.
MyLocation MyInput::MyGeneric_CheckForSwipe(tv::Vec2 start, tv::Vec2 finish) {
    const float threshold = static_cast<float>(std::min(tv::Screen::width(), tv::Screen::height())) * 0.05f;
    const tv::Vec2 d = finish - start;
    MyLocation result = MyLocation::None;
    if (std::abs(d.x) > std::abs(d.y)) {
        if (d.x > threshold) result |= MyLocation::Swipe_Right;
        if (d.x < -threshold) result |= MyLocation::Swipe_Left;
        // The amount is written even when the move is below the threshold.
        mySwipeAmount = std::abs(d.x);
    } else {
        if (d.y > threshold) result |= MyLocation::Swipe_Up;
        if (d.y < -threshold) result |= MyLocation::Swipe_Down;
        mySwipeAmount = std::abs(d.y);
    }
    return result;
}

// From (1, 0) to (0, 1) the cross product's z is 1, giving +90 degrees; swapped, it is -90.
// Opposite vectors have z = 0 and give +180.
float MyInput::MyAngleBetweenVector2(tv::Vec3 a, tv::Vec3 b) {
    const float unsignedAngle = tv::math::angleBetween(a, b);
    const float z = glm::dot(glm::cross(a, b), tv::Vec3{0, 0, 1});
    return unsignedAngle * (z < 0 ? -1.0f : 1.0f);
}

bool MyInput::WasJustAButton(tv::Vec2 position) const {
    tv::GameObject* hit = tv::ui::raycast(position);
    if (!hit) return false;
    // The hit object needs its own test, because FindParentWithTag starts at the parent.
    return hit->tag() == "MyUI" || FindParentWithTag(hit, "MyUI") != nullptr;
}

// Walks up to the nearest ancestor with the tag; null when there is none or when child is null.
tv::GameObject* MyInput::FindParentWithTag(tv::GameObject* child, const std::string& tag) {
    if (!child) return nullptr;
    for (tv::Transform* t = child->transform().parent(); t; t = t->parent())
        if (t->gameObject().tag() == tag) return &t->gameObject();
    return nullptr;
}

MyLocation MyInput::MyGetAndClearFirstQueueItem() {
    if (myInputQueue.empty()) return MyLocation::None;
    const MyLocation last = myInputQueue.back();
    myInputQueue.pop_back();
    return last;
}

void MyInput::MyClearInputQueue() {
    myInputQueue.clear();
}

bool MyInput::MyInputIs_SwipeUp(MyLocation location) {
    return has(location, MyLocation::Swipe_Up);
}
bool MyInput::MyInputIs_SwipeDown(MyLocation location) {
    return has(location, MyLocation::Swipe_Down);
}
bool MyInput::MyInputIs_SwipeLeft(MyLocation location) {
    return has(location, MyLocation::Swipe_Left);
}
bool MyInput::MyInputIs_SwipeRight(MyLocation location) {
    return has(location, MyLocation::Swipe_Right);
}
bool MyInput::MyInputIs_TouchUp_Top(MyLocation location) {
    return has(location, MyLocation::TouchUp_Top);
}
bool MyInput::MyInputIs_TouchUp_Anywhere(MyLocation location) {
    return has(location, MyLocation::TouchUp_Top | MyLocation::TouchUp_Bottom);
}
bool MyInput::MyInputIs_TouchUp_BottomLeft(MyLocation location) {
    // Two separate tests, because one test with both flags joined would accept either of them.
    return has(location, MyLocation::TouchUp_Bottom) && has(location, MyLocation::TouchUp_Left);
}
bool MyInput::MyInputIs_TouchUp_BottomRight(MyLocation location) {
    return has(location, MyLocation::TouchUp_Bottom) && has(location, MyLocation::TouchUp_Right);
}
bool MyInput::MyInputIsAnywhere_TouchUp(MyLocation location) {
    // Also accepts a code with only a left or right flag, which MyInputIs_TouchUp_Anywhere does
    // not.
    return (static_cast<int>(location) & kTouchUpMask) != 0;
}
bool MyInput::MyInputIsAnywhere_TouchDown(MyLocation location) {
    return (static_cast<int>(location) & kTouchDownMask) != 0;
}
// Comparing with None matches every code the recognizer builds, since they all carry that bit.
bool MyInput::MyInputIncludes(MyLocation check, MyLocation compare) {
    return has(check, compare);
}
