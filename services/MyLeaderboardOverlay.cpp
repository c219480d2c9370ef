// The desktop's leaderboard screen, built in code under the game's canvas.
#include "services/MyLeaderboardOverlay.h"

#include <algorithm>

#include "platform/log.h"

namespace {

tv::GameObject& uiChild(tv::GameObject& parent, const std::string& name) {
    auto& g = tv::GameObject::create(name);
    g.transform().setParent(&parent.transform(), false);
    g.setLayer(tv::layers::byName("UI"));
    g.addComponent<tv::RectTransform>();
    return g;
}

/// The front-most active canvas (highest sorting order; the later one on a tie).
tv::Canvas* frontCanvas() {
    tv::Canvas* best = nullptr;
    for (auto* c : tv::scene::findObjectsOfType<tv::Canvas>())
        if (!best || c->sortingOrder >= best->sortingOrder) best = c;
    return best;
}

/// A font the canvas already uses, so the overlay matches the game's texts.
std::shared_ptr<tv::Font> canvasFont(const tv::Canvas& canvas) {
    for (auto* t : canvas.gameObject().getComponentsInChildren<tv::Text>(true))
        if (t->font) return t->font;
    return std::make_shared<tv::Font>();
}

/// A name as the list shows it: at most `limit` characters (UTF-8 code points), the last of them an
/// ellipsis when it was cut.
std::string shownName(const std::string& name, int limit) {
    auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    int count = 0;
    for (char c : name)
        count += isLead(c);
    if (count <= limit) return name;
    size_t end = 0;
    for (int kept = 0; end < name.size(); ++end)
        if (isLead(name[end]) && kept++ == limit - 1) break;
    return name.substr(0, end) + "\u2026";
}

} // namespace

MyLeaderboardOverlay::MyLeaderboardOverlay() {
    bindOperation("MyButtonAction_CloseLeaderboard", &MyLeaderboardOverlay::MyButtonAction_CloseLeaderboard);
}

void MyLeaderboardOverlay::MyShow(const std::string& board) {
    MyLeaderboardOverlay* overlay = tv::scene::findObjectOfType<MyLeaderboardOverlay>(true);
    if (!overlay) {
        tv::Canvas* canvas = frontCanvas();
        if (!canvas) {
            tv::Log::info("Leaderboard: no canvas to show the leaderboard in");
            return;
        }
        overlay = &MyBuild(*canvas);
    }
    overlay->MyOpen(board);
}

MyLeaderboardOverlay& MyLeaderboardOverlay::MyBuild(tv::Canvas& canvas) {
    auto font = canvasFont(canvas);
    auto bold = std::make_shared<tv::Font>(*font);
    bold->bold = true;

    auto& root = uiChild(canvas.gameObject(), "LeaderboardOverlay");
    root.setTag("MyUI");
    root.getComponent<tv::RectTransform>()->setStretch();
    auto& shade = root.addComponent<tv::Image>();
    shade.color = tv::Color{0, 0, 0, 0.7f}; // dims the game and catches every touch on it

    auto& panel = uiChild(root, "LeaderboardPanel");
    panel.getComponent<tv::RectTransform>()->setAnchored({0.5f, 0.5f}, {kPanelWidth, kPanelHeight});
    panel.addComponent<tv::Image>().color = tv::Color{0.12f, 0.13f, 0.16f, 0.96f};

    auto& title = uiChild(panel, "LeaderboardTitle");
    // Top to bottom: the title, the list, the player's place and own rounds, and the button. The list holds
    // kMaxRows rows of one line each at the score's size with room to spare (a line of a 38-unit size takes
    // about 44 units); the lines below it hold kMineLines lines of kMineFontSize and end above the button.
    title.getComponent<tv::RectTransform>()->setAnchored({0.5f, 1}, {560, 90}, {0, -36});
    auto& titleText = title.addComponent<tv::Text>();
    titleText.text = "LEADERBOARD";
    titleText.font = bold;
    titleText.fontSize = 52;

    auto& list = uiChild(panel, "LeaderboardScores");
    list.getComponent<tv::RectTransform>()->setAnchored({0.5f, 1}, {540, 470}, {0, -150});
    auto& listText = list.addComponent<tv::Text>();
    listText.font = font;
    listText.fontSize = kRowFontSize;
    listText.alignment = tv::TextAnchor::UpperLeft;
    listText.lineSpacing = 1;
    listText.wrap = false; // a row is one line: a long one never pushes the rows below it down
    // Below the list, when the server answered: the player's place and own best rounds.
    auto& mine = uiChild(panel, "LeaderboardMine");
    mine.getComponent<tv::RectTransform>()->setAnchored({0.5f, 1}, {540, 230}, {0, -630});
    auto& mineText = mine.addComponent<tv::Text>();
    mineText.font = font;
    mineText.fontSize = kMineFontSize;
    mineText.alignment = tv::TextAnchor::UpperLeft;
    mineText.lineSpacing = 1;
    mineText.wrap = false;
    // Beside the title when a server was to be reached and did not answer.
    auto& offline = uiChild(panel, "LeaderboardOffline");
    offline.getComponent<tv::RectTransform>()->setAnchored({1, 1}, {160, 36}, {-90, -118});
    auto& offlineText = offline.addComponent<tv::Text>();
    offlineText.text = "OFFLINE";
    offlineText.font = bold;
    offlineText.fontSize = 24;
    offlineText.color = tv::Color{1, 0.55f, 0.5f, 1};
    offline.setActive(false);

    auto& close = uiChild(panel, "LeaderboardClose");
    close.getComponent<tv::RectTransform>()->setAnchored({0.5f, 0}, {260, 84}, {0, 40});
    auto& closeImage = close.addComponent<tv::Image>();
    closeImage.color = tv::Color{0.95f, 0.35f, 0.3f, 1};
    auto& closeLabel = uiChild(close, "LeaderboardCloseLabel");
    closeLabel.getComponent<tv::RectTransform>()->setStretch();
    auto& closeText = closeLabel.addComponent<tv::Text>();
    closeText.text = "CLOSE";
    closeText.font = bold;
    closeText.fontSize = 38;

    auto& overlay = root.addComponent<MyLeaderboardOverlay>();
    overlay.myPanel = panel.getComponent<tv::RectTransform>();
    overlay.myText_Title = &titleText;
    overlay.myText_Scores = &listText;
    overlay.myText_Mine = &mineText;
    overlay.myText_Offline = &offlineText;
    auto& button = close.addComponent<tv::Button>();
    button.targetGraphic = &closeImage;
    button.bind(overlay, "MyButtonAction_CloseLeaderboard");
    overlay.myButton_Close = &button;
    root.setActive(false);
    return overlay;
}

void MyLeaderboardOverlay::MyFitToCanvas() {
    tv::RectTransform* panel = myPanel.get();
    tv::Canvas* canvas = panel ? panel->canvas() : nullptr;
    if (!canvas) return;
    myFittedCanvas_ = canvas->size();
    // Too low a canvas scales the whole panel down, so the list keeps its rows and the button its place;
    // the width is then fitted in the panel's own units.
    const float scale = std::clamp((myFittedCanvas_.y - 2 * kPanelMargin) / kPanelHeight, 0.1f, 1.0f);
    panel->transform().setLocalScale({scale, scale, 1});
    const float width = std::min(kPanelWidth, (myFittedCanvas_.x - 2 * kPanelMargin) / scale);
    panel->setSizeDelta({width, panel->sizeDelta().y});
    // The title, the list and the lines below it keep their margins inside the panel.
    for (const auto* text : {myText_Title.get(), myText_Scores.get(), myText_Mine.get()})
        if (text)
            if (auto* rect = text->gameObject().getComponent<tv::RectTransform>())
                rect->setSizeDelta({width - (text == myText_Title.get() ? 40 : 60), rect->sizeDelta().y});
}

void MyLeaderboardOverlay::MyOpen(const std::string& board) {
    myLeaderboard = board;
    gameObject().setActive(true);
    transform().setAsLastSibling();
    MyFitToCanvas();
    if (myText_Scores) {
        myText_Scores->text = "Loading...";
        myText_Scores->wrap = false;
    }
    if (myText_Mine) myText_Mine->text = "";
    tv::social::loadBoard(board,
                          [self = tv::Ref<MyLeaderboardOverlay>(this), board](tv::social::BoardView view) {
                              // A later open of another board wins.
                              if (self && self->myLeaderboard == board) self->MyFill(view);
                          });
}

void MyLeaderboardOverlay::update() {
    const tv::RectTransform* panel = myPanel.get();
    const tv::Canvas* canvas = panel ? panel->canvas() : nullptr;
    if (canvas && canvas->size() != myFittedCanvas_) MyFitToCanvas();
}

void MyLeaderboardOverlay::MyFill(const tv::social::BoardView& board) {
    if (myText_Scores) {
        myText_Scores->text = board.online ? MyFormatRows(board.top) : MyFormatOwnRounds(board.mine);
        // A row is one line, but the message of an empty board is a sentence: it wraps at the list's side.
        myText_Scores->wrap = myText_Scores->text == kNoScores;
    }
    if (myText_Mine) myText_Mine->text = board.online ? MyFormatMine(board) : std::string();
    // The mark shows only where a server was to be reached.
    if (myText_Offline) myText_Offline->gameObject().setActive(tv::social::hasServer() && !board.online);
}

void MyLeaderboardOverlay::MyButtonAction_CloseLeaderboard() {
    gameObject().setActive(false);
}

namespace {

/// A row of the list or below it: place, name and score, outside text escaped so it is drawn as written.
std::string row(size_t place, const tv::social::Score& s, const std::string& scoreSize) {
    return std::to_string(s.rank > 0 ? static_cast<size_t>(s.rank) : place) + ".  " +
           tv::escapeMarkup(shownName(s.userId, MyLeaderboardOverlay::kMaxNameLength)) + "  " +
           (scoreSize.empty() ? tv::escapeMarkup(s.formattedValue)
                              : "<size=" + scoreSize + ">" + tv::escapeMarkup(s.formattedValue) + "</size>");
}

std::string shortDate(const tv::social::Score& s) {
    return s.dateText().substr(0, 16); // "YYYY-MM-DD HH:MM"
}

} // namespace

std::string MyLeaderboardOverlay::MyFormatRows(const std::vector<tv::social::Score>& scores) {
    if (scores.empty()) return kNoScores;
    std::string rows;
    const size_t n = std::min(scores.size(), static_cast<size_t>(kMaxRows));
    for (size_t i = 0; i < n; ++i) {
        if (i) rows += "\n";
        rows += row(i + 1, scores[i], std::to_string(kScoreFontSize));
    }
    return rows;
}

std::string MyLeaderboardOverlay::MyFormatOwnRounds(const std::vector<tv::social::Score>& rounds) {
    if (rounds.empty()) return kNoScores;
    std::string rows;
    const size_t n = std::min(rounds.size(), static_cast<size_t>(kMaxRows));
    for (size_t i = 0; i < n; ++i) {
        if (i) rows += "\n";
        rows += std::to_string(i + 1) + ".  <size=" + std::to_string(kMineFontSize) + ">" +
                shortDate(rounds[i]) + "</size>  <size=" + std::to_string(kScoreFontSize) + ">" +
                tv::escapeMarkup(rounds[i].formattedValue) + "</size>";
    }
    return rows;
}

std::string MyLeaderboardOverlay::MyFormatMine(const tv::social::BoardView& board) {
    std::vector<std::string> lines;
    lines.push_back(board.rank > 0 ? "YOU: #" + std::to_string(board.rank) : "YOU: NOT RANKED");
    for (size_t i = 0; i < board.around.size() && lines.size() < 4; ++i)
        lines.push_back(row(i + 1, board.around[i], ""));
    if (!board.mine.empty() && lines.size() + 2 <= static_cast<size_t>(kMineLines)) {
        lines.push_back("YOUR BEST ROUNDS");
        for (size_t i = 0; i < board.mine.size() && lines.size() < static_cast<size_t>(kMineLines); ++i)
            lines.push_back(tv::escapeMarkup(board.mine[i].formattedValue) + "  " + shortDate(board.mine[i]));
    }
    std::string text;
    for (const auto& l : lines)
        text += (text.empty() ? "" : "\n") + l;
    return text;
}
