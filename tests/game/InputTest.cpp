// The input recognizer: the common step (dead zone, controls, swipe states, the scaled turning angle),
// region codes, the straight swipe classifier, the touch and mouse paths, the queue and the pause key.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "GameFixture.h"

using game_test::GameScene;

/// Reaches the recognizer's private steps.
struct MyInputProbe {
    MyInput& in;
    // The release flag comes before the press flag, here and in the call below. Both are plain
    // bools, so a swap would still compile and would turn presses into lifts. The four wrappers
    // that follow set at most one flag; tests call this directly to combine flags or to put the
    // point on a control.
    MyLocation step(tv::Vec2 p, bool onControl, bool up, bool down, bool moved) {
        return in.MyCheckFor_MouseOrTouch(p, onControl, up, down, moved);
    }
    MyLocation down(tv::Vec2 p) { return step(p, false, false, true, false); }
    MyLocation move(tv::Vec2 p) { return step(p, false, false, false, true); }
    MyLocation up(tv::Vec2 p) { return step(p, false, true, false, false); }
    // With no flag set the step still runs and returns the touch-down region code of p, which the
    // region test relies on.
    MyLocation idle(tv::Vec2 p) { return step(p, false, false, false, false); }
    MyLocation touchUpCode(tv::Vec2 p) { return in.MyGetInputLocationWithLocation_TouchUp(p); }
    MyLocation swipe(tv::Vec2 a, tv::Vec2 b) { return in.MyGeneric_CheckForSwipe(a, b); }
    static float angle(tv::Vec3 a, tv::Vec3 b) { return MyInput::MyAngleBetweenVector2(a, b); }
    // True once a press off the controls has been accepted. A lift outside the dead zone clears it
    // if the finger has moved; a press and lift in place leave it set.
    bool armed() const { return in.myTouchStartedOffAButton; }
    static tv::GameObject* findParentWithTag(tv::GameObject* g, const std::string& tag) {
        return MyInput::FindParentWithTag(g, tag);
    }
};

namespace {
// MyLocation is a set of bit flags. As an int it can be compared with sums such as 1 | 32 | 128,
// and a failed check prints the number.
int code(MyLocation l) {
    return static_cast<int>(l);
}
} // namespace

TEST(Input, DeadZoneIgnoresTheFingerNearTheCentreOnlyWhilePlaying) {
    GameScene g;
    g.toIntro();
    MyInputProbe probe{*g.recognizer};
    struct Case {
        MyGameStatus status;
        tv::Vec2 at;
        bool ignored;
    };
    // The centre is (384, 512). A point at y 572 is 60 away and still ignored while Playing; at y
    // 573 it is 61 away and accepted. The last two rows repeat the first position in other
    // statuses, where it counts.
    const Case cases[] = {
        {MyGameStatus::Playing, {384, 562}, true}, // 50 from the centre
        {MyGameStatus::Playing, {384, 572}, true}, // exactly 60: at most the radius
        {MyGameStatus::Playing, {384, 573}, false},    {MyGameStatus::Intro, {384, 562}, false},
        {MyGameStatus::Directions, {384, 562}, false},
    };
    for (const Case& c : cases) {
        // The field is set directly, without a change of screen, so the rows differ only in status
        // and position.
        g.manager->myGameStatus = c.status;
        const MyLocation r = probe.down(c.at);
        EXPECT_EQ(r == MyLocation::None, c.ignored) << c.at.y;
        EXPECT_EQ(g.recognizer->mySwipeStatus, c.ignored ? MySwipeStatus::None : MySwipeStatus::Started);
        // The position is stored relative to the centre even when the touch is ignored: (384, 562)
        // becomes (0, 50).
        EXPECT_EQ(g.recognizer->myPreviousPosition, (c.at - tv::Vec2{384, 512}));
    }
}

TEST(Input, TurningAngleIsScaledByTheDistanceFromTheCentre) {
    GameScene g;
    g.toIntro();
    MyInputProbe probe{*g.recognizer};
    g.manager->myGameStatus = MyGameStatus::Playing;

    probe.down({584, 512});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::Started);
    // Seen from the centre, the finger goes from (200, 0) to (0, 200), a quarter turn. The
    // midpoint of the two, (100, 100), is 141.42 from the centre, and 90 degrees times 141.42 over
    // 90 gives the value expected below.
    probe.move({384, 712});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::InProgress);
    EXPECT_NEAR(g.recognizer->myDeltaAngle, 100 * std::sqrt(2.0f), 1e-3); // about 141, counter-clockwise
    // The same quarter turn backwards: equal size, negative because it runs clockwise.
    probe.move({584, 512});
    EXPECT_NEAR(g.recognizer->myDeltaAngle, -100 * std::sqrt(2.0f), 1e-3);

    // Idle frames keep the angle of the last moving frame.
    probe.idle({584, 512});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None);
    EXPECT_NEAR(g.recognizer->myDeltaAngle, -100 * std::sqrt(2.0f), 1e-3);

    // The idle frame in between set the status to None, yet the lift still reports Ended, because
    // an earlier frame of this touch moved. The lift also disarms the recognizer.
    probe.up({584, 512});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::Ended);
    EXPECT_FALSE(probe.armed());
}

TEST(Input, SmallStepsAlongCirclesGiveTheTrueAngleAtNinetyPixels) {
    GameScene g;
    g.toIntro();
    MyInputProbe probe{*g.recognizer};
    // The angle is scaled by distance over 90, so a quarter circle of radius 90 adds up to 90, one
    // of 180 to 180 and one of 60.5 to 60.5.
    for (float radius : {90.0f, 180.0f, 60.5f}) {
        auto at = [&](float deg) {
            return tv::Vec2{384 + radius * std::cos(deg * tv::math::kDeg2Rad),
                            512 + radius * std::sin(deg * tv::math::kDeg2Rad)};
        };
        // The press puts the previous position at 0 degrees. Without it, the first step of the
        // second and third circles would be measured back from the 90 degree point of the circle
        // before.
        probe.down(at(0));
        float total = 0;
        for (int i = 1; i <= 90; ++i) {
            probe.move(at(static_cast<float>(i)));
            // myDeltaAngle holds the turn of one frame, not a running total, so the test has to
            // add up the steps itself.
            total += g.recognizer->myDeltaAngle;
        }
        // The tolerance grows with the radius just as the scaled angle does: 0.05 at radius 90,
        // 0.1 at radius 180.
        EXPECT_NEAR(total, 90 * radius / 90, 0.05f * radius / 90) << radius;
    }
}

TEST(Input, AngleSignFollowsTheCrossProductAndZeroCountsAsPositive) {
    // Angles are in degrees. From x to y is counter-clockwise and positive; swapping the arguments
    // changes only the sign.
    EXPECT_FLOAT_EQ(MyInputProbe::angle({1, 0, 0}, {0, 1, 0}), 90);
    EXPECT_FLOAT_EQ(MyInputProbe::angle({0, 1, 0}, {1, 0, 0}), -90);
    EXPECT_FLOAT_EQ(MyInputProbe::angle({1, 0, 0}, {-1, 0, 0}), 180); // cross is zero: sign +1
    // Length plays no part: vectors of length 1 and 2 in the same direction are 0 apart.
    EXPECT_FLOAT_EQ(MyInputProbe::angle({1, 0, 0}, {2, 0, 0}), 0);
}

TEST(Input, StepsAreTestedInOrderSoAPressWithMotionIsInProgressWithNoAngle) {
    GameScene g;
    g.toIntro();
    MyInputProbe probe{*g.recognizer};
    // A leftover value other than 0, so that the check below proves the step wrote the angle and
    // did not just leave it alone.
    g.recognizer->myDeltaAngle = 5;
    probe.step({600, 600}, false, false, true, true);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::InProgress);
    EXPECT_FLOAT_EQ(g.recognizer->myDeltaAngle, 0);
}

TEST(Input, ControlsSwallowTouchesButAnArmedSwipeStillMoves) {
    GameScene g;
    g.toIntro();
    MyInputProbe probe{*g.recognizer};
    // A touch that begins on a control: no event, no swipe state.
    EXPECT_EQ(probe.step({50, 50}, true, false, true, false), MyLocation::None);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None);
    EXPECT_FALSE(probe.armed());

    // A touch that begins and ends without moving stays armed; a new touch on a control that slides
    // off it then moves the swipe on.
    probe.down({600, 600});
    probe.up({600, 600});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None); // no Ended without a moving frame
    EXPECT_TRUE(probe.armed());
    // This press is swallowed, but it does not undo the arming left by the earlier touch. That is
    // what lets the next move count.
    probe.step({50, 50}, true, false, true, false);
    probe.move({620, 600});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::InProgress);
}

TEST(Input, LiftingInsideTheDeadZoneWhilePlayingReportsNoEnd) {
    GameScene g;
    g.toIntro();
    MyInputProbe probe{*g.recognizer};
    g.manager->myGameStatus = MyGameStatus::Playing;
    probe.down({584, 512});
    probe.move({384, 712});
    const float angle = g.recognizer->myDeltaAngle;
    // (384, 530) is 18 from the centre, inside the radius of 60, so this frame drops the swipe
    // status and leaves the angle of the last outer frame untouched.
    probe.move({384, 530});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None);
    // The lift is ignored like any other touch in the dead zone, so there is no Ended and the
    // arming stays, unlike a lift further out after a move.
    probe.up({384, 530});
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None);
    EXPECT_TRUE(probe.armed());
    EXPECT_FLOAT_EQ(g.recognizer->myDeltaAngle, angle);
}

TEST(Input, RegionCodesCountTheExactMiddleAsLeftAndBottom) {
    struct Case {
        tv::Vec2 at;
        int down, up;
    };
    GameScene g;
    g.toIntro();
    MyInputProbe probe{*g.recognizer};
    // In the touch-down codes left is 2, right 4, top 8 and bottom 16, so 11 is 1 + 2 + 8, the top
    // left. In the touch-up codes the same sides are 32, 64, 128 and 256. A point must lie beyond
    // the middle to be right or top, so (384, 512) is left and bottom, while half a pixel more on
    // both axes gives right and top.
    const Case cases[] = {
        {{100, 900}, 11, 1 | 32 | 128}, {{700, 900}, 13, 1 | 64 | 128}, {{100, 100}, 19, 1 | 32 | 256},
        {{700, 100}, 21, 1 | 64 | 256}, {{384, 512}, 19, 1 | 32 | 256}, {{384.5f, 512.5f}, 13, 1 | 64 | 128},
    };
    for (const Case& c : cases) {
        // The touch-down code comes back from the step even without a press; the touch-up code is
        // asked from its own method.
        EXPECT_EQ(code(probe.idle(c.at)), c.down) << c.at.x << "," << c.at.y;
        EXPECT_EQ(code(probe.touchUpCode(c.at)), c.up);
    }
    // Odd sizes: the integer halves, rounded toward zero.
    g.engine.setScreenSize(101, 51);
    // The halves of 101 and 51 are taken as 50 and 25. With 50.5 and 25.5 this point would be the
    // exact middle and count as left and bottom.
    EXPECT_EQ(code(probe.touchUpCode({50.5f, 25.5f})), 1 | 64 | 128);
    EXPECT_EQ(code(probe.touchUpCode({50, 25})), 1 | 32 | 256);
}

TEST(Input, StraightSwipeClassifierUsesFivePercentOfTheShorterSide) {
    GameScene g;
    g.toIntro();
    g.engine.setScreenSize(1080, 1920); // t = 54
    MyInputProbe probe{*g.recognizer};
    struct Case {
        tv::Vec2 d;
        int result;
        float amount;
    };
    // Five percent of 1080 is 54, and an axis must exceed it: (60, 10) is a swipe to the right,
    // (54, 0) is none, and (50, 50) falls short on both axes. Taken from the longer side the limit
    // would be 96, and no row would be a swipe.
    const Case cases[] = {
        {{60, 10}, 4097, 60},      {{-60, 10}, 1 | 2048, 60}, {{10, 60}, 1 | 512, 60},
        {{10, -60}, 1 | 1024, 60}, {{50, 50}, 1, 50},         {{54, 0}, 1, 54},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(code(probe.swipe({500, 500}, tv::Vec2{500, 500} + c.d)), c.result) << c.d.x << "," << c.d.y;
        // The amount is the larger of the two absolute distances. It is stored even when no swipe
        // is recognized, as with the 50 of (50, 50).
        EXPECT_FLOAT_EQ(g.recognizer->mySwipeAmount, c.amount);
    }
}

TEST(Input, QueryHelpersTestTheirFlags) {
    using L = MyLocation;
    EXPECT_TRUE(MyInput::MyInputIs_SwipeUp(L::None | L::Swipe_Up));
    EXPECT_FALSE(MyInput::MyInputIs_SwipeUp(L::None | L::Swipe_Down));
    EXPECT_TRUE(MyInput::MyInputIs_SwipeDown(L::Swipe_Down));
    EXPECT_TRUE(MyInput::MyInputIs_SwipeLeft(L::Swipe_Left));
    EXPECT_TRUE(MyInput::MyInputIs_SwipeRight(L::Swipe_Right));
    EXPECT_TRUE(MyInput::MyInputIs_TouchUp_Top(L::TouchUp_Top | L::TouchUp_Left));
    EXPECT_TRUE(MyInput::MyInputIs_TouchUp_Anywhere(L::TouchUp_Bottom));
    // A left bit alone is not enough here, while MyInputIsAnywhere_TouchUp below accepts a right
    // bit alone, so the two helpers are not interchangeable.
    EXPECT_FALSE(MyInput::MyInputIs_TouchUp_Anywhere(L::TouchUp_Left));
    EXPECT_TRUE(MyInput::MyInputIs_TouchUp_BottomLeft(L::TouchUp_Bottom | L::TouchUp_Left));
    // Both bits are required: the bottom one matches, but the side does not.
    EXPECT_FALSE(MyInput::MyInputIs_TouchUp_BottomLeft(L::TouchUp_Bottom | L::TouchUp_Right));
    EXPECT_TRUE(MyInput::MyInputIs_TouchUp_BottomRight(L::TouchUp_Bottom | L::TouchUp_Right));
    EXPECT_TRUE(MyInput::MyInputIsAnywhere_TouchUp(L::TouchUp_Right));
    EXPECT_FALSE(MyInput::MyInputIsAnywhere_TouchUp(L::None | L::TouchDown_Top));
    EXPECT_TRUE(MyInput::MyInputIsAnywhere_TouchDown(L::None | L::TouchDown_Left | L::TouchDown_Top));
    EXPECT_FALSE(MyInput::MyInputIsAnywhere_TouchDown(L::None));
    // One shared bit is enough. TouchDown_Left is in both sets, although TouchUp_Left is missing
    // from the input.
    EXPECT_TRUE(MyInput::MyInputIncludes(L::None | L::TouchDown_Left, L::TouchDown_Left | L::TouchUp_Left));
    EXPECT_FALSE(MyInput::MyInputIncludes(L::TouchDown_Right, L::TouchDown_Left));
}

TEST(Input, QueueGivesTheMostRecentEventAndNoneWhenEmpty) {
    GameScene g;
    g.toIntro();
    auto& in = *g.recognizer;
    // Starts from an empty queue, whatever the set-up has left in it.
    in.MyClearInputQueue();
    EXPECT_EQ(in.MyGetAndClearFirstQueueItem(), MyLocation::None);
    in.myInputQueue = {MyLocation::None | MyLocation::TouchDown_Left,
                       MyLocation::None | MyLocation::TouchDown_Right};
    // The item is taken from the back, so the older left event stays and the size drops from 2 to
    // 1.
    EXPECT_EQ(in.MyGetAndClearFirstQueueItem(), MyLocation::None | MyLocation::TouchDown_Right);
    EXPECT_EQ(in.myInputQueue.size(), 1u);
}

TEST(Input, TouchPathTakesTheLastFingerAndItsPhases) {
    GameScene g;
    g.toIntro();
    g.input.touchSupported = true;
    g.input.lastPointer = tv::PointerKind::Touch;
    // The first finger rests at (100, 100) and the second one presses. Were the first one
    // followed, the status would be None and the stored position (-284, -412).
    g.input.touches = {tv::Touch{0, tv::TouchPhase::Stationary, {100, 100}, {0, 0}},
                       tv::Touch{1, tv::TouchPhase::Began, {584, 512}, {0, 0}}};
    g.frames(1);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::Started);
    EXPECT_EQ(g.recognizer->myTouchPosition, (tv::Vec2{200, 0}));
    g.input.touches[1] = {1, tv::TouchPhase::Moved, {384, 712}, {-200, 200}};
    g.frames(1);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::InProgress);
    EXPECT_NEAR(g.recognizer->myDeltaAngle, 141.421f, 1e-2);
    g.input.touches[1].phase = tv::TouchPhase::Stationary;
    g.frames(1);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None);
    // The stationary frame before this one does not cancel the swipe: the finger moved earlier, so
    // its lift still counts as an end.
    g.input.touches[1].phase = tv::TouchPhase::Ended;
    g.frames(1);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::Ended);

    // No finger: the step still runs on the stored position, shifted by the centre each idle frame.
    g.input.touches.clear();
    g.frames(1);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None);
    // The last finger left (0, 200), so one frame later the position is (-384, -312).
    EXPECT_EQ(g.recognizer->myTouchPosition, (tv::Vec2{0, 200} - tv::Vec2{384, 512}));
}

TEST(Input, MousePathWithoutATouchScreen) {
    GameScene g;
    g.toIntro();
    g.input.touchSupported = false;
    g.input.mousePosition = {584, 512};
    // mouseDown stands for the frame of the press, mouseHeld for as long as the button is down; a
    // press sets both.
    g.input.mouseDown[0] = g.input.mouseHeld[0] = true;
    g.frames(1);
    EXPECT_TRUE(g.recognizer->myMouseDown);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::Started);

    g.input.mouseDown[0] = false;
    g.input.mousePosition = {384, 712};
    g.input.mouseDelta = {-200, 200};
    g.frames(1);
    EXPECT_TRUE(g.recognizer->myMouseMoved);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::InProgress);
    EXPECT_NEAR(g.recognizer->myDeltaAngle, 141.421f, 1e-2);

    // Motion without the button held is no move.
    g.input.mouseHeld[0] = false;
    g.input.mouseUp[0] = true;
    // The delta is not zero, so the released button alone decides that this is no move.
    g.input.mouseDelta = {5, 0};
    g.frames(1);
    EXPECT_FALSE(g.recognizer->myMouseMoved);
    EXPECT_TRUE(g.recognizer->myMouseUp);
    EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::Ended);
}

TEST(Input, TheFingerOrThePointerUsedLastDrivesTheRecognizer) {
    // A touch-screen laptop: a finger and the mouse take turns. Each row is one frame.
    GameScene g;
    g.toIntro();
    using tv::PointerKind;
    using tv::TouchPhase;
    struct Frame {
        const char* what;
        std::optional<TouchPhase> finger; // at (584, 512), else no finger on the screen
        PointerKind last;
        bool mouseDown, mouseHeld;
        tv::Vec2 mouse;
        MySwipeStatus status;
    };
    // A finger that lifts without moving gives None, not Ended. In the last row the mouse was used
    // last and moves with its button held, which would be InProgress if it drove the step; None
    // shows that the finger on the screen is followed.
    const Frame frames[] = {
        {"a finger goes down",
         TouchPhase::Began,
         PointerKind::Touch,
         false,
         false,
         {0, 0},
         MySwipeStatus::Started},
        {"it lifts", TouchPhase::Ended, PointerKind::Touch, false, false, {0, 0}, MySwipeStatus::None},
        {"nothing", std::nullopt, PointerKind::Touch, false, false, {0, 0}, MySwipeStatus::None},
        {"the mouse presses",
         std::nullopt,
         PointerKind::Mouse,
         true,
         true,
         {584, 512},
         MySwipeStatus::Started},
        {"and turns", std::nullopt, PointerKind::Mouse, false, true, {384, 712}, MySwipeStatus::InProgress},
        {"a finger lands while the button is held",
         TouchPhase::Began,
         PointerKind::Touch,
         false,
         true,
         {384, 712},
         MySwipeStatus::Started},
        {"a finger held still while the mouse moves",
         TouchPhase::Stationary,
         PointerKind::Mouse,
         false,
         true,
         {500, 500},
         MySwipeStatus::None},
    };
    tv::Vec2 mouseBefore{0, 0};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        g.input.touchSupported = true;
        g.input.touches.clear();
        if (f.finger) g.input.touches.push_back({0, *f.finger, {584, 512}, {0, 0}});
        g.input.lastPointer = f.last;
        g.input.mouseDown[0] = f.mouseDown;
        g.input.mouseHeld[0] = f.mouseHeld;
        g.input.mousePosition = f.mouse;
        // Without the zero, the jump from (0, 0) to (584, 512) would count as motion, and the
        // press would end up InProgress instead of Started.
        g.input.mouseDelta = f.mouseDown ? tv::Vec2{0, 0} : f.mouse - mouseBefore; // a press in place
        mouseBefore = f.mouse;
        g.frames(1);
        EXPECT_EQ(g.recognizer->mySwipeStatus, f.status);
    }
    // The mouse turned from (200, 0) to (0, 200) around the centre. The two finger rows after it
    // compute no new angle, so that value must still stand.
    EXPECT_NEAR(g.recognizer->myDeltaAngle, 141.421f, 1e-2) << "the mouse's turn";
}

TEST(Input, ATouchOnAControlTaggedMyUIOrUnderOneIsIgnored) {
    GameScene g;
    g.toIntro();
    g.input.touchSupported = true;
    g.input.lastPointer = tv::PointerKind::Touch;
    auto& child = game_test::uiChild("Inner", *g.controlPad, {0.5f, 0.5f}, {40, 40}, {0, 0});
    child.addComponent<tv::Image>();
    // The search begins at the parent, so the pad does not find itself. A touch on the pad is
    // ignored only if the object hit is tested as well, which the second point below covers.
    EXPECT_EQ(MyInputProbe::findParentWithTag(&child, "MyUI"), g.controlPad);
    EXPECT_EQ(MyInputProbe::findParentWithTag(g.controlPad, "MyUI"), nullptr); // ancestors only

    for (tv::Vec2 at : {tv::Vec2{100, 100} /* the inner image */, tv::Vec2{60, 60} /* the pad itself */}) {
        g.recognizer->myInputQueue.clear();
        g.input.touches = {tv::Touch{0, tv::TouchPhase::Began, at, {0, 0}}};
        g.frames(1);
        EXPECT_EQ(g.recognizer->mySwipeStatus, MySwipeStatus::None);
        // A frame without fingers separates the two touches, so the second starts as a new one.
        g.input.touches.clear();
        g.frames(1);
    }
}

TEST(Input, PKeyTogglesTheTimeScale) {
    GameScene g;
    g.toIntro();
    // Only full speed is seen to pause. Half speed goes to 1, so the key restores normal time from
    // a slowed state instead of stopping it.
    for (auto [before, after] : {std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{0.5f, 1.0f}}) {
        tv::Time::setTimeScale(before);
        g.input.keysDown = {"P"};
        g.frames(1);
        EXPECT_EQ(tv::Time::timeScale(), after);
    }
    g.input.keysDown.clear();
    // Without the key nothing changes. The scale is static, so this also leaves it at 1 for the
    // tests that follow.
    g.frames(1);
    EXPECT_EQ(tv::Time::timeScale(), 1);
}
