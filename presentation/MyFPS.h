// Shows a smoothed frame rate and the screen's resolution in a UI text.
#pragma once

#include <memory>
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

class MyFPS : public tv::Component {
public:
    /// The text that shows the rate (set in the scene).
    tv::Ref<tv::Text> myTextFPS;
    /// The smoothed frame time in seconds; each frame closes a tenth of the gap to the frame's delta.
    float deltaTime = 0;

    /// The text for a smoothed frame time and a screen: "(60.0 fps) 768 x 1024 @ 60Hz".
    static std::string MyFormat(float smoothedDeltaTime, int width, int height, int refreshRate);

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyFPS>(*this); }
    void remapReferences(const tv::CloneMap& m) override { m.apply(myTextFPS); }

protected:
    void update() override;
};
