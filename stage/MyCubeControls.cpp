// The flip control, the tilt slider and the lift while edge-on, and the tuning controls (drag time,
// maximum RPM, full speed, reset).
#include <cmath>

#include "platform/math.h"
#include "platform/time.h"
#include "stage/MyCube.h"

void MyCube::MyCheckIfIAmFlipped() {
    // Strict on both sides: at exactly 0.5 the spinner counts as seen from the front.
    myIAmReallyFlipped = myIsFlipped ? (mySliderPosition < 0.5f) : (mySliderPosition > 0.5f);
}

void MyCube::MyUpdateFlip() {
    MyCheckIfIAmFlipped();
    if (!myIsFlipping) return;
    myHiddenFlipTime += tv::Time::deltaTime();
    myHiddenFlipSlider = tv::math::clamp01(myHiddenFlipTime * 2);
    if (myFlipContainer) {
        const float x = myIsFlippedAtStart ? myHiddenFlipSlider * 180 + 180 : myHiddenFlipSlider * 180;
        myFlipContainer->transform().setLocalEulerAngles({x, 0, 0});
    }
    if (myHiddenFlipSlider > 0.5f && !myFlipHalfWay) {
        myFlipHalfWay = true;
        myIsFlipped = !myIsFlipped;
    }
    if (myHiddenFlipSlider == 1) myIsFlipping = false;
}

void MyCube::MyButtonAction_Flip() {
    if (myIsFlipping) return;
    myFlipHalfWay = false;
    myIsFlippedAtStart = myIsFlipped;
    myIsFlipping = true;
    myHiddenFlipTime = 0;
}

void MyCube::MyUpdateVerticalPosition() {
    constexpr float kPi = 3.14159265358979f;
    const float s = std::max(std::sin(kPi * mySliderPosition), std::sin(kPi * myHiddenFlipSlider));
    if (!myRotatingParent) return;
    // The viewer looks along -z: at rest the spinner sits half a unit behind the flip's centre, and as
    // it turns edge-on it comes up to 4 units towards the viewer, along the viewer's axis whatever turn
    // the flip has given its parent, so that no tilt or flip takes a lobe behind the background.
    const tv::Vec3 towardsViewer{0, 0, s * 4 - 0.5f};
    tv::Transform& rotating = myRotatingParent->transform();
    const tv::Transform* parent = rotating.parent();
    rotating.setLocalPosition(parent ? glm::inverse(parent->rotation()) * towardsViewer : towardsViewer);
}

void MyCube::MySliderAction(float value) {
    if (myInput) myInput->mySwipeStatus = MySwipeStatus::None; // dragging a slider is no circular swipe
    mySliderPosition = value;
    if (myRotatingParent) myRotatingParent->transform().setLocalEulerAngles({value * 180, 0, 0});
}

void MyCube::MySliderAction_Drag(float value) {
    if (myInput) myInput->mySwipeStatus = MySwipeStatus::None;
    mySecondsToDecelerate = 15 + (30 - 15) * tv::math::clamp01(value);
}

void MyCube::MySliderAction_MaxRPM(float value) {
    if (myInput) myInput->mySwipeStatus = MySwipeStatus::None;
    const float m = 250 + (650 - 250) * tv::math::clamp01(value);
    myMaxSpeed = m;
    myRotationSpeed = m * 0.1f;
}

void MyCube::MyButtonAction_MaxSpeed() {
    myRotationSpeed = myMaxSpeed * -0.1f;
    myTimerShouldCount = true;
}

void MyCube::MyButtonAction_ResetSpins() {
    mySpinCounter = 0;
    myRotationSpeed = 0;
    myTimer = 0;
}
