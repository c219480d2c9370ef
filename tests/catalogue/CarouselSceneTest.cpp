// The carousels in the real main scene, driven frame by frame with touches as a player would: start,
// slow drags, flings, taps, the activity gate, day and night mode, empty design slots and the report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerData.h"
#include "catalogue/MyPlayerManager.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "presentation/MyGradientBackground.h"
#include "report/Report.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"
#include "stage/MySpinner.h"

using namespace tv;

namespace {

constexpr float kDt = 0.016666668f;
const Vec2 kCentre{384, 230}; // the main carousel's middle on a 768 x 1024 screen

struct CarouselScene : ::testing::Test {
    std::unique_ptr<Engine> engine;
    InputState input;
    MyCube* cube = nullptr;
    MyPlayerManager* main = nullptr;
    MyHorizontalScrollSnap* snap = nullptr;
    std::vector<int> changes; // selection reports of the main carousel

    void SetUp() override { Log::setConsoleLevel(LogLevel::Error); }

    void load(torvane::Edition edition, int width = 768, int height = 1024) {
        Settings::deleteAll();
        engine = std::make_unique<Engine>();
        engine->setScreenSize(width, height);
        torvane::registerScenes({edition});
        engine->loadSceneNow("MainScene");
        frames(4);
        cube = MyCube::Instance();
        ASSERT_NE(cube, nullptr);
        main = cube->myPlayerManager.get();
        snap = cube->myScrollSnapScript.get();
        ASSERT_NE(main, nullptr);
        ASSERT_NE(snap, nullptr);
        ASSERT_EQ(cube->myGameManager->myGameStatus, MyGameStatus::Intro);
        main->myPlayerDelegate_MyPlayerChanged.add(
            [this](MyPlayerManager*, int num) { changes.push_back(num); });
    }

    // One frame with the finger as it stands; a finger that has ended is lifted afterwards.
    void frame() {
        engine->frame(kDt, input);
        if (!input.touches.empty()) {
            Touch& t = input.touches.back();
            if (t.phase == TouchPhase::Ended)
                input.touches.clear();
            else {
                t.phase = TouchPhase::Stationary;
                t.deltaPosition = {0, 0};
            }
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    void down(Vec2 p) {
        input.touchSupported = true;
        input.lastPointer = tv::PointerKind::Touch;
        input.touches = {Touch{1, TouchPhase::Began, p, {0, 0}}};
        frame();
    }
    void moveTo(Vec2 p) {
        Touch& t = input.touches.back();
        t.deltaPosition = p - t.position;
        t.position = p;
        t.phase = TouchPhase::Moved;
        frame();
    }
    void up() {
        input.touches.back().phase = TouchPhase::Ended;
        frame();
    }
    /// Press at `from`, move by `dx` in `steps` equal moves, hold still `hold` frames.
    void dragBy(Vec2 from, float dx, int steps, int hold) {
        down(from);
        for (int i = 1; i <= steps; ++i)
            moveTo({from.x + dx * i / steps, from.y});
        frames(hold);
    }
    void tap(Vec2 p) {
        down(p);
        up();
    }
    /// Screen position of choice `i`'s centre.
    Vec2 choiceOnScreen(int i) {
        auto* rect = main->myBallChoices[static_cast<size_t>(i)]->gameObject().getComponent<RectTransform>();
        Vec4 r = rect->screenRect();
        return {r.x + r.z / 2, r.y + r.w / 2};
    }
    bool atRest() const {
        return !snap->myDragNotEnded && !snap->myDragInProgress && !snap->myDragEndedMoveToClosest &&
               !snap->myShouldScrollToTarget;
    }
    int runUntilRest(int limit = 600) {
        int n = 0;
        while (!atRest() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    float contentX() const { return snap->myContent->transform().localPosition().x; }
    int indexOf(const std::string& name) const {
        const auto& names = main->myPlayerData->MyPlayerNames();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    std::string shownShape() const {
        for (const auto& s : cube->mySpinner_Shapes)
            if (s && s->mySpinner && s->mySpinner->activeInHierarchy()) return s->myName;
        return "";
    }
};

} // namespace

TEST_F(CarouselScene, ProStartsOnPageZeroWithTheFirstSpinnerAndReportsNothing) {
    load(torvane::Edition::Pro);
    EXPECT_TRUE(main->MyIsStarted());
    ASSERT_EQ(main->myBallChoices.size(), 35u);
    EXPECT_EQ(main->myPlayerData->MySelectedPlayer(), "Black");
    EXPECT_EQ(main->myCurrentBallTry, 0);
    EXPECT_EQ(snap->MyNearestPage(), 0);
    EXPECT_NEAR(main->myBallChoices[0]->transform().position().x, 0, 0.5f);
    frames(30);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(shownShape(), "Standard");

    // The designer's carousels are never started in this edition: no choices, and hidden.
    for (MyPlayerManager* other : {cube->myPlayerManager_Shape.get(), cube->myPlayerManager_Color.get()}) {
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->MyIsStarted());
        EXPECT_TRUE(other->myBallChoices.empty());
        EXPECT_FALSE(other->gameObject().activeInHierarchy());
    }

    // Choices: named after their caption, blanks shown as line breaks, each with its preview model on
    // the UI layer whose rig follows the choice's turning holder.
    struct Caption {
        int index;
        const char* object;
        const char* caption;
    } captions[] = {{0, "Choice Black", "Black"},
                    {3, "Choice Metallic Rainbow", "Metallic\nRainbow"},
                    {25, "Choice Glow Pink", "Glow\nPink"}};
    for (const Caption& c : captions) {
        MyBallChoice* choice = main->myBallChoices[c.index].get();
        EXPECT_EQ(choice->gameObject().name(), c.object);
        EXPECT_EQ(choice->myBallNum, c.index);
        EXPECT_EQ(choice->myTextDescription->text, c.caption);
        GameObject* model = choice->myBall.get();
        ASSERT_NE(model, nullptr) << c.object;
        EXPECT_EQ(model->layer(), layers::byName("UI"));
        EXPECT_EQ(model->transform().parent(), &choice->myContainer->transform());
        EXPECT_EQ(model->transform().localPosition(), (Vec3{0, 0, 0}));
        auto* rig = model->getComponent<MySpinner>();
        ASSERT_NE(rig, nullptr);
        EXPECT_EQ(rig->myParent.get(), choice->myContainer.get());
        EXPECT_EQ(rig->myParentSpinAxis, MySpinner::MyParentSpinAxis::y);
        // Half a turn about its own z axis.
        EXPECT_NEAR(std::fabs(model->transform().localEulerAngles().z - 180), 0, 1e-3);
    }
    // The choice in the middle is large, its neighbours small.
    EXPECT_NEAR(main->myBallChoices[0]->transform().localScale().x, 1.2f, 1e-4);
    EXPECT_NEAR(main->myBallChoices[1]->transform().localScale().x, 0.8f, 1e-4);

    // Only choices near the screen are switched on; a jump far along is focused in its first frame.
    EXPECT_TRUE(main->myBallChoices[3]->gameObject().activeSelf());
    EXPECT_FALSE(main->myBallChoices[20]->gameObject().activeSelf());
    snap->MyMoveTo(20);
    frame();
    EXPECT_EQ(main->myCurrentBallTry, 20);
    EXPECT_EQ(changes, std::vector<int>{20});
    EXPECT_TRUE(main->myBallChoices[20]->gameObject().activeSelf());
    EXPECT_FALSE(main->myBallChoices[0]->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(main->myBallChoices[0]->myDistanceFromZero, 20 * 200.0f);
}

TEST_F(CarouselScene, PreviewsRockButAlwaysFaceTheViewer) {
    load(torvane::Edition::Pro);
    Camera* uiCamera = cube->myGameManager->myUI_Canvas->getComponent<Canvas>()->worldCamera.get();
    ASSERT_NE(uiCamera, nullptr);
    // Over two whole swings the preview turns well to both sides, but never near edge-on.
    float least = 1, mostLeft = 0, mostRight = 0;
    for (int i = 0; i < 600; ++i) {
        frame();
        GameObject* model = main->myBallChoices[0]->myBall.get();
        ASSERT_NE(model, nullptr);
        const Vec3 face = model->transform().rotation() * Vec3{0, 0, 1};
        const Vec3 view = uiCamera->transform().rotation() * Vec3{0, 0, -1};
        least = std::min(least, std::fabs(glm::dot(face, view)));
        const float turn = glm::degrees(std::asin(std::clamp(glm::cross(view, face).y, -1.0f, 1.0f)));
        mostLeft = std::min(mostLeft, turn);
        mostRight = std::max(mostRight, turn);
    }
    EXPECT_GT(least, std::cos(glm::radians(40.0f)));
    EXPECT_LT(mostLeft, -25);
    EXPECT_GT(mostRight, 25);
}

TEST_F(CarouselScene, SlowDragByOnePageSelectsTheNextSpinnerDuringTheDrag) {
    load(torvane::Edition::Pro);
    dragBy(kCentre, -200, 100, 30); // 2 pixels a frame, then held until nearly still
    // Still held: the next choice came nearest the middle and was selected on the way.
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(main->myPlayerData->MySelectedPlayer(), "Gear");
    EXPECT_EQ(cube->myCurrentCustomSpinner, 1);
    EXPECT_EQ(cube->myPreviousCurrentCustomSpinner, 1);
    EXPECT_EQ(shownShape(), "Gear");
    EXPECT_TRUE(snap->myDragInProgress);

    up();
    EXPECT_TRUE(snap->myShouldScrollToTarget); // slow: glides to the nearest page at once
    EXPECT_EQ(snap->myTarget, snap->myPositions[1]);
    runUntilRest();
    EXPECT_TRUE(atRest());
    EXPECT_NEAR(contentX(), snap->myPositions[1].x, 0.5f + 2.0f); // within the arrival distance (and drift)
    EXPECT_EQ(snap->MyNearestPage(), 1);
    EXPECT_EQ(changes, std::vector<int>{1});

    // The focused preview was rebuilt from the description; the big spinner wears its colours.
    GameObject* preview = main->myBallChoices[1]->myBall.get();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->activeInHierarchy());
}

TEST_F(CarouselScene, FlingCoastsThenGlidesOnceSlowAndReportsEachChoiceOnTheWay) {
    load(torvane::Edition::Pro);
    dragBy(kCentre, -300, 3, 0); // 100 pixels a frame
    up();
    EXPECT_FALSE(snap->myShouldScrollToTarget); // coasting: no target while fast
    EXPECT_GE(snap->myVelocity, 10);
    // Coast until a target is chosen; at that moment the scroll view has slowed under 10.
    int n = 0;
    while (!snap->myShouldScrollToTarget && n < 600) {
        frame();
        ++n;
    }
    ASSERT_TRUE(snap->myShouldScrollToTarget);
    EXPECT_LT(std::fabs(snap->myScrollRect->velocity().x), 10);
    runUntilRest();
    int page = snap->MyNearestPage();
    EXPECT_GE(page, 3);
    EXPECT_NEAR(contentX(), snap->myPositions[page].x, 2.5f);
    // Every choice passed on the way was reported in turn, ending on the page shown.
    ASSERT_FALSE(changes.empty());
    for (size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i], static_cast<int>(i) + 1);
    EXPECT_EQ(changes.back(), page);
    EXPECT_EQ(main->myCurrentBallTry, page);
}

TEST_F(CarouselScene, TapOnANeighbourGlidesAndTapsWhileMovingAreIgnored) {
    load(torvane::Edition::Pro);
    tap(choiceOnScreen(1));
    EXPECT_TRUE(snap->myShouldScrollToTarget);
    EXPECT_EQ(snap->myTarget, snap->myPositions[1]);
    frames(5);
    // A tap during the glide does not turn it round.
    ASSERT_FALSE(atRest());
    tap(choiceOnScreen(0));
    EXPECT_EQ(snap->myTarget, snap->myPositions[1]);
    runUntilRest();
    EXPECT_EQ(snap->MyNearestPage(), 1);
    EXPECT_EQ(changes, std::vector<int>{1});

    // A tap during a fling is ignored too; at rest the next tap is taken.
    dragBy(choiceOnScreen(1), -300, 3, 0);
    up();
    frames(2);
    ASSERT_GE(snap->myVelocity, 10);
    Vec2 neighbour = choiceOnScreen(std::max(0, snap->MyNearestPage() - 1));
    tap(neighbour);
    EXPECT_FALSE(snap->myShouldScrollToTarget &&
                 snap->myTarget == snap->myPositions[snap->MyNearestPage() - 1]);
    runUntilRest();
    int page = snap->MyNearestPage();
    tap(choiceOnScreen(page + 1));
    runUntilRest();
    EXPECT_EQ(snap->MyNearestPage(), page + 1);
    EXPECT_EQ(main->myCurrentBallTry, page + 1);
}

TEST_F(CarouselScene, OnlyTheIntroScreenLetsTheMainCarouselReact) {
    load(torvane::Edition::Pro);
    MyGameManager* gm = cube->myGameManager.get();
    gm->MyChangeStatus(MyGameStatus::Playing, false);
    frames(2);
    EXPECT_FALSE(cube->MyScrollSnapShouldBeActive(snap));
    // Content moved by hand while the gate is closed: no focus, no scaling, no glide.
    snap->myContent->transform().setLocalPosition(snap->myPositions[2]);
    snap->MyScrollTo(4);
    frames(20);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(main->myCurrentBallTry, 0);
    EXPECT_EQ(snap->myContent->transform().localPosition(), snap->myPositions[2]);
    EXPECT_NEAR(main->myBallChoices[0]->transform().localScale().x, 1.2f, 1e-4);

    // The customise status opens the designer's carousels only, which this edition never starts.
    gm->myGameStatus = MyGameStatus::Customize;
    EXPECT_FALSE(cube->MyScrollSnapShouldBeActive(snap));
    EXPECT_TRUE(cube->MyScrollSnapShouldBeActive(cube->myScrollSnapScript_Color.get()));
    cube->myCustomizeType = MyCube::MyCustomizeType::Shape;
    EXPECT_TRUE(cube->MyScrollSnapShouldBeActive(cube->myScrollSnapScript_Shape.get()));
    EXPECT_FALSE(cube->MyScrollSnapShouldBeActive(cube->myScrollSnapScript_Color.get()));
    EXPECT_FALSE(cube->MyScrollSnapShouldBeActive(nullptr));

    gm->MyChangeStatus(MyGameStatus::Intro, false);
    frames(3);
    EXPECT_EQ(changes.front(), 2); // the content stood at page 2 and now reacts
}

TEST_F(CarouselScene, GlowingChoiceTurnsNightModeOnAndAPlainOneTurnsItOff) {
    load(torvane::Edition::Pro);
    MyGameManager* gm = cube->myGameManager.get();
    auto* bg = cube->myBG->getComponent<MyGradientBackground>();
    auto* bgRenderer = cube->myBG->getComponent<MeshRenderer>();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bgRenderer->material, bg->myMaterial_Normal);

    struct Step {
        const char* name;
        bool dark;
        float light;
        const char* shape;
    } steps[] = {{"Glow White", true, 0.25f, "Standard"},
                 {"Black", false, 1.25f, "Standard"},
                 {"LED Red", true, 0.25f, "LED"},
                 {"Gold", false, 1.25f, "Duo"}};
    for (const Step& s : steps) {
        int index = indexOf(s.name);
        ASSERT_LT(index, 35) << s.name;
        GameObject* oldPreview = main->myBallChoices[index]->myBall.get();
        gm->myDirectionalLight_UI->intensity = 0.9f; // night mode keeps it, day mode sets 1.25
        snap->MyMoveTo(index);
        frames(2);
        EXPECT_EQ(main->myPlayerData->MySelectedPlayer(), s.name);
        EXPECT_EQ(gm->myDarkMode, s.dark) << s.name;
        EXPECT_FLOAT_EQ(gm->myDirectionalLight->intensity, s.light) << s.name;
        EXPECT_FLOAT_EQ(gm->myDirectionalLight_UI->intensity, s.dark ? 0.9f : 1.25f) << s.name;
        EXPECT_EQ(bgRenderer->material, s.dark ? bg->myMaterial_DarkMode : bg->myMaterial_Normal) << s.name;
        EXPECT_EQ(shownShape(), s.shape) << s.name;
        EXPECT_TRUE(Camera::main()->allowHDR);
        // The focused choice got a fresh preview; the old one is gone.
        EXPECT_NE(main->myBallChoices[index]->myBall.get(), nullptr);
        EXPECT_NE(main->myBallChoices[index]->myBall.get(), oldPreview) << s.name;
    }
}

TEST_F(CarouselScene, DesignerEmptySlotKeepsTheBigSpinnerAndTheLastRealSlot) {
    load(torvane::Edition::Designer);
    ASSERT_EQ(main->myBallChoices.size(), 20u);
    ASSERT_NE(cube->myPlayerManager_Shape.get(), nullptr);
    EXPECT_TRUE(cube->myPlayerManager_Shape->MyIsStarted());
    EXPECT_TRUE(cube->myPlayerManager_Color->MyIsStarted());
    EXPECT_EQ(cube->myPlayerManager_Shape->myBallChoices.size(), 10u);
    EXPECT_EQ(cube->myPlayerManager_Color->myBallChoices.size(), 25u);
    EXPECT_FALSE(cube->MyScrollSnapShouldBeActive(cube->myScrollSnapScript_Shape.get()));
    // A colour choice shows a swatch in the colour's material.
    auto* swatch = cube->myPlayerManager_Color->myBallChoices[2]->myBall->getComponent<MeshRenderer>();
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->material, cube->mySpinner_Colors[2]->myMaterial);

    snap->MyMoveTo(3); // "Custom 4", a ready design
    frames(2);
    EXPECT_EQ(cube->myPreviousCurrentCustomSpinner, 3);
    const std::string shapeOfSlot4 = shownShape();
    const bool dark = cube->myGameManager->myDarkMode;

    snap->MyMoveTo(4); // "Custom 5", an empty slot
    frames(2);
    EXPECT_EQ(main->myPlayerData->MySelectedPlayer(), "Custom 5");
    EXPECT_EQ(cube->myCurrentCustomSpinner, 4);
    EXPECT_EQ(cube->myPreviousCurrentCustomSpinner, 3);
    EXPECT_EQ(shownShape(), shapeOfSlot4);
    EXPECT_EQ(cube->myGameManager->myDarkMode, dark);
    // Its preview is the empty-slot model.
    GameObject* preview = main->myBallChoices[4]->myBall.get();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->name(), cube->mySpinner_None->name());
}

TEST_F(CarouselScene, ReportGivesEachCarouselAndTheLights) {
    load(torvane::Edition::Pro, 384, 512);
    snap->MyMoveTo(2);
    frames(2);
    nlohmann::json r = torvane::buildReport();
    const auto& m = r["carousels"]["main"];
    EXPECT_EQ(m["started"], true);
    EXPECT_EQ(m["count"], 35);
    EXPECT_EQ(m["page"], 2);
    EXPECT_EQ(m["myCurrentBallTry"], 2);
    EXPECT_EQ(m["mySelectedPlayer"], "Shuriken");
    EXPECT_NEAR(m["pageWidth"].get<float>(), 100, 1e-3); // half-size screen: half-size pages
    EXPECT_NEAR(m["center"][0].get<float>(), 192, 1e-3);
    EXPECT_NEAR(m["center"][1].get<float>(), 115, 1e-3);
    EXPECT_EQ(r["carousels"]["shape"]["started"], false);
    EXPECT_EQ(r["carousels"]["color"]["count"], 0);
    EXPECT_EQ(r["MyCube"]["myPreviousCurrentCustomSpinner"], 2);
    EXPECT_EQ(r["MyCube"]["shownShape"], "Shuriken");
    EXPECT_FLOAT_EQ(r["MyGameManager"]["lights"]["myDirectionalLight"].get<float>(), 1.25f);
    EXPECT_FLOAT_EQ(r["MyGameManager"]["lights"]["myDirectionalLight_UI"].get<float>(), 1.25f);
    EXPECT_EQ(r["MyGameManager"]["myGameStatus"], "Intro"); // merged beside the game manager's own keys
}

// A stored list far longer than the twenty slots: every name has its page, but only the choices near the
// page in view are built, so start-up and frames do not grow with the list.
TEST_F(CarouselScene, ALongStoredListBuildsOnlyTheChoicesNearTheView) {
    constexpr int kDesigns = 3000;
    std::vector<MySpinner_Properties> designs;
    for (int i = 0; i < kDesigns; ++i) {
        MySpinner_Properties p;
        p.myName = "Design " + std::to_string(i);
        p.myName_Shape = i % 2 ? "Gear" : "Standard";
        p.myName_Color_Main = p.myName_Color_Thumb = p.myName_Color_Weights = "Red";
        designs.push_back(p);
    }
    Settings::deleteAll();
    Settings::setString(MyCube::kCustomSpinnerPropertiesKey, MyCube::MySerialize(designs));
    engine = std::make_unique<Engine>();
    torvane::registerScenes({torvane::Edition::Designer});
    engine->loadSceneNow("MainScene");
    frames(4);
    cube = MyCube::Instance();
    ASSERT_NE(cube, nullptr);
    main = cube->myPlayerManager.get();
    snap = cube->myScrollSnapScript.get();
    ASSERT_EQ(main->myBallChoices.size(), static_cast<size_t>(kDesigns));
    ASSERT_EQ(snap->myNumberOfScreens, kDesigns);
    auto built = [&] {
        return std::count_if(main->myBallChoices.begin(), main->myBallChoices.end(),
                             [](const Ref<MyBallChoice>& c) { return static_cast<bool>(c); });
    };
    EXPECT_EQ(built(), MyPlayerManager::kBuildReach + 1);
    EXPECT_TRUE(main->myBallChoices[0]);
    EXPECT_FALSE(main->myBallChoices[kDesigns - 1]);

    // A jump far along builds the choices there, lets go of those far behind, and selects as before.
    snap->MyMoveTo(2000);
    frames(2);
    EXPECT_EQ(main->myCurrentBallTry, 2000);
    EXPECT_EQ(cube->myCurrentCustomSpinner, 2000);
    ASSERT_TRUE(main->myBallChoices[2000]);
    EXPECT_TRUE(main->myBallChoices[2000]->gameObject().activeSelf());
    EXPECT_EQ(main->myBallChoices[2000]->gameObject().name(), "Choice Design 2000");
    EXPECT_NEAR(main->myBallChoices[2000]->transform().position().x, 0, 0.5f);
    EXPECT_NE(main->myBallChoices[2000]->myBall.get(), nullptr);
    EXPECT_FALSE(main->myBallChoices[0]);
    EXPECT_EQ(built(), 2 * MyPlayerManager::kBuildReach + 1);

    // Gliding page by page keeps the built choices within reach of the view.
    for (int page = 2001; page <= 2030; ++page) {
        snap->MyMoveTo(page);
        frame();
        EXPECT_EQ(main->myCurrentBallTry, page);
    }
    EXPECT_LE(built(), 2 * MyPlayerManager::kKeepReach + 1);
    EXPECT_TRUE(main->myBallChoices[2030 + MyPlayerManager::kBuildReach]);
    EXPECT_FALSE(main->myBallChoices[2030 - MyPlayerManager::kKeepReach - 1]);
}

TEST(ChoiceCaption, AStoredNameIsShownAsWrittenNeverAsMarkup) {
    // A design's name comes from the settings store: its blanks become line breaks and nothing in it
    // reads as a tag.
    Text caption;
    caption.text = MyPlayerManager::MyCaptionForName("<size=80>Big</size> <b>one");
    EXPECT_EQ(caption.plainText(), "<size=80>Big</size>\n<b>one");
    EXPECT_EQ(caption.text.find("<size"), std::string::npos);
    EXPECT_EQ(caption.text.find("<b>"), std::string::npos);
}
