// The spinner rig: dressing a model from a description and holding its caps and gears against the spin.
#include "stage/MySpinner.h"

#include "catalogue/MySpinner_Color.h"
#include "catalogue/MySpinner_Properties.h"
#include "platform/render.h"
#include "stage/MyCube.h"

// Takes the followed object from the stage and records the rest angles of the centre gear and both
// caps. MyUpdatePartAngles reuses their x and y, so this must run before anything turns those
// parts.
void MySpinner::awake() {
    if (MyCube* cube = MyCube::Instance()) myParent = cube->mySpinnerContainer;
    if (myGear_Center) myOriginalRotation_Gear_Center = myGear_Center->transform().localEulerAngles();
    if (myThumbWheel_1) myOriginalRotation_Thumb_1 = myThumbWheel_1->transform().localEulerAngles();
    if (myThumbWheel_2) myOriginalRotation_Thumb_2 = myThumbWheel_2->transform().localEulerAngles();
}

void MySpinner::remapReferences(const tv::CloneMap& m) {
    // A part reference added to the rig belongs in this list too, or the clone map is never
    // applied to it.
    for (auto* r :
         {&myParent, &myMainPiece_1, &myMainPiece_2, &myThumbWheel_1, &myThumbWheel_2, &myWeight_1,
          &myWeight_2, &myWeight_3, &myGear_Center, &myGear_1, &myGear_2, &myGear_3, &myBlackCircle})
        m.apply(*r);
}

void MySpinner::MySetMaterial(tv::GameObject* object, const MySpinner_Color* color) {
    // A colour that was not found leaves the part with the material it already has.
    if (!object || !color) return;
    if (auto* renderer = object->getComponent<tv::MeshRenderer>()) renderer->material = color->myMaterial;
}

void MySpinner::MyUpdateColor(const MySpinner_Properties& properties) {
    const MySpinner_Color* main = properties.MyGet_Color_Main();
    const MySpinner_Color* thumb = properties.MyGet_Color_Thumb();
    const MySpinner_Color* weights = properties.MyGet_Color_Weights();

    MySetMaterial(myMainPiece_1.get(), main);
    MySetMaterial(myMainPiece_2.get(), main);
    // Gears have no colour of their own in a description; they share the weights colour.
    for (auto* part :
         {&myGear_Center, &myGear_1, &myGear_2, &myGear_3, &myWeight_1, &myWeight_2, &myWeight_3})
        MySetMaterial(part->get(), weights);
    MySetMaterial(myThumbWheel_1.get(), thumb);
    MySetMaterial(myThumbWheel_2.get(), thumb);

    if (myBlackCircle) myBlackCircle->setActive(properties.MyNightMode());
}

// Sets each angle afresh from the followed object's current angle instead of adding steps, so no
// error builds up over frames.
void MySpinner::MyUpdatePartAngles() {
    if (!myParent) return;
    const tv::Vec3 parent = myParent->transform().localEulerAngles();
    // Any axis setting other than x or y falls back to z.
    float a = parent.z;
    if (myParentSpinAxis == MyParentSpinAxis::y) a = parent.y;
    if (myParentSpinAxis == MyParentSpinAxis::x) a = parent.x;

    // Counter-turn: with the parent at 90 degrees this cap gets 270, which cancels the spin.
    if (myThumbWheel_1)
        myThumbWheel_1->transform().setLocalEulerAngles(
            {myOriginalRotation_Thumb_1.x, myOriginalRotation_Thumb_1.y, 360 - a});
    // Opposite sign to the first cap: at 90 degrees it gets -270, the same as 90.
    if (myThumbWheel_2)
        myThumbWheel_2->transform().setLocalEulerAngles(
            {myOriginalRotation_Thumb_2.x, myOriginalRotation_Thumb_2.y, -(360 - a)});
    if (myGear_Center)
        myGear_Center->transform().setLocalEulerAngles(
            {myOriginalRotation_Gear_Center.x, myOriginalRotation_Gear_Center.y, 360 - a});

    const std::pair<tv::Ref<tv::GameObject>*, float> gears[] = {
        {&myGear_1, myGearOffset_1}, {&myGear_2, myGearOffset_2}, {&myGear_3, myGearOffset_3}};
    // With a at 90, a factor of 2 and an offset of 10, a gear gets 10 + (360 - 180) = 190 degrees.
    for (const auto& [gear, offset] : gears)
        if (*gear) (*gear)->transform().setLocalEulerAngles({-90, 0, offset + (360 - a * myGearFactor)});
}
