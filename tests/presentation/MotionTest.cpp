// Timed motion of an object's own transform: scaling, arcs, turns, ping-pong, refusals, stopping and
// the growing shake.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "platform/time.h"
#include "presentation/MySmoothMove.h"

using namespace tv;

namespace {

constexpr float kDt = 0.125f; // exact in binary, so timers hit their ends exactly

struct MotionFixture : ::testing::Test {
    Engine engine;
    InputState input;
    GameObject* block = nullptr;
    MySmoothMove* mover = nullptr;

    void SetUp() override {
        Random::global().seed(1);
        block = &GameObject::create("Block");
        mover = &block->addComponent<MySmoothMove>();
        step(); // a frame has run, so the delta time of the starting step is kDt
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.frame(kDt, input);
    }
    Transform& t() { return block->transform(); }
    /// A callback that records the frame it ran in (0 until then) and how often it ran.
    MySmoothMove::Callback record(int& frame, int& calls) {
        return [&frame, &calls] {
            frame = Time::frameCount();
            ++calls;
        };
    }
};

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST_F(MotionFixture, ScaleReachesTargetExactlyAndCallsBackOneFrameLater) {
    struct Case {
        float duration;
        int arriveFrames;   // frames after the call at which the target is first shown
        int callbackFrames; // frames after the call at which the callback runs
    };
    for (Case c : {Case{1, 8, 9}, Case{0, 0, 1}, Case{-1, 0, 1}}) {
        SCOPED_TRACE(c.duration);
        t().setLocalScale({1, 1, 1});
        int at = 0, calls = 0;
        int called = Time::frameCount();
        mover->MyScale({2, 2, 2}, c.duration, record(at, calls));
        std::vector<Vec3> shown{t().localScale()};
        for (int k = 1; k <= 10; ++k) {
            step();
            shown.push_back(t().localScale());
        }
        EXPECT_EQ(shown[c.arriveFrames], (Vec3{2, 2, 2}));
        if (c.arriveFrames > 0) {
            EXPECT_EQ(shown[0], (Vec3{1, 1, 1}));
            EXPECT_EQ(shown[4], (Vec3{1.5f, 1.5f, 1.5f}));
            EXPECT_LT(shown[c.arriveFrames - 1].x, 2);
        }
        EXPECT_EQ(at - called, c.callbackFrames);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(mover->myIsScaling);
    }
}

TEST_F(MotionFixture, MoveFollowsAnArcAboutTheParentOrigin) {
    auto& parent = GameObject::create("Parent");
    parent.transform().setPosition({10, -3, 2});
    t().setParent(&parent.transform(), false);
    t().setLocalPosition({1, 0, 0});
    int at = 0, calls = 0;
    mover->MyMove({0, 1, 0}, 1, record(at, calls));
    step(4);
    expectNear(t().localPosition(), {std::sqrt(0.5f), std::sqrt(0.5f), 0});
    step(4);
    expectNear(t().localPosition(), {0, 1, 0});
    EXPECT_EQ(calls, 0);
    step();
    EXPECT_EQ(calls, 1);
    // A move leaves the rotation alone.
    expectNear(t().eulerAngles(), {0, 0, 0});
}

TEST_F(MotionFixture, MoveArcAlsoChangesLengthAndHandlesTheOriginAndOppositeDirections) {
    struct Case {
        Vec3 from, to, half;
    };
    const float r = std::sqrt(0.5f);
    for (const Case& c : {Case{{2, 0, 0}, {0, 4, 0}, {3 * r, 3 * r, 0}},
                          Case{{0, 0, 0}, {0, 0, 4}, {0, 0, 2}}, Case{{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}}}) {
        SCOPED_TRACE(::testing::Message() << c.to.x << "," << c.to.y << "," << c.to.z);
        t().setLocalPosition(c.from);
        int at = 0, calls = 0;
        mover->MyMove(c.to, 1, record(at, calls));
        step(4);
        Vec3 p = t().localPosition();
        EXPECT_NEAR(glm::length(p), glm::length(c.half), 1e-5f);
        if (c.from != -c.to) expectNear(p, c.half);
        step(5);
        expectNear(t().localPosition(), c.to);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(MotionFixture, RotateTurnsByQuarterTurnsInPlace) {
    t().setLocalPosition({3, 1, 0});
    int at = 0, calls = 0;
    mover->MyRotate({0, 1, 0}, 1, record(at, calls));
    // The turn used to find the end rotation is not shown.
    expectNear(t().eulerAngles(), {0, 0, 0});
    step(4);
    expectNear(t().forward(), {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    step(4);
    expectNear(t().forward(), {1, 0, 0});
    expectNear(t().localPosition(), {3, 1, 0});
    step();
    EXPECT_EQ(calls, 1);
}

TEST_F(MotionFixture, PingPongGoesOutAndComesBackExactly) {
    const Vec3 a{1, 2, 3}, b{3, 2, -1};
    t().setLocalPosition({9, 9, 9});
    int at = 0, calls = 0;
    int called = Time::frameCount();
    mover->MyPingPongLocation(a, b, 1, record(at, calls));
    EXPECT_EQ(t().localPosition(), a);
    step(4);
    expectNear(t().localPosition(), b);
    step(4);
    EXPECT_EQ(t().localPosition(), a);
    // The ping-pong's end test is strict: at timer == duration it goes on one more step.
    step();
    EXPECT_EQ(calls, 0);
    step();
    EXPECT_EQ(at - called, 10);
    EXPECT_EQ(t().localPosition(), a);

    // With a duration of exactly 0 the callback runs at the third step.
    called = Time::frameCount();
    mover->MyPingPongLocation(b, a, 0, record(at, calls));
    EXPECT_EQ(t().localPosition(), b);
    step(3);
    EXPECT_EQ(at - called, 2);
}

TEST_F(MotionFixture, SecondMoveIsRefusedAndTheFirstGoesOn) {
    t().setLocalPosition({1, 0, 0});
    int firstAt = 0, firstCalls = 0, secondAt = 0, secondCalls = 0;
    mover->MyMove({0, 1, 0}, 1, record(firstAt, firstCalls));
    step(2);
    int now = Time::frameCount();
    mover->MyMove({0, 0, 5}, 1, record(secondAt, secondCalls));
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(secondAt, now);
    step(6); // the first move arrives
    expectNear(t().localPosition(), {0, 1, 0});
    EXPECT_EQ(firstCalls, 0);
    step();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
}

TEST_F(MotionFixture, StopAllMotionFreezesWithoutCallbacksUnlessTheHandleWasReplaced) {
    t().setLocalPosition({1, 0, 0});
    int at = 0, calls = 0;
    mover->MyMove({0, 1, 0}, 1, record(at, calls));
    mover->MyScale({3, 3, 3}, 1, record(at, calls));
    step(4);
    const Vec3 p = t().localPosition(), s = t().localScale();
    mover->MyStopAllMotion();
    step(12);
    EXPECT_EQ(t().localPosition(), p);
    EXPECT_EQ(t().localScale(), s);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(mover->myIsMoving);
    EXPECT_FALSE(mover->myIsScaling);

    // A refused call replaces the stored handle: the first move is then stopped by its flag and says so.
    int firstCalls = 0, refusedCalls = 0;
    mover->MyMove({0, 0, 1}, 1, record(at, firstCalls));
    step(2);
    mover->MyMove({5, 5, 5}, 1, record(at, refusedCalls));
    mover->MyStopAllMotion();
    const Vec3 q = t().localPosition();
    EXPECT_EQ(firstCalls, 0);
    step();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(refusedCalls, 1);
    step(10);
    EXPECT_EQ(t().localPosition(), q);
}

TEST_F(MotionFixture, MoveStartedJustAfterAnotherArrivesIsNotCutShort) {
    // The first move has applied its end state and ends at its next step; a new move accepted in
    // between must not be taken over or cancelled by it.
    t().setLocalPosition({1, 0, 0});
    int at = 0, firstCalls = 0, secondCalls = 0;
    mover->MyMove({0, 1, 0}, 1, record(at, firstCalls));
    step(8);
    EXPECT_FALSE(mover->myIsMoving);
    mover->MyMove({0, 2, 0}, 1, record(at, secondCalls));
    EXPECT_TRUE(mover->myIsMoving);
    step();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    step(7);
    expectNear(t().localPosition(), {0, 2, 0});
    EXPECT_EQ(secondCalls, 0);
    step();
    EXPECT_EQ(secondCalls, 1);
}

TEST_F(MotionFixture, ShakeSwingsGrowAlongDiagonalsAndWaitForAMoveToEnd) {
    const float inc = 0.25f;
    int at = 0, calls = 0;
    mover->MyMove({4, 0, 0}, 1, record(at, calls));
    mover->MyStartShaking({0, 0, 0}, 0.5f, inc);
    // The move keeps the object to itself; in the frame it arrives it lets go, and a swing may start.
    for (int i = 0; i < 7; ++i) {
        step();
        EXPECT_EQ(t().localPosition(), (Vec3{0.5f * (i + 1), 0, 0}));
    }
    step(2);
    EXPECT_EQ(calls, 1);
    // After the move the shake has grown by one refused swing per frame; its first visible swing is
    // already several increments wide, and every swing runs along a diagonal.
    float widest = 0;
    for (int i = 0; i < 8; ++i) {
        step();
        Vec3 p = t().localPosition();
        EXPECT_NEAR(std::abs(p.x), std::abs(p.y), 1e-5f);
        EXPECT_NEAR(std::abs(p.y), std::abs(p.z), 1e-5f);
        widest = std::max(widest, std::abs(p.x));
    }
    EXPECT_GT(widest, 3 * inc);
    EXPECT_TRUE(mover->myIsShaking);
}

TEST_F(MotionFixture, StopAllMotionEndsEveryShake) {
    const int before = tasks::count();
    mover->MyStartShaking({0, 0, 0}, 0.25f, 0.1f);
    const TaskHandle first = mover->myTask_Shake;
    mover->MyStartShaking({0, 0, 0}, 0.25f, 0.1f);
    const TaskHandle second = mover->myTask_Shake;
    step(30);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    mover->MyStopAllMotion();
    // A shake started right after the stop runs on; the stopped ones end even though the flags are set
    // again (by the new shake and its first swing) before they look at them.
    mover->MyStartShaking({0, 0, 0}, 0.25f, 0.1f);
    const TaskHandle third = mover->myTask_Shake;
    step(3);
    EXPECT_FALSE(first.running());
    EXPECT_FALSE(second.running());
    EXPECT_TRUE(third.running());
    mover->MyStopAllMotion();
    step(3);
    EXPECT_EQ(tasks::count(), before);
    const Vec3 p = t().localPosition();
    step(20);
    EXPECT_EQ(t().localPosition(), p);
}

TEST_F(MotionFixture, RandomSignIsPlusOrMinusOneWithBothSeen) {
    int plus = 0, minus = 0;
    for (int i = 0; i < 200; ++i) {
        int s = mover->MyRandomSign();
        ASSERT_TRUE(s == 1 || s == -1);
        (s == 1 ? plus : minus)++;
    }
    EXPECT_GT(plus, 60);
    EXPECT_GT(minus, 60);
}
