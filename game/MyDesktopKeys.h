// The keys and controller buttons of the controls (bound on the settings screen): the round's pause
// (P, Space or Start also resume it), and on the intro and in the designer the flip, the tilt steps and
// the maximum-RPM tuning.
#pragma once

#include "platform/scene.h"

class MyDesktopKeys : public tv::Component {
public:
    /// The maximum-RPM tuning's value, 0..1, stepped by kTuningStep.
    float myTuning = 0.5f;
    static constexpr float kTuningStep = 0.1f;
    /// The tilt moves through these steps of 0..1, back to 0 after the last.
    static constexpr int kTiltSteps = 4;

    /// After the game manager, before the stage.
    int executionOrder() const override { return -80; }

protected:
    void update() override;
};
