// Escape: closes the leaderboard, or goes back to the intro, or quits from it.
#include "scene/AppKeys.h"

#include <nlohmann/json.hpp>

#include "game/MyGameManager.h"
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
    if (!tv::Input::keyDown("Escape")) return;
    // The name panel of the first sign-in: Escape leaves it, as its LATER button does.
    if (auto* entry = tv::scene::findObjectOfType<MyNameEntry>(true);
        entry && entry->gameObject().activeInHierarchy()) {
        entry->MyButtonAction_NameLater();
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
