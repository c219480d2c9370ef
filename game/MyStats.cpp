// Statistics: counted from the stage after its step, stored with the records.
#include "game/MyStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/MyGameManager.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "stage/MyCube.h"

// Counts spins, best RPM and the longest unbroken spin by watching the stage each frame, and shows
// them in a panel opened and closed by the two operations bound here. The stored totals are read
// once at start; update then raises them only while the stage is playing. They go back to the
// store when a round ends, when the app pauses and when it quits. Rounds played and diamonds are
// not kept here but read from the game manager whenever the text is built.
MyStats::MyStats() {
    bindOperation("MyButtonAction_Stats", &MyStats::MyButtonAction_Stats);
    bindOperation("MyButtonAction_CloseStats", &MyStats::MyButtonAction_CloseStats);
}

void MyStats::start() {
    myTotalSpins = std::max(0, tv::Settings::getInt(kTotalSpinsKey));
    myBestRPM = std::max(0, tv::Settings::getInt(kBestRPMKey));
    const float longest = tv::Settings::getFloat(kLongestSpinKey);
    // A stored NaN or infinity must not get through: std::max would keep either one forever, and
    // no later spin could replace it.
    myLongestSpin = std::isfinite(longest) && longest > 0 ? longest : 0;
    if (myUI_Stats) myUI_Stats->setActive(false);
}

void MyStats::update() {
    MyCube* cube = MyCube::InstanceOrNull();
    if (!cube) return;
    const bool playing = cube->myGameStatus == MyCube::MyGameStatus::Playing;
    if (playing) {
        // A new round starts its count at 0: only growth counts.
        if (cube->mySpinCounter >= myLastCounter)
            myTotalSpins += static_cast<int>(std::floor(cube->mySpinCounter) - std::floor(myLastCounter));
        myBestRPM = std::max(myBestRPM, static_cast<int>(std::lround(cube->myRPM)));
        // Either direction counts as turning; only a speed of exactly 0 ends the run.
        if (cube->myRotationSpeed != 0) {
            myCurrentSpin += tv::Time::deltaTime();
            myLongestSpin = std::max(myLongestSpin, myCurrentSpin);
        } else {
            myCurrentSpin = 0;
        }
    } else {
        // Leaving play also ends the run, so one spin never spans two rounds.
        myCurrentSpin = 0;
    }
    // Taken over outside play too, so the next frame measures growth from the latest value: 3.8 to
    // 5.1 adds 5 - 3 = 2 spins, while a drop back to 0 adds none.
    myLastCounter = cube->mySpinCounter;
    // True for one frame only, so a round's end flushes the store once; this needs the old
    // myWasPlaying, before the next line replaces it.
    if (myWasPlaying && !playing) MySave(); // the round is over
    myWasPlaying = playing;
    if (MyIsShown() && myText_Stats) myText_Stats->text = MyDescribe();
}

std::string MyStats::MyDescribe() const {
    const MyGameManager* m = MyGameManager::InstanceOrNull();
    char longest[32];
    std::snprintf(longest, sizeof longest, "%.1f s", static_cast<double>(myLongestSpin));
    std::string text;
    text += "ROUNDS PLAYED\n<size=40>" + std::to_string(m ? m->myGamesPlayed : 0) + "</size>\n";
    text += "TOTAL SPINS\n<size=40>" + std::to_string(myTotalSpins) + "</size>\n";
    text += "BEST RPM\n<size=40>" + std::to_string(myBestRPM) + "</size>\n";
    text += "LONGEST SPIN\n<size=40>" + std::string(longest) + "</size>\n";
    text += "DIAMONDS\n<size=40>" + std::to_string(m ? m->myDiamondsCollected : 0) + "</size>";
    return text;
}

void MyStats::MySave() {
    tv::Settings::setInt(kTotalSpinsKey, myTotalSpins);
    tv::Settings::setInt(kBestRPMKey, myBestRPM);
    tv::Settings::setFloat(kLongestSpinKey, myLongestSpin);
    tv::Settings::flush();
}

void MyStats::onApplicationPause(bool paused) {
    if (paused) MySave();
}

void MyStats::onApplicationQuit() {
    MySave();
}

void MyStats::MyButtonAction_Stats() {
    if (MyGameManager* m = MyGameManager::Instance()) m->MyCommonButtonActions();
    if (!myUI_Stats) return;
    myUI_Stats->setActive(true);
    myUI_Stats->transform().setAsLastSibling();
    if (myText_Stats) myText_Stats->text = MyDescribe();
}

void MyStats::MyButtonAction_CloseStats() {
    if (MyGameManager* m = MyGameManager::Instance()) m->MyCommonButtonActions();
    if (myUI_Stats) myUI_Stats->setActive(false);
}
