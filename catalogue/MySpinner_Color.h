// A colour entry of the catalogue: a name, the material put on the coloured parts, and its kind.
#pragma once

#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/scene.h"

class MySpinner_Color : public tv::Component {
public:
    /// Kind of colour; `Glow` colours light up in the dark and switch the scene to night mode.
    enum class MyType { Flat = 0, Metal = 1, Wood = 2, Glow = 3 };
    /// The three coloured parts of a spinner.
    enum class MyPart { Main = 0, Thumb = 1, Weights = 2 };

    std::string myName;
    std::shared_ptr<tv::Material> myMaterial;
    MyType myType = MyType::Flat;

    bool MyIsGlowInTheDark() const { return myType == MyType::Glow; }
    /// Filter of the randomiser: every colour suits every kind and part.
    bool MyColorMatches(MyType type, MyPart part) const {
        (void)type;
        (void)part;
        return true;
    }
};

/// Name of a colour kind ("Flat", "Metal", "Wood", "Glow").
const char* MyTypeName(MySpinner_Color::MyType type);
