// The player's statistics: rounds played and diamonds (the records the game manager keeps), total
// spins, best RPM and the longest spin, counted during rounds and kept in the settings store; and the
// statistics panel that shows them.
#pragma once

#include <string>

#include "game/Singleton.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MyStats : public Singleton<MyStats> {
public:
    MyStats();

    static constexpr const char* kTotalSpinsKey = "Total Spins";
    static constexpr const char* kBestRPMKey = "Best RPM";
    static constexpr const char* kLongestSpinKey = "Longest Spin";

    /// Whole spins turned in rounds, over every round.
    int myTotalSpins = 0;
    /// Highest averaged RPM shown in a round.
    int myBestRPM = 0;
    /// Longest time in seconds that the spinner kept turning without a stop during a round.
    float myLongestSpin = 0;

    /// The panel (an overlay over the intro) and its text.
    tv::Ref<tv::GameObject> myUI_Stats;
    tv::Ref<tv::Text> myText_Stats;

    void MyButtonAction_Stats();
    void MyButtonAction_CloseStats();
    bool MyIsShown() const { return myUI_Stats && myUI_Stats->activeInHierarchy(); }
    /// The panel's text.
    std::string MyDescribe() const;
    void MySave();

    /// After the stage's step, which turns and counts.
    int executionOrder() const override { return 100; }

protected:
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    float myLastCounter = 0;
    float myCurrentSpin = 0;
    bool myWasPlaying = false;
};
