// The theme across the real main scene: a night-mode design darkens every shown text and button, a day
// design brings the light theme back, and button labels stay readable throughout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/MyHorizontalScrollSnap.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "presentation/MyButton.h"
#include "presentation/MyText.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"

namespace {

struct ThemedScene : ::testing::Test {
    std::unique_ptr<tv::Engine> engine;
    tv::InputState input;
    MyCube* cube = nullptr;
    MyGameManager* gm = nullptr;

    void SetUp() override {
        tv::Log::setConsoleLevel(tv::LogLevel::Error);
        tv::Settings::deleteAll();
        engine = std::make_unique<tv::Engine>();
        engine->setScreenSize(768, 1024);
        torvane::registerScenes({torvane::Edition::Designer});
        engine->loadSceneNow("MainScene");
        frames(4);
        cube = MyCube::Instance();
        ASSERT_NE(cube, nullptr);
        gm = cube->myGameManager.get();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(0.016666668f, input);
    }
    void focusSlot(int num) {
        cube->myScrollSnapScript->MyMoveTo(num);
        frames(3);
    }

    /// Checks every shown text and button against the theme; returns how many of each it saw.
    std::pair<int, int> expectTheme(bool dark) {
        int texts = 0, buttons = 0;
        for (MyText* style : tv::scene::findObjectsOfType<MyText>()) {
            const tv::Text* text = style->gameObject().getComponent<tv::Text>();
            if (!text || style->myIsInitiallyNotVisible) continue;
            const bool keepsItsColour = style->myUpdateContinuously;
            const tv::Color expected = dark && !keepsItsColour ? gm->myColor_DarkMode : style->myTextColor;
            EXPECT_EQ(text->color, expected) << style->gameObject().name();
            ++texts;
        }
        for (MyButton* style : tv::scene::findObjectsOfType<MyButton>()) {
            const tv::Image* image = style->gameObject().getComponent<tv::Image>();
            if (!image) continue;
            const tv::Color day = style->myIsTranslucent ? tv::Color{1, 1, 1, 0.5f} : tv::Color::white();
            EXPECT_EQ(image->color, dark ? gm->myColor_DarkMode : day) << style->gameObject().name();
            ++buttons;
        }
        return {texts, buttons};
    }
};

} // namespace

TEST_F(ThemedScene, NightModeSwitchesEveryShownTextAndButton) {
    auto [dayTexts, dayButtons] = expectTheme(false);
    EXPECT_GT(dayTexts, 10); // the intro's title, best score, button labels and carousel captions
    EXPECT_GT(dayButtons, 8);

    focusSlot(3); // "Custom 4", an LED spinner
    ASSERT_TRUE(gm->myDarkMode);
    expectTheme(true);
    // Labels keep the light text colour on the darkened buttons.
    const tv::Text* play = tv::GameObject::find("Play Label")->getComponent<tv::Text>();
    EXPECT_EQ(play->color, gm->myColor_Text_Light);

    // The designer's screen comes in dark as well.
    tv::GameObject::find("Customize")->getComponent<tv::Button>()->click();
    frames(2);
    auto [nightTexts, nightButtons] = expectTheme(true);
    EXPECT_GT(nightButtons, 6);
    (void)nightTexts;

    // A day design brings the light theme back at once.
    cube->myScrollSnapScript_Shape->MyMoveTo(2); // the Gear, with the slot's flat colours
    frames(3);
    ASSERT_FALSE(gm->myDarkMode);
    expectTheme(false);
}
