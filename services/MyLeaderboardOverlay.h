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
    /// The list's text when the board has no entries (wrapped to the list's width).
    static constexpr const char* kNoScores = "No scores yet.\nPlay a Challenge round to set one.";

    /// The leaderboard shown (or last shown).
    std::string myLeaderboard;
    /// The title, the board's best players (left column), the player's place and own best rounds (right
    /// column), and the "OFFLINE" mark shown when the server can't be reached.
    tv::Ref<tv::Text> myText_Title;
    tv::Ref<tv::Text> myText_Scores;
    tv::Ref<tv::Text> myText_Mine;
    tv::Ref<tv::Text> myText_Offline;
    /// The close button (object "LeaderboardClose").
    tv::Ref<tv::Button> myButton_Close;
    /// The panel behind them: kPanelWidth x kPanelHeight, narrower on narrow screens (the screen less a
    /// margin each side) and scaled down as a whole on screens too low for it (landscape ones).
    tv::Ref<tv::RectTransform> myPanel;
    static constexpr float kPanelWidth = 600, kPanelHeight = 1000, kPanelMargin = 24;
    /// The list's letter size, and the size of the scores in it; each row stays one line.
    static constexpr int kRowFontSize = 34, kScoreFontSize = 38;
    /// Names longer than this many characters are cut, with an ellipsis, so every row fits its line.
    static constexpr int kMaxNameLength = 12;
    /// The letter size of the player's place and own rounds below the list, and how many lines they take.
    static constexpr int kMineFontSize = 26, kMineLines = 7;

    /// Shows the screen of `board`: the overlay in the scene (a scene may place one in advance, inactive),
    /// or one built under the front-most canvas. Logged and skipped when there is no canvas.
    static void MyShow(const std::string& board);
    /// Builds an inactive overlay under `canvas` (its object is "LeaderboardOverlay").
    static MyLeaderboardOverlay& MyBuild(tv::Canvas& canvas);

    /// Fits the panel, the title and the list to the canvas: its width, and its height by the panel's scale.
    void MyFitToCanvas();
    /// Activates the overlay in front of its siblings, fits it and loads the entries of `board`.
    void MyOpen(const std::string& board);
    /// Shows a board: the best players, the player's rank with the neighbours, the own best rounds.
    void MyFill(const tv::social::BoardView& board);
    /// Hides the overlay.
    void MyButtonAction_CloseLeaderboard();

    /// The list: the best players (at most kMaxRows, one line each: place, name, score); with no server
    /// to be reached, the player's own best rounds, their dates in the names' place.
    static std::string MyFormatRows(const std::vector<tv::social::Score>& scores);
    static std::string MyFormatOwnRounds(const std::vector<tv::social::Score>& rounds);
    /// Below the list, when the server answered: the player's place with the neighbours, and the own
    /// best rounds with their dates (at most kMineLines lines).
    static std::string MyFormatMine(const tv::social::BoardView& board);

protected:
    /// Refits when the window changes its size while the overlay is shown.
    void update() override;

private:
    tv::Vec2 myFittedCanvas_{0, 0};
};
