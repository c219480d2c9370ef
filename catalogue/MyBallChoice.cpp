// One choice of a carousel.
#include "catalogue/MyBallChoice.h"

#include <cmath>

#include "catalogue/MyPlayerManager.h"
#include "game/MyGameManager.h"
#include "game/Singleton.h"
#include "platform/time.h"
#include "stage/MyCube.h"
#include "stage/MySpinner.h"

// Sizes a carousel choice by its distance from the middle and swaps its preview model. Each update
// waits until the owning carousel is set and its gate is open, then measures the world x and
// smooths the local scale towards the matching size. MyChangeBall works outside that cycle and
// hands the new model to the stage for styling by this choice's index.
void MyBallChoice::awake() {
    myGameManager = Singleton<MyGameManager>::Instance();
}

float MyBallChoice::MyScaleForDistance(float distance) {
    // Distance 15 gives t = 0.5 and a scale of 1.0; the clamp keeps the scale flat outside the 10
    // to 20 band.
    float t = tv::math::clamp01((3.0f * distance - 30.0f) / 30.0f);
    return 1.2f + (0.8f - 1.2f) * t;
}

void MyBallChoice::update() {
    MyPlayerManager* owner = myPlayerManager.get();
    if (!owner || !owner->MyGateIsOpen()) return;
    float d = std::fabs(transform().position().x);
    myDistanceFromZero = d;
    float s = MyScaleForDistance(d);
    transform().setLocalScale(tv::math::smoothDamp(transform().localScale(), tv::Vec3{s, s, s}, myVelocity,
                                                   0.0f, tv::Time::deltaTime()));
}

void MyBallChoice::MyChangeBall(tv::GameObject* newBall) {
    if (tv::GameObject* old = myBall.get()) {
        tv::GameObject::destroy(old);
        myBall.reset();
    }
    // With no new model the choice stays empty, as the old one is already gone.
    if (!newBall) return;
    myBall = newBall;
    newBall->setActive(true);
    newBall->setLayerRecursive(tv::layers::byName("UI"));
    if (tv::GameObject* container = myContainer.get()) {
        newBall->transform().setParent(&container->transform(), false);
        newBall->transform().setLocalPosition({0, 0, 0});
    }
    if (MyPlayerManager* owner = myPlayerManager.get())
        if (MyCube* cube = owner->myCube.get()) cube->MyStyleSpinnerForBallNum(owner, newBall, myBallNum);
    if (auto* rig = newBall->getComponent<MySpinner>()) {
        rig->myParent = myContainer;
        rig->myParentSpinAxis = MySpinner::MyParentSpinAxis::y;
    }
}
