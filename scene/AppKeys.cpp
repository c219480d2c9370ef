// Escape: back to the intro, or quit from it.
#include "scene/AppKeys.h"

#include "game/MyGameManager.h"
#include "platform/input.h"
#include "scene/Scenes.h"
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
