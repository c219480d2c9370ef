// The background quad's two looks: the day gradient and the single night colour.
#include "presentation/MyGradientBackground.h"

void MyGradientBackground::MySetMaterial(const std::shared_ptr<tv::Material>& material) {
    if (auto* r = myQuad->getComponent<tv::MeshRenderer>()) r->material = material;
}

void MyGradientBackground::MySetSingleColor() {
    MySetMaterial(myMaterial_DarkMode);
}

void MyGradientBackground::MySetGradientColor() {
    MySetMaterial(myMaterial_Normal);
}

void MyGradientBackground::update() {
    if (myUpdateContinuously) MySetGradientColor();
}
