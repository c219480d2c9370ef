// The desktop game's screens in the real main scene: high-contrast texts read on their plates, the
// settings reach the sound, the canvas and the window, a round left behind pauses, paths read with "~".
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "backend/sdl/WindowPlacement.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "presentation/MyText.h"
#include "presentation/MyToast.h"
#include "scene/Scenes.h"

using namespace tv;

namespace {

float luminance(const Color& c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

float contrast(const Color& a, const Color& b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

struct Desktop : ::testing::Test {
    std::unique_ptr<Engine> engine;
    InputState input;

    void SetUp() override {
        Log::setConsoleLevel(LogLevel::Error);
        Settings::deleteAll();
        engine = std::make_unique<Engine>();
        torvane::registerScenes({torvane::Edition::Pro});
        engine->loadSceneNow("MainScene");
        frames(4);
    }
    void TearDown() override {
        engine.reset();
        Settings::deleteAll();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(1.0f / 60, input);
    }
    MySettings& settings() { return *scene::findObjectOfType<MySettings>(true); }
    MyGameManager& manager() { return *scene::findObjectOfType<MyGameManager>(true); }
};

TEST_F(Desktop, HighContrastTextsReadOnOpaquePlates) {
    settings().MyButtonAction_Settings(); // the settings screen's labels too
    settings().MyButtonAction_HighContrast();
    frames(2);
    int checked = 0;
    for (MyText* style : scene::findObjectsOfType<MyText>()) {
        const Text* text = style->gameObject().getComponent<Text>();
        if (!text || text->plainText().empty() || text->color.a == 0) continue;
        SCOPED_TRACE(style->gameObject().name());
        // An opaque plate: whatever lies behind it, the letters are read against the plate alone.
        EXPECT_EQ(text->backgroundColor.a, text->color.a);
        EXPECT_GE(contrast(text->color, text->backgroundColor), 4.5f);
        ++checked;
    }
    EXPECT_GT(checked, 20);

    settings().MyButtonAction_HighContrast();
    frames(1);
    for (MyText* style : scene::findObjectsOfType<MyText>()) {
        if (const Text* text = style->gameObject().getComponent<Text>()) {
            EXPECT_EQ(text->backgroundColor.a, 0);
        }
    }
}

TEST_F(Desktop, TheSettingsReachTheSoundTheCanvasAndTheWindow) {
    MySettings& s = settings();
    s.MySliderAction_MasterVolume(0.5f);
    s.MySliderAction_EffectsVolume(0.4f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.2f);
    s.MyButtonAction_UIScaleUp();
    for (int i = 0; i < 10; ++i)
        s.MyButtonAction_UIScaleDown();
    EXPECT_EQ(s.myUIScale, MySettings::kUIScaleMin);
    EXPECT_FLOAT_EQ(s.myCanvas->userScale, 0.8f);
    s.MyButtonAction_FullScreen();
    EXPECT_TRUE(Display::fullscreen());
    // A switch made by the window's own key is the player's choice as well, and kept.
    Display::setFullscreen(false);
    frames(1);
    EXPECT_FALSE(s.myFullScreen);
    EXPECT_EQ(Settings::getInt(MySettings::kFullScreenKey), 0);
    // One key for the full screen, the one the window app keeps with its place.
    EXPECT_STREQ(MySettings::kFullScreenKey, sdl::windowKeys::kFullscreen);
    // No cap: as fast as the machine goes.
    while (s.myFrameCap != 0)
        s.MyButtonAction_FrameCap();
    frames(1);
    EXPECT_EQ(FrameRate::target(), -1);
}

TEST_F(Desktop, StoredNamesThisGameDoesNotKnowKeepTheDefaults) {
    Settings::setString("Key Flip", "Hyper");
    Settings::setString("Key Tilt", "Return"); // the menus' own key
    Settings::setString("Pad Tilt", "LeftShoulder");
    Settings::setInt(MySettings::kUIScaleKey, 400);
    settings().MyLoad();
    EXPECT_EQ(settings().myKeys[static_cast<size_t>(MyControl::Flip)], "F");
    EXPECT_EQ(settings().myKeys[static_cast<size_t>(MyControl::Tilt)], "T");
    EXPECT_EQ(settings().myPads[static_cast<size_t>(MyControl::Tilt)], "LeftShoulder");
    EXPECT_EQ(settings().myUIScale, MySettings::kUIScaleMax);
}

TEST_F(Desktop, ARoundLeftBehindWaitsBehindThePause) {
    manager().MyButtonAction_Play();
    frames(40);
    engine->pause(true); // the window lost its focus
    EXPECT_TRUE(manager().myIsPaused);
    EXPECT_EQ(Time::timeScale(), 0);
    engine->pause(false);
    frames(2);
    EXPECT_TRUE(manager().myIsPaused); // the player resumes, not the window
    manager().MyButtonAction_Resume();
    EXPECT_FALSE(manager().myIsPaused);
    EXPECT_EQ(Time::timeScale(), 1);
    // Outside a round, losing the focus pauses nothing.
    manager().MyButtonAction_Home();
    engine->pause(true);
    EXPECT_FALSE(manager().myIsPaused);
}

TEST(PathForPlayer, TheHomeFolderReadsAsATilde) {
    const std::string home = AppInfo::homeFolder().string();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(MyPathForPlayer(home + "/Pictures/Torvane/a.png"), "~/Pictures/Torvane/a.png");
    EXPECT_EQ(MyPathForPlayer(home + "x/a.png"), home + "x/a.png"); // a neighbour of home is not home
    EXPECT_EQ(MyPathForPlayer("/srv/a.png"), "/srv/a.png");
}

} // namespace
