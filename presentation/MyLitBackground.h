// Fits the background quad and the two lights above and below it to the main camera's view, once.
#pragma once

#include "platform/render.h"
#include "platform/scene.h"

class MyLitBackground : public tv::Component {
public:
    /// The background quad.
    tv::Ref<tv::GameObject> myBG;
    tv::Ref<tv::Light> myTopLight;
    tv::Ref<tv::Light> myBottomLight;

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyLitBackground>(*this); }
    void remapReferences(const tv::CloneMap& m) override {
        m.apply(myBG);
        m.apply(myTopLight);
        m.apply(myBottomLight);
    }

protected:
    void start() override;
};
