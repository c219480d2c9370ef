// Fixed-rate turn of an object about its forward or up axis.
#include "stage/MyBall.h"

#include "platform/time.h"

void MyBall::update() {
    if (!myShouldRotate) return;
    const float degrees = rpm * 360.0f / 60.0f * tv::Time::deltaTime();
    transform().rotate(mySpinZ ? tv::Vec3{0, 0, 1} : tv::Vec3{0, 1, 0}, degrees, tv::Space::Self);
}
