// The game manager: preloading, the status machine and its entry actions, the frame loop's routing
// of input events, the button actions, the score texts, the shadows switch and the diamond award.
#include <gtest/gtest.h>

#include "GameFixture.h"

using game_test::GameScene;

TEST(GameManager, ColdStartPreloadsEveryScreenThenShowsTheIntroAloneWithoutCallbacks) {
    GameScene g;
    // Listening begins before the first frame, so the empty list checked at the end covers the
    // whole start-up.
    g.listen();
    g.frames(1); // frame counter 1
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::PreloadingStart);
    EXPECT_TRUE(g.manager->myUI_Preloading->activeSelf());
    for (auto& screen : g.screens())
        EXPECT_TRUE(screen->activeSelf());

    g.frames(1); // frame counter 2
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Intro);
    EXPECT_FALSE(g.manager->myUI_Preloading->activeSelf());
    EXPECT_TRUE(g.panelsIn(g.manager->myUI_Intro));
    // Shown without animation: the intro's panels are home at once.
    auto* top = g.manager->myUI_Intro->getComponent<MyAnimations>()->myAnimate_Top.get();
    // Equal right after the change, with no further frame, which an animated entry would not give.
    EXPECT_EQ(top->transform().localPosition(), top->myPosition);
    for (auto& screen :
         {g.manager->myUI_Playing, g.manager->myUI_GameOver, g.manager->myUI_Customize, g.manager->myUI_Rate})
        EXPECT_FALSE(screen->activeSelf());
    EXPECT_TRUE(g.statusChanges.empty());
    // The frame loop asks for 60 frames per second without vertical sync.
    EXPECT_EQ(tv::FrameRate::target(), 60);
    EXPECT_EQ(tv::FrameRate::vSyncCount(), 0);
}

// The best score moves only in Challenge and only on a strictly higher score: 12 against 11 sets
// 12, while 11 against 11 leaves it. Endless with 40 against 11 changes neither headline nor best,
// yet still counts as a game played.
TEST(GameManager, GameOverHeadlineBestScoreAndGamesPlayedByModeAndScore) {
    struct Case {
        MyGameMode mode;
        int score, best;
        const char* headline; // "" when left as it was
        int bestAfter;
    };
    const Case cases[] = {
        {MyGameMode::Challenge, 0, 0, "TIME'S UP!", 0},
        {MyGameMode::Challenge, 12, 11, "NEW RECORD!", 12},
        {MyGameMode::Challenge, 11, 11, "TIME'S UP!", 11}, // equal to the best is no record
        {MyGameMode::Endless, 40, 11, "", 11},
    };
    for (const Case& c : cases) {
        // A fresh scene and store for each case, so the games played count is 1 every time.
        GameScene g;
        g.toIntro();
        // Cleared so that "" afterwards proves the headline wasn't written.
        g.manager->myTextYouDied->text = "";
        // Mode, best and score have to be in place before the change, because entering GameOver
        // evaluates them.
        g.manager->myGameMode = c.mode;
        g.manager->myBestScore = c.best;
        g.manager->myScore = c.score;
        g.manager->MyChangeStatus(MyGameStatus::GameOver, true);
        EXPECT_EQ(g.manager->myTextYouDied->text, c.headline) << c.score << " vs " << c.best;
        EXPECT_EQ(g.manager->myBestScore, c.bestAfter);
        EXPECT_EQ(g.manager->myGamesPlayed, 1);
        // Saved at once.
        EXPECT_EQ(tv::Settings::getInt("Best Score"), c.bestAfter);
        EXPECT_EQ(tv::Settings::getInt("Games Played"), 1);
        EXPECT_TRUE(g.panelsIn(g.manager->myUI_GameOver));
    }
}

TEST(GameManager, EnteringIntroResetsTheScoreAndTheTextsFollowTheNextFrame) {
    GameScene g;
    g.toIntro();
    g.manager->myScore = 7;
    g.manager->myBestScore = 9;
    g.manager->myDiamondsCollected = 3;
    // The texts are written by the frame loop, not when a field is assigned, so one frame has to
    // pass before they show the new values.
    g.frames(1);
    EXPECT_EQ(g.manager->myTextYouDiedReason->text, "SCORE: 7");
    EXPECT_EQ(g.manager->myText_Intro_BestScore->text, "BEST: 9");
    EXPECT_EQ(g.manager->myTextScoreGameOver->text, "SPINS\n<size=30>7</size>\nBEST\n<size=30>9</size>");
    // The size tags are markup inside the text; plainText() gives what remains without them.
    EXPECT_EQ(g.manager->myTextScoreGameOver->plainText(), "SPINS\n7\nBEST\n9");
    EXPECT_EQ(g.manager->myTextDiamonds->text, "3");

    g.manager->MyButtonAction_Home();
    // The score is reset within the call itself, while the texts catch up one frame later.
    EXPECT_EQ(g.manager->myScore, 0);
    g.frames(1);
    EXPECT_EQ(g.manager->myTextYouDiedReason->text, "SCORE: 0");
    EXPECT_EQ(g.manager->myTextScore->text, "0");
}

TEST(GameManager, StatusChangeMovesEveryScreenOutAndTheNewOneInThenTellsListeners) {
    GameScene g;
    g.toIntro();
    g.listen();
    // Queued before the change to show that input meant for the old status is dropped and can't
    // act in the new one.
    g.recognizer->myInputQueue.push_back(MyLocation::None | MyLocation::TouchDown_Left);
    g.manager->MyButtonAction_Play();
    EXPECT_EQ(g.manager->myGameMode, MyGameMode::Challenge);
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Playing);
    EXPECT_TRUE(g.recognizer->myInputQueue.empty());
    // No frame has run since the action, so the panels are switched during the call.
    EXPECT_TRUE(g.panelsIn(g.manager->myUI_Playing));
    EXPECT_TRUE(g.panelsOut(g.manager->myUI_Intro));
    // A screen that is out stays active with its panels off.
    EXPECT_TRUE(g.manager->myUI_Intro->activeSelf());
    // One change gives one callback, with the new status.
    EXPECT_EQ(g.statusChanges, std::vector<MyGameStatus>{MyGameStatus::Playing});

    g.manager->MyButtonAction_PlayEndless();
    EXPECT_EQ(g.manager->myGameMode, MyGameMode::Endless);

    // Directions brings no screen in.
    g.manager->MyButtonAction_Help();
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Directions);
    for (auto& screen : g.screens())
        EXPECT_TRUE(g.panelsOut(screen));
}

// Two handlers asked on two changes make four calls, so the handlers also run for Customize, where
// their answer has no effect. The second handler's true overrides the first one's false.
TEST(GameManager, ShouldShowDirectionsIsAskedOnEveryChangeAndTurnsOnlyPlayingIntoDirections) {
    GameScene g;
    g.toIntro();
    g.listen();
    int asked = 0;
    // The comma operator counts the call first and then yields the answer.
    g.manager->myDelegate_ShouldShowDirectionsAfterIntro.add([&] { return ++asked, false; });
    g.manager->myDelegate_ShouldShowDirectionsAfterIntro.add(
        [&] { return ++asked, true; }); // the last answer counts
    g.manager->MyChangeStatus(MyGameStatus::Customize, true);
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Customize);
    g.manager->MyChangeStatus(MyGameStatus::Playing, true);
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Directions);
    EXPECT_EQ(asked, 4);
    // Listeners hear the status that was really entered: Directions, with no Playing before it.
    EXPECT_EQ(g.statusChanges,
              (std::vector<MyGameStatus>{MyGameStatus::Customize, MyGameStatus::Directions}));
}

// With the prompt, the rate change makes a nested change to Intro, which notifies first; the outer
// call then notifies with the status it was asked for. A listener can therefore receive
// RateFromSave while myGameStatus is already Intro, so its argument is not always the current
// status.
TEST(GameManager, RateStatusesUseThePlatformPromptWhenItIsThereElseTheRateScreen) {
    for (bool prompt : {true, false}) {
        GameScene g;
        g.toIntro();
        g.listen();
        // Has to be set before the change, which consults it. The scene's destructor clears it.
        MyGameManager::reviewPromptOverride = [prompt] { return prompt; };
        // Asks for no animation, so the running move checked below comes from the rate screen's
        // own rule.
        g.manager->MyChangeStatus(MyGameStatus::RateFromSave, false);
        if (prompt) {
            EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Intro);
            EXPECT_EQ(g.statusChanges,
                      (std::vector<MyGameStatus>{MyGameStatus::Intro, MyGameStatus::RateFromSave}));
            EXPECT_TRUE(g.panelsIn(g.manager->myUI_Intro));
            EXPECT_TRUE(g.panelsOut(g.manager->myUI_Rate));
        } else {
            EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::RateFromSave);
            EXPECT_EQ(g.statusChanges, std::vector<MyGameStatus>{MyGameStatus::RateFromSave});
            // The rate screen always slides in, whatever was asked.
            auto* top = g.manager->myUI_Rate->getComponent<MyAnimations>()->myAnimate_Top.get();
            EXPECT_TRUE(top->myTask_Move.running());
        }
    }
}

// The status that led to the rate screen decides where both buttons go: RateFromPlay returns to
// Playing, RateFromSave to Intro. The choice of button affects just the rated flag.
TEST(GameManager, RateButtonsReturnToPlayingOrIntroAndMarkTheAppRated) {
    struct Case {
        MyGameStatus from;
        bool now;
        MyGameStatus to;
    };
    for (const Case& c : {Case{MyGameStatus::RateFromPlay, true, MyGameStatus::Playing},
                          Case{MyGameStatus::RateFromPlay, false, MyGameStatus::Playing},
                          Case{MyGameStatus::RateFromSave, true, MyGameStatus::Intro},
                          Case{MyGameStatus::RateFromSave, false, MyGameStatus::Intro}}) {
        GameScene g;
        g.toIntro();
        g.manager->MyChangeStatus(c.from, true);
        if (c.now)
            g.manager->MyButtonAction_RateNow();
        else
            g.manager->MyButtonAction_RateLater();
        EXPECT_EQ(g.manager->myGameStatus, c.to);
        EXPECT_EQ(g.manager->myAppWasRated, c.now);
        // Stored only at the next save.
        EXPECT_FALSE(tv::Settings::hasKey("App Was Rated"));
    }
    // The general rate action needs no rate screen: it sets the flag from Intro and leaves the
    // status alone.
    GameScene g;
    g.toIntro();
    g.manager->MyButtonAction_Rate();
    EXPECT_TRUE(g.manager->myAppWasRated);
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Intro);
}

TEST(GameManager, ContinueActsOnlyInGameOverAndNeverClicks) {
    GameScene g;
    g.toIntro();
    g.manager->MyButtonAction_Play();
    // Taken after Play, which clicks itself, so the comparisons below measure Continue alone.
    const int clicks = g.clicks();
    g.manager->MyButtonAction_Continue();
    // Outside GameOver the call is ignored and the running game goes on.
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Playing);
    EXPECT_EQ(g.clicks(), clicks);

    g.manager->MyChangeStatus(MyGameStatus::GameOver, true);
    g.manager->MyButtonAction_Continue();
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Intro);
    EXPECT_EQ(g.clicks(), clicks);
}

// Continue is not in the table because it makes no click and depends on the status it is called
// in.
TEST(GameManager, EveryButtonActionChangesToItsStatus) {
    struct Case {
        void (MyGameManager::*action)();
        MyGameStatus to;
    };
    const Case cases[] = {
        {&MyGameManager::MyButtonAction_Play, MyGameStatus::Playing},
        {&MyGameManager::MyButtonAction_PlayEndless, MyGameStatus::Playing},
        {&MyGameManager::MyButtonAction_EndGame, MyGameStatus::GameOver},
        {&MyGameManager::MyButtonAction_Home, MyGameStatus::Intro},
        {&MyGameManager::MyButtonAction_Retry, MyGameStatus::Intro},
        {&MyGameManager::MyButtonAction_Help, MyGameStatus::Directions},
        {&MyGameManager::MyButtonAction_Customize, MyGameStatus::Customize},
    };
    for (const Case& c : cases) {
        GameScene g;
        g.toIntro();
        // Starting from Customize makes the move to Intro a real change for Home and Retry. For
        // the Customize row the status is the same before and after, so there the click and the
        // flag are what prove that the action ran.
        g.manager->MyChangeStatus(MyGameStatus::Customize, true);
        (g.manager->*c.action)();
        EXPECT_EQ(g.manager->myGameStatus, c.to);
        // The direct status change above makes no sound, so the single click belongs to the
        // action.
        EXPECT_EQ(g.clicks(), 1);
        // The finger that pressed the button is still to be lifted; this flag keeps that release
        // from clicking a second time.
        EXPECT_TRUE(g.manager->ignoresNextTouchUp());
    }
}

TEST(GameManager, ActionsWithoutAStatusChangeClickAndLeaveTheStatus) {
    for (auto action : {&MyGameManager::MyButtonAction_Share, &MyGameManager::MyButtonAction_Facebook,
                        &MyGameManager::MyButtonAction_Twitter, &MyGameManager::MyButtonAction_Leaderboard}) {
        // A new scene for each action, so the click count starts from zero.
        GameScene g;
        g.toIntro();
        (g.manager->*action)();
        EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Intro);
        EXPECT_EQ(g.clicks(), 1);
    }
}

// Scene buttons reach these actions through their names, as the sound button in the fixture does,
// so renaming a method without its binding would leave a button dead.
TEST(GameManager, EveryButtonActionIsBoundByName) {
    GameScene g;
    for (const char* name :
         {"MyButtonAction_Play", "MyButtonAction_PlayEndless", "MyButtonAction_EndGame",
          "MyButtonAction_Home", "MyButtonAction_Retry", "MyButtonAction_Continue", "MyButtonAction_Help",
          "MyButtonAction_Customize", "MyButtonAction_RateNow", "MyButtonAction_RateLater",
          "MyButtonAction_Rate", "MyButtonAction_ShadowsOnOff", "MyButtonAction_Share",
          "MyButtonAction_Facebook", "MyButtonAction_Twitter", "MyButtonAction_Leaderboard"})
        EXPECT_TRUE(g.manager->hasOperation(name)) << name;
    g.toIntro();
    // A call by name has the same effect as calling the method, and its result tells that the name
    // was found.
    EXPECT_TRUE(g.manager->callOperation("MyButtonAction_EndGame"));
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::GameOver);
}

// The recognizer reports None while the finger rests on a control, so an event queued by hand is the
// one the frame loop takes.
TEST(GameManager, TapClickSoundsOnTouchUpsOutsidePlayButNotInTheFrameOfAButtonAction) {
    GameScene g;
    g.toIntro();
    g.input.touchSupported = true;
    g.input.lastPointer = tv::PointerKind::Touch;
    g.input.touches = {tv::Touch{0, tv::TouchPhase::Stationary, {60, 60}, {0, 0}}}; // on the control pad
    // Codes are bit combinations: one release carries its vertical and its horizontal part
    // together, and still gives one click.
    const MyLocation touchUp = MyLocation::None | MyLocation::TouchUp_Bottom | MyLocation::TouchUp_Left;

    g.recognizer->myInputQueue.push_back(touchUp);
    g.frames(1);
    EXPECT_EQ(g.clicks(), 1);

    // A button action in the frame: its own click only.
    g.manager->MyButtonAction_Rate();
    g.recognizer->myInputQueue.push_back(touchUp);
    g.frames(1);
    EXPECT_EQ(g.clicks(), 2);
    // The frame has used up the flag, so later releases click again.
    EXPECT_FALSE(g.manager->ignoresNextTouchUp());

    // Touch-down codes never click.
    g.recognizer->myInputQueue.push_back(MyLocation::None | MyLocation::TouchDown_Bottom);
    g.frames(1);
    EXPECT_EQ(g.clicks(), 2);
}

// In these two statuses the handler gets the event and the manager adds no tap click, which it
// would do for the same release in Intro.
TEST(GameManager, EventsInDirectionsAndPlayingGoToTheInputHandlerOnly) {
    GameScene g;
    g.toIntro();
    std::vector<MyLocation> seen;
    g.manager->myDelegate_HandleInput.add([&](MyInput* in, MyLocation l) {
        EXPECT_EQ(in, g.recognizer);
        seen.push_back(l);
    });
    g.input.touchSupported = true;
    g.input.lastPointer = tv::PointerKind::Touch;
    g.input.touches = {tv::Touch{0, tv::TouchPhase::Stationary, {60, 60}, {0, 0}}};
    for (MyGameStatus s : {MyGameStatus::Directions, MyGameStatus::Playing}) {
        // Changing the status empties the input queue, so the event has to be queued after this
        // call, not before.
        g.manager->MyChangeStatus(s, false);
        const int clicks = g.clicks();
        g.recognizer->myInputQueue.push_back(MyLocation::None | MyLocation::TouchUp_Top);
        g.frames(1);
        EXPECT_EQ(g.clicks(), clicks);
    }
    // One event from each status, passed on with its bits unchanged.
    EXPECT_EQ(seen, (std::vector<MyLocation>{MyLocation::None | MyLocation::TouchUp_Top,
                                             MyLocation::None | MyLocation::TouchUp_Top}));
    // With the finger off the controls the recognizer's own touch-down code is the frame's event.
    g.input.touches.clear();
    g.frames(1);
    // Stops on a wrong count, so seen.back() below is known to be the third event and not an
    // earlier one.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(MyInput::MyInputIsAnywhere_TouchDown(seen.back()));
}

// One switch drives four things together: the flag, the button's sprite, the text and the light.
// The second press checks that each of them returns to where it began.
TEST(GameManager, ShadowsSwitchDrivesButtonTextAndLightAndFadesTheStatusText) {
    GameScene g;
    g.toIntro();
    auto* image = g.shadowsButton->getComponent<tv::Image>();
    auto* status = g.manager->myShadowStatusText.get();
    EXPECT_EQ(status->text, "SHADOWS ARE ON");
    EXPECT_EQ(g.light->shadows, tv::ShadowMode::Hard);
    EXPECT_EQ(status->color.a, 0); // initially invisible

    g.manager->MyButtonAction_ShadowsOnOff();
    EXPECT_TRUE(g.manager->myShadowsAreOff);
    EXPECT_EQ(image->overrideSprite, g.shadowsOff);
    EXPECT_EQ(status->text, "SHADOWS ARE OFF");
    EXPECT_EQ(g.light->shadows, tv::ShadowMode::None);
    EXPECT_EQ(status->color.a, 1); // shows at once, then fades
    // 70 frames of 1/60 s are about 1.17 s, by which time the fade has to be finished.
    g.frames(70);
    EXPECT_EQ(status->color.a, 0);

    g.manager->MyButtonAction_ShadowsOnOff();
    EXPECT_FALSE(g.manager->myShadowsAreOff);
    // Clearing the override brings back the image's own sprite, so no sprite for the on state is
    // needed here.
    EXPECT_EQ(image->overrideSprite, nullptr);
    EXPECT_EQ(status->text, "SHADOWS ARE ON");
    EXPECT_EQ(g.light->shadows, tv::ShadowMode::Hard);
}

// The second award adds a diamond and restarts the burst but doesn't extend the display. After 60
// + 62 frames, 2.03 s have passed since the first award and just 1.03 s since the second, and the
// display is already hidden.
TEST(GameManager, TwoDiamondAwardsWithinTwoSecondsAddTwoAndHideTwoSecondsAfterTheFirst) {
    GameScene g;
    g.toIntro();
    // Fetched once and used throughout: the display is switched on and off, not created anew for
    // each award.
    auto* burst = g.manager->myTimeBonus_DiamondHit->getComponent<tv::ParticleSystem>();
    g.manager->MyShow_TimeBonus();
    EXPECT_EQ(g.manager->myDiamondsCollected, 1);
    EXPECT_TRUE(g.manager->myTimeBonus->activeSelf());
    EXPECT_TRUE(burst->isPlaying());
    EXPECT_EQ(g.sound->myAudioTimeBonus->playCount(), 1);

    g.frames(60); // 1 s
    g.manager->MyShow_TimeBonus();
    EXPECT_EQ(g.manager->myDiamondsCollected, 2);
    EXPECT_EQ(burst->playCount(), 2); // restarted from its beginning
    g.frames(62);                     // past 2 s after the first
    EXPECT_FALSE(g.manager->myTimeBonus->activeSelf());
    EXPECT_FALSE(burst->isPlaying());
    // Status changes do not stop the award; the reset only hides the display.
    g.manager->MyShow_TimeBonus();
    // The diamond is counted when the award is shown, so hiding the display at once doesn't take
    // it back: 2 + 1 = 3.
    g.manager->MyReset_TimeBonus();
    EXPECT_FALSE(g.manager->myTimeBonus->activeSelf());
    EXPECT_EQ(g.manager->myDiamondsCollected, 3);
}
