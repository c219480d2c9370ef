// The game manager: status machine, frame loop, button actions, score texts, records and the diamond
// award display.
#include "game/MyGameManager.h"

#include <limits>

#include "game/MySettings.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyText.h"
#include "services/MyCommon.h"
#include "services/NativeReviewRequest.h"
#include "stage/MyCube.h"

// Runs the game's status machine and everything that hangs on it. Each frame, update applies the
// frame rate, moves preloading on, polls the input and either hands the event to the round's
// listeners or answers it with a click, then rewrites the score texts. Button actions share one
// prologue, and those that leave a screen go through MyChangeStatus, which ends a pause, swaps the
// screens and does the entry work of the new status. Records are loaded in start, changed in
// memory during play and written back together on game over, when the application pauses and when
// it quits.
const char* MyGameStatusName(MyGameStatus status) {
    switch (status) {
    case MyGameStatus::PreloadingStart:
        return "PreloadingStart";
    case MyGameStatus::PreloadingEnd:
        return "PreloadingEnd";
    case MyGameStatus::Intro:
        return "Intro";
    case MyGameStatus::Directions:
        return "Directions";
    case MyGameStatus::Playing:
        return "Playing";
    case MyGameStatus::GameOver:
        return "GameOver";
    case MyGameStatus::Customize:
        return "Customize";
    case MyGameStatus::RateFromSave:
        return "RateFromSave";
    case MyGameStatus::RateFromPlay:
        return "RateFromPlay";
    }
    return "?";
}

const char* MyGameModeName(MyGameMode mode) {
    return mode == MyGameMode::Challenge ? "Challenge" : "Endless";
}

// The operation names are plain strings that repeat the method names. The compiler does not notice
// when a renamed method leaves its string behind, so change both together.
MyGameManager::MyGameManager() {
    bindOperation("MyButtonAction_Play", &MyGameManager::MyButtonAction_Play);
    bindOperation("MyButtonAction_PlayEndless", &MyGameManager::MyButtonAction_PlayEndless);
    bindOperation("MyButtonAction_EndGame", &MyGameManager::MyButtonAction_EndGame);
    bindOperation("MyButtonAction_Home", &MyGameManager::MyButtonAction_Home);
    bindOperation("MyButtonAction_Retry", &MyGameManager::MyButtonAction_Retry);
    bindOperation("MyButtonAction_Continue", &MyGameManager::MyButtonAction_Continue);
    bindOperation("MyButtonAction_Help", &MyGameManager::MyButtonAction_Help);
    bindOperation("MyButtonAction_Customize", &MyGameManager::MyButtonAction_Customize);
    bindOperation("MyButtonAction_RateNow", &MyGameManager::MyButtonAction_RateNow);
    bindOperation("MyButtonAction_RateLater", &MyGameManager::MyButtonAction_RateLater);
    bindOperation("MyButtonAction_Rate", &MyGameManager::MyButtonAction_Rate);
    bindOperation("MyButtonAction_ShadowsOnOff", &MyGameManager::MyButtonAction_ShadowsOnOff);
    bindOperation("MyButtonAction_Share", &MyGameManager::MyButtonAction_Share);
    bindOperation("MyButtonAction_Facebook", &MyGameManager::MyButtonAction_Facebook);
    bindOperation("MyButtonAction_Twitter", &MyGameManager::MyButtonAction_Twitter);
    bindOperation("MyButtonAction_Leaderboard", &MyGameManager::MyButtonAction_Leaderboard);
    bindOperation("MyButtonAction_Pause", &MyGameManager::MyButtonAction_Pause);
    bindOperation("MyButtonAction_Resume", &MyGameManager::MyButtonAction_Resume);
}

// --- lifecycle -------------------------------------------------------------------------------------

void MyGameManager::awake() {
    // Looked up once and kept. Later uses test these references, so an object without a sound,
    // input or common component just skips that part.
    mySound = gameObject().getComponent<MySound>();
    myInput = gameObject().getComponent<MyInput>();
    myCommon = gameObject().getComponent<MyCommon>();
    MySetActive(myUI_Preloading, true);
    myCube = Singleton<MyCube>::Instance();
}

void MyGameManager::start() {
    MySetActive(myButton_ShadowsOnOff, true);
    // The records come first because the next call applies myShadowsAreOff to the button, the text
    // and the light.
    MyLoadPrefs();
    MySetShadowsOnOffButtonStatus();
}

void MyGameManager::update() {
    // 60 frames per second unless the player capped them otherwise (or asked for vertical sync).
    MySettings* settings = MySettings::InstanceOrNull();
    // Set again every frame, so a changed setting takes effect on the next one. Without a settings
    // object the cap is 60 and vertical sync is off.
    tv::FrameRate::setTarget(settings ? settings->MyTargetFrameRate() : 60);
    tv::FrameRate::setVSyncCount(settings && settings->myVSync ? 1 : 0);

    // Two separate tests instead of an else: when MyPreloadStart moves the status to
    // PreloadingEnd, the second step runs in the same frame and the intro need not wait for
    // another.
    if (myGameStatus == MyGameStatus::PreloadingStart) MyPreloadStart();
    if (myGameStatus == MyGameStatus::PreloadingEnd) MyPreloadEnd();

    MyLocation event = MyLocation::None;
    if (myInput) {
        // The recognizer is polled in every status, also where its event ends up unused. One event
        // is taken from the queue per frame.
        myInput->MyUpdate();
        event = myInput->MyGetAndClearFirstQueueItem();
    }

    // During directions and rounds the listeners get the event and no click sounds here. On the
    // other screens a lifted finger clicks, unless a button has already made that sound.
    if (event != MyLocation::None) {
        if (myGameStatus == MyGameStatus::Directions || myGameStatus == MyGameStatus::Playing) {
            if (!myDelegate_HandleInput.empty()) myDelegate_HandleInput.invoke(myInput.get(), event);
        } else if (MyInput::MyInputIsAnywhere_TouchUp(event) && !myIgnoreNextTouchUp) {
            if (mySound) mySound->MyPlaySound(mySound->myAudioButton.get());
        }
    }

    // Cleared after the test above, so one button press mutes at most one pass of this loop. A
    // press handled later in the frame than this update stays in force for the next frame's test.
    myIgnoreNextTouchUp = false;
    MyUpdateScoreText();
}

void MyGameManager::onApplicationPause(bool paused) {
    // Coming back changes nothing: a paused round stays paused until the player resumes it or the
    // status changes.
    if (!paused) return;
    // A round left behind (the window lost its focus) waits for the player behind the pause overlay.
    if (myGameStatus == MyGameStatus::Playing && !myIsPaused) {
        // The same paused state as the pause button sets, but without the click, since no button
        // was pressed.
        myIsPaused = true;
        tv::Time::setTimeScale(0);
        MySetActive(myUI_Paused, true);
    }
    // Saved in every status, not only in a round, so the records are written even if no quit call
    // follows.
    MySavePrefs();
}

void MyGameManager::onApplicationQuit() {
    MySavePrefs();
}

// --- preloading ------------------------------------------------------------------------------------

void MyGameManager::MyPreloadStart() {
    // Every screen is on for a warm-up pass before the intro stands alone.
    MySetActive(myUI_Canvas, true);
    MySetActive(myUI_Preloading, true);
    MySetActive(myUI_Intro, true);
    MySetActive(myUI_Playing, true);
    MySetActive(myUI_GameOver, true);
    MySetActive(myUI_Customize, true);
    MySetActive(myUI_Rate, true);
    // The scene may first run at a frame counter above 1 (the start scene ran before it): the warm-up
    // pass still gets a frame of its own before the intro stands alone.
    ++myPreloadFrames;
    // Both counters must pass 1. From frame 1 the pass counts run 1, then 2, and the second pass
    // moves on; in a scene first run at frame 300 the frame test holds at once, but the pass count
    // of 1 still keeps it here for one more frame.
    if (tv::Time::frameCount() > 1 && myPreloadFrames > 1) myGameStatus = MyGameStatus::PreloadingEnd;
    // The warm-up pass readies every screen's pictures and shaders under the loading cover; the window
    // shows the intro as its first frame instead of the cover.
    if (myGameStatus == MyGameStatus::PreloadingStart) tv::Screen::keepShowingLastFrame();
}

void MyGameManager::MyPreloadEnd() {
    MySetActive(myUI_Canvas, true);
    MySetActive(myUI_Intro, true);
    MySetActive(myUI_Preloading, false);
    MySetActive(myUI_Playing, false);
    MySetActive(myUI_GameOver, false);
    MySetActive(myUI_Customize, false);
    MySetActive(myUI_Rate, false);
    // Set directly instead of through MyChangeStatus, so the status listeners are not told of this
    // first Intro and the directions question is not asked.
    myGameStatus = MyGameStatus::Intro;
    MyAnimateScreenIn(myUI_Intro, false);
}

// --- status machine --------------------------------------------------------------------------------

void MyGameManager::MyChangeStatus(MyGameStatus status, bool animated) {
    // Events queued under the old status must not reach the listeners of the new one.
    if (myInput) myInput->MyClearInputQueue();
    // Leaving a paused round by any status change has to restore the time scale here; otherwise
    // the next screen would start with time at 0.
    if (myIsPaused) MyEndPause();

    if (!myDelegate_ShouldShowDirectionsAfterIntro.empty()) {
        const bool showDirections = myDelegate_ShouldShowDirectionsAfterIntro.invoke();
        // Replaced before the status is stored, so the rest of the change treats the request as
        // Directions. Other requested statuses pass unchanged, whatever the answer.
        if (showDirections && status == MyGameStatus::Playing) status = MyGameStatus::Directions;
    }

    myGameStatus = status;

    // Every screen is sent out, so the caller need not know which one was showing. This comes
    // before the switch so that a screen that is both old and new gets its way in last.
    MyAnimateScreenOut(myUI_Intro);
    MyAnimateScreenOut(myUI_Playing);
    MyAnimateScreenOut(myUI_GameOver);
    MyAnimateScreenOut(myUI_Customize);
    MyAnimateScreenOut(myUI_Rate);

    switch (status) {
    case MyGameStatus::Intro:
        // Reset here and not on game over, because the game over texts and sharing still read the
        // score of the finished round.
        myScore = 0;
        MyAnimateScreenIn(myUI_Intro, animated);
        break;
    case MyGameStatus::Directions:
        // Directions has no screen of its own among the five; the old ones simply leave.
        break;
    case MyGameStatus::Playing:
        MyAnimateScreenIn(myUI_Playing, animated);
        break;
    case MyGameStatus::GameOver:
        // Endless rounds never raise the best score, however long they last.
        if (myGameMode == MyGameMode::Challenge) {
            // Strictly greater: with a best of 12, a score of 12 is no record, while 13 is and
            // becomes the new best.
            if (myScore > myBestScore) {
                myBestScore = myScore;
                if (myTextYouDied) myTextYouDied->text = "NEW RECORD!";
            } else {
                if (myTextYouDied) myTextYouDied->text = "TIME'S UP!";
            }
        }
        MyAnimateScreenIn(myUI_GameOver, animated);
        // Counts rounds of both modes. It stands before the save so that the new count and a new
        // best score are stored together.
        MyCountUp(myGamesPlayed);
        MySavePrefs();
        break;
    case MyGameStatus::Customize:
        MyAnimateScreenIn(myUI_Customize, animated);
        break;
    case MyGameStatus::RateFromSave:
    case MyGameStatus::RateFromPlay:
        // When the override is set, it answers in place of the platform's request. The game's own
        // rate screen comes in only on a false answer.
        if (reviewPromptOverride ? reviewPromptOverride() : NativeReviewRequest::RequestReview())
            MyChangeStatus(MyGameStatus::Intro, true);
        else
            MyAnimateScreenIn(myUI_Rate, true);
        break;
    // Listed without an action instead of using a default, so the compiler can still warn about a
    // status the switch leaves out.
    case MyGameStatus::PreloadingStart:
    case MyGameStatus::PreloadingEnd:
        break;
    }

    if (!myDelegate_GameStatusChanged.empty()) myDelegate_GameStatusChanged.invoke(status);
}

void MyGameManager::MyAnimateScreenIn(const tv::Ref<tv::GameObject>& screen, bool animated) {
    if (!screen) return;
    if (MyAnimations* animations = screen->getComponent<MyAnimations>()) animations->MyAnimateIn(animated);
}

void MyGameManager::MyAnimateScreenOut(const tv::Ref<tv::GameObject>& screen) {
    if (!screen) return;
    if (MyAnimations* animations = screen->getComponent<MyAnimations>()) animations->MyAnimateOut();
}

void MyGameManager::MySetActive(const tv::Ref<tv::GameObject>& object, bool active) {
    // An unset reference is skipped, which lets the preloading and pause code pass its fields
    // without testing them.
    if (object) object->setActive(active);
}

// --- buttons ---------------------------------------------------------------------------------------

void MyGameManager::MyCommonButtonActions() {
    if (mySound) mySound->MyPlaySound(mySound->myAudioButton.get());
    // The tap that pressed the button can also arrive as a touch-up event; without this flag a
    // menu tap would click twice.
    myIgnoreNextTouchUp = true;
    // Actions that keep the status, such as sharing or the shadows switch, never reach the
    // clearing in MyChangeStatus, so it is done here as well.
    if (myInput) myInput->MyClearInputQueue();
}

void MyGameManager::MyButtonAction_Play() {
    MyCommonButtonActions();
    // The mode is set before the change, so listeners told about the new status already see the
    // right kind of round.
    myGameMode = MyGameMode::Challenge;
    MyChangeStatus(MyGameStatus::Playing, true);
}

void MyGameManager::MyButtonAction_PlayEndless() {
    MyCommonButtonActions();
    myGameMode = MyGameMode::Endless;
    MyChangeStatus(MyGameStatus::Playing, true);
}

void MyGameManager::MyButtonAction_EndGame() {
    MyCommonButtonActions();
    // Ending a round by button takes the normal game over path: it counts as played, can set a
    // record and is saved.
    MyChangeStatus(MyGameStatus::GameOver, true);
}

void MyGameManager::MyButtonAction_Home() {
    MyCommonButtonActions();
    MyChangeStatus(MyGameStatus::Intro, true);
}

void MyGameManager::MyButtonAction_Retry() {
    MyCommonButtonActions();
    // Goes to Intro instead of straight into a round; entering Intro is what sets the score back
    // to 0.
    MyChangeStatus(MyGameStatus::Intro, true);
}

void MyGameManager::MyButtonAction_Continue() {
    // Works only from game over and does nothing in any other status. It also skips the common
    // prologue, so it makes no click.
    if (myGameStatus == MyGameStatus::GameOver) MyChangeStatus(MyGameStatus::Intro, true);
}

void MyGameManager::MyButtonAction_Help() {
    MyCommonButtonActions();
    // Asks for Directions outright, so the answer of the directions callback makes no difference
    // here.
    MyChangeStatus(MyGameStatus::Directions, true);
}

void MyGameManager::MyButtonAction_Customize() {
    MyCommonButtonActions();
    MyChangeStatus(MyGameStatus::Customize, true);
}

void MyGameManager::MyButtonAction_RateNow() {
    MyCommonButtonActions();
    if (myCommon) myCommon->MyRate();
    // Held in memory until the next MySavePrefs, for example at game over.
    myAppWasRated = true;
    // The old status is read before the call changes it: a prompt that came up on the way to a
    // round leads on to Playing, the other one back to Intro.
    MyChangeStatus(myGameStatus == MyGameStatus::RateFromPlay ? MyGameStatus::Playing : MyGameStatus::Intro,
                   true);
}

void MyGameManager::MyButtonAction_RateLater() {
    MyCommonButtonActions();
    MyChangeStatus(myGameStatus == MyGameStatus::RateFromPlay ? MyGameStatus::Playing : MyGameStatus::Intro,
                   true);
}

void MyGameManager::MyButtonAction_Rate() {
    MyCommonButtonActions();
    if (myCommon) myCommon->MyRate();
    // The status stays as it is, so the player remains on the screen that held the button.
    myAppWasRated = true;
}

void MyGameManager::MyButtonAction_ShadowsOnOff() {
    MyCommonButtonActions();
    myShadowsAreOff = !myShadowsAreOff;
    // The new wording must be in the text before it appears and fades out below.
    MySetShadowsOnOffButtonStatus();
    if (myShadowStatusText)
        if (MyText* text = myShadowStatusText->gameObject().getComponent<MyText>())
            text->MyAppearThenFadeOut();
}

void MyGameManager::MyButtonAction_Share() {
    MyCommonButtonActions();
    if (myCommon) myCommon->MyShare_Score(myScore);
}

void MyGameManager::MyButtonAction_Facebook() {
    MyCommonButtonActions();
    if (myCommon) myCommon->MyOpenFacebook();
}

void MyGameManager::MyButtonAction_Twitter() {
    MyCommonButtonActions();
    if (myCommon) myCommon->MyOpenTwitter();
}

void MyGameManager::MyButtonAction_Leaderboard() {
    MyCommonButtonActions();
    if (myCommon) myCommon->MyButtonAction_Leaderboard();
}

void MyGameManager::MyButtonAction_Pause() {
    // Tested before the prologue, so a press outside a round, or a second one while paused,
    // neither clicks nor clears the queue.
    if (myGameStatus != MyGameStatus::Playing || myIsPaused) return;
    MyCommonButtonActions();
    myIsPaused = true;
    tv::Time::setTimeScale(0);
    MySetActive(myUI_Paused, true);
    // The last sibling is drawn in front of the others, so the overlay covers whatever was added
    // to its parent since.
    if (myUI_Paused) myUI_Paused->transform().setAsLastSibling();
}

void MyGameManager::MyButtonAction_Resume() {
    if (!myIsPaused) return;
    MyCommonButtonActions();
    MyEndPause();
}

void MyGameManager::MyEndPause() {
    myIsPaused = false;
    // Goes back to 1, not to the scale from before the pause; a round that ran at another speed
    // would lose it here.
    tv::Time::setTimeScale(1);
    MySetActive(myUI_Paused, false);
}

// --- texts and switches ----------------------------------------------------------------------------

void MyGameManager::MyUpdateScoreText() {
    // Rewritten from the counters every frame, so code that changes a score need not tell the
    // texts.
    const std::string score = std::to_string(myScore);
    const std::string best = std::to_string(myBestScore);
    if (myTextYouDiedReason) myTextYouDiedReason->text = "SCORE: " + score;
    if (myText_Intro_BestScore) myText_Intro_BestScore->text = "BEST: " + best;
    if (myTextScoreGameOver)
        myTextScoreGameOver->text =
            "SPINS\n<size=30>" + score + "</size>\nBEST\n<size=30>" + best + "</size>";
    if (myTextScore) myTextScore->text = score;
    if (myTextDiamonds) myTextDiamonds->text = std::to_string(myDiamondsCollected);
}

void MyGameManager::MySetShadowsOnOffButtonStatus() {
    tv::Image* image = myButton_ShadowsOnOff ? myButton_ShadowsOnOff->getComponent<tv::Image>() : nullptr;
    if (myShadowsAreOff) {
        if (image) image->overrideSprite = myShadowsOffSprite;
        if (myShadowStatusText) myShadowStatusText->text = "SHADOWS ARE OFF";
        if (myDirectionalLight) myDirectionalLight->shadows = tv::ShadowMode::None;
    } else {
        // Without an override the button shows its own picture again.
        if (image) image->overrideSprite = nullptr;
        if (myShadowStatusText) myShadowStatusText->text = "SHADOWS ARE ON";
        // Hard shadows are set whatever mode the scene gave the light, and start already applies
        // this once.
        if (myDirectionalLight) myDirectionalLight->shadows = tv::ShadowMode::Hard;
    }
}

// --- diamond award ---------------------------------------------------------------------------------

void MyGameManager::MyCountUp(int& counter) {
    // Adding one to the largest int would overflow, which is undefined for signed numbers in C++.
    if (counter < std::numeric_limits<int>::max()) ++counter;
}

void MyGameManager::MyShow_TimeBonus() {
    // The caller does not wait; the display time passes inside the task.
    tv::tasks::run(_MyShowTimeBonus(), this);
}

tv::Task MyGameManager::_MyShowTimeBonus() {
    if (mySound) mySound->MyPlaySound(mySound->myAudioTimeBonus.get());
    MySetActive(myTimeBonus, true);
    if (myTimeBonus_DiamondHit)
        if (tv::ParticleSystem* burst = myTimeBonus_DiamondHit->getComponent<tv::ParticleSystem>()) {
            // Stopped first so that a burst still running from an earlier award starts again from
            // its beginning.
            burst->stop();
            burst->play();
        }
    // Counted before the wait, so the diamond does not depend on the task reaching its end.
    MyCountUp(myDiamondsCollected);
    co_await tv::seconds(2);
    MyHide_TimeBonus();
}

void MyGameManager::MyHide_TimeBonus() {
    MySetActive(myTimeBonus, false);
    if (myTimeBonus_DiamondHit)
        if (tv::ParticleSystem* burst = myTimeBonus_DiamondHit->getComponent<tv::ParticleSystem>())
            burst->stop();
}

void MyGameManager::MyReset_TimeBonus() {
    // Only hides the display; unlike MyHide_TimeBonus it leaves the burst alone.
    MySetActive(myTimeBonus, false);
}

// --- records ---------------------------------------------------------------------------------------

namespace {
bool readFlag(const char* key) {
    // Only a stored 1 means on; 0 or any other number reads as off.
    return tv::Settings::getInt(key) == 1;
}
} // namespace

void MyGameManager::MyLoadPrefs() {
    // Has to run before the first save, because the fields start at 0 and false and a save would
    // write those over the stored records.
    myDiamondsCollected = tv::Settings::getInt(kDiamondsCollectedKey);
    myGamesPlayed = tv::Settings::getInt(kGamesPlayedKey);
    myBestScore = tv::Settings::getInt(kBestScoreKey);
    myShadowsAreOff = readFlag(kShadowsOffKey);
    myAppWasRated = readFlag(kAppWasRatedKey);
}

void MyGameManager::MySavePrefs() {
    tv::Settings::setInt(kDiamondsCollectedKey, myDiamondsCollected);
    tv::Settings::setInt(kGamesPlayedKey, myGamesPlayed);
    tv::Settings::setInt(kBestScoreKey, myBestScore);
    tv::Settings::setInt(kShadowsOffKey, myShadowsAreOff ? 1 : 0);
    tv::Settings::setInt(kAppWasRatedKey, myAppWasRated ? 1 : 0);
    // Without a sound component the stored switch is left untouched. MyLoadPrefs does not read
    // this key back.
    if (mySound) tv::Settings::setInt(MySound::kSoundKey, mySound->soundIsOn() ? 1 : 0);
    // Flushed after the last value, so the whole set goes out together and before the score is
    // reported.
    tv::Settings::flush();
    // Reported on every save, also when the best score has not changed.
    if (myCommon) myCommon->MyGameCenter_ReportScore(myBestScore);
}
