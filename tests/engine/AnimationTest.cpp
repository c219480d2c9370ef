// The Animator: states as functions of normalised time, layers, looping and copies.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/animation.h"
#include "platform/time.h"

using namespace tv;

namespace {
// Each test gets its own engine. The input passed to it is left as constructed, so only the frame
// count and dt drive the animation.
struct AnimatorFixture : ::testing::Test {
    Engine engine;
    InputState input;
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i)
            engine.frame(dt, input);
    }
};
} // namespace

TEST_F(AnimatorFixture, PlaysFromAPhaseLoopsAndHoldsEndPose) {
    auto& g = GameObject::create("strip");
    auto& a = g.addComponent<Animator>();
    float looped = -1, once = -1;
    a.addState("Cycle", {[&](GameObject&, float t) { looped = t; }, 2.0f, true});
    a.addState("Once", {[&](GameObject&, float t) { once = t; }, 1.0f, false});

    a.play("Cycle", 0, 0.75f);
    EXPECT_FLOAT_EQ(looped, 0.75f); // applied at once
    frames(1, 0.25f);               // + 0.125 cycle
    EXPECT_FLOAT_EQ(looped, 0.875f);
    frames(1, 0.5f); // + 0.25: wraps to 0.125
    EXPECT_FLOAT_EQ(looped, 0.125f);
    // The total keeps whole cycles, 0.75 + 0.125 + 0.25 = 1.125, while a looping state's function
    // receives only the fraction.
    EXPECT_FLOAT_EQ(a.normalizedTime(), 1.125f);

    a.play("Once", 1);
    // 1.5 s outlasts the 1 s state, so without the hold the function would see 1.5 or wrap to 0.5.
    frames(3, 0.5f);
    EXPECT_FLOAT_EQ(once, 1.0f); // holds the end pose
    EXPECT_EQ(a.currentState(1), "Once");
    EXPECT_EQ(a.currentState(0), "Cycle");

    // Time scale 0 freezes every layer; an unknown state changes nothing.
    Time::setTimeScale(0);
    // Read only now because layer 0 kept cycling during the three frames above.
    float before = looped;
    frames(2, 0.5f);
    EXPECT_FLOAT_EQ(looped, before);
    Time::setTimeScale(1);
    a.play("Missing", 0);
    EXPECT_EQ(a.currentState(0), "Cycle");
}

TEST_F(AnimatorFixture, CopiesPoseTheirOwnObject) {
    auto& g = GameObject::create("template");
    auto& a = g.addComponent<Animator>();
    // The function poses the object it is handed. Capturing g instead would make a copy move the
    // template.
    a.addState("Move", {[](GameObject& target, float t) {
                            target.transform().setLocalPosition({t, 0, 0});
                        },
                        1.0f});
    auto& copy = GameObject::instantiate(g);
    // Starting a state poses immediately, so x is 0.5 without running a frame.
    copy.getComponent<Animator>()->play("Move", 0, 0.5f);
    EXPECT_FLOAT_EQ(copy.transform().localPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(g.transform().localPosition().x, 0.0f);
    EXPECT_EQ(a.currentState(), "");
}
