// Parallel routine groups: one counter per group name, up at each start, down as each routine ends.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "presentation/MyParallelSupport.h"

using namespace tv;

namespace {

// Starts coroutines under group names and watches each group's counter go up at the call and come
// down as the routines end. The counter is kept in a MyRunInfo record per name, reached through
// the class and not through the host, so each test uses names of its own. The host component made
// in SetUp has to exist for anything to be counted.
struct GroupsFixture : ::testing::Test {
    Engine engine;
    InputState input;
    MyParallelSupport* host = nullptr;

    void SetUp() override {
        host = &GameObject::create("Parallel").addComponent<MyParallelSupport>();
        step();
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.frame(0.1f, input);
    }
};

// Ends after n waits for the next frame, so n sets the order in which routines finish.
Task waitFrames(int n) {
    for (int i = 0; i < n; ++i)
        co_await nextFrame();
}

} // namespace

TEST_F(GroupsFixture, GroupCountsItsRunningRoutinesAndIsReused) {
    EXPECT_EQ(MyParallelSupport::instance.get(), host);
    MyRunInfo& a = MyParallelRoutineExt::MyParallelRoutine(waitFrames(2), "groups-a");
    MyRunInfo& b = MyParallelRoutineExt::MyParallelRoutine(waitFrames(5), "groups-a");
    // Addresses are compared: the same name has to give back the same record, not an equal copy.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.count, 2);
    MyRunInfo& other = MyParallelRoutineExt::MyParallelRoutine(waitFrames(1), "groups-b");
    EXPECT_NE(&other, &a);
    EXPECT_EQ(other.count, 1);

    int frames = 0;
    // The frame limit turns a counter that never drops into a failed check instead of an endless
    // loop. The exact frame of the drop is left open.
    while (a.count == 2 && frames < 10) {
        step();
        ++frames;
    }
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(other.count, 0);
    while (a.count == 1 && frames < 20) {
        step();
        ++frames;
    }
    EXPECT_EQ(a.count, 0);
    // More frames must not push the counter below 0.
    step(3);
    EXPECT_EQ(a.count, 0);

    // Started again, the group counts up from 0 with the same record.
    MyRunInfo& again = MyParallelRoutineExt::MyParallelRoutine(waitFrames(1), "groups-a");
    EXPECT_EQ(&again, &a);
    EXPECT_EQ(a.count, 1);
    step(4);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(MyParallelRoutineExt::runners().count("groups-a"), 1u);
}

TEST_F(GroupsFixture, RoutineThatEndsAtOnceStillCountsUntilTheNextFrame) {
    auto immediate = []() -> Task { co_return; };
    MyRunInfo& ri = MyParallelRoutineExt::MyParallelRoutine(immediate(), "groups-immediate");
    // The body has nothing to wait for, yet the count is still 1 right after the call; it drops
    // only as frames run.
    EXPECT_EQ(ri.count, 1);
    step(2);
    EXPECT_EQ(ri.count, 0);
}

TEST_F(GroupsFixture, WithoutAHostNothingIsCounted) {
    GameObject::destroy(&host->gameObject());
    // The frame lets the destruction take effect before the instance is tested.
    step();
    ASSERT_FALSE(MyParallelSupport::instance);
    MyRunInfo& ri = MyParallelRoutineExt::MyParallelRoutine(waitFrames(1), "groups-nohost");
    EXPECT_EQ(ri.count, 0);
}
