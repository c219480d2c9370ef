// Lets its object wait for a time and then fall ever faster, optionally tumbling. The falling
// object's owner calls MyUpdate once per frame.
#include "presentation/MyGravityDrop.h"

#include "platform/time.h"

MyGravityDrop::MyGravityDrop() {
    bindOperation("MyReset", &MyGravityDrop::MyReset);
    bindOperation("MyUpdate", &MyGravityDrop::MyUpdate);
}

void MyGravityDrop::MyShouldDropAfterTime(float time, bool shouldRotate) {
    myStartTimer = 0;
    myStartTime = time;
    myShouldDrop = true;
    myShouldRotate = shouldRotate;
    float x = tv::Random::global().range(-1.0f, 1.0f);
    float y = tv::Random::global().range(-1.0f, 1.0f);
    float z = tv::Random::global().range(-1.0f, 1.0f);
    myRotation = {x, y, z};
}

void MyGravityDrop::MyReset() {
    myStartTimer = 0;
    myStartTime = 0;
    myDropTime = 0;
    myStarted = false;
    myShouldDrop = false;
    myShouldRotate = false;
}

void MyGravityDrop::MyUpdate() {
    const float dt = tv::Time::deltaTime();
    if (!myStarted && myStartTimer >= myStartTime && myShouldDrop) myStarted = true;
    if (myStarted) {
        if (myShouldRotate) transform().rotate(myRotation, 50 * dt, tv::Space::Self);
        // Lowered by the fall time before this frame, so the first falling frame stays put.
        float t = myDropTime;
        myDropTime = t + dt;
        tv::Vec3 p = transform().position();
        transform().setPosition({p.x, p.y - 5 * t * t, p.z});
    }
    if (myShouldDrop) myStartTimer += dt;
}
