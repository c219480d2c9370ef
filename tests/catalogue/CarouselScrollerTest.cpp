// The snapping scroller on its own: page layout and recorded positions, choosing the nearest page,
// taps that are taken or ignored, jumps, and the drag callbacks. No stage: these operations are
// called directly, as the scroll view and the stage call them.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "engine/Engine.h"
#include "platform/ui.h"

using namespace tv;

namespace {

constexpr float kW = 200; // page width (the scroll view's width), canvas units

// GoogleTest builds a fresh fixture for each test, so the pointers are null until build has run
// and every test must call it first. They only point into the object tree that build creates; the
// fixture frees nothing through them.
struct ScrollerFixture : ::testing::Test {
    Engine engine;
    ScrollRect* scroll = nullptr;
    MyHorizontalScrollSnap* snap = nullptr;
    RectTransform* content = nullptr;

    // Builds canvas, view, content and pages from the outside in, then wires the scroller. The
    // pages and myContent are in place before MyStart, because the page count and the recorded
    // positions are read from the scroller straight after this. A page is 176 wide, narrower than
    // the 200 view, yet the tests expect a spacing of kW, so the spacing does not come from the
    // page's own size.
    void build(int pages) {
        auto& canvasObject = GameObject::create("Canvas");
        canvasObject.addComponent<RectTransform>();
        canvasObject.addComponent<Canvas>();
        auto& view = GameObject::create("Carousel");
        view.transform().setParent(&canvasObject.transform(), false);
        view.addComponent<RectTransform>().setAnchored({0.5f, 0.5f}, {kW, 236});
        auto& c = GameObject::create("Content");
        c.transform().setParent(&view.transform(), false);
        content = &c.addComponent<RectTransform>();
        content->setStretch();
        for (int i = 0; i < pages; ++i) {
            auto& page = GameObject::create("Page " + std::to_string(i));
            page.transform().setParent(&c.transform(), false);
            page.addComponent<RectTransform>().setAnchored({0.5f, 0.5f}, {176, 214});
            page.addComponent<MyBallChoice>().myBallNum = i;
        }
        scroll = &view.addComponent<ScrollRect>();
        scroll->content = content;
        snap = &view.addComponent<MyHorizontalScrollSnap>();
        snap->myContent = content;
        // Called by hand because no stage runs in these tests.
        snap->MyStart();
        ui::layoutAll();
        snap->MyMoveTo(0); // at rest on page 0
    }
    float contentX() const { return content->transform().localPosition().x; }
    // Writes the transform directly instead of dragging, so a test that wants the scroller to
    // react calls OnValueChanged itself afterwards.
    void setContentX(float x) { content->transform().setLocalPosition({x, 0, 0}); }
    // The content x that brings page i to the middle of the view, which is the negative of the
    // page's own x inside the content. With 5 pages, page 0 stands at -400 and needs content x 100
    // * 4 - 0 = 400; page 4 needs 400 - 800 = -400. It reads myNumberOfScreens, so it is valid
    // only after build.
    float pageX(int i) const { return kW * 0.5f * static_cast<float>(snap->myNumberOfScreens - 1) - kW * i; }
};

} // namespace

TEST_F(ScrollerFixture, StartLaysPagesOneViewportApartAndShowsPageZero) {
    build(5);
    EXPECT_EQ(snap->myNumberOfScreens, 5);
    EXPECT_EQ(snap->myScrollRect.get(), scroll);
    // The content is as wide as all pages; page i stands at w (0.5 - 0.5 n) + w i.
    EXPECT_FLOAT_EQ(content->size().x, 5 * kW);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(content->transform().child(i)->localPosition().x, kW * (0.5f - 2.5f) + kW * i) << i;
    // Entry i of the positions centres page i in the view; the carousel starts on page 0.
    ASSERT_EQ(snap->myPositions.size(), 5u);
    // Checks the recorded positions twice: against the formula, and by moving the content there
    // and seeing that the page's world x becomes 0. The loop leaves the content on page 4, hence
    // the jump back before the resting state is checked.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(snap->myPositions[i].x, pageX(i), 1e-3) << i;
        setContentX(snap->myPositions[i].x);
        EXPECT_NEAR(content->transform().child(i)->position().x, 0, 1e-3) << i;
    }
    snap->MyMoveTo(0);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0, 1e-6);
    EXPECT_NEAR(content->transform().child(0)->position().x, 0, 1e-3);
}

// With one page the content is exactly as wide as the view, so there is no distance to scroll and
// n - 1 is 0. The finite check catches a position that came from dividing by either of them.
TEST_F(ScrollerFixture, OnePageCarouselHasOneRecordedPosition) {
    build(1);
    ASSERT_EQ(snap->myPositions.size(), 1u);
    EXPECT_TRUE(std::isfinite(snap->myPositions[0].x));
    EXPECT_NEAR(content->transform().child(0)->position().x, 0, 1e-3);
}

TEST_F(ScrollerFixture, ValueChangeChoosesTheNearestPageOnceSlow) {
    build(8);
    // With 8 pages, page i rests at 700 - 200 i, so pages 3 and 4 rest at 100 and -100. Their
    // midpoint is 0, a tie that goes to page 3; at -1 the distances are 101 and 99, so page 4
    // wins. Content beyond either end, at 850 or -850, still maps to the first or last page.
    struct Case {
        const char* what;
        float x;       // content x
        float speed;   // sampled speed
        bool dragging; // a drag in progress
        int expected;  // page chosen, -1: none
    } cases[] = {
        {"halfway between 3 and 4 goes to the lower page", (pageX(3) + pageX(4)) / 2, 0, false, 3},
        {"a little past halfway goes to 4", (pageX(3) + pageX(4)) / 2 - 1, 0, false, 4},
        {"just under the speed limit", pageX(5) + 30, 9.99f, false, 5},
        {"beyond the first page's end", pageX(0) + 150, 0, false, 0},
        {"beyond the last page's end", pageX(7) - 150, 0, false, 7},
        {"at speed 10 the content coasts on", pageX(2), 10, false, -1},
        {"a drag in progress decides nothing", pageX(2), 0, true, -1},
    };
    for (const Case& c : cases) {
        // Clears the flags left by the previous case and parks the target on page 6, which no case
        // expects, so a stale target cannot pass as a choice. Speed and drag state are set after
        // the jump because the jump clears the drag flag.
        snap->MyMoveTo(6);
        setContentX(c.x);
        snap->myVelocity = c.speed;
        snap->myDragInProgress = c.dragging;
        snap->OnValueChanged();
        // Only the flags are checked here, since myTarget still holds page 6 from the jump.
        if (c.expected < 0) {
            EXPECT_FALSE(snap->myDragEndedMoveToClosest) << c.what;
            EXPECT_FALSE(snap->myShouldScrollToTarget) << c.what;
        } else {
            EXPECT_TRUE(snap->myDragEndedMoveToClosest) << c.what;
            EXPECT_TRUE(snap->myShouldScrollToTarget) << c.what;
            EXPECT_EQ(snap->myTarget, snap->myPositions[c.expected]) << c.what;
        }
    }
    // A target already being followed is kept.
    snap->MyMoveTo(0);
    snap->myVelocity = 0;
    snap->MyScrollTo(6);
    // Page 1 is now the nearest and the content is slow, so a fresh choice would pick it; the
    // target must still be page 6.
    setContentX(pageX(1));
    snap->OnValueChanged();
    EXPECT_EQ(snap->myTarget, snap->myPositions[6]);
}

TEST_F(ScrollerFixture, TapsGlideFromRestAndAreIgnoredWhileTheContentMoves) {
    build(6);
    // Flags alone do not refuse a tap: the last row has two of them set and is taken because its
    // speed is 0. Speeds 0 and 3 are taken, while 15, 40 and 200 are refused.
    struct Case {
        const char* what;
        bool dragNotEnded, dragInProgress, following;
        float speed;
        bool taken;
    } cases[] = {
        {"at rest", false, false, false, 0, true},
        {"at rest with a residual speed", false, false, false, 3, true},
        {"during a glide that still moves", false, false, true, 40, false},
        {"during a fling", true, false, false, 200, false},
        {"finger still down and moving", true, true, false, 15, false},
        {"drag released on a choice with the content at rest", true, false, true, 0, true},
    };
    for (const Case& c : cases) {
        snap->MyMoveTo(0);
        snap->myDragNotEnded = c.dragNotEnded;
        snap->myDragInProgress = c.dragInProgress;
        snap->myDragEndedMoveToClosest = c.following;
        snap->myShouldScrollToTarget = c.following;
        // Page 1 differs both from the resting page 0 and from the tapped page 4, so the
        // comparison after the tap shows whether MyScrollTo replaced the target.
        snap->myTarget = snap->myPositions[1];
        snap->myVelocity = c.speed;
        snap->MyScrollTo(4);
        EXPECT_EQ(snap->myTarget == snap->myPositions[4], c.taken) << c.what;
        if (c.taken) {
            EXPECT_TRUE(snap->myDragEndedMoveToClosest) << c.what;
            EXPECT_TRUE(snap->myShouldScrollToTarget) << c.what;
        }
    }
}

TEST_F(ScrollerFixture, MoveToJumpsAndClearsEveryFlag) {
    build(10);
    // All four flags start set, so the check after the jump fails if even one of them survives.
    snap->myDragNotEnded = snap->myDragInProgress = snap->myDragEndedMoveToClosest =
        snap->myShouldScrollToTarget = true;
    snap->MyMoveTo(7);
    EXPECT_FALSE(snap->myDragNotEnded || snap->myDragInProgress || snap->myDragEndedMoveToClosest ||
                 snap->myShouldScrollToTarget);
    EXPECT_EQ(snap->myTarget, snap->myPositions[7]);
    EXPECT_FLOAT_EQ(contentX(), pageX(7));
    EXPECT_EQ(snap->MyNearestPage(), 7);
}

TEST_F(ScrollerFixture, DragCallbacksStopAGlideAndSnapWhenReleasedSlowly) {
    build(6);
    // Starts a glide so that the drag below has something to cancel.
    snap->MyScrollTo(5);
    PointerEvent e{};
    snap->onBeginDrag(e);
    EXPECT_FALSE(snap->myShouldScrollToTarget);
    EXPECT_FALSE(snap->myDragEndedMoveToClosest);
    EXPECT_TRUE(snap->myDragInProgress);
    EXPECT_TRUE(snap->myDragNotEnded);
    // Moves during the drag choose nothing.
    setContentX(pageX(2) + 20);
    // The content is at 120, 20 away from page 2, but the drag in progress blocks the choice.
    snap->OnValueChanged();
    EXPECT_FALSE(snap->myShouldScrollToTarget);

    // 4 is below the limit of 10, so onEndDrag picks the target itself, without another
    // OnValueChanged. Page 2 rests at 100 and the content is at 120, so page 2 is the nearest.
    snap->myVelocity = 4;
    snap->onEndDrag(e);
    EXPECT_FALSE(snap->myDragInProgress);
    EXPECT_TRUE(snap->myDragNotEnded); // until the glide arrives
    EXPECT_TRUE(snap->myShouldScrollToTarget);
    EXPECT_EQ(snap->myTarget, snap->myPositions[2]);

    // Released fast: no target until a later change finds the speed under 10.
    snap->onBeginDrag(e);
    snap->myVelocity = 300;
    snap->onEndDrag(e);
    EXPECT_FALSE(snap->myShouldScrollToTarget);
    // Page 4 rests at -300, so the content at -330 is 30 away from it and 170 away from page 5.
    setContentX(pageX(4) - 30);
    snap->myVelocity = 9;
    snap->OnValueChanged();
    EXPECT_TRUE(snap->myShouldScrollToTarget);
    EXPECT_EQ(snap->myTarget, snap->myPositions[4]);
}

// The scale is flat at 1.2 up to distance 10 and flat at 0.8 from 20 on, with a straight line
// between the two: 1.2 - 0.04 * (distance - 10). At 17.5 that gives 1.2 - 0.3 = 0.9.
TEST(CarouselChoice, ScaleByDistanceFromTheMiddle) {
    struct Case {
        float distance, scale;
    } cases[] = {{0, 1.2f}, {10, 1.2f}, {15, 1.0f}, {17.5f, 0.9f}, {20, 0.8f}, {300, 0.8f}};
    for (const Case& c : cases)
        EXPECT_NEAR(MyBallChoice::MyScaleForDistance(c.distance), c.scale, 1e-6) << c.distance;
}
