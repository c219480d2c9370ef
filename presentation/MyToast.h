// A short message after an action that leaves the game or saves ("Saved", "Opened in your browser"...):
// at the bottom of the screen, or at its top where the bottom holds the screen's buttons (the game
// over's); where a control comes to lie under it (a screen that slid in, such as the rating request
// after a save), it moves to the other edge. Shown for a few seconds of real time (a paused round does
// not hold it up), then hidden. It swallows no touches.
#pragma once

#include <string>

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

    /// Shows `text` on the scene's toast (replacing one that shows); nothing when the scene has none.
    static void MyShow(const std::string& text, MyToastPlace place = MyToastPlace::Bottom);
    /// The text shown, or empty when none is.
    std::string MyShownText() const;

protected:
    void start() override;
    void update() override;

private:
    void MyPlace(MyToastPlace place);
    /// A shown control lies under the toast.
    bool MyCoversAControl() const;
    double myHideAt = 0;
    MyToastPlace myPlace = MyToastPlace::Bottom;
    bool myMoved = false;
};

/// A path as the player reads it: the home folder as "~".
std::string MyPathForPlayer(const std::string& path);
