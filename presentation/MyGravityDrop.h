// Lets its object wait for a time and then fall ever faster, optionally tumbling. The falling
// object's owner calls MyUpdate once per frame.
#pragma once

#include <memory>

#include "platform/math.h"
#include "platform/scene.h"

class MyGravityDrop : public tv::Component {
public:
    /// Tumbling axis (object space), drawn at random when a fall is armed.
    tv::Vec3 myRotation{0, 0, 0};
    /// Seconds waited so far.
    float myStartTimer = 0;
    /// Seconds to wait before falling.
    float myStartTime = 0;
    /// Seconds fallen so far.
    float myDropTime = 0;
    /// The fall has begun.
    bool myStarted = false;
    /// A fall is armed.
    bool myShouldDrop = false;
    /// Tumble while falling.
    bool myShouldRotate = false;

    MyGravityDrop();

    /// Arms a fall that begins after `time` seconds of MyUpdate calls.
    void MyShouldDropAfterTime(float time, bool shouldRotate);
    /// Disarms and stops the fall; the object stays where it is.
    void MyReset();
    /// One frame of waiting or falling.
    void MyUpdate();

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyGravityDrop>(*this); }
};
