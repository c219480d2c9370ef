// A short message after an action that leaves the game or saves ("Saved", "Opened in your browser"...):
// at the bottom of the screen, or at its top where the bottom holds the screen's buttons (the game
// over's). It covers no shown control or text: where its edge holds one (the game over's headline), it
// goes to the other edge, or else into the free band between them nearest its edge; where a control
// comes to lie under it later (a screen that slid in, such as the rating request after a save), it moves
// to a clear spot again. Shown for a few seconds of real time (a paused round does not hold it up), then
// hidden. It swallows no touches.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

enum class MyToastPlace { Bottom, Top };

class MyToast : public tv::Component {
public:
    /// Seconds a message stays.
    static constexpr double kSeconds = 3.5;

    /// The panel shown and its text.
    tv::Ref<tv::GameObject> myPanel;
    tv::Ref<tv::Text> myText;

    /// Canvas units between the toast's middle and the canvas's edge.
    static constexpr float kBottomY = 190, kTopY = 62;
    /// The toast's width in canvas units where the canvas has room, and its text's inset from the sides.
    static constexpr float kWidth = 660, kTextInset = 40;

    /// Shows `text` on the scene's toast (replacing one that shows); nothing when the scene has none.
    static void MyShow(const std::string& text, MyToastPlace place = MyToastPlace::Bottom);
    /// The text shown, or empty when none is.
    std::string MyShownText() const;

protected:
    void start() override;
    void update() override;

private:
    /// Puts the toast at `place`'s edge when that covers nothing, else at the first clear spot.
    void MyPlace(MyToastPlace place);
    void MyPlaceAtEdge(MyToastPlace place);
    /// Puts the toast into the clear band between what is shown nearest `place`'s edge; false if none.
    bool MyPlaceInABand(MyToastPlace place, const std::vector<tv::Vec4>& obstacles);
    void MySetWidth(float width);
    /// Screen rectangles of the shown controls (buttons, sliders, scroll views) and texts, not the toast's.
    std::vector<tv::Vec4> MyObstacles() const;
    /// The toast's screen rectangle now lies over one of `obstacles`.
    bool MyCovers(const std::vector<tv::Vec4>& obstacles) const;
    double myHideAt = 0;
    MyToastPlace myPlace = MyToastPlace::Bottom;
};

/// A path as the player reads it: the home folder as "~".
std::string MyPathForPlayer(const std::string& path);
