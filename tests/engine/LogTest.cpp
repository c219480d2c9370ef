// The log's console output and subscribers, and the per-edition data folder.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sys/stat.h>

namespace tv {
namespace {

namespace fs = std::filesystem;

// Checks which messages reach log subscribers and which reach stderr, and where the data folder is
// put and with what permissions. The log is shared by the whole process, so the log tests drop
// their subscriptions and set the console level back to Info for the tests that follow. The folder
// tests work in a temporary directory with their own HOME and XDG_DATA_HOME, and one of them uses
// a log subscriber to see how a failed creation is reported.
struct Heard {
    std::string message;
    std::string trace;
    LogLevel level;
    bool operator==(const Heard&) const = default;
};

// The console threshold filters stderr alone: at Warning, the debug and info lines are missing
// from the console, yet the subscriber receives all four messages in order.
TEST(Log, SubscribersHearEveryLevelAndTheConsoleOnlyFromItsLevel) {
    std::vector<Heard> heard;
    const int id = Log::subscribe([&](const std::string& m, const std::string& t, LogLevel l) {
        heard.push_back({m, t, l});
    });
    Log::setConsoleLevel(LogLevel::Warning);
    testing::internal::CaptureStderr();
    Log::debug("d");
    Log::info("i");
    Log::warning("w");
    // The trace goes to subscribers as a separate argument, while the console prints it on the
    // lines after the message.
    Log::write(LogLevel::Error, "e", "at frame 1\nat frame 2");
    const std::string console = testing::internal::GetCapturedStderr();
    Log::setConsoleLevel(LogLevel::Info);
    Log::unsubscribe(id);
    // Sent after the unsubscribe, so a fifth entry in heard would mean the subscription outlived
    // its id.
    Log::info("after unsubscribe");

    EXPECT_EQ(console, "[warning] w\n[error] e\nat frame 1\nat frame 2\n");
    EXPECT_EQ(heard, (std::vector<Heard>{{"d", "", LogLevel::Debug},
                                         {"i", "", LogLevel::Info},
                                         {"w", "", LogLevel::Warning},
                                         {"e", "at frame 1\nat frame 2", LogLevel::Error}}));
}

// For "one", first removes itself and second, then adds a new subscriber, which must not hear the
// message already being delivered. For "two" only the new one is left, which gives first:one,
// added:two.
TEST(Log, SubscribersMayChangeTheListFromInsideACallback) {
    std::vector<std::string> calls;
    int first = 0, second = 0, added = 0;
    // The lambda captures first by reference because the id is assigned only after subscribe
    // returns, and the callback needs it later.
    first = Log::subscribe([&](const std::string& m, const std::string&, LogLevel) {
        calls.push_back("first:" + m);
        Log::unsubscribe(first);
        Log::unsubscribe(second); // removed before its turn for this message
        added = Log::subscribe(
            [&](const std::string& m2, const std::string&, LogLevel) { calls.push_back("added:" + m2); });
    });
    second = Log::subscribe(
        [&](const std::string& m, const std::string&, LogLevel) { calls.push_back("second:" + m); });
    Log::setConsoleLevel(LogLevel::Error);
    Log::info("one");
    Log::info("two");
    Log::setConsoleLevel(LogLevel::Info);
    Log::unsubscribe(added);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:one", "added:two"}));
}

// Each callback logs again, so delivery nests until the log cuts it off. The expected 8 is one
// call for "start" and seven for nested echoes.
TEST(Log, ASubscriberThatLogsDoesNotRecurseForever) {
    int calls = 0;
    const int id = Log::subscribe([&](const std::string&, const std::string&, LogLevel) {
        ++calls;
        Log::debug("echo");
    });
    Log::debug("start");
    Log::unsubscribe(id);
    EXPECT_EQ(calls, 8);
}

TEST(LocalTimestamp, IsDateDashTime) {
    // Matches text such as 20240102-030405. The seconds may start with 6, which lets a leap second
    // through.
    EXPECT_TRUE(std::regex_match(localTimestamp(), std::regex(R"(20\d{6}-[0-2]\d[0-5]\d[0-6]\d)")))
        << localTimestamp();
}

class DataFolderTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string savedHome, savedXdg;
    // These tell an unset variable from one set to an empty string, so TearDown can restore either
    // state.
    bool hadHome = false, hadXdg = false;

    // The umask of 022 would leave a plainly created folder at 0755, so the 0700 checks pass only
    // if the code under test asks for the tighter mode itself.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/torvane-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        if (const char* h = std::getenv("HOME")) hadHome = true, savedHome = h;
        if (const char* x = std::getenv("XDG_DATA_HOME")) hadXdg = true, savedXdg = x;
        ::umask(022);
    }
    void TearDown() override {
        hadHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
        hadXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Keeps the permission bits with setuid, setgid and sticky, and gives 0 when the path cannot
    // be read, which matches no mode expected here.
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

TEST_F(DataFolderTest, ChoosesTheFolderAndCreatesItPrivately) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg; // nullopt: unset
        std::string edition;
        std::optional<fs::path> overrideDir;
        fs::path expected;     // relative to dir
        // Checked as well as the final folder, so parents created on the way must be private too.
        fs::path firstCreated; // the outermost folder the call creates
    };
    const Case cases[] = {
        {"xdg", std::string("/xdg"), "pro", std::nullopt, "xdg/torvane/pro", "xdg"},
        {"no xdg", std::nullopt, "designer", std::nullopt, "home/.local/share/torvane/designer", "home"},
        {"empty xdg", std::string(""), "pro", std::nullopt, "home/.local/share/torvane/pro", "home"},
        {"relative xdg", std::string("rel"), "pro", std::nullopt, "home/.local/share/torvane/pro", "home"},
        {"override", std::string("/xdg"), "pro", fs::path("custom/data"), "custom/data", "custom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Three cases share "home". Without this, a later case would find the folder made by an
        // earlier one and prove nothing about creation.
        for (const char* top : {"xdg", "home", "custom"})
            fs::remove_all(dir / top, ec);
        setenv("HOME", (dir / "home").c_str(), 1);
        if (c.xdg) {
            // "/xdg" becomes an absolute path below dir, while "rel" and the empty string are
            // passed as they are, to show that both fall back to HOME. The temporary string lives
            // until setenv has copied it.
            setenv("XDG_DATA_HOME",
                   c.xdg->starts_with("/") ? (dir.string() + *c.xdg).c_str() : c.xdg->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        const std::optional<fs::path> overrideDir =
            c.overrideDir ? std::optional(dir / *c.overrideDir) : std::nullopt;

        const fs::path folder = AppInfo::resolveDataFolder(c.edition, overrideDir);
        EXPECT_EQ(folder, dir / c.expected);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(mode(folder), 0700u);
        EXPECT_EQ(mode(dir / c.firstCreated), 0700u);
    }
}

// Privacy applies to folders the call creates: one that is already 0755 is not tightened to 0700.
TEST_F(DataFolderTest, AnExistingFolderKeepsItsModeAndContents) {
    const fs::path folder = dir / "existing";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    std::ofstream(folder / "settings.db") << "kept";
    EXPECT_EQ(AppInfo::resolveDataFolder("pro", folder), folder);
    EXPECT_EQ(mode(folder), 0755u);
    EXPECT_TRUE(fs::exists(folder / "settings.db"));
}

// A regular file stands where a parent folder is needed, so creation fails whatever the user's
// permissions. The caller still gets the wanted path, and one error names the blocking file.
TEST_F(DataFolderTest, AFolderThatCannotBeCreatedIsReportedAndStillReturned) {
    std::ofstream(dir / "blocker") << "a file";
    std::vector<std::string> errors;
    const int id = Log::subscribe([&](const std::string& m, const std::string&, LogLevel l) {
        if (l == LogLevel::Error) errors.push_back(m);
    });
    const fs::path wanted = dir / "blocker" / "torvane" / "pro";
    const fs::path folder = AppInfo::resolveDataFolder("pro", wanted);
    Log::unsubscribe(id);
    EXPECT_EQ(folder, wanted);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((dir / "blocker").string()), std::string::npos) << errors[0];
}

} // namespace
} // namespace tv
