// Showing a description on the big spinner: its shape and rig, day and night mode, and the current
// description in and out of the designer.
#include "catalogue/MyPlayerManager.h"
#include "presentation/MyGradientBackground.h"
#include "stage/StageFixture.h"

using stage_test::StageScene;
using torvane::Edition;

namespace {

// Counts the models switched on themselves, whatever the state of their parents. A correctly
// styled spinner gives 1: a result of 2 means an old model was left on, and 0 that the old one
// went off with none in its place.
int activeModels(const MyCube& cube) {
    int n = 0;
    for (const auto& s : cube.mySpinner_Shapes)
        n += s->mySpinner->activeSelf() ? 1 : 0;
    return n;
}

} // namespace

// The steps build on each other: night, day, night again, then two descriptions that must change
// nothing. The last two prove something only because the LED and night mode are already in place,
// so the order matters.
TEST(Styling, TheBigSpinnerTakesTheShapeRigAndDayOrNightMode) {
    StageScene s(Edition::Pro);
    auto& camera = tv::GameObject::create("Main Camera");
    // The tag marks this as the main camera, the one whose HDR setting the styling switches on for
    // the night.
    camera.setTag("MainCamera");
    camera.addComponent<tv::Camera>();
    s.frames(1);
    MyCube& cube = s.cube();
    MyGameManager& gm = s.manager();
    // The indices used below are fixed places in the Pro edition's default list; reordering those
    // defaults breaks this test.
    const auto& list = *cube.mySpinnerProperties_Custom;
    ASSERT_TRUE(cube.myBG);
    const MyGradientBackground& bg = *cube.myBG->getComponent<MyGradientBackground>();
    auto bgMaterial = [&] { return bg.myQuad->getComponent<tv::MeshRenderer>()->material; };

    // 0.7 is neither the night nor the day intensity, so finding it again after the switch proves
    // the light was not written.
    gm.myDirectionalLight_UI->intensity = 0.7f;
    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(), list[18]); // Glow White, Standard
    EXPECT_FLOAT_EQ(gm.myDirectionalLight->intensity, 0.25f);
    EXPECT_FLOAT_EQ(gm.myDirectionalLight_UI->intensity, 0.7f); // kept at night
    EXPECT_TRUE(gm.myDarkMode);
    EXPECT_EQ(bgMaterial(), bg.myMaterial_DarkMode);
    EXPECT_TRUE(camera.getComponent<tv::Camera>()->allowHDR);

    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(), list[4]); // Wheel, flat and gold
    EXPECT_FLOAT_EQ(gm.myDirectionalLight->intensity, 1.25f);
    EXPECT_FLOAT_EQ(gm.myDirectionalLight_UI->intensity, 1.25f);
    EXPECT_FALSE(gm.myDarkMode);
    EXPECT_EQ(bgMaterial(), bg.myMaterial_Normal);
    EXPECT_TRUE(cube.mySpinner_Wheel->activeSelf());
    EXPECT_EQ(activeModels(cube), 1);
    // The rig in use has to move along with the model. Otherwise later colours would go to a model
    // that is not shown.
    EXPECT_EQ(&cube.mySpinnerForReal_Spinner->gameObject(), cube.mySpinner_Wheel.get());
    EXPECT_EQ(cube.mySpinnerForReal_Spinner->myWeight_1->getComponent<tv::MeshRenderer>()->material,
              cube.myMaterial_Gold);

    // The LED shape is night mode with flat colours.
    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(), list[27]);
    EXPECT_TRUE(gm.myDarkMode);
    EXPECT_TRUE(cube.mySpinner_LED->activeSelf());

    // An empty slot leaves lights, background, dark flag and the shown model as they were.
    const MySpinner_Properties slot =
        cube.MyNewSpinnerProperty("Custom 5", "None", "Black", "Black", "Black", false);
    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(), slot);
    EXPECT_TRUE(gm.myDarkMode);
    EXPECT_FLOAT_EQ(gm.myDirectionalLight->intensity, 0.25f);
    EXPECT_TRUE(cube.mySpinner_LED->activeSelf());
    EXPECT_FALSE(cube.mySpinner_None->activeSelf());
    // The rig stays on the LED too, so the shown model and the coloured one remain the same.
    EXPECT_EQ(&cube.mySpinnerForReal_Spinner->gameObject(), cube.mySpinner_LED.get());

    // A shape the table lacks keeps the model shown.
    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(),
                                      cube.MyNewSpinnerProperty("x", "Star", "Red", "Red", "Red", false));
    EXPECT_TRUE(cube.mySpinner_LED->activeSelf());
    // Still one model on, so the old one is not switched off before the new shape has been found.
    EXPECT_EQ(activeModels(cube), 1);
}

TEST(Styling, ThePreviewOfAModelTakesOnlyItsColours) {
    StageScene s(Edition::Pro);
    s.frames(1);
    MyCube& cube = s.cube();
    // A copy of the model stands in for a carousel preview: it is not mySpinnerForReal, and that
    // is what limits the styling to colours.
    tv::GameObject& preview = tv::GameObject::instantiate(*cube.mySpinner_Bat);
    preview.setActive(true);
    // Remembered because a glowing colour on the big spinner turns on the night; on a preview it
    // must leave the mode alone.
    const bool dark = s.manager().myDarkMode;
    cube.MyStyleSpinnerForDescription(&preview, cube.mySpinnerProperties_Custom->at(19)); // Glow Red
    const MySpinner& rig = *preview.getComponent<MySpinner>();
    EXPECT_EQ(rig.myMainPiece_1->getComponent<tv::MeshRenderer>()->material, cube.myMaterial_Glow_Red);
    EXPECT_EQ(s.manager().myDarkMode, dark);
    EXPECT_EQ(&cube.mySpinnerForReal_Spinner->gameObject(), cube.mySpinner_Standard.get());
}

// Compares addresses, not contents: the caller gets the stored slot or the design in progress
// itself, not a copy.
TEST(Styling, TheCurrentDescriptionIsTheDesignInTheDesignerAndTheSlotElsewhere) {
    StageScene s(Edition::Designer);
    s.frames(3);
    MyCube& cube = s.cube();
    cube.myCurrentCustomSpinner = 2;
    EXPECT_EQ(cube.MyCurrentCustomSpinnerProperty(), &cube.mySpinnerProperties_Custom->at(2));
    s.manager().myGameStatus = ::MyGameStatus::Customize;
    EXPECT_EQ(cube.MyCurrentCustomSpinnerProperty(), &cube.myTempCustomSpinnerProperties);
    s.manager().myGameStatus = ::MyGameStatus::Intro;
    // The designer edition holds twenty slots, 0 to 19, so 20 is the first index past the end and
    // gives null.
    cube.myCurrentCustomSpinner = 20;
    EXPECT_EQ(cube.MyCurrentCustomSpinnerProperty(), nullptr);
}

TEST(Styling, OpeningTheDesignerCopiesTheFocusedSlot) {
    StageScene s(Edition::Designer);
    s.frames(3);
    MyCube& cube = s.cube();
    ASSERT_TRUE(cube.myPlayerManager);
    struct Case {
        int focused;
        const char* shape;
        const tv::GameObject* shown;
    };
    // An empty slot becomes a black Standard design; the big spinner keeps the last real design.
    for (const Case c :
         {Case{2, "Standard", cube.mySpinner_Standard.get()},
          Case{4, "Standard", cube.mySpinner_Standard.get()}, Case{0, "Gear", cube.mySpinner_Gear.get()}}) {
        // Starts from another page, so the check for the shape page below can't pass merely
        // because nothing was changed.
        cube.myCustomizeType = MyCube::MyCustomizeType::Color2;
        // Sets the focus directly, without moving the carousel. Customize takes the slot from here
        // and copies it to myCurrentCustomSpinner.
        cube.myPlayerManager->myCurrentBallTry = c.focused;
        s.manager().MyButtonAction_Customize();
        EXPECT_EQ(cube.myCurrentCustomSpinner, c.focused);
        // The focus counts from zero and the names from one: focus 4 gives "Custom 5".
        EXPECT_EQ(cube.myTempCustomSpinnerProperties.myName, "Custom " + std::to_string(c.focused + 1));
        EXPECT_EQ(cube.myTempCustomSpinnerProperties.myName_Shape, c.shape);
        EXPECT_EQ(cube.myCustomizeType,
                  MyCube::MyCustomizeType::Shape); // the designer opens on its shape page
        EXPECT_EQ(&cube.mySpinnerForReal_Spinner->gameObject(), c.shown);
        EXPECT_TRUE(cube.mySpinnerProperties_Custom->at(4).MyIsNone()); // the slot itself is untouched
        // Leaves the designer, so that the next case opens it afresh instead of from within.
        s.manager().MyButtonAction_Home();
    }
}
