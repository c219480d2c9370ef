// The background quad's two looks: the day gradient and the single night colour.
#pragma once

#include <memory>

#include "platform/render.h"
#include "platform/scene.h"

class MyGradientBackground : public tv::Component {
public:
    /// Put the gradient back every frame.
    bool myUpdateContinuously = false;
    std::shared_ptr<tv::Material> myMaterial_Normal;
    std::shared_ptr<tv::Material> myMaterial_DarkMode;
    /// Object whose renderer shows the background.
    tv::Ref<tv::GameObject> myQuad;

    void MySetSingleColor();
    void MySetGradientColor();

    std::unique_ptr<tv::Component> clone() const override {
        return std::make_unique<MyGradientBackground>(*this);
    }
    void remapReferences(const tv::CloneMap& m) override { m.apply(myQuad); }

protected:
    void update() override;

private:
    void MySetMaterial(const std::shared_ptr<tv::Material>& material);
};
