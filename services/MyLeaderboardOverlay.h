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
    /// The panel behind them; as wide as kPanelWidth, or the screen less a margin on narrower ones.
    tv::Ref<tv::RectTransform> myPanel;
    static constexpr float kPanelWidth = 600, kPanelMargin = 24;

    /// Shows the screen of `board`: the overlay in the scene (a scene may place one in advance, inactive),
    /// or one built under the front-most canvas. Logged and skipped when there is no canvas.
    static void MyShow(const std::string& board);
    /// Builds an inactive overlay under `canvas` (its object is "LeaderboardOverlay").
    static MyLeaderboardOverlay& MyBuild(tv::Canvas& canvas);

    /// Fits the panel, the title and the list to the width of the canvas.
    void MyFitWidth();
    /// Activates the overlay in front of its siblings, fits it and loads the entries of `board`.
    void MyOpen(const std::string& board);
    /// Lists the entries (best first, at most kMaxRows).
    void MyFill(const std::vector<tv::social::Score>& scores);
    /// Hides the overlay.
    void MyButtonAction_CloseLeaderboard();

    /// The list text for a set of entries.
    static std::string MyFormatRows(const std::vector<tv::social::Score>& scores);
};
