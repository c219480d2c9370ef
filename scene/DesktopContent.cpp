// The settings screen, the statistics panel, the pause overlay, the toast, the focus ring and the help
// screen's keys, with their report sections.
#include "scene/DesktopContent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/MyDesktopKeys.h"
#include "game/MyFocus.h"
#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "game/MyStats.h"
#include "platform/audio.h"
#include "platform/social.h"
#include "platform/time.h"
#include "presentation/MyToast.h"
#include "report/Report.h"
#include "scene/Icons.h"
#include "scene/Scenes.h"
#include "scene/UiBuild.h"
#include "scene/UiComponents.h"
#include "scene/UiLayout.h"
#include "services/MyCommon.h"
#include "services/MyNameEntry.h"

namespace torvane {

namespace {

using icons::Icon;
using tv::GameObject;
using tv::Vec2;
using ui::ButtonLook;

/// The text of a button made by ui::button (its label).
tv::Text* labelOf(tv::Button& button) {
    // Only the button's direct children are looked at and the first one carrying a Text wins, so a
    // text nested deeper is not found. With no match the result is null, which the callers test
    // before they use it.
    for (tv::Transform* child : button.gameObject().transform().children())
        if (auto* text = child->gameObject().getComponent<tv::Text>()) return text;
    return nullptr;
}

/// A full-screen overlay that swallows touches: a dimmed backdrop and a panel of `size` in its middle.
GameObject& overlay(const std::string& name, GameObject& canvas, Vec2 size, GameObject*& panel) {
    // The root is the part to show and hide. `panel` is an output: it is overwritten with the box
    // in the middle, and callers hang their content on that, not on the root.
    GameObject& root = ui::stretch(name, &canvas);
    // The same tag the carousels carry, so that a drag on the overlay does not count as a swipe of
    // the spinner.
    root.setTag("MyUI");
    auto& dim = root.addComponent<tv::Image>();
    dim.color = {0.02f, 0.03f, 0.06f, 0.62f};
    panel = &ui::rect(name + " Panel", &root, {0.5f, 0.5f}, size, {0, 0}, Vec2{0.5f, 0.5f});
    auto& back = panel->addComponent<tv::Image>();
    back.sprite = ui::secondaryBoxSprite();
    back.type = tv::ImageType::Sliced;
    back.color = {0.75f, 0.8f, 0.95f, 1};
    panel->addComponent<UiFitInCanvas>();
    return root;
}

/// A slider: a track, the fill up to the value, and a handle.
tv::Slider& slider(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 size, Vec2 position,
                   tv::Component& target, const std::string& operation) {
    // The object made here is track and slider in one. Fill and handle are its children and ignore
    // raycasts, so a press anywhere along the slider lands on the track.
    GameObject& g = ui::rect(name, parent, anchor, size, position, Vec2{0.5f, 0.5f});
    g.setTag("MyUI");
    auto& track = g.addComponent<tv::Image>();
    track.sprite = ui::roundedBoxSprite();
    track.type = tv::ImageType::Sliced;
    track.color = {0.05f, 0.07f, 0.14f, 1};
    GameObject& fill = ui::stretch(name + " Fill", &g);
    auto& fillImage = fill.addComponent<tv::Image>();
    fillImage.sprite = ui::primaryBoxSprite();
    fillImage.type = tv::ImageType::Sliced;
    fillImage.raycastTarget = false;
    GameObject& handle = ui::rect(name + " Handle", &g, {0, 0.5f}, {34, 0}, {0, 0}, Vec2{0.5f, 0.5f});
    auto* handleRect = handle.getComponent<tv::RectTransform>();
    handleRect->setSizeDelta({34, 10});
    auto& knob = handle.addComponent<tv::Image>();
    knob.sprite = ui::discSprite();
    knob.raycastTarget = false;
    auto& s = g.addComponent<tv::Slider>();
    s.targetGraphic = &track;
    s.fillRect = fill.getComponent<tv::RectTransform>();
    s.handleRect = handleRect;
    // The operation is bound by its name as text, so the compiler does not notice when the name
    // and the target's operation drift apart.
    s.bind(target, operation);
    return s;
}

// Uses the settings' own key constants as the JSON names, so a renamed key changes the report too.
// The server address is no field of MySettings and is asked from the social layer.
nlohmann::json settingsReport(const MySettings& s) {
    nlohmann::json j;
    j[MySettings::kMasterVolumeKey] = s.myMasterVolume;
    j[MySettings::kEffectsVolumeKey] = s.myEffectsVolume;
    j[MySettings::kFullScreenKey] = s.myFullScreen;
    j[MySettings::kVSyncKey] = s.myVSync;
    j[MySettings::kFrameCapKey] = s.myFrameCap;
    j[MySettings::kUIScaleKey] = s.myUIScale;
    j[MySettings::kHighContrastKey] = s.myHighContrast;
    j[MySettings::kReducedMotionKey] = s.myReducedMotion;
    j["Leaderboard Server"] = tv::social::serverUrl();
    // The arrays are indexed by the control's enum value, not by its position in MyControls();
    // buildSettings stores the labels by the same index.
    for (const auto& c : MyControls()) {
        j[c.keyKey] = s.myKeys[static_cast<size_t>(c.control)];
        j[c.padKey] = s.myPads[static_cast<size_t>(c.control)];
    }
    return j;
}

// Looks every component up afresh on each call and holds no pointers between calls. "focus" and
// "toast" are always written, as null when there is nothing to tell, while the settings and
// statistics entries are left out when their component is missing.
void report(nlohmann::json& out) {
    MyFocus* focus = tv::scene::findObjectOfType<MyFocus>(true);
    out["focus"] = focus && focus->myFocused ? nlohmann::json(focus->MyFocusName()) : nlohmann::json();
    if (MySettings* s = tv::scene::findObjectOfType<MySettings>(true)) {
        out["settings"] = settingsReport(*s);
        out["settingsScreen"] = {{"shown", s->MyIsShown()},
                                 {"listening", s->MyIsListening()},
                                 {"listenerVolume", tv::AudioListener::volume()},
                                 {"fullscreen", tv::Display::fullscreen()},
                                 {"targetFrameRate", tv::FrameRate::target()},
                                 {"vSyncCount", tv::FrameRate::vSyncCount()},
                                 {"canvasScale", s->myCanvas ? s->myCanvas->userScale : 1.0f}};
    }
    // The figures have two sources: rounds and diamonds are counted by the game manager and read 0
    // without one, the rest comes from MyStats.
    if (MyStats* st = tv::scene::findObjectOfType<MyStats>(true)) {
        const MyGameManager* m = tv::scene::findObjectOfType<MyGameManager>(true);
        out["stats"] = {{"roundsPlayed", m ? m->myGamesPlayed : 0},
                        {"totalSpins", st->myTotalSpins},
                        {"bestRPM", st->myBestRPM},
                        {"longestSpin", st->myLongestSpin},
                        {"diamonds", m ? m->myDiamondsCollected : 0},
                        {"shown", st->MyIsShown()}};
    }
    MyToast* toast = tv::scene::findObjectOfType<MyToast>(true);
    const std::string shown = toast ? toast->MyShownText() : std::string();
    out["toast"] = shown.empty() ? nlohmann::json() : nlohmann::json(shown);
}

void buildSettings(SceneContext& ctx, MySettings& settings) {
    // Filled in by overlay() below, so nothing may be added to the panel before that call.
    GameObject* panel = nullptr;
    // A row for the leaderboard server where the build can reach one.
    const bool server = tv::social::serverSupported();
    // One more row's height. It makes the panel taller and pushes everything from the controls'
    // title down: with the server row the panel is 924 high and the first control sits at -562,
    // without it 860 and -498.
    const float below = server ? 64 : 0;
    GameObject& root = overlay("myUI_Settings", *ctx.canvas, {700, 860 + below}, panel);
    settings.myUI_Settings = &root;
    settings.myCanvas = ctx.canvas->getComponent<tv::Canvas>();
    ui::text("Settings Title", panel, {0.5f, 1}, {600, 60}, {0, -52}, 40, true, ctx).text = "SETTINGS";

    // Volumes: a slider each, its value beside it.
    ui::text("Master Label", panel, {0.5f, 1}, {150, 40}, {-245, -128}, 22, true, ctx).text = "MASTER";
    // The three columns share the panel's 700 units: the label covers -320 to -170 from the
    // middle, the slider -160 to 220 and the value 230 to 330. Widening one means moving the
    // others.
    settings.mySlider_MasterVolume = &slider("MasterVolume", panel, {0.5f, 1}, {380, 30}, {30, -128},
                                             settings, "MySliderAction_MasterVolume");
    settings.myText_MasterVolume =
        &ui::text("Master Value", panel, {0.5f, 1}, {100, 40}, {280, -128}, 22, true, ctx);
    ui::text("Effects Label", panel, {0.5f, 1}, {150, 40}, {-245, -186}, 22, true, ctx).text = "EFFECTS";
    settings.mySlider_EffectsVolume = &slider("EffectsVolume", panel, {0.5f, 1}, {380, 30}, {30, -186},
                                              settings, "MySliderAction_EffectsVolume");
    settings.myText_EffectsVolume =
        &ui::text("Effects Value", panel, {0.5f, 1}, {100, 40}, {280, -186}, 22, true, ctx);

    // Switches, two a row, then the UI scale's control (VSYNC only where the build can choose it).
    struct Switch {
        const char* name;
        const char* operation;
        // Points at the settings' own field, which the loop below fills with the label of the
        // button it makes.
        tv::Ref<tv::Text>* text;
    };
    std::vector<Switch> switches = {
        {"FullScreen", "MyButtonAction_FullScreen", &settings.myText_FullScreen},
        {"VSync", "MyButtonAction_VSync", &settings.myText_VSync},
        {"FrameCap", "MyButtonAction_FrameCap", &settings.myText_FrameCap},
        {"HighContrast", "MyButtonAction_HighContrast", &settings.myText_HighContrast},
        {"ReducedMotion", "MyButtonAction_ReducedMotion", &settings.myText_ReducedMotion},
    };
    // Removes by position, so VSync has to stay the second entry of the list. The later switches
    // then move up one slot, and myText_VSync is left unset.
    if (!tv::FrameRate::vSyncChoosable()) switches.erase(switches.begin() + 1);
    // Even indices go left and odd ones right, and the integer division gives the row: index 3
    // lands at (160, -326). Index 4 and index 5 are both in the row at -390, so the rows below
    // need not know whether VSYNC is present.
    const auto slot = [](size_t i) { return Vec2{i % 2 ? 160.0f : -160.0f, -262.0f - 64.0f * (i / 2)}; };
    for (size_t i = 0; i < switches.size(); ++i) {
        const Switch& s = switches[i];
        tv::Button& b = ui::button(s.name, panel, {0.5f, 1}, {300, 54}, slot(i), s.name,
                                   ButtonLook::Secondary, settings, s.operation, ctx);
        if (tv::Text* t = labelOf(b)) {
            t->fontSize = 19;
            *s.text = t;
        }
    }
    // Takes the first slot after the switches, counted after the possible removal: index 5 (right)
    // with VSYNC, index 4 (left) without.
    const Vec2 scale = slot(switches.size());
    // The 54 wide buttons sit 123 either side of the 180 wide text. That leaves 6 units between
    // them and makes the group 300 wide, the width of a switch.
    ui::button("UIScaleDown", panel, {0.5f, 1}, {54, 54}, {scale.x - 123, scale.y}, "-",
               ButtonLook::Secondary, settings, "MyButtonAction_UIScaleDown", ctx);
    settings.myText_UIScale = &ui::text("UIScale", panel, {0.5f, 1}, {180, 54}, scale, 19, true, ctx);
    ui::button("UIScaleUp", panel, {0.5f, 1}, {54, 54}, {scale.x + 123, scale.y}, "+", ButtonLook::Secondary,
               settings, "MyButtonAction_UIScaleUp", ctx);

    // Sits at -454, the row after the one at -390, in the room that `below` made. Where no server
    // is supported, myText_Server and myOnServer stay unset.
    if (server) {
        tv::Button& b = ui::button("Server", panel, {0.5f, 1}, {620, 54}, {0, -454}, "LEADERBOARD SERVER",
                                   ButtonLook::Secondary, settings, "MyButtonAction_Server", ctx);
        if (tv::Text* t = labelOf(b)) {
            t->fontSize = 19;
            settings.myText_Server = t;
        }
        // The current address is read when the button is pressed, not when the screen is built.
        // Both lambdas hold the settings by reference, so the component has to exist for as long
        // as the entry may still answer.
        settings.myOnServer = [&settings] {
            MyNameEntry::MyShowServer(tv::social::serverUrl(), [&settings](const std::string& url) {
                // A refused address ends here with no refresh, message or sign-in. An empty one is
                // passed on like any other; if accepted it only changes the message, and signing
                // in still runs again.
                if (!tv::social::setServer(url)) return;
                settings.MyRefreshServer();
                MyToast::MyShow(url.empty() ? "No leaderboard server: the board is this computer's"
                                            : "Leaderboard server set: signing in");
                // Sign in again with the server chosen (the first time there, the name is asked).
                if (MyCommon* common = tv::scene::findObjectOfType<MyCommon>(true)) common->MySignInAgain();
            });
        };
    }

    // The controls: a row each, the key and the controller button, each a button that rebinds it.
    ui::text("Controls Title", panel, {0.5f, 1}, {240, 34}, {-200, -450 - below}, 22, true, ctx,
             tv::TextAnchor::MiddleLeft)
        .text = "CONTROLS";
    // The headings use the same x as the buttons under them, 30 for the key and 225 for the
    // controller; move heading and button together.
    ui::text("Controls Key", panel, {0.5f, 1}, {170, 34}, {30, -450 - below}, 22, true, ctx).text = "KEY";
    ui::text("Controls Pad", panel, {0.5f, 1}, {190, 34}, {225, -450 - below}, 22, true, ctx).text =
        "CONTROLLER";
    float y = -498 - below;
    for (const auto& c : MyControls()) {
        const size_t i = static_cast<size_t>(c.control);
        // The row's name inside the operations: keyKey without its first four characters and
        // without spaces, so four characters followed by "Spin Left" would give "SpinLeft". The
        // operation names in MySettings have to be formed the same way.
        std::string op;
        // substr throws std::out_of_range for a text shorter than four characters, so each keyKey
        // needs at least that many.
        for (char ch : std::string(c.keyKey).substr(4))
            if (ch != ' ') op += ch;
        ui::text(std::string("Control ") + op, panel, {0.5f, 1}, {240, 44}, {-200, y}, 19, true, ctx,
                 tv::TextAnchor::MiddleLeft)
            .text = c.label;
        // The button starts with the default binding as its label, whatever binding is in force;
        // the label is handed to the settings below.
        tv::Button& key = ui::button("RebindKey_" + op, panel, {0.5f, 1}, {170, 44}, {30, y}, c.defaultKey,
                                     ButtonLook::Secondary, settings, "MyButtonAction_RebindKey_" + op, ctx);
        tv::Button& pad = ui::button("RebindPad_" + op, panel, {0.5f, 1}, {190, 44}, {225, y}, c.defaultPad,
                                     ButtonLook::Secondary, settings, "MyButtonAction_RebindPad_" + op, ctx);
        // The comma joins both assignments into the one statement under the `if`, so neither runs
        // when the button has no label.
        if (tv::Text* t = labelOf(key)) settings.myText_Keys[i] = t, t->fontSize = 18;
        if (tv::Text* t = labelOf(pad)) settings.myText_Pads[i] = t, t->fontSize = 18;
        // 44 for the button and 10 for the gap.
        y -= 54;
    }
    // Anchored to the panel's bottom edge, unlike the rows above, so these two need no `below`
    // when the panel grows.
    ui::button("ResetControls", panel, {0.5f, 0}, {280, 64}, {-160, 56}, "RESET KEYS", ButtonLook::Secondary,
               settings, "MyButtonAction_ResetControls", ctx);
    ui::button("SettingsClose", panel, {0.5f, 0}, {280, 64}, {160, 56}, "DONE", ButtonLook::Primary, settings,
               "MyButtonAction_CloseSettings", ctx, Icon::Check);
    // Hides only the overlay. MySettings itself sits on the manager's object and is not switched
    // off with it.
    root.setActive(false);
}

void buildStats(SceneContext& ctx, MyStats& stats) {
    GameObject* panel = nullptr;
    GameObject& root = overlay("myUI_Stats", *ctx.canvas, {460, 700}, panel);
    stats.myUI_Stats = &root;
    ui::text("Stats Title", panel, {0.5f, 1}, {420, 60}, {0, -52}, 40, true, ctx).text = "STATISTICS";
    // One text takes all the figures as lines. It is created empty here and handed to MyStats.
    stats.myText_Stats = &ui::text("Stats Text", panel, {0.5f, 1}, {420, 470}, {0, -330}, 22, true, ctx);
    stats.myText_Stats->lineSpacing = 1.05f;
    ui::button("StatsClose", panel, {0.5f, 0}, {260, 70}, {0, 58}, "CLOSE", ButtonLook::Primary, stats,
               "MyButtonAction_CloseStats", ctx, Icon::Check);
    root.setActive(false);
}

// Has no component of its own: the game manager gets the overlay and answers both buttons.
void buildPause(SceneContext& ctx, MyGameManager& manager) {
    GameObject* panel = nullptr;
    GameObject& root = overlay("myUI_Paused", *ctx.canvas, {480, 400}, panel);
    manager.myUI_Paused = &root;
    ui::text("Paused Title", panel, {0.5f, 1}, {440, 80}, {0, -70}, 56, true, ctx).text = "PAUSED";
    ui::text("Paused Hint", panel, {0.5f, 1}, {440, 30}, {0, -128}, 18, true, ctx).text =
        "P, SPACE OR START TO RESUME";
    ui::button("Resume", panel, {0.5f, 0}, {300, 80}, {0, 164}, "RESUME", ButtonLook::Primary, manager,
               "MyButtonAction_Resume", ctx, Icon::Play);
    ui::button("PauseHome", panel, {0.5f, 0}, {300, 64}, {0, 62}, "HOME", ButtonLook::Secondary, manager,
               "MyButtonAction_Home", ctx, Icon::Home);
    root.setActive(false);
}

void buildToast(SceneContext& ctx) {
    GameObject& root = ui::rect("Toast", ctx.canvas, {0.5f, 0}, {MyToast::kWidth, 84}, {0, MyToast::kBottomY},
                                Vec2{0.5f, 0.5f});
    // The component goes on the root, which stays active, and only the child panel is hidden at
    // the end. Hiding the root instead would switch the toast component off along with its
    // picture.
    auto& toast = root.addComponent<MyToast>();
    GameObject& panel = ui::stretch("Toast Panel", &root);
    auto& back = panel.addComponent<tv::Image>();
    back.sprite = ui::secondaryBoxSprite();
    back.type = tv::ImageType::Sliced;
    back.color = {1, 1, 1, 0.94f};
    // Lets touches through to the controls beneath while a message is up.
    back.raycastTarget = false;
    tv::Text& text = ui::text("ToastText", &panel, {0.5f, 0.5f}, {MyToast::kWidth - MyToast::kTextInset, 76},
                              {0, 0}, 20, true, ctx);
    toast.myPanel = &panel;
    toast.myText = &text;
    panel.setActive(false);
}

/// The landscape width of the help screen's key card: the room left of the swipe hint (560 units on the
/// reference, shrinking with a lower stage), within 240 and 440 units.
float helpCardWidth(Vec2 canvas) {
    // Compares the height of this canvas's stage band with that of the 768 x 1024 portrait
    // reference. The hint shrinks in that proportion but never grows past 280 either side of the
    // middle.
    const UiStageBand band = UiLayout::MyStageBand(UiShape::Landscape, canvas);
    const UiStageBand reference = UiLayout::MyStageBand(UiShape::Portrait, {768, 1024});
    const float hintHalf =
        280 * std::min(1.0f, (band.top - band.bottom) / (reference.top - reference.bottom));
    // The 40 is the card's 20 units from the left edge and 20 more before the hint. On a canvas
    // 1366 wide with a full-size hint this gives 683 - 280 - 40 = 363; one 1600 wide would give
    // 480 and is held at 440.
    return std::clamp(canvas.x * 0.5f - hintHalf - 40, 240.0f, 440.0f);
}

void buildHelpKeys(SceneContext& ctx, MySettings& settings) {
    GameObject* directions = ctx.directionsPanel;
    // Without a directions panel there is no card, and myText_Help stays unset.
    if (!directions) return;
    GameObject& card =
        ui::rect("Directions Keys", directions, {0.5f, 0}, {700, 190}, {0, 264}, Vec2{0.5f, 0.5f});
    auto& back = card.addComponent<tv::Image>();
    back.sprite = ui::secondaryBoxSprite();
    back.type = tv::ImageType::Sliced;
    back.color = {1, 1, 1, 0.9f};
    back.raycastTarget = false;
    card.addComponent<UiFitInCanvas>();
    tv::Text& text = ui::text("Directions Keys Text", &card, {0.5f, 0.5f}, {670, 172}, {0, 0}, 18, true, ctx);
    settings.myText_Help = &text;
    // With no layout the card keeps the place given above in every orientation.
    if (!ctx.layout) return;
    // Landscape: a column at the left, beside the swipe hint about the spinner (which keeps the middle)
    // and below the directions' text.
    ctx.layout->MyPlace(card, [](Vec2 canvas) {
        const float width = helpCardWidth(canvas);
        // The pivot is the card's middle, so half the width is added to keep the left edge at 20:
        // a card 363 wide reaches from 20 to 383.
        return UiPlace::at({0, 0.5f}, {width, 300}, {20 + width * 0.5f, 0}, Vec2{0.5f, 0.5f});
    });
    // The text has a fixed size of its own and would not narrow with the card. It uses the same
    // width function, which keeps it 15 units inside the card's sides and 10 inside its top and
    // bottom.
    ctx.layout->MyPlace(text.gameObject(), [](Vec2 canvas) {
        const float width = helpCardWidth(canvas);
        return UiPlace::at({0.5f, 0.5f}, {width - 30, 280}, {0, 0}, Vec2{0.5f, 0.5f});
    });
}

// The ring is a child of the canvas and not of any control, so a single one serves them all. Its
// 10 x 10 size is only a start.
void buildFocusRing(SceneContext& ctx, MyFocus& focus) {
    GameObject& ring = ui::rect("Focus Ring", ctx.canvas, {0.5f, 0.5f}, {10, 10}, {0, 0}, Vec2{0.5f, 0.5f});
    auto& image = ring.addComponent<tv::Image>();
    image.sprite = ui::focusRingSprite();
    image.type = tv::ImageType::Sliced;
    image.color = {1.0f, 0.82f, 0.25f, 1};
    // The ring lies over a control, so it must not take the press meant for it.
    image.raycastTarget = false;
    focus.myFocusRing = &ring;
    focus.myCanvas = ctx.canvas->getComponent<tv::Canvas>();
    ring.setActive(false);
}

} // namespace

void buildDesktop(SceneContext& ctx) {
    // Everything needed is checked before the first component is added, so the desktop parts are
    // built together or not at all. The canvas and the game manager therefore have to exist before
    // this call.
    if (!ctx.canvas || !ctx.managerObject) return;
    MyGameManager* manager = ctx.managerObject->getComponent<MyGameManager>();
    if (!manager) return;
    // These components come first because the buttons and builders below bind to them by
    // reference.
    auto& settings = ctx.managerObject->addComponent<MySettings>();
    auto& stats = ctx.managerObject->addComponent<MyStats>();
    auto& focus = ctx.managerObject->addComponent<MyFocus>();
    ctx.managerObject->addComponent<MyDesktopKeys>();

    // The intro's corners: statistics at the left, the gear at the right.
    if (ctx.intro.top) {
        ui::button("Stats", ctx.intro.top, {0, 1}, {64, 64}, {58, -58}, "STATS", ButtonLook::Round, stats,
                   "MyButtonAction_Stats", ctx, Icon::Stats);
        ui::button("Settings", ctx.intro.top, {1, 1}, {64, 64}, {-58, -58}, "SETTINGS", ButtonLook::Round,
                   settings, "MyButtonAction_Settings", ctx, Icon::Settings);
    }
    // Only this button depends on the playing screen's top panel; the pause overlay is built
    // either way.
    if (ctx.playing.top)
        ui::button("Pause", ctx.playing.top, {1, 1}, {72, 72}, {-160, -52}, "PAUSE", ButtonLook::Round,
                   *manager, "MyButtonAction_Pause", ctx, Icon::Pause);

    // Each builder hands the objects it makes to the component that works with them. The toast
    // creates its own component, so it needs nothing but the context.
    buildPause(ctx, *manager);
    buildSettings(ctx, settings);
    buildStats(ctx, stats);
    buildToast(ctx);
    buildHelpKeys(ctx, settings);
    buildFocusRing(ctx, focus);
    addReportSection("desktop", report);
}

} // namespace torvane
