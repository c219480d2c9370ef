// Timed motion of one object's own transform: scaling, quarter turns, moves along an arc, ping-pong
// swings and an ever-growing random shake, each run as a task of the task scheduler.
#include "presentation/MySmoothMove.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

using tv::Quat;
using tv::Task;
using tv::Vec3;

namespace {

constexpr float kPi = 3.1415927f;

void call(const MySmoothMove::Callback& cb) {
    if (cb) cb();
}

/// Spherical blend of two position vectors: the direction turns from `a`'s toward `b`'s through the
/// smaller angle at a constant rate while the length goes linearly from |a| to |b|.
Vec3 slerpPosition(const Vec3& a, const Vec3& b, float t) {
    t = tv::math::clamp01(t);
    float la = glm::length(a), lb = glm::length(b);
    // No direction to turn from or to: the blend is a straight line.
    if (la < 1e-12f || lb < 1e-12f) return a + (b - a) * t;
    Vec3 da = a / la, db = b / lb;
    float length = la + (lb - la) * t;
    float c = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    float angle = std::acos(c);
    if (angle < 1e-5f) return glm::normalize(da + (db - da) * t) * length;
    if (kPi - angle < 1e-5f) {
        // Opposite directions: every plane through both is shortest; turn about an axis square to `a`.
        Vec3 axis = glm::cross(da, Vec3{0, 1, 0});
        if (glm::length(axis) < 1e-6f) axis = glm::cross(da, Vec3{1, 0, 0});
        return (tv::math::angleAxis(angle * t * tv::math::kRad2Deg, axis) * da) * length;
    }
    float s = std::sin(angle);
    Vec3 dir = da * (std::sin((1 - t) * angle) / s) + db * (std::sin(t * angle) / s);
    return dir * length;
}

} // namespace

void MySmoothMove::fetchTransform() {
    if (!myTransform) myTransform = &transform();
}

int MySmoothMove::MyRandomSign() {
    return tv::Random::global().range(0, 2) == 1 ? 1 : -1;
}

void MySmoothMove::MyScale(Vec3 scale, float duration, Callback onComplete) {
    myTask_Scale = tv::tasks::run(_MyScale(scale, duration, std::move(onComplete)), this);
}

void MySmoothMove::MyRotate(Vec3 rotationDirection, float duration, Callback onComplete) {
    myTask_Move = tv::tasks::run(
        _MyMoveAndRotate(transform().localPosition(), rotationDirection, duration, std::move(onComplete)),
        this);
}

void MySmoothMove::MyMove(Vec3 moveTo, float duration, Callback onComplete) {
    myTask_Move =
        tv::tasks::run(_MyMoveAndRotate(moveTo, Vec3{0, 0, 0}, duration, std::move(onComplete)), this);
}

void MySmoothMove::MyMoveAndRotate(Vec3 moveTo, Vec3 rotationDirection, float duration, Callback onComplete) {
    myTask_Move =
        tv::tasks::run(_MyMoveAndRotate(moveTo, rotationDirection, duration, std::move(onComplete)), this);
}

void MySmoothMove::MyPingPongLocation(Vec3 moveFrom, Vec3 moveTo, float duration, Callback onComplete) {
    myTask_Move =
        tv::tasks::run(_MyPingPongLocation(moveFrom, moveTo, duration, std::move(onComplete)), this);
}

void MySmoothMove::MyStartShaking(Vec3 origin, float timeIncrement, float magnitudeIncrement) {
    myTask_Shake = tv::tasks::run(_MyStartShaking(origin, timeIncrement, magnitudeIncrement), this);
}

void MySmoothMove::MyStopAllMotion() {
    myIsScaling = false;
    myIsMoving = false;
    myIsShaking = false;
    ++shakeEpoch_;
    myTask_Scale.kill();
    myTask_Move.kill();
    myTask_Shake.kill();
}

Task MySmoothMove::_MyScale(Vec3 scale, float duration, Callback onComplete) {
    fetchTransform();
    if (myIsScaling) {
        call(onComplete);
        co_return;
    }
    myIsScaling = true;
    const std::uint64_t claim = ++scaleClaim_;
    const Vec3 start = myTransform->localScale();
    float timer = 0, progress = 1;
    for (;;) {
        if (!myIsScaling || scaleClaim_ != claim) {
            call(onComplete);
            co_return;
        }
        if (duration > 0) progress = tv::math::clamp01(timer / duration);
        myTransform->setLocalScale(start + (scale - start) * progress);
        if (timer >= duration) myIsScaling = false;
        timer += tv::Time::deltaTime();
        co_await tv::nextFrame();
    }
}

Task MySmoothMove::_MyMoveAndRotate(Vec3 moveTo, Vec3 rotationDirection, float duration,
                                    Callback onComplete) {
    fetchTransform();
    if (myIsMoving) {
        call(onComplete);
        co_return;
    }
    myIsMoving = true;
    const std::uint64_t claim = ++moveClaim_;
    const Vec3 startPosition = myTransform->localPosition();
    const Quat startRotation = myTransform->rotation();
    // The end rotation is found by turning the object; the first interpolation below, at progress 0,
    // puts the start rotation back in the same step, so no frame shows the turn early.
    myTransform->rotate(rotationDirection * 90.0f, tv::Space::World);
    const Quat endRotation = myTransform->rotation();
    float timer = 0, progress = 1;
    for (;;) {
        if (!myIsMoving || moveClaim_ != claim) {
            call(onComplete);
            co_return;
        }
        if (duration > 0) progress = tv::math::clamp01(timer / duration);
        myTransform->setRotation(tv::math::nlerp(startRotation, endRotation, progress));
        myTransform->setLocalPosition(slerpPosition(startPosition, moveTo, progress));
        if (timer >= duration) myIsMoving = false;
        timer += tv::Time::deltaTime();
        co_await tv::nextFrame();
    }
}

Task MySmoothMove::_MyPingPongLocation(Vec3 moveFrom, Vec3 moveTo, float duration, Callback onComplete) {
    fetchTransform();
    if (myIsMoving) {
        call(onComplete);
        co_return;
    }
    myIsMoving = true;
    const std::uint64_t claim = ++moveClaim_;
    float timer = 0, progress = 1;
    for (;;) {
        if (!myIsMoving || moveClaim_ != claim) {
            call(onComplete);
            co_return;
        }
        if (duration > 0) progress = tv::math::clamp01(timer / duration);
        // sin of the single-precision pi is a hair below 0; the clamp makes the end exactly moveFrom.
        float factor = tv::math::clamp01(std::sin(progress * kPi));
        myTransform->setLocalPosition(moveFrom + (moveTo - moveFrom) * factor);
        if (timer > duration) myIsMoving = false;
        timer += tv::Time::deltaTime();
        co_await tv::nextFrame();
    }
}

Task MySmoothMove::_MyStartShaking(Vec3 origin, float timeIncrement, float magnitudeIncrement) {
    const std::uint64_t epoch = shakeEpoch_;
    float window = timeIncrement;
    float magnitude = magnitudeIncrement;
    myIsShaking = true;
    for (;;) {
        if (!myIsShaking || shakeEpoch_ != epoch) co_return;
        float sx = static_cast<float>(MyRandomSign());
        float sy = static_cast<float>(MyRandomSign());
        float sz = static_cast<float>(MyRandomSign());
        Vec3 offset = Vec3{sx, sy, sz} * magnitude;
        float swing = tv::Random::global().range(window * 0.5f, window);
        // A swing is a move task of its own; while another move owns the object it is refused at once,
        // and the wait below then resumes at the next frame.
        tv::TaskHandle h = tv::tasks::run(_MyPingPongLocation(origin, origin + offset, swing, [] {}), this);
        co_await tv::finished(h);
        window += timeIncrement;
        magnitude += magnitudeIncrement;
    }
}
