// The flip and slider controls and the spinner's sounds.
#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "scene/Scenes.h"
#include "stage/StageFixture.h"

using stage_test::StageScene;
using torvane::Edition;
using Status = MyCube::MyGameStatus;

namespace {

// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped. The dot product is the cosine of half the angle between the two, so the 1e-5 margin
// lets through differences of up to about half a degree.
bool sameRotation(const tv::Quat& a, const tv::Quat& b) {
    return std::fabs(glm::dot(a, b)) > 1 - 1e-5f;
}

} // namespace

// A flip moves myHiddenFlipSlider from 0 to 1 and turns the container by 180 degrees. The loop
// checks frame by frame that slider, angle and side stay in step.
TEST(Controls, AFlipTakesHalfASecondAndTurnsOverHalfway) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    // Both passes use the same cube: the second flip starts from the turned-over state that the
    // first one left, so their order matters.
    for (bool fromTheBack : {false, true}) {
        cube.MyButtonAction_Flip();
        EXPECT_EQ(cube.myIsFlippedAtStart, fromTheBack);
        int frames = 0;
        int turnedAt = 0;
        // The cap of 100 frames ends the loop if a flip never finishes, and the frame count
        // checked below then fails.
        while (cube.myIsFlipping && frames < 100) {
            if (frames > 0) cube.MyButtonAction_Flip(); // ignored while flipping
            s.frames(1);
            ++frames;
            // The side changes only once the slider is past 0.5. At 60 frames per second it gains
            // about 1/30 a frame, so frame 15 is about 0.5 and frame 16, at about 0.53, is the
            // first clearly beyond it.
            EXPECT_EQ(cube.myIsFlipped != fromTheBack, cube.myHiddenFlipSlider > 0.5f) << frames;
            if (cube.myIsFlipped != fromTheBack && !turnedAt) turnedAt = frames;
            // The return flip goes on in the same direction, from 180 to 360 degrees: at slider
            // 0.5 the first pass stands at 90 and the second at 270.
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
    // Unflipped, the back shows for a tilt above 0.5; flipped, it shows for a tilt below 0.5. At
    // exactly 0.5 the spinner is edge-on and counts as seen from the front in both states.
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
    // Swipes act only while the stage is Playing, so the lead-in has to run out before the swipe
    // is given.
    s.manager().MyButtonAction_PlayEndless();
    s.framesUntil([&] { return cube.myGameStatus == Status::Playing; }, 100);
    s.swipe->status = MySwipeStatus::InProgress;
    s.swipe->deltaAngle = 10;
    s.frames(1);
    EXPECT_LT(cube.myRotationSpeed, 0);
}

TEST(Controls, TiltAndFlipLiftTheSpinnerTowardsTheViewerWhileEdgeOn) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    const tv::Transform& rotating = cube.myRotatingParent->transform();
    // Moving the tilt slider cancels a swipe that is under way, so that one drag does not both
    // tilt and spin.
    cube.myInput->mySwipeStatus = MySwipeStatus::InProgress;
    // The slider covers 180 degrees, so 0.5 gives the 90 degrees checked below.
    cube.MySliderAction(0.5f);
    EXPECT_EQ(cube.myInput->mySwipeStatus, MySwipeStatus::None);
    EXPECT_TRUE(sameRotation(rotating.localRotation(), tv::math::angleAxis(90, {1, 0, 0})));
    cube.MyUpdateVerticalPosition();
    // The viewer is on +z: edge-on, the spinner is 4 units nearer than at rest.
    EXPECT_NEAR(rotating.position().z, 3.5f, 1e-5);
    // The tilt goes back to 0 so that the lift measured next comes from the flip alone.
    cube.MySliderAction(0);
    // Halfway through a flip the lift is along the viewer's axis too, not along the turned parent's.
    cube.myFlipContainer->transform().setLocalEulerAngles({90, 0, 0});
    cube.myHiddenFlipSlider = 0.5f;
    cube.MyUpdateVerticalPosition();
    // With the parent turned 90 degrees about x, its own z axis lies along the world's y axis. A
    // lift applied in the parent's frame would therefore show up in y and leave z short.
    EXPECT_NEAR(rotating.position().x, 0, 1e-5);
    EXPECT_NEAR(rotating.position().y, 0, 1e-5);
    EXPECT_NEAR(rotating.position().z, 3.5f, 1e-5);
    cube.myFlipContainer->transform().setLocalEulerAngles({180, 0, 0});
    cube.myHiddenFlipSlider = 1;
    cube.MyUpdateVerticalPosition();
    EXPECT_NEAR(rotating.position().z, -0.5f, 1e-5);
}

// The engine is built by hand here to load the registered main scene with its background. The
// store is declared outside the inner block, so the engine is destroyed before the settings are
// uninstalled and before the store goes away.
TEST(Controls, NoTiltOrFlipTakesAnyPartOfTheSpinnerBehindTheBackground) {
    tv::SettingsStore store;
    tv::Settings::install(&store);
    {
        tv::Engine engine;
        tv::InputState input;
        engine.setScreenSize(768, 1024);
        torvane::registerScenes({Edition::Pro});
        engine.loadSceneNow("MainScene");
        auto frame = [&] { engine.frame(1.0f / 60, input); };
        for (int i = 0; i < 3; ++i)
            frame();
        MyCube& cube = *MyCube::Instance();
        ASSERT_TRUE(cube.myBG);
        const float background = cube.myBG->transform().position().z;
        // The farthest point of the boxes of the shown spinner's meshes, along the view (-z).
        auto farthest = [&] {
            // The start value lies far in front of anything in the scene, so it survives only if
            // no mesh is found.
            float z = 1e9f;
            for (auto* filter : cube.mySpinner->getComponentsInChildren<tv::MeshFilter>())
                if (filter->mesh) {
                    tv::Vec3 lo, hi;
                    filter->mesh->bounds(lo, hi);
                    // The three low bits of c pick the corner: 5, binary 101, takes hi.x, lo.y and
                    // hi.z. All eight are needed because turning the spinner changes which corner
                    // lies farthest back.
                    for (int c = 0; c < 8; ++c) {
                        const tv::Vec3 corner{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
                        z = std::min(z, filter->transform().transformPoint(corner).z);
                    }
                }
            return z;
        };
        // Without this check a spinner with no meshes would leave 1e9 in place and pass each
        // comparison below.
        ASSERT_LT(farthest(), 1e8f);
        // Adding 0.05 repeatedly gathers rounding error; the slightly raised bound keeps the last
        // step, full tilt, in the loop.
        for (float v = 0; v <= 1.0001f; v += 0.05f) {
            cube.MySliderAction(v);
            frame();
            EXPECT_GT(farthest(), background) << "tilt " << v;
        }
        cube.MySliderAction(0);
        for (int flip = 0; flip < 2; ++flip) {
            cube.MyButtonAction_Flip();
            // A flip takes about 30 frames, so 40 let it finish. A second flip asked for too early
            // would be ignored and the way back left untested.
            for (int i = 0; i < 40; ++i) {
                frame();
                EXPECT_GT(farthest(), background) << "flip " << flip << ", frame " << i;
            }
        }
    }
    tv::Settings::install(nullptr);
}

TEST(Controls, TuningControlsSetDragSpeedAndTheStopwatch) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    struct Case {
        float value;
        float seconds;
    };
    // The drag slider maps 0..1 to 15..30 seconds, and values outside are clamped: 0.5 gives 15 +
    // 0.5 * 15 = 22.5, while -1 gives 15 and 2 gives 30.
    for (const Case c : {Case{0, 15}, Case{0.5f, 22.5f}, Case{1, 30}, Case{-1, 15}, Case{2, 30}}) {
        cube.MySliderAction_Drag(c.value);
        EXPECT_FLOAT_EQ(cube.mySecondsToDecelerate, c.seconds);
    }
    // Speeds are degrees per 1/60 s, so RPM is ten times the speed: 65 * 60 * 60 / 360 = 650.
    cube.MySliderAction_MaxRPM(0.5f);
    EXPECT_FLOAT_EQ(cube.myRotationSpeed, 45);
    cube.MySliderAction_MaxRPM(1);
    EXPECT_FLOAT_EQ(cube.myRotationSpeed, 65);
    EXPECT_FLOAT_EQ(cube.myMaxSpeed, 650);
    // Such a long stopping time makes drag negligible, so the speed holds while 20 frames fill the
    // 15-sample RPM window.
    cube.mySecondsToDecelerate = 1e9f;
    s.frames(20);
    // The maximum comes back from the rig; the needle passes the right end of the dial.
    EXPECT_EQ(cube.myMaxSpeed, 625);
    EXPECT_EQ(cube.myText_RPM->text.substr(0, 18), "RPM 650 (MAX 625 D");
    // The needle points left at rest and turns clockwise; past -180 degrees it points down to the right.
    const tv::Vec3 needle = cube.myRPM_Needle->transform().rotation() * tv::Vec3{-1, 0, 0};
    // 650 of 625 RPM turns the needle 187.2 degrees clockwise. From pointing left that ends 7.2
    // degrees below the right, at about (0.99, -0.13).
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
    // The reset zeroes the speed at once, but the counting flag is expected to be down only after
    // frames have run.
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
    // 90 degrees in a frame is over the limit, so the speed becomes 62.5, which is 625 RPM.
    s.swipe->deltaAngle = 90;
    s.frames(1);
    EXPECT_TRUE(cube.myAudioIsPlaying);
    EXPECT_TRUE(going.isPlaying());
    // The volume is four times the mean RPM over the maximum, capped at 1. One full sample among
    // fifteen gives 625 / 15 = 41.7 RPM and a volume of about 0.27.
    EXPECT_FLOAT_EQ(going.volume(), 625.0f / 15 / 625 * 4); // the mean takes the window to fill
    s.frames(15);
    EXPECT_EQ(going.volume(), 1);
    EXPECT_EQ(start.volume(), 1);
    const int goingPlays = going.playCount();

    // Ended is shown for a single frame, so the stage sees one release.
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
    // The cap is left at 625 / 4 = 156.25 RPM. Drag takes about 31 RPM a second, so 16 frames
    // later the volume is near 0.95.
    EXPECT_NEAR(going.volume(), cube.myRPM / 625 * 4, 0.01f);
    EXPECT_LT(going.volume(), 1);
    s.framesUntil([&] { return cube.myRotationSpeed == 0; }, 60 * 20);
    // The running sound stops with the speed, although the RPM window still holds samples from
    // before the stop.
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
    // Thirty frames outlast the 0.27 s wait of the start task, so a task that survived Home would
    // have played the sound by now.
    s.frames(30);
    EXPECT_EQ(going.playCount(), plays);
}

TEST(Sound, WithTheSoundOffNothingPlaysButTheRunningFlagStillSets) {
    StageScene s(Edition::Pro);
    s.frames(3);
    // This call toggles the sound, so the test relies on it being on at the start.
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
    // The start sound is played by hand so that both sources are running when the sound is
    // switched off.
    start.play();
    ASSERT_TRUE(going.isPlaying());
    s.sound().MyButtonAction_Sound(); // off: both sources stop at once and stay silent
    EXPECT_FALSE(going.isPlaying());
    EXPECT_FALSE(start.isPlaying());
    s.frames(30);
    EXPECT_FALSE(going.isPlaying());
    // The spinner is still turning, so the silence comes from the switch and not from rest.
    EXPECT_GT(cube.myRotationSpeed, 0);
    // The spinner comes to rest while the sound is off: switching on starts nothing.
    cube.myRotationSpeed = 0;
    s.frames(1);
    // Comparing play counts also catches a sound that starts and is stopped again within the
    // frame.
    const int plays = going.playCount();
    s.sound().MyButtonAction_Sound();
    s.frames(1);
    EXPECT_FALSE(going.isPlaying());
    EXPECT_EQ(going.playCount(), plays);
}
