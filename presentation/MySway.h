// Rocks its object to and fro about its up axis within a range short of a quarter turn, so that a flat
// model always shows its face (the carousels' preview holders use it).
#pragma once

#include <memory>

#include "platform/math.h"
#include "platform/scene.h"

class MySway : public tv::Component {
public:
    /// Largest turn either way from the rest rotation, in degrees; under 90 a flat model never shows
    /// its edge.
    float myAmplitude = 35;
    /// Seconds of one swing there and back; 0 or less holds the object at rest.
    float mySeconds = 5;
    /// Seconds swayed so far (frame delta times, so a frozen time scale holds the sway).
    float myTime = 0;

    /// The turn in degrees at `time` seconds: a sine of the given amplitude and period, 0 at time 0.
    static float MyAngleAt(float time, float amplitude, float seconds);

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MySway>(*this); }

protected:
    void awake() override;
    void update() override;

private:
    tv::Quat myRestRotation{1, 0, 0, 0};
};
