// Theme styling of a UI text, and its appear-then-fade.
#include "presentation/MyText.h"

#include "game/MyGameManager.h"
#include "platform/time.h"

// Finds the text first, because the styling sets only myTextColor and returns early while myText
// is empty.
void MyText::start() {
    myGameManager = MyGameManager::Instance();
    myText = gameObject().getComponent<tv::Text>();
    // The platform's texts carry their own drop shadow.
    myShadow = myText;
    MyChangeColorAndFont();
}

void MyText::update() {
    if (!myGameManager) myGameManager = MyGameManager::Instance();
    // A text that starts transparent is skipped here; otherwise this line would overwrite the
    // alpha that the fade task writes. For the others, dark mode's one colour takes the place of
    // the light or dark choice held in myTextColor.
    if (!myIsInitiallyNotVisible && myText && myGameManager)
        myText->color = myGameManager->myDarkMode ? myGameManager->myColor_DarkMode : myTextColor;
    if (myUpdateContinuously) MyChangeColorAndFont();
    // Runs last so that high contrast replaces the colour set above while taking over its alpha.
    MyApplyContrast();
}

void MyText::MyApplyContrast() {
    if (!myText) return;
    if (!myHighContrast) {
        myText->backgroundColor.a = 0;
        return;
    }
    // A text that fades keeps its fade: the plate fades with it.
    const float a = myText->color.a;
    myText->color = {kHighContrastText.r, kHighContrastText.g, kHighContrastText.b, a};
    myText->backgroundColor = {kHighContrastPlate.r, kHighContrastPlate.g, kHighContrastPlate.b, a};
}

void MyText::MyChangeColorAndFont() {
    MyGameManager* manager = MyGameManager::Instance();
    if (!manager) return;
    myTextColor = myColorIsDark ? manager->myColor_Text_Dark : manager->myColor_Text_Light;
    if (!myText) return;
    myText->font = myFontIsBold ? manager->myFontBold : manager->myFont;
    if (myTextHasShadow && myShadow) {
        myShadow->shadowColor = tv::Color{0, 0, 0, 0.5f};
        // The offset grows with the font: size 60 gives (3, -3) and size 30 gives (1.5, -1.5). The
        // cast comes before the division, so fractions are kept.
        const float d = static_cast<float>(myText->fontSize) * 3 / 60;
        myShadow->shadowDistance = tv::Vec2{d, -d};
    }
    if (myIsInitiallyNotVisible) {
        tv::Color c = myText->color;
        c.a = 0;
        myText->color = c;
    } else {
        myText->color = myTextColor;
    }
}

void MyText::MyAppearThenFadeOut() {
    // Two running fades would both write the colour every frame, so the earlier one ends first.
    myTask_AppearThenFadeOut.kill();
    myTask_AppearThenFadeOut = tv::tasks::run(_MyAppearThenFadeOut(), this);
}

tv::Task MyText::_MyAppearThenFadeOut() {
    const float duration = kFadeSeconds;
    float time = 0;
    tv::Ref<tv::Text> text = gameObject().getComponent<tv::Text>();
    tv::Color endColor = myTextColor;
    endColor.a = 0;
    while (true) {
        // Tested before the blend, so time / duration stays within 0 to 1 and the last write is
        // exactly transparent. The first pass has time 0 and shows the full colour; at 0.5 s the
        // alpha is half of it.
        if (time > duration) {
            if (text) text->color = endColor;
            co_return;
        }
        if (text) text->color = tv::math::lerp(myTextColor, endColor, time / duration);
        time += tv::Time::deltaTime();
        co_await tv::nextFrame();
    }
}
