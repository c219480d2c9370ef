// The carousels' part of the driver's report: each carousel's state and geometry on screen, the
// stage's last real slot, and the two lights that day and night mode set.
#include <nlohmann/json.hpp>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerData.h"
#include "catalogue/MyPlayerManager.h"
#include "game/MyGameManager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "report/Report.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {

// Either pointer may be null. Each key is still written, with false, 0 or an empty string in place
// of the missing value, so a reader finds the same shape for all three carousels.
nlohmann::json carousel(const MyPlayerManager* manager, const MyHorizontalScrollSnap* snap) {
    nlohmann::json j = nlohmann::json::object();
    j["started"] = manager && manager->MyIsStarted();
    j["myCurrentBallTry"] = manager ? manager->myCurrentBallTry : 0;
    const MyPlayerData* data = manager ? manager->myPlayerData.get() : nullptr;
    j["mySelectedPlayer"] = data ? data->MySelectedPlayer() : std::string();
    j["count"] = manager ? static_cast<int>(manager->myBallChoices.size()) : 0;
    // A negative nearest page is reported as 0.
    j["page"] = snap ? std::max(0, snap->MyNearestPage()) : 0;
    float pageWidth = 0;
    tv::Vec2 center{0, 0};
    if (snap) {
        if (auto* rect = snap->gameObject().getComponent<tv::RectTransform>()) {
            tv::Vec4 r = rect->screenRect();
            pageWidth = r.z; // one page is one viewport wide
            // The rectangle holds x, y, width and height, so {100, 200, 300, 400} gives the centre
            // (250, 400).
            center = {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
        }
    }
    j["pageWidth"] = pageWidth;
    j["center"] = {center.x, center.y};
    return j;
}

void report(nlohmann::json& out) {
    // Without a cube the section adds nothing, and that includes the lights further down.
    MyCube* cube = tv::scene::findObjectOfType<MyCube>(true);
    if (!cube) return;
    nlohmann::json& c = out["carousels"];
    c["main"] = carousel(cube->myPlayerManager.get(), cube->myScrollSnapScript.get());
    c["shape"] = carousel(cube->myPlayerManager_Shape.get(), cube->myScrollSnapScript_Shape.get());
    c["color"] = carousel(cube->myPlayerManager_Color.get(), cube->myScrollSnapScript_Color.get());

    // Indexing adds one key to the "MyCube" object and keeps those already there; assigning a
    // whole object would drop them.
    out["MyCube"]["myPreviousCurrentCustomSpinner"] = cube->myPreviousCurrentCustomSpinner;

    if (MyGameManager* gm = tv::scene::findObjectOfType<MyGameManager>(true)) {
        // The game section merges its own keys into this same object, so "lights" survives
        // whichever section runs first.
        nlohmann::json& lights = out["MyGameManager"]["lights"];
        // A light that is not set reads as 0, the same as one with zero intensity.
        lights["myDirectionalLight"] = gm->myDirectionalLight ? gm->myDirectionalLight->intensity : 0.0f;
        lights["myDirectionalLight_UI"] =
            gm->myDirectionalLight_UI ? gm->myDirectionalLight_UI->intensity : 0.0f;
    }
}

} // namespace

// The function looks the cube and the manager up on each run, so no pointer to a scene object is
// kept between reports.
void registerCarouselReport() {
    addReportSection("carousels", report);
}

} // namespace torvane
