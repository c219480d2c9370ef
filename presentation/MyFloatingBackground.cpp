// Keeps its object filling the main camera's view at a fixed distance, following any change of the
// camera or the screen.
#include "presentation/MyFloatingBackground.h"

#include <cmath>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/render.h"

void MyFloatingBackground::start() {
    myDistance = transform().localPosition().z;
}

void MyFloatingBackground::update() {
    tv::Camera* cam = tv::Camera::main();
    if (!cam) return;
    float w = static_cast<float>(tv::Screen::width());
    float h = static_cast<float>(tv::Screen::height());
    transform().setPosition(cam->screenToWorldPoint({w * 0.5f, h * 0.5f, myDistance}));
    float height = 2.0f * std::tan(cam->fieldOfView * 0.5f * tv::math::kDeg2Rad) * myDistance;
    transform().setLocalScale({height * cam->aspect(), height, 1.0f});
}
