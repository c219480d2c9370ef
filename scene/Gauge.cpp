// The RPM gauge: the dial painted in code, its numbers, the needle and its hub.
#include "scene/Gauge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "presentation/MyText.h"
#include "scene/UiBuild.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kScale = 2; // texture pixels per canvas unit
// Radii of the dial, in canvas units from the hub.
constexpr float kBacking = 146, kBandOuter = 134, kBandInner = 120, kTickOuter = 116, kMinorTick = 108,
                kMajorTick = 100;
constexpr float kLabelRadius = 82, kNeedleLength = 118;

/// Coverage of a band between two values with one pixel of smooth edge (`px` units per pixel).
float band(float v, float lo, float hi, float px) {
    return std::clamp(std::min(v - lo, hi - v) / px + 0.5f, 0.0f, 1.0f);
}

/// Colour along the scale, from calm green at 0 through yellow to red at the maximum.
tv::Color scaleColour(float t) {
    return t < 0.5f ? tv::math::lerp(tv::Color{0.25f, 0.85f, 0.45f}, tv::Color{1.0f, 0.85f, 0.2f}, t * 2)
                    : tv::math::lerp(tv::Color{1.0f, 0.85f, 0.2f}, tv::Color{1.0f, 0.25f, 0.2f}, t * 2 - 1);
}

/// Colour `top` laid over `under`.
tv::Color over(tv::Color top, tv::Color under) {
    const float a = top.a + under.a * (1 - top.a);
    if (a <= 0) return tv::Color::clear();
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

} // namespace

namespace gauge {

std::shared_ptr<tv::Texture2D> needleTexture() {
    const int w = static_cast<int>(kNeedleLength * kScale), h = 12 * static_cast<int>(kScale);
    auto tex = std::make_shared<tv::Texture2D>(w, h, [=](tv::Texture2D& pic) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A blade from the tip (left end) widening to the hub (right end), with a light edge.
                const float half = 1.2f + 9.0f * static_cast<float>(x) / static_cast<float>(w);
                const float d = std::fabs(static_cast<float>(y) + 0.5f - static_cast<float>(h) / 2);
                const float a = std::clamp(half - d + 0.5f, 0.0f, 1.0f);
                const float edge = std::clamp(half - d - 1.5f, 0.0f, 1.0f);
                pic.setPixel(
                    x, y, tv::math::lerp(tv::Color{1, 0.9f, 0.85f, a}, tv::Color{1, 0.26f, 0.16f, a}, edge));
            }
    });
    tex->name = "Needle";
    tex->bakedAs = tex->name;
    return tex;
}

std::shared_ptr<tv::Texture2D> hubTexture() {
    const int n = 32 * static_cast<int>(kScale);
    auto tex = std::make_shared<tv::Texture2D>(n, n, [=](tv::Texture2D& pic) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float r =
                    std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) / static_cast<float>(n) * 32;
                const tv::Color ring{0.95f, 0.95f, 0.97f, band(r, -1, 15, 32.0f / n)};
                const tv::Color cap{0.2f, 0.22f, 0.28f, band(r, -1, 9, 32.0f / n)};
                pic.setPixel(x, y, over(cap, ring));
            }
    });
    tex->name = "Gauge Hub";
    tex->bakedAs = tex->name;
    return tex;
}

} // namespace gauge

namespace {

std::shared_ptr<tv::Sprite> spriteOf(std::shared_ptr<tv::Texture2D> tex) {
    auto s = std::make_shared<tv::Sprite>();
    s->name = tex->name;
    s->texture = std::move(tex);
    return s;
}

tv::Image& image(const std::string& name, tv::GameObject& parent, tv::Vec2 anchor, tv::Vec2 size, tv::Vec2 at,
                 tv::Vec2 pivot, std::shared_ptr<tv::Texture2D> tex) {
    auto& img = ui::rect(name, &parent, anchor, size, at, pivot).addComponent<tv::Image>();
    img.sprite = spriteOf(std::move(tex));
    img.raycastTarget = false;
    return img;
}

} // namespace

void UiGaugeScale::lateUpdate() {
    MyCube* cube = MyCube::Instance();
    if (!cube || cube->myMaxSpeed == myShownMaximum) return;
    myShownMaximum = cube->myMaxSpeed;
    for (int k = 0; k < kLabels; ++k)
        if (myLabels[k]) {
            const float value = myShownMaximum * static_cast<float>(k) / (kLabels - 1);
            myLabels[k]->text = std::to_string(static_cast<long>(std::lround(value)));
        }
}

namespace gauge {

std::shared_ptr<tv::Texture2D> dialTexture() {
    const int w = static_cast<int>(kWidth * kScale), h = static_cast<int>(kHeight * kScale);
    auto tex = std::make_shared<tv::Texture2D>(w, h, [=](tv::Texture2D& pic) {
        const float px = 1 / kScale;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Canvas units from the hub.
                const float dx = (static_cast<float>(x) + 0.5f) * px - kWidth / 2;
                const float dy = (static_cast<float>(y) + 0.5f) * px - kHubHeight;
                const float r = std::hypot(dx, dy);
                const float angle = std::atan2(std::max(dy, 0.0f), dx); // pi at the left end, 0 at the right
                const float t = 1 - angle / kPi;                        // 0 .. 1 along the scale
                // A dark glass half disc with a rounded foot, so the dial reads on any background.
                const float foot =
                    std::hypot(std::max(std::fabs(dx) - (kBacking - 14), 0.0f), std::min(dy, 0.0f));
                const float inBacking = dy >= 0 ? band(r, -1, kBacking, px) : band(foot, -1, 14, px);
                tv::Color c{0.03f, 0.06f, 0.14f, 0.5f * inBacking};
                if (dy >= -1) {
                    tv::Color b = scaleColour(t);
                    b.a = 0.95f * band(r, kBandInner, kBandOuter, px);
                    c = over(b, c);
                    // Minor ticks every twentieth of the scale, major ones at the quarters.
                    const float step = t * 20;
                    const float minor =
                        std::fabs(step - std::round(step)) * kPi / 20 * r; // units from the tick
                    const bool major = static_cast<int>(std::lround(step)) % 5 == 0;
                    const float width = major ? 1.6f : 0.9f;
                    const float tick = band(minor, -width, width, px) *
                                       band(r, major ? kMajorTick : kMinorTick, kTickOuter, px);
                    c = over({1, 1, 1, (major ? 1.0f : 0.7f) * tick}, c);
                }
                pic.setPixel(x, y, c);
            }
    });
    tex->name = "Gauge";
    tex->bakedAs = tex->name;
    return tex;
}

tv::GameObject& build(MyCube& cube, tv::GameObject& parent, float bottom, const SceneContext& ctx) {
    auto& dial =
        image("RPM Gauge", parent, {0.5f, 0}, {kWidth, kHeight}, {0, bottom}, {0.5f, 0}, dialTexture())
            .gameObject();

    // The numbers along the scale.
    auto& scale = dial.addComponent<UiGaugeScale>();
    for (int k = 0; k < UiGaugeScale::kLabels; ++k) {
        const float a = kPi * (1 - static_cast<float>(k) / (UiGaugeScale::kLabels - 1));
        const tv::Vec2 at{kLabelRadius * std::cos(a), kHubHeight + kLabelRadius * std::sin(a)};
        tv::Text& label =
            ui::text("RPM Scale " + std::to_string(k), &dial, {0.5f, 0}, {64, 22}, at, 15, true, ctx);
        scale.myLabels[k] = &label;
    }

    // At rest the needle points left; the stage turns it clockwise up to -180 degrees at the maximum.
    auto& needle = image("RPM Needle", dial, {0.5f, 0}, {kNeedleLength, 12}, {0, kHubHeight}, {1, 0.5f},
                         gauge::needleTexture());
    cube.myRPM_Needle = &needle.gameObject();
    image("RPM Hub", dial, {0.5f, 0}, {32, 32}, {0, kHubHeight}, {0.5f, 0.5f}, gauge::hubTexture());
    return dial;
}

} // namespace gauge
} // namespace torvane
