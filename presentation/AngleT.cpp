// Draws a texture over a target object on screen at the size the target appears to have.
#include "presentation/AngleT.h"

#include "platform/input.h"
#include "platform/ui.h"

void AngleT::start() {
    if (!target) return;
    if (auto* collider = target->getComponent<tv::BoxCollider>())
        diameter = glm::length(collider->bounds().extents);
}

void AngleT::update() {
    tv::Camera* cam = tv::Camera::main();
    if (!target || !cam) return;
    const tv::Vec3 at = target->transform().position();
    distance = glm::distance(at, cam->transform().position());
    angularSize = diameter / distance * 57.29578f;
    pixelSize = angularSize * static_cast<float>(tv::Screen::height()) / cam->fieldOfView;
    scrPos = cam->worldToScreenPoint(at);
}

tv::Vec4 AngleT::MyGuiRect() const {
    return {scrPos.x - pixelSize / 2, static_cast<float>(tv::Screen::height()) - scrPos.y - pixelSize / 2,
            pixelSize, pixelSize};
}

void AngleT::lateUpdate() {
    if (!texture) return;
    tv::Vec4 r = MyGuiRect();
    // The GUI's rectangle has its origin at the top left; drawTexture takes the bottom-left one.
    float bottom = static_cast<float>(tv::Screen::height()) - r.y - r.w;
    tv::gui::drawTexture({r.x, bottom, r.z, r.w}, texture);
}
