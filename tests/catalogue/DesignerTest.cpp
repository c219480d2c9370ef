// The designer in the real main scene of the designer edition: opening on a slot, the pages and their
// controls, editing through the shape and colour carousels, save, cancel, and the randomiser.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerData.h"
#include "catalogue/MyPlayerManager.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyGradientBackground.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"
#include "stage/MySpinner.h"

using namespace tv;
using Page = MyCube::MyCustomizeType;

namespace {

// Every frame steps by the same sixtieth of a second, so waits written as frame counts cover a
// fixed stretch of game time: frames(3) is about 0.05 s on a fast or a slow machine.
constexpr float kDt = 0.016666668f;

// Each test starts from cleared settings, a fixed random seed and a freshly loaded scene standing
// at the intro. The helpers act through the scene's own buttons and carousels, and the tests then
// read the state of `cube` and `gm`. Both are plain pointers into the scene and own nothing.
struct Designer : ::testing::Test {
    std::unique_ptr<Engine> engine;
    InputState input;
    MyCube* cube = nullptr;
    MyGameManager* gm = nullptr;

    // The settings are cleared and the random source seeded before the engine exists, so loading
    // the scene can't pick up what an earlier test left. A fatal assertion in here keeps the test
    // body from running at all.
    void SetUp() override {
        Log::setConsoleLevel(LogLevel::Error);
        Settings::deleteAll();
        Random::global().seed(1);
        engine = std::make_unique<Engine>();
        engine->setScreenSize(768, 1024);
        torvane::registerScenes({torvane::Edition::Designer});
        engine->loadSceneNow("MainScene");
        frames(4);
        cube = MyCube::Instance();
        ASSERT_NE(cube, nullptr);
        gm = cube->myGameManager.get();
        ASSERT_NE(gm, nullptr);
        ASSERT_EQ(gm->myGameStatus, MyGameStatus::Intro);
        MyGameManager::reviewPromptOverride = [] { return false; };
    }
    // The override is a static of MyGameManager and outlives the fixture. Without this, later
    // tests in the same process would still get the lambda set above.
    void TearDown() override { MyGameManager::reviewPromptOverride = nullptr; }

    // No test here changes `input`, so these frames run with no touch or key; all actions come
    // from direct calls between frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(kDt, input);
    }
    /// Clicks the on-screen control named `name` as the event system does.
    void click(const std::string& name) {
        GameObject* object = GameObject::find(name);
        // A fatal assertion in a helper ends only that helper. The calling test runs on, so one
        // missing name can be followed by further failures in the test itself.
        ASSERT_NE(object, nullptr) << name;
        object->getComponent<Button>()->click();
    }
    /// Focuses slot `num` of the main carousel and lets it select it.
    void focusSlot(int num) {
        // The move alone does not select. The frames after it let the carousel settle and pass its
        // page on to the cube, which the last line of the helper checks.
        cube->myScrollSnapScript->MyMoveTo(num);
        frames(3);
        ASSERT_EQ(cube->myCurrentCustomSpinner, num);
    }
    /// Moves a designer carousel to choice `num` and lets it select it.
    void pick(MyHorizontalScrollSnap* scroller, int num) {
        // Unlike focusSlot, this does not check that the choice was taken, so the caller has to.
        // `num` usually comes from shapeIndex or colorIndex, which give -1 for a name their table
        // lacks.
        scroller->MyMoveTo(num);
        frames(3);
    }
    // The slot is focused first because Customize opens the designer on whichever slot has the
    // focus at the click.
    void openDesignerOn(int slot) {
        focusSlot(slot);
        click("Customize");
        frames(2);
        ASSERT_EQ(gm->myGameStatus, MyGameStatus::Customize);
    }
    // Slots count from zero, so slot(4) is "Custom 5". This is the stored description, not the
    // design being edited, which is in myTempCustomSpinnerProperties. The access has no bounds
    // check and needs the list to be there.
    const MySpinner_Properties& slot(int num) const {
        return (*cube->mySpinnerProperties_Custom)[static_cast<size_t>(num)];
    }
    // The position in the colour table is also the page number in the colour carousel, so the
    // result can go to pick or be compared with MyNearestPage.
    int colorIndex(const std::string& name) const {
        for (size_t i = 0; i < cube->mySpinner_Colors.size(); ++i)
            if (cube->mySpinner_Colors[i]->myName == name) return static_cast<int>(i);
        return -1;
    }
    // The same lookup for shapes: the table position doubles as the page number of the shape
    // carousel.
    int shapeIndex(const std::string& name) const {
        for (size_t i = 0; i < cube->mySpinner_Shapes.size(); ++i)
            if (cube->mySpinner_Shapes[i]->myName == name) return static_cast<int>(i);
        return -1;
    }
    // Gives the name of the first model that is active along with all its parents, or an empty
    // name when none is showing.
    std::string shownShape() const {
        for (const auto& s : cube->mySpinner_Shapes)
            if (s->mySpinner->activeInHierarchy()) return s->myName;
        return "";
    }
    // Compares where the panel is headed with its place on the screen, not where it is drawn now.
    // A panel therefore counts as in right after the click that calls it, with no frames run. A
    // group without a bottom panel, or an inactive one, counts as out.
    static bool panelIsIn(const MyAnimations* group) {
        const MyAnimate* panel = group->myAnimate_Bottom.get();
        return panel && group->gameObject().activeInHierarchy() &&
               panel->myTargetPosition == panel->myPosition;
    }
    static bool usable(const Ref<GameObject>& control) {
        return control->getComponent<Button>()->interactable();
    }
    // The carousel scrolls by moving its content, so this x equals myPositions[page].x once it
    // stands exactly on that page.
    float colorContentX() const {
        return cube->myScrollSnapScript_Color->myContent->transform().localPosition().x;
    }
};

} // namespace

TEST_F(Designer, OpeningOnAnEmptySlotShowsABlackStandardAndSaveMakesItARealDesign) {
    openDesignerOn(4); // "Custom 5", empty
    EXPECT_EQ(cube->myCurrentCustomSpinner, 4);
    EXPECT_EQ(cube->myCustomizeType, Page::Shape);
    // Opening replaces the missing shape with Standard and keeps the slot's name, so the designer
    // has a model to show from the start.
    EXPECT_EQ(cube->myTempCustomSpinnerProperties,
              cube->MyNewSpinnerProperty("Custom 5", "Standard", "Black", "Black", "Black", false));
    EXPECT_EQ(shownShape(), "Standard");
    EXPECT_FALSE(gm->myDarkMode);
    // The carousel's page and the selected player behind it are separate state; both have to agree
    // with the design.
    EXPECT_EQ(cube->myScrollSnapScript_Shape->MyNearestPage(), shapeIndex("Standard"));
    EXPECT_EQ(cube->myPlayerManager_Shape->myPlayerData->MySelectedPlayer(), "Standard");
    EXPECT_TRUE(panelIsIn(cube->myAnimations_CustomizeUI_Shape.get()));
    EXPECT_FALSE(panelIsIn(cube->myAnimations_CustomizeUI_Color.get()));

    pick(cube->myScrollSnapScript_Shape.get(), shapeIndex("Bat"));
    EXPECT_EQ(shownShape(), "Bat");
    EXPECT_TRUE(slot(4).MyIsNone()); // only the design in progress changed

    click("Customize_Save");
    EXPECT_EQ(slot(4), cube->MyNewSpinnerProperty("Custom 5", "Bat", "Black", "Black", "Black", false));
    EXPECT_EQ(gm->myGameStatus, MyGameStatus::RateFromSave); // never rated
    // The slot's preview in the main carousel is rebuilt as the saved shape.
    frames(1);
    const MyBallChoice* choice = cube->myPlayerManager->myBallChoices[4].get();
    ASSERT_TRUE(choice->myBall);
    EXPECT_EQ(choice->myBall->name(), cube->mySpinner_Bat->name());
    EXPECT_FALSE(panelIsIn(cube->myAnimations_CustomizeUI_Shape.get()));
}

TEST_F(Designer, SaveGoesStraightBackToTheIntroOnceTheAppWasRated) {
    gm->myAppWasRated = true;
    openDesignerOn(1);
    pick(cube->myScrollSnapScript_Shape.get(), shapeIndex("Duo"));
    click("Customize_Save");
    EXPECT_EQ(gm->myGameStatus, MyGameStatus::Intro);
    // Only the shape was picked, so the three colours are those the slot held before.
    EXPECT_EQ(slot(1), cube->MyNewSpinnerProperty("Custom 2", "Duo", "Aluminum", "Aluminum", "Gold", false));
}

TEST_F(Designer, CancelOnAnEmptySlotShowsTheLastRealDesignAgain) {
    // Slot 3 is focused first to make the LED the last real design, the one that cancelling on an
    // empty slot has to come back to.
    focusSlot(3); // "Custom 4", LED: night
    ASSERT_TRUE(gm->myDarkMode);
    openDesignerOn(4);
    ASSERT_EQ(shownShape(), "Standard");
    ASSERT_FALSE(gm->myDarkMode);
    pick(cube->myScrollSnapScript_Shape.get(), shapeIndex("Gear"));

    click("Customize_Cancel");
    EXPECT_EQ(gm->myGameStatus, MyGameStatus::Intro);
    // The focus returns to slot 3 instead of staying on slot 4, which is still empty and has no
    // model to show.
    EXPECT_EQ(cube->myCurrentCustomSpinner, 3);
    EXPECT_TRUE(slot(4).MyIsNone());
    EXPECT_EQ(shownShape(), "LED");
    EXPECT_TRUE(gm->myDarkMode);
    EXPECT_EQ(cube->myTempCustomSpinnerProperties.myName_Shape, "Gear"); // kept until the next opening
}

TEST_F(Designer, NightModeFollowsTheDesignWhileEditing) {
    openDesignerOn(3); // "Custom 4": LED with flat colours
    const MyGradientBackground* bg = cube->myBG->getComponent<MyGradientBackground>();
    // Reads the material anew at each call, because switching between day and night swaps it on
    // the quad.
    auto bgMaterial = [&] { return bg->myQuad->getComponent<MeshRenderer>()->material; };
    EXPECT_TRUE(gm->myDarkMode);
    EXPECT_FLOAT_EQ(gm->myDirectionalLight->intensity, 0.25f);
    EXPECT_EQ(bgMaterial(), bg->myMaterial_DarkMode);

    // 0.6 is neither the night nor the day value, so the 1.25 expected below can only come from
    // the switch to day writing this light too.
    gm->myDirectionalLight_UI->intensity = 0.6f;
    pick(cube->myScrollSnapScript_Shape.get(), shapeIndex("Gear"));
    EXPECT_EQ(shownShape(), "Gear");
    EXPECT_FALSE(gm->myDarkMode);
    EXPECT_FLOAT_EQ(gm->myDirectionalLight->intensity, 1.25f);
    EXPECT_FLOAT_EQ(gm->myDirectionalLight_UI->intensity, 1.25f);
    EXPECT_EQ(bgMaterial(), bg->myMaterial_Normal);

    // A glowing body colour brings the night back.
    click("Customize_Color1");
    pick(cube->myScrollSnapScript_Color.get(), colorIndex("Glow Green"));
    EXPECT_EQ(cube->myTempCustomSpinnerProperties.myName_Color_Main, "Glow Green");
    // The shape is still Gear, which showed by day a moment ago, so the body colour alone brought
    // the change.
    EXPECT_TRUE(gm->myDarkMode);
}

TEST_F(Designer, EachColourPageEditsOnlyItsPartAndJumpsToItsColour) {
    openDesignerOn(0); // "Custom 1": Gear, main Blue, thumb Green, weights Rainbow
    // A copy, not a reference: the design changes below, and this has to keep its state at
    // opening.
    const MySpinner_Properties before = cube->myTempCustomSpinnerProperties;

    click("Customize_Color2");
    frames(1);
    EXPECT_EQ(cube->myCustomizeType, Page::Color2);
    // Opening the thumb page moves the carousel to Green, the thumb's present colour, not to the
    // main colour Blue.
    EXPECT_EQ(cube->myScrollSnapScript_Color->MyNearestPage(), colorIndex("Green"));
    EXPECT_TRUE(panelIsIn(cube->myAnimations_CustomizeUI_Color.get()));
    EXPECT_FALSE(panelIsIn(cube->myAnimations_CustomizeUI_Shape.get()));
    pick(cube->myScrollSnapScript_Color.get(), colorIndex("Red"));
    MySpinner_Properties expected = before;
    expected.myName_Color_Thumb = "Red";
    EXPECT_EQ(cube->myTempCustomSpinnerProperties, expected);
    EXPECT_EQ(cube->mySpinnerForReal_Spinner->myThumbWheel_1->getComponent<MeshRenderer>()->material,
              cube->myMaterial_Red);

    // Page Color3 jumps to the weights colour in the same frame, without a glide; no panel moves.
    click("Customize_Color3");
    EXPECT_FLOAT_EQ(colorContentX(), cube->myScrollSnapScript_Color->myPositions[colorIndex("Rainbow")].x);
    // With no scroll pending, the carousel passes over no other colours on its way, which it might
    // otherwise select into the weights.
    EXPECT_FALSE(cube->myScrollSnapScript_Color->myShouldScrollToTarget);
    EXPECT_TRUE(panelIsIn(cube->myAnimations_CustomizeUI_Color.get()));
    frames(3);
    // The carousel stood on Red for the thumb until the click. Had that choice been applied to the
    // new page, the weights would now be Red instead of Rainbow.
    EXPECT_EQ(cube->myTempCustomSpinnerProperties, expected); // arriving changed nothing
    pick(cube->myScrollSnapScript_Color.get(), colorIndex("Gold"));
    expected.myName_Color_Weights = "Gold";
    EXPECT_EQ(cube->myTempCustomSpinnerProperties, expected);
    EXPECT_EQ(slot(0), before); // the slot waits for Save

    // The shape previews wear the design's colours, each keeping its shape.
    for (const auto& choice : cube->myPlayerManager_Shape->myBallChoices) {
        const MySpinner* rig = choice->myBall->getComponentInChildren<MySpinner>(true);
        ASSERT_NE(rig, nullptr);
        // A rig can be without a first thumb wheel; such a shape has nothing to compare and is
        // passed over.
        if (rig->myThumbWheel_1) {
            EXPECT_EQ(rig->myThumbWheel_1->getComponent<MeshRenderer>()->material, cube->myMaterial_Red);
        }
    }
}

// Going from Shape to Color1 and back shows both halves of the rule: opening a page disables its
// button, and leaving it enables the button again.
TEST_F(Designer, TheOpenPagesControlIsTheOnlyUnusableOne) {
    openDesignerOn(0);
    EXPECT_FALSE(usable(cube->myButton_Customize_Shape));
    EXPECT_TRUE(usable(cube->myButton_Customize_Color1));
    EXPECT_TRUE(usable(cube->myButton_Customize_Color2));
    EXPECT_TRUE(usable(cube->myButton_Customize_Color3));

    click("Customize_Color1");
    EXPECT_TRUE(usable(cube->myButton_Customize_Shape));
    EXPECT_FALSE(usable(cube->myButton_Customize_Color1));
    EXPECT_TRUE(usable(cube->myButton_Customize_Color2));
    EXPECT_TRUE(usable(cube->myButton_Customize_Color3));

    click("Customize_Color1"); // unusable: nothing happens
    click("Customize_Shape");
    EXPECT_EQ(cube->myCustomizeType, Page::Shape);
    EXPECT_FALSE(usable(cube->myButton_Customize_Shape));
    EXPECT_TRUE(usable(cube->myButton_Customize_Color1));
    EXPECT_TRUE(panelIsIn(cube->myAnimations_CustomizeUI_Shape.get()));
    EXPECT_FALSE(panelIsIn(cube->myAnimations_CustomizeUI_Color.get()));
}

// Checks the order of the draws by repeating them on a second source with the same seed. One draw
// more, fewer or out of place shifts all that follow, so any change to the sequence shows up as a
// wrong name for some seed.
TEST_F(Designer, RandomiseDrawsTypeMainThumbWeightsShapeInThatOrder) {
    openDesignerOn(0);
    const auto& colors = cube->mySpinner_Colors;
    bool sawWood = false;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        // The same draws, made by hand from a source with the same seed.
        Random expected(seed);
        // The value is dropped, but the draw has to be made: without it the main colour would be
        // taken from the first number instead of the second.
        expected.range(0, 4); // the type, which suits every colour
        const MySpinner_Color* main = colors[static_cast<size_t>(expected.range(0, 25))].get();
        const bool wood = main->myType == MySpinner_Color::MyType::Wood;
        // A wooden main colour is used for the thumb as well, without a draw. Such a seed takes
        // four draws instead of five, and the weights come from the third number instead of the
        // fourth.
        const std::string thumb =
            wood ? main->myName : colors[static_cast<size_t>(expected.range(0, 25))]->myName;
        const std::string weights = colors[static_cast<size_t>(expected.range(0, 25))]->myName;
        const std::string shape = cube->mySpinner_Shapes[static_cast<size_t>(expected.range(0, 10))]->myName;
        sawWood = sawWood || wood;

        // Seeded right before the call, with no frame in between, so that nothing else in the
        // scene can use up a number first.
        Random::global().seed(seed);
        cube->MyButtonAction_Randomize();
        const MySpinner_Properties& d = cube->myTempCustomSpinnerProperties;
        ASSERT_EQ(d.myName_Color_Main, main->myName) << seed;
        ASSERT_EQ(d.myName_Color_Thumb, thumb) << seed;
        ASSERT_EQ(d.myName_Color_Weights, weights) << seed;
        ASSERT_EQ(d.myName_Shape, shape) << seed;
        ASSERT_FALSE(d.MyIsNone());
        ASSERT_EQ(d.myName, "Custom 1");
        // The big spinner changes within the call itself; no frame has run since.
        ASSERT_EQ(shownShape(), shape);
    }
    // Makes sure the seeds reached the wooden case at least once; otherwise its shorter sequence
    // would go untested unnoticed.
    EXPECT_TRUE(sawWood);
    // The shape page follows the random shape.
    frames(3);
    EXPECT_EQ(cube->myScrollSnapScript_Shape->MyNearestPage(),
              shapeIndex(*cube->myTempCustomSpinnerProperties.myName_Shape));
    // The factory takes the thumb colour before the main one: Green is the thumb and Blue the main
    // colour here. The slot is unchanged after 300 randomised designs, since none was saved.
    EXPECT_EQ(slot(0), cube->MyNewSpinnerProperty("Custom 1", "Gear", "Green", "Blue", "Rainbow", false));
}

TEST_F(Designer, RandomiseOutsideTheDesignerChangesTheFocusedSlotAndItsPreview) {
    focusSlot(6); // "Custom 7", empty
    // Kept only to compare addresses. It must not be dereferenced after the randomiser has run, as
    // the preview it points to is replaced.
    const GameObject* oldPreview = cube->myPlayerManager->myBallChoices[6]->myBall.get();
    ASSERT_TRUE(cube->callOperation("MyButtonAction_Randomize")); // its button is on the designer only
    frames(1);
    const MySpinner_Properties& d = slot(6);
    EXPECT_FALSE(d.MyIsNone());
    EXPECT_EQ(d.myName, "Custom 7");
    EXPECT_EQ(shownShape(), *d.myName_Shape);
    const GameObject* preview = cube->myPlayerManager->myBallChoices[6]->myBall.get();
    ASSERT_NE(preview, nullptr);
    // The preview is a new object, not the old one with other colours.
    EXPECT_NE(preview, oldPreview);
    EXPECT_EQ(preview->name(), d.MyGet_Shape()->mySpinner->name());
    EXPECT_EQ(gm->myGameStatus, MyGameStatus::Intro);
}
