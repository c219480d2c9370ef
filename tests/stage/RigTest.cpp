// The spinner rig on hand-made objects: part angles from the parent, dressing from a description, and
// the fixed-rate turner.
#include <cmath>

#include "stage/MyBall.h"
#include "stage/StageFixture.h"

using stage_test::StageScene;
using torvane::Edition;

namespace {

// The absolute value accepts both quaternions that stand for one rotation; rotations rebuilt from
// Euler angles may come out with either sign.
bool sameRotation(const tv::Quat& a, const tv::Quat& b) {
    return std::fabs(glm::dot(a, b)) > 1 - 1e-5f;
}

tv::GameObject& child(tv::GameObject& parent, const std::string& name) {
    auto& g = tv::GameObject::create(name);
    g.transform().setParent(&parent.transform(), false);
    g.addComponent<tv::MeshRenderer>();
    return g;
}

} // namespace

// The parts are turned from the parent's angle about its spin axis. The thumb wheels and the
// centre turn against it, and the gear turns with it by its own factor and offset.
TEST(Rig, PartsFollowTheParentAngle) {
    StageScene s(Edition::Pro);
    auto& parent = tv::GameObject::create("Parent");
    auto& model = tv::GameObject::create("Model");
    auto& thumb1 = child(model, "Thumb 1");
    auto& thumb2 = child(model, "Thumb 2");
    auto& centre = child(model, "Centre");
    auto& gear = child(model, "Gear");
    // This wheel is turned over to face the back, so its own z axis points the other way and its
    // correction needs the opposite sign.
    thumb2.transform().setLocalEulerAngles({180, 0, 0});
    centre.transform().setLocalEulerAngles({-90, 0, 33});
    auto& rig = model.addComponent<MySpinner>(); // wakes at once: records the original angles
    // The parts are assigned after the component has woken, too late for their angles to have been
    // recorded then, so the two that matter are filled in by hand below.
    rig.myThumbWheel_1 = &thumb1;
    rig.myThumbWheel_2 = &thumb2;
    rig.myGear_Center = &centre;
    rig.myGear_1 = &gear;
    rig.myGearFactor = 2;
    rig.myGearOffset_1 = 15;
    // The angles the platform reports (another decomposition of the same rotation may come back).
    rig.myOriginalRotation_Thumb_2 = thumb2.transform().localEulerAngles();
    rig.myOriginalRotation_Gear_Center = centre.transform().localEulerAngles();
    // These copies keep the x and y angles that the update must preserve while it replaces z.
    const tv::Vec3 t2 = rig.myOriginalRotation_Thumb_2, gc = rig.myOriginalRotation_Gear_Center;

    for (MySpinner::MyParentSpinAxis axis :
         {MySpinner::MyParentSpinAxis::z, MySpinner::MyParentSpinAxis::y}) {
        rig.myParentSpinAxis = axis;
        rig.myParent = &parent;
        parent.transform().setLocalEulerAngles(axis == MySpinner::MyParentSpinAxis::z ? tv::Vec3{0, 0, 90}
                                                                                      : tv::Vec3{0, 90, 0});
        rig.MyUpdatePartAngles();
        // With the parent at 90, wheel 1 and the centre go to -90, which is 270. Wheel 2 goes to
        // -270, which is +90. The gear goes to 90 * 2 + 15 = 195. The results are the same for
        // both spin axes.
        EXPECT_TRUE(sameRotation(thumb1.transform().localRotation(), tv::math::euler(0, 0, 270)));
        EXPECT_TRUE(sameRotation(thumb2.transform().localRotation(), tv::math::euler(t2.x, t2.y, -270)));
        EXPECT_TRUE(sameRotation(centre.transform().localRotation(), tv::math::euler(gc.x, gc.y, 270)));
        EXPECT_TRUE(sameRotation(gear.transform().localRotation(), tv::math::euler(-90, 0, 195)));
    }

    // Without a parent nothing moves.
    rig.myParent = nullptr;
    // The parent still stands at 90 degrees, so an update that ran anyway would replace this 5
    // with 270.
    thumb1.transform().setLocalEulerAngles({0, 0, 5});
    rig.MyUpdatePartAngles();
    EXPECT_TRUE(sameRotation(thumb1.transform().localRotation(), tv::math::euler(0, 0, 5)));
}

TEST(Rig, TheStageRigFollowsTheSpinnerContainer) {
    StageScene s(Edition::Pro);
    s.frames(1);
    MySpinner& rig = *s.cube().mySpinnerForReal_Spinner;
    EXPECT_EQ(rig.myParent, s.cube().mySpinnerContainer);
    EXPECT_EQ(s.cube().mySpinnerContainer, s.cube().mySpinner);
}

TEST(Rig, DressingSkipsMissingPartsAndUnknownColours) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    // The plain Duo model has no gears; the gear model has no weights.
    for (tv::GameObject* model : {cube.mySpinner_Duo.get(), cube.mySpinner_Gear.get()}) {
        MySpinner& rig = *model->getComponent<MySpinner>();
        // The three colours go to the thumb wheels, the main piece and the weights, in that order.
        MySpinner_Properties p = cube.MyNewSpinnerProperty("x", "Duo", "Gold", "Red", "Blue", false);
        rig.MyUpdateColor(p);
        EXPECT_EQ(rig.myMainPiece_1->getComponent<tv::MeshRenderer>()->material, cube.myMaterial_Red);
        EXPECT_EQ(rig.myThumbWheel_2->getComponent<tv::MeshRenderer>()->material, cube.myMaterial_Gold);
        // Weights and gears share the third colour, so whichever the model has is checked.
        tv::GameObject* weighted = rig.myWeight_1 ? rig.myWeight_1.get() : rig.myGear_1.get();
        EXPECT_EQ(weighted->getComponent<tv::MeshRenderer>()->material, cube.myMaterial_Blue);

        // An unknown name leaves the Gold of the earlier dressing on the wheels. White on the main
        // piece shows that the rest of the description is still applied.
        p.MySet_Color_Thumb("No Such Colour");
        p.MySet_Color_Main("White");
        rig.MyUpdateColor(p);
        EXPECT_EQ(rig.myThumbWheel_1->getComponent<tv::MeshRenderer>()->material, cube.myMaterial_Gold);
        EXPECT_EQ(rig.myMainPiece_1->getComponent<tv::MeshRenderer>()->material, cube.myMaterial_White);
    }
    // The dark disc shows for night-mode descriptions only.
    MySpinner& rig = *cube.mySpinner_Standard->getComponent<MySpinner>();
    // The two descriptions differ only in the third colour. The disc is shown first, so the second
    // call has to hide it and cannot pass by leaving it alone.
    rig.MyUpdateColor(cube.MyNewSpinnerProperty("x", "Standard", "Black", "Black", "Glow Red", false));
    EXPECT_TRUE(rig.myBlackCircle->activeSelf());
    rig.MyUpdateColor(cube.MyNewSpinnerProperty("x", "Standard", "Black", "Black", "Black", false));
    EXPECT_FALSE(rig.myBlackCircle->activeSelf());
}

TEST(Rig, ModelsHaveTheLobesOfTheirShapes) {
    StageScene s(Edition::Pro);
    s.frames(1);
    MyCube& cube = s.cube();
    struct Case {
        tv::GameObject* model;
        float lobes;
    };
    for (const Case c : {Case{cube.mySpinner_None.get(), 3}, Case{cube.mySpinner_Standard.get(), 3},
                         Case{cube.mySpinner_Gear.get(), 3}, Case{cube.mySpinner_Tri_1.get(), 3},
                         Case{cube.mySpinner_Tri_2.get(), 3}, Case{cube.mySpinner_Tri_3.get(), 3},
                         Case{cube.mySpinner_LED.get(), 3}, Case{cube.mySpinner_Shuriken.get(), 4},
                         Case{cube.mySpinner_Wheel.get(), 4}, Case{cube.mySpinner_Bat.get(), 2},
                         Case{cube.mySpinner_Duo.get(), 2}})
        EXPECT_EQ(c.model->getComponent<MySpinner>()->myNumberOfLobes, c.lobes) << c.model->name();
    // Two lobes allow half as much again, four three quarters.
    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(),
                                      cube.mySpinnerProperties_Custom->at(9)); // Gold, Duo
    // The stage takes its maximum from the rig during a frame. The values fit 625 * 3 / lobes:
    // 937.5 for two lobes and 468.75 for four.
    s.frames(1);
    EXPECT_EQ(cube.myMaxSpeed, 937.5f);
    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(), cube.mySpinnerProperties_Custom->at(2));
    s.frames(1);
    EXPECT_EQ(cube.myMaxSpeed, 468.75f);
}

TEST(Rig, BallTurnsAtItsRpm) {
    tv::Engine engine;
    tv::InputState input;
    auto& g = tv::GameObject::create("Ball");
    auto& ball = g.addComponent<MyBall>();
    // 60 RPM is 360 degrees a second, so a quarter second turns the ball 90 degrees, about y while
    // mySpinZ is false.
    ball.rpm = 60;
    ball.mySpinZ = false;
    for (int i = 0; i < 15; ++i)
        engine.frame(1.0f / 60, input); // a quarter second
    EXPECT_TRUE(sameRotation(g.transform().localRotation(), tv::math::angleAxis(90, {0, 1, 0})));
    // The axis is changed as well as the turning stopped. A turn that slipped through would add 6
    // degrees about z, well beyond what the comparison tolerates.
    ball.mySpinZ = true;
    ball.myShouldRotate = false;
    engine.frame(1.0f / 60, input);
    EXPECT_TRUE(sameRotation(g.transform().localRotation(), tv::math::angleAxis(90, {0, 1, 0})));
}
