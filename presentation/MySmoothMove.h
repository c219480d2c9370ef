// Timed motion of one object's own transform: scaling, quarter turns, moves along an arc, ping-pong
// swings and an ever-growing random shake, each run as a task of the task scheduler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tasks.h"

/// Three kinds of task share the object: a scale task (local scale), a move task (local position and
/// world rotation; moves, turns, move-and-turns and ping-pongs are all move tasks) and shakes. Each kind
/// has one flag, which is both the claim that a task of that kind owns the object and the signal that
/// tells a running task to end. A start request while a task of the same kind owns the object is
/// refused: the new task calls its own callback at once and the running one goes on.
class MySmoothMove : public tv::Component {
public:
    /// Called when a task ends, whether it arrived, was refused or was told to stop (not when killed).
    using Callback = std::function<void()>;

    /// A scale task owns the object's local scale.
    bool myIsScaling = false;
    /// A move task owns the object's local position and rotation.
    bool myIsMoving = false;
    /// Shakes are to go on.
    bool myIsShaking = false;
    /// The scale task started last.
    tv::TaskHandle myTask_Scale;
    /// The move task started last through a public operation (shake swings are not stored here).
    tv::TaskHandle myTask_Move;
    /// The shake started last.
    tv::TaskHandle myTask_Shake;
    /// This object's transform, fetched at the first step of the first task.
    tv::Transform* myTransform = nullptr;

    /// Scales linearly from the current local scale to `scale` over `duration` seconds.
    void MyScale(tv::Vec3 scale, float duration, Callback onComplete);
    /// Turns by `rotationDirection` quarter turns about the world axes (z, then x, then y), in place.
    void MyRotate(tv::Vec3 rotationDirection, float duration, Callback onComplete);
    /// Moves to the local position `moveTo` along an arc about the parent's origin.
    void MyMove(tv::Vec3 moveTo, float duration, Callback onComplete);
    /// Moves and turns at once.
    void MyMoveAndRotate(tv::Vec3 moveTo, tv::Vec3 rotationDirection, float duration, Callback onComplete);
    /// Places the object at `moveFrom`, swings it out to `moveTo` at half the duration and back.
    void MyPingPongLocation(tv::Vec3 moveFrom, tv::Vec3 moveTo, float duration, Callback onComplete);
    /// Swings the object about `origin` toward random diagonals, each swing longer (by `timeIncrement`
    /// seconds) and wider (by `magnitudeIncrement` per axis) than the last, until motion is stopped.
    void MyStartShaking(tv::Vec3 origin, float timeIncrement, float magnitudeIncrement);
    /// Clears all three flags and kills the stored tasks; the object stays as it is.
    void MyStopAllMotion();
    /// +1 or -1 with equal chance.
    int MyRandomSign();

    /// A copy starts idle: running tasks stay with the original.
    MySmoothMove() = default;
    MySmoothMove(const MySmoothMove& o) : tv::Component(o) {}
    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MySmoothMove>(*this); }

private:
    tv::Task _MyScale(tv::Vec3 scale, float duration, Callback onComplete);
    tv::Task _MyMoveAndRotate(tv::Vec3 moveTo, tv::Vec3 rotationDirection, float duration,
                              Callback onComplete);
    tv::Task _MyPingPongLocation(tv::Vec3 moveFrom, tv::Vec3 moveTo, float duration, Callback onComplete);
    tv::Task _MyStartShaking(tv::Vec3 origin, float timeIncrement, float magnitudeIncrement);
    void fetchTransform();

    // Each accepted scale or move task takes a new claim number; a task owns the object only while its
    // flag is set and the claim is still its own. Without this, a task that cleared its flag at its end
    // test would, at its next step, find a newer task's claim and go on driving the object (and clear
    // the newer task's flag at its next end test).
    std::uint64_t scaleClaim_ = 0;
    std::uint64_t moveClaim_ = 0;
    // Bumped by MyStopAllMotion, so a shake started before a stop ends even when a new shake has set
    // the flag again before the old one looked at it.
    std::uint64_t shakeEpoch_ = 0;
};
