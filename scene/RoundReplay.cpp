// The game's side of a round replay.
#include "scene/RoundReplay.h"

#include <algorithm>

#include "catalogue/MySpinner_Properties.h"
#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "services/MyAppSpecific.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {
// Found without the singletons' lookup, which logs an error while the main scene is still loading.
MyGameManager* manager() {
    // Looked up afresh on every call, so no pointer is kept across a scene change; callers must
    // check for null.
    return tv::scene::findObjectOfType<MyGameManager>();
}
MyCube* stage() {
    return tv::scene::findObjectOfType<MyCube>();
}
} // namespace

int rulesVersion() {
    return MyCube::kRulesVersion;
}

// Matches exact lower-case names: "Pro" returns false, and `edition` then keeps the value the
// caller gave it.
bool editionByName(const std::string& name, Edition& edition) {
    if (name == "pro")
        edition = Edition::Pro;
    else if (name == "designer")
        edition = Edition::Designer;
    else
        return false;
    return true;
}

std::string leaderboardOf(Edition edition) {
    return edition == Edition::Designer ? MyAppSpecific::kLeaderboardDesigner
                                        : MyAppSpecific::kLeaderboardPro;
}

// Fills `error` only on failure, and every check comes before the styling call, so a rejected
// record leaves the spinner on the stage as it was. With `catalogue` set, the shape and colour
// names are ignored.
bool replaySelectSpinner(bool catalogue, const std::string& name, const std::string& shape,
                         const std::string& main, const std::string& thumb, const std::string& weights,
                         std::string& error) {
    MyCube* cube = stage();
    if (!cube || !cube->mySpinnerForReal) {
        error = "the stage is not there";
        return false;
    }
    if (catalogue) {
        if (cube->mySpinnerProperties_Custom)
            for (const auto& entry : *cube->mySpinnerProperties_Custom)
                if (entry.myName == name && !entry.MyIsNone()) {
                    // The first entry of that name wins; entries that are none are passed over,
                    // and a missing list ends in the same error as an unknown name.
                    cube->MyStyleSpinnerForDescription(cube->mySpinnerForReal.get(), entry);
                    return true;
                }
        error = "no spinner named \"" + name + "\"";
        return false;
    }
    MySpinner_Properties design;
    design.myName = name;
    design.myName_Shape = shape;
    design.myName_Color_Main = main;
    design.myName_Color_Thumb = thumb;
    design.myName_Color_Weights = weights;
    MySpinner_Shape* s = design.MyGet_Shape();
    // An unresolved shape, a shape without a spinner and a design that is none all report the
    // shape's name; a colour name gets no error of its own here.
    if (!s || !s->mySpinner || design.MyIsNone()) {
        error = "no shape named \"" + shape + "\"";
        return false;
    }
    cube->MyStyleSpinnerForDescription(cube->mySpinnerForReal.get(), design);
    return true;
}

bool replaySettingAllowed(const std::string& key) {
    const auto& keys = MySettings::MyRoundSettingKeys();
    // The binary search needs the key list sorted ascending; a key added out of order could be
    // refused although it is listed.
    return std::binary_search(keys.begin(), keys.end(), key);
}

void replayPressPlay() {
    if (MyGameManager* gm = manager()) gm->MyButtonAction_Play();
}

std::string replayStatus() {
    MyGameManager* gm = manager();
    return gm ? MyGameStatusName(gm->myGameStatus) : std::string();
}

bool replayChallenge() {
    MyGameManager* gm = manager();
    return gm && gm->myGameMode == MyGameMode::Challenge;
}

std::int64_t replayScore() {
    MyGameManager* gm = manager();
    // 0 also stands for a missing manager; an empty replayStatus() tells the two apart.
    return gm ? gm->myScore : 0;
}

std::int64_t replayDiamonds() {
    MyGameManager* gm = manager();
    return gm ? gm->myDiamondsCollected : 0;
}

float replaySpeed() {
    MyCube* cube = stage();
    return cube ? cube->myRotationSpeed : 0.0f;
}

} // namespace torvane
