// The rig of a spinner model: names the model's parts, dresses them with a description's colours, and
// every frame holds the thumb caps and centre gear still against the spin and turns the outer gears.
#pragma once

#include <memory>

#include "platform/math.h"
#include "platform/scene.h"

class MySpinner_Color;
class MySpinner_Properties;

class MySpinner : public tv::Component {
public:
    /// Which local Euler angle of the parent is the spin angle.
    enum class MyParentSpinAxis { z = 0, y = 1, x = 2 };

    /// The object whose angle the rig follows: the stage's spinner container, or a carousel choice's.
    tv::Ref<tv::GameObject> myParent;
    MyParentSpinAxis myParentSpinAxis = MyParentSpinAxis::z;

    tv::Ref<tv::GameObject> myMainPiece_1, myMainPiece_2;
    tv::Ref<tv::GameObject> myThumbWheel_1, myThumbWheel_2;
    tv::Ref<tv::GameObject> myWeight_1, myWeight_2, myWeight_3;
    tv::Ref<tv::GameObject> myGear_Center;
    tv::Ref<tv::GameObject> myGear_1, myGear_2, myGear_3;
    /// Dark disc shown only for night-mode descriptions.
    tv::Ref<tv::GameObject> myBlackCircle;

    /// Degrees an outer gear turns back per degree of spin.
    float myGearFactor = 1;
    float myGearOffset_1 = 0, myGearOffset_2 = 0, myGearOffset_3 = 0;
    /// Lobes of the model; the stage's maximum is 3 / lobes x 625 RPM. Must be positive.
    float myNumberOfLobes = 3;

    /// Local Euler angles of the centre gear and the thumb caps when the rig woke; x and y are kept.
    tv::Vec3 myOriginalRotation_Gear_Center{0, 0, 0};
    tv::Vec3 myOriginalRotation_Thumb_1{0, 0, 0};
    tv::Vec3 myOriginalRotation_Thumb_2{0, 0, 0};

    /// Puts the colour entry's material on the object's renderer; nothing if either is missing.
    void MySetMaterial(tv::GameObject* object, const MySpinner_Color* color);
    /// Dresses the parts from a description; parts whose colour is not in the table keep theirs.
    void MyUpdateColor(const MySpinner_Properties& properties);
    /// Sets the part angles from the parent's angle (done every frame).
    void MyUpdatePartAngles();

    /// Runs after the stage has turned the spinner in the frame.
    int executionOrder() const override { return 100; }
    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MySpinner>(*this); }
    void remapReferences(const tv::CloneMap& m) override;

protected:
    void awake() override;
    void update() override { MyUpdatePartAngles(); }
};
