// The small effects: object shake, camera shake, grid blocks, the gravity drop and the pulsing text.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "presentation/MyCameraShake.h"
#include "presentation/MyGravityDrop.h"
#include "presentation/MyMiniCube.h"
#include "presentation/MyPulsate.h"
#include "presentation/MyShake.h"
#include "presentation/MySmoothMove.h"

using namespace tv;

namespace {

// The tests start an effect, advance the engine in fixed steps and check positions, flags and
// callback counts at chosen frames. An eighth of a second is exact in binary, so eight steps make
// exactly 1 second and a limit can be tested on the very frame where it falls. Apart from the
// pulsate test, each one runs a frame before starting its effect, so that the components have
// started. The gravity drop also has its MyUpdate called by hand after each frame.
constexpr float kDt = 0.125f;

struct EffectsFixture : ::testing::Test {
    Engine engine;
    InputState input;

    // Seeding the shared generator before each test keeps the results independent of which tests
    // ran earlier.
    void SetUp() override { Random::global().seed(3); }
    void step(int n = 1, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            engine.frame(dt, input);
    }
};

} // namespace

TEST_F(EffectsFixture, ShakeSwingsAlongItsVectorAndReturnsToRest) {
    auto& g = GameObject::create("Shaken");
    g.transform().setLocalPosition({1, 2, 3});
    auto& shake = g.addComponent<MyShake>();
    int ended = 0;
    shake.myShakeEnded = [&] { ++ended; };
    step(); // the rest position is taken when the scene starts
    g.transform().setLocalPosition({5, 5, 5});
    shake.MyShakeObject({0, 0.1f, 0}, 1, 2);
    // A request during a shake changes nothing.
    shake.MyShakeObject({1, 1, 1}, 5, 7);
    step(); // a quarter period in
    // Speed 2 means two swings a second, so one step of 0.125 is a quarter of the 0.5 second
    // period and the swing is at its peak: 2 + 0.1 = 2.1. The x of 1 shows that it swings about
    // the rest position, not about the (5, 5, 5) set later.
    EXPECT_NEAR(g.transform().localPosition().y, 2.1f, 1e-6f);
    EXPECT_EQ(g.transform().localPosition().x, 1);
    EXPECT_EQ(shake.myShakeAmount, (Vec3{0, 0.1f, 0}));
    EXPECT_EQ(shake.myShakeDuration, 1);
    step(7); // exactly 1 second: still shaking
    EXPECT_TRUE(shake.myIsShaking);
    EXPECT_EQ(ended, 0);
    step(); // the first frame after 1 second
    EXPECT_FALSE(shake.myIsShaking);
    EXPECT_EQ(g.transform().localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(ended, 1);
    step(5);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(g.transform().localPosition(), (Vec3{1, 2, 3}));

    // Without a listener a shake ends just the same.
    shake.myShakeEnded = nullptr;
    shake.MyShakeObject({0, 0.1f, 0}, 0.25f, 1);
    // Two steps reach 0.25 exactly, which still counts as shaking; the third, at 0.375, ends it.
    step(3);
    EXPECT_FALSE(shake.myIsShaking);
}

TEST_F(EffectsFixture, CameraShakeJittersOnceAndPutsTheCameraBack) {
    auto& camObj = GameObject::create("Main Camera");
    camObj.setTag("MainCamera");
    camObj.addComponent<Camera>();
    const Vec3 start{1, 2, -10};
    camObj.transform().setPosition(start);
    auto& shaker = GameObject::create("Shaker").addComponent<MyCameraShake>();
    int heard = 0, removedHeard = 0;
    // MyShakeEnded is static and outlives this test, while the handler refers to a local. It must
    // therefore be unsubscribed by its id before the test returns.
    int id = MyCameraShake::MyShakeEnded.subscribe([&] { ++heard; });
    int removed = MyCameraShake::MyShakeEnded.subscribe([&] { ++removedHeard; });
    MyCameraShake::MyShakeEnded.unsubscribe(removed);
    step();

    const float dt = 1.0f / 60;
    shaker.MyShakeCamera();
    EXPECT_TRUE(shaker.myIsShaking);
    EXPECT_EQ(shaker.shakeAmt, 0.1f);
    std::vector<Vec3> seen;
    std::vector<float> offsets;
    // Ten frames are about 0.17 seconds, well inside the 0.3 second shake, so the request that
    // follows arrives while it is running.
    for (int i = 0; i < 10; ++i) {
        step(1, dt);
        seen.push_back(camObj.transform().position());
        offsets.push_back(shaker.shakeOffset);
    }
    // A second request within the shake is ignored, even after the camera has moved.
    shaker.MyShakeCamera();
    // The cap of 60 frames, one second, ends the loop if the shake never does.
    while (shaker.myIsShaking && seen.size() < 60) {
        step(1, dt);
        seen.push_back(camObj.transform().position());
    }
    EXPECT_FALSE(shaker.myIsShaking);
    EXPECT_EQ(camObj.transform().position(), start);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(removedHeard, 0);
    // The shake lasted 0.3 seconds and moved the camera along the horizontal diagonal only.
    EXPECT_NEAR(seen.size() * dt, 0.3f, 2 * dt);
    bool moved = false;
    // The last entry is left out, because by then the camera is back at its start.
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        Vec3 d = seen[i] - start;
        EXPECT_FLOAT_EQ(d.y, 0);
        EXPECT_NEAR(d.x, -d.z, 1e-5f);
        moved = moved || std::abs(d.x) > 1e-4f;
    }
    for (float o : offsets) {
        EXPECT_GE(o, 0);
        EXPECT_LE(o, shaker.shakeAmount);
    }
    EXPECT_TRUE(moved);
    step(30, dt);
    EXPECT_EQ(camObj.transform().position(), start);
    EXPECT_EQ(heard, 1);

    // A new shake may begin once the last one has ended.
    shaker.MyShakeCamera();
    step(30, dt);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(camObj.transform().position(), start);
    MyCameraShake::MyShakeEnded.unsubscribe(id);
}

TEST_F(EffectsFixture, MiniCubeBumpsAlongItsAxisAndCornersDoNotMove) {
    auto& g = GameObject::create("Block");
    auto& move = g.addComponent<MySmoothMove>();
    auto& cube = g.addComponent<MyMiniCube>();
    cube.mySmoothMove = &move;
    cube.myLocation = {1, 0, 0};
    // Only a corner block goes to this place; the bump below starts and ends at myLocation.
    cube.myOriginalLocation = {7, 7, 7};
    cube.myMoveDirection = {0, 0, 1};
    step();

    int done = 0;
    cube.MyBump([&] { ++done; });
    EXPECT_EQ(g.transform().localPosition(), (Vec3{1, 0, 0}));
    float farthest = 0;
    int frames = 0;
    // The cap is 5 seconds. The accepted length, 0.5 to 1.875 seconds, is 4 to 15 frames.
    while (done == 0 && frames < 40) {
        step();
        ++frames;
        Vec3 p = g.transform().localPosition();
        EXPECT_EQ(p.x, 1);
        EXPECT_EQ(p.y, 0);
        farthest = std::max(farthest, std::abs(p.z));
    }
    EXPECT_EQ(done, 1);
    EXPECT_GE(frames * kDt, 0.5f);
    EXPECT_LE(frames * kDt, 1.5f + 3 * kDt);
    EXPECT_LE(farthest, 2.0f);
    EXPECT_EQ(g.transform().localPosition(), (Vec3{1, 0, 0}));

    // A bump asked for while the block moves is refused: its callback runs at once, the motion goes on.
    cube.MyPulsate();
    step();
    int refused = 0;
    // Calling back even when refused keeps a caller that waits for the callback from waiting for
    // ever. The check on move shows that the running pulse is not cut short.
    cube.MyQuickPulsate([&] { ++refused; });
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(move.myIsMoving);
    cube.MyStopPulsating();
    EXPECT_FALSE(move.myIsMoving);
    // The position is checked only after this reset, which returns the block to myLocation and not
    // to myOriginalLocation.
    cube.MyResetPosition();
    EXPECT_EQ(g.transform().localPosition(), (Vec3{1, 0, 0}));

    // Corner blocks: a bump jumps back to the original location, a quick pulse only calls back.
    cube.myIsCorner = true;
    g.transform().setLocalPosition({3, 3, 3});
    int cornerDone = 0;
    // No frame runs before the checks: the jump and the callback are both done when MyBump
    // returns.
    cube.MyBump([&] { ++cornerDone; });
    EXPECT_EQ(g.transform().localPosition(), (Vec3{7, 7, 7}));
    EXPECT_EQ(cornerDone, 1);
    g.transform().setLocalPosition({3, 3, 3});
    cube.MyQuickPulsate([&] { ++cornerDone; });
    // There is no callback to count here, so the refusal shows in the idle mover and in a position
    // that stays the same over the next frames.
    cube.MyPulsate();
    EXPECT_EQ(cornerDone, 2);
    EXPECT_FALSE(move.myIsMoving);
    step(3);
    EXPECT_EQ(g.transform().localPosition(), (Vec3{3, 3, 3}));
}

TEST_F(EffectsFixture, GravityDropWaitsThenFallsEverFasterUntilReset) {
    auto& g = GameObject::create("Drop");
    g.transform().setPosition({2, 10, -1});
    auto& drop = g.addComponent<MyGravityDrop>();
    step();
    drop.MyShouldDropAfterTime(1, false);
    // The order matters: the frame moves the clock on, then MyUpdate moves the object.
    auto tick = [&] {
        step();
        drop.MyUpdate();
        return g.transform().position();
    };
    // The wait of 1 second takes eight ticks. The ninth begins the fall at t = 0 and so adds no
    // distance.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(tick(), (Vec3{2, 10, -1})) << i; // the wait, then a still first frame
    EXPECT_TRUE(drop.myStarted);
    float y = 10, lastDrop = 0;
    for (int i = 1; i <= 4; ++i) {
        Vec3 p = tick();
        float t = i * kDt;
        // This is the distance of one frame, not the total: t = 0.125, 0.25, 0.375 and 0.5 give
        // 0.078, 0.3125, 0.703 and 1.25, together about 2.34 units.
        EXPECT_FLOAT_EQ(y - p.y, 5 * t * t);
        EXPECT_GT(y - p.y, lastDrop);
        EXPECT_EQ(p.x, 2);
        EXPECT_EQ(p.z, -1);
        lastDrop = y - p.y;
        y = p.y;
    }
    EXPECT_EQ(g.transform().rotation(), (Quat{1, 0, 0, 0}));
    drop.MyReset();
    // MyReset stops the fall where the object is, at about y = 7.66; it does not lift it back to
    // 10.
    const Vec3 stopped = g.transform().position();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tick(), stopped);

    // With tumbling, the object turns about its random axis while it falls.
    drop.MyShouldDropAfterTime(0, true);
    // The axis is already drawn when the call returns, before any frame has run.
    for (float c : {drop.myRotation.x, drop.myRotation.y, drop.myRotation.z}) {
        EXPECT_GE(c, -1);
        EXPECT_LE(c, 1);
    }
    tick();
    // One tick is not enough, because the first frame of a fall moves nothing, as above.
    tick();
    EXPECT_NE(g.transform().rotation(), (Quat{1, 0, 0, 0}));
    EXPECT_LT(g.transform().position().y, stopped.y);
}

TEST_F(EffectsFixture, PulsateScalesBetweenOneAndOneFifthMoreAndKeepsTextOpaque) {
    struct Case {
        double time;
        float factor;
    };
    // One cycle takes 3 seconds, half of it up and half down. At 1000.5 seconds, 333 whole cycles
    // (999 seconds) have passed and 1.5 seconds are left, so the factor is at its peak of 1.2
    // again.
    for (Case c :
         {Case{0, 1}, Case{0.75, 1.1f}, Case{1.5, 1.2f}, Case{2.25, 1.1f}, Case{3, 1}, Case{1000.5, 1.2f}})
        EXPECT_NEAR(MyPulsate::factorAt(c.time), c.factor, 1e-5f) << c.time;

    auto& g = GameObject::create("Title");
    auto& text = g.addComponent<Text>();
    text.color = {0.2f, 0.4f, 0.6f, 0.1f};
    g.addComponent<MyPulsate>();
    // Thirty steps of 0.1 seconds cover one full cycle. The scale depends on the clock alone, so
    // no error builds up from frame to frame.
    for (int i = 0; i < 30; ++i) {
        step(1, 0.1f);
        float s = g.transform().localScale().x;
        EXPECT_GE(s, 1);
        EXPECT_LE(s, 1.2f);
        EXPECT_NEAR(s, MyPulsate::factorAt(Time::time()), 1e-6f);
    }
    // Only the alpha changes, from 0.1 to 1; red, green and blue stay as they were set.
    EXPECT_EQ(text.color, (Color{0.2f, 0.4f, 0.6f, 1}));
}
