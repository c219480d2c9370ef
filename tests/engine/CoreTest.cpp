// The engine behaviour the game relies on: references, lifecycle, tasks, routines, invocation, maths.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/time.h"

using namespace tv;

namespace {

struct Probe : Component {
    std::vector<std::string>* log = nullptr;
    void awake() override {
        if (log) log->push_back("awake");
    }
    void onEnable() override {
        if (log) log->push_back("enable");
    }
    void start() override {
        if (log) log->push_back("start");
    }
    void update() override {
        if (log) log->push_back("update");
    }
    void lateUpdate() override {
        if (log) log->push_back("late");
    }
    void onDisable() override {
        if (log) log->push_back("disable");
    }
    void onDestroy() override {
        if (log) log->push_back("destroy");
    }
    int calls = 0;
    void Ping() { ++calls; }
};

struct EngineFixture : ::testing::Test {
    Engine engine;
    InputState input;
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            engine.frame(dt, input);
    }
};

Task countSteps(int* steps, bool* after) {
    for (;;) {
        ++*steps;
        co_await nextFrame();
        if (after) *after = true;
    }
}

Task waitThenFlag(double s, bool* flag) {
    co_await seconds(s);
    *flag = true;
}

} // namespace

TEST_F(EngineFixture, DestroyedReferencesReadEmptyAfterTheFrame) {
    auto& g = GameObject::create("thing");
    auto& p = g.addComponent<Probe>();
    Ref<Probe> ref(&p);
    Ref<GameObject> gref(&g);
    GameObject::destroy(&g);
    EXPECT_TRUE(ref); // deferred to the end of the frame
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(gref);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(EngineFixture, LifecycleOrderAndDeactivation) {
    std::vector<std::string> log;
    auto& g = GameObject::create("thing");
    auto& p = g.addComponent<Probe>();
    p.log = &log; // awake already ran (added outside a scene build)
    log.clear();
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "late", "update", "late"}));
    log.clear();
    g.setActive(false);
    frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"disable"});
    log.clear();
    g.setActive(true);
    GameObject::destroy(&g);
    frames(1);
    // An object marked for destruction takes no further steps.
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "disable", "destroy"}));
}

TEST_F(EngineFixture, SceneBuildWakesAfterFieldsAreSet) {
    std::vector<std::string> log;
    engine.registerScene("S", [&] {
        auto& g = GameObject::create("a");
        auto& p = g.addComponent<Probe>();
        p.log = &log; // set after creation, as a scene does; awake must not have run yet
        EXPECT_TRUE(log.empty());
    });
    engine.loadSceneNow("S");
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
    EXPECT_EQ(engine.activeSceneName(), "S");
}

TEST_F(EngineFixture, KilledTaskNeverRunsAgainAndStaleHandlesAreHarmless) {
    int steps = 0;
    bool after = false;
    TaskHandle h = tasks::run(countSteps(&steps, &after));
    EXPECT_EQ(steps, 1); // first step at once
    frames(2);
    EXPECT_EQ(steps, 3);
    h.kill();
    after = false;
    frames(3);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(after);
    EXPECT_FALSE(h.running());
    h.kill(); // ended: nothing happens
    TaskHandle unassigned;
    unassigned.kill();
    EXPECT_FALSE(unassigned.running());
}

TEST_F(EngineFixture, WaitingForAnEndedTaskResumesNextFrame) {
    bool done = false, resumed = false;
    TaskHandle first = tasks::run(waitThenFlag(0, &done));
    frames(1);
    ASSERT_TRUE(done);
    ASSERT_FALSE(first.running());
    auto waiter = [](TaskHandle other, bool* flag) -> Task {
        co_await finished(other);
        *flag = true;
    };
    tasks::run(waiter(first, &resumed));
    EXPECT_FALSE(resumed);
    frames(1);
    EXPECT_TRUE(resumed);
}

TEST_F(EngineFixture, SecondsFollowScaledTime) {
    bool flag = false;
    tasks::run(waitThenFlag(0.5, &flag));
    frames(29);
    EXPECT_FALSE(flag);
    engine.setTimeScale(0);
    frames(10);
    EXPECT_FALSE(flag);
    engine.setTimeScale(1);
    frames(2);
    EXPECT_TRUE(flag);
}

TEST_F(EngineFixture, RoutineStopsForGoodWhenHostDeactivated) {
    auto& g = GameObject::create("host");
    auto& p = g.addComponent<Probe>();
    int steps = 0;
    RoutineHandle h = p.startRoutine(countSteps(&steps, nullptr));
    frames(1);
    EXPECT_EQ(steps, 2);
    g.setActive(false);
    g.setActive(true);
    frames(3);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(h.running());
}

TEST_F(EngineFixture, TimedInvocationAndCancel) {
    auto& g = GameObject::create("host");
    auto& p = g.addComponent<Probe>();
    p.bindOperation("Ping", &Probe::Ping);
    p.invoke("Ping", 0.1f);
    frames(5);
    EXPECT_EQ(p.calls, 0);
    frames(2);
    EXPECT_EQ(p.calls, 1);
    p.invokeRepeating("Ping", 0, 0.5f);
    frames(61);
    EXPECT_EQ(p.calls, 4); // at 0, 0.5, 1.0
    p.cancelInvoke("Ping");
    EXPECT_FALSE(p.isInvoking("Ping"));
    frames(60);
    EXPECT_EQ(p.calls, 4);
}

TEST_F(EngineFixture, FrameCounterAndDeltaTime) {
    struct Reader : Component {
        int firstFrame = -1;
        void update() override {
            if (firstFrame < 0) firstFrame = Time::frameCount();
        }
    };
    auto& r = GameObject::create("r").addComponent<Reader>();
    frames(1, 0.02f);
    EXPECT_EQ(r.firstFrame, 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
}

TEST_F(EngineFixture, ParentingKeepsWorldOrLocal) {
    auto& a = GameObject::create("a");
    auto& b = GameObject::create("b");
    a.transform().setLocalPosition({10, 0, 0});
    b.transform().setLocalPosition({1, 2, 3});
    b.transform().setParent(&a.transform(), true);
    EXPECT_NEAR(b.transform().position().x, 1, 1e-5);
    EXPECT_NEAR(b.transform().localPosition().x, -9, 1e-5);
    auto& c = GameObject::create("c");
    c.transform().setLocalPosition({1, 2, 3});
    c.transform().setParent(&a.transform(), false);
    EXPECT_NEAR(c.transform().position().x, 11, 1e-5);
    EXPECT_EQ(a.transform().find("c"), &c.transform());
}

struct Holder : Component {
    Ref<GameObject> part;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Holder>(*this); }
    void remapReferences(const CloneMap& m) override { m.apply(part); }
};

TEST_F(EngineFixture, InstantiateCopiesTreeAndRemapsInnerReferences) {
    auto& root = GameObject::create("model");
    auto& child = GameObject::create("cap");
    child.transform().setParent(&root.transform(), false);
    auto& outside = GameObject::create("outside");
    auto& h = root.addComponent<Holder>();
    h.part = Ref<GameObject>(&child);
    auto& copy = GameObject::instantiate(root);
    auto* hc = copy.getComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    EXPECT_NE(hc->part.get(), &child);
    EXPECT_EQ(hc->part.get(),
              copy.transform().find("cap") ? &copy.transform().find("cap")->gameObject() : nullptr);
    h.part = Ref<GameObject>(&outside);
    auto& copy2 = GameObject::instantiate(root);
    EXPECT_EQ(copy2.getComponent<Holder>()->part.get(), &outside);
}

TEST(Maths, SmoothDampWithZeroTimeReachesTargetInOneStep) {
    Vec3 v{0, 0, 0};
    Vec3 out = math::smoothDamp(Vec3{0, 0, 0}, Vec3{5, -3, 2}, v, 0, 1.0f / 60);
    EXPECT_NEAR(out.x, 5, 1e-3);
    EXPECT_NEAR(out.y, -3, 1e-3);
    float fv = 0;
    EXPECT_NEAR(math::smoothDamp(0, 10, fv, 0, 1.0f / 60), 10, 1e-3);
}

TEST(Maths, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vec3 in, out;
    } cases[] = {{{0, 0, -90}, {0, 0, 270}},
                 {{10, 20, 30}, {10, 20, 30}},
                 {{-10, 0, 0}, {350, 0, 0}},
                 {{0, 370, 0}, {0, 10, 0}},
                 {{0, 0, 360}, {0, 0, 0}}};
    for (auto& c : cases) {
        Vec3 e = math::eulerAngles(math::euler(c.in));
        for (int i = 0; i < 3; ++i) {
            float d = std::fmod(std::fabs(e[i] - c.out[i]), 360.0f);
            EXPECT_LT(std::min(d, 360 - d), 1e-3) << i;
            EXPECT_GE(e[i], 0);
            EXPECT_LT(e[i], 360);
        }
    }
    // z is applied first, then x, then y: a z turn of +x followed by an x turn.
    Vec3 v = math::euler(90, 0, 90) * Vec3{1, 0, 0};
    EXPECT_NEAR(v.x, 0, 1e-5);
    EXPECT_NEAR(v.y, 0, 1e-5);
    EXPECT_NEAR(v.z, 1, 1e-5);
}

TEST(Maths, RoundingAndPingPong) {
    EXPECT_EQ(math::roundHalfEven(62.5), 62);
    EXPECT_EQ(math::roundHalfEven(63.5), 64);
    EXPECT_FLOAT_EQ(math::pingPong(1.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(math::pingPong(0.25f, 1), 0.25f);
    Random r(3);
    for (int i = 0; i < 200; ++i) {
        int k = r.range(0, 4);
        EXPECT_TRUE(k >= 0 && k < 4);
        float f = r.range(0.5f, 0.75f);
        EXPECT_TRUE(f >= 0.5f && f <= 0.75f);
    }
}
