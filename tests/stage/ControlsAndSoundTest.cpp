// The flip and slider controls and the spinner's sounds.
#include <cmath>

#include "stage/StageFixture.h"

using stage_test::StageScene;
using torvane::Edition;
using Status = MyCube::MyGameStatus;

namespace {

bool sameRotation(const tv::Quat& a, const tv::Quat& b) {
    return std::fabs(glm::dot(a, b)) > 1 - 1e-5f;
}

} // namespace

TEST(Controls, AFlipTakesHalfASecondAndTurnsOverHalfway) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    for (bool fromTheBack : {false, true}) {
        cube.MyButtonAction_Flip();
        EXPECT_EQ(cube.myIsFlippedAtStart, fromTheBack);
        int frames = 0;
        int turnedAt = 0;
        while (cube.myIsFlipping && frames < 100) {
            if (frames > 0) cube.MyButtonAction_Flip(); // ignored while flipping
            s.frames(1);
            ++frames;
            EXPECT_EQ(cube.myIsFlipped != fromTheBack, cube.myHiddenFlipSlider > 0.5f) << frames;
            if (cube.myIsFlipped != fromTheBack && !turnedAt) turnedAt = frames;
            const float x = cube.myHiddenFlipSlider * 180 + (fromTheBack ? 180 : 0);
            EXPECT_TRUE(sameRotation(cube.myFlipContainer->transform().localRotation(),
                                     tv::math::angleAxis(x, {1, 0, 0})));
        }
        EXPECT_NEAR(frames, 30, 1);
        EXPECT_NEAR(turnedAt, 16, 1);
        EXPECT_EQ(cube.myHiddenFlipSlider, 1);
        EXPECT_EQ(cube.myIsFlipped, !fromTheBack);
    }
}

TEST(Controls, TheSeenSideFollowsTheFlipAndTheTilt) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    struct Case {
        bool flipped;
        float tilt;
        bool back;
    };
    for (const Case c : {Case{false, 0, false}, Case{false, 0.8f, true}, Case{true, 0.2f, true},
                         Case{true, 0.8f, false}, Case{true, 0.5f, false}, Case{false, 0.5f, false}}) {
        cube.myIsFlipped = c.flipped;
        cube.MySliderAction(c.tilt);
        cube.MyCheckIfIAmFlipped();
        EXPECT_EQ(cube.myIAmReallyFlipped, c.back) << c.flipped << " " << c.tilt;
    }
    // Seen from the back, a swipe drives the spinner the other way.
    cube.myIsFlipped = true;
    cube.MySliderAction(0.2f);
    s.manager().MyButtonAction_PlayEndless();
    s.framesUntil([&] { return cube.myGameStatus == Status::Playing; }, 100);
    s.swipe->status = MySwipeStatus::InProgress;
    s.swipe->deltaAngle = 10;
    s.frames(1);
    EXPECT_LT(cube.myRotationSpeed, 0);
}

TEST(Controls, TiltAndFlipLiftTheSpinnerWhileEdgeOn) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    cube.myInput->mySwipeStatus = MySwipeStatus::InProgress;
    cube.MySliderAction(0.5f);
    EXPECT_EQ(cube.myInput->mySwipeStatus, MySwipeStatus::None);
    EXPECT_TRUE(
        sameRotation(cube.myRotatingParent->transform().localRotation(), tv::math::angleAxis(90, {1, 0, 0})));
    cube.MyUpdateVerticalPosition();
    EXPECT_NEAR(cube.myRotatingParent->transform().localPosition().z, -4.5f, 1e-5);
    cube.MySliderAction(0);
    cube.myHiddenFlipSlider = 0.5f;
    cube.MyUpdateVerticalPosition();
    EXPECT_NEAR(cube.myRotatingParent->transform().localPosition().z, -4.5f, 1e-5);
    cube.myHiddenFlipSlider = 1;
    cube.MyUpdateVerticalPosition();
    EXPECT_NEAR(cube.myRotatingParent->transform().localPosition().z, -0.5f, 1e-5);
}

TEST(Controls, TuningControlsSetDragSpeedAndTheStopwatch) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    struct Case {
        float value;
        float seconds;
    };
    for (const Case c : {Case{0, 15}, Case{0.5f, 22.5f}, Case{1, 30}, Case{-1, 15}, Case{2, 30}}) {
        cube.MySliderAction_Drag(c.value);
        EXPECT_FLOAT_EQ(cube.mySecondsToDecelerate, c.seconds);
    }
    cube.MySliderAction_MaxRPM(0.5f);
    EXPECT_FLOAT_EQ(cube.myRotationSpeed, 45);
    cube.MySliderAction_MaxRPM(1);
    EXPECT_FLOAT_EQ(cube.myRotationSpeed, 65);
    EXPECT_FLOAT_EQ(cube.myMaxSpeed, 650);
    cube.mySecondsToDecelerate = 1e9f;
    s.frames(20);
    // The maximum comes back from the rig; the needle passes the right end of the dial.
    EXPECT_EQ(cube.myMaxSpeed, 625);
    EXPECT_EQ(cube.myText_RPM->text.substr(0, 18), "RPM 650 (MAX 625 D");
    // The needle points left at rest and turns clockwise; past -180 degrees it points down to the right.
    const tv::Vec3 needle = cube.myRPM_Needle->transform().rotation() * tv::Vec3{-1, 0, 0};
    EXPECT_GT(needle.x, 0.9f);
    EXPECT_LT(needle.y, 0);

    cube.MyButtonAction_MaxSpeed();
    EXPECT_FLOAT_EQ(cube.myRotationSpeed, -62.5f);
    EXPECT_TRUE(cube.myTimerShouldCount);
    s.frames(60);
    EXPECT_NEAR(cube.myTimer, 1, 1e-3);
    cube.MyButtonAction_ResetSpins();
    EXPECT_EQ(cube.mySpinCounter, 0);
    EXPECT_EQ(cube.myRotationSpeed, 0);
    EXPECT_EQ(cube.myTimer, 0);
    s.frames(2);
    EXPECT_FALSE(cube.myTimerShouldCount); // the stopwatch stops with the spinner
    EXPECT_EQ(cube.myTimer, 0);
}

TEST(Sound, AReleasePlaysTheStartSoundThenTheRunningSound) {
    StageScene s(Edition::Pro);
    s.frames(3);
    s.manager().MyButtonAction_PlayEndless();
    MyCube& cube = s.cube();
    s.framesUntil([&] { return cube.myGameStatus == Status::Playing; }, 100);
    tv::AudioSource& start = *s.sound().myAudioSpinnerStart;
    tv::AudioSource& going = *s.sound().myAudioSpinnerGoing;

    s.swipe->status = MySwipeStatus::InProgress;
    s.swipe->deltaAngle = 90;
    s.frames(1);
    EXPECT_TRUE(cube.myAudioIsPlaying);
    EXPECT_TRUE(going.isPlaying());
    EXPECT_FLOAT_EQ(going.volume(), 625.0f / 15 / 625 * 4); // the mean takes the window to fill
    s.frames(15);
    EXPECT_EQ(going.volume(), 1);
    EXPECT_EQ(start.volume(), 1);
    const int goingPlays = going.playCount();

    s.swipe->status = MySwipeStatus::Ended;
    s.frames(1);
    s.swipe->status = MySwipeStatus::None;
    EXPECT_EQ(start.playCount(), 1);
    EXPECT_TRUE(cube.myTask_StartSpinnerSound.running());
    EXPECT_EQ(going.playCount(), goingPlays + 1); // the frame step starts it again at once
    const int waited = s.framesUntil([&] { return !cube.myTask_StartSpinnerSound.running(); }, 60);
    EXPECT_NEAR(waited, 16, 1);                   // 0.27 s
    EXPECT_EQ(going.playCount(), goingPlays + 2); // and the task restarts it from its beginning

    // Full volume down to a quarter of the maximum, then fading with the mean RPM.
    s.framesUntil([&] { return cube.myRPM < 625.0f / 4; }, 60 * 20);
    s.frames(16);
    EXPECT_NEAR(going.volume(), cube.myRPM / 625 * 4, 0.01f);
    EXPECT_LT(going.volume(), 1);
    s.framesUntil([&] { return cube.myRotationSpeed == 0; }, 60 * 20);
    s.frames(1);
    EXPECT_FALSE(going.isPlaying());
    EXPECT_FALSE(cube.myAudioIsPlaying);
}

TEST(Sound, AReleaseAtRestAndAStatusChangeLeaveNoSoundRunning) {
    StageScene s(Edition::Pro);
    s.frames(3);
    s.manager().MyButtonAction_PlayEndless();
    MyCube& cube = s.cube();
    s.framesUntil([&] { return cube.myGameStatus == Status::Playing; }, 100);
    tv::AudioSource& going = *s.sound().myAudioSpinnerGoing;

    s.swipe->status = MySwipeStatus::Ended;
    s.frames(1);
    s.swipe->status = MySwipeStatus::None;
    EXPECT_FALSE(cube.myTask_StartSpinnerSound.running()); // killed by the same frame's sound step
    EXPECT_FALSE(going.isPlaying());
    EXPECT_EQ(going.playCount(), 0);

    cube.myRotationSpeed = 30;
    s.swipe->status = MySwipeStatus::Ended;
    s.frames(1);
    s.swipe->status = MySwipeStatus::None;
    ASSERT_TRUE(cube.myTask_StartSpinnerSound.running());
    s.manager().MyButtonAction_Home();
    EXPECT_FALSE(cube.myTask_StartSpinnerSound.running());
    EXPECT_FALSE(going.isPlaying());
    const int plays = going.playCount();
    s.frames(30);
    EXPECT_EQ(going.playCount(), plays);
}

TEST(Sound, WithTheSoundOffNothingPlaysButTheRunningFlagStillSets) {
    StageScene s(Edition::Pro);
    s.frames(3);
    s.sound().MyButtonAction_Sound(); // off
    MyCube& cube = s.cube();
    cube.myRotationSpeed = 30;
    s.frames(1);
    EXPECT_TRUE(cube.myAudioIsPlaying);
    EXPECT_FALSE(s.sound().myAudioSpinnerGoing->isPlaying());
    s.sound().MyButtonAction_Sound(); // on again while the spinner turns: the running sound is back
    EXPECT_TRUE(s.sound().myAudioSpinnerGoing->isPlaying());
    s.frames(1);
    EXPECT_TRUE(s.sound().myAudioSpinnerGoing->isPlaying());
}

TEST(Sound, SwitchingOffSilencesTheTurningSpinnerAndOnResumesItOnlyWhileItTurns) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    tv::AudioSource& going = *s.sound().myAudioSpinnerGoing;
    tv::AudioSource& start = *s.sound().myAudioSpinnerStart;
    cube.myRotationSpeed = 30;
    s.frames(1);
    start.play();
    ASSERT_TRUE(going.isPlaying());
    s.sound().MyButtonAction_Sound(); // off: both sources stop at once and stay silent
    EXPECT_FALSE(going.isPlaying());
    EXPECT_FALSE(start.isPlaying());
    s.frames(30);
    EXPECT_FALSE(going.isPlaying());
    EXPECT_GT(cube.myRotationSpeed, 0);
    // The spinner comes to rest while the sound is off: switching on starts nothing.
    cube.myRotationSpeed = 0;
    s.frames(1);
    const int plays = going.playCount();
    s.sound().MyButtonAction_Sound();
    s.frames(1);
    EXPECT_FALSE(going.isPlaying());
    EXPECT_EQ(going.playCount(), plays);
}
