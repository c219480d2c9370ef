// Replays run the game's own scenes and read its state through scene/RoundReplay.h.
#include "app/GameReplay.h"

#include "engine/Engine.h"
#include "scene/RoundReplay.h"
#include "scene/Scenes.h"

namespace torvane {

// Fills the replay's table of hooks with this game's functions, so that the headless replay can
// drive the real scenes. Edition names are looked up through editionByName, once to answer whether
// a name is known and again to start its scenes, while the other entries forward to the scene
// code.
tv::headless::ReplayHooks gameReplayHooks() {
    tv::headless::ReplayHooks h;
    h.rules = rulesVersion();
    h.knowsEdition = [](const std::string& name) {
        Edition e;
        return editionByName(name, e);
    };
    h.startScenes = [](const std::string& name) {
        // The lookup's answer isn't checked here, so the variable starts with a definite edition;
        // knowsEdition is the hook that reports an unknown name.
        Edition e = Edition::Pro;
        editionByName(name, e);
        registerScenes({e});
        tv::Engine::current().loadSceneNow(startSceneName());
    };
    h.selectSpinner = [](const tv::RoundRecord& r, std::string& error) {
        return replaySelectSpinner(r.catalogueSpinner, r.spinnerName, r.shape, r.colorMain, r.colorThumb,
                                   r.colorWeights, error);
    };
    h.settingAllowed = replaySettingAllowed;
    h.pressPlay = replayPressPlay;
    h.status = replayStatus;
    h.challenge = replayChallenge;
    h.score = replayScore;
    h.diamonds = replayDiamonds;
    h.speed = replaySpeed;
    return h;
}

} // namespace torvane
