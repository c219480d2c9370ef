// The stored records and switches (load, save, flush, keys and flag encoding) and the sound switch
// that gates every sound the game starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "GameFixture.h"
#include "platform/social.h"

using game_test::GameScene;
namespace fs = std::filesystem;

namespace {

// The folder name joins the process id and the running test's name, so tests run in parallel
// processes don't share a store. The constructor clears leftovers of an earlier process with the
// same id. Declare it before the store and the scene: locals are destroyed in reverse order, so
// the folder goes last.
struct TempFolder {
    fs::path path;
    TempFolder() {
        path = fs::temp_directory_path() / ("torvane-records-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path store() const { return path / "settings.db"; }
};

/// What a fresh reader of the store file sees: the state of the last flush.
int flushedInt(const fs::path& file, const char* key, int def = -1) {
    // A second store opened on the same path sees the file and not the memory of the store under
    // test. The default of -1 tells a key that was never written from a stored 0.
    tv::SettingsStore reader(file);
    return reader.getInt(key, def);
}

} // namespace

TEST(Records, FirstStartOnAFreshInstall) {
    GameScene g;
    g.toIntro();
    EXPECT_EQ(g.manager->myBestScore, 0);
    EXPECT_EQ(g.manager->myGamesPlayed, 0);
    EXPECT_EQ(g.manager->myDiamondsCollected, 0);
    EXPECT_FALSE(g.manager->myShadowsAreOff);
    EXPECT_FALSE(g.manager->myAppWasRated);
    EXPECT_TRUE(g.sound->soundIsOn());
    // A null override means the button shows its own picture, which stands for sound on.
    EXPECT_EQ(g.soundButton->gameObject().getComponent<tv::Image>()->overrideSprite, nullptr);
}

TEST(Records, LoadReadsEveryKeyAndFlagsAreTrueOnlyForOne) {
    struct Case {
        int shadowsOff, rated;
        bool shadowsAreOff, appWasRated;
    };
    // The middle case holds values that are neither 0 nor 1. Both must load as false, so a flag is
    // true for exactly 1 and not for any non-zero number.
    for (const Case& c : {Case{1, 1, true, true}, Case{2, -1, false, false}, Case{0, 0, false, false}}) {
        tv::SettingsStore store;
        store.setInt("Diamonds Collected", 4);
        store.setInt("Games Played", 17);
        store.setInt("Best Score", 250);
        store.setInt("Shadows Off", c.shadowsOff);
        store.setInt("App Was Rated", c.rated);
        GameScene g(&store);
        g.toIntro();
        EXPECT_EQ(g.manager->myDiamondsCollected, 4);
        EXPECT_EQ(g.manager->myGamesPlayed, 17);
        EXPECT_EQ(g.manager->myBestScore, 250);
        EXPECT_EQ(g.manager->myShadowsAreOff, c.shadowsAreOff);
        EXPECT_EQ(g.manager->myAppWasRated, c.appWasRated);
        // Loaded before the switch is applied.
        EXPECT_EQ(g.light->shadows, c.shadowsAreOff ? tv::ShadowMode::None : tv::ShadowMode::Hard);

        g.manager->MySavePrefs();
        EXPECT_EQ(store.getInt("Shadows Off"), c.shadowsAreOff ? 1 : 0); // a stored 2 is written back as 0
        EXPECT_EQ(store.getInt("App Was Rated"), c.appWasRated ? 1 : 0);
    }
}

TEST(Records, StoredSoundKeySetsTheSwitchAndTheButtonPictureAtStart) {
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    // A missing key counts as on, while a stored 5 counts as off: once the key exists, only 1 of
    // the values tried here means on.
    for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{5, false}}) {
        tv::SettingsStore store;
        // Without a value the key stays absent, which is a different case from storing 0.
        if (c.stored) store.setInt("Sound", *c.stored);
        GameScene g(&store);
        g.toIntro();
        EXPECT_EQ(g.sound->soundIsOn(), c.on);
        auto* image = g.soundButton->gameObject().getComponent<tv::Image>();
        EXPECT_EQ(image->overrideSprite, c.on ? nullptr : g.soundOff);
        // Every save writes the switch back as 1 or 0.
        g.manager->MySavePrefs();
        EXPECT_EQ(store.getInt("Sound", -1), c.on ? 1 : 0);
    }
}

TEST(Records, NewRecordIsFlushedBeforeItIsReportedToTheLeaderboard) {
    TempFolder dir;
    // The data folder is set for the whole process, not for this scene, so it is set before the
    // scene exists and cleared at the end of the test.
    tv::AppInfo::setDataFolder(dir.path); // the desktop leaderboard's file
    tv::SettingsStore store(dir.store());
    GameScene g(&store);
    g.manager->myCommon->appSpecific()->MySetEdition(0);
    g.toIntro();
    g.frames(3); // the services facade signs in
    ASSERT_TRUE(tv::social::LocalUser::authenticated());
    const std::string board = g.manager->myCommon->leaderboardId();
    ASSERT_FALSE(board.empty());

    g.manager->MyButtonAction_Play();
    // 11 against 12 is the smallest margin that still makes a new record.
    g.manager->myBestScore = 11;
    g.manager->myScore = 12;
    g.manager->MyButtonAction_EndGame();
    // No frame runs between ending the round and this read, so the values must have reached the
    // file inside the call itself. The leaderboard is looked at only after two more frames.
    EXPECT_EQ(flushedInt(dir.store(), "Best Score"), 12);
    EXPECT_EQ(flushedInt(dir.store(), "Games Played"), 1);
    g.frames(2); // the report completes in a later frame
    auto scores = tv::social::scoresNow(board);
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(scores.front().value, 12);
    // Clears the process-wide folder before dir deletes it, so later tests don't point at a folder
    // that is gone.
    tv::AppInfo::setDataFolder({});
}

// Stored counters at the largest stored integer stay there: a round and a diamond award later the store
// still holds 2147483647, not a wrapped negative number.
TEST(Records, CountersAtTheLargestIntegerStayThere) {
    constexpr int kMax = std::numeric_limits<int>::max();
    TempFolder dir;
    {
        // The seeding store lives in its own scope and is gone before the store under test opens
        // the same file. The largest values therefore come from the file.
        tv::SettingsStore seed(dir.store());
        seed.setInt("Games Played", kMax);
        seed.setInt("Diamonds Collected", kMax);
        ASSERT_TRUE(seed.flush());
    }
    tv::SettingsStore store(dir.store());
    GameScene g(&store);
    g.toIntro();
    ASSERT_EQ(g.manager->myGamesPlayed, kMax);
    g.manager->MyButtonAction_Play();
    // The time bonus is what awards the diamond here, so this one round pushes at both counters:
    // diamonds now, games played when the round ends.
    g.manager->MyShow_TimeBonus();
    g.manager->MyButtonAction_EndGame();
    EXPECT_EQ(g.manager->myGamesPlayed, kMax);
    EXPECT_EQ(g.manager->myDiamondsCollected, kMax);
    EXPECT_EQ(flushedInt(dir.store(), "Games Played"), kMax);
    EXPECT_EQ(flushedInt(dir.store(), "Diamonds Collected"), kMax);

    // One below the limit must still count: 2147483646 becomes 2147483647. This shows the cap
    // doesn't stop a step early. The argument is changed in place.
    int below = kMax - 1;
    MyGameManager::MyCountUp(below);
    EXPECT_EQ(below, kMax);
}

TEST(Records, PauseSavesAndFlushesResumeSavesNothingQuitSaves) {
    TempFolder dir;
    tv::SettingsStore store(dir.store());
    GameScene g(&store);
    g.toIntro();
    // Set in memory only, so the 5 can reach the file through nothing but the save made on
    // pausing.
    g.manager->myDiamondsCollected = 5;
    g.manager->MyButtonAction_ShadowsOnOff();
    g.engine.pause(true);
    EXPECT_EQ(flushedInt(dir.store(), "Diamonds Collected"), 5);
    EXPECT_EQ(flushedInt(dir.store(), "Shadows Off"), 1);

    // 6 differs from the 5 on disk, which makes a save visible. After resuming the file still
    // reads 5, and only quitting brings it to 6.
    g.manager->myDiamondsCollected = 6;
    g.engine.pause(false);
    EXPECT_EQ(flushedInt(dir.store(), "Diamonds Collected"), 5);

    g.engine.quit();
    EXPECT_EQ(flushedInt(dir.store(), "Diamonds Collected"), 6);
}

TEST(Records, ShadowsSwitchSurvivesARestartOnlyAfterASave) {
    TempFolder dir;
    {
        tv::SettingsStore store(dir.store());
        // The scene keeps working with the store it was given by pointer, so it is declared after
        // the store and destroyed before it.
        GameScene g(&store);
        g.toIntro();
        g.manager->MyButtonAction_ShadowsOnOff(); // not saved: the app dies without a save
    }
    {
        tv::SettingsStore store(dir.store());
        GameScene g(&store);
        g.toIntro();
        EXPECT_FALSE(g.manager->myShadowsAreOff);
        g.manager->MyButtonAction_ShadowsOnOff();
        // Entering GameOver is what saves here. The switch went from false to true just before,
        // and the third start must read that true back.
        g.manager->MyChangeStatus(MyGameStatus::GameOver, true);
    }
    tv::SettingsStore store(dir.store());
    GameScene g(&store);
    g.toIntro();
    EXPECT_TRUE(g.manager->myShadowsAreOff);
}

TEST(SoundSwitch, OffStopsWhatPlaysAndSilencesLaterStarts) {
    GameScene g;
    g.toIntro();
    // This source is started before the switch is turned, to show that turning off also stops a
    // sound already under way.
    auto* going = g.sound->myAudioSpinnerGoing.get();
    g.sound->MyPlaySound(going);
    ASSERT_TRUE(going->isPlaying());

    g.sound->MyButtonAction_Sound();
    EXPECT_FALSE(g.sound->soundIsOn());
    EXPECT_EQ(g.clicks(), 0); // turning off is silent, and silences what plays
    EXPECT_FALSE(going->isPlaying());
    EXPECT_EQ(g.soundButton->gameObject().getComponent<tv::Image>()->overrideSprite, g.soundOff);

    // A start asked for while the switch is off is dropped, not kept for later: after turning on,
    // one new request gives a play count of 1, not 2.
    g.sound->MyPlaySound(g.sound->myAudioSpinnerStart.get());
    EXPECT_EQ(g.sound->myAudioSpinnerStart->playCount(), 0);

    // A button action with the switch off: no click, the action itself runs.
    g.manager->MyButtonAction_Play();
    EXPECT_EQ(g.clicks(), 0);
    EXPECT_EQ(g.manager->myGameStatus, MyGameStatus::Playing);

    g.sound->MyButtonAction_Sound();
    EXPECT_TRUE(g.sound->soundIsOn());
    EXPECT_EQ(g.clicks(), 1); // turning on clicks once, at once
    EXPECT_EQ(g.soundButton->gameObject().getComponent<tv::Image>()->overrideSprite, nullptr);
    g.sound->MyPlaySound(g.sound->myAudioSpinnerStart.get());
    EXPECT_EQ(g.sound->myAudioSpinnerStart->playCount(), 1);
    g.sound->MyPlaySound(nullptr); // an empty source is skipped
}

TEST(SoundSwitch, SoundButtonSkipsTheCommonPrologue) {
    GameScene g;
    g.toIntro();
    // The queued touch is a probe. A button that ran the common prologue would disturb the queue
    // or mark the next touch-up as ignored, so the queue must still hold 1 entry and the mark must
    // stay unset after the click.
    g.recognizer->myInputQueue.push_back(MyLocation::None | MyLocation::TouchDown_Top);
    g.soundButton->click();
    EXPECT_FALSE(g.sound->soundIsOn());
    EXPECT_EQ(g.recognizer->myInputQueue.size(), 1u);
    EXPECT_FALSE(g.manager->ignoresNextTouchUp());
}
