// The desktop's platform services: leaderboard file, share files and requests, the URL opener's filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

#include "engine/Engine.h"
#include "platform/links.h"
#include "platform/log.h"
#include "platform/share.h"
#include "platform/social.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

/// A private data folder for one test, restored afterwards.
struct DataFolder {
    fs::path dir;
    fs::path previous;
    // Saves the current folder before the body replaces it, so that the destructor can put it
    // back.
    DataFolder() : previous(AppInfo::dataFolder()) {
        // The process id and the test name together keep tests that run at the same time, in one
        // process or several, out of each other's files.
        dir = fs::temp_directory_path() / ("torvane-services-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that ended early may have left a folder of the same name, and old files
        // would upset the tests that count what is in it.
        fs::remove_all(dir);
        fs::create_directories(dir);
        AppInfo::setDataFolder(dir);
    }
    ~DataFolder() {
        AppInfo::setDataFolder(previous);
        fs::remove_all(dir);
    }
};

// Stands in for the desktop. With accept off it plays an opener that fails: it returns false and
// notes nothing, so opened lists only what was handed over.
struct FakeSystem : SystemDevice {
    std::vector<std::string> opened;
    std::string clipboard;
    bool accept = true;
    bool openURL(const std::string& url) override {
        if (accept) opened.push_back(url);
        return accept;
    }
    void setClipboard(const std::string& text) override { clipboard = text; }
};

// The folder is a member and the engines are locals of the test bodies, so each engine is gone
// before its folder is deleted.
struct ServicesFixture : ::testing::Test {
    DataFolder data;
    InputState input;
    // Callbacks from the social calls arrive during a frame, so the tests run one wherever they
    // wait for an answer.
    void frames(Engine& e, int n) {
        for (int i = 0; i < n; ++i)
            e.frame(1.0f / 60, input);
    }
    // Needs a live engine, and runs the one frame in which the sign-in completes. The ASSERT
    // leaves only this helper, not the test that called it.
    void signIn(Engine& e) {
        social::LocalUser::authenticate(nullptr);
        frames(e, 1);
        ASSERT_TRUE(social::LocalUser::authenticated());
    }
    // The user id is set through a static call and would otherwise carry over into the next test.
    void TearDown() override { social::LocalUser::setId({}); }
};

} // namespace

TEST_F(ServicesFixture, SignInCompletesInALaterFrameAndLastsForOneRun) {
    {
        Engine e;
        int calls = 0;
        bool result = false;
        social::LocalUser::authenticate([&](bool ok) {
            ++calls;
            result = ok;
        });
        // The callback must not run inside authenticate itself; it waits for the next frame.
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(social::LocalUser::authenticated());
        frames(e, 1);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(result);
        EXPECT_TRUE(social::LocalUser::authenticated());
        // Further frames must not deliver the same answer again.
        frames(e, 3);
        EXPECT_EQ(calls, 1);
    }
    Engine next; // the app started again
    EXPECT_FALSE(social::LocalUser::authenticated());
}

TEST_F(ServicesFixture, ReportsNeedSignInAndKeepEachNewBestAcrossReopen) {
    const std::string board = "torvane.test";
    {
        // The inner block ends this engine before the file is checked and a second engine opens
        // it.
        Engine e;
        std::vector<bool> results;
        auto record = [&](bool ok) { results.push_back(ok); };
        social::reportScore(10, board, record); // signed out: refused
        frames(e, 1);
        EXPECT_TRUE(social::scoresNow(board).empty());

        signIn(e);
        social::LocalUser::setId("ann");
        // The result says that the report was dealt with, not that the score was stored: 25 and 0
        // also answer true below, yet neither appears in the list read back.
        social::reportScore(40, board, record);
        social::reportScore(25, board, record); // lower: kept out
        social::reportScore(0, board, record);  // a save before any round: no best
        social::reportScore(55, board, record);
        social::reportScore(60, "", record); // no board
        // Only the signed-out report has had its frame. The five made since then are still waiting
        // for theirs.
        EXPECT_EQ(results, std::vector<bool>{false});
        frames(e, 1);
        // The answers come in the order of the calls; the last false belongs to the report without
        // a board.
        EXPECT_EQ(results, (std::vector<bool>{false, true, true, true, true, false}));
    }
    ASSERT_TRUE(fs::exists(data.dir / "leaderboard.db"));
    Engine e;
    signIn(e);
    social::LocalUser::setId("ann");
    // A report may be made without a callback. The earlier bests stay beside the new one, which is
    // why three scores are loaded: 70, 55 and 40.
    social::reportScore(70, board, nullptr); // higher: replaces
    std::vector<social::Score> loaded;
    bool arrived = false;
    social::loadScores(board, [&](std::vector<social::Score> s) {
        loaded = std::move(s);
        arrived = true;
    });
    EXPECT_FALSE(arrived);
    frames(e, 1);
    ASSERT_TRUE(arrived);
    // The player's own bests, best first, each with the date it was reached.
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].userId, "ann");
    EXPECT_EQ(loaded[0].value, 70);
    EXPECT_EQ(loaded[0].formattedValue, "70");
    EXPECT_EQ(loaded[1].value, 55);
    EXPECT_EQ(loaded[2].value, 40);
    EXPECT_GT(loaded[1].date, 0);
    // Compares the length alone, 19 characters, because the date itself depends on when the test
    // runs.
    EXPECT_EQ(loaded[1].dateText().size(), std::string("2024-01-02 03:04:05").size());
    EXPECT_TRUE(social::scoresNow("another.board").empty());
}

TEST_F(ServicesFixture, BoardIdsAreDataNotSql) {
    Engine e;
    signIn(e);
    // Pasted into a statement as it stands, the quote would end the string early and the rest
    // would be read as SQL. Each board must instead give back its one score.
    const std::string board = "x'); DROP TABLE scores; --";
    social::reportScore(5, board, nullptr);
    social::reportScore(6, "plain", nullptr);
    ASSERT_EQ(social::scoresNow(board).size(), 1u);
    EXPECT_EQ(social::scoresNow("plain").size(), 1u);
}

TEST_F(ServicesFixture, ADamagedLeaderboardIsMovedAsideWithItsBytesAndANewOneStarts) {
    const fs::path file = data.dir / "leaderboard.db";
    // A board whose table pages are overwritten: SQLite reads its header but finds the pages broken.
    auto brokenPages = [&] {
        Engine e;
        signIn(e);
        // Fifty boards make the file grow past two blocks of 4096 bytes, which the overwriting
        // below needs.
        for (int i = 0; i < 50; ++i)
            social::reportScore(i, "board" + std::to_string(i), nullptr);
        frames(e, 1);
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_GT(bytes.size(), 8192u);
        // Overwrites bytes 4096 to 8191 and leaves the size as it was. The first 4096 bytes, with
        // SQLite's header, stay intact, so the file still passes for a database when it is opened.
        bytes.replace(4096, 4096, std::string(4096, '\x55'));
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first case has no database header at all. Building the second one runs a whole engine in
    // the same folder and leaves its files there.
    const Case cases[] = {{"not a database", std::string(4096, 'x')}, {"broken pages", brokenPages()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the setup or the case before left behind; a damaged file moved aside earlier
        // would otherwise be counted again.
        for (auto& entry : fs::directory_iterator(data.dir))
            fs::remove(entry.path());
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // file before the engine starts.
        std::ofstream(file, std::ios::binary) << c.bytes;

        Engine e;
        signIn(e);
        std::vector<std::string> errors;
        int sub = Log::subscribe([&](const std::string& m, const std::string&, LogLevel l) {
            if (l >= LogLevel::Warning) errors.push_back(m);
        });
        bool result = false;
        social::reportScore(5, "board", [&](bool ok) { result = ok; });
        frames(e, 1);
        EXPECT_TRUE(result) << "the score goes to a new board";
        ASSERT_EQ(social::scoresNow("board").size(), 1u);
        EXPECT_EQ(social::scoresNow("board")[0].value, 5);
        // A second, higher score shows that the new board goes on working after the report that
        // replaced the file.
        social::reportScore(7, "board", nullptr);
        EXPECT_EQ(social::scoresNow("board")[0].value, 7);
        // The callback refers to errors, which lasts only for this pass of the loop, so it is
        // removed before that ends.
        Log::unsubscribe(sub);

        ASSERT_EQ(errors.size(), 1u) << "one line, then the new board works";
        // rfind from position 0 tests for a prefix: the line must begin with this text.
        EXPECT_EQ(errors[0].rfind("Leaderboard: " + file.string() + " was damaged (", 0), 0u) << errors[0];
        std::vector<fs::path> aside;
        for (auto& entry : fs::directory_iterator(data.dir))
            if (entry.path().filename().string().starts_with("leaderboard.db.damaged-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(errors[0].find("moved it to " + aside[0].string() + " and started a new leaderboard"),
                  std::string::npos)
            << errors[0];
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << "its bytes are kept";
    }
}

// A leaderboard that keeps failing (its folder gone, a full disk) logs one line, not one per report or
// read; once it works again it says so, and the next failure is logged anew. (A read-only folder, where
// reads work and writes fail, is among the crash trials.)
TEST_F(ServicesFixture, ALastingFailureIsLoggedOnceUntilTheLeaderboardWorksAgain) {
    Engine e;
    signIn(e);
    std::vector<std::pair<LogLevel, std::string>> lines;
    // Keeps only the leaderboard's own lines, from Info up, so that other parts of the engine
    // cannot change the counts.
    int sub = Log::subscribe([&](const std::string& m, const std::string&, LogLevel l) {
        if (m.rfind("Leaderboard:", 0) == 0 && l >= LogLevel::Info) lines.emplace_back(l, m);
    });
    // Two writes and two reads, any of which could log a failure of its own.
    auto round = [&] {
        social::reportScore(5, "board", nullptr);
        social::loadScores("board", nullptr);
        social::reportScore(6, "board", nullptr);
        social::scoresNow("board");
        frames(e, 1);
    };
    auto count = [&](LogLevel level) {
        return std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == level; });
    };
    fs::remove_all(data.dir); // the folder is gone: nothing can be opened
    round();
    round();
    // Two rounds make eight calls that cannot work, and they share one line.
    EXPECT_EQ(count(LogLevel::Error), 1);
    EXPECT_EQ(count(LogLevel::Info), 0);

    fs::create_directories(data.dir);
    round();
    EXPECT_EQ(count(LogLevel::Error), 1);
    ASSERT_EQ(count(LogLevel::Info), 1);
    EXPECT_NE(lines.back().second.find("could open again"), std::string::npos);
    // 6 was reported after 5 in the round that worked, and the best comes first.
    EXPECT_EQ(social::scoresNow("board").front().value, 6);

    fs::remove_all(data.dir);
    round();
    round();
    Log::unsubscribe(sub);
    // The counts run over the whole test: one error for each time the folder went, and one notice
    // for the recovery between them.
    EXPECT_EQ(count(LogLevel::Error), 2);
    EXPECT_EQ(count(LogLevel::Info), 1);
}

TEST_F(ServicesFixture, TheLeaderboardScreenGoesToTheRegisteredScreen) {
    Engine e;
    social::showLeaderboardUI("b1"); // none registered: logged only
    std::vector<std::string> shown;
    social::setLeaderboardScreen([&](const std::string& b) { shown.push_back(b); });
    social::showLeaderboardUI("b2");
    EXPECT_EQ(shown, std::vector<std::string>{"b2"});
    // The count includes the first call, although no screen was there to show it.
    EXPECT_EQ(social::leaderboardShowCount(), 2);
}

TEST_F(ServicesFixture, DataFilesArePlainNamesInTheDataFolder) {
    Engine e;
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"2024-01-02-030405.png", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../up.png", false},
        {"sub/x.png", false},
        {"/etc/passwd", false},
        {"a\\b.png", false},
        {std::string("nl\n.png"), false},
    };
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    for (const auto& c : cases) {
        // A refused name gives back an empty path; an accepted one gives the full path in the data
        // folder.
        fs::path p = share::writeDataFile(c.name, bytes);
        EXPECT_EQ(!p.empty(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(p, data.dir / c.name);
            EXPECT_EQ(fs::file_size(p), 3u);
        }
    }
    // The same name again replaces the file.
    fs::path p = share::writeDataFile("2024-01-02-030405.png", {9});
    // One byte, not four: the old content is replaced, not added to.
    EXPECT_EQ(fs::file_size(p), 1u);
    int files = 0;
    for (auto& entry : fs::directory_iterator(data.dir)) {
        (void)entry;
        ++files;
    }
    // One file for the whole list shows that the refused names left nothing in the folder.
    EXPECT_EQ(files, 1);
    // The count above looks only inside the data folder, while "../up.png" would land beside it.
    EXPECT_FALSE(fs::exists(data.dir.parent_path() / "up.png"));
}

TEST_F(ServicesFixture, ShareRequestsGoToTheClipboardAndAreRecorded) {
    Engine e;
    EXPECT_FALSE(share::lastRequest());
    share::send({"hello\nhttp://x", "/tmp/a.png", "subj", "image/png"}); // no clipboard: logged
    ASSERT_TRUE(share::lastRequest());
    EXPECT_EQ(share::lastRequest()->text, "hello\nhttp://x");
    FakeSystem system;
    e.setSystemDevice(&system);
    share::send({"second", "/tmp/b.png", "subj", "image/png"});
    EXPECT_EQ(system.clipboard, "second");
    EXPECT_EQ(share::lastRequest()->file, fs::path("/tmp/b.png"));
    // The fake is declared after the engine and so is destroyed first; it is detached here so that
    // the engine does not keep a pointer to it.
    e.setSystemDevice(nullptr);
}

TEST_F(ServicesFixture, OnlyWebAddressesReachTheUrlOpener) {
    Engine e;
    FakeSystem system;
    e.setSystemDevice(&system);
    struct Case {
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"http://play.example.org/store/apps/details?id=org.torvane.pro", true},
        {"HTTPS://example.org", true},
        {"https://example.org/a#b", true},
        {"fb://profile/123", false},
        {"twitter://user?screen_name=x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"https:///path", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n--flag", false},
        {"-http://example.org", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(links::openURL(c.url), c.opened) << c.url;
    // Counts what reached the device, so a refused address that was passed on all the same would
    // show here.
    EXPECT_EQ(system.opened.size(), 3u);
    EXPECT_EQ(links::lastOpenedURL(), "https://example.org/a#b");

    system.accept = false; // the opener could not hand it over
    EXPECT_FALSE(links::openURL("https://example.org/other"));
    // A failed hand-over leaves the last opened address as it was.
    EXPECT_EQ(links::lastOpenedURL(), "https://example.org/a#b");

    // Without a device, openURL still answers true and records the address.
    e.setSystemDevice(nullptr); // the driver: recorded only
    EXPECT_TRUE(links::openURL("http://example.org/driver"));
    EXPECT_EQ(links::lastOpenedURL(), "http://example.org/driver");
    EXPECT_FALSE(links::requestReview());
}
