// Keys and controller buttons reach what the mouse reaches: each row runs one setup through the driver,
// then the same step by a click (or the operation a control calls), by keys and by the controller, and
// the reports must agree on what the step changed.
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/headless/Driver.h"
#include "engine/Engine.h"
#include "platform/log.h"
#include "report/Report.h"
#include "scene/Scenes.h"

namespace fs = std::filesystem;

namespace {

/// Runs `script` on a fresh data folder of the edition; the last report.
nlohmann::json lastReport(const std::string& script, torvane::Edition edition = torvane::Edition::Pro) {
    // Only errors reach the console, so a row's four runs don't fill the test log.
    tv::Log::setConsoleLevel(tv::LogLevel::Error);
    tv::headless::DriverOptions options;
    // ctest runs the rows in processes of their own at once: each has a folder of its own.
    const fs::path data = fs::temp_directory_path() / ("torvane-keys-test-" + std::to_string(::getpid()));
    // Process ids come round again, so a folder left by an earlier process is removed first; a row
    // also calls this function four times, and a run must not find what the one before it saved.
    fs::remove_all(data);
    // The first argument is "pro" for either edition; the edition itself reaches the game only
    // through registerScenes below. The driver's options and AppInfo must be given the same
    // folder.
    options.dataFolder = tv::AppInfo::resolveDataFolder("pro", data);
    tv::AppInfo::setDataFolder(options.dataFolder);
    tv::headless::DriverHooks hooks;
    hooks.startScenes = [edition] {
        torvane::registerScenes({edition});
        tv::Engine::current().loadSceneNow(torvane::startSceneName());
    };
    hooks.report = [] { return torvane::buildReport().dump(); };
    std::ostringstream out, err;
    // The report is asked for here, so scripts need neither a report command nor a closing
    // newline: "frames 3" becomes "frames 3", then "report".
    std::istringstream in(script + "\nreport\n");
    int status = 0;
    {
        // The inner block ends the driver's life before its data folder is removed and its output
        // is read.
        tv::headless::Driver driver(options, hooks, out, err);
        status = driver.run(in);
    }
    fs::remove_all(data);
    // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
    // After a failure the last line is still parsed.
    EXPECT_EQ(status, 0) << err.str();
    std::string line, last;
    std::istringstream lines(out.str());
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    // A run that printed nothing gives a null value; looking up a row's pointer in it throws,
    // which fails the test.
    return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
}

// One step done in three ways. The setup and the steps are lines of driver script, and the mouse's
// result is the one the other two are held to.
struct Row {
    const char* what;
    const char* setup;
    const char* byMouse;
    const char* byKeys;
    const char* byPad;
    const char* pointer; ///< what the step changes, in the report
    // Rows that stop before this field run in the Pro edition and compare exactly. A row with a
    // tolerance has to spell this one out too, as "max RPM up a step" does.
    bool designer = false;
    /// Numbers may differ by this much (a key takes a frame where an operation takes none).
    double tolerance = 0;
};

// The operation's argument in a row must be the value that one key press arrives at. For the
// maximum RPM, 0.6 gives 250 + 400 * 0.6 = 490 and a rotation speed of 49, which then falls during
// the closing wait; hence that row's tolerance.
const Row kRows[] = {
    {"play from the intro", "frames 3", "click Play", "key Return", "pad-button A",
     "/MyGameManager/myGameStatus"},
    {"pause a round", "frames 3\nclick Play\nseconds 1", "click Pause", "key P", "pad-button Start",
     "/MyGameManager/myIsPaused"},
    {"resume it", "frames 3\nclick Play\nseconds 1\nclick Pause", "click Resume", "key Space",
     "pad-button Start", "/MyGameManager/myIsPaused"},
    {"home from the pause", "frames 3\nclick Play\nseconds 1\nclick Pause", "click PauseHome",
     "key Down\nkey Down\nkey Return", "pad-button DPadDown\npad-button DPadDown\npad-button A",
     "/MyGameManager/myGameStatus"},
    {"the help screen", "frames 3", "click Help", "key Down\nkey Up\nkey Up\nkey Down\nkey Return",
     "pad-button DPadDown\npad-button DPadUp\npad-button DPadUp\npad-button DPadDown\npad-button A",
     "/MyGameManager/myGameStatus"},
    {"the settings", "frames 3", "click Settings",
     "key Down\nkey Up\nkey Up\nkey Up\nkey Up\nkey Right\nkey Return",
     "pad-button DPadDown\npad-button DPadUp\npad-button DPadUp\npad-button DPadUp\npad-button DPadUp\n"
     "pad-button DPadRight\npad-button A",
     "/settingsScreen/shown"},
    {"out of the settings", "frames 3\nclick Settings", "click SettingsClose", "key Escape", "pad-button B",
     "/settingsScreen/shown"},
    {"the statistics", "frames 3", "click Stats", "key Down\nkey Up\nkey Up\nkey Up\nkey Up\nkey Return",
     "pad-button DPadDown\npad-button DPadUp\npad-button DPadUp\npad-button DPadUp\npad-button DPadUp\n"
     "pad-button A",
     "/stats/shown"},
    {"the next spinner", "frames 3", "drag Carousel_Main -200 0 200", "key Right", "pad-button DPadRight",
     "/carousels/main/myCurrentBallTry"},
    {"the wheel", "frames 3", "drag Carousel_Main -200 0 200", "wheel -1", "wheel -1",
     "/carousels/main/myCurrentBallTry"},
    {"back home after a round", "frames 3\nclick Play\nseconds 31", "click Retry", "key Return",
     "pad-button A", "/MyGameManager/myGameStatus"},
    {"flip", "frames 3", "action MyButtonAction_Flip", "key F", "pad-button X", "/MyCube/myIsFlipped"},
    {"tilt a step", "frames 3", "action MySliderAction 0.25", "key T", "pad-button Y",
     "/MyCube/mySliderPosition"},
    {"max RPM up a step", "frames 3", "action MySliderAction_MaxRPM 0.6", "key ]", "pad-button RightShoulder",
     "/MyCube/myRotationSpeed", false, 0.2},
    {"the designer's save", "frames 3\nclick Customize\nseconds 1", "click Customize_Save", "key Return",
     "pad-button A", "/toast", true},
};

/// A row by its name in test listings (not its bytes).
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.what;
}

// Holds no state: each run builds its own driver and data folder in lastReport.
class KeysAndButtons : public ::testing::TestWithParam<Row> {};

TEST_P(KeysAndButtons, ReachWhatTheMouseReaches) {
    const Row& row = GetParam();
    const auto edition = row.designer ? torvane::Edition::Designer : torvane::Edition::Pro;
    const std::string before = std::string(row.setup) + "\nseconds 1\n";
    // Every step is followed by the same wait, so that slides and glides have ended.
    const nlohmann::json::json_pointer at(row.pointer);
    // The lookup throws when the report lacks the pointer, so a misspelt one fails the row instead
    // of comparing nothing with nothing.
    const auto unchanged = lastReport(before, edition).at(at);
    // The wait has to outlast the slowest step. A flip, for one, switches sides just after 0.25
    // seconds and ends at 0.5.
    const auto mouse = lastReport(before + row.byMouse + "\nseconds 1", edition).at(at);
    const auto keys = lastReport(before + row.byKeys + "\nseconds 1", edition).at(at);
    const auto pad = lastReport(before + row.byPad + "\nseconds 1", edition).at(at);
    // Without this check, a row in which neither the click nor the keys do anything would pass.
    EXPECT_NE(mouse, unchanged) << "the step changes nothing: the row tests nothing";
    if (row.tolerance > 0) {
        EXPECT_NEAR(keys.get<double>(), mouse.get<double>(), row.tolerance);
        EXPECT_NEAR(pad.get<double>(), mouse.get<double>(), row.tolerance);
    } else {
        EXPECT_EQ(keys, mouse);
        EXPECT_EQ(pad, mouse);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, KeysAndButtons, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) {
                             // gtest wants names that are unique and made of letters, digits and
                             // underscores: "the designer's save" becomes the_designer_s_save. Two
                             // rows differing only in punctuation would clash.
                             std::string n = i.param.what;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

} // namespace

#include <cstdlib>
#include <fstream>
#include <regex>

#include "backend/gl/Renderer.h"

namespace {

TEST(ShareToast, SavesThePictureWhereThePlayerKeepsPicturesAndSaysWhere) {
    // The pictures folder is the one the desktop's user-dirs file names.
    const fs::path home = fs::temp_directory_path() / ("torvane-share-toast-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "config");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game runs.
    std::ofstream(home / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << (home / "Pics").string() << "\"\n";
    // The last argument replaces a value the desktop may have set, which would lead away from the
    // file just written.
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);

    tv::Log::setConsoleLevel(tv::LogLevel::Error);
    tv::headless::DriverOptions options;
    // Unlike the rows above, this run draws its frames, using the offscreen renderer hooked in
    // below.
    options.render = true;
    options.width = 384;
    options.height = 512;
    options.dataFolder = tv::AppInfo::resolveDataFolder("pro", home / "data");
    tv::AppInfo::setDataFolder(options.dataFolder);
    tv::headless::DriverHooks hooks;
    hooks.startScenes = [] {
        torvane::registerScenes({torvane::Edition::Pro});
        tv::Engine::current().loadSceneNow(torvane::startSceneName());
    };
    hooks.report = [] { return torvane::buildReport().dump(); };
    hooks.makeRenderer = tv::gl::createOffscreenRenderer;
    std::ostringstream out, err;
    // Exactly one report is asked for, since the whole output is parsed as a single JSON text.
    std::istringstream in(
        "frames 3\nseconds 1\nclick Play\nseconds 1\nclick EndGame\nseconds 1\nclick Share\n"
        "frames 3\nreport\n");
    int status = 0;
    {
        tv::headless::Driver driver(options, hooks, out, err);
        status = driver.run(in);
    }
    // ASSERT stops here, before output that may be no JSON is parsed.
    ASSERT_EQ(status, 0) << err.str();
    const auto report = nlohmann::json::parse(out.str());
    // With no toast in the report this is empty, and the match below fails showing it. The string
    // must outlive the match results, which point into it.
    const std::string toast = report.value("toast", "");
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(toast, m, std::regex("Picture saved to (.*/Torvane/[0-9-]+\\.png), text copied")))
        << toast;
    // The first group is the full path, so its parent must be the Torvane folder inside the
    // configured Pics.
    EXPECT_EQ(fs::path(m[1].str()).parent_path(), home / "Pics" / "Torvane");
    EXPECT_TRUE(fs::exists(m[1].str()));
    // The data folder keeps its copy too.
    EXPECT_TRUE(fs::exists(options.dataFolder / fs::path(m[1].str()).filename()));
    // Removed last, because the checks above look for files in it.
    fs::remove_all(home);
}

} // namespace
