// The keyboard's and the controller's finger: stick angle, arrows in rotation, Space with the mouse.
#include "game/MyVirtualFinger.h"

#include <cmath>

#include "platform/input.h"

namespace {
constexpr float kPi = 3.14159265358979f;

/// The angle from a to b in degrees, in (-180, 180].
float turnBetween(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

/// The arrow pressed this frame as its angle about the centre (Right 0, Up 90, ...), or a negative.
float arrowPressed() {
    if (tv::Input::keyDown("Up")) return 90;
    if (tv::Input::keyDown("Right")) return 0;
    if (tv::Input::keyDown("Down")) return 270;
    if (tv::Input::keyDown("Left")) return 180;
    return -1;
}
} // namespace

tv::Vec2 MyVirtualFinger::MyOnCircle(float degrees, tv::Vec2 screenSize, tv::Vec2 centre) const {
    const float r = kRadiusPixels * screenSize.y / 1024.0f;
    const float a = degrees * kPi / 180.0f;
    return centre + tv::Vec2{std::cos(a), std::sin(a)} * r;
}

MyFingerFrame MyVirtualFinger::MyLift() {
    MyFingerFrame f;
    if (mySource == MySource::None) return f;
    f.active = true;
    f.up = true;
    f.position = myPosition;
    mySource = MySource::None;
    return f;
}

MyFingerFrame MyVirtualFinger::MyStep(bool enabled, float dt, tv::Vec2 screenSize, tv::Vec2 centre) {
    if (!enabled) return MyLift();
    MyFingerFrame f;

    // Space and the mouse: the cursor is the finger while Space is held.
    if (mySource == MySource::None && tv::Input::keyDown("Space")) {
        mySource = MySource::SpaceMouse;
        myPosition = tv::Input::mousePosition();
        f.active = f.down = true;
        f.position = myPosition;
        return f;
    }
    if (mySource == MySource::SpaceMouse) {
        if (!tv::Input::key("Space")) return MyLift();
        f.active = true;
        const tv::Vec2 p = tv::Input::mousePosition();
        f.moved = p != myPosition;
        myPosition = f.position = p;
        return f;
    }

    // The stick: its direction is the finger's angle about the centre.
    const tv::Vec2 stick = tv::Input::gamepadStick();
    const float push = glm::length(stick);
    if (mySource == MySource::None && push > kStickPushed) {
        mySource = MySource::Stick;
        myPosition = MyOnCircle(std::atan2(stick.y, stick.x) * 180.0f / kPi, screenSize, centre);
        f.active = f.down = true;
        f.position = myPosition;
        return f;
    }
    if (mySource == MySource::Stick) {
        if (push < kStickReleased) return MyLift();
        const tv::Vec2 p = MyOnCircle(std::atan2(stick.y, stick.x) * 180.0f / kPi, screenSize, centre);
        f.active = true;
        f.moved = p != myPosition;
        myPosition = f.position = p;
        return f;
    }

    // The arrows: each one pressed next in rotation glides the finger a quarter turn on.
    const float arrow = arrowPressed();
    if (mySource == MySource::None) {
        if (arrow < 0) return f;
        mySource = MySource::Arrows;
        myAngle = myTarget = myLastArrow = arrow;
        myRate = 0;
        mySincePress = 0;
        myPosition = MyOnCircle(myAngle, screenSize, centre);
        f.active = f.down = true;
        f.position = myPosition;
        return f;
    }
    if (mySource == MySource::Arrows) {
        mySincePress += dt;
        if (arrow >= 0) {
            const float step = turnBetween(myLastArrow, arrow);
            if (std::abs(std::abs(step) - 90) < 1) {
                const float interval = std::fmin(std::fmax(mySincePress, kArrowFastest), kArrowSlowest);
                myTarget += step;
                myRate = 90 / interval;
                myLastArrow = arrow;
                mySincePress = 0;
            }
        }
        const float left = myTarget - myAngle;
        const float move = std::fmin(std::abs(left), myRate * dt);
        myAngle += left < 0 ? -move : move;
        if (move == 0 && mySincePress > kArrowsLift) return MyLift();
        f.active = true;
        const tv::Vec2 p = MyOnCircle(myAngle, screenSize, centre);
        f.moved = p != myPosition;
        myPosition = f.position = p;
        return f;
    }
    return f;
}
