// Lays copies of one strip side by side across the screen and starts their colour animation with
// staggered phases, so the strips show successive moments of one colour cycle.
#pragma once

#include "platform/scene.h"

class MyScreenshotBackground : public tv::Component {
public:
    /// The strip template; it carries an Animator with a state named "Color Animation".
    tv::Ref<tv::GameObject> myDivision;
    int numDivisions = 0;
    /// Height factor of the strips.
    float myFactor = 1;

    /// Places strip `index` of `count` facing the main camera, 500 units in front of it.
    void MyOrientBackground(tv::GameObject& strip, int index, int count);

    std::unique_ptr<tv::Component> clone() const override {
        return std::make_unique<MyScreenshotBackground>(*this);
    }
    void remapReferences(const tv::CloneMap& m) override { m.apply(myDivision); }

protected:
    void start() override;
};
