// Recolours a button (or an image or text acting as one) from the game manager's theme once per frame,
// after every per-frame update: white or translucent white by day, the dark-mode colour at night, and
// fixed pressed and disabled tints.
#pragma once

#include <memory>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MyGameManager;

class MyButton : public tv::Component {
public:
    tv::Ref<MyGameManager> myGameManager;
    /// The image on the same object, if any.
    tv::Ref<tv::Image> myImage;
    /// By day the colour is white at alpha 0.5 instead of opaque white.
    bool myIsTranslucent = false;
    /// Always the day colours, whatever the theme.
    bool myDarkModeDisabled = false;
    /// The button on the same object, if any.
    tv::Ref<tv::Button> myButton;
    /// The text on the same object, if any.
    tv::Ref<tv::Text> myText;

    /// Tint of a pressed or unusable button.
    static constexpr tv::Color kPressedAndDisabledTint{0.75f, 0.75f, 0.75f, 1};

    /// The recolouring; runs in the late phase of every frame.
    void MyUpdateColors();

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyButton>(*this); }
    void remapReferences(const tv::CloneMap& m) override {
        m.apply(myImage);
        m.apply(myButton);
        m.apply(myText);
    }

protected:
    void start() override;
    void lateUpdate() override { MyUpdateColors(); }
};
