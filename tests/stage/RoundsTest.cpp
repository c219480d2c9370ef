// The stage's share of a round: status changes, the lead-in, the countdown to Game Over, the score and
// the diamond award.
#include <algorithm>

#include "stage/StageFixture.h"

using stage_test::StageScene;
using torvane::Edition;
using Status = MyCube::MyGameStatus;

TEST(Rounds, StartUpSetsTheTitleTheWidgetsAndTheFirstSpinner) {
    for (Edition e : {Edition::Pro, Edition::Designer}) {
        StageScene s(e);
        s.frames(3);
        MyCube& cube = s.cube();
        EXPECT_EQ(cube.myApp, e == Edition::Pro ? MyApp::TorvanePro : MyApp::TorvaneDesigner);
        EXPECT_EQ(cube.myDiamondScore->activeSelf(), e == Edition::Pro);
        EXPECT_EQ(cube.mySpinnerForReal, cube.mySpinner_Standard);
        ASSERT_TRUE(cube.mySpinnerForReal_Spinner);
        // Entry 0: "Black" (Standard) in Pro, "Custom 1" (Gear) in the designer.
        const tv::GameObject* shown =
            e == Edition::Pro ? cube.mySpinner_Standard.get() : cube.mySpinner_Gear.get();
        EXPECT_EQ(&cube.mySpinnerForReal_Spinner->gameObject(), shown);
        EXPECT_TRUE(shown->activeSelf());
        EXPECT_EQ(s.manager().myDelegate_GameStatusChanged.size(), 2u); // the test's own, then the stage's
        EXPECT_EQ(cube.myRPMValues.size(), 3u);                         // one readout sample per frame
    }
}

TEST(Rounds, TheLeadInHoldsSwipesScoreAndTimeForHalfASecond) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    cube.mySpinCounter = 40;
    s.manager().MyButtonAction_Play();
    EXPECT_EQ(s.statusChanges.back(), ::MyGameStatus::Playing);
    EXPECT_EQ(cube.mySpinCounter, 0);
    EXPECT_EQ(cube.myTimeValue, 30);
    EXPECT_TRUE(cube.myTimeObject->activeSelf());
    s.swipe->status = MySwipeStatus::InProgress;
    s.swipe->deltaAngle = 30;
    int leadIn = s.framesUntil([&] { return cube.myGameStatus == Status::Playing; }, 100);
    EXPECT_NEAR(leadIn, 30, 1);
    EXPECT_EQ(cube.myRotationSpeed, 0);
    EXPECT_EQ(cube.myTimeValue, 30);
    EXPECT_EQ(s.manager().myScore, 0);
    // From the next frame the swipe drives the spinner and the clock runs.
    s.frames(1);
    EXPECT_GT(cube.myRotationSpeed, 29);
    EXPECT_LT(cube.myTimeValue, 30);
}

TEST(Rounds, LeavingDuringTheLeadInEndsItAndNoHiddenRoundRuns) {
    // Each way out of a round taken 10 frames into its lead-in; a swipe held from then on. The stage
    // never counts, the status stays where the player went, and no round is counted later on.
    struct Case {
        const char* name;
        void (MyGameManager::*leave)();
        ::MyGameStatus status;
        int roundsCounted; // by leaving itself: END counts the round it ends
    } cases[] = {
        {"Home", &MyGameManager::MyButtonAction_Home, ::MyGameStatus::Intro, 0},
        {"End", &MyGameManager::MyButtonAction_EndGame, ::MyGameStatus::GameOver, 1},
        {"Help", &MyGameManager::MyButtonAction_Help, ::MyGameStatus::Directions, 0},
        {"Customize", &MyGameManager::MyButtonAction_Customize, ::MyGameStatus::Customize, 0},
    };
    for (const Case& c : cases) {
        StageScene s(Edition::Pro);
        s.frames(3);
        MyCube& cube = s.cube();
        MyGameManager& gm = s.manager();
        gm.MyButtonAction_Play();
        s.frames(10);
        (gm.*c.leave)();
        const size_t changes = s.statusChanges.size();
        s.swipe->status = MySwipeStatus::InProgress;
        s.swipe->deltaAngle = 30;
        bool stageCounted = false;
        for (int i = 0; i < 20 * 35; ++i) { // 35 s at 20 frames per second
            s.frames(1, 0.05f);
            stageCounted = stageCounted || cube.myGameStatus == Status::Playing;
        }
        EXPECT_FALSE(stageCounted) << c.name;
        EXPECT_EQ(gm.myGameStatus, c.status) << c.name;
        EXPECT_EQ(s.statusChanges.size(), changes) << c.name;
        EXPECT_EQ(gm.myScore, 0) << c.name;
        EXPECT_EQ(gm.myGamesPlayed, c.roundsCounted) << c.name;
        EXPECT_EQ(gm.myBestScore, 0) << c.name;
    }
}

TEST(Rounds, AChallengeEndsInExactlyOneGameOver) {
    StageScene s(Edition::Pro);
    s.startChallenge();
    MyCube& cube = s.cube();
    int frames = s.framesUntil([&] { return s.manager().myGameStatus == ::MyGameStatus::GameOver; }, 2000);
    EXPECT_NEAR(frames, 1800, 2);
    EXPECT_LE(cube.myTimeValue, 0);
    EXPECT_EQ(cube.myGameStatus, Status::NotPlaying);
    s.frames(120);
    EXPECT_EQ(std::count(s.statusChanges.begin(), s.statusChanges.end(), ::MyGameStatus::GameOver), 1);
}

TEST(Rounds, AnEndlessRoundHasNoClockAndNoGameOver) {
    StageScene s(Edition::Pro);
    s.frames(3);
    s.manager().MyButtonAction_PlayEndless();
    EXPECT_FALSE(s.cube().myTimeObject->activeSelf());
    s.frames(60 * 35);
    EXPECT_EQ(s.cube().myGameStatus, Status::Playing);
    EXPECT_EQ(s.cube().myTimeValue, 30);
    EXPECT_EQ(s.manager().myGameStatus, ::MyGameStatus::Playing);
}

TEST(Rounds, EveryStatusChangeStopsTheSpinnerAndTheDirectionsAreNeverShown) {
    StageScene s(Edition::Pro);
    s.startChallenge();
    MyCube& cube = s.cube();
    for (auto change : {&MyGameManager::MyButtonAction_Play, &MyGameManager::MyButtonAction_Home,
                        &MyGameManager::MyButtonAction_Help}) {
        cube.myRotationSpeed = 40;
        (s.manager().*change)();
        EXPECT_EQ(cube.myRotationSpeed, 0);
    }
    // A request for Playing stays Playing: the stage answers that no directions are needed.
    s.manager().MyButtonAction_Play();
    EXPECT_EQ(s.manager().myGameStatus, ::MyGameStatus::Playing);
    // A second Playing while playing restarts the lead-in without leaving Playing.
    s.framesUntil([&] { return cube.myGameStatus == Status::Playing; }, 100);
    cube.mySpinCounter = 12;
    s.manager().MyButtonAction_Play();
    EXPECT_EQ(cube.myGameStatus, Status::Playing);
    EXPECT_EQ(cube.mySpinCounter, 0);
    EXPECT_EQ(cube.myTimeValue, 30);
}

TEST(Rounds, ScoreFollowsWholeSpinsAndDiamondsComeEveryTwentyFiveInProOnly) {
    struct Case {
        Edition edition;
        bool playing;
        int diamonds;
    };
    for (const Case c :
         {Case{Edition::Pro, true, 3}, Case{Edition::Pro, false, 0}, Case{Edition::Designer, true, 0}}) {
        StageScene s(c.edition);
        s.frames(3);
        if (c.playing) {
            s.manager().MyButtonAction_PlayEndless();
            s.framesUntil([&] { return s.cube().myGameStatus == Status::Playing; }, 100);
        }
        MyCube& cube = s.cube();
        const int before = s.manager().myDiamondsCollected;
        for (float from : {24.95f, 30.0f, 49.95f, 74.95f}) {
            cube.mySpinCounter = from;
            cube.myRotationSpeed = 36; // a tenth of a turn
            s.frames(1);
            EXPECT_EQ(s.manager().myScore, c.playing ? static_cast<int>(from + 0.1f) : 0) << from;
        }
        EXPECT_EQ(s.manager().myDiamondsCollected - before, c.diamonds);
    }
}

TEST(Rounds, ASlowFrameAwardsADiamondForEveryMultiplePassed) {
    StageScene s(Edition::Pro);
    s.frames(3);
    s.manager().MyButtonAction_PlayEndless();
    s.framesUntil([&] { return s.cube().myGameStatus == Status::Playing; }, 100);
    MyCube& cube = s.cube();
    const int before = s.manager().myDiamondsCollected;
    cube.mySpinCounter = 24.9f;
    cube.myRotationSpeed = 60; // 1/6 turn per 1/60 s: 60 turns in a 6-second frame
    s.frames(1, 6.0f);
    EXPECT_NEAR(cube.mySpinCounter, 84.9f, 1e-3);
    EXPECT_EQ(s.manager().myDiamondsCollected - before, 3); // 25, 50 and 75
    EXPECT_EQ(s.manager().myScore, 84);
}
