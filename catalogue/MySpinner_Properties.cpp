// Lookups of a description's shape and colours in the stage's tables, and night mode.
#include "catalogue/MySpinner_Properties.h"

#include "catalogue/MySpinner_Color.h"
#include "catalogue/MySpinner_Shape.h"
#include "stage/MyCube.h"

void MySpinner_Properties::MyCopy(const MySpinner_Properties& otherProperties) {
    myName = otherProperties.myName;
    myName_Shape = otherProperties.myName_Shape;
    myName_Color_Main = otherProperties.myName_Color_Main;
    myName_Color_Thumb = otherProperties.myName_Color_Thumb;
    myName_Color_Weights = otherProperties.myName_Color_Weights;
    // Runs after the copy, so it replaces only the shape "None"; the name and the colours are
    // still taken over.
    if (otherProperties.MyIsNone()) MySet_Shape("Standard");
}

bool MySpinner_Properties::MyNightMode() const {
    // A name the table lacks (a design stored by another build) counts as not glowing.
    for (const MySpinner_Color* c : {MyGet_Color_Main(), MyGet_Color_Thumb(), MyGet_Color_Weights()})
        if (c && c->MyIsGlowInTheDark()) return true;
    // Reached when no part glows, so an LED shape gives night mode whatever its colours.
    return MyIsLED();
}

MySpinner_Shape* MySpinner_Properties::MyGet_Shape() const {
    MyCube* cube = MyCube::Instance();
    if (!cube) return nullptr;
    // The empty slot has an entry of its own outside the shape table, so it is answered before the
    // search. An absent shape name is not "None" and gives nullptr below.
    if (MyIsNone()) return cube->mySpinner_Shape_None.get();
    if (!myName_Shape) return nullptr;
    for (const auto& shape : cube->mySpinner_Shapes)
        if (shape && shape->myName == *myName_Shape) return shape.get();
    return nullptr;
}

// Searches the table in order and skips empty entries. An absent name, no stage and an unknown
// name all give nullptr, so callers must check the result.
MySpinner_Color* MySpinner_Properties::MyFindColor(const std::optional<std::string>& name) {
    if (!name) return nullptr;
    MyCube* cube = MyCube::Instance();
    if (!cube) return nullptr;
    for (const auto& color : cube->mySpinner_Colors)
        if (color && color->myName == *name) return color.get();
    return nullptr;
}

const char* MyTypeName(MySpinner_Color::MyType type) {
    switch (type) {
    case MySpinner_Color::MyType::Flat:
        return "Flat";
    case MySpinner_Color::MyType::Metal:
        return "Metal";
    case MySpinner_Color::MyType::Wood:
        return "Wood";
    case MySpinner_Color::MyType::Glow:
        return "Glow";
    }
    // Reached only by a value outside the four kinds, such as one cast from an integer.
    return "Flat";
}
