// One choice of a carousel: a holder for the turning preview model and a caption. It grows as it nears
// the middle of the screen and shrinks away from it.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MyGameManager;
class MyPlayerManager;

class MyBallChoice : public tv::Component {
public:
    /// Holder of the preview model (set in the choice template); something turns it about its y axis.
    tv::Ref<tv::GameObject> myContainer;
    /// The preview model now shown, or none.
    tv::Ref<tv::GameObject> myBall;
    /// Index of this choice in its carousel.
    int myBallNum = 0;
    /// Caption under the model (set in the choice template).
    tv::Ref<tv::Text> myTextDescription;
    tv::Ref<MyGameManager> myGameManager;
    /// The owning carousel.
    tv::Ref<MyPlayerManager> myPlayerManager;
    /// Absolute world x of the choice, updated every active frame.
    float myDistanceFromZero = 0;
    /// State of the scale smoothing.
    tv::Vec3 myVelocity{0, 0, 0};

    /// Replaces the preview model: the old one is destroyed, the new one (if any) is put in the
    /// container on the UI layer and styled for this choice.
    void MyChangeBall(tv::GameObject* newBall);
    /// Scale of a choice at `distance` world units from the middle: 1.2 within 10, 0.8 from 20 on.
    static float MyScaleForDistance(float distance);

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyBallChoice>(*this); }
    void remapReferences(const tv::CloneMap& m) override {
        m.apply(myContainer);
        m.apply(myBall);
        m.apply(myTextDescription);
    }

protected:
    void awake() override;
    void update() override;
};
