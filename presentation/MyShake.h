// Swings its object along a vector for a given time and number of sine periods, then puts it back at
// its rest position and signals the end.
#pragma once

#include <functional>
#include <memory>

#include "platform/math.h"
#include "platform/scene.h"

class MyShake : public tv::Component {
public:
    /// Called when a shake ends.
    using MyShakeEnded = std::function<void()>;

    /// Invoked when a shake ends; may be empty.
    MyShakeEnded myShakeEnded;
    /// A shake runs.
    bool myIsShaking = false;
    /// The rest position: the object's local position when the scene starts.
    tv::Vec3 myOriginalPosition{0, 0, 0};
    /// The local position applied last.
    tv::Vec3 myNewPosition{0, 0, 0};
    /// The swing vector (local units).
    tv::Vec3 myShakeAmount{0, 0, 0};
    /// Seconds into the shake.
    float myShakeProgress = 0;
    /// Length of the shake in seconds.
    float myShakeDuration = 0;
    /// Full sine periods over the duration.
    float myShakeRevolutions = 0;

    /// Starts a shake of `amount` over `duration` seconds with `revolutions` periods; ignored while
    /// a shake runs.
    void MyShakeObject(tv::Vec3 amount, float duration, float revolutions);

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyShake>(*this); }

protected:
    void start() override;
    void update() override;
};
