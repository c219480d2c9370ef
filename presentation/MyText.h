// Styles a UI text from the game manager's theme (colour, font, drop shadow) and can show it and fade
// it out over one second.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tasks.h"
#include "platform/ui.h"

class MyGameManager;

class MyText : public tv::Component {
public:
    /// The player's high-contrast setting (set by the settings): texts show white on a dark plate,
    /// kHighContrastPlate, whatever lies behind them.
    inline static bool myHighContrast = false;
    static constexpr tv::Color kHighContrastText{1, 1, 1, 1};
    static constexpr tv::Color kHighContrastPlate{0.04f, 0.05f, 0.09f, 1};

    /// Take the dark text colour instead of the light one.
    bool myColorIsDark = false;
    bool myFontIsBold = false;
    /// Style the drop shadow.
    bool myTextHasShadow = false;
    /// The text starts transparent and the per-frame colour update leaves it alone.
    bool myIsInitiallyNotVisible = false;
    tv::Ref<MyGameManager> myGameManager;
    /// The drop shadow: the platform's texts carry theirs, so this is the text itself when present.
    tv::Ref<tv::Text> myShadow;
    /// The text's theme colour.
    tv::Color myTextColor = tv::Color::white();
    tv::Ref<tv::Text> myText;
    /// Restyle every frame.
    bool myUpdateContinuously = false;
    tv::TaskHandle myTask_AppearThenFadeOut;

    /// Fade length, seconds.
    static constexpr float kFadeSeconds = 1;

    /// Colour, font and shadow from the theme.
    void MyChangeColorAndFont();
    /// Shows the text in its full theme colour and fades it to transparent over one second; a new call
    /// restarts the fade.
    void MyAppearThenFadeOut();

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyText>(*this); }

    /// White on the plate in high contrast; no plate otherwise.
    void MyApplyContrast();

protected:
    void start() override;
    void update() override;

private:
    tv::Task _MyAppearThenFadeOut();
};
