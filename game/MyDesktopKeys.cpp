// The bound keys and buttons: pause and resume in a round, flip, tilt and tuning on the intro and in the
// designer.
#include "game/MyDesktopKeys.h"

#include <cmath>

#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "game/MyStats.h"
#include "platform/input.h"
#include "platform/math.h"
#include "services/MyNameEntry.h"
#include "stage/MyCube.h"

void MyDesktopKeys::update() {
    MyGameManager* manager = MyGameManager::InstanceOrNull();
    MySettings* settings = MySettings::InstanceOrNull();
    if (!manager || !settings || settings->MyIsListening()) return;
    // Keys typed into the name or server field are text, not controls.
    if (MyNameEntry::MyIsShown()) return;

    if (manager->myGameStatus == MyGameStatus::Playing) {
        if (manager->myIsPaused) {
            if (settings->MyPressed(MyControl::Pause) || tv::Input::keyDown("P") ||
                tv::Input::keyDown("Space") || tv::Input::gamepadButtonDown("Start"))
                manager->MyButtonAction_Resume();
        } else if (settings->MyPressed(MyControl::Pause)) {
            manager->MyButtonAction_Pause();
        }
        return;
    }

    if (manager->myGameStatus != MyGameStatus::Intro && manager->myGameStatus != MyGameStatus::Customize)
        return;
    // Not behind the settings or the statistics.
    if (settings->MyIsShown()) return;
    if (MyStats* stats = MyStats::InstanceOrNull(); stats && stats->MyIsShown()) return;
    MyCube* cube = MyCube::InstanceOrNull();
    if (!cube) return;
    if (settings->MyPressed(MyControl::Flip)) cube->MyButtonAction_Flip();
    if (settings->MyPressed(MyControl::Tilt)) {
        const int step = static_cast<int>(std::lround(cube->mySliderPosition * kTiltSteps));
        cube->MySliderAction(static_cast<float>((step + 1) % (kTiltSteps + 1)) / kTiltSteps);
    }
    if (settings->MyPressed(MyControl::TuningDown) || settings->MyPressed(MyControl::TuningUp)) {
        const float step = settings->MyPressed(MyControl::TuningUp) ? kTuningStep : -kTuningStep;
        // Whole steps, so that ten presses reach either end exactly.
        myTuning = tv::math::clamp01(std::round((myTuning + step) * 10) / 10);
        cube->MySliderAction_MaxRPM(myTuning);
    }
}
