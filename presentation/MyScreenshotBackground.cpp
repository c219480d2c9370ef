// Lays copies of one strip side by side across the screen and starts their colour animation with
// staggered phases, so the strips show successive moments of one colour cycle.
#include "presentation/MyScreenshotBackground.h"

#include <cmath>

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/render.h"

void MyScreenshotBackground::start() {
    for (int n = 0; n < numDivisions; ++n) {
        tv::GameObject& copy = tv::GameObject::instantiate(*myDivision);
        copy.transform().setParent(&transform(), true);
        MyOrientBackground(copy, n, numDivisions);
        if (auto* anim = copy.getComponent<tv::Animator>())
            anim->play("Color Animation", 0, static_cast<float>(n) / static_cast<float>(numDivisions));
    }
}

void MyScreenshotBackground::MyOrientBackground(tv::GameObject& strip, int index, int count) {
    tv::Camera* cam = tv::Camera::main();
    if (!cam) return;
    float w = static_cast<float>(tv::Screen::width());
    float h = static_cast<float>(tv::Screen::height());
    float d = static_cast<float>(count);
    strip.transform().lookAt(cam->transform().position(), {0, 1, 0});
    strip.transform().setPosition(cam->screenToWorldPoint({w / d * index + w / d * 0.5f, h * 0.5f, 500.0f}));
    float halfView = std::tan(cam->fieldOfView * 0.5f * tv::math::kDeg2Rad);
    strip.transform().setLocalScale({w / d, myFactor * halfView * 500.0f, 1.0f});
}
