// Panel animation: a panel's slide in and instant move out, its button's re-enable, and a screen's
// panel group.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "presentation/MyAnimate.h"
#include "presentation/MyAnimations.h"

using Dir = MyAnimate::MyDirection;
using InOut = MyAnimate::MyInOrOut;

namespace {

// Drives a screen with a top and a bottom panel through moves in and out, and checks position,
// active state, slide task and button after a counted number of frames. MyAnimations passes each
// call on to the MyAnimate in its slots, which remembers its home position and works out its
// off-screen place from it. The scene builder places the panels before their MyAnimate is added,
// because that position is what they take as home. Left and right slots stay empty, so the tests
// also cover skipped slots. The last test checks the smoothing step by itself, without a scene.
struct PanelScene : ::testing::Test {
    tv::Engine engine;
    tv::InputState input;
    MyAnimations* screen = nullptr;
    MyAnimate* top = nullptr;
    MyAnimate* bottom = nullptr;
    tv::Button* topButton = nullptr;
    const tv::Vec3 topHome{0, 400, 0};
    const tv::Vec3 bottomHome{10, -400, 0};

    /// A screen with a top panel (a button on the panel object itself) and a bottom panel.
    void SetUp() override {
        engine.registerScene("Panels", [this] {
            auto& s = tv::GameObject::create("Screen");
            screen = &s.addComponent<MyAnimations>();
            auto& t = tv::GameObject::create("Top");
            t.transform().setParent(&s.transform(), false);
            t.transform().setLocalPosition(topHome);
            top = &t.addComponent<MyAnimate>();
            t.addComponent<tv::Image>();
            topButton = &t.addComponent<tv::Button>();
            auto& b = tv::GameObject::create("Bottom");
            b.transform().setParent(&s.transform(), false);
            b.transform().setLocalPosition(bottomHome);
            bottom = &b.addComponent<MyAnimate>();
            b.addComponent<MyAnimate>().myDirection = Dir::Left; // ignored by screen-wide moves
            screen->myTop = &t;
            screen->myBottom = &b;
        });
        engine.loadSceneNow("Panels");
    }
    // Steps are a sixtieth of a second, so n frames last n/60 s; the frame counts in the tests
    // rest on this.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(1.0f / 60, input);
    }
    tv::Vec3 at(MyAnimate* p) const { return p->transform().localPosition(); }
};

} // namespace

TEST_F(PanelScene, CreationTakesHomeAndTheButtonAndFetchesThePanels) {
    // The target starts out equal to home, so a panel that has not been moved has nowhere to go.
    EXPECT_EQ(top->myPosition, topHome);
    EXPECT_EQ(top->myTargetPosition, topHome);
    EXPECT_EQ(top->myButton.get(), topButton);
    EXPECT_EQ(bottom->myButton.get(), nullptr);
    EXPECT_EQ(screen->myAnimate_Top.get(), top);
    // The bottom object carries two MyAnimate components; the slot has to hold the one added
    // first.
    EXPECT_EQ(screen->myAnimate_Bottom.get(), bottom);
    EXPECT_FALSE(screen->myAnimate_Left);
}

TEST_F(PanelScene, ImmediateInPutsEveryPanelHomeAndHoldsTheButtonAQuarterSecond) {
    // Starts from the out position, so that the move in has something to change.
    screen->MyMoveOut();
    screen->MyAnimateIn(false);
    EXPECT_EQ(at(top), topHome);
    EXPECT_EQ(at(bottom), bottomHome);
    EXPECT_TRUE(top->gameObject().activeSelf());
    EXPECT_TRUE(bottom->gameObject().activeSelf());
    EXPECT_FALSE(top->myTask_Move.running());
    EXPECT_FALSE(topButton->interactable());
    frames(14); // 0.233 s
    EXPECT_FALSE(topButton->interactable());
    // Sixteen frames make 0.267 s, just past the quarter second; fourteen were just short of it.
    frames(2);
    EXPECT_TRUE(topButton->interactable());
}

TEST_F(PanelScene, AnimatedInSlidesFromItsSideForTwoSecondsWithoutASnap) {
    screen->MyAnimateIn(true);
    // Each slot moves from its own side, whatever the panel's own direction says.
    EXPECT_NEAR(at(top).y, topHome.y + 500, 20); // the first step already ran
    // The slide starts 500 units off, and after its first step more than 400 are still left.
    EXPECT_GT(at(top).y, topHome.y + 400);
    EXPECT_LT(at(bottom).y, bottomHome.y - 400);
    // Only y is animated for the bottom slot; its home x of 10 shows that x is kept and not reset
    // to 0.
    EXPECT_FLOAT_EQ(at(bottom).x, bottomHome.x);
    EXPECT_TRUE(top->myTask_Move.running());

    frames(60);
    EXPECT_LT(std::abs(at(top).y - topHome.y), 5.0f); // closes in over about a second
    frames(62);                                       // float time passes 2 s in the 121st step
    EXPECT_FALSE(top->myTask_Move.running());
    // The small distance left when the task ends is stored and compared exactly ten frames later,
    // so a late jump to home would be noticed.
    const float left = std::abs(at(top).y - topHome.y);
    EXPECT_LT(left, 0.001f);
    frames(10);
    EXPECT_EQ(std::abs(at(top).y - topHome.y), left); // no snap after the task ends
}

TEST_F(PanelScene, OutDuringASlideStopsItAndPlacesThePanelOffAtOnce) {
    screen->MyAnimateIn(true);
    frames(10);
    screen->MyAnimateOut();
    EXPECT_FALSE(top->myTask_Move.running());
    EXPECT_FALSE(top->gameObject().activeSelf());
    // Off is home plus 500 units towards the panel's side: the top goes from 400 to 900, the
    // bottom from -400 to -900.
    EXPECT_EQ(at(top), (topHome + tv::Vec3{0, 500, 0}));
    EXPECT_EQ(at(bottom), (bottomHome + tv::Vec3{0, -500, 0}));
    EXPECT_EQ(top->myTargetPosition, (topHome + tv::Vec3{0, 500, 0}));
    // The screen itself stays active.
    EXPECT_TRUE(screen->gameObject().activeSelf());
    // If the slide had survived the move out, these frames would pull the panel back towards home.
    frames(5);
    EXPECT_EQ(at(top), (topHome + tv::Vec3{0, 500, 0}));

    // MyMoveOut looks the same.
    screen->MyAnimateIn(true);
    frames(10);
    screen->MyMoveOut();
    EXPECT_FALSE(top->gameObject().activeSelf());
    EXPECT_EQ(at(top), (topHome + tv::Vec3{0, 500, 0}));
}

TEST_F(PanelScene, InOnAPanelThatIsInJumpsOutAndSlidesAgain) {
    screen->MyAnimateIn(false);
    frames(20);
    ASSERT_EQ(at(top), topHome);
    screen->MyAnimateIn(true);
    // Already at home, the panel is first put 500 units out again, so the slide is replayed in
    // full.
    EXPECT_GT(at(top).y, topHome.y + 400);
    EXPECT_TRUE(top->myTask_Move.running());
}

TEST_F(PanelScene, OutSoonAfterInKeepsTheButtonOffUntilTheNextIn) {
    screen->MyAnimateIn(false);
    // Five frames are 0.083 s, so the panel leaves while its button is still held off.
    frames(5);
    screen->MyAnimateOut();
    // Half a second is well past the end of the first hold, yet the button stays off because the
    // panel went out in the meantime.
    frames(30);
    EXPECT_FALSE(topButton->interactable());
    screen->MyAnimateIn(false);
    // The hold is counted afresh from the second move in: off after 14 frames, on after 16.
    frames(14);
    EXPECT_FALSE(topButton->interactable());
    frames(2);
    EXPECT_TRUE(topButton->interactable());
}

TEST_F(PanelScene, OneArgumentOperationsUseThePanelsOwnDirection) {
    bottom->myDirection = Dir::Right;
    bottom->MyMoveOut();
    // Right adds 500 to x: from 10 to 510, with y unchanged.
    EXPECT_EQ(at(bottom), (bottomHome + tv::Vec3{500, 0, 0}));
    EXPECT_FALSE(bottom->gameObject().activeSelf());
    bottom->MyAnimateInOrOut(InOut::In);
    EXPECT_TRUE(bottom->gameObject().activeSelf());
    EXPECT_GT(at(bottom).x, bottomHome.x + 400);
    EXPECT_TRUE(bottom->myTask_Move.running());
}

TEST_F(PanelScene, SingleSlotOperationsMoveOnlyTheirPanelAndEmptySlotsAreSkipped) {
    screen->MyMoveOut();
    screen->MyAnimateInOrOut_Top(InOut::In, true);
    EXPECT_TRUE(top->gameObject().activeSelf());
    EXPECT_FALSE(bottom->gameObject().activeSelf());
    // Neither call has a panel to move, and the bottom panel must not react in their place.
    screen->MyAnimateInOrOut_Left(InOut::In, true); // empty slot
    screen->MyAnimateInOrOut_Right(InOut::Out, true);
    EXPECT_FALSE(bottom->gameObject().activeSelf());
    screen->MyAnimateInOrOut_Bottom(InOut::In, true);
    // In the single-slot calls `true` puts the panel home at once, whereas MyAnimateIn(true)
    // starts a slide.
    EXPECT_EQ(at(bottom), bottomHome);
}

TEST(PanelSmoothing, CriticallyDampedStepNeverPassesTheTarget) {
    tv::Vec3 v{0, 0, 0};
    tv::Vec3 p{0, 500, 0};
    const float dt = 1.0f / 60;
    // One step by the formula: omega 8, x = 8 dt.
    const float x = 8 * dt, k = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    // With dt = 1/60, x is 0.133 and k about 0.875. The position goes from 500 to (500 + 66.67) *
    // 0.875, about 496, and the velocity from 0 to about -467. The velocity is passed by reference
    // and carries over to the next step.
    const tv::Vec3 next = MyAnimate::MySmoothStep(p, {0, 0, 0}, v, dt);
    EXPECT_NEAR(next.y, (500 + 8 * 500 * dt) * k, 1e-3);
    EXPECT_NEAR(v.y, (0 - 8 * (8 * 500 * dt)) * k, 1e-3);

    // A velocity that would carry the panel past the target stops it there.
    tv::Vec3 fast{0, -100000, 0};
    // Unclamped, this step would end more than a thousand units below the target. The velocity is
    // zeroed as well, or the next step would shoot past again.
    const tv::Vec3 clamped = MyAnimate::MySmoothStep({0, 1, 0}, {0, 0, 0}, fast, dt);
    EXPECT_EQ(clamped, (tv::Vec3{0, 0, 0}));
    EXPECT_EQ(fast, (tv::Vec3{0, 0, 0}));
}
