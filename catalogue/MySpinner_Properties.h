// A spinner description: a name, a shape name and three colour names (main body, thumb caps, weights),
// and the lookups that turn those names into the stage's shape and colour entries.
#pragma once

#include <optional>
#include <string>

class MySpinner_Shape;
class MySpinner_Color;

/// Holds names only, never references, so it can be stored as text, compared and copied freely.
/// Every field starts absent; an absent field differs from an empty string.
class MySpinner_Properties {
public:
    std::optional<std::string> myName;
    std::optional<std::string> myName_Shape;
    std::optional<std::string> myName_Color_Main;
    std::optional<std::string> myName_Color_Thumb;
    std::optional<std::string> myName_Color_Weights;

    void MySet_Shape(const std::string& shape) { myName_Shape = shape; }
    void MySet_Color_Main(const std::string& color) { myName_Color_Main = color; }
    void MySet_Color_Thumb(const std::string& color) { myName_Color_Thumb = color; }
    void MySet_Color_Weights(const std::string& color) { myName_Color_Weights = color; }

    /// Copies the five fields of `otherProperties`; an empty slot becomes a "Standard" spinner.
    void MyCopy(const MySpinner_Properties& otherProperties);
    /// The shape is "None": an empty design slot.
    bool MyIsNone() const { return myName_Shape == "None"; }
    bool MyIsLED() const { return myName_Shape == "LED"; }
    /// A glowing colour on any part, or the LED shape: the scene goes dark to show it.
    bool MyNightMode() const;

    /// The stage's shape entry of `myName_Shape` (the empty-slot entry for "None"), or nullptr.
    MySpinner_Shape* MyGet_Shape() const;
    MySpinner_Color* MyGet_Color_Main() const { return MyFindColor(myName_Color_Main); }
    MySpinner_Color* MyGet_Color_Thumb() const { return MyFindColor(myName_Color_Thumb); }
    MySpinner_Color* MyGet_Color_Weights() const { return MyFindColor(myName_Color_Weights); }

    bool operator==(const MySpinner_Properties&) const = default;

private:
    /// First entry of the stage's colour table with exactly this name, or nullptr.
    static MySpinner_Color* MyFindColor(const std::optional<std::string>& name);
};
