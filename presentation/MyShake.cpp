// Swings its object along a vector for a given time and number of sine periods, then puts it back at
// its rest position and signals the end.
#include "presentation/MyShake.h"

#include <cmath>

#include "platform/time.h"

namespace {
constexpr float kPi = 3.1415927f;
}

void MyShake::start() {
    myOriginalPosition = transform().localPosition();
}

void MyShake::MyShakeObject(tv::Vec3 amount, float duration, float revolutions) {
    if (myIsShaking) return;
    myShakeProgress = 0;
    myShakeAmount = amount;
    myShakeDuration = duration;
    myShakeRevolutions = revolutions;
    myIsShaking = true;
}

void MyShake::update() {
    if (!myIsShaking) return;
    myShakeProgress += tv::Time::deltaTime();
    float s = std::sin(myShakeRevolutions * (2 * myShakeProgress * kPi) / myShakeDuration);
    myNewPosition = myOriginalPosition + myShakeAmount * s;
    transform().setLocalPosition(myNewPosition);
    if (myShakeProgress > myShakeDuration) {
        myIsShaking = false;
        transform().setLocalPosition(myOriginalPosition);
        if (myShakeEnded) myShakeEnded();
    }
}
