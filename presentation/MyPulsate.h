// Makes its object (a text) pulse gently in size, and keeps the text opaque.
#pragma once

#include <memory>

#include "platform/scene.h"

class MyPulsate : public tv::Component {
public:
    /// The scale factor at game time `time` seconds: from 1 up to 1.2 and back every 3 seconds.
    static float factorAt(double time);

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyPulsate>(*this); }

protected:
    void update() override;
};
