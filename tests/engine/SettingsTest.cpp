// The settings store: persistence across reopen, flush as the unit of durability, and staying alive when
// the file is unusable.
#include "platform/settings.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tv {
namespace {

namespace fs = std::filesystem;

// Puts the settings store through reopening, a killed process, damaged files and folders that
// cannot be written, and checks that values stay usable in memory even when the file is not. Most
// tests write through one SettingsStore, let its scope end and open a second one on the same path,
// since only that shows what reached the disk. The helpers read and write whole files as raw
// bytes, both to make damage and to compare results. The fixture collects error lines from the
// log, because many tests require exactly one per lasting problem.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes on return, so a store opened next sees all the bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path file;
    std::vector<std::string> errors;
    int subscription = 0;

    void SetUp() override {
        char pattern[] = "/tmp/torvane-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir / "settings.db";
        // Captures this, so the subscription must end in TearDown, before the fixture is
        // destroyed.
        subscription = Log::subscribe([this](const std::string& m, const std::string&, LogLevel level) {
            if (level == LogLevel::Error) errors.push_back(m);
        });
    }
    // A test may leave the folder read-only, and its files cannot be deleted until the owner has
    // write permission again.
    void TearDown() override {
        Log::unsubscribe(subscription);
        ::chmod(dir.c_str(), 0700);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Finds the files the store set aside under its own name plus a suffix. Tests expect one after
    // damage and none when the folder could not be written.
    std::vector<fs::path> damagedCopies() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename().string().starts_with("settings.db.damaged-")) out.push_back(e.path());
        }
        return out;
    }
};

// NaN differs from itself, so the plain comparison would reject two stored NaNs. Both indexes are
// checked first because std::get throws when the variant holds another type.
bool sameValue(const SettingValue& a, const SettingValue& b) {
    if (a.index() == 1 && b.index() == 1 && std::isnan(std::get<double>(a)))
        return std::isnan(std::get<double>(b));
    return a == b;
}

TEST_F(SettingsStoreTest, ReopenKeepsEveryTypeAndEdgeValue) {
    // The length is given because the constructor would otherwise stop at the zero byte and keep
    // only "a".
    const std::string withNul("a\0b", 3);
    const std::string big(100000, 'x');
    {
        SettingsStore store(file);
        ASSERT_TRUE(store.persistent());
        store.setInt("Best Score", 7);
        store.setInt("int max", std::numeric_limits<int>::max());
        store.setInt("int min", std::numeric_limits<int>::min());
        store.setFloat("float", 0.1f);
        store.setFloat("infinity", -std::numeric_limits<float>::infinity());
        store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.setString("", "empty key");
        store.setString("empty", "");
        store.setString("Custom Spinner Properties", "<?xml?>\n\xE2\x9C\xA8 & more");
        store.setString("nul", withNul);
        store.setString("big", big);
        store.setInt("overwritten", 1);
        // The second write changes the type as well as the value, and the key must still end up as
        // one entry.
        store.setString("overwritten", "now a string");
        // Needed before the scope ends, because the destructor does not write pending changes.
        ASSERT_TRUE(store.flush());
    }
    SettingsStore store(file);
    EXPECT_EQ(store.getInt("Best Score"), 7);
    EXPECT_EQ(store.getInt("int max"), std::numeric_limits<int>::max());
    EXPECT_EQ(store.getInt("int min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store.getFloat("float"), 0.1f);
    EXPECT_EQ(store.getFloat("infinity"), -std::numeric_limits<float>::infinity());
    // The default is a normal number, so a NaN here can only have come from the file. In the same
    // way, the "default" passed for "empty" below tells a stored empty string from a missing key.
    EXPECT_TRUE(std::isnan(store.getFloat("nan", 1.0f)));
    EXPECT_EQ(store.getString(""), "empty key");
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("empty", "default"), "");
    EXPECT_EQ(store.getString("Custom Spinner Properties"), "<?xml?>\n\xE2\x9C\xA8 & more");
    EXPECT_EQ(store.getString("nul"), withNul);
    EXPECT_EQ(store.getString("big"), big);
    EXPECT_EQ(store.getString("overwritten"), "now a string");

    const std::vector<SettingEntry> entries = store.entries();
    // Thirteen writes went to twelve different keys, since "overwritten" was written twice.
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const SettingEntry& a, const SettingEntry& b) { return a.key < b.key; }));
    for (const SettingEntry& e : entries) {
        if (e.key == "overwritten") {
            EXPECT_EQ(e.type, SettingType::String);
        }
        if (e.key == "float") {
            EXPECT_EQ(e.type, SettingType::Float);
            // Floats are held as doubles. The expected value is 0.1f widened, which is not the
            // same number as the double 0.1.
            EXPECT_TRUE(sameValue(e.value, SettingValue(static_cast<double>(0.1f))));
        }
    }
}

// Values are never converted between types: the string "12" does not read as the number 12, nor
// the int 3 as a float. The caller's default comes back instead.
TEST_F(SettingsStoreTest, AValueOfAnotherTypeReadsAsTheDefault) {
    SettingsStore store; // the same rules hold with or without a file
    store.setInt("int", 3);
    store.setFloat("float", 2.5f);
    store.setString("string", "12");
    EXPECT_EQ(store.getFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store.getString("int", "d"), "d");
    EXPECT_EQ(store.getInt("float", -1), -1);
    EXPECT_EQ(store.getString("float", "d"), "d");
    EXPECT_EQ(store.getInt("string", -1), -1);
    EXPECT_EQ(store.getFloat("string", -1.0f), -1.0f);
    EXPECT_EQ(store.getInt("absent", 42), 42);
    EXPECT_FALSE(store.hasKey("absent"));
    // A store made without a file has nothing to write, and its flush still counts as a success.
    EXPECT_TRUE(store.flush());
}

TEST_F(SettingsStoreTest, OnlyFlushedChangesSurviveAndDeletionsReachTheFile) {
    {
        SettingsStore store(file);
        store.setInt("a", 1);
        store.setInt("b", 1);
        store.setInt("gone", 1);
        ASSERT_TRUE(store.flush());
        store.deleteKey("gone");
        ASSERT_TRUE(store.flush());
        // Not flushed: the destructor must not write these.
        store.setInt("a", 2);
        store.deleteKey("b");
        store.setInt("c", 3);
        // Even a pending deleteAll must be dropped with the store, so a and b come back with their
        // flushed value 1.
        store.deleteAll();
    }
    {
        SettingsStore store(file);
        EXPECT_EQ(store.getInt("a"), 1);
        EXPECT_EQ(store.getInt("b"), 1);
        EXPECT_FALSE(store.hasKey("c"));
        EXPECT_FALSE(store.hasKey("gone"));
        store.deleteAll();
        // Set after the deleteAll but before the flush, so both travel together and their order
        // matters: the file must end up with this key alone.
        store.setInt("after", 5);
        EXPECT_FALSE(store.hasKey("a"));
        ASSERT_TRUE(store.flush());
    }
    SettingsStore store(file);
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.getInt("after"), 5);
}

// The child rewrites three keys in step and flushes without pause until it is killed. Whatever
// moment the kill hits, the file must hold all three values from the same loop.
TEST_F(SettingsStoreTest, AProcessKilledAtAnyMomentLeavesOneWholeFlush) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsStore store(file);
        for (int i = 1;; ++i) {
            store.setInt("a", i);
            store.setString("b", std::to_string(i));
            store.setInt("c", i);
            // _exit leaves the child at once, without running destructors or the rest of the test
            // program. The parent then sees a normal exit and fails the signal check.
            if (!store.flush()) _exit(3);
            // Tells the parent that at least one flush is complete, so a store that opens empty
            // would be an error and not bad timing.
            if (i == 1) (void)!write(ready[1], "x", 1);
            // If an unflushed change ever reached the file, the parent would read -1 and its check
            // for at least 1 would fail.
            store.setInt("a", -1); // never flushed: the next loop overwrites it first
        }
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // Gives the child time for many more loops, so the kill can land in the middle of a flush.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped on its own, status " << status;

    SettingsStore store(file);
    const int a = store.getInt("a");
    EXPECT_GE(a, 1);
    // If a is 57, b must be "57" and c must be 57. A mix of two loops would mean that a flush was
    // split.
    EXPECT_EQ(store.getString("b"), std::to_string(a));
    EXPECT_EQ(store.getInt("c"), a);
    // A killed writer must not be mistaken for damage when the file is opened again.
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsStoreTest, ADamagedFileIsMovedAsideAndAFreshStoreStarts) {
    // A row whose key no longer matches the key's index: a quick check passes it, but a write through the
    // index then misses the row and the written value does not read back.
    std::string mismatchedIndex;
    {
        {
            SettingsStore store(file);
            store.setInt("Games Played", 3);
            store.setInt("Best Score", 4);
            ASSERT_TRUE(store.flush());
        }
        mismatchedIndex = readFile(file);
        const size_t row = mismatchedIndex.find("Games Played"); // the table's page comes before the index's
        ASSERT_NE(row, std::string::npos);
        // Changes the l of "Played", so the row reads "Games PXayed" while the index keeps the old
        // key. The length stays the same, so the rest of the page is still well formed.
        mismatchedIndex[row + 7] = 'X';
        fs::remove(file);
    }
    std::string validStore;
    {
        SettingsStore store(file);
        // Two hundred values of 100 bytes come to at least 20000 bytes, so the file spans several
        // pages and losing half of it cuts into real data.
        for (int i = 0; i < 200; ++i)
            store.setString("key " + std::to_string(i), std::string(100, 'v'));
        ASSERT_TRUE(store.flush());
    }
    validStore = readFile(file);
    std::string clobbered = validStore;
    // Starts after SQLite's 100-byte header, so the file still looks like a database and the
    // damage lies in what follows.
    for (size_t i = 100; i < 4096 && i < clobbered.size(); ++i)
        clobbered[i] = '\x5a';
    std::string truncated = validStore.substr(0, validStore.size() / 2);

    const std::pair<const char*, std::string> damages[] = {
        {"not a database", "Diamonds Collected=12\nthis was never SQLite\n"},
        {"clobbered pages", clobbered},
        {"truncated", truncated},
        {"a key that disagrees with its index", mismatchedIndex},
    };
    for (const auto& [what, bytes] : damages) {
        SCOPED_TRACE(what);
        // Copies from the case before would spoil the count of one below.
        for (const auto& copy : damagedCopies())
            fs::remove(copy);
        errors.clear();
        writeFile(file, bytes);
        {
            SettingsStore store(file);
            // Moving the bad file aside frees the path, so the store goes on with a new file and
            // does not fall back to memory.
            EXPECT_TRUE(store.persistent());
            EXPECT_TRUE(store.entries().empty());
            store.setInt("Best Score", 9);
            EXPECT_TRUE(store.flush());
        }
        const auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        // Comparing the bytes shows that the file was moved before anything was written to it.
        EXPECT_EQ(readFile(copies[0]), bytes);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("damaged"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];
        // The new file must open without trouble and keep the value written right after the
        // recovery.
        SettingsStore reopened(file);
        EXPECT_EQ(reopened.getInt("Best Score"), 9);
    }
}

TEST_F(SettingsStoreTest, AFileThatCannotBeOpenedLeavesAWorkingMemoryStore) {
    writeFile(dir / "blocker", "a file where a folder should be");
    SettingsStore store(dir / "blocker" / "settings.db");
    EXPECT_FALSE(store.persistent());
    store.setInt("Games Played", 4);
    EXPECT_EQ(store.getInt("Games Played"), 4);
    // Both flushes fail, but only the failed opening was logged, and that one line also says that
    // values are kept in memory.
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot open"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("memory"), std::string::npos) << errors[0];
}

TEST_F(SettingsStoreTest, AFileRemovedWhileInUseIsWrittenAnewWithEverything) {
    SettingsStore store(file);
    store.setInt("flushed before", 1);
    ASSERT_TRUE(store.flush());
    // On Linux an open file can be unlinked and still be written to, so a flush through the old
    // handle could appear to work while nothing remains at the path.
    fs::remove(file);
    store.setInt("changed after", 2);
    EXPECT_TRUE(store.flush());
    SettingsStore reopened(file);
    // This value was flushed before the file vanished, so the store has to write all its values
    // again and not just the changes since the last flush.
    EXPECT_EQ(reopened.getInt("flushed before"), 1);
    EXPECT_EQ(reopened.getInt("changed after"), 2);
}

TEST_F(SettingsStoreTest, AFolderThatDisappearsKeepsTheStoreInMemoryAndLogsOnce) {
    const fs::path sub = dir / "data";
    fs::create_directory(sub);
    SettingsStore store(sub / "settings.db");
    store.setInt("a", 1);
    ASSERT_TRUE(store.flush());
    fs::remove_all(sub);
    // Three flushes fail, each keeping the newest value readable in memory, and together they log
    // one error.
    for (int i = 2; i < 5; ++i) {
        store.setInt("a", i);
        EXPECT_FALSE(store.flush());
        EXPECT_EQ(store.getInt("a"), i);
    }
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SettingsStoreTest, UnwritableFilesKeepTheirValuesAndTheStoreRunsInMemory) {
    std::string validStore;
    {
        SettingsStore store(file);
        store.setInt("Best Score", 11);
        ASSERT_TRUE(store.flush());
    }
    validStore = readFile(file);
    struct Case {
        const char* name;
        std::string bytes;
        mode_t folderMode, fileMode;
        // The damaged file holds no readable value, so getInt gives its default of 0.
        int storedBest; // what the store reads at start
    };
    const Case cases[] = {
        {"read-only folder", validStore, 0500, 0600, 11},
        {"read-only file", validStore, 0700, 0400, 11},
        {"damaged file in a read-only folder", "not a database", 0500, 0600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        ::chmod(dir.c_str(), 0700);
        fs::remove(file);
        writeFile(file, c.bytes);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        // The folder's mode is set last, because a read-only folder would not let the file be
        // created.
        ASSERT_EQ(::chmod(dir.c_str(), c.folderMode), 0);
        // Each case takes write permission away from either the file or the folder. If both are
        // still writable, the user bypasses the permission bits, as root does, and the flushes
        // would not fail.
        if (access(file.c_str(), W_OK) == 0 && access(dir.c_str(), W_OK) == 0) {
            GTEST_SKIP() << "permissions are not enforced for this user";
        }
        {
            SettingsStore store(file);
            EXPECT_EQ(store.getInt("Best Score"), c.storedBest);
            store.setInt("Best Score", 12);
            // Neither flush may claim success, while both new values stay readable from memory.
            EXPECT_FALSE(store.flush());
            store.setInt("Games Played", 1);
            EXPECT_FALSE(store.flush());
            EXPECT_EQ(store.getInt("Best Score"), 12);
            EXPECT_EQ(store.getInt("Games Played"), 1);
        }
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(readFile(file), c.bytes);
        // A folder that cannot be written also rules out moving the damaged file aside, so it
        // stays where it was with its bytes unchanged.
        EXPECT_TRUE(damagedCopies().empty());
    }
}

TEST_F(SettingsStoreTest, TheFacadeUsesTheInstalledStoreOrAMemoryStore) {
    Settings::setInt("fallback", 1); // no store installed: must not crash, and must remember
    EXPECT_EQ(Settings::getInt("fallback"), 1);
    {
        SettingsStore store(file);
        // Takes the address of a local store, so the facade does not own it. The store must
        // withdraw itself when it is destroyed, which the end of this scope tests.
        Settings::install(&store);
        EXPECT_EQ(&Settings::store(), &store);
        // Values set before the install stay in the memory store and are not copied into the
        // installed one. They are visible again once it is gone.
        EXPECT_FALSE(Settings::hasKey("fallback"));
        Settings::setString("Custom Spinner Properties", "doc");
        EXPECT_TRUE(Settings::flush());
        EXPECT_EQ(store.getString("Custom Spinner Properties"), "doc");
    }
    // The destroyed store uninstalled itself.
    EXPECT_EQ(Settings::getInt("fallback"), 1);
    // The memory store lives on after this test, so it is emptied for any test that uses the
    // facade later.
    Settings::deleteAll();
}

} // namespace
} // namespace tv
