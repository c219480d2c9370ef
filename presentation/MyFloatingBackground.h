// Keeps its object filling the main camera's view at a fixed distance, following any change of the
// camera or the screen.
#pragma once

#include "platform/scene.h"

class MyFloatingBackground : public tv::Component {
public:
    /// Distance in front of the camera; taken from the object's local z when the scene starts.
    float myDistance = 0;

    std::unique_ptr<tv::Component> clone() const override {
        return std::make_unique<MyFloatingBackground>(*this);
    }

protected:
    void start() override;
    void update() override;
};
