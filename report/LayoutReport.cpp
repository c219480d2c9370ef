// The layout's part of the driver's report: where every shown control and text is on the screen, the
// swipe centre and the spinner's rectangle.
#include <nlohmann/json.hpp>

#include "platform/input.h"
#include "platform/scene.h"
#include "report/Report.h"
#include "scene/UiLayout.h"

namespace torvane {

namespace {

std::vector<float> box(const tv::Vec4& r) {
    return {r.x, r.y, r.z, r.w};
}

} // namespace

void registerLayoutReport() {
    addReportSection("layout", [](nlohmann::json& out) {
        nlohmann::json rects = nlohmann::json::object();
        for (const UiShown& s : shownControlsAndTexts()) {
            std::string key = s.name;
            if (rects.contains(key)) {
                tv::Transform* parent = s.object->transform().parent();
                key = (parent ? parent->gameObject().name() + "/" : std::string()) + s.name;
                for (int n = 2; rects.contains(key); ++n)
                    key = s.name + "#" + std::to_string(n);
            }
            rects[key] = box(s.rect);
        }
        out["rects"] = std::move(rects);
        const UiLayout* layout = UiLayout::Instance();
        const tv::Vec2 centre = layout ? layout->mySwipeCentre
                                       : tv::Vec2{static_cast<float>(tv::Screen::width()) * 0.5f,
                                                  static_cast<float>(tv::Screen::height()) * 0.5f};
        out["swipeCentre"] = {centre.x, centre.y};
        out["spinner"] = box(spinnerScreenRect());
    });
}

} // namespace torvane
