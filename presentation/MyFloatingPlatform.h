// Lets its object drift slowly downward and come back in at the top at a random horizontal place.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

class MyFloatingPlatform : public tv::Component {
public:
    /// The object's local position as this component drives it.
    tv::Vec3 myPosition{0, 0, 0};

    /// Back to the top: (random x, 1, 1).
    void MySetPositionAtTop();
    /// Anywhere: (random x, random y, 1).
    void MySetPositionAnywhere();
    /// Uniform in [-1, 1].
    float myRandomX();
    float myRandomY();
    float myRandomZ() { return 1; }

    std::unique_ptr<tv::Component> clone() const override {
        return std::make_unique<MyFloatingPlatform>(*this);
    }

protected:
    void update() override;
};
