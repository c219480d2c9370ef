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
#include "report/Report.h"
#include "scene/CarouselContent.h"
#include "scene/Diamonds.h"
#include "scene/Gauge.h"
#include "scene/Materials.h"
#include "scene/Models.h"
#include "scene/UiLayout.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {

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
    rect.setPivot(pivot);
    return g;
}

tv::Text& uiText(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                 tv::Vec2 position, int fontSize, const SceneContext& ctx,
                 tv::TextAnchor alignment = tv::TextAnchor::MiddleCenter, tv::Vec2 pivot = {0.5f, 0.5f}) {
    auto& g = uiObject(name, parent, anchor, size, position, pivot);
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

    // As wide as the screen, so that the readouts keep to its edges.
    auto& hud = uiObject("Stage Readouts", bottom, {0.5f, 0}, {768, 250}, {0, 0}, {0.5f, 0});
    auto* hudRect = hud.getComponent<tv::RectTransform>();
    hudRect->setAnchorMin({0, 0});
    hudRect->setAnchorMax({1, 0});
    hudRect->setSizeDelta({0, 250});
    gauge::build(cube, hud, 62, ctx);

    cube.myText_RPM = &uiText("Text RPM", &hud, {0.5f, 0}, {700, 36}, {0, 40}, 20, ctx);
    // The two readouts share the row above the gauge, each from its screen edge: beside the gauge a
    // narrow screen has no room for "TIME LEFT 30s".
    const float row = 62 + gauge::kHeight + 26, margin = 28;
    cube.myText_Spins = &uiText("Text Spins", &hud, {0, 0}, {260, 40}, {margin, row}, 26, ctx,
                                tv::TextAnchor::MiddleLeft, {0, 0.5f});
    auto& time = uiText("Text Time", &hud, {1, 0}, {260, 40}, {-margin, row}, 26, ctx,
                        tv::TextAnchor::MiddleRight, {1, 0.5f});
    cube.myText_Time = &time;
    cube.myTimeObject = &time.gameObject();
    if (ctx.layout) {
        // Landscape screens have room beside the gauge, which keeps the stage above it free.
        const float beside = 62 + gauge::kHeight / 2;
        ctx.layout->MyPlace(cube.myText_Spins->gameObject(),
                            UiPlace::at({0, 0}, {260, 40}, {margin, beside}, tv::Vec2{0, 0.5f}));
        ctx.layout->MyPlace(time.gameObject(),
                            UiPlace::at({1, 0}, {260, 40}, {-margin, beside}, tv::Vec2{1, 0.5f}));
    }

    auto& diamonds = uiObject("Diamond Score", top, {1, 1}, {56, 56}, {-60, -150});
    diamonds::gem(diamonds, 50, cube.myMaterial_Diamond, 6);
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
    // A spinner turning several lobes a frame would flicker; the stage smears each frame's turn.
    cube.myMotionBlur = &spinner.addComponent<tv::MotionBlur>();
    makeModels(cube, &spinner.transform());

    makeHud(cube, ctx);
    if (tv::Transform* award =
            ctx.canvas ? ctx.canvas->transform().find("myTimeBonus/TimeBonus Diamond") : nullptr)
        diamonds::gem(award->gameObject(), 60, cube.myMaterial_DiamondHit, 40);
    makeCustomizeGroups(cube, ctx);
    cube.myButton_Customize = findDescendant(ctx.uiIntro, "Customize");

    registerStageReport();
    buildCarousels(ctx);
}

} // namespace torvane
