// The desktop's leaderboard screen: built over the front canvas, lists the best entries, swallows
// touches and closes with its button.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/social.h"
#include "platform/ui.h"
#include "services/MyLeaderboardOverlay.h"
#include "services/MyNameEntry.h"

using namespace tv;

namespace {

// Each test gets a fresh Engine. The input is shared by all of a test's frames and stays as last
// set, so a key left in it would count as pressed again in the next frame.
struct OverlayFixture : ::testing::Test {
    Engine engine;
    InputState input;
    // Runs n steps of a sixtieth of a second. Work that finishes in a later frame, such as the
    // arrival of the entries, needs at least one call between the request and the check.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(1.0f / 60, input);
    }
    // The order decides which canvas is in front: the overlay test makes one at -1 and one at 0
    // and expects the overlay on the latter.
    Canvas& makeCanvas(const std::string& name, int order) {
        auto& g = GameObject::create(name);
        g.setLayer(layers::byName("UI"));
        auto& c = g.addComponent<Canvas>();
        c.sortingOrder = order;
        return c;
    }
    // The rect holds its corner in x and y and its size in z and w, so {10, 20, 300, 100} gives
    // {160, 70}. The object must have a RectTransform, as the pointer is used unchecked.
    static Vec2 centre(GameObject& g) {
        Vec4 r = g.getComponent<RectTransform>()->screenRect();
        return {r.x + r.z / 2, r.y + r.w / 2};
    }
    // Leaves the rank and date at their defaults; tests that need them set them on the returned
    // entry.
    static social::Score entry(std::string user, std::int64_t value) {
        social::Score s;
        s.userId = std::move(user);
        s.value = value;
        s.formattedValue = std::to_string(value);
        return s;
    }
};

} // namespace

TEST_F(OverlayFixture, ShowsOverTheFrontCanvasSwallowsTouchesAndCloses) {
    // The lower canvas is made first, so an overlay that simply took the first canvas found would
    // fail the parent check below.
    makeCanvas("Background", -1);
    Canvas& ui = makeCanvas("Canvas", 0);
    auto& play = GameObject::create("Play");
    play.transform().setParent(&ui.transform(), false);
    // Centred on the canvas, the button lies where the overlay will cover it; the same point is
    // touched again once the overlay is closed.
    play.addComponent<RectTransform>().setAnchored({0.5f, 0.5f}, {300, 100});
    play.addComponent<Image>();
    frames(1);

    MyLeaderboardOverlay::MyShow("board");
    auto* overlay = scene::findObjectOfType<MyLeaderboardOverlay>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->transform().parent(), &ui.transform());
    EXPECT_EQ(overlay->gameObject().tag(), "MyUI");
    EXPECT_EQ(overlay->myLeaderboard, "board");
    EXPECT_EQ(overlay->myText_Scores->text, "Loading...");
    frames(1); // the entries arrive in a later frame
    // Compared with the formatter's own text for an empty list, so the wording can change without
    // breaking this test.
    EXPECT_EQ(overlay->myText_Scores->text, MyLeaderboardOverlay::MyFormatRows({}));

    // The game's button under the overlay no longer gets the touch.
    ui::layoutAll();
    GameObject* hit = ui::raycast(centre(play));
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit, &play);
    EXPECT_TRUE(hit->transform().isChildOf(&overlay->transform()));

    GameObject* close = GameObject::find("LeaderboardClose");
    ASSERT_NE(close, nullptr);
    // The touch may land on a child of the button, such as its label, so the button is looked up
    // through the parents of whatever was hit.
    GameObject* closeHit = ui::raycast(centre(*close));
    ASSERT_NE(closeHit, nullptr);
    ASSERT_NE(closeHit->getComponentInParent<Button>(), nullptr);
    closeHit->getComponentInParent<Button>()->click();
    EXPECT_FALSE(overlay->gameObject().activeInHierarchy());
    EXPECT_EQ(ui::raycast(centre(play)), &play);

    // Showing again reuses the same overlay.
    MyLeaderboardOverlay::MyShow("board");
    // Closing only deactivated the first overlay, so a second one here would mean that every
    // showing leaves another behind.
    EXPECT_EQ(scene::findObjectsOfType<MyLeaderboardOverlay>(true).size(), 1u);
    EXPECT_TRUE(overlay->gameObject().activeInHierarchy());
}

// The fixture makes no canvas by itself, so there is nothing to attach the screen to and the call
// must return without creating an object.
TEST_F(OverlayFixture, WithoutACanvasNothingIsBuilt) {
    MyLeaderboardOverlay::MyShow("board");
    EXPECT_EQ(scene::findObjectOfType<MyLeaderboardOverlay>(true), nullptr);
}

TEST_F(OverlayFixture, RowsListTheBestPlayersThenThePlayersPlaceAndOwnRounds) {
    social::BoardView board;
    board.online = true;
    board.rank = 12;
    // Three entries more than fit. Values fall from 100 while ranks rise from 1, so p0 has 100 at
    // rank 1, p9 has 91 at rank 10, and p10 is the first that must be left out.
    for (int i = 0; i < MyLeaderboardOverlay::kMaxRows + 3; ++i) {
        board.top.push_back(entry("p" + std::to_string(i), 100 - i));
        board.top.back().rank = i + 1;
    }
    board.around = {entry("p10", 90), entry("me", 89), entry("p12", 88)};
    // Ranks 11, 12 and 13, which puts "me" at 12, the same place as board.rank.
    for (int i = 0; i < 3; ++i)
        board.around[static_cast<size_t>(i)].rank = 11 + i;
    board.mine = {entry("me", 89), entry("me", 40)};
    const std::string rows = MyLeaderboardOverlay::MyFormatRows(board.top);
    // Line breaks stand between rows and not after the last, hence one fewer than the rows.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), MyLeaderboardOverlay::kMaxRows - 1);
    // rfind with position 0 matches only at the very start, so it serves here and below as a
    // "starts with" check.
    EXPECT_EQ(rows.rfind("1.  p0  <size=38>100</size>", 0), 0u);
    EXPECT_NE(rows.find("10.  p9  <size=38>91</size>"), std::string::npos);
    EXPECT_EQ(rows.find("p10"), std::string::npos);
    // Below the list: the place with the neighbours, then as many own rounds as the lines hold.
    board.mine = {entry("me", 89), entry("me", 40), entry("me", 20)};
    // The place, three neighbours and the rounds' heading take five lines. What remains of
    // kMineLines goes to the rounds, best first, and the third one, 20, no longer fits.
    const std::string mine = MyLeaderboardOverlay::MyFormatMine(board);
    EXPECT_EQ(mine.rfind("YOU: #12\n11.  p10  90\n12.  me  89\n13.  p12  88\nYOUR BEST ROUNDS\n89  ", 0), 0u)
        << mine;
    EXPECT_EQ(std::count(mine.begin(), mine.end(), '\n'), MyLeaderboardOverlay::kMineLines - 1) << mine;
    EXPECT_EQ(mine.find("\n20  "), std::string::npos) << mine;
    // Rank 0 stands for a player without a place; with no neighbours either, the rounds' heading
    // follows directly.
    board.rank = 0;
    board.around.clear();
    EXPECT_EQ(MyLeaderboardOverlay::MyFormatMine(board).rfind("YOU: NOT RANKED\nYOUR BEST ROUNDS\n89  ", 0),
              0u);

    // Offline: the player's own best rounds, their dates in the names' place.
    board.mine[0].date = board.mine[1].date = 86400 * 365;
    const std::string own = MyLeaderboardOverlay::MyFormatOwnRounds(board.mine);
    // The expected date comes from the entry's own dateText, so the check does not depend on how
    // the machine's time zone turns the value into text.
    const std::string date = board.mine[0].dateText().substr(0, 16);
    EXPECT_EQ(own.rfind("1.  <size=26>" + date + "</size>  <size=38>89</size>\n2.  <size=26>" + date +
                            "</size>  <size=38>40</size>",
                        0),
              0u)
        << own;
    EXPECT_EQ(MyLeaderboardOverlay::MyFormatOwnRounds({}), MyLeaderboardOverlay::MyFormatRows({}));
}

// Drives the panel through key input and its two callbacks: one collects every name sent, the
// other counts how often the player put it off.
TEST_F(OverlayFixture, TheNamePanelTakesTypedKeysSendsOnReturnAndShowsWhatWentWrong) {
    makeCanvas("Canvas", 0);
    std::vector<std::string> sent;
    int later = 0;
    MyNameEntry* entry =
        MyNameEntry::MyShow([&](const std::string& n) { sent.push_back(n); }, [&] { ++later; });
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(MyNameEntry::MyIsShown());
    EXPECT_EQ(entry->gameObject().tag(), "MyUI");
    // Gives each key a frame of its own, so the order of typing is kept, and clears the input at
    // the end so that later frames do not repeat the last key.
    auto press = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            input.keysDown = {k};
            frames(1);
        }
        input.keysDown.clear();
    };

    // Return with nothing typed: a message, nothing sent.
    press({"Return"});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(entry->myText_Message->text, "Type a name.");

    // A leading space is not taken; Backspace erases; Return sends without the trailing space.
    press({"Space", "A", "N", "X", "Backspace", "N", "Space", "2", "Space", "Return"});
    ASSERT_EQ(sent, std::vector<std::string>{"ANN 2"});
    EXPECT_EQ(entry->myText_Name->text, "ANN 2");
    press({"B"}); // typing waits for the answer
    EXPECT_EQ(entry->myName, "ANN 2");

    // The server refused: the reason shows and the player may try again.
    entry->MyDone(false, "The server refused the name.");
    EXPECT_TRUE(MyNameEntry::MyIsShown());
    EXPECT_EQ(entry->myText_Message->text, "The server refused the name.");
    // The refused name is still in the panel, so Return alone sends it a second time.
    press({"Return"});
    EXPECT_EQ(sent.size(), 2u);
    entry->MyDone(true, "");
    EXPECT_FALSE(MyNameEntry::MyIsShown());

    // LATER leaves without a name.
    MyNameEntry::MyShow([&](const std::string& n) { sent.push_back(n); }, [&] { ++later; });
    entry->myButton_Later->click();
    EXPECT_FALSE(MyNameEntry::MyIsShown());
    EXPECT_EQ(later, 1);
    // The panel was shown twice in this test, yet only one exists.
    EXPECT_EQ(scene::findObjectsOfType<MyNameEntry>(true).size(), 1u);
}

TEST_F(OverlayFixture, NamesFromTheStoreAreListedAsWrittenNotAsMarkupAndLongOnesCut) {
    Text rows;
    rows.text = MyLeaderboardOverlay::MyFormatRows({entry("<size=80>B", 12), entry("a<b>c</b>", 7)});
    // plainText drops the markup the list adds itself but must give back the player's angle
    // brackets unchanged.
    EXPECT_EQ(rows.plainText(), "1.  <size=80>B  12\n2.  a<b>c</b>  7");
    // Only the list's own size markup is left in the text.
    EXPECT_EQ(rows.text.find("<size=80>"), std::string::npos);

    // Past 12 characters a name is cut to 11 and an ellipsis, never inside a character's bytes.
    struct Case {
        // The first name has exactly 12 characters and stays whole. The third has 13 letters of
        // two bytes each, so counting bytes would cut it far too early. The last shows that
        // whatever is done to "<" for display must not count towards the length.
        const char *name, *shown;
    } cases[] = {
        {"twelve.chars", "twelve.chars"},
        {"alexandra.konstantinopoulou", "alexandra.k\u2026"},
        {"\u017b\u00f3\u0142\u0107\u017b\u00f3\u0142\u0107\u017b\u00f3\u0142\u0107\u017b",
         "\u017b\u00f3\u0142\u0107\u017b\u00f3\u0142\u0107\u017b\u00f3\u0142\u2026"},
        {"<<<<<<<<<<<<<<<<<<<<", "<<<<<<<<<<<\u2026"},
    };
    for (const Case& c : cases) {
        rows.text = MyLeaderboardOverlay::MyFormatRows({entry(c.name, 5)});
        EXPECT_EQ(rows.plainText(), std::string("1.  ") + c.shown + "  5") << c.name;
    }
}
