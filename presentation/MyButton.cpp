// Theme colours of a button, applied after every per-frame update so that they win over colours set
// during the frame.
#include "presentation/MyButton.h"

#include "game/MyGameManager.h"

void MyButton::start() {
    myGameManager = MyGameManager::Instance();
    myImage = gameObject().getComponent<tv::Image>();
    myButton = gameObject().getComponent<tv::Button>();
    myText = gameObject().getComponent<tv::Text>();
}

void MyButton::MyUpdateColors() {
    const MyGameManager* manager = myGameManager.get();
    if (!manager || !manager->myDarkMode || myDarkModeDisabled) {
        const tv::Color day = myIsTranslucent ? tv::Color{1, 1, 1, 0.5f} : tv::Color::white();
        if (myImage) myImage->color = day;
        if (myText) myText->color = day;
    } else if (myImage) {
        // At night the text keeps its colour.
        myImage->color = manager->myColor_DarkMode;
    }
    if (myButton) {
        tv::ColorBlock block = myButton->colors;
        block.pressed = kPressedAndDisabledTint;
        block.disabled = kPressedAndDisabledTint;
        myButton->colors = block;
    }
}
