// One small block of a grid that bumps or pulsates along its own axis through its motion component.
#include "presentation/MyMiniCube.h"

MyMiniCube::MyMiniCube() {
    bindOperation("MyPulsate", &MyMiniCube::MyPulsate);
    bindOperation("MyStopPulsating", &MyMiniCube::MyStopPulsating);
    bindOperation("MyResetPosition", &MyMiniCube::MyResetPosition);
}

void MyMiniCube::swing(float minDuration, float maxDuration, float maxAmount,
                       MySmoothMove::Callback onComplete) {
    // Drawn in this order: the duration, then the amount.
    float duration = tv::Random::global().range(minDuration, maxDuration);
    float amount = tv::Random::global().range(-maxAmount, maxAmount);
    if (!mySmoothMove) {
        // No motion component to run the swing: there is nothing to wait for.
        if (onComplete) onComplete();
        return;
    }
    mySmoothMove->MyPingPongLocation(myLocation, myLocation + myMoveDirection * amount, duration,
                                     std::move(onComplete));
}

void MyMiniCube::MyBump(MySmoothMove::Callback onComplete) {
    if (myIsCorner) {
        transform().setLocalPosition(myOriginalLocation);
        if (onComplete) onComplete();
        return;
    }
    swing(0.5f, 1.5f, 2, std::move(onComplete));
}

void MyMiniCube::MyPulsate() {
    if (myIsCorner) return;
    swing(1, 3, 1, [] {});
}

void MyMiniCube::MyQuickPulsate(MySmoothMove::Callback onComplete) {
    if (myIsCorner) {
        if (onComplete) onComplete();
        return;
    }
    swing(0.5f, 1.5f, 2, std::move(onComplete));
}

void MyMiniCube::MyStopPulsating() {
    if (mySmoothMove) mySmoothMove->MyStopAllMotion();
}

void MyMiniCube::MyResetPosition() {
    transform().setLocalPosition(myLocation);
}
