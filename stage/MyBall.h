// Turns its object at a fixed number of revolutions per minute (the carousel's preview holders use it).
#pragma once

#include <memory>

#include "platform/scene.h"

class MyBall : public tv::Component {
public:
    bool myShouldRotate = true;
    /// Turn about the forward (z) axis; false: about the up (y) axis.
    bool mySpinZ = false;
    float rpm = 10;

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyBall>(*this); }

protected:
    void update() override;
};
