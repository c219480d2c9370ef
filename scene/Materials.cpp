// The main scene's materials. Colours are linear and the lit surfaces facing the camera take about 1.4
// times their colour by day, so the colours here stay below about 0.8: a lit face keeps its shading
// instead of clipping to one flat tone.
#include "scene/Materials.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "stage/MyCube.h"

namespace torvane::materials {
namespace {

using S = tv::Shading;

struct Entry {
    const char* name;
    S shading;
    tv::Color color;
};

// The catalogue's colours in its own order. Glow colours carry an emission of their colour as well.
const Entry kColours[] = {
    {"Black", S::Flat, {0.045f, 0.045f, 0.05f}},    {"White", S::Flat, {0.74f, 0.74f, 0.75f}},
    {"Red", S::Flat, {0.72f, 0.05f, 0.06f}},        {"Orange", S::Flat, {0.8f, 0.33f, 0.03f}},
    {"Yellow", S::Flat, {0.8f, 0.64f, 0.05f}},      {"Green", S::Flat, {0.1f, 0.55f, 0.18f}},
    {"Blue", S::Flat, {0.06f, 0.26f, 0.74f}},       {"Purple", S::Flat, {0.38f, 0.13f, 0.62f}},
    {"Pink", S::Flat, {0.82f, 0.3f, 0.52f}},        {"Rainbow", S::Metal, {0.78f, 0.78f, 0.78f}},
    {"Gold", S::Metal, {0.7f, 0.48f, 0.14f}},       {"Steel", S::Metal, {0.36f, 0.39f, 0.44f}},
    {"Aluminum", S::Metal, {0.58f, 0.6f, 0.62f}},   {"Silver", S::Metal, {0.68f, 0.69f, 0.72f}},
    {"Chrome", S::Metal, {0.8f, 0.82f, 0.86f}},     {"Wood", S::Wood, {0.5f, 0.29f, 0.12f}},
    {"Glow Rainbow", S::Glow, {1, 1, 1}},           {"Glow White", S::Glow, {0.85f, 0.95f, 0.88f}},
    {"Glow Red", S::Glow, {1.0f, 0.12f, 0.12f}},    {"Glow Orange", S::Glow, {1.0f, 0.45f, 0.08f}},
    {"Glow Yellow", S::Glow, {0.95f, 0.9f, 0.15f}}, {"Glow Green", S::Glow, {0.2f, 1.0f, 0.3f}},
    {"Glow Blue", S::Glow, {0.15f, 0.45f, 1.0f}},   {"Glow Purple", S::Glow, {0.62f, 0.25f, 1.0f}},
    {"Glow Pink", S::Glow, {1.0f, 0.35f, 0.72f}},
};

/// Emission of a glow colour relative to its colour: with the camera's HDR on, the bright part blooms.
constexpr float kGlowEmission = 0.45f;

} // namespace

/// Hues around the middle of the texture (planar texture coordinates put a spinner's middle there), so
/// a rainbow spinner shows every colour once round its hub and each weight and cap shows them again.
std::shared_ptr<tv::Texture2D> rainbowTexture() {
    static std::shared_ptr<tv::Texture2D> tex = [] {
        constexpr int n = 128;
        auto t = std::make_shared<tv::Texture2D>(n, n, [=](tv::Texture2D& pic) {
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const float u = (x + 0.5f) / n - 0.5f, v = (y + 0.5f) / n - 0.5f;
                    const float hue = std::atan2(v, u) / (2 * 3.14159265f) + 0.5f;
                    pic.setPixel(x, y, tv::Color::fromHSV(hue, 0.62f, 1));
                }
        });
        t->name = "Rainbow";
        t->bakedAs = t->name;
        return t;
    }();
    return tex;
}

namespace {

std::shared_ptr<tv::Material> make(const Entry& e) {
    auto m = std::make_shared<tv::Material>(e.name, e.shading);
    m->setColor(e.color);
    if (std::string(e.name).find("Rainbow") != std::string::npos) m->texture = rainbowTexture();
    if (e.shading == S::Glow) m->setColor("_EmissionColor", e.color * kGlowEmission);
    return m;
}

} // namespace

std::shared_ptr<tv::Material> colour(const std::string& name) {
    for (const Entry& e : kColours)
        if (name == e.name) return make(e);
    return nullptr;
}

void makeSpinnerMaterials(MyCube& cube) {
    std::map<std::string, std::shared_ptr<tv::Material>*> fields = {
        {"Black", &cube.myMaterial_Black},
        {"White", &cube.myMaterial_White},
        {"Red", &cube.myMaterial_Red},
        {"Orange", &cube.myMaterial_Orange},
        {"Yellow", &cube.myMaterial_Yellow},
        {"Green", &cube.myMaterial_Green},
        {"Blue", &cube.myMaterial_Blue},
        {"Purple", &cube.myMaterial_Purple},
        {"Pink", &cube.myMaterial_Pink},
        {"Rainbow", &cube.myMaterial_Rainbow},
        {"Gold", &cube.myMaterial_Gold},
        {"Steel", &cube.myMaterial_Steel},
        {"Aluminum", &cube.myMaterial_Aluminum},
        {"Silver", &cube.myMaterial_Silver},
        {"Chrome", &cube.myMaterial_Chrome},
        {"Wood", &cube.myMaterial_Wood},
        {"Glow Rainbow", &cube.myMaterial_Glow_Rainbow},
        {"Glow White", &cube.myMaterial_Glow_White},
        {"Glow Red", &cube.myMaterial_Glow_Red},
        {"Glow Orange", &cube.myMaterial_Glow_Orange},
        {"Glow Yellow", &cube.myMaterial_Glow_Yellow},
        {"Glow Green", &cube.myMaterial_Glow_Green},
        {"Glow Blue", &cube.myMaterial_Glow_Blue},
        {"Glow Purple", &cube.myMaterial_Glow_Purple},
        {"Glow Pink", &cube.myMaterial_Glow_Pink},
    };
    for (const Entry& e : kColours)
        *fields.at(e.name) = make(e);

    // The LED lights and their trails start in the colours of the first step of the stage's LED cycle.
    auto led = [](const char* name, float hue) {
        auto m = std::make_shared<tv::Material>(name, S::Glow);
        const tv::Color c = tv::Color::fromHSV(hue, 1, 1);
        m->setColor(c);
        m->setColor("_EmissionColor", c * 4);
        return m;
    };
    cube.myMaterial_LED_Red = led("LED Red", 0);
    cube.myMaterial_LED_White = led("LED White", 0.3611111f);
    cube.myMaterial_LED_Blue = led("LED Blue", 0.6388889f);
    cube.myMaterial_LED_Trail_Red = led("LED Trail Red", 0);
    cube.myMaterial_LED_Trail_White = led("LED Trail White", 0.3611111f);
    cube.myMaterial_LED_Trail_Blue = led("LED Trail Blue", 0.6388889f);

    // The stage sets the diamonds' main colour (white, or the dark-mode colour); the tint comes from the
    // emission, so a diamond stays icy blue in both.
    for (auto [field, name] : {std::pair{&cube.myMaterial_Diamond, "Diamond"},
                               std::pair{&cube.myMaterial_DiamondHit, "Diamond Hit"}}) {
        auto m = std::make_shared<tv::Material>(name, S::Gem);
        m->setColor(tv::Color::white());
        m->setColor("_EmissionColor", {0.07f, 0.22f, 0.42f, 1});
        *field = m;
    }
}

std::shared_ptr<tv::Material> emptySlot() {
    auto m = std::make_shared<tv::Material>("Empty Slot", S::Flat);
    m->setColor({0.62f, 0.64f, 0.7f, 0.55f});
    return m;
}

std::shared_ptr<tv::Material> blackCircle() {
    auto m = std::make_shared<tv::Material>("Black Circle", S::Unlit);
    m->setColor({0.02f, 0.02f, 0.03f});
    return m;
}

std::shared_ptr<tv::Material> backgroundDay() {
    // A sky gradient, light at the bottom and deep at the top; unlit, so it shows exactly these colours
    // (and the spinner's shadow).
    const tv::Color bottom{0.64f, 0.82f, 0.96f}, top{0.16f, 0.34f, 0.7f};
    constexpr int kHeight = 256;
    auto tex = std::make_shared<tv::Texture2D>(4, kHeight);
    tex->name = "Background Gradient";
    for (int y = 0; y < kHeight; ++y) {
        const float t = static_cast<float>(y) / (kHeight - 1);
        const tv::Color c = tv::math::lerp(bottom, top, t * t * (3 - 2 * t));
        for (int x = 0; x < 4; ++x)
            tex->setPixel(x, y, c);
    }
    auto m = std::make_shared<tv::Material>("Background Day", S::Unlit);
    m->texture = tex;
    return m;
}

std::shared_ptr<tv::Material> backgroundNight() {
    auto m = std::make_shared<tv::Material>("Background Night", S::Unlit);
    m->setColor({0.03f, 0.032f, 0.055f});
    return m;
}

} // namespace torvane::materials
