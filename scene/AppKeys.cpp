// Escape: closes the leaderboard, or goes back to the intro, or quits from it.
#include "scene/AppKeys.h"

#include <nlohmann/json.hpp>

#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "game/MyStats.h"
#include "platform/input.h"
#include "report/Report.h"
#include "scene/Scenes.h"
#include "services/MyLeaderboardOverlay.h"
#include "services/MyNameEntry.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {
bool quitAsked = false;
} // namespace

bool quitRequested() {
    return quitAsked;
}

void UiEscapeKey::awake() {
    quitAsked = false; // a new main scene starts afresh
    addReportSection("app", [](nlohmann::json& r) { r["app"] = {{"quitRequested", quitAsked}}; });
}

void UiEscapeKey::update() {
    if (!tv::Input::keyDown("Escape") && !tv::Input::gamepadButtonDown("B")) return;
    // The name panel of the first sign-in: Escape leaves it, as its LATER button does.
    if (auto* entry = tv::scene::findObjectOfType<MyNameEntry>(true);
        entry && entry->gameObject().activeInHierarchy()) {
        entry->MyButtonAction_NameLater();
        return;
    }
    // A rebinding waits for its key: Escape (or B) cancels it there and does nothing else.
    MySettings* settings = tv::scene::findObjectOfType<MySettings>();
    if (settings && settings->MyIsListening()) {
        settings->MyCancelListening();
        return;
    }
    if (settings && settings->MyIsShown()) {
        settings->MyButtonAction_CloseSettings();
        return;
    }
    if (MyStats* stats = tv::scene::findObjectOfType<MyStats>(); stats && stats->MyIsShown()) {
        stats->MyButtonAction_CloseStats();
        return;
    }
    // The leaderboard lies over whatever screen opened it: Escape closes it first, as its button does.
    if (auto* board = tv::scene::findObjectOfType<MyLeaderboardOverlay>(true);
        board && board->gameObject().activeInHierarchy()) {
        board->MyButtonAction_CloseLeaderboard();
        return;
    }
    MyGameManager* manager = MyGameManager::Instance();
    if (!manager) return;
    if (manager->myIsPaused) {
        manager->MyButtonAction_Resume();
        return;
    }
    switch (manager->myGameStatus) {
    case MyGameStatus::PreloadingStart:
    case MyGameStatus::PreloadingEnd:
        return;
    case MyGameStatus::Intro:
        quitAsked = true;
        return;
    case MyGameStatus::Customize:
        if (MyCube* cube = MyCube::Instance()) {
            cube->MyButtonAction_Customize_Cancel();
            return;
        }
        break;
    default:
        break;
    }
    manager->MyButtonAction_Home();
}

} // namespace torvane
