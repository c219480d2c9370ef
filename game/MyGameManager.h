// The game manager: the game status machine, the frame loop that polls the input recognizer and
// routes its events, the button actions of the menus, the score texts, the stored records, the
// shadows switch and the diamond award display.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/MyCallbackList.h"
#include "game/MyInput.h"
#include "game/MySound.h"
#include "game/Singleton.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tasks.h"
#include "platform/ui.h"

class MyCube;
class MyCommon;

/// The game status; compared by name, never stored.
enum class MyGameStatus {
    PreloadingStart = 0,
    PreloadingEnd = 1,
    Intro = 2,
    Directions = 3,
    Playing = 4,
    GameOver = 5,
    Customize = 6,
    RateFromSave = 7,
    RateFromPlay = 8,
};

/// The kind of round: timed (counts for the best score) or endless.
enum class MyGameMode { Challenge = 0, Endless = 1 };

const char* MyGameStatusName(MyGameStatus status);
const char* MyGameModeName(MyGameMode mode);

class MyGameManager : public Singleton<MyGameManager> {
public:
    MyGameManager();

    // Settings keys of the records, in the order they are read and written.
    static constexpr const char* kDiamondsCollectedKey = "Diamonds Collected";
    static constexpr const char* kGamesPlayedKey = "Games Played";
    static constexpr const char* kBestScoreKey = "Best Score";
    static constexpr const char* kShadowsOffKey = "Shadows Off";
    static constexpr const char* kAppWasRatedKey = "App Was Rated";

    /// Mode of the current or last round; set by the two play buttons.
    MyGameMode myGameMode = MyGameMode::Challenge;
    /// Called at the end of every status change with the status set.
    MyCallbackList<MyGameStatus> myDelegate_GameStatusChanged;
    /// Asked at every status change; a true answer turns a request for Playing into Directions.
    MyAnswerCallbackList<> myDelegate_ShouldShowDirectionsAfterIntro;
    /// Receives the frame's input event in Directions and Playing.
    MyCallbackList<MyInput*, MyLocation> myDelegate_HandleInput;
    MyGameStatus myGameStatus = MyGameStatus::PreloadingStart;
    /// The player has opened the store page from a rate button; stored.
    bool myAppWasRated = false;
    /// A round is paused: time stands still and the "PAUSED" overlay `myUI_Paused` shows.
    bool myIsPaused = false;
    tv::Ref<tv::GameObject> myUI_Paused;

    tv::Ref<tv::GameObject> myUI_Canvas;
    /// The loading cover shown until the intro screen is shown.
    tv::Ref<tv::GameObject> myUI_Preloading;
    /// The five screens, each with a MyAnimations panel group.
    tv::Ref<tv::GameObject> myUI_Intro, myUI_Playing, myUI_GameOver, myUI_Customize, myUI_Rate;
    /// The stage, taken from its singleton when the component is created.
    tv::Ref<MyCube> myCube;
    /// Shows "SHADOWS ARE ON" or "SHADOWS ARE OFF"; carries a MyText.
    tv::Ref<tv::Text> myShadowStatusText;
    /// The scene's main light (its shadows follow the shadows switch) and the UI layer's light.
    tv::Ref<tv::Light> myDirectionalLight;
    tv::Ref<tv::Light> myDirectionalLight_UI;
    /// The diamond award display and the burst played with it.
    tv::Ref<tv::GameObject> myTimeBonus;
    tv::Ref<tv::GameObject> myTimeBonus_DiamondHit;
    /// The components on the same object, taken when the component is created.
    tv::Ref<MyInput> myInput;
    tv::Ref<MySound> mySound;
    tv::Ref<MyCommon> myCommon;

    // Theme, set in the scene.
    std::shared_ptr<tv::Font> myFont;
    std::shared_ptr<tv::Font> myFontBold;
    tv::Color myColor_Text_Light = tv::Color::white();
    tv::Color myColor_Text_Dark{0.2f, 0.2f, 0.2f, 1};
    tv::Color myColor_DarkMode{0.4f, 0.4f, 0.45f, 1};
    tv::Vec2 myTextShadowDistance{2, -2};
    /// Dark theme on; set by the designer, read by the stage and the styling.
    bool myDarkMode = false;

    /// The shadows button (with an image) and its picture while shadows are off.
    tv::Ref<tv::GameObject> myButton_ShadowsOnOff;
    std::shared_ptr<tv::Sprite> myShadowsOffSprite;
    /// The shadows switch; stored.
    bool myShadowsAreOff = false;
    /// Records; stored.
    int myDiamondsCollected = 0;
    int myBestScore = 0;
    int myGamesPlayed = 0;

    /// Title on the intro screen; written by the stage.
    tv::Ref<tv::Text> myText_Intro_Title;
    tv::Ref<tv::Text> myText_Intro_BestScore, myTextScoreGameOver, myTextDiamonds, myTextScore, myTextYouDied,
        myTextYouDiedReason;
    /// Score of the current or last round (whole spins); written by the stage, reset on entering Intro.
    int myScore = 0;

    /// The only way (besides preloading) to change the status: clears the queue, moves every screen out
    /// and the new status's screen in, runs the status's entry actions and tells the listeners.
    void MyChangeStatus(MyGameStatus status, bool animated);
    /// Prologue of the button actions: the click, suppress the tap click, clear the input queue.
    void MyCommonButtonActions();
    /// Writes the score texts; called at the end of every frame.
    void MyUpdateScoreText();
    /// Applies the shadows switch to the button picture, the status text and the light.
    void MySetShadowsOnOffButtonStatus();
    /// The diamond award display.
    void MyReset_TimeBonus();
    void MyHide_TimeBonus();
    void MyShow_TimeBonus();
    /// Writes the records (and the sound switch), flushes, and reports the best score.
    void MySavePrefs();
    /// Adds one to a stored counter; a counter at the largest stored integer stays there instead of
    /// wrapping to a negative number.
    static void MyCountUp(int& counter);

    // Button actions.
    void MyButtonAction_Play();
    void MyButtonAction_PlayEndless();
    void MyButtonAction_EndGame();
    void MyButtonAction_Home();
    void MyButtonAction_Retry();
    void MyButtonAction_Continue();
    void MyButtonAction_Help();
    void MyButtonAction_Customize();
    void MyButtonAction_RateNow();
    void MyButtonAction_RateLater();
    void MyButtonAction_Rate();
    void MyButtonAction_ShadowsOnOff();
    void MyButtonAction_Share();
    void MyButtonAction_Facebook();
    void MyButtonAction_Twitter();
    void MyButtonAction_Leaderboard();
    /// The round's pause (only during a round) and the way back into it.
    void MyButtonAction_Pause();
    void MyButtonAction_Resume();

    /// The frame loop runs before the stage's step in every frame.
    int executionOrder() const override { return -100; }

    /// Replaces the platform's in-app review prompt (tests); empty asks the platform.
    inline static std::function<bool()> reviewPromptOverride;

    /// The tap click is suppressed until the end of this frame's loop (for the report and tests).
    bool ignoresNextTouchUp() const { return myIgnoreNextTouchUp; }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    void MyLoadPrefs();
    void MyPreloadStart();
    void MyPreloadEnd();
    /// The screen's panel group brought in or taken out; a screen without one is skipped.
    void MyAnimateScreenIn(const tv::Ref<tv::GameObject>& screen, bool animated);
    void MyAnimateScreenOut(const tv::Ref<tv::GameObject>& screen);
    void MySetActive(const tv::Ref<tv::GameObject>& object, bool active);
    /// Ends a pause without a click (a status change, a resume).
    void MyEndPause();
    /// The diamond award: chime, display and burst, one diamond, and the display hidden 2 s later.
    tv::Task _MyShowTimeBonus();

    bool myIgnoreNextTouchUp = false;
    /// Frames run in PreloadingStart: the first one is the warm-up pass with every screen shown.
    int myPreloadFrames = 0;
};
