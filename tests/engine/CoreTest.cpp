// The engine behaviour the game relies on: references, lifecycle, tasks, routines, invocation, maths.
#include <gtest/gtest.h>

#include <algorithm>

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

// Active flags are kept per object as parents and flags change; the list of what runs follows
// activation, enabling and adding without waiting for anything else to change.
TEST_F(EngineFixture, ActiveInHierarchyAndRunListFollowEveryChange) {
    std::vector<std::string> log;
    auto& parent = GameObject::create("parent");
    auto& child = GameObject::create("child");
    auto& grandchild = GameObject::create("grandchild");
    child.transform().setParent(&parent.transform(), false);
    grandchild.transform().setParent(&child.transform(), false);
    auto& probe = grandchild.addComponent<Probe>();
    frames(1);

    parent.setActive(false);
    EXPECT_FALSE(grandchild.activeInHierarchy());
    EXPECT_TRUE(grandchild.activeSelf());
    probe.log = &log;
    frames(1);
    EXPECT_TRUE(log.empty()); // an inactive object takes no frame steps

    // Moved out from under the inactive parent: active again, and it runs in the next frame.
    grandchild.transform().setParent(nullptr, false);
    EXPECT_TRUE(grandchild.activeInHierarchy());
    frames(1);
    EXPECT_NE(std::find(log.begin(), log.end(), "update"), log.end());

    // Under an inactive object, then made inactive itself, then the parent comes back: still off.
    grandchild.transform().setParent(&child.transform(), false);
    EXPECT_FALSE(grandchild.activeInHierarchy());
    grandchild.setActive(false);
    parent.setActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
    EXPECT_FALSE(grandchild.activeInHierarchy());
    grandchild.setActive(true);
    EXPECT_TRUE(grandchild.activeInHierarchy());

    // A disabled component leaves the run list at once, and one added mid-game joins it.
    log.clear();
    probe.setEnabled(false);
    frames(1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "update"), 0);
    std::vector<std::string> log2;
    auto& late = parent.addComponent<Probe>();
    late.log = &log2;
    frames(1);
    EXPECT_EQ(std::count(log2.begin(), log2.end(), "update"), 1);

    // Copies of an inactive tree are inactive below it too.
    child.setActive(false);
    auto& copy = GameObject::instantiate(parent);
    ASSERT_NE(copy.transform().find("child/grandchild"), nullptr);
    EXPECT_FALSE(copy.transform().find("child/grandchild")->gameObject().activeInHierarchy());
    EXPECT_TRUE(copy.activeInHierarchy());
}

struct Base : Component {};
struct Mixin {
    virtual ~Mixin() = default;
    int mixed = 7;
};
struct Derived : Base, Mixin {};

// Type lookups answer as dynamic_cast does, a base or a second base class included, for each class.
TEST_F(EngineFixture, ComponentLookupsByTypeMatchDynamicCast) {
    auto& g = GameObject::create("g");
    auto& probe = g.addComponent<Probe>();
    auto& derived = g.addComponent<Derived>();
    for (int round = 0; round < 2; ++round) { // the second round reads the kept answers
        EXPECT_EQ(g.getComponent<Probe>(), &probe);
        EXPECT_EQ(g.getComponent<Base>(), static_cast<Base*>(&derived));
        EXPECT_EQ(g.getComponent<Derived>(), &derived);
        Mixin* m = g.getComponent<Mixin>();
        ASSERT_EQ(m, static_cast<Mixin*>(&derived));
        EXPECT_EQ(m->mixed, 7);
        EXPECT_EQ(g.getComponents<Component>().size(), 2u);
        EXPECT_EQ(componentAs<Base>(static_cast<Component*>(&probe)), nullptr);
    }
    GameObject::destroy(&derived);
    EXPECT_EQ(g.getComponent<Base>(), nullptr); // destruction pending: no longer found
}

// A painted picture costs nothing until its pixels are wanted, and is painted once.
TEST(Texture, PainterRunsOnceOnFirstUse) {
    int runs = 0;
    auto painter = [&](Texture2D& t) {
        ++runs;
        t.setPixel(1, 0, Color{1, 0, 0, 1});
    };
    Texture2D a(2, 2, painter);
    EXPECT_EQ(a.width(), 2);
    EXPECT_TRUE(a.paintPending());
    EXPECT_EQ(runs, 0);
    EXPECT_FLOAT_EQ(a.pixel(1, 0).r, 1);
    EXPECT_FLOAT_EQ(a.pixel(0, 0).a, 0);
    a.data();
    a.setPixel(0, 0, Color{0, 1, 0, 1});
    EXPECT_EQ(runs, 1);
    EXPECT_FLOAT_EQ(a.pixel(0, 0).g, 1); // a write after painting stays

    // A renderer asks for the version before the pixels: it sees the painted one.
    Texture2D b(2, 2, painter);
    EXPECT_GT(b.version(), 1u);
    EXPECT_FALSE(b.paintPending());
    EXPECT_EQ(b.data()[4], 255);
    EXPECT_EQ(runs, 2);
}

// A picture painted at build time is copied instead of painted, but only where key and size both match.
TEST(Texture, APicturePaintedAheadOfTimeIsCopiedWhereKeyAndSizeMatch) {
    // Two pixels as two runs of one; a picture whose runs fall short of its size.
    static const std::uint8_t runs[] = {1, 1, 2, 3, 4, 1, 5, 6, 7, 8};
    static const BakedPicture baked[] = {{"Test Picture", 2, 1, runs, sizeof runs},
                                         {"Short Picture", 3, 1, runs, sizeof runs}};
    addBakedPictures(baked, 2);
    EXPECT_EQ(findBakedPicture("Test Picture", 2, 1), &baked[0]);
    int painted = 0;
    auto painter = [&](Texture2D& t) {
        ++painted;
        t.setPixel(0, 0, Color{1, 1, 1, 1});
    };
    Texture2D a(2, 1, painter);
    a.bakedAs = "Test Picture";
    EXPECT_EQ(a.data(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(painted, 0);
    EXPECT_FALSE(a.paintPending());
    Texture2D same(2, 1, painter);
    same.bakedAs = "Test Picture";
    EXPECT_GT(same.version(), 1u); // a renderer that asks for the version first uploads the copy
    EXPECT_EQ(painted, 0);

    for (auto [key, w] : {std::pair{"Test Picture", 3}, std::pair{"Other Picture", 2}, std::pair{"", 2},
                          std::pair{"Short Picture", 3}}) {
        Texture2D other(w, 1, painter);
        other.bakedAs = key;
        EXPECT_EQ(other.data()[0], 255) << key << " at " << w;
        EXPECT_EQ(other.data()[4], 0) << key << " at " << w; // painted on transparent black
    }
    EXPECT_EQ(painted, 4);

    // Once uploaded, baked pixels may go and come back unchanged, at the same version; changed or
    // painted ones stay.
    EXPECT_TRUE(a.releaseBakedPixels());
    EXPECT_FALSE(a.pixelsHeld());
    const std::uint64_t v = a.version();
    EXPECT_FALSE(a.pixelsHeld()) << "asking for the version brings nothing back";
    EXPECT_EQ(a.pixel(1, 0), (Color{5 / 255.0f, 6 / 255.0f, 7 / 255.0f, 8 / 255.0f}));
    EXPECT_TRUE(a.pixelsHeld());
    EXPECT_EQ(a.version(), v);
    EXPECT_TRUE(a.releaseBakedPixels());
    a.setPixel(0, 0, Color{0, 0, 0, 0});
    EXPECT_EQ(a.data(), (std::vector<std::uint8_t>{0, 0, 0, 0, 5, 6, 7, 8}));
    EXPECT_GT(a.version(), v);
    EXPECT_FALSE(a.releaseBakedPixels()) << "changed since it was baked";
    EXPECT_TRUE(a.pixelsHeld());
    Texture2D painted3(3, 1, painter), plain(2, 1);
    painted3.bakedAs = "Test Picture"; // no baked picture of its size: its painter paints it
    painted3.data();
    EXPECT_FALSE(painted3.releaseBakedPixels());
    EXPECT_FALSE(plain.releaseBakedPixels());
    Texture2D unpainted(2, 1, painter);
    unpainted.bakedAs = "Test Picture";
    EXPECT_FALSE(unpainted.releaseBakedPixels()) << "nothing painted yet";
    EXPECT_TRUE(unpainted.paintPending());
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
