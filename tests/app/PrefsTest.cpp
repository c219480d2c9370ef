// The settings tool: values of each type written and read back as JSON, deletion, and refusals.
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/Prefs.h"
#include "platform/settings.h"

using namespace torvane;
using Kind = PrefsCommand::Kind;

namespace {

// Runs the settings tool's `runPrefs` on a settings.db in a folder made for one test, and checks
// the exit status, stdout and stderr. `cmd` builds a command with unused fields left empty, and
// the fixture's `set` and `prefs` run it. Commands of one test share the file, so a later Get or
// List sees what an earlier Set wrote. `out` and `err` are replaced by the next command, so a test
// has to look at them first.
PrefsCommand cmd(Kind kind, std::string key = {}, std::string type = {}, std::string value = {}) {
    return {kind, std::move(key), std::move(type), std::move(value)};
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps tests that run side by side out of one another's store.
        dir_ = std::filesystem::temp_directory_path() /
               ("torvane-prefs-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a broken-off run with the same process id may have left, so the store starts
        // without keys.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    /// Runs a command; returns status, and stdout in `out`, stderr in `err`.
    int prefs(PrefsCommand c) {
        // New streams per command, so `out` holds one command's output and a silent Set can be
        // told from a Get.
        std::ostringstream o, e;
        int status = runPrefs(dir_ / "settings.db", c, o, e);
        out = o.str();
        err = e.str();
        return status;
    }
    int set(const std::string& key, const std::string& type, const std::string& value) {
        return prefs(cmd(Kind::Set, key, type, value));
    }

    std::filesystem::path dir_;
    std::string out, err;
};

// One key takes the cases in turn, so this also shows a Set replacing a value of another type, as
// when the float 3 gives way to a string.
TEST_F(PrefsTest, SetThenGetPrintsTheValueAsJson) {
    struct Case {
        const char* type;
        const char* value;
        const char* json;
    };
    // Edges of the printed form: the lowest 32-bit int, a plus sign that is dropped, 0.1 without
    // float noise, a whole float that keeps ".0" to stay distinct from an int, escaped quotes, and
    // an empty string as a value of its own.
    const Case cases[] = {
        {"int", "7", "7"},
        {"int", "-2147483648", "-2147483648"},
        {"int", "+3", "3"},
        {"float", "0.1", "0.1"},
        {"float", "-2.5", "-2.5"},
        {"float", "3", "3.0"},
        {"string", "hello \"world\"", "\"hello \\\"world\\\"\""},
        {"string", "", "\"\""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(set("Best Score", c.type, c.value), 0) << err;
        EXPECT_TRUE(out.empty());
        ASSERT_EQ(prefs(cmd(Kind::Get, "Best Score")), 0) << err;
        EXPECT_EQ(out, std::string(c.json) + "\n") << c.type << " " << c.value;
    }
}

// Reads through the settings store instead of the tool, so a key or type the tool encoded
// differently would show up here.
TEST_F(PrefsTest, WritesTheStoreTheGameReads) {
    ASSERT_EQ(set("Best Score", "int", "7"), 0);
    ASSERT_EQ(set("Sound", "float", "0.5"), 0);
    tv::SettingsStore store(dir_ / "settings.db");
    EXPECT_EQ(store.getInt("Best Score"), 7);
    EXPECT_FLOAT_EQ(store.getFloat("Sound"), 0.5f);
}

// Keys go in as b, a, c and are expected back as a, b, c.
TEST_F(PrefsTest, ListDeleteAndDeleteAll) {
    set("b", "int", "1");
    set("a", "string", "x");
    set("c", "float", "1.5");
    ASSERT_EQ(prefs(cmd(Kind::List)), 0);
    EXPECT_EQ(out, "{\"a\":{\"type\":\"string\",\"value\":\"x\"},\"b\":{\"type\":\"int\",\"value\":1},"
                   "\"c\":{\"type\":\"float\",\"value\":1.5}}\n");
    ASSERT_EQ(prefs(cmd(Kind::Delete, "b")), 0);
    // Deleting a key that isn't there succeeds and leaves the others as they were.
    ASSERT_EQ(prefs(cmd(Kind::Delete, "never there")), 0);
    prefs(cmd(Kind::List));
    EXPECT_EQ(out,
              "{\"a\":{\"type\":\"string\",\"value\":\"x\"},\"c\":{\"type\":\"float\",\"value\":1.5}}\n");
    ASSERT_EQ(prefs(cmd(Kind::DeleteAll)), 0);
    prefs(cmd(Kind::List));
    EXPECT_EQ(out, "{}\n");
}

TEST_F(PrefsTest, RefusesValuesThatArentOfTheirTypeAndMissingKeys) {
    set("Best Score", "int", "7");
    struct Case {
        const char* type;
        const char* value;
        const char* message;
    };
    // 2147483648 is one above the largest 32-bit int; 1e99 fits a double but overflows a float.
    // The empty text is refused as an int although it is a valid string.
    const Case cases[] = {
        {"int", "seven", "prefs: 'seven' is not a whole number in the 32-bit range\n"},
        {"int", "2147483648", "prefs: '2147483648' is not a whole number in the 32-bit range\n"},
        {"int", "7.5", "prefs: '7.5' is not a whole number in the 32-bit range\n"},
        {"int", "", "prefs: '' is not a whole number in the 32-bit range\n"},
        {"float", "inf", "prefs: 'inf' is not a finite number\n"},
        {"float", "1e99", "prefs: '1e99' is not a finite number\n"},
        {"bool", "1", "prefs: unknown type 'bool' (int, float or string)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set("Best Score", c.type, c.value), 1) << c.value;
        EXPECT_EQ(err, c.message);
    }
    // Still the 7 stored before the loop, after seven refused Sets on the same key.
    prefs(cmd(Kind::Get, "Best Score"));
    EXPECT_EQ(out, "7\n") << "a refused value changes nothing";

    EXPECT_EQ(prefs(cmd(Kind::Get, "Nothing")), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "prefs: no value for 'Nothing'\n");
}

} // namespace
