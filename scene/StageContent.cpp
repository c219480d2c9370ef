// The stage's part of the main scene: the stage object and its edition, the spinner hierarchy with the
// eleven models, the colour, LED and diamond materials, the speed gauge and readouts on the play
// screen, the time display, the diamond counter and the designer's two panel groups.
#include "scene/StageContent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/render.h"
#include "platform/ui.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyText.h"
#include "scene/CarouselContent.h"
#include "scene/Materials.h"
#include "scene/Models.h"
#include "stage/MyCube.h"

namespace torvane {

void registerStageReport();

namespace {

constexpr float kPi = 3.14159265358979f;

tv::GameObject* findDescendant(tv::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (tv::Transform* child : root->transform().children())
        if (tv::GameObject* found = findDescendant(&child->gameObject(), name)) return found;
    return nullptr;
}

tv::GameObject& uiObject(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                         tv::Vec2 position, tv::Vec2 pivot = {0.5f, 0.5f}) {
    auto& g = tv::GameObject::create(name);
    if (parent) g.transform().setParent(&parent->transform(), false);
    g.setLayer(tv::layers::byName("UI"));
    auto& rect = g.addComponent<tv::RectTransform>();
    rect.setAnchored(anchor, size, position);
    rect.pivot = pivot;
    return g;
}

tv::Text& uiText(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                 tv::Vec2 position, int fontSize, const SceneContext& ctx,
                 tv::TextAnchor alignment = tv::TextAnchor::MiddleCenter) {
    auto& g = uiObject(name, parent, anchor, size, position);
    auto& text = g.addComponent<tv::Text>();
    text.fontSize = fontSize;
    text.font = ctx.fontBold ? ctx.fontBold : std::make_shared<tv::Font>(tv::Font{"DejaVu Sans", true});
    text.alignment = alignment;
    text.color = tv::Color::white();
    text.shadowColor = {0, 0, 0, 0.35f};
    auto& style = g.addComponent<MyText>();
    style.myFontIsBold = true;
    style.myTextHasShadow = true;
    return text;
}

std::shared_ptr<tv::Sprite> sprite(std::shared_ptr<tv::Texture2D> texture, const std::string& name) {
    auto s = std::make_shared<tv::Sprite>();
    s->texture = std::move(texture);
    s->name = name;
    return s;
}

// A half-ring dial from the left (0 RPM) over the top to the right (the rig's maximum), with ticks.
std::shared_ptr<tv::Texture2D> gaugeTexture() {
    const int w = 256, h = 136;
    auto tex = std::make_shared<tv::Texture2D>(w, h);
    tex->name = "Gauge";
    const float cx = w / 2.0f, cy = 4, outer = 124, inner = 104;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, r = std::sqrt(dx * dx + dy * dy);
            const float angle = std::atan2(dy, dx); // 0 right .. pi left
            tv::Color c = tv::Color::clear();
            if (dy >= 0 && r <= outer && r >= inner) {
                const float t = 1 - angle / kPi; // 0 at the left end, 1 at the right
                c = tv::math::lerp(tv::Color{1, 1, 1, 0.55f}, tv::Color{1, 0.35f, 0.25f, 0.9f}, t * t);
                const float tick = std::fmod(t * 10 + 0.02f, 1.0f);
                if (tick < 0.04f && r < inner + 12) c = tv::Color{1, 1, 1, 1};
            }
            const float edge = std::clamp(std::min(outer - r, r - inner) + 0.5f, 0.0f, 1.0f);
            c.a *= edge;
            tex->setPixel(x, y, c);
        }
    }
    tex->touch();
    return tex;
}

std::shared_ptr<tv::Texture2D> needleTexture() {
    const int w = 128, h = 12;
    auto tex = std::make_shared<tv::Texture2D>(w, h);
    tex->name = "Needle";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Tapers from the hub (right end) to the tip (left end).
            const float half = 1.5f + 4.5f * x / static_cast<float>(w);
            const float d = std::fabs(y + 0.5f - h / 2.0f);
            const float a = std::clamp(half - d + 0.5f, 0.0f, 1.0f);
            tex->setPixel(x, y, {1, 0.3f, 0.2f, a});
        }
    tex->touch();
    return tex;
}

std::shared_ptr<tv::Texture2D> diamondTexture() {
    const int n = 64;
    auto tex = std::make_shared<tv::Texture2D>(n, n);
    tex->name = "Diamond";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n - 0.5f, v = (y + 0.5f) / n - 0.5f;
            // A cut stone: a flat crown above a pointed pavilion.
            const bool crown = v > 0.1f && v < 0.3f && std::fabs(u) < 0.45f - (v - 0.1f) * 0.9f;
            const bool pavilion = v <= 0.1f && v > -0.42f && std::fabs(u) < (v + 0.42f) * 0.45f / 0.52f;
            tv::Color c = tv::Color::clear();
            if (crown) c = {0.75f, 0.95f, 1, 1};
            if (pavilion) c = (u < 0) ? tv::Color{0.45f, 0.8f, 1, 1} : tv::Color{0.6f, 0.88f, 1, 1};
            tex->setPixel(x, y, c);
        }
    tex->touch();
    return tex;
}

void makeModels(MyCube& cube, tv::Transform* parent) {
    models::ModelMaterials m;
    m.body = cube.myMaterial_Black;
    m.emptySlot = materials::emptySlot();
    m.blackCircle = materials::blackCircle();
    m.ledRed = cube.myMaterial_LED_Red;
    m.ledWhite = cube.myMaterial_LED_White;
    m.ledBlue = cube.myMaterial_LED_Blue;
    m.ledTrailRed = cube.myMaterial_LED_Trail_Red;
    m.ledTrailWhite = cube.myMaterial_LED_Trail_White;
    m.ledTrailBlue = cube.myMaterial_LED_Trail_Blue;

    const std::map<std::string, tv::Ref<tv::GameObject>*> fields = {{"None", &cube.mySpinner_None},
                                                                    {"Standard", &cube.mySpinner_Standard},
                                                                    {"Shuriken", &cube.mySpinner_Shuriken},
                                                                    {"Gear", &cube.mySpinner_Gear},
                                                                    {"Wheel", &cube.mySpinner_Wheel},
                                                                    {"Bat", &cube.mySpinner_Bat},
                                                                    {"Duo", &cube.mySpinner_Duo},
                                                                    {"Tri 1", &cube.mySpinner_Tri_1},
                                                                    {"Tri 2", &cube.mySpinner_Tri_2},
                                                                    {"Tri 3", &cube.mySpinner_Tri_3},
                                                                    {"LED", &cube.mySpinner_LED}};
    for (const std::string& shape : models::modelNames()) {
        tv::GameObject& model = models::buildSpinnerModel(shape, parent, m);
        model.setActive(false);
        *fields.at(shape) = &model;
    }
}

// The gauge, the readouts and the diamond counter on the play screen.
void makeHud(MyCube& cube, SceneContext& ctx) {
    tv::GameObject* bottom =
        ctx.playing.bottom ? ctx.playing.bottom : (ctx.uiPlaying ? ctx.uiPlaying : ctx.canvas);
    tv::GameObject* top = ctx.playing.top ? ctx.playing.top : (ctx.uiPlaying ? ctx.uiPlaying : ctx.canvas);
    if (!bottom || !top) return;

    auto& hud = uiObject("Stage Readouts", bottom, {0.5f, 0}, {768, 250}, {0, 0}, {0.5f, 0});
    auto& gauge = uiObject("RPM Gauge", &hud, {0.5f, 0}, {256, 136}, {0, 70}, {0.5f, 0});
    auto& gaugeImage = gauge.addComponent<tv::Image>();
    gaugeImage.sprite = sprite(gaugeTexture(), "Gauge");
    gaugeImage.raycastTarget = false;

    // At rest the needle points left; the stage turns it clockwise up to -180 degrees at the maximum.
    auto& needle = uiObject("RPM Needle", &gauge, {0.5f, 0}, {112, 12}, {0, 4}, {1, 0.5f});
    auto& needleImage = needle.addComponent<tv::Image>();
    needleImage.sprite = sprite(needleTexture(), "Needle");
    needleImage.raycastTarget = false;
    cube.myRPM_Needle = &needle;

    cube.myText_RPM = &uiText("Text RPM", &hud, {0.5f, 0}, {700, 36}, {0, 40}, 20, ctx);
    cube.myText_Spins = &uiText("Text Spins", &hud, {0, 0}, {260, 44}, {150, 150}, 30, ctx);
    auto& time = uiText("Text Time", &hud, {1, 0}, {260, 44}, {-150, 150}, 30, ctx);
    cube.myText_Time = &time;
    cube.myTimeObject = &time.gameObject();

    auto& diamonds = uiObject("Diamond Score", top, {1, 1}, {56, 56}, {-60, -150});
    auto& diamondImage = diamonds.addComponent<tv::Image>();
    diamondImage.sprite = sprite(diamondTexture(), "Diamond");
    diamondImage.raycastTarget = false;
    cube.myDiamondScore = &diamonds;
}

// The designer's shape-page and colour-page panel groups on the customise screen.
void makeCustomizeGroups(MyCube& cube, SceneContext& ctx) {
    tv::GameObject* screen = ctx.uiCustomize ? ctx.uiCustomize : ctx.canvas;
    if (!screen) return;
    for (auto [name, field] : {std::pair{"CustomizeUI_Shape", &cube.myCustomizeUI_Shape},
                               std::pair{"CustomizeUI_Color", &cube.myCustomizeUI_Color}}) {
        auto& group = tv::GameObject::create(name);
        group.transform().setParent(&screen->transform(), false);
        group.setLayer(tv::layers::byName("UI"));
        group.addComponent<tv::RectTransform>().setStretch();
        group.addComponent<MyAnimations>();
        *field = &group;
    }
}

} // namespace

void buildStage(SceneContext& ctx) {
    auto& stageObject = tv::GameObject::create("MyCube");
    auto& cube = stageObject.addComponent<MyCube>();
    cube.myApp = ctx.options.edition == Edition::Designer ? MyApp::TorvaneDesigner : MyApp::TorvanePro;

    materials::makeSpinnerMaterials(cube);

    // myFlipContainer > myRotatingParent > mySpinner (also the rigs' container) > the eleven models.
    // The turned object is the one the rigs follow, so the thumb caps stay still while the body turns.
    auto& flip = tv::GameObject::create("Flip Container");
    auto& rotating = tv::GameObject::create("Rotating Parent");
    rotating.transform().setParent(&flip.transform(), false);
    rotating.transform().setLocalPosition({0, 0, -0.5f});
    auto& spinner = tv::GameObject::create("Spinner");
    spinner.transform().setParent(&rotating.transform(), false);
    cube.myFlipContainer = &flip;
    cube.myRotatingParent = &rotating;
    cube.mySpinner = &spinner;
    cube.mySpinnerContainer = &spinner;
    makeModels(cube, &spinner.transform());

    makeHud(cube, ctx);
    makeCustomizeGroups(cube, ctx);
    cube.myButton_Customize = findDescendant(ctx.uiIntro, "Customize");

    registerStageReport();
    buildCarousels(ctx);
}

} // namespace torvane
