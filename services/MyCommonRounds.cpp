// Recording Challenge rounds and keeping the best one, for the leaderboard server to replay.
#include "catalogue/MySpinner_Properties.h"
#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "platform/rounds.h"
#include "services/MyCommon.h"
#include "stage/MyCube.h"

namespace {

/// The description the big spinner shows: the focused entry, or in the designer the last design shown
/// when an empty slot is focused.
const MySpinner_Properties* shownSpinner(MyCube& cube) {
    const MySpinner_Properties* current = cube.MyCurrentCustomSpinnerProperty();
    if (current && !current->MyIsNone()) return current;
    const auto& list = cube.mySpinnerProperties_Custom;
    const int previous = cube.myPreviousCurrentCustomSpinner;
    if (list && previous >= 0 && previous < static_cast<int>(list->size()))
        return &(*list)[static_cast<size_t>(previous)];
    return current;
}

} // namespace

void MyCommon::MyRound_StatusChanged(int statusValue) {
    const auto status = static_cast<MyGameStatus>(statusValue);
    // Playing in another mode, or without a game manager, falls through to the cancel at the end,
    // as does each status other than GameOver.
    if (status == MyGameStatus::Playing && myGameManager &&
        myGameManager->myGameMode == MyGameMode::Challenge) {
        // The collected diamonds are a running total, so the baseline must be taken before play
        // adds to it.
        myRound_DiamondsAtStart = myGameManager->myDiamondsCollected;
        tv::rounds::begin();
        return;
    }
    if (status == MyGameStatus::GameOver) {
        MyRound_KeepIfOver(); // normally done by the save's report already
        return;
    }
    tv::rounds::cancel();
}

void MyCommon::MyRound_KeepIfOver() {
    // Callable more than once for a round: without a recording in progress it does nothing.
    if (!tv::rounds::recording() || !myGameManager) return;
    if (myGameManager->myGameStatus != MyGameStatus::GameOver ||
        myGameManager->myGameMode != MyGameMode::Challenge)
        return;
    MyCube* cube = MyCube::Instance();
    tv::rounds::RoundInfo info;
    info.rules = MyCube::kRulesVersion;
    // Without a cube the round counts as "pro" with a catalogue spinner, and its names stay unset.
    const bool designer = cube && cube->myApp == MyApp::TorvaneDesigner;
    info.edition = designer ? "designer" : "pro";
    if (const MySpinner_Properties* shown = cube ? shownSpinner(*cube) : nullptr) {
        info.spinnerName = shown->myName.value_or("");
        info.shape = shown->myName_Shape.value_or("");
        info.colorMain = shown->myName_Color_Main.value_or("");
        info.colorThumb = shown->myName_Color_Thumb.value_or("");
        info.colorWeights = shown->myName_Color_Weights.value_or("");
    }
    info.catalogueSpinner = !designer;
    info.score = myGameManager->myScore;
    // A total of 120 at the start and 135 now gives 15 for this round.
    info.diamonds = myGameManager->myDiamondsCollected - myRound_DiamondsAtStart;
    if (MySettings* settings = MySettings::InstanceOrNull()) info.settings = settings->MyRoundSettings();
    const std::string record = tv::rounds::finish(info);
    // An empty record means there is nothing to keep.
    if (!record.empty()) tv::rounds::keepIfBest(record, info.score);
}
