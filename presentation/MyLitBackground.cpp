// Fits the background quad and the two lights above and below it to the main camera's view, once.
#include "presentation/MyLitBackground.h"

#include <cmath>

#include "platform/input.h"
#include "platform/math.h"

void MyLitBackground::start() {
    tv::Camera* cam = tv::Camera::main();
    if (!cam) return;
    int w = tv::Screen::width(), h = tv::Screen::height();
    myBG->transform().setLocalPosition(
        cam->screenToWorldPoint({static_cast<float>(w / 2), static_cast<float>(h / 2), 100.0f}));
    myTopLight->range = 400;
    myBottomLight->range = 400;
    float viewHeight = 2.0f * std::tan(cam->fieldOfView * 0.5f * tv::math::kDeg2Rad) * 100.0f;
    float height = std::ceil(viewHeight);
    myBG->transform().setLocalScale({std::ceil(viewHeight * cam->aspect()), height, 1.0f});
    myTopLight->transform().setLocalPosition({0.0f, height * 0.5f, 50.0f});
    myBottomLight->transform().setLocalPosition({0.0f, -height * 0.5f, 50.0f});
}
