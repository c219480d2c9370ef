// The stage's start-up, its once-per-frame step (spin dynamics, needle, spin count, round steps, sound,
// drag, readouts, LED cycle) and its answers to the game manager's status changes.
#include "stage/MyCube.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerManager.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "presentation/MyAnimations.h"
#include "stage/MySpinner.h"

namespace {

// An integer rounded half to even, in plain decimal.
std::string roundedInteger(double v) {
    return std::to_string(static_cast<long long>(tv::math::roundHalfEven(v)));
}

// A value rounded half to even to one decimal, in its shortest form ("3", "3.2"), "." as separator.
std::string roundedOneDecimal(double v) {
    const long long tenths = static_cast<long long>(tv::math::roundHalfEven(v * 10));
    const long long whole = std::llabs(tenths) / 10;
    const long long fraction = std::llabs(tenths) % 10;
    std::string out = tenths < 0 ? "-" : "";
    out += std::to_string(whole);
    if (fraction != 0) out += "." + std::to_string(fraction);
    return out;
}

void setLEDColor(const std::shared_ptr<tv::Material>& material, const tv::Color& color) {
    if (!material) return;
    material->setColor(color);
    material->setColor("_EmissionColor", color * 4);
}

} // namespace

MyCube::MyCube() {
    bindOperation("MySliderAction", &MyCube::MySliderAction);
    bindOperation("MySliderAction_Drag", &MyCube::MySliderAction_Drag);
    bindOperation("MySliderAction_MaxRPM", &MyCube::MySliderAction_MaxRPM);
    bindOperation("MyCheckIfIAmFlipped", &MyCube::MyCheckIfIAmFlipped);
    bindOperation("MyButtonAction_Flip", &MyCube::MyButtonAction_Flip);
    bindOperation("MyButtonAction_MaxSpeed", &MyCube::MyButtonAction_MaxSpeed);
    bindOperation("MyButtonAction_ResetSpins", &MyCube::MyButtonAction_ResetSpins);
    bindOperation("MyResetData", &MyCube::MyResetData);
    MyBindDesignerOperations();
}

void MyCube::start() {
    if (myCustomizeUI_Color)
        myAnimations_CustomizeUI_Color = myCustomizeUI_Color->getComponent<MyAnimations>();
    if (myCustomizeUI_Shape)
        myAnimations_CustomizeUI_Shape = myCustomizeUI_Shape->getComponent<MyAnimations>();

    myGameManager = MyGameManager::Instance();
    if (myGameManager) myInput = myGameManager->myInput;

    if (myGameManager && myGameManager->myText_Intro_Title)
        myGameManager->myText_Intro_Title->text =
            myApp == MyApp::TorvanePro ? "\nTORVANE PRO" : "TORVANE\nDESIGNER";

    MyCreateSpinnerLists();

    myRPMValues.clear();

    myColor_LED_Red = tv::Color::fromHSV(0.0f, 1, 1);
    myColor_LED_White = tv::Color::fromHSV(0.3611111f, 1, 1);
    myColor_LED_Blue = tv::Color::fromHSV(0.6388889f, 1, 1);
    myColor_LED_Trail_Red = tv::Color::fromHSV(0.0f, 1, 1);
    myColor_LED_Trail_White = tv::Color::fromHSV(0.3611111f, 1, 1);
    myColor_LED_Trail_Blue = tv::Color::fromHSV(0.6388889f, 1, 1);

    if (myApp == MyApp::TorvanePro) {
        if (myScrollObject_Shape) myScrollObject_Shape->setActive(false);
        if (myScrollObject_Color) myScrollObject_Color->setActive(false);
        if (myButton_Customize) myButton_Customize->setActive(false);
        if (myDiamondScore) myDiamondScore->setActive(true);
    } else {
        if (myDiamondScore) myDiamondScore->setActive(false);
    }

    MyStartCarousels();

    if (myGameManager) {
        myGameManager->myDelegate_ShouldShowDirectionsAfterIntro.add(
            [this] { return Handle_MyDelegate_ShouldShowDirectionsAfterIntro(); });
        myGameManager->myDelegate_GameStatusChanged.add(
            [this](::MyGameStatus status) { Handle_MyDelegate_GameStatusChanged(status); });
        myGameManager->myDelegate_HandleInput.add(
            [this](MyInput* input, MyLocation location) { Handle_MyDelegate_HandleInput(input, location); });
        if (MySound* sound = myGameManager->mySound.get())
            sound->myDelegate_SoundSwitched.add([this](bool isOn) { Handle_MyDelegate_SoundSwitched(isOn); });
    }

    mySpinnerForReal = mySpinner_Standard;
    MyStyleSpinnerForBallNum(myPlayerManager.get(), mySpinnerForReal.get(), 0);

    // The carousel starts on the spinner chosen last (each edition keeps its own); choosing it as the
    // player would lets the carousel show it big.
    const int last = tv::Settings::getInt(kLastSpinnerKey, 0);
    if (last > 0 && mySpinnerProperties_Custom &&
        last < static_cast<int>(mySpinnerProperties_Custom->size()) && myScrollSnapScript)
        myScrollSnapScript->MyMoveTo(last);
}

void MyCube::update() {
    const float dt = tv::Time::deltaTime();
    // Speeds are degrees per 1/60 s; a frame of another length turns, counts and scores in proportion.
    const float frameScale = dt / kReferenceFrameTime;

    // The speed limit and drag of the rig on show; the stopwatch stops with the spinner.
    MyUpdateRigLimits();
    if (myRotationSpeed == 0) myTimerShouldCount = false;
    // The flip's half turn and the tilt slider's lift.
    MyUpdateFlip();
    MyUpdateVerticalPosition();
    // The game manager once it exists; the diamonds in its theme's colour.
    if (!myGameManager) myGameManager = MyGameManager::Instance();
    MyUpdateDiamondTheme();
    // The finger sets the speed, the needle shows the mean of the last readings, and the spinner turns.
    MyUpdateRotationFromInput();
    MyUpdateNeedle();
    const float turn = myRotationSpeed * frameScale;
    MyTurnSpinner(turn);
    // Whole spins count for diamonds and the score; the running sound follows the speed.
    MyCountSpins(turn);
    MyUpdateSpinnerSound(dt);
    // A Challenge round's time runs out into Game Over.
    MyCountDown(dt);
    // Drag slows the spinner toward rest; the stopwatch runs while it should.
    MyApplyDrag(dt);
    if (myTimerShouldCount) myTimer += dt;
    // The readouts and the LED colours.
    MyUpdateTexts();
    MyUpdateLEDColors();
}

void MyCube::MyUpdateRigLimits() {
    if (mySpinnerForReal_Spinner && mySpinnerForReal_Spinner->myNumberOfLobes > 0)
        myMaxSpeed = 3 / mySpinnerForReal_Spinner->myNumberOfLobes * 625;
    myDrag = myMaxSpeed / mySecondsToDecelerate / 10;
}

void MyCube::MyUpdateDiamondTheme() {
    if (!myGameManager) return;
    const tv::Color c = myGameManager->myDarkMode ? myGameManager->myColor_DarkMode : tv::Color::white();
    if (myMaterial_Diamond) myMaterial_Diamond->setColor(c);
    if (myMaterial_DiamondHit) myMaterial_DiamondHit->setColor(c);
}

void MyCube::MyUpdateNeedle() {
    if (!myRPM_Needle) return;
    myRPM_Needle->transform().setRotation(tv::Quat{1, 0, 0, 0});
    myRPM_Needle->transform().rotate({0, 0, myRPM / myMaxSpeed * -180}, tv::Space::World);
}

void MyCube::MyTurnSpinner(float turn) {
    if (mySpinner) mySpinner->transform().rotate({0, 0, turn}, tv::Space::Self);
    if (myMotionBlur) {
        myMotionBlur->degrees = turn;
        const float lobes = mySpinnerForReal_Spinner ? mySpinnerForReal_Spinner->myNumberOfLobes : 0;
        myMotionBlur->period = lobes >= 1 ? 360 / lobes : 360;
    }
}

void MyCube::MyCountSpins(float turn) {
    const double oldWhole = std::floor(mySpinCounter);
    mySpinCounter += std::abs(turn / 360);
    const double newWhole = std::floor(mySpinCounter);
    if (myGameStatus != MyGameStatus::Playing || !myGameManager) return;
    if (newWhole > oldWhole && myApp == MyApp::TorvanePro) {
        // A slow frame can pass more than one multiple of 25: one diamond for each.
        const long long awards =
            static_cast<long long>(std::floor(newWhole / 25) - std::floor(oldWhole / 25));
        for (long long i = 0; i < awards; ++i)
            myGameManager->MyShow_TimeBonus();
    }
    // An endless round long enough to pass the largest integer keeps that score.
    myGameManager->myScore =
        static_cast<int>(std::min(newWhole, static_cast<double>(std::numeric_limits<int>::max())));
}

void MyCube::MyUpdateSpinnerSound(float dt) {
    if (myRotationSpeed != 0 && dt > 0) {
        MySetVolumeForRPM();
        if (!myAudioIsPlaying) {
            if (MySound* sound = myGameManager ? myGameManager->mySound.get() : nullptr)
                sound->MyPlaySound(sound->myAudioSpinnerGoing.get());
            myAudioIsPlaying = true;
        }
    } else {
        if (myTask_StartSpinnerSound.assigned()) myTask_StartSpinnerSound.kill();
        MyStopSound();
    }
}

void MyCube::MyCountDown(float dt) {
    if (myGameStatus != MyGameStatus::Playing || !myGameManager) return;
    if (myGameManager->myGameMode == MyGameMode::Challenge) myTimeValue -= dt;
    if (myTimeValue <= 0) myGameManager->MyChangeStatus(::MyGameStatus::GameOver, true);
}

void MyCube::MyApplyDrag(float dt) {
    const float d = myDrag * dt;
    if (myRotationSpeed < 0) {
        myRotationSpeed += d;
        if (myRotationSpeed > 0) myRotationSpeed = 0;
    } else if (myRotationSpeed > 0) {
        myRotationSpeed -= d;
        if (myRotationSpeed < 0) myRotationSpeed = 0;
    }
}

void MyCube::MyUpdateRotationFromInput() {
    if (myGameStatus != MyGameStatus::Playing || !myInput) return;
    if (myInput->mySwipeStatus == MySwipeStatus::InProgress) {
        const float dt = tv::Time::deltaTime();
        // The finger's angle this frame, as a speed per 1/60 s (a frozen clock turns nothing anyway).
        float speed = myInput->myDeltaAngle * (dt > 0 ? kReferenceFrameTime / dt : 1.0f);
        if (myIAmReallyFlipped) speed = -speed;
        const float limit = myMaxSpeed * 0.1f;
        if (speed > 0) speed = std::min(limit, speed);
        if (speed < 0) speed = std::max(-limit, speed);
        // A finger far beyond the screen turns through no number of degrees: that frame sets nothing,
        // or the speed, the spin count and the score would stay NaN for good.
        if (!std::isnan(speed)) myRotationSpeed = speed;
    }
    if (myInput->mySwipeStatus == MySwipeStatus::Ended) {
        MyStopSound();
        myTask_StartSpinnerSound = tv::tasks::run(_MyStartSpinnerSound(), this);
    }
}

float MyCube::MyRPM() {
    myRPMValues.push_back(std::abs(myRotationSpeed / 0.1f));
    if (myRPMValues.size() == 16) myRPMValues.erase(myRPMValues.begin());
    float sum = 0;
    for (float v : myRPMValues)
        sum += v;
    myRPM = sum / static_cast<float>(myRPMValues.size());
    return myRPM;
}

void MyCube::MyUpdateTexts() {
    if (myText_Spins)
        myText_Spins->text = "SPINS " + std::to_string(static_cast<long long>(std::floor(mySpinCounter)));
    if (myText_Time) myText_Time->text = "TIME LEFT " + roundedInteger(myTimeValue) + "s";
    const float rpm = MyRPM();
    if (myText_RPM)
        myText_RPM->text = "RPM " + roundedInteger(rpm) + " (MAX " + roundedInteger(myMaxSpeed) + " DRAG " +
                           roundedInteger(mySecondsToDecelerate) + "s TIME " + roundedOneDecimal(myTimer) +
                           ")";
}

void MyCube::MyUpdateLEDColors() {
    const float t = pingPongColor;
    const tv::Color* order[6];
    if (t <= 0.25f) {
        order[0] = &myColor_LED_Red, order[1] = &myColor_LED_White, order[2] = &myColor_LED_Blue;
        order[3] = &myColor_LED_Trail_Red, order[4] = &myColor_LED_Trail_White,
        order[5] = &myColor_LED_Trail_Blue;
    } else if (t <= 0.5f) {
        order[0] = &myColor_LED_White, order[1] = &myColor_LED_Blue, order[2] = &myColor_LED_Red;
        order[3] = &myColor_LED_Trail_White, order[4] = &myColor_LED_Trail_Blue,
        order[5] = &myColor_LED_Trail_Red;
    } else {
        order[0] = &myColor_LED_Blue, order[1] = &myColor_LED_Red, order[2] = &myColor_LED_White;
        order[3] = &myColor_LED_Trail_Blue, order[4] = &myColor_LED_Trail_Red,
        order[5] = &myColor_LED_Trail_White;
    }
    setLEDColor(myMaterial_LED_Red, *order[0]);
    setLEDColor(myMaterial_LED_White, *order[1]);
    setLEDColor(myMaterial_LED_Blue, *order[2]);
    setLEDColor(myMaterial_LED_Trail_Red, *order[3]);
    setLEDColor(myMaterial_LED_Trail_White, *order[4]);
    setLEDColor(myMaterial_LED_Trail_Blue, *order[5]);

    pingPongColor = t + tv::Time::deltaTime();
    if (pingPongColor >= 0.75f) pingPongColor = 0;
}

void MyCube::Handle_MyDelegate_GameStatusChanged(::MyGameStatus status) {
    // A lead-in belongs to the round that started it: leaving the round (or starting another) ends it,
    // so no hidden round can start counting behind another screen.
    myTask_StartGame.kill();
    myRotationSpeed = 0;
    if (myGameManager) myGameManager->MyReset_TimeBonus();
    if (myAnimations_CustomizeUI_Shape) myAnimations_CustomizeUI_Shape->MyAnimateOut();
    if (myAnimations_CustomizeUI_Color) myAnimations_CustomizeUI_Color->MyAnimateOut();

    if (status == ::MyGameStatus::Playing) {
        if (myGameManager) myGameManager->myScore = 0;
        myTimeValue = 30;
        myTask_StartGame = tv::tasks::run(_MyStartGame(), this);
        return;
    }
    myGameStatus = MyGameStatus::NotPlaying;
    MyStopSound();

    if (status == ::MyGameStatus::Customize) {
        // The designer opens on the focused slot: the design in progress starts as a copy of it.
        if (myPlayerManager) myCurrentCustomSpinner = myPlayerManager->myCurrentBallTry;
        if (mySpinnerProperties_Custom && myCurrentCustomSpinner >= 0 &&
            myCurrentCustomSpinner < static_cast<int>(mySpinnerProperties_Custom->size())) {
            const MySpinner_Properties& slot =
                (*mySpinnerProperties_Custom)[static_cast<size_t>(myCurrentCustomSpinner)];
            myTempCustomSpinnerProperties.MyCopy(slot);
            MyStyleCustomSpinnerForDescription(slot);
        }
        myCustomizeType = MyCustomizeType::None;
        myButtonAction_Customize_Shape();
    }
}

bool MyCube::Handle_MyDelegate_ShouldShowDirectionsAfterIntro() {
    return false;
}

void MyCube::Handle_MyDelegate_HandleInput(MyInput* input, MyLocation location) {
    (void)input;
    (void)location;
}

tv::Task MyCube::_MyStartGame() {
    if (myTimeObject && myGameManager)
        myTimeObject->setActive(myGameManager->myGameMode == MyGameMode::Challenge);
    mySpinCounter = 0;
    myTimeBeforeStart = 0.5f;
    while (myTimeBeforeStart > 0) {
        myTimeBeforeStart -= tv::Time::deltaTime();
        co_await tv::nextFrame();
    }
    if (myGameManager && myGameManager->myGameStatus == ::MyGameStatus::Playing)
        myGameStatus = MyGameStatus::Playing;
}

void MyCube::onApplicationPause(bool paused) {
    if (paused) MySaveData();
}

void MyCube::onApplicationQuit() {
    MySaveData();
}
