// The desktop's leaderboard screen: a panel over the game's canvas listing the best scores of a
// leaderboard, with a close button. It swallows touches (tag "MyUI") while it is shown.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/social.h"
#include "platform/ui.h"

class MyLeaderboardOverlay : public tv::Component {
public:
    MyLeaderboardOverlay();

    /// Most entries listed.
    static constexpr int kMaxRows = 10;

    /// The leaderboard shown (or last shown).
    std::string myLeaderboard;
    /// The title and the list of entries.
    tv::Ref<tv::Text> myText_Title;
    tv::Ref<tv::Text> myText_Scores;
    /// The close button (object "LeaderboardClose").
    tv::Ref<tv::Button> myButton_Close;
    /// The panel behind them: kPanelWidth x kPanelHeight, narrower on narrow screens (the screen less a
    /// margin each side) and scaled down as a whole on screens too low for it (landscape ones).
    tv::Ref<tv::RectTransform> myPanel;
    static constexpr float kPanelWidth = 600, kPanelHeight = 760, kPanelMargin = 24;
    /// The list's letter size, and the size of the scores in it; each row stays one line.
    static constexpr int kRowFontSize = 34, kScoreFontSize = 38;
    /// Names longer than this many characters are cut, with an ellipsis, so every row fits its line.
    static constexpr int kMaxNameLength = 12;

    /// Shows the screen of `board`: the overlay in the scene (a scene may place one in advance, inactive),
    /// or one built under the front-most canvas. Logged and skipped when there is no canvas.
    static void MyShow(const std::string& board);
    /// Builds an inactive overlay under `canvas` (its object is "LeaderboardOverlay").
    static MyLeaderboardOverlay& MyBuild(tv::Canvas& canvas);

    /// Fits the panel, the title and the list to the canvas: its width, and its height by the panel's scale.
    void MyFitToCanvas();
    /// Activates the overlay in front of its siblings, fits it and loads the entries of `board`.
    void MyOpen(const std::string& board);
    /// Lists the entries (best first, at most kMaxRows).
    void MyFill(const std::vector<tv::social::Score>& scores);
    /// Hides the overlay.
    void MyButtonAction_CloseLeaderboard();

    /// The list text for a set of entries.
    static std::string MyFormatRows(const std::vector<tv::social::Score>& scores);

protected:
    /// Refits when the window changes its size while the overlay is shown.
    void update() override;

private:
    tv::Vec2 myFittedCanvas_{0, 0};
};
