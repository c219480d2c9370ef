// The game's two scenes built in code: the start scene (the loader of the main scene) and the main
// scene: cameras, lights, the game manager's object with its sounds, the canvas with the five screens
// and their panels, the loading cover, the directions overlay and the diamond award display; then the
// stage's content.
#include <optional>

#include "game/MyGameManager.h"
#include "game/MyInput.h"
#include "game/MySceneLoader.h"
#include "game/MySound.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "presentation/MyAnimate.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyDebugger.h"
#include "presentation/MyFPS.h"
#include "presentation/MyText.h"
#include "report/Report.h"
#include "scene/AppKeys.h"
#include "scene/CarouselContent.h"
#include "scene/DesignerContent.h"
#include "scene/DesktopContent.h"
#include "scene/Icons.h"
#include "scene/Models.h"
#include "scene/SceneContext.h"
#include "scene/Scenes.h"
#include "scene/Sounds.h"
#include "scene/StageContent.h"
#include "scene/UiBuild.h"
#include "scene/UiComponents.h"
#include "scene/UiLayout.h"
#include "services/MyAppSpecific.h"
#include "services/MyCommon.h"

namespace torvane {

namespace {

using icons::Icon;
using tv::GameObject;
using tv::Vec2;
using ui::ButtonLook;

constexpr float kMainCameraDistance = 10;

std::uint32_t layerBit(const char* name) {
    return 1u << tv::layers::byName(name);
}

/// A panel of a screen: a UI rectangle along one side carrying MyAnimate, tagged "MyUI" so that
/// anything under it swallows touches.
GameObject& makePanel(const std::string& name, GameObject& screen, MyAnimate::MyDirection side, float extent,
                      float length = 0) {
    GameObject& panel = tv::GameObject::create(name);
    panel.transform().setParent(&screen.transform(), false);
    panel.setLayer(tv::layers::byName("UI"));
    panel.setTag("MyUI");
    auto& r = panel.addComponent<tv::RectTransform>();
    switch (side) {
    case MyAnimate::MyDirection::Top:
        r.setAnchorMin({0, 1});
        r.setAnchorMax({1, 1});
        r.setPivot({0.5f, 1});
        r.setSizeDelta({0, extent});
        break;
    case MyAnimate::MyDirection::Bottom:
        r.setAnchorMin({0, 0});
        r.setAnchorMax({1, 0});
        r.setPivot({0.5f, 0});
        r.setSizeDelta({0, extent});
        break;
    case MyAnimate::MyDirection::Left:
        r.setAnchorMin({0, 0.5f});
        r.setAnchorMax({0, 0.5f});
        r.setPivot({0, 0.5f});
        r.setSizeDelta({extent, length});
        break;
    case MyAnimate::MyDirection::Right:
        r.setAnchorMin({1, 0.5f});
        r.setAnchorMax({1, 0.5f});
        r.setPivot({1, 0.5f});
        r.setSizeDelta({extent, length});
        break;
    }
    r.setAnchoredPosition({0, 0});
    panel.addComponent<MyAnimate>().myDirection = side;
    return panel;
}

struct ScreenLayout {
    float top = 0, bottom = 0; // heights of the bars, 0: no bar
    float left = 0, right = 0; // widths of the columns, 0: no column
    float columnLength = 440;  // height of the columns
};

/// A full-canvas screen with MyAnimations and the panels its layout asks for.
GameObject& makeScreen(const std::string& name, GameObject& canvas, const ScreenLayout& layout,
                       SceneContext::Panels& panels) {
    GameObject& screen = ui::stretch(name, &canvas);
    auto& animations = screen.addComponent<MyAnimations>();
    if (layout.top > 0)
        panels.top = &makePanel(name + " Top", screen, MyAnimate::MyDirection::Top, layout.top);
    if (layout.bottom > 0)
        panels.bottom = &makePanel(name + " Bottom", screen, MyAnimate::MyDirection::Bottom, layout.bottom);
    if (layout.left > 0)
        panels.left = &makePanel(name + " Left", screen, MyAnimate::MyDirection::Left, layout.left,
                                 layout.columnLength);
    if (layout.right > 0)
        panels.right = &makePanel(name + " Right", screen, MyAnimate::MyDirection::Right, layout.right,
                                  layout.columnLength);
    animations.myTop = panels.top;
    animations.myBottom = panels.bottom;
    animations.myLeft = panels.left;
    animations.myRight = panels.right;
    return screen;
}

tv::AudioSource& addSource(GameObject& object, std::shared_ptr<tv::AudioClip> clip, float volume, bool loop) {
    auto& source = object.addComponent<tv::AudioSource>();
    source.clip = std::move(clip);
    source.setVolume(volume);
    source.loop = loop;
    return source;
}

/// Vertical places of the buttons of a side column, centre to centre 100 units apart from the top.
float columnY(int index) {
    return 150.0f - 100.0f * static_cast<float>(index);
}

/// The development aids, placed only in a development build with debug messages on.
bool diagnosticsWanted() {
    return tv::AppInfo::developmentBuild() && tv::AppInfo::debugMessages();
}

void buildStartScene() {
    GameObject& loader = tv::GameObject::create("Scene Loader");
    loader.addComponent<MySceneLoader>();
    // The debug log: from the first scene on, every message of the run is appended to debugLog.txt in
    // the data folder (the debugger outlives the scene loads).
    if (diagnosticsWanted()) tv::GameObject::create("MyDebugger").addComponent<MyDebugger>();
    GameObject& camera = tv::GameObject::create("Splash Camera");
    camera.setTag("MainCamera");
    camera.addComponent<tv::Camera>().background = {0.06f, 0.07f, 0.1f, 1};
}

/// The two lights of the main scene.
struct Lights {
    tv::Light& scene; ///< the scene's light, with the shadows switch
    tv::Light& ui;    ///< the UI layer's own light
};

/// The game manager and the sound switch that share its object.
struct Managers {
    MyGameManager& manager;
    MySound& sound;
};

/// The theme's fonts: the game's text face, plain and bold.
void addFonts(SceneContext& ctx) {
    ctx.font = std::make_shared<tv::Font>(tv::Font{"DejaVu Sans", false});
    ctx.fontBold = std::make_shared<tv::Font>(tv::Font{"DejaVu Sans", true});
}

/// Cameras: the spinner at the origin seen from +z; the canvas drawn over it by its own camera, which is
/// returned.
tv::Camera& addCameras(SceneContext& ctx) {
    GameObject& mainCamera = tv::GameObject::create("Main Camera");
    mainCamera.setTag("MainCamera");
    mainCamera.transform().setLocalPosition({0, 0, kMainCameraDistance});
    auto& camera = mainCamera.addComponent<tv::Camera>();
    camera.fieldOfView = 60; // the canvas's layout fits the view to the screen (UiLayout)
    camera.nearClip = 0.3f;
    camera.farClip = 100;
    camera.background = {0.1f, 0.16f, 0.3f, 1};
    camera.cullingMask = ~layerBit("UI");
    ctx.mainCamera = &mainCamera;

    GameObject& uiCameraObject = tv::GameObject::create("UI Camera");
    auto& uiCamera = uiCameraObject.addComponent<tv::Camera>();
    uiCamera.clear = tv::CameraClear::Depth;
    uiCamera.cullingMask = layerBit("UI");
    uiCamera.depth = 1;
    ctx.uiCamera = &uiCameraObject;
    return uiCamera;
}

/// Lights: the scene's light with the shadows switch, and the UI layer's own light. Both shine the way
/// their camera looks (-z), down and to the right from the upper left.
Lights addLights(SceneContext& ctx) {
    GameObject& lightObject = tv::GameObject::create("Directional Light");
    lightObject.transform().setLocalEulerAngles({25, 165, 0});
    auto& light = lightObject.addComponent<tv::Light>();
    light.intensity = 1.25f;
    light.shadows = tv::ShadowMode::Hard;
    light.cullingMask = ~layerBit("UI");
    ctx.directionalLight = &lightObject;

    GameObject& uiLightObject = tv::GameObject::create("Directional Light UI");
    uiLightObject.transform().setLocalEulerAngles({30, 160, 0});
    auto& uiLight = uiLightObject.addComponent<tv::Light>();
    uiLight.intensity = 1.25f;
    uiLight.cullingMask = layerBit("UI");
    ctx.directionalLightUI = &uiLightObject;
    return {light, uiLight};
}

/// The game manager's object and its siblings (input, sound switch with its sources, services, the
/// Escape key), and the manager's theme: fonts, text colours, lights and the shadows-off picture.
Managers addGameManager(SceneContext& ctx, const Lights& lights) {
    GameObject& managerObject = tv::GameObject::create("MyGameManager");
    ctx.managerObject = &managerObject;
    auto& manager = managerObject.addComponent<MyGameManager>();
    managerObject.addComponent<MyInput>();
    auto& sound = managerObject.addComponent<MySound>();
    managerObject.addComponent<MyCommon>();
    managerObject.addComponent<MyAppSpecific>();
    managerObject.addComponent<UiEscapeKey>();
    sound.myAudioButton = &addSource(managerObject, sounds::click(), 0.8f, false);
    sound.myAudioTimeBonus = &addSource(managerObject, sounds::chime(), 0.9f, false);
    sound.myAudioSpinnerStart = &addSource(managerObject, sounds::whoosh(), 0, false);
    sound.myAudioSpinnerGoing = &addSource(managerObject, sounds::hum(), 0, true);
    sound.mySpriteOff = icons::roundButton(Icon::SoundOff);

    manager.myFont = ctx.font;
    manager.myFontBold = ctx.fontBold;
    manager.myColor_Text_Light = tv::Color::white();
    manager.myColor_Text_Dark = {0.16f, 0.18f, 0.24f, 1};
    manager.myColor_DarkMode = {0.45f, 0.45f, 0.55f, 1};
    manager.myTextShadowDistance = {2, -2};
    manager.myDirectionalLight = &lights.scene;
    manager.myDirectionalLight_UI = &lights.ui;
    manager.myShadowsOffSprite = icons::roundButton(Icon::ShadowsOff);
    return {manager, sound};
}

/// The canvas: canvas units are the UI layer's world units (scale 1), origin at the canvas centre.
void addCanvas(SceneContext& ctx, tv::Camera& uiCamera, MyGameManager& manager) {
    GameObject& canvasObject = tv::GameObject::create("Canvas");
    canvasObject.setLayer(tv::layers::byName("UI"));
    canvasObject.addComponent<tv::RectTransform>();
    auto& canvas = canvasObject.addComponent<tv::Canvas>();
    canvas.referenceResolution = {768, 1024};
    canvas.worldCamera = &uiCamera;
    ctx.canvas = &canvasObject;
    auto& layout = canvasObject.addComponent<UiLayout>();
    layout.myFieldOfView = 60;
    ctx.layout = &layout;
    manager.myUI_Canvas = &canvasObject;
}

/// The intro: title, best score and shadow status on top; Play and Endless below; the links column on
/// the left (with the designer's button in the designer edition) and the switches column on the right.
/// Returns the sound switch, whose picture the playing screen's switch mirrors.
tv::Button& buildIntroScreen(SceneContext& ctx, MyGameManager& manager, MySound& sound) {
    UiLayout& layout = *ctx.layout;
    GameObject& intro = makeScreen("myUI_Intro", *ctx.canvas,
                                   {.top = 330, .bottom = 380, .left = 120, .right = 120}, ctx.intro);
    ctx.uiIntro = &intro;
    manager.myUI_Intro = &intro;
    manager.myText_Intro_Title =
        &ui::text("myText_Intro_Title", ctx.intro.top, {0.5f, 1}, {560, 170}, {0, -100}, 58, true, ctx);
    manager.myText_Intro_BestScore =
        &ui::text("myText_Intro_BestScore", ctx.intro.top, {0.5f, 1}, {500, 50}, {0, -215}, 32, true, ctx);
    tv::Text& shadowStatus =
        ui::text("myShadowStatusText", ctx.intro.top, {0.5f, 1}, {500, 40}, {0, -270}, 24, false, ctx);
    // Landscape: the three lines closer together over the stage.
    layout.MyPlace(manager.myText_Intro_Title->gameObject(),
                   UiPlace::at({0.5f, 1}, {560, 140}, {0, -80}, Vec2{0.5f, 0.5f}));
    layout.MyPlace(manager.myText_Intro_BestScore->gameObject(),
                   UiPlace::at({0.5f, 1}, {500, 50}, {0, -175}, Vec2{0.5f, 0.5f}));
    layout.MyPlace(shadowStatus.gameObject(), UiPlace::at({0.5f, 1}, {500, 40}, {0, -220}, Vec2{0.5f, 0.5f}));
    shadowStatus.gameObject().getComponent<MyText>()->myIsInitiallyNotVisible = true;
    manager.myShadowStatusText = &shadowStatus;

    tv::Button& play = ui::button("Play", ctx.intro.bottom, {0.5f, 0}, {230, 80}, {-125, 62}, "PLAY",
                                  ButtonLook::Primary, manager, "MyButtonAction_Play", ctx, Icon::Play);
    tv::Button& endless =
        ui::button("PlayEndless", ctx.intro.bottom, {0.5f, 0}, {230, 80}, {125, 62}, "ENDLESS",
                   ButtonLook::Secondary, manager, "MyButtonAction_PlayEndless", ctx, Icon::Endless);
    // Landscape: either side of the carousel.
    for (auto [button, sideOf] : {std::pair{&play, -1.0f}, std::pair{&endless, 1.0f}})
        layout.MyPlace(button->gameObject(), [side = sideOf](Vec2 canvas) {
            const IntroLandscapeRow row = introLandscapeRow(canvas.x);
            return UiPlace::at({0.5f, 0}, {row.buttonWidth, 80}, {side * row.buttonX(), kCarouselLandscapeY},
                               Vec2{0.5f, 0.5f});
        });

    ui::button("Facebook", ctx.intro.left, {0, 0.5f}, {76, 76}, {60, columnY(0)}, "FACEBOOK",
               ButtonLook::Round, manager, "MyButtonAction_Facebook", ctx, Icon::Facebook);
    ui::button("Twitter", ctx.intro.left, {0, 0.5f}, {76, 76}, {60, columnY(1)}, "TWITTER", ButtonLook::Round,
               manager, "MyButtonAction_Twitter", ctx, Icon::Twitter);
    ui::button("Help", ctx.intro.left, {0, 0.5f}, {76, 76}, {60, columnY(2)}, "HELP", ButtonLook::Round,
               manager, "MyButtonAction_Help", ctx, Icon::Help);
    if (ctx.options.edition == Edition::Designer)
        ui::button("Customize", ctx.intro.left, {0, 0.5f}, {76, 76}, {60, columnY(3)}, "DESIGN",
                   ButtonLook::Round, manager, "MyButtonAction_Customize", ctx, Icon::Design);

    tv::Button& introSound =
        ui::button("Sound", ctx.intro.right, {1, 0.5f}, {76, 76}, {-60, columnY(0)}, "SOUND",
                   ButtonLook::Round, sound, "MyButtonAction_Sound", ctx, Icon::SoundOn);
    sound.myButtonSoundOnOff = &introSound;
    tv::Button& shadows =
        ui::button("ShadowsOnOff", ctx.intro.right, {1, 0.5f}, {76, 76}, {-60, columnY(1)}, "SHADOWS",
                   ButtonLook::Round, manager, "MyButtonAction_ShadowsOnOff", ctx, Icon::ShadowsOn);
    manager.myButton_ShadowsOnOff = &shadows.gameObject();
    ui::button("Leaderboard", ctx.intro.right, {1, 0.5f}, {76, 76}, {-60, columnY(2)}, "SCORES",
               ButtonLook::Round, manager, "MyButtonAction_Leaderboard", ctx, Icon::Leaderboard);
    ui::button("Rate", ctx.intro.right, {1, 0.5f}, {76, 76}, {-60, columnY(3)}, "RATE", ButtonLook::Round,
               manager, "MyButtonAction_Rate", ctx, Icon::Rate);
    return introSound;
}

/// The playing screen's bar: End, Home, the sound switch (mirroring the intro's picture), the score and
/// the diamonds count, which is returned to go beside the stage's diamond once the stage is built.
tv::Text& buildPlayingScreen(SceneContext& ctx, MyGameManager& manager, MySound& sound,
                             tv::Button& introSound) {
    GameObject& playing = makeScreen("myUI_Playing", *ctx.canvas, {.top = 230, .bottom = 260}, ctx.playing);
    ctx.uiPlaying = &playing;
    manager.myUI_Playing = &playing;
    ui::button("EndGame", ctx.playing.top, {0, 1}, {170, 64}, {105, -52}, "END", ButtonLook::Secondary,
               manager, "MyButtonAction_EndGame", ctx, Icon::End);
    ui::button("Home", ctx.playing.top, {0, 1}, {170, 64}, {290, -52}, "HOME", ButtonLook::Secondary, manager,
               "MyButtonAction_Home", ctx, Icon::Home);
    tv::Button& playingSound =
        ui::button("Sound", ctx.playing.top, {1, 1}, {72, 72}, {-60, -52}, "SOUND", ButtonLook::Round, sound,
                   "MyButtonAction_Sound", ctx, Icon::SoundOn);
    playingSound.gameObject().addComponent<UiMirrorOverrideSprite>().mySource =
        introSound.gameObject().getComponent<tv::Image>();
    manager.myTextScore =
        &ui::text("myTextScore", ctx.playing.top, {0.5f, 1}, {300, 90}, {0, -150}, 72, true, ctx);
    tv::Text& diamonds = ui::text("myTextDiamonds", ctx.playing.top, {1, 1}, {120, 56}, {-160, -150}, 32,
                                  true, ctx, tv::TextAnchor::MiddleRight);
    manager.myTextDiamonds = &diamonds;
    return diamonds;
}

/// Game over: the round's headline (a Challenge round's or GAME OVER after an Endless one) and reason,
/// the score column, Share and Scores on the right, Retry, Home and Continue below.
void buildGameOverScreen(SceneContext& ctx, MyGameManager& manager) {
    GameObject& gameOver =
        makeScreen("myUI_GameOver", *ctx.canvas,
                   {.top = 260, .bottom = 280, .left = 210, .right = 130, .columnLength = 360}, ctx.gameOver);
    ctx.uiGameOver = &gameOver;
    manager.myUI_GameOver = &gameOver;
    manager.myTextYouDied =
        &ui::text("myTextYouDied", ctx.gameOver.top, {0.5f, 1}, {700, 90}, {0, -110}, 60, true, ctx);
    tv::Text& endlessTitle =
        ui::text("Endless Title", ctx.gameOver.top, {0.5f, 1}, {700, 90}, {0, -110}, 60, true, ctx);
    endlessTitle.text = "GAME OVER";
    auto& title = ctx.gameOver.top->addComponent<UiGameOverTitle>();
    title.myChallengeTitle = &manager.myTextYouDied->gameObject();
    title.myEndlessTitle = &endlessTitle.gameObject();
    manager.myTextYouDiedReason =
        &ui::text("myTextYouDiedReason", ctx.gameOver.top, {0.5f, 1}, {600, 50}, {0, -190}, 36, true, ctx);
    manager.myTextScoreGameOver =
        &ui::text("myTextScoreGameOver", ctx.gameOver.left, {0, 0.5f}, {100, 300}, {78, 0}, 22, true, ctx);
    ui::button("Share", ctx.gameOver.right, {1, 0.5f}, {88, 88}, {-68, 70}, "SHARE", ButtonLook::Round,
               manager, "MyButtonAction_Share", ctx, Icon::Share);
    ui::button("Leaderboard", ctx.gameOver.right, {1, 0.5f}, {88, 88}, {-68, -70}, "SCORES",
               ButtonLook::Round, manager, "MyButtonAction_Leaderboard", ctx, Icon::Leaderboard);
    ui::button("Retry", ctx.gameOver.bottom, {0.5f, 0}, {230, 80}, {-125, 160}, "RETRY", ButtonLook::Primary,
               manager, "MyButtonAction_Retry", ctx, Icon::Retry);
    ui::button("Home", ctx.gameOver.bottom, {0.5f, 0}, {230, 80}, {125, 160}, "HOME", ButtonLook::Secondary,
               manager, "MyButtonAction_Home", ctx, Icon::Home);
    ui::button("Continue", ctx.gameOver.bottom, {0.5f, 0}, {300, 64}, {0, 62}, "CONTINUE",
               ButtonLook::Secondary, manager, "MyButtonAction_Continue", ctx, Icon::Continue);
}

/// The designer's screen: its title only; its pages come with the stage's designer content.
void buildCustomizeScreen(SceneContext& ctx, MyGameManager& manager) {
    GameObject& customize =
        makeScreen("myUI_Customize", *ctx.canvas, {.top = 200, .bottom = 300}, ctx.customize);
    ctx.uiCustomize = &customize;
    manager.myUI_Customize = &customize;
    ui::text("Customize Title", ctx.customize.top, {0.5f, 1}, {600, 70}, {0, -90}, 44, true, ctx).text =
        "DESIGNER";
}

/// The rating request: the message, Rate Now and Later.
void buildRateScreen(SceneContext& ctx, MyGameManager& manager) {
    GameObject& rate = makeScreen("myUI_Rate", *ctx.canvas, {.top = 300, .bottom = 280}, ctx.rate);
    ctx.uiRate = &rate;
    manager.myUI_Rate = &rate;
    ui::text("Rate Message", ctx.rate.top, {0.5f, 1}, {680, 160}, {0, -130}, 44, true, ctx).text =
        "ENJOYING TORVANE?\n<size=28>Please rate it in the store!</size>";
    ui::button("RateNow", ctx.rate.bottom, {0.5f, 0}, {280, 84}, {0, 170}, "RATE NOW", ButtonLook::Primary,
               manager, "MyButtonAction_RateNow", ctx, Icon::Rate);
    ui::button("RateLater", ctx.rate.bottom, {0.5f, 0}, {280, 64}, {0, 70}, "LATER", ButtonLook::Secondary,
               manager, "MyButtonAction_RateLater", ctx);
}

/// The diamond award, shown over the screens: a dark pill behind the gem (the stage's content puts a cut
/// gem in "TimeBonus Diamond"), the text, and the sparks thrown out of the gem.
void buildDiamondAward(SceneContext& ctx, MyGameManager& manager) {
    GameObject& timeBonus = ui::rect("myTimeBonus", ctx.canvas, {0.5f, 0.5f}, {360, 90}, {0, 230});
    auto& bonusBacking = timeBonus.addComponent<tv::Image>();
    bonusBacking.sprite = ui::secondaryBoxSprite();
    bonusBacking.type = tv::ImageType::Sliced;
    bonusBacking.color = {1, 1, 1, 0.7f};
    bonusBacking.raycastTarget = false;
    ui::rect("TimeBonus Diamond", &timeBonus, {0, 0.5f}, {64, 64}, {52, 0}, Vec2{0.5f, 0.5f});
    ui::text("TimeBonus Text", &timeBonus, {0.5f, 0.5f}, {260, 60}, {40, 0}, 32, true, ctx).text =
        "+1 DIAMOND";
    GameObject& diamondHit = ui::rect("myTimeBonus_DiamondHit", &timeBonus, {0, 0.5f}, {10, 10}, {52, 0});
    auto& burst = diamondHit.addComponent<tv::ParticleSystem>();
    // Sparks thrown out of the gem that fall and fade from white to ice blue.
    burst.burstCount = 36;
    burst.lifetime = 0.9f;
    burst.speed = 300;
    burst.size = 16;
    burst.gravity = 420;
    burst.startColor = {0.9f, 0.98f, 1, 1};
    burst.endColor = {0.35f, 0.7f, 1, 0};
    manager.myTimeBonus = &timeBonus;
    manager.myTimeBonus_DiamondHit = &diamondHit;
    timeBonus.setActive(false);
}

/// The directions: no screen of its own; an overlay (the swipe hint, the text, Got It) while the status
/// is Directions.
void buildDirectionsOverlay(SceneContext& ctx, MyGameManager& manager) {
    UiLayout& layout = *ctx.layout;
    GameObject& directions = ui::stretch("Directions", ctx.canvas);
    GameObject& directionsPanel = ui::stretch("Directions Panel", &directions);
    directionsPanel.setTag("MyUI");
    ctx.directionsPanel = &directionsPanel;
    auto& hint =
        ui::rect("Directions Hint", &directionsPanel, {0.5f, 0.5f}, {560, 560}, {0, 0}, Vec2{0.5f, 0.5f})
            .addComponent<tv::Image>();
    hint.sprite = icons::swipeHint();
    hint.color = {1, 1, 1, 0.7f};
    hint.raycastTarget = false;
    layout.MyFollowSpinner(hint.gameObject());
    tv::Text& directionsText =
        ui::text("Directions Text", &directionsPanel, {0.5f, 1}, {660, 200}, {0, -160}, 34, true, ctx);
    directionsText.text = "Spin the spinner with circular swipes around the middle of the screen";
    layout.MyPlace(directionsText.gameObject(),
                   UiPlace::at({0.5f, 1}, {860, 120}, {0, -100}, Vec2{0.5f, 0.5f}));
    ui::button("DirectionsDone", &directionsPanel, {0.5f, 0}, {260, 84}, {0, 120}, "GOT IT",
               ButtonLook::Primary, manager, "MyButtonAction_Home", ctx, Icon::Check);
    directions.addComponent<UiDirectionsOverlay>().myPanel = &directionsPanel;
    directionsPanel.setActive(false);
}

/// The loading cover, in front of everything.
void buildLoadingCover(SceneContext& ctx, MyGameManager& manager) {
    GameObject& preloading = ui::stretch("myUI_Preloading", ctx.canvas);
    auto& cover = preloading.addComponent<tv::Image>();
    cover.color = {0.06f, 0.07f, 0.1f, 1};
    ui::text("Preloading Text", &preloading, {0.5f, 0.5f}, {400, 60}, {0, 0}, 32, true, ctx).text = "LOADING";
    ctx.uiPreloading = &preloading;
    manager.myUI_Preloading = &preloading;
}

/// Moves the playing screen's diamonds count beside the stage's diamond picture ("Diamond Score").
void placeDiamondsCount(SceneContext& ctx, tv::Text& diamonds) {
    for (tv::Transform* child : ctx.playing.top->transform().children())
        if (child->gameObject().name() == "Diamond Score") {
            diamonds.transform().setParent(child, false);
            auto* r = diamonds.gameObject().getComponent<tv::RectTransform>();
            r->setAnchored({0, 0.5f}, {120, 56}, {-8, 0});
            r->setPivot({1, 0.5f});
        }
}

/// The frame rate, small and faint in the bottom-left corner, under every screen's controls.
void addFrameRate(SceneContext& ctx) {
    tv::Text& fps = ui::text("myTextFPS", ctx.canvas, {0, 0}, {360, 24}, {8, 6}, 16, false, ctx,
                             tv::TextAnchor::LowerLeft);
    fps.gameObject().getComponent<tv::RectTransform>()->setPivot({0, 0});
    fps.color = {1, 1, 1, 0.6f};
    fps.gameObject().addComponent<MyFPS>().myTextFPS = &fps;
    fps.transform().setSiblingIndex(0);
}

/// The main scene, in the order its objects are made: cameras, lights, the game manager, the canvas
/// with its screens and overlays, the stage's and the designer's content; then the report's sections.
void buildMainScene(const SceneOptions& options) {
    SceneContext ctx;
    ctx.options = options;
    addFonts(ctx);
    tv::Camera& uiCamera = addCameras(ctx);
    const Lights lights = addLights(ctx);
    const Managers managers = addGameManager(ctx, lights);
    MyGameManager& manager = managers.manager;
    addCanvas(ctx, uiCamera, manager);

    tv::Button& introSound = buildIntroScreen(ctx, manager, managers.sound);
    tv::Text& diamonds = buildPlayingScreen(ctx, manager, managers.sound, introSound);
    buildGameOverScreen(ctx, manager);
    buildCustomizeScreen(ctx, manager);
    buildRateScreen(ctx, manager);
    buildDiamondAward(ctx, manager);
    buildDirectionsOverlay(ctx, manager);
    buildDesktop(ctx); // settings, statistics, pause, toast, focus
    buildLoadingCover(ctx, manager);

    buildStage(ctx);
    buildDesigner(ctx);
    placeDiamondsCount(ctx, diamonds);

    if (diagnosticsWanted()) addFrameRate(ctx);

    registerGameReport();
    registerServicesReport();
    registerLayoutReport();
}

} // namespace

void prepareMainScene() {
    models::prepareModelMeshes();
    sounds::prepareClips();
}

void registerScenes(const SceneOptions& options) {
    tv::scene::registerScene(startSceneName(), [] { buildStartScene(); });
    tv::scene::registerScene(MySceneLoader::kMainSceneName, [options] { buildMainScene(options); });
}

} // namespace torvane
