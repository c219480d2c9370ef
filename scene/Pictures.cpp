// The pictures painted at build time: the button icons, the swipe hint, the gauge and the rainbow.
#include "scene/Pictures.h"

#include "scene/Gauge.h"
#include "scene/Icons.h"
#include "scene/Materials.h"

namespace torvane::pictures {

std::vector<std::shared_ptr<tv::Texture2D>> baked() {
    std::vector<std::shared_ptr<tv::Texture2D>> out;
    for (icons::Icon i : icons::all()) {
        out.push_back(icons::icon(i)->texture);
        out.push_back(icons::roundButton(i)->texture);
    }
    out.push_back(icons::swipeHint()->texture);
    out.push_back(gauge::dialTexture());
    out.push_back(gauge::needleTexture());
    out.push_back(gauge::hubTexture());
    out.push_back(materials::rainbowTexture());
    return out;
}

} // namespace torvane::pictures
