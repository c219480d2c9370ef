// The main scene as built for the game: every screen's buttons with their names and bindings, the free
// middle of the screen, the directions overlay, the cold start and the report section.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "game/MySound.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "report/Report.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"

namespace {

// Depth first, with the root itself included and a parent tested before its children; the first
// match wins and a null root gives null. It does not ask whether an object is active. Searching
// below one screen matters because names such as Home and Sound occur on several.
tv::GameObject* findDescendant(tv::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (tv::Transform* child : root->transform().children())
        if (tv::GameObject* found = findDescendant(&child->gameObject(), name)) return found;
    return nullptr;
}

// Starts with g itself and walks up to the topmost parent, whereas the recognizer's own search
// covers ancestors only. g must not be null.
bool taggedMyUI(tv::GameObject* g) {
    for (tv::Transform* t = &g->transform(); t; t = t->parent())
        if (t->gameObject().tag() == "MyUI") return true;
    return false;
}

struct MainScene {
    tv::SettingsStore store;
    tv::Engine engine;
    tv::InputState input;
    MyGameManager* manager = nullptr;

    explicit MainScene(torvane::Edition edition = torvane::Edition::Pro) {
        // The order matters: the settings store is in place before any scene object is built, the
        // scenes are registered before one is loaded by name, and the manager is fetched only once
        // the scene has been loaded.
        tv::Settings::install(&store);
        engine.setScreenSize(768, 1024);
        torvane::registerScenes({edition});
        engine.loadSceneNow("MainScene");
        manager = MyGameManager::Instance();
    }
    // The body runs before the members are destroyed, so the global pointer to the store is gone
    // before the store is.
    ~MainScene() { tv::Settings::install(nullptr); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(1.0f / 60, input);
    }
    /// Presses and releases a finger on the centre of the named active object, as a player taps.
    void tap(const std::string& name) {
        // Brings the rectangles up to date, since the screen may have changed after the last
        // layout.
        tv::ui::layoutAll();
        tv::GameObject* target = nullptr;
        // Names repeat across screens, so inactive objects are skipped. If several active ones
        // share the name, the last in the list is taken.
        for (auto& o : engine.objects())
            if (o->name() == name && o->activeInHierarchy()) target = o.get();
        // A failure here returns from tap alone; the calling test goes on with its next line.
        ASSERT_NE(target, nullptr) << name;
        const tv::Vec4 r = target->getComponent<tv::RectTransform>()->screenRect();
        // The rectangle holds x, y, width and height, so half the size is added to the corner.
        const tv::Vec2 c{r.x + r.z / 2, r.y + r.w / 2};
        input.touchSupported = true;
        input.lastPointer = tv::PointerKind::Touch;
        input.touches = {tv::Touch{0, tv::TouchPhase::Began, c, {0, 0}}};
        frames(1);
        // Press and release fall in separate frames, so each tap also advances the game by two
        // frames.
        input.touches = {tv::Touch{0, tv::TouchPhase::Ended, c, {0, 0}}};
        frames(1);
        input.touches.clear();
    }
};

} // namespace

TEST(MainScene, EveryScreenHasItsNamedButtonsBoundAndTaggedAsControls) {
    MainScene s(torvane::Edition::Designer);
    const std::map<std::string, std::map<std::string, std::string>> screens = {
        {"myUI_Intro",
         {{"Play", "MyButtonAction_Play"},
          {"PlayEndless", "MyButtonAction_PlayEndless"},
          {"Leaderboard", "MyButtonAction_Leaderboard"},
          {"Rate", "MyButtonAction_Rate"},
          {"Sound", "MyButtonAction_Sound"},
          {"ShadowsOnOff", "MyButtonAction_ShadowsOnOff"},
          {"Help", "MyButtonAction_Help"},
          {"Facebook", "MyButtonAction_Facebook"},
          {"Twitter", "MyButtonAction_Twitter"},
          {"Customize", "MyButtonAction_Customize"}}},
        {"myUI_Playing",
         {{"EndGame", "MyButtonAction_EndGame"},
          {"Home", "MyButtonAction_Home"},
          {"Sound", "MyButtonAction_Sound"}}},
        {"myUI_GameOver",
         {{"Retry", "MyButtonAction_Retry"},
          {"Home", "MyButtonAction_Home"},
          {"Share", "MyButtonAction_Share"},
          {"Leaderboard", "MyButtonAction_Leaderboard"},
          {"Continue", "MyButtonAction_Continue"}}},
        {"myUI_Rate", {{"RateNow", "MyButtonAction_RateNow"}, {"RateLater", "MyButtonAction_RateLater"}}},
        {"Directions", {{"DirectionsDone", "MyButtonAction_Home"}}},
    };
    for (const auto& [screenName, buttons] : screens) {
        tv::GameObject* screen = tv::GameObject::find(screenName);
        ASSERT_NE(screen, nullptr) << screenName;
        for (const auto& [name, operation] : buttons) {
            tv::GameObject* g = findDescendant(screen, name);
            ASSERT_NE(g, nullptr) << screenName << "/" << name;
            auto* button = g->getComponent<tv::Button>();
            ASSERT_NE(button, nullptr) << name;
            // A binding pairs a target object with the name of an operation. Exactly one is
            // allowed, so a tap cannot run two actions.
            ASSERT_EQ(button->bindings().size(), 1u);
            EXPECT_EQ(button->bindings()[0].second, operation) << name;
            ASSERT_TRUE(button->bindings()[0].first);
            // Operations are bound by name, so a renamed one would still compile; this check
            // catches it.
            EXPECT_TRUE(button->bindings()[0].first->hasOperation(operation));
            // The tag, on the button or above it, makes the recognizer ignore a touch there.
            // Without it, a press on the button would also start a swipe.
            EXPECT_TRUE(taggedMyUI(g)) << name;
        }
    }
    EXPECT_EQ(MyGameManager::Instance()->mySound->myButtonSoundOnOff->gameObject().name(), "Sound");
}

TEST(MainScene, TheMiddleOfEveryScreenIsFreeOfControls) {
    MainScene s;
    s.frames(2);
    for (MyGameStatus status :
         {MyGameStatus::Intro, MyGameStatus::Playing, MyGameStatus::GameOver, MyGameStatus::Customize,
          MyGameStatus::RateFromSave, MyGameStatus::Directions}) {
        s.manager->MyChangeStatus(status, false);
        s.frames(1);
        // The raycast below works on laid-out rectangles, which must match the screen just
        // switched to.
        tv::ui::layoutAll();
        // A circle a third of the screen's width across, around the centre.
        for (float r = 0; r <= 128; r += 16)
            for (int a = 0; a < 360; a += 15) {
                // Nine radii from 0 to 128 and 24 directions give 216 points for each status, some
                // of them repeats of the centre.
                const tv::Vec2 p{384 + r * std::cos(a * tv::math::kDeg2Rad),
                                 512 + r * std::sin(a * tv::math::kDeg2Rad)};
                tv::GameObject* hit = tv::ui::raycast(p);
                // Hitting an untagged object is fine, as it does not swallow the touch. The
                // message uses hit, but it is evaluated only on failure, and then hit is not null.
                EXPECT_TRUE(!hit || !taggedMyUI(hit))
                    << MyGameStatusName(status) << ": " << hit->name() << " at " << p.x << "," << p.y;
            }
    }
}

TEST(MainScene, ColdStartPreloadsForOneFrameThenShowsTheIntro) {
    MainScene s;
    s.frames(1);
    EXPECT_EQ(s.manager->myGameStatus, MyGameStatus::PreloadingStart);
    EXPECT_TRUE(s.manager->myUI_Preloading->activeInHierarchy());
    // The second frame makes the switch: the preloading screen goes away and the intro takes over.
    s.frames(1);
    EXPECT_EQ(s.manager->myGameStatus, MyGameStatus::Intro);
    EXPECT_FALSE(s.manager->myUI_Preloading->activeInHierarchy());
    EXPECT_FALSE(s.manager->myTimeBonus->activeInHierarchy());
}

TEST(MainScene, TappedRoundShowsTimesUpAndTheHelpOverlayLeadsHome) {
    MainScene s;
    // One frame more than the cold start needs, so the intro is up and its buttons can be tapped.
    s.frames(3);
    s.tap("Play");
    EXPECT_EQ(s.manager->myGameStatus, MyGameStatus::Playing);
    EXPECT_EQ(s.manager->mySound->myAudioButton->playCount(), 1);
    s.frames(60);
    s.tap("EndGame");
    EXPECT_EQ(s.manager->myGameStatus, MyGameStatus::GameOver);
    EXPECT_EQ(s.manager->myTextYouDied->text, "TIME'S UP!");
    EXPECT_EQ(s.manager->myTextYouDiedReason->text, "SCORE: 0");
    s.frames(60);
    s.tap("Home");
    EXPECT_EQ(s.manager->myGameStatus, MyGameStatus::Intro);

    tv::GameObject* overlay = tv::GameObject::find("Directions Panel");
    EXPECT_EQ(overlay, nullptr); // hidden outside Directions
    s.frames(30);
    s.tap("Help");
    EXPECT_EQ(s.manager->myGameStatus, MyGameStatus::Directions);
    ASSERT_NE(tv::GameObject::find("Directions Panel"), nullptr);
    s.tap("DirectionsDone");
    EXPECT_EQ(s.manager->myGameStatus, MyGameStatus::Intro);
    EXPECT_EQ(tv::GameObject::find("Directions Panel"), nullptr);
    // Five taps so far, one button sound each: Play, EndGame, Home, Help and DirectionsDone.
    EXPECT_EQ(s.manager->mySound->myAudioButton->playCount(), 5);
}

TEST(MainScene, ReportNamesEnumerationsAndListsTextsAndObjects) {
    MainScene s;
    s.frames(2);
    // The references taken below point into this object, so it must outlive them. A missing key
    // makes at() throw, so a renamed field fails the test.
    const nlohmann::json r = torvane::buildReport();
    const auto& m = r.at("MyGameManager");
    EXPECT_EQ(m.at("myGameStatus"), "Intro");
    EXPECT_EQ(m.at("myGameMode"), "Challenge");
    EXPECT_EQ(m.at("texts").at("myTextYouDiedReason"), "SCORE: 0");
    EXPECT_EQ(m.at("texts").at("myText_Intro_Title"), "\nTORVANE PRO");
    EXPECT_EQ(m.at("active").at("myUI_Intro"), true);
    EXPECT_EQ(m.at("shown").at("myUI_Playing"), false);
    EXPECT_EQ(r.at("MyInput").at("mySwipeStatus"), "None");
    EXPECT_TRUE(r.at("MyInput").at("myInputQueue").is_array());
    EXPECT_EQ(r.at("MySound").at("mySoundIsOn"), true);
    EXPECT_EQ(r.at("MySound").at("played").at("myAudioButton"), 0);
    EXPECT_EQ(r.at("MySound").at("playing").at("myAudioSpinnerGoing"), false);
}

TEST(MainScene, TheSpinnersTurnEachFrameIsSmearedOverOneLobe) {
    MainScene s;
    s.frames(3);
    s.tap("Play");
    s.frames(40); // past the lead-in
    MyCube* cube = MyCube::Instance();
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(cube->myMotionBlur);
    // With so long a deceleration the speed set on the next line stays practically constant during
    // the measured frame.
    cube->mySecondsToDecelerate = 1e9f;
    cube->myRotationSpeed = 300;
    s.frames(1);
    // A speed of 300 turns the spinner by 300 degrees in this single frame; read as degrees per
    // second it would be only 5.
    EXPECT_NEAR(cube->myMotionBlur->degrees, 300, 1) << "the frame's turn, degrees";
    // Three equal lobes repeat every 360 / 3 = 120 degrees.
    EXPECT_FLOAT_EQ(cube->myMotionBlur->period, 120) << "the Standard spinner's three lobes";
    EXPECT_EQ(&cube->myMotionBlur->gameObject(), cube->mySpinner.get()) << "on the turned object";
}

TEST(MainScene, TheDebugLogAndFrameRateArePlacedOnlyInADevelopmentBuildWithDebugMessages) {
    namespace fs = std::filesystem;
    // All four combinations of the two switches; the log and the frame rate appear only when both
    // are on.
    struct Case {
        bool development, debugMessages, placed;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("torvane-diagnostics-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        // Each case starts with an empty folder; a log left by the first case would make the later
        // checks for a missing file fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // These three settings are global and must be set before the engine starts, since they
        // decide what gets placed during the start.
        tv::AppInfo::setDataFolder(folder);
        tv::AppInfo::setDevelopmentBuild(c.development);
        tv::AppInfo::setDebugMessages(c.debugMessages);
        {
            tv::SettingsStore store;
            tv::Settings::install(&store);
            tv::Engine engine;
            tv::InputState input;
            torvane::registerScenes({torvane::Edition::Pro});
            engine.loadSceneNow(torvane::startSceneName()); // as the app starts: the start scene first
            // One second of frames, enough for the start scene to hand over to the main scene; the
            // manager check below confirms it.
            for (int i = 0; i < 60; ++i)
                engine.frame(1.0f / 60, input);
            ASSERT_NE(MyGameManager::Instance(), nullptr);
            tv::Log::info("a line for the debug log");
            const tv::GameObject* fps = tv::GameObject::find("myTextFPS");
            EXPECT_EQ(fps != nullptr, c.placed);
            if (fps) {
                // The measured figures at the front of the text vary, so only the fixed ending
                // with the screen size and refresh rate is compared.
                EXPECT_NE(fps->getComponent<tv::Text>()->text.find(" fps) 768 x 1024 @ 60Hz"),
                          std::string::npos);
            }
            tv::Settings::install(nullptr);
        }
        const fs::path log = folder / "debugLog.txt";
        std::string text;
        // The file is read after the block above has destroyed the engine. If it does not exist,
        // the text stays empty.
        if (std::ifstream in{log}) text.assign(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(fs::exists(log), c.placed) << c.development << c.debugMessages;
        if (c.placed) {
            EXPECT_NE(text.find("a line for the debug log\n"), std::string::npos);
            EXPECT_NE(text.find("AUTHENTICATE\n"), std::string::npos); // logged by the main scene's start
        }
    }
    // Puts the global switches and the data folder back, so that later tests in the same process
    // do not start with diagnostics on.
    tv::AppInfo::setDevelopmentBuild(false);
    tv::AppInfo::setDebugMessages(false);
    tv::AppInfo::setDataFolder({});
    fs::remove_all(folder);
}
