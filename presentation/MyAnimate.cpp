// A side panel's slide in and instant move out, with its button held non-interactive while it moves.
#include "presentation/MyAnimate.h"

#include "platform/time.h"

tv::Vec3 MyAnimate::MyOffset(MyDirection direction) {
    switch (direction) {
    case MyDirection::Left:
        return {-kOffset, 0, 0};
    case MyDirection::Right:
        return {kOffset, 0, 0};
    case MyDirection::Top:
        return {0, kOffset, 0};
    case MyDirection::Bottom:
        return {0, -kOffset, 0};
    }
    return {0, 0, 0};
}

// Critically damped spring step that uses a rational approximation of the decaying exponential.
// From -500 toward 0 at rest, with smooth time 0.25 and dt 0.125: omega 8, x 1, k about 0.368, so
// the output is about -368 and the velocity about 1473. The caller must keep the velocity between
// steps; a dt of 0 leaves the position unchanged.
tv::Vec3 MyAnimate::MySmoothStep(const tv::Vec3& current, const tv::Vec3& target, tv::Vec3& velocity,
                                 float dt) {
    const float omega = 2 / (myReducedMotion ? kReducedSmoothTime : kSmoothTime);
    const float x = omega * dt;
    const float k = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const tv::Vec3 change = current - target;
    const tv::Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    tv::Vec3 output = target + (change + temp) * k;
    // Never past the target.
    if (glm::dot(target - current, output - target) > 0) {
        output = target;
        velocity = {0, 0, 0};
    }
    return output;
}

void MyAnimate::awake() {
    myPosition = transform().localPosition();
    myTargetPosition = myPosition;
    myButton = gameObject().getComponent<tv::Button>();
}

void MyAnimate::MyAnimateInOrOut(MyInOrOut inOrOut, MyDirection direction, bool immediately) {
    MyEnable();
    const tv::Vec3 offset = MyOffset(direction);
    myVelocity = {0, 0, 0};

    if (inOrOut == MyInOrOut::Out) {
        // Out is always instant.
        transform().setLocalPosition(myPosition);
        // Counted from home, not from the current place, so repeated outs don't add up.
        myTargetPosition = myPosition + offset;
        transform().setLocalPosition(myTargetPosition);
        MyDisable();
    } else {
        MyEnable();
        transform().setLocalPosition(myPosition + offset);
        myTargetPosition = myPosition;
        if (!immediately) myTask_Move = tv::tasks::run(_MyMove([] {}), this);
    }

    if (myButton) {
        myButton->setInteractable(false);
        // Out has just deactivated the object, so no re-enabling is started for it and the button
        // stays non-interactive.
        if (gameObject().activeInHierarchy()) startRoutine(MyEnableButton());
    }

    if (immediately) transform().setLocalPosition(myTargetPosition);
}

void MyAnimate::MyAnimateInOrOut(MyInOrOut inOrOut) {
    MyAnimateInOrOut(inOrOut, myDirection, false);
}

void MyAnimate::MyMoveOut() {
    MyAnimateInOrOut(MyInOrOut::Out, myDirection, true);
}

void MyAnimate::MyEnable() {
    // A slide left running would keep writing the local position and pull the panel away from
    // where the caller puts it next.
    myTask_Move.kill();
    gameObject().setActive(true);
}

void MyAnimate::MyDisable() {
    myTask_Move.kill();
    gameObject().setActive(false);
}

tv::Task MyAnimate::_MyMove(std::function<void()> callback) {
    myVelocity = {0, 0, 0};
    float time = 0;
    for (bool first = true;; first = false) {
        // Runs for the full slide time whatever the distance; no snap at the end.
        if (!first && !(time < kMoveSeconds)) {
            callback();
            co_return;
        }
        transform().setLocalPosition(
            MySmoothStep(transform().localPosition(), myTargetPosition, myVelocity, tv::Time::deltaTime()));
        time += tv::Time::deltaTime();
        co_await tv::nextFrame();
    }
}

tv::Task MyAnimate::MyEnableButton() {
    co_await tv::seconds(kButtonDelay);
    if (myButton) myButton->setInteractable(true);
}

void MyAnimate::MyRehome(const tv::Vec3& home) {
    // Shifting place and target alike keeps the remaining distance, so the velocity still fits. If
    // home moves from x 0 to 20, a panel out to the left goes from -500 to -480.
    const tv::Vec3 delta = home - myPosition;
    myPosition = home;
    myTargetPosition += delta;
    transform().setLocalPosition(transform().localPosition() + delta);
}
