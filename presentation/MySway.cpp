// The to-and-fro turn of a preview holder.
#include "presentation/MySway.h"

#include <cmath>

#include "platform/time.h"

float MySway::MyAngleAt(float time, float amplitude, float seconds) {
    if (seconds <= 0) return 0;
    constexpr float kTwoPi = 6.28318530717959f;
    // With an amplitude of 35 and a period of 5, time 1.25 gives 35 degrees, 2.5 gives 0 and 3.75
    // gives -35.
    return amplitude * std::sin(kTwoPi * std::fmod(time, seconds) / seconds);
}

void MySway::awake() {
    myRestRotation = transform().localRotation();
}

void MySway::update() {
    myTime += tv::Time::deltaTime();
    // The sine repeats after mySeconds, so the wrap causes no jump and keeps the float small
    // enough to add short frame times precisely.
    if (mySeconds > 0) myTime = std::fmod(myTime, mySeconds);
    // Each frame starts again from the rest rotation, so rounding errors do not add up.
    transform().setLocalRotation(myRestRotation *
                                 tv::math::angleAxis(MyAngleAt(myTime, myAmplitude, mySeconds), {0, 1, 0}));
}
