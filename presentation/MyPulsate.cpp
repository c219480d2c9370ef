// Makes its object (a text) pulse gently in size, and keeps the text opaque.
#include "presentation/MyPulsate.h"

#include <cmath>

#include "platform/math.h"
#include "platform/time.h"
#include "platform/ui.h"

float MyPulsate::factorAt(double time) {
    // The game time ping-ponged over 1.5 (period 3 s); reduced first so long runs keep their precision.
    float p = tv::math::pingPong(static_cast<float>(std::fmod(time, 3.0)), 1.5f);
    return tv::math::lerp(1.0f, 1.2f, p / 1.5f);
}

void MyPulsate::update() {
    float f = factorAt(tv::Time::time());
    transform().setLocalScale({f, f, f});
    if (auto* text = gameObject().getComponent<tv::Text>()) text->color.a = 1;
}
