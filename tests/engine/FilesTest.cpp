// Files in the data folder: shares never write through a link planted at their temporary's name, and
// new files and stores are private whatever the umask lets through.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/share.h"
#include "platform/social.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

// lstat describes a link itself, not its target. The mask keeps the permission, setuid, setgid and
// sticky bits; a failed lookup gives 0, which cannot match the modes expected here.
unsigned mode(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// An unreadable file gives an empty string, so comparing it with expected bytes fails rather than
// throws.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FilesTest : ::testing::Test {
    fs::path root, data, outside;
    fs::path previousFolder;
    mode_t previousMask = 0;
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/torvane-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        data = root / "data";
        outside = root / "outside";
        fs::create_directory(data);
        fs::create_directory(outside);
        // The data folder and the umask are process-wide; both are saved here for TearDown to put
        // back.
        previousFolder = AppInfo::dataFolder();
        AppInfo::setDataFolder(data);
        // A file created with 0666 would end up as 0644 under this mask, so finding 0600 proves
        // that the code asked for private access.
        previousMask = ::umask(022); // what most desktops run with
    }
    void TearDown() override {
        ::umask(previousMask);
        AppInfo::setDataFolder(previousFolder);
        // With an error code, a failed clean-up does not throw.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

} // namespace

TEST_F(FilesTest, AShareNeverWritesThroughALinkAtItsTemporaryName) {
    // Links planted where a share writes before it renames: the name older builds used, and the first
    // name this one tries.
    const std::string names[] = {".shot.png.part", ".shot.png." + std::to_string(::getpid()) + "-0.part"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const fs::path victim = outside / "victim";
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the share runs.
        std::ofstream(victim) << "kept";
        fs::create_symlink(victim, data / name);

        const fs::path written = share::writeDataFile("shot.png", {1, 2, 3});
        ASSERT_EQ(written, data / "shot.png");
        EXPECT_EQ(contents(victim), "kept") << "the link's target is untouched";
        EXPECT_EQ(contents(written), std::string("\x01\x02\x03"));
        EXPECT_EQ(mode(written), 0600u);
        EXPECT_TRUE(fs::is_symlink(data / name)) << "the planted link is left alone";
        // Removing a link leaves its target alone. Both removals are needed for the next pass and
        // for the empty-folder check at the end.
        fs::remove(data / name);
        fs::remove(written);
    }
    // Only the shared file is left: no temporaries.
    EXPECT_TRUE(fs::is_empty(data));
}

TEST_F(FilesTest, NewStoreFilesArePrivate) {
    {
        // The inner scope closes the store before its file is examined.
        SettingsStore store(data / "settings.db");
        store.setInt("Best Score", 3);
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(mode(data / "settings.db"), 0600u);

    Engine e;
    InputState input;
    social::LocalUser::authenticate(nullptr);
    // One frame runs after signing in and another after reporting, before the result is read.
    e.frame(1.0f / 60, input);
    bool stored = false;
    social::reportScore(5, "board", [&](bool ok) { stored = ok; });
    e.frame(1.0f / 60, input);
    EXPECT_TRUE(stored);
    EXPECT_EQ(mode(data / "leaderboard.db"), 0600u);
}

TEST(DataFolderMode, AFolderOthersCanWriteIntoIsWarnedAbout) {
    char pattern[] = "/tmp/torvane-mode-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    struct Case {
        unsigned mode;
        bool warned;
    };
    // The group and other write bits (0022) decide: 0755 has neither, 0775 has the group's, 0703
    // has the others'. The sticky bit in 01777 does not prevent the warning.
    for (const Case c :
         {Case{0700, false}, Case{0755, false}, Case{0775, true}, Case{0703, true}, Case{01777, true}}) {
        // The trace prints the mode in decimal, so 0775 shows as 509.
        SCOPED_TRACE(c.mode);
        ::chmod(dir.c_str(), c.mode);
        std::vector<std::string> warnings;
        // The listener refers to this pass's vector, so it must be unsubscribed before the pass
        // ends.
        const int id = Log::subscribe([&](const std::string& m, const std::string&, LogLevel l) {
            if (l == LogLevel::Warning) warnings.push_back(m);
        });
        EXPECT_EQ(AppInfo::resolveDataFolder("pro", dir), dir);
        Log::unsubscribe(id);
        // A fatal check, because warnings[0] is read next.
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            char text[8];
            std::snprintf(text, sizeof text, "%04o", c.mode);
            EXPECT_EQ(warnings[0], "data folder: " + dir.string() + " can be written by other users (mode " +
                                       text +
                                       "); they could change or replace the records kept there (chmod 700 "
                                       "keeps it private)");
        }
        EXPECT_EQ(mode(dir), c.mode) << "the folder keeps its mode";
    }
    fs::remove_all(dir);
}
