// The UI model: canvas scaling and layout, the hit test, pointer routing to buttons, scroll view inertia.
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/ui.h"

using namespace tv;

namespace {

struct UiFixture : ::testing::Test {
    Engine engine;
    InputState input;
    GameObject* canvas = nullptr;

    void SetUp() override {
        engine.setScreenSize(384, 512); // half the reference: scale factor 0.5
        canvas = &GameObject::create("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
    }
    GameObject& box(const char* name, Vec2 anchor, Vec2 size, Vec2 pos, GameObject* parent = nullptr) {
        auto& g = GameObject::create(name);
        g.transform().setParent(&(parent ? parent : canvas)->transform(), false);
        auto& r = g.addComponent<RectTransform>();
        r.setAnchored(anchor, size, pos);
        g.addComponent<Image>();
        return g;
    }
    void frame() { engine.frame(1.0f / 60, input); }
    void touch(TouchPhase phase, Vec2 p) {
        input.touches = {Touch{0, phase, p, {0, 0}}};
        frame();
        if (phase == TouchPhase::Ended) input.touches.clear();
    }
};

} // namespace

TEST_F(UiFixture, AnchoredRectanglesMapToScreenPixels) {
    auto& topRight = box("corner", {1, 1}, {100, 50}, {-10, -20});
    ui::layoutAll();
    EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), 0.5f);
    Vec4 r = topRight.getComponent<RectTransform>()->screenRect();
    // Pivot at the top-right corner, 10 and 20 canvas units in: (384 - 5 - 50, 512 - 10 - 25).
    EXPECT_NEAR(r.x, 329, 1e-3);
    EXPECT_NEAR(r.y, 477, 1e-3);
    EXPECT_NEAR(r.z, 50, 1e-3);
    EXPECT_NEAR(r.w, 25, 1e-3);
}

TEST_F(UiFixture, HitTestReturnsFrontMostTargetAndSkipsInactive) {
    auto& back = box("back", {0.5f, 0.5f}, {200, 200}, {0, 0});
    auto& front = box("front", {0.5f, 0.5f}, {50, 50}, {0, 0}, &back);
    ui::layoutAll();
    EXPECT_EQ(ui::raycast({192, 256}), &front);
    EXPECT_EQ(ui::raycast({192 + 40, 256}), &back);
    front.setActive(false);
    EXPECT_EQ(ui::raycast({192, 256}), &back);
    EXPECT_EQ(ui::raycast({5, 5}), nullptr);
}

TEST_F(UiFixture, ButtonClicksOnlyOnReleaseOverItselfAndWhileInteractable) {
    auto& g = box("Play", {0.5f, 0.5f}, {100, 100}, {0, 0});
    auto& b = g.addComponent<Button>();
    int clicks = 0;
    b.onClick.add([&] { ++clicks; });
    ui::layoutAll();
    touch(TouchPhase::Began, {192, 256});
    EXPECT_EQ(clicks, 0);
    touch(TouchPhase::Ended, {192, 256});
    EXPECT_EQ(clicks, 1);
    touch(TouchPhase::Began, {192, 256});
    touch(TouchPhase::Ended, {10, 10}); // released elsewhere
    EXPECT_EQ(clicks, 1);
    b.setInteractable(false);
    touch(TouchPhase::Began, {192, 256});
    touch(TouchPhase::Ended, {192, 256});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, AButtonTakesATapOnlyWhileItsCentreIsOnTheScreen) {
    // A 100 x 60 button under the top edge (screen 384 x 512 at scale 0.5: 50 x 30 pixels); a tap on
    // its lower part, which shows in every case.
    struct Case {
        float y; // height of its centre above the top edge, canvas units
        bool clicks;
    } cases[] = {
        {-40, true}, // wholly on screen
        {-2, true},  // the centre just inside
        {10, false}, // the lower half shows, the centre is past the edge (sliding in)
        {25, false},
    };
    for (const Case& c : cases) {
        auto& g = box("End", {0.5f, 1}, {100, 60}, {0, c.y});
        g.getComponent<RectTransform>()->setPivot({0.5f, 0.5f});
        auto& b = g.addComponent<Button>();
        int clicks = 0;
        b.onClick.add([&] { ++clicks; });
        ui::layoutAll();
        const Vec4 r = g.getComponent<RectTransform>()->screenRect();
        const Vec2 lowerEdge{r.x + r.z / 2, r.y + 2};
        ASSERT_LT(lowerEdge.y, 512) << c.y;
        touch(TouchPhase::Began, lowerEdge);
        touch(TouchPhase::Ended, lowerEdge);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0) << "centre " << c.y << " units above the top edge";
        GameObject::destroy(&g);
        frame();
    }
}

namespace {
/// Makes one change during the frame's steps, after the frame's first layout pass.
struct ChangeInAStep : Component {
    std::function<void()> change;
    void update() override {
        if (change) std::exchange(change, nullptr)();
    }
};
} // namespace

TEST_F(UiFixture, AChangeMadeDuringTheStepsShowsInTheSameFramesLayoutAndHitTest) {
    // The layout runs before the steps and again before drawing, and skips a pass that would change
    // nothing: each change below, made by a step, must be in place when the frame ends.
    struct Case {
        const char* what;
        std::function<void(RectTransform& button, RectTransform& panel, GameObject& other)> change;
    } cases[] = {
        {"the button's anchors",
         [](RectTransform& b, RectTransform&, GameObject&) {
             b.setAnchorMin({0, 0});
             b.setAnchorMax({0, 0});
         }},
        {"the button's pivot",
         [](RectTransform& b, RectTransform&, GameObject&) {
             b.setPivot({0, 0});
         }},
        {"the panel's size",
         [](RectTransform&, RectTransform& p, GameObject&) {
             p.setSizeDelta({300, 120});
         }},
        {"the button stretched over the panel",
         [](RectTransform& b, RectTransform&, GameObject&) { b.setStretch(10, 10, 10, 10); }},
        {"the screen's size",
         [this](RectTransform&, RectTransform&, GameObject&) { engine.setScreenSize(512, 300); }},
        {"the button's parent",
         [](RectTransform& b, RectTransform&, GameObject& other) {
             b.transform().setParent(&other.transform(), false);
         }},
    };
    for (const Case& c : cases) {
        engine.setScreenSize(384, 512);
        auto& panel = box("Panel", {0.3f, 0.6f}, {200, 200}, {0, 0});
        auto& button = box("Button", {1, 1}, {40, 40}, {-30, -30}, &panel);
        auto& other = box("Other", {0, 0}, {100, 100}, {60, 60});
        auto* b = button.getComponent<RectTransform>();
        auto* p = panel.getComponent<RectTransform>();
        auto& step = GameObject::create("Step").addComponent<ChangeInAStep>();
        frame();
        frame(); // and a quiet frame, whose passes find nothing to do
        const Vec4 before = b->screenRect();
        step.change = [&] { c.change(*b, *p, other); };
        frame();
        const Vec4 after = b->screenRect();
        // What laying out every rectangle afresh, parents first, gives.
        for (GameObject* g : {canvas, &panel, &other, &button})
            g->getComponent<RectTransform>()->layout();
        const Vec4 expected = b->screenRect();
        EXPECT_NE(before, expected) << c.what << ": the case changes nothing";
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(after[i], expected[i]) << c.what << ", coordinate " << i;
        const Vec2 centre{expected.x + expected.z / 2, expected.y + expected.w / 2};
        EXPECT_EQ(ui::raycast(centre), &button) << c.what;
        for (GameObject* g : {&panel, &other, &step.gameObject()})
            GameObject::destroy(g);
        frame();
    }
}

TEST_F(UiFixture, ScrollViewInertiaSlowsAndStops) {
    auto& view = box("Carousel", {0.5f, 0.5f}, {300, 100}, {0, 0});
    auto& content = box("Content", {0.5f, 0.5f}, {3000, 100}, {0, 0}, &view);
    auto& s = view.addComponent<ScrollRect>();
    s.content = Ref<RectTransform>(content.getComponent<RectTransform>());
    s.movementType = MovementType::Unrestricted;
    ui::layoutAll();
    // A quick drag to the left, then let go.
    touch(TouchPhase::Began, {192, 256});
    for (int i = 1; i <= 5; ++i)
        touch(TouchPhase::Moved, {192.0f - 20 * i, 256});
    touch(TouchPhase::Ended, {92, 256});
    float v0 = std::fabs(s.velocity().x);
    ASSERT_GT(v0, 100);
    float x0 = content.transform().localPosition().x;
    for (int i = 0; i < 30; ++i)
        frame();
    float v1 = std::fabs(s.velocity().x);
    float x1 = content.transform().localPosition().x;
    EXPECT_LT(v1, v0);
    EXPECT_LT(x1, x0); // still coasting the same way
    for (int i = 0; i < 600; ++i)
        frame();
    EXPECT_EQ(s.velocity().x, 0);
    float x2 = content.transform().localPosition().x;
    frame();
    EXPECT_EQ(content.transform().localPosition().x, x2);
}
