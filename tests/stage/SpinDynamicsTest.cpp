// The stage's spin dynamics: swipe to speed, drag, the RPM window, the needle, spin counting, the
// readouts, the LED colour cycle, and frame-rate independence.
#include <cmath>
#include <limits>

#include "stage/StageFixture.h"

using stage_test::StageScene;
using torvane::Edition;
using Status = MyCube::MyGameStatus;

namespace {

// The signed z angle (degrees, -180..180] of a world rotation that turns about z only.
float zAngle(const tv::Quat& q) {
    // The turned x axis gives the angle directly: a turn of -187.2 degrees sends it to about
    // (-0.99, 0.13), which reads as 172.8.
    const tv::Vec3 x = q * tv::Vec3{1, 0, 0};
    return std::atan2(x.y, x.x) * tv::math::kRad2Deg;
}

} // namespace

TEST(SpinDynamics, SwipeSetsTheSpeedWithinTheRigLimitAndFollowsTheSeenSide) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    // 625 RPM is a speed of 62.5 degrees per 1/60 s, the limit that the cases below run into.
    ASSERT_EQ(cube.myMaxSpeed, 625); // three lobes
    MyInput& input = *cube.myInput;
    struct Case {
        float delta;
        bool flipped;
        float speed;
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Seen from the back the sign is reversed before the limit applies, so minus infinity ends at
    // +62.5. A delta of 0 is a real reading and stops the spinner, while NaN keeps the old speed.
    for (const Case c :
         {Case{90, false, 62.5f}, Case{90, true, -62.5f}, Case{-10, false, -10}, Case{-10, true, 10},
          Case{-400, false, -62.5f}, Case{0, false, 0},
          // Readings that are no angle: the limit, or the speed left alone.
          Case{kInf, false, 62.5f}, Case{-kInf, true, 62.5f}, Case{kNaN, false, 7}, Case{kNaN, true, 7}}) {
        cube.myGameStatus = Status::Playing;
        cube.myIAmReallyFlipped = c.flipped;
        // 7 is a speed that none of the usable deltas gives, so an untouched speed can be told
        // from a computed one. No frame runs in between, so drag does not alter it.
        cube.myRotationSpeed = 7;
        input.mySwipeStatus = MySwipeStatus::InProgress;
        input.myDeltaAngle = c.delta;
        cube.MyUpdateRotationFromInput();
        EXPECT_FLOAT_EQ(cube.myRotationSpeed, c.speed) << c.delta << (c.flipped ? " flipped" : "");
    }
    // Other statuses leave the speed alone.
    cube.myRotationSpeed = 7;
    input.mySwipeStatus = MySwipeStatus::Started;
    cube.MyUpdateRotationFromInput();
    EXPECT_EQ(cube.myRotationSpeed, 7);
}

TEST(SpinDynamics, NoSwipeActsWhileTheStageIsNotPlaying) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    ASSERT_EQ(cube.myGameStatus, Status::NotPlaying);
    cube.myRotationSpeed = 5;
    cube.myInput->mySwipeStatus = MySwipeStatus::InProgress;
    cube.myInput->myDeltaAngle = 40;
    cube.MyUpdateRotationFromInput();
    EXPECT_EQ(cube.myRotationSpeed, 5);
    // A release is ignored as well: no start sound plays and its task is not even created.
    cube.myInput->mySwipeStatus = MySwipeStatus::Ended;
    cube.MyUpdateRotationFromInput();
    EXPECT_FALSE(cube.myTask_StartSpinnerSound.assigned());
    EXPECT_EQ(s.sound().myAudioSpinnerStart->playCount(), 0);
}

// Drag takes a constant amount per second, not a share of the speed: 62.5 / 20 = 3.125, so a flick
// at the limit needs 20 s, or 1200 frames.
TEST(SpinDynamics, DragStopsAFlickAtTheLimitInTheDragTimeWithoutReversing) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    for (float sign : {1.0f, -1.0f}) {
        cube.myRotationSpeed = 62.5f * sign;
        float previous = std::fabs(cube.myRotationSpeed);
        int frames = 0;
        // The cap ends the loop if the speed never reaches exactly 0.
        while (cube.myRotationSpeed != 0 && frames < 2000) {
            s.frames(1);
            ++frames;
            EXPECT_GE(cube.myRotationSpeed * sign, 0) << "drag reversed the spin";
            EXPECT_LE(std::fabs(cube.myRotationSpeed), previous);
            previous = std::fabs(cube.myRotationSpeed);
        }
        // 62.5 / (62.5 / 20) seconds at 60 frames per second.
        EXPECT_NEAR(frames, 1200, 1);
        EXPECT_FLOAT_EQ(cube.myDrag, 62.5f / 20);
    }
    // A drag step larger than the speed stops it at 0.
    cube.mySecondsToDecelerate = 62.5f / 30; // drag 30 per second: 3 in a 0.1 s frame
    // Subtracting the full step of 3 from a speed of 1 would leave the spinner turning the other
    // way at 2.
    cube.myRotationSpeed = -1;
    s.frames(1, 0.1f);
    EXPECT_EQ(cube.myRotationSpeed, 0);
}

TEST(SpinDynamics, RpmIsTheMeanOfTheLatestFifteenSamples) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    // With an empty window the mean is taken over the samples present, so the first one counts in
    // full and is not divided by 15.
    cube.myRPMValues.clear();
    cube.myRotationSpeed = 62.5f;
    EXPECT_FLOAT_EQ(cube.MyRPM(), 625);

    // MyRPM adds a sample at each call and drops the oldest beyond 15, so the number of calls
    // matters here. One new sample among zeros gives 625 / 15, about 41.7.
    cube.myRPMValues.assign(15, 0.0f);
    EXPECT_FLOAT_EQ(cube.MyRPM(), 625.0f / 15);
    for (int i = 2; i <= 14; ++i)
        EXPECT_LT(cube.MyRPM(), 625);
    // This is the fifteenth call, which pushes out the last zero.
    EXPECT_FLOAT_EQ(cube.MyRPM(), 625);
    EXPECT_EQ(cube.myRPMValues.size(), 15u);

    cube.myRotationSpeed = 0;
    for (int i = 1; i <= 14; ++i)
        EXPECT_GT(cube.MyRPM(), 0);
    // The result must be exactly 0 once the window holds only zeros, with no rounding left over
    // from the earlier samples. The call also stores the mean in myRPM.
    EXPECT_EQ(cube.MyRPM(), 0);
    EXPECT_EQ(cube.myRPM, 0);
}

TEST(SpinDynamics, NeedleShowsTheMeanAgainstTheMaximumUnclamped) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    struct Case {
        float rpm;
        float angle;
    };
    // The needle angle is -180 * RPM / maximum: 312.5 of 625 gives -90, and 650 gives -187.2
    // because nothing clamps it.
    for (const Case c : {Case{0, 0}, Case{312.5f, -90}, Case{625, -180}, Case{650, -187.2f}}) {
        cube.myRPM = c.rpm; // the frame step reads the mean left by the latest sampling
        s.frames(1);
        const tv::Quat expected = tv::math::angleAxis(c.angle, {0, 0, 1});
        EXPECT_NEAR(std::fabs(glm::dot(cube.myRPM_Needle->transform().rotation(), expected)), 1, 1e-5)
            << c.rpm;
    }
    // The value has to be set again because the previous frame ended by sampling the resting
    // spinner and overwrote it.
    cube.myRPM = 650;
    s.frames(1);
    // Past the right end of the dial: seen as -187.2, that is 172.8 degrees.
    EXPECT_NEAR(zAngle(cube.myRPM_Needle->transform().rotation()), 172.8f, 1e-3);
}

TEST(SpinDynamics, SpinsCountInBothSensesAndTheReadoutShowsWholeSpins) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    for (float speed : {72.0f, -72.0f}) { // a fifth of a turn per frame
        cube.mySpinCounter = 24.9f;
        cube.myRotationSpeed = speed;
        s.frames(1);
        // A fifth of a turn is added whatever the direction: 24.9 + 0.2 = 25.1. The turn is
        // counted before drag slows the spinner; the other order would miss by 0.00014, more than
        // the tolerance. The readout drops the fraction and does not round.
        EXPECT_NEAR(cube.mySpinCounter, 25.1f, 1e-4);
        EXPECT_EQ(cube.myText_Spins->text, "SPINS 25");
    }
}

TEST(SpinDynamics, ReadoutsRoundHalvesToEven) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    struct Case {
        std::vector<float> samples; // the readout adds a sample of the current speed, 0 here
        float timer;
        float timeLeft;
        const char* rpm;
        const char* time;
    };
    // Each sample is averaged with the added 0: 125 gives 62.5, shown as 62, and 127 gives 63.5,
    // shown as 64. The stopwatch keeps one decimal by the same rule, so 3.25 becomes 3.2 and 3.75
    // becomes 3.8, and whole values have no decimal. A time just below 0 shows as 0 without a
    // minus sign.
    const Case cases[] = {
        {{624}, 3.25f, 30, "RPM 312 (MAX 625 DRAG 20s TIME 3.2)", "TIME LEFT 30s"},
        {{125}, 3.75f, 2.5f, "RPM 62 (MAX 625 DRAG 20s TIME 3.8)", "TIME LEFT 2s"},
        {{127}, 0, 3.5f, "RPM 64 (MAX 625 DRAG 20s TIME 0)", "TIME LEFT 4s"},
        {{}, 12, -0.0166f, "RPM 0 (MAX 625 DRAG 20s TIME 12)", "TIME LEFT 0s"},
    };
    for (const Case& c : cases) {
        cube.myRotationSpeed = 0;
        cube.myRPMValues = c.samples;
        cube.myTimer = c.timer;
        cube.myTimeValue = c.timeLeft;
        cube.MyUpdateTexts();
        EXPECT_EQ(cube.myText_RPM->text, c.rpm);
        EXPECT_EQ(cube.myText_Time->text, c.time);
    }
}

TEST(SpinDynamics, LedPhasesChaseRoundTheSixMaterials) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    const tv::Color red = cube.myColor_LED_Red, white = cube.myColor_LED_White, blue = cube.myColor_LED_Blue;
    EXPECT_EQ(red, tv::Color::fromHSV(0, 1, 1));
    EXPECT_EQ(white, tv::Color::fromHSV(0.3611111f, 1, 1));
    EXPECT_EQ(blue, tv::Color::fromHSV(0.6388889f, 1, 1));
    struct Case {
        float t;
        tv::Color first, second, third;
    };
    // Each phase hands the colours on by one material. The bounds 0.25 and 0.5 still belong to the
    // phase they end, so the next one starts just above them.
    for (const Case c :
         {Case{0, red, white, blue}, Case{0.25f, red, white, blue}, Case{0.26f, white, blue, red},
          Case{0.5f, white, blue, red}, Case{0.51f, blue, red, white}}) {
        cube.pingPongColor = c.t;
        cube.MyUpdateLEDColors();
        EXPECT_EQ(cube.myMaterial_LED_Red->color(), c.first) << c.t;
        EXPECT_EQ(cube.myMaterial_LED_White->color(), c.second) << c.t;
        EXPECT_EQ(cube.myMaterial_LED_Blue->color(), c.third) << c.t;
        EXPECT_EQ(cube.myMaterial_LED_Trail_Red->color(), c.first) << c.t;
        EXPECT_EQ(cube.myMaterial_LED_Trail_Blue->color(), c.third) << c.t;
        // The emission colour is four times the base colour and has to change along with it.
        EXPECT_EQ(cube.myMaterial_LED_Red->getColor("_EmissionColor"), c.first * 4) << c.t;
    }
    // The cycle restarts at 0 once it reaches 0.75, not at the remainder.
    cube.pingPongColor = 0.74f;
    // 0.74 + 0.02 = 0.76 passes the end of the cycle, and the leftover 0.01 is dropped.
    s.frames(1, 0.02f);
    EXPECT_EQ(cube.pingPongColor, 0);
}

TEST(SpinDynamics, DiamondMaterialsFollowTheDarkTheme) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    s.manager().myDarkMode = true;
    // The materials pick up the theme during a frame, not at the moment the flag changes.
    s.frames(1);
    EXPECT_EQ(cube.myMaterial_Diamond->color(), s.manager().myColor_DarkMode);
    EXPECT_EQ(cube.myMaterial_DiamondHit->color(), s.manager().myColor_DarkMode);
    s.manager().myDarkMode = false;
    s.frames(1);
    EXPECT_EQ(cube.myMaterial_Diamond->color(), tv::Color::white());
}

TEST(SpinDynamics, TheSpinnerTurnsAndTheThumbCapsStayStill) {
    StageScene s(Edition::Pro);
    s.frames(3);
    MyCube& cube = s.cube();
    cube.myRotationSpeed = 30;
    s.frames(1);
    // The frame turns the spinner by the full 30 degrees, as drag is applied after the turn.
    EXPECT_NEAR(cube.mySpinner->transform().localEulerAngles().z, 30, 1e-3);
    MySpinner& rig = *cube.mySpinnerForReal_Spinner;
    const tv::Vec3 front = rig.myThumbWheel_1->transform().rotation() * tv::Vec3{1, 0, 0};
    // The main piece is carried round by the container, while the cap is turned back by the same
    // angle and so stays level.
    const tv::Vec3 body = rig.myMainPiece_1->transform().rotation() * tv::Vec3{1, 0, 0};
    EXPECT_NEAR(front.x, 1, 1e-4); // still in the world
    EXPECT_NEAR(std::atan2(body.y, body.x) * tv::math::kRad2Deg, 30, 1e-3);
    const tv::Vec3 back = rig.myThumbWheel_2->transform().rotation() * tv::Vec3{1, 0, 0};
    // The back cap is mounted turned over, so its x axis may point either way; only its staying
    // level is checked.
    EXPECT_NEAR(std::fabs(back.x), 1, 1e-4);
}

TEST(SpinDynamics, AFlickScoresTheSameInRealTimeAtHalfTheFrameRate) {
    // The finger turns 90 degrees in 1/60 s: one moving frame at 60 Hz, or 180 degrees in one at 30 Hz.
    float counts[2] = {};
    const float dts[2] = {MyCube::kReferenceFrameTime, MyCube::kReferenceFrameTime * 2};
    for (int i = 0; i < 2; ++i) {
        StageScene s(Edition::Pro);
        s.startChallenge(dts[i]);
        s.swipe->status = MySwipeStatus::InProgress;
        // The delta is what the finger turns in one frame, so it doubles at half the frame rate.
        // Both readings stand for the same finger speed and reach the 62.5 limit.
        s.swipe->deltaAngle = 90 * dts[i] / MyCube::kReferenceFrameTime;
        s.frames(1, dts[i]);
        s.swipe->status = MySwipeStatus::None;
        // Drag already acts in the frame of the swipe, in proportion to that frame's length.
        EXPECT_FLOAT_EQ(s.cube().myRotationSpeed, 62.5f - 3.125f * dts[i]);
        // 25 seconds outlast the 20 the spinner needs to stop and still fit in the 30-second
        // challenge.
        s.frames(static_cast<int>(std::lround(25.0f / dts[i])), dts[i]);
        EXPECT_EQ(s.cube().myRotationSpeed, 0);
        counts[i] = s.cube().mySpinCounter;
    }
    // 62.5 degrees per 1/60 s slowing to rest in 20 s: 1200 * 62.5 / 2 / 360 = about 104 spins.
    EXPECT_NEAR(counts[0], 104.2f, 0.3f);
    // Longer steps add up the slowing spin more coarsely, so the counts may differ by up to one
    // spin.
    EXPECT_NEAR(counts[1], counts[0], 1);
}
