// The carousels' part of the main scene: the main carousel as a strip at the bottom of the intro
// screen, the designer's shape and colour carousels on the customise screen, the choice template
// (a card with a rocking preview and a caption), the colour swatch, and the background quad that
// fills the main camera's view with a day gradient or a single night colour.
#include "scene/CarouselContent.h"

#include <algorithm>
#include <cmath>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerData.h"
#include "catalogue/MyPlayerManager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "presentation/MyAnimate.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyFloatingBackground.h"
#include "presentation/MyGradientBackground.h"
#include "presentation/MySway.h"
#include "presentation/MyText.h"
#include "report/Report.h"
#include "scene/Materials.h"
#include "scene/Models.h"
#include "scene/UiLayout.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {

/// Canvas units per model unit of a preview: a model about 4.6 across shows about 110 wide.
constexpr float kPreviewScale = 24;
/// Distance of the background in front of the main camera, beyond the spinner: near enough that the
/// spinner's shadow falls on it beside the spinner.
constexpr float kBackgroundBeyondSpinner = 2.5f;

tv::GameObject& uiObject(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                         tv::Vec2 position) {
    auto& g = tv::GameObject::create(name);
    if (parent) g.transform().setParent(&parent->transform(), false);
    g.setLayer(tv::layers::byName("UI"));
    auto& rect = g.addComponent<tv::RectTransform>();
    rect.setAnchored(anchor, size, position);
    rect.setPivot({0.5f, 0.5f});
    return g;
}

/// A white rounded rectangle for sliced drawing (tinted by the image colour).
std::shared_ptr<tv::Sprite> roundedCard() {
    constexpr int kSize = 64;
    constexpr float kRadius = 22;
    auto tex = std::make_shared<tv::Texture2D>(kSize, kSize, [=](tv::Texture2D& pic) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Distance outside the inner rectangle, antialiased over one pixel.
                float px = x + 0.5f, py = y + 0.5f;
                float dx = std::max({kRadius - px, 0.0f, px - (kSize - kRadius)});
                float dy = std::max({kRadius - py, 0.0f, py - (kSize - kRadius)});
                float alpha = std::clamp(kRadius + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                pic.setPixel(x, y, {1, 1, 1, alpha});
            }
        }
    });
    tex->name = "Choice Card";
    auto sprite = std::make_shared<tv::Sprite>();
    sprite->texture = tex;
    sprite->border = {24, 24, 24, 24};
    sprite->name = "Choice Card";
    return sprite;
}

/// A quad of 1 x 1 in the x-y plane facing +z (towards a camera that looks along -z).
std::shared_ptr<tv::Mesh> quadMesh() {
    auto mesh = std::make_shared<tv::Mesh>();
    mesh->name = "Background Quad";
    mesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh->normals.assign(4, tv::Vec3{0, 0, 1});
    mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

/// The choice template: a translucent card that takes taps, the preview holder rocking about y in
/// front of it (never so far that a flat preview shows its edge), and the caption under it. It stays
/// inactive; the carousels instantiate it.
tv::GameObject& makeChoiceTemplate(const SceneContext& ctx) {
    auto& choice = tv::GameObject::create("Choice");
    choice.setLayer(tv::layers::byName("UI"));
    choice.addComponent<tv::RectTransform>().setAnchored({0.5f, 0.5f}, {170, 190});
    auto& card = choice.addComponent<tv::Image>();
    card.sprite = roundedCard();
    card.type = tv::ImageType::Sliced;
    card.color = {0.06f, 0.08f, 0.16f, 0.32f};

    auto& container = tv::GameObject::create("Container");
    container.setLayer(tv::layers::byName("UI"));
    container.transform().setParent(&choice.transform(), false);
    container.transform().setLocalPosition({0, 30, 40});
    container.transform().setLocalScale({kPreviewScale, kPreviewScale, kPreviewScale});
    auto& sway = container.addComponent<MySway>();
    sway.myAmplitude = 35;
    sway.mySeconds = 5;

    auto& caption = uiObject("Caption", &choice, {0.5f, 0}, {164, 60}, {0, 34});
    auto& text = caption.addComponent<tv::Text>();
    text.font = ctx.fontBold ? ctx.fontBold : std::make_shared<tv::Font>(tv::Font{"DejaVu Sans", true});
    text.fontSize = 21;
    text.lineSpacing = 0.95f;
    text.color = tv::Color::white();
    text.shadowColor = {0, 0, 0, 0.45f};
    text.alignment = tv::TextAnchor::MiddleCenter;
    auto& style = caption.addComponent<MyText>();
    style.myFontIsBold = true;
    style.myTextHasShadow = true;

    auto& ball = choice.addComponent<MyBallChoice>();
    ball.myContainer = &container;
    ball.myTextDescription = &text;
    choice.setActive(false);
    return choice;
}

/// The colour swatch: a disc as wide as a spinner, coloured by the colour carousel.
tv::GameObject& makeColorObject() {
    auto& swatch = tv::GameObject::create("Color Swatch");
    swatch.addComponent<tv::MeshFilter>().mesh = models::disc(1.7f, 0.36f, 64);
    auto& renderer = swatch.addComponent<tv::MeshRenderer>();
    renderer.material = std::make_shared<tv::Material>("Swatch", tv::Shading::Flat);
    renderer.castShadows = false;
    swatch.setActive(false);
    return swatch;
}

/// One carousel: a scroll view one page wide (neighbours show beside it) with the snapping scroller,
/// the controller and its name list on the same object. Tagged as a control so that dragging it never
/// counts as a swipe of the spinner.
tv::GameObject& makeCarousel(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor,
                             tv::Vec2 position) {
    auto& view = uiObject(name, parent, anchor, {kCarouselPageWidth, kCarouselHeight}, position);
    view.setTag("MyUI");
    auto& hit = view.addComponent<tv::Image>();
    hit.color = {1, 1, 1, 0}; // takes drags that begin between the cards

    auto& content = tv::GameObject::create(name + " Content");
    content.setLayer(tv::layers::byName("UI"));
    content.transform().setParent(&view.transform(), false);
    auto& contentRect = content.addComponent<tv::RectTransform>();
    contentRect.setStretch();

    auto& scroll = view.addComponent<tv::ScrollRect>();
    scroll.content = &contentRect;
    scroll.horizontal = true;
    scroll.vertical = false;
    scroll.movementType = tv::MovementType::Elastic;
    scroll.inertia = true;
    scroll.decelerationRate = 0.135f;

    auto& snap = view.addComponent<MyHorizontalScrollSnap>();
    snap.myContent = &contentRect;
    auto& manager = view.addComponent<MyPlayerManager>();
    manager.myScrollSnap = &view;
    view.addComponent<MyPlayerData>();
    return view;
}

/// A bottom panel of a designer panel group that holds one carousel; the group slides it.
tv::GameObject* designerPanel(tv::GameObject* group, const std::string& name) {
    if (!group) return nullptr;
    auto& panel = uiObject(name, group, {0.5f, 0}, {768, 300}, {0, 150});
    panel.addComponent<MyAnimate>().myDirection = MyAnimate::MyDirection::Bottom;
    if (auto* animations = group->getComponent<MyAnimations>(); animations && !animations->myBottom)
        animations->myBottom = &panel;
    return &panel;
}

/// The background quad: day gradient or night colour, kept filling the main camera's view.
tv::GameObject& makeBackground(const SceneContext& ctx) {
    auto& bg = tv::GameObject::create("myBG");
    float distance = kBackgroundBeyondSpinner;
    if (ctx.mainCamera) distance += ctx.mainCamera->transform().position().z;
    bg.transform().setLocalPosition({0, 0, distance});
    bg.addComponent<tv::MeshFilter>().mesh = quadMesh();
    auto& renderer = bg.addComponent<tv::MeshRenderer>();
    renderer.castShadows = false;
    renderer.receiveShadows = true;
    renderer.backdrop = true;

    auto day = materials::backgroundDay();
    auto night = materials::backgroundNight();

    auto& gradient = bg.addComponent<MyGradientBackground>();
    gradient.myQuad = &bg;
    gradient.myMaterial_Normal = day;
    gradient.myMaterial_DarkMode = night;
    renderer.material = day;
    bg.addComponent<MyFloatingBackground>();
    return bg;
}

} // namespace

void buildCarousels(SceneContext& ctx) {
    MyCube* cube = tv::scene::findObjectOfType<MyCube>(true);
    if (!cube) return;

    tv::GameObject* introPanel =
        ctx.intro.bottom ? ctx.intro.bottom : (ctx.uiIntro ? ctx.uiIntro : ctx.canvas);
    // The main carousel in a strip across the bottom panel; on landscape screens the strip narrows to the
    // room between PLAY and ENDLESS and clips the cards beyond it.
    auto& strip = uiObject("Carousel_Main Strip", introPanel, {0.5f, 0}, {0, kCarouselHeight}, {0, 230});
    auto* stripRect = strip.getComponent<tv::RectTransform>();
    stripRect->setAnchorMin({0, 0});
    stripRect->setAnchorMax({1, 0});
    auto& stripMask = strip.addComponent<tv::RectMask>();
    cube->myScrollObject = &makeCarousel("Carousel_Main", &strip, {0.5f, 0.5f}, {0, 0});

    tv::GameObject* shapePanel = designerPanel(cube->myCustomizeUI_Shape.get(), "CustomizeUI_Shape Bottom");
    tv::GameObject* colorPanel = designerPanel(cube->myCustomizeUI_Color.get(), "CustomizeUI_Color Bottom");
    tv::GameObject* fallback = ctx.uiCustomize ? ctx.uiCustomize : ctx.canvas;
    cube->myScrollObject_Shape =
        &makeCarousel("Carousel_Shape", shapePanel ? shapePanel : fallback, {0.5f, 0}, {0, 150});
    cube->myScrollObject_Color =
        &makeCarousel("Carousel_Color", colorPanel ? colorPanel : fallback, {0.5f, 0}, {0, 150});

    if (ctx.layout) {
        ctx.layout->MyPlace(strip, [](tv::Vec2 canvas) {
            return UiPlace::at({0.5f, 0}, {introLandscapeRow(canvas.x).stripWidth, kCarouselHeight},
                               {0, kCarouselLandscapeY}, tv::Vec2{0.5f, 0.5f});
        });
        ctx.layout->MyMaskInLandscape(stripMask);
        for (tv::GameObject* carousel : {cube->myScrollObject_Shape.get(), cube->myScrollObject_Color.get()})
            ctx.layout->MyPlace(*carousel, UiPlace::at({0.5f, 0}, {kCarouselPageWidth, kCarouselHeight},
                                                       {0, kCarouselLandscapeY}, tv::Vec2{0.5f, 0.5f}));
    }

    cube->myBall_Choice = &makeChoiceTemplate(ctx);
    cube->myColorObject = &makeColorObject();
    cube->myBG = &makeBackground(ctx);

    registerCarouselReport();
}

} // namespace torvane
