// Text styling from the game manager's theme, and the appear-then-fade of status texts.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/ui.h"
#include "presentation/MyText.h"

namespace {

// Loads a scene with a theme-holding manager and two styled texts, then checks the colours, font
// and shadow that MyText writes into the Text component beside it. One text is styled and follows
// the theme from frame to frame; the other starts invisible and shows itself only on request, then
// fades. SetUp runs one frame after loading, so the tests begin with the styling already applied.
struct TextScene : ::testing::Test {
    tv::Engine engine;
    tv::InputState input;
    MyGameManager* manager = nullptr;
    MyText* plain = nullptr;
    MyText* status = nullptr;

    void SetUp() override {
        engine.registerScene("Texts", [this] {
            manager = &tv::GameObject::create("Manager").addComponent<MyGameManager>();
            manager->myFont = std::make_shared<tv::Font>(tv::Font{"DejaVu Sans", false});
            manager->myFontBold = std::make_shared<tv::Font>(tv::Font{"DejaVu Sans", true});
            manager->myColor_Text_Light = {1, 1, 1, 1};
            manager->myColor_Text_Dark = {0.2f, 0.2f, 0.2f, 1};
            manager->myColor_DarkMode = {0.4f, 0.4f, 0.5f, 1};

            auto& a = tv::GameObject::create("Plain");
            a.addComponent<tv::Text>().fontSize = 60;
            plain = &a.addComponent<MyText>();
            // The options are set inside the scene builder, so they are in place before the frame
            // that SetUp runs.
            plain->myTextHasShadow = true;
            plain->myFontIsBold = true;
            plain->myColorIsDark = true;

            auto& b = tv::GameObject::create("Status");
            // This colour differs from the theme's, so a fade that used the component's own colour
            // would not match myTextColor.
            b.addComponent<tv::Text>().color = {0.3f, 0.6f, 0.9f, 1};
            status = &b.addComponent<MyText>();
            status->myIsInitiallyNotVisible = true;
        });
        engine.loadSceneNow("Texts");
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(1.0f / 60, input);
    }
    tv::Text& text(MyText* t) { return *t->gameObject().getComponent<tv::Text>(); }
};

} // namespace

TEST_F(TextScene, StyleTakesColourFontAndShadowFromTheTheme) {
    tv::Text& t = text(plain);
    EXPECT_EQ(t.font, manager->myFontBold);
    EXPECT_EQ(plain->myTextColor, manager->myColor_Text_Dark);
    EXPECT_EQ(t.color, manager->myColor_Text_Dark);
    EXPECT_EQ(t.shadowColor, (tv::Color{0, 0, 0, 0.5f}));
    EXPECT_EQ(t.shadowDistance, (tv::Vec2{3, -3}));

    // The switch is only a flag on the manager; the text picks it up in its next frame, without a
    // call to it.
    manager->myDarkMode = true;
    frames(1);
    EXPECT_EQ(t.color, manager->myColor_DarkMode);
    EXPECT_EQ(text(status).color.a, 0); // left alone by the per-frame update
}

TEST_F(TextScene, InitiallyInvisibleTextAppearsAndFadesOverOneSecond) {
    tv::Text& t = text(status);
    EXPECT_EQ(t.color.a, 0);
    // Half a second of frames shows that the text does not appear by itself.
    frames(30);
    EXPECT_EQ(t.color.a, 0);

    status->MyAppearThenFadeOut();
    EXPECT_EQ(t.color, status->myTextColor); // full theme colour at once
    frames(30);
    // Thirty frames are half of the one-second fade, so alpha is near 0.5; the tolerance is a
    // little under two frames' worth of fading.
    EXPECT_NEAR(t.color.a, 0.5f, 0.03f);
    status->MyAppearThenFadeOut(); // restarts from full colour
    EXPECT_EQ(t.color.a, 1);
    // Counted from the restart, 58 frames are 0.967 s, so a trace of colour is left, and four more
    // pass the full second. The first fade would have been over long before, so the text can still
    // be visible here only if the restart replaced it.
    frames(58);
    EXPECT_GT(t.color.a, 0);
    frames(4);
    EXPECT_EQ(t.color.a, 0);
    // The task ends by itself once the text is invisible.
    EXPECT_FALSE(status->myTask_AppearThenFadeOut.running());
}
