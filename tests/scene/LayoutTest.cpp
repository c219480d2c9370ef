// Layout of the main scene on screens of every shape: on a table of sizes from 9:21 portrait to 21:9
// landscape, every screen of both editions keeps its controls apart, on the screen, off the spinner and
// out of the swipe circle; the reference keeps its look; a resize mid-slide lands in the new layout;
// the play screen's readouts stay clear of the gauge and the leaderboard's parts apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/gl/FontLibrary.h"
#include "backend/gl/TextLayout.h"
#include "backend/sdl/WindowPlacement.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "game/MyStats.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/social.h"
#include "platform/ui.h"
#include "presentation/MyAnimate.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyToast.h"
#include "report/Report.h"
#include "scene/Scenes.h"
#include "scene/UiLayout.h"
#include "services/MyLeaderboardOverlay.h"
#include "stage/MyCube.h"

using namespace tv;

namespace {

// Edges in screen pixels with y growing upwards, so `bottom` is the smaller of the two vertical
// values.
struct Box {
    float left, bottom, right, top;
};

// screenRect() gives the lower left corner followed by width and height; the far edges are sums of
// these. The object must have a RectTransform.
Box box(const GameObject* g) {
    const Vec4 r = g->getComponent<RectTransform>()->screenRect();
    return {r.x, r.y, r.x + r.z, r.y + r.w};
}

// The comparisons are strict, so boxes that share an edge do not overlap: one ending at 100 and
// one starting at 100 are apart.
bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// Returns the first match by name, or null. Tests that dereference the result directly rely on the
// scene holding that object.
GameObject* find(const std::string& name) {
    for (auto* rect : scene::findObjectsOfType<RectTransform>(true))
        if (rect->gameObject().name() == name) return &rect->gameObject();
    return nullptr;
}

// Runs the Pro main scene at the width and height given as the test parameter. The screen size is
// set before the scene loads, so the first layout is already made for it.
struct Layout : ::testing::TestWithParam<std::pair<int, int>> {
    std::unique_ptr<Engine> engine;
    InputState input;

    void SetUp() override {
        Log::setConsoleLevel(LogLevel::Error);
        // Stored settings outlive an engine, so they are cleared before this one is created;
        // otherwise a test could start from what an earlier one saved.
        Settings::deleteAll();
        engine = std::make_unique<Engine>();
        engine->setScreenSize(GetParam().first, GetParam().second);
        torvane::registerScenes({torvane::Edition::Pro});
        engine->loadSceneNow("MainScene");
        frames(4);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(1.0f / 60, input);
    }
};

} // namespace

TEST_P(Layout, PlayReadoutsStayOnTheScreenAndClearOfTheGauge) {
    const float width = static_cast<float>(GetParam().first);
    MyGameManager* manager = MyGameManager::Instance();
    ASSERT_NE(manager, nullptr);
    manager->MyButtonAction_Play();
    // 90 frames at 1/60 s make 1.5 seconds of game time. Measuring earlier would catch the panels
    // in mid-slide.
    frames(90); // the play screen's panels have slid in
    MyCube* cube = MyCube::Instance();
    ASSERT_NE(cube, nullptr);
    const Box spins = box(&cube->myText_Spins->gameObject());
    const Box time = box(&cube->myText_Time->gameObject());
    const GameObject* gaugeObject = find("RPM Gauge");
    ASSERT_NE(gaugeObject, nullptr);
    const Box gauge = box(gaugeObject);
    for (const Box& b : {spins, time}) {
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.right, width);
        EXPECT_FALSE(overlap(b, gauge));
    }
    // The loop above compares each readout only with the gauge, so the two are compared with each
    // other here.
    EXPECT_FALSE(overlap(spins, time));
    EXPECT_LT(spins.right, time.right); // spins on the left, the time on the right
}

TEST_P(Layout, LeaderboardFitsAndItsTenRowsClearTheCloseButton) {
    const auto [width, height] = GetParam();
    MyLeaderboardOverlay::MyShow("board");
    frames(2);
    auto* overlay = scene::findObjectOfType<MyLeaderboardOverlay>();
    ASSERT_NE(overlay, nullptr);
    // A full board: five-digit scores, names up to one longer than the list shows, the player's place with
    // neighbours of long names, and more own rounds than the lines below the list hold.
    social::BoardView board;
    board.online = true;
    board.rank = 11;
    for (int i = 0; i < MyLeaderboardOverlay::kMaxRows; ++i) {
        social::Score s;
        s.userId = i == 0   ? "alexandra.konstantinopoulou"
                   : i == 1 ? "Zoë Wojciechowska"
                            : "player" + std::to_string(i);
        s.value = 99999 - i * 1111;
        s.formattedValue = std::to_string(s.value);
        s.rank = i + 1;
        board.top.push_back(s);
    }
    for (int i = 0; i < 3; ++i) {
        social::Score s = board.top[0];
        s.rank = 10 + i;
        board.around.push_back(s);
    }
    for (int i = 0; i < 6; ++i) {
        social::Score s = board.top[0];
        s.date = 1700000000 + i;
        board.mine.push_back(s);
    }
    overlay->MyFill(board);
    frames(1);
    const Box title = box(&overlay->myText_Title->gameObject());
    const Box list = box(&overlay->myText_Scores->gameObject());
    const Box mine = box(&overlay->myText_Mine->gameObject());
    const Box close = box(&overlay->myButton_Close->gameObject());
    // The panel lies on the screen with a margin all round (scaled down on low screens), and holds the
    // title, the list, the player's place and the button, one below the other.
    const Box panel = box(&overlay->myPanel->gameObject());
    EXPECT_GT(panel.left, 0);
    EXPECT_LT(panel.right, static_cast<float>(width));
    EXPECT_GT(panel.bottom, 0);
    EXPECT_LT(panel.top, static_cast<float>(height));
    for (const Box& b : {title, list, mine, close}) {
        EXPECT_GE(b.left, panel.left);
        EXPECT_LE(b.right, panel.right);
        EXPECT_LE(b.top, panel.top);
        EXPECT_GE(b.bottom, panel.bottom);
    }
    EXPECT_GE(title.bottom, list.top);
    EXPECT_GE(list.bottom, mine.top);
    EXPECT_GE(mine.bottom, close.top);

    // The rows as the renderer lays them out: one line each, every letter inside its text's rectangle, so
    // the last row ends above the close button.
    gl::FontLibrary fonts;
    if (!fonts.ok() || fonts.face("DejaVu Sans", false) < 0) GTEST_SKIP() << "DejaVu Sans is not installed";
    auto laysOut = [&](const Text& rows, const Box& at, int lines) {
        const Vec2 size = rows.gameObject().getComponent<RectTransform>()->size();
        gl::TextRequest request;
        request.text = rows.text;
        request.family = rows.font ? rows.font->family : request.family;
        request.bold = rows.font && rows.font->bold;
        request.fontSize = static_cast<float>(rows.fontSize);
        request.alignment = rows.alignment;
        request.lineSpacing = rows.lineSpacing;
        request.wrap = rows.wrap;
        request.rectSize = size;
        request.pixelsPerUnit = (at.top - at.bottom) / size.y;
        const gl::TextResult laid = gl::layoutText(fonts, request);
        if (lines > 0) {
            EXPECT_EQ(laid.lineCount, lines) << rows.text;
        }
        float inkBottom = 1e9f, inkRight = -1e9f;
        for (const gl::TextQuad& q : laid.quads) {
            inkBottom = std::min(inkBottom, q.min.y);
            inkRight = std::max(inkRight, q.max.x);
        }
        EXPECT_GE(inkBottom, 0) << "the last row reaches below its rectangle: " << rows.text;
        EXPECT_LE(inkRight, size.x) << "a row runs past the rectangle's side: " << rows.text;
        EXPECT_GT(at.bottom + inkBottom * request.pixelsPerUnit, close.top);
    };
    laysOut(*overlay->myText_Scores, list, MyLeaderboardOverlay::kMaxRows);
    laysOut(*overlay->myText_Mine, mine, MyLeaderboardOverlay::kMineLines);
    // Offline the list holds the own rounds with their dates.
    board.online = false;
    overlay->MyFill(board);
    frames(1);
    laysOut(*overlay->myText_Scores, list, 6);
    // An empty board says so in a sentence, which wraps inside the list at every width.
    overlay->MyFill(social::BoardView{});
    frames(1);
    laysOut(*overlay->myText_Scores, list, 0);
}

TEST(CameraFit, TheSpinnerScalesAsTheCanvasOnTallScreensAndKeepsItsViewOnWideOnes) {
    const Vec2 reference{768, 1024};
    // Pixels per world unit at unit distance, over the canvas's pixels per canvas unit.
    auto spinnerToCanvas = [&](int w, int h) {
        // The angle is vertical: at unit distance the camera sees a height of 2 tan(fov / 2), and
        // the screen height over that gives pixels per world unit.
        const float fov = torvane::UiLayout::MyFieldOfViewFor(60, reference, w, h);
        // The geometric mean of the width and height ratios, which is the scale of a canvas
        // matched halfway between width and height. For 540 x 960 it is the square root of 0.703 *
        // 0.9375, about 0.81.
        const float canvasScale = std::sqrt(w / reference.x * (h / reference.y));
        return h / (2 * std::tan(fov * 0.5f * math::kDeg2Rad)) / canvasScale;
    };
    const float atReference = spinnerToCanvas(768, 1024);
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 2340}, std::pair{450, 975}}) {
        // A screen narrower in shape than the reference needs a wider angle, so that the spinner
        // shrinks along with the canvas. At 540 x 960 the angle that keeps the ratio is about 67.4
        // degrees.
        EXPECT_GT(torvane::UiLayout::MyFieldOfViewFor(60, reference, w, h), 60);
        EXPECT_NEAR(spinnerToCanvas(w, h) / atReference, 1, 1e-4) << w << "x" << h;
    }
    // The reference itself and wider shapes keep exactly 60. The 0 x 0 entry requires the same
    // answer for a screen without a size, where a ratio of the sides would divide by zero.
    for (auto [w, h] : {std::pair{768, 1024}, std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{0, 0}})
        EXPECT_EQ(torvane::UiLayout::MyFieldOfViewFor(60, reference, w, h), 60) << w << "x" << h;
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Values(std::pair{768, 1024}, std::pair{540, 960}, std::pair{1080, 2340},
                                           std::pair{1280, 720}, std::pair{600, 600}));

namespace {

/// The table of screen sizes every screen is checked at; the 1366 x 768 laptop's entry is the first
/// window fitted to its usable area (a 40-pixel panel at the bottom).
std::vector<std::pair<int, int>> sizes() {
    const sdl::WindowRect laptop = sdl::firstWindowIn({0, 0, 1366, 728});
    return {{540, 960},   {768, 1024},  {1080, 2340}, {laptop.w, laptop.h}, {1000, 600},
            {1280, 720},  {1920, 1080}, {1280, 1024}, {1000, 1000},         {1600, 500},
            {2560, 1080}, {450, 1050},  {900, 1000},  {1366, 768}};
}

// `show` takes no arguments and works on the current game through its Instance() calls, so a Whole
// must be alive when it is called.
struct ShownScreen {
    const char* name;
    bool designerOnly;
    std::function<void()> show;
};

// One complete game at a fixed size. Unlike the Layout fixture it can be created inside a loop or
// a block, so a single test can go through many sizes and editions.
struct Whole {
    torvane::Edition edition;
    std::unique_ptr<Engine> engine;
    InputState input;

    Whole(torvane::Edition e, int w, int h) : edition(e) {
        Log::setConsoleLevel(LogLevel::Error);
        Settings::deleteAll();
        engine = std::make_unique<Engine>();
        engine->setScreenSize(w, h);
        torvane::registerScenes({e});
        engine->loadSceneNow("MainScene");
        frames(3);
    }
    // The override is static and would otherwise carry over into the next game.
    ~Whole() { MyGameManager::reviewPromptOverride = nullptr; }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(1.0f / 60, input);
    }
    // Passes false, where the resize test passes true to get panels that slide in.
    static void status(MyGameStatus s) { MyGameManager::Instance()->MyChangeStatus(s, false); }
};

std::vector<ShownScreen> screens() {
    return {
        {"intro", false, [] { Whole::status(MyGameStatus::Intro); }},
        {"directions", false, [] { Whole::status(MyGameStatus::Directions); }},
        {"round", false, [] { Whole::status(MyGameStatus::Playing); }},
        {"game over", false, [] { Whole::status(MyGameStatus::GameOver); }},
        {"rate", false,
         [] {
             MyGameManager::reviewPromptOverride = [] { return false; };
             Whole::status(MyGameStatus::RateFromSave);
             MyGameManager::Instance()->myUI_Rate->getComponent<MyAnimations>()->MyAnimateIn(false);
         }},
        {"leaderboard", false,
         [] {
             Whole::status(MyGameStatus::Intro);
             MyLeaderboardOverlay::MyShow("board");
         }},
        {"paused round", false,
         [] {
             Whole::status(MyGameStatus::Playing);
             MyGameManager::Instance()->MyButtonAction_Pause();
         }},
        {"settings", false,
         [] {
             Whole::status(MyGameStatus::Intro);
             MySettings::Instance()->MyButtonAction_Settings();
         }},
        {"statistics", false,
         [] {
             Whole::status(MyGameStatus::Intro);
             MyStats::Instance()->MyButtonAction_Stats();
         }},
        {"designer shape page", true, [] { Whole::status(MyGameStatus::Customize); }},
        {"designer colour page", true,
         [] {
             Whole::status(MyGameStatus::Customize);
             MyCube::Instance()->myButtonAction_Customize_Color1();
         }},
    };
}

bool overlaps(const Vec4& a, const Vec4& b) {
    // Touching edges do not count; a tenth of a pixel absorbs rounding.
    const float e = 0.1f;
    // The rectangles hold x, y, width and height. If one ends at 100, a neighbour starting at
    // 99.95 passes as touching, since 99.95 + 0.1 is above 100, while one starting at 99.8 counts
    // as an overlap.
    return a.x + e < b.x + b.z && b.x + e < a.x + a.z && a.y + e < b.y + b.w && b.y + e < a.y + a.w;
}

// Clamping the centre to the rectangle gives the rectangle's nearest point, which is the centre
// itself when that lies inside. For the reference's play button at (144, 22, 230, 80) and centre
// (384, 512), that point is (374, 102), about 410 pixels away and far outside the radius of 115.2.
bool inCircle(const Vec4& r, Vec2 centre, float radius) {
    const float nx = std::clamp(centre.x, r.x, r.x + r.z), ny = std::clamp(centre.y, r.y, r.y + r.w);
    return std::hypot(nx - centre.x, ny - centre.y) < radius;
}

std::string str(const Vec4& r) {
    std::ostringstream o;
    o << "[" << r.x << ", " << r.y << ", " << r.z << ", " << r.w << "]";
    return o.str();
}

/// Every rule of the layout on the screen shown now; returns the number of controls and texts seen.
size_t checkShownScreen(const std::string& where, int w, int h) {
    // Brings the rectangles up to date first; the measurements below would otherwise describe the
    // previous layout.
    ui::layoutAll();
    const std::vector<torvane::UiShown> shown = torvane::shownControlsAndTexts();
    const Vec4 spinner = torvane::spinnerScreenRect();
    const torvane::UiLayout* layout = torvane::UiLayout::Instance();
    EXPECT_NE(layout, nullptr);
    // The function returns a value, so GoogleTest's ASSERT macros cannot be used in it. Returning
    // 0 also fails the caller's check on the number of items.
    if (!layout) return 0;
    const Vec2 centre = layout->mySwipeCentre;
    const float radius = 0.15f * static_cast<float>(std::min(w, h)); // a circle of 30 % of the short side
    // A spinner rectangle without width would make the overlap checks against it meaningless.
    EXPECT_GT(spinner.z, 0) << where;

    // The swipe centre is where the spinner shows.
    const Vec3 pivot =
        Camera::main()->worldToScreenPoint(MyCube::Instance()->myFlipContainer->transform().position());
    // Input and picture have to agree: the centre stored for swipes must match the projected
    // position of the spinner's container to within half a pixel.
    EXPECT_NEAR(pivot.x, centre.x, 0.5f) << where;
    EXPECT_NEAR(pivot.y, centre.y, 0.5f) << where;

    for (size_t i = 0; i < shown.size(); ++i) {
        const torvane::UiShown& a = shown[i];
        const std::string what = where + ": " + a.name + " " + str(a.rect);
        // Items in a scrolling strip may lie beyond the screen's edge, so only this rule passes
        // over them; the later ones still apply.
        if (!a.scrolled) {
            EXPECT_GE(a.rect.x, -0.5f) << what << " runs off the screen";
            EXPECT_GE(a.rect.y, -0.5f) << what << " runs off the screen";
            EXPECT_LE(a.rect.x + a.rect.z, static_cast<float>(w) + 0.5f) << what << " runs off the screen";
            EXPECT_LE(a.rect.y + a.rect.w, static_cast<float>(h) + 0.5f) << what << " runs off the screen";
        }
        // Modal items may cover the spinner. For the rest, the spinner's rectangle is closed to
        // texts and controls alike, but only controls are kept out of the swipe circle.
        if (!a.modal) {
            EXPECT_FALSE(overlaps(a.rect, spinner)) << what << " is over the spinner " << str(spinner);
            if (a.control) {
                EXPECT_FALSE(inCircle(a.rect, centre, radius)) << what << " is in the swipe circle";
            }
        }
        if (!a.control) continue;
        // Starting at i + 1 compares each pair once and never an item with itself. Texts are left
        // out, since a label normally lies on its own button.
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (!shown[j].control) continue;
            EXPECT_FALSE(overlaps(a.rect, shown[j].rect))
                << what << " overlaps " << shown[j].name << " " << str(shown[j].rect);
        }
    }
    return shown.size();
}

} // namespace

TEST(LayoutTable, EveryScreenOfBothEditionsFitsEverySize) {
    for (torvane::Edition edition : {torvane::Edition::Pro, torvane::Edition::Designer})
        for (auto [w, h] : sizes()) {
            Whole game(edition, w, h);
            for (const ShownScreen& screen : screens()) {
                if (screen.designerOnly && edition != torvane::Edition::Designer) continue;
                screen.show();
                game.frames(2);
                const std::string where =
                    std::string(edition == torvane::Edition::Pro ? "pro " : "designer ") + std::to_string(w) +
                    "x" + std::to_string(h) + " " + screen.name;
                EXPECT_GT(checkShownScreen(where, w, h), 2u) << where;
                if (auto* overlay = scene::findObjectOfType<MyLeaderboardOverlay>())
                    overlay->gameObject().setActive(false);
                if (MySettings::Instance()->MyIsShown())
                    MySettings::Instance()->MyButtonAction_CloseSettings();
                if (MyStats::Instance()->MyIsShown()) MyStats::Instance()->MyButtonAction_CloseStats();
            }
        }
}

TEST(LayoutTable, AToastCoversNoShownControlOrText) {
    // The game over's share names a long path at the top, where the headline is; a save's at the bottom.
    const std::string text = "Picture saved to ~/Pictures/Torvane/2027-01-05-023848.png, text copied";
    for (auto [w, h] : sizes())
        for (auto [status, place] : {std::pair{MyGameStatus::GameOver, MyToastPlace::Top},
                                     std::pair{MyGameStatus::GameOver, MyToastPlace::Bottom},
                                     std::pair{MyGameStatus::Intro, MyToastPlace::Bottom}}) {
            Whole game(torvane::Edition::Pro, w, h);
            Whole::status(status);
            game.frames(2);
            MyToast::MyShow(text, place);
            game.frames(2);
            ui::layoutAll();
            const MyToast* toast = scene::findObjectOfType<MyToast>();
            ASSERT_NE(toast, nullptr);
            ASSERT_EQ(toast->MyShownText(), text);
            const Vec4 me = toast->gameObject().getComponent<RectTransform>()->screenRect();
            const std::string where = std::to_string(w) + "x" + std::to_string(h) + " " + str(me) +
                                      (status == MyGameStatus::GameOver ? " game over" : " intro");
            EXPECT_GE(me.x, 0) << where;
            EXPECT_LE(me.x + me.z, static_cast<float>(w)) << where;
            EXPECT_GE(me.y, 0) << where;
            EXPECT_LE(me.y + me.w, static_cast<float>(h)) << where;
            for (const torvane::UiShown& other : torvane::shownControlsAndTexts()) {
                if (other.name == "ToastText") continue;
                EXPECT_FALSE(overlaps(me, other.rect))
                    << where << " covers " << other.name << " " << str(other.rect);
            }
        }
}

TEST(LayoutTable, TheReferenceKeepsItsViewAndItsPlaces) {
    Whole game(torvane::Edition::Designer, 768, 1024);
    const torvane::UiLayout* layout = torvane::UiLayout::Instance();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->myShape, torvane::UiShape::Portrait);
    EXPECT_EQ(Camera::main()->fieldOfView, 60);
    EXPECT_EQ(Camera::main()->lensShift, Vec2(0, 0));
    EXPECT_EQ(layout->mySwipeCentre, Vec2(384, 512));
    EXPECT_EQ(MyGameManager::Instance()->myInput->MySwipeCentre(), Vec2(384, 512));
    EXPECT_EQ(game.engine->screenWidth(), 768);
    const Vec4 play = find("Play")->getComponent<RectTransform>()->screenRect();
    EXPECT_EQ(play, Vec4(144, 22, 230, 80));
    const Vec4 carousel = find("Carousel_Main")->getComponent<RectTransform>()->screenRect();
    EXPECT_EQ(carousel, Vec4(284, 115, 200, 230));
    // The help screen's swipe hint keeps its size about the spinner.
    EXPECT_EQ(find("Directions Hint")->getComponent<RectTransform>()->sizeDelta(), Vec2(560, 560));
    // The carousel's strip clips nothing on portrait screens, where the cards run to the edges.
    EXPECT_FALSE(find("Carousel_Main Strip")->getComponent<RectMask>()->enabled());
}

TEST(LayoutTable, ScreensFromOneOneUpAreLandscapeWithACanvasAtLeast768High) {
    for (auto [w, h] :
         {std::pair{1000, 1000}, std::pair{1920, 1080}, std::pair{1600, 500}, std::pair{2560, 1080}}) {
        EXPECT_EQ(torvane::UiLayout::MyShapeFor(w, h), torvane::UiShape::Landscape) << w << "x" << h;
        Whole game(torvane::Edition::Pro, w, h);
        const Canvas* canvas = scene::findObjectOfType<Canvas>();
        // The floor matters most at 1600 x 500: 768 units in 500 pixels need a scale of at most
        // about 0.65. The 0.01 allows for float rounding.
        EXPECT_GE(canvas->size().y, 768 - 0.01f) << w << "x" << h;
        EXPECT_TRUE(find("Carousel_Main Strip")->getComponent<RectMask>()->enabled());
    }
    // One pixel less in width than in height is already portrait, so the change comes exactly at
    // the square.
    EXPECT_EQ(torvane::UiLayout::MyShapeFor(999, 1000), torvane::UiShape::Portrait);
    EXPECT_EQ(torvane::UiLayout::MyCanvasMatchFor(768, 1024), 0.5f);
    // At match 0.5 the scale is the square root of (1024 / 768) * (768 / 1024) = 1, which leaves
    // the canvas 768 units high without any correction.
    EXPECT_EQ(torvane::UiLayout::MyCanvasMatchFor(1024, 768), 0.5f); // 4:3 has 768 units already
}

TEST(LayoutTable, AResizeDuringASlideLandsInTheNewLayout) {
    std::map<std::string, Vec4> expected;
    {
        // The inner block destroys this game before the next one is created, so Instance() calls
        // cannot mix the two. Only its rectangles are kept, as the goal for the resized game.
        Whole fresh(torvane::Edition::Pro, 1920, 1080);
        fresh.frames(150);
        for (const torvane::UiShown& s : torvane::shownControlsAndTexts())
            if (!s.scrolled) expected[s.name] = s.rect;
    }
    Whole game(torvane::Edition::Pro, 768, 1024);
    // The game leaves the intro first, so that returning to it with true sets the panels moving.
    MyGameManager::Instance()->MyChangeStatus(MyGameStatus::Playing, false);
    game.frames(2);
    MyGameManager::Instance()->MyChangeStatus(MyGameStatus::Intro, true);
    // 12 frames are 0.2 seconds, so the size changes during the slide. The 150 frames after it,
    // 2.5 seconds, let the slide finish in the new layout.
    game.frames(12); // the panels are on their way in
    game.engine->setScreenSize(1920, 1080);
    game.frames(150);
    ui::layoutAll();
    ASSERT_FALSE(expected.empty());
    int compared = 0;
    for (const torvane::UiShown& s : torvane::shownControlsAndTexts()) {
        // Scrolled items depend on the strip's position, and names not recorded from the fresh
        // game have nothing to be compared with.
        if (s.scrolled || !expected.count(s.name)) continue;
        const Vec4& e = expected[s.name];
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(s.rect[k], e[k], 0.5f) << s.name;
        ++compared;
    }
    // Items without a counterpart are skipped silently, so this minimum keeps the test from
    // passing with hardly anything compared.
    EXPECT_GE(compared, 10);
}

TEST(LayoutTable, TwiceThePixelsIsTheSameLayoutAtTwiceTheScale) {
    // A high-DPI display at a content scale of 2 gives the game a drawable of twice the window's pixels:
    // the canvas, the spinner and every control scale with it, so text is drawn at twice the pixel size
    // (crisp) and the screen looks as it does at 1x.
    for (auto [w, h] : {std::pair{768, 1024}, std::pair{540, 960}, std::pair{1280, 720}}) {
        std::map<std::string, Vec4> at1;
        Vec2 centre1;
        float scale1 = 0;
        {
            Whole game(torvane::Edition::Pro, w, h);
            ui::layoutAll();
            std::map<std::string, int> seen;
            for (const torvane::UiShown& s : torvane::shownControlsAndTexts())
                if (++seen[s.name] == 1)
                    at1[s.name] = s.rect;
                else
                    at1.erase(s.name); // a repeated name (the carousel's captions) says not which one
            centre1 = torvane::UiLayout::Instance()->mySwipeCentre;
            scale1 = scene::findObjectOfType<Canvas>()->scaleFactor();
        }
        Whole game(torvane::Edition::Pro, 2 * w, 2 * h);
        ui::layoutAll();
        const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at 2x";
        EXPECT_FLOAT_EQ(scene::findObjectOfType<Canvas>()->scaleFactor(), 2 * scale1) << where;
        EXPECT_NEAR(torvane::UiLayout::Instance()->mySwipeCentre.x, 2 * centre1.x, 0.5f) << where;
        EXPECT_NEAR(torvane::UiLayout::Instance()->mySwipeCentre.y, 2 * centre1.y, 0.5f) << where;
        int compared = 0;
        for (const torvane::UiShown& s : torvane::shownControlsAndTexts()) {
            if (!at1.count(s.name)) continue;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(s.rect[k], 2 * at1[s.name][k], 1.0f) << where << " " << s.name;
            ++compared;
        }
        EXPECT_GE(compared, 10) << where;
    }
}

TEST(LayoutTable, TheReportListsShownRectsAndTheSwipeCentre) {
    Whole game(torvane::Edition::Pro, 1920, 1080);
    const nlohmann::json report = torvane::buildReport();
    // The report is const, and reading a missing key from a const nlohmann object is undefined, so
    // the key's presence is asserted first.
    ASSERT_TRUE(report.contains("rects"));
    const Vec4 play = find("Play")->getComponent<RectTransform>()->screenRect();
    // A rectangle is reported as an array of x, y, width and height, in the order screenRect()
    // gives them.
    EXPECT_EQ(report["rects"]["Play"], nlohmann::json({play.x, play.y, play.z, play.w}));
    EXPECT_FALSE(report["rects"].contains("EndGame")); // the play screen is out
    const Vec2 centre = torvane::UiLayout::Instance()->mySwipeCentre;
    EXPECT_EQ(report["swipeCentre"], nlohmann::json({centre.x, centre.y}));
    EXPECT_EQ(report["spinner"].size(), 4u);
}
