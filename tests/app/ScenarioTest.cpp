// Runs every scripted scenario under tests/scenarios/ through the driver with the game's real scenes and
// checks its reports against the scenario's expectation file. Each scenario is its own test (and, under
// ctest, its own process).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ScenarioCheck.h"
#include "backend/headless/Driver.h"
#include "engine/Engine.h"
#include "platform/log.h"
#include "report/Report.h"
#include "scene/Scenes.h"

namespace fs = std::filesystem;

namespace {

// Runs the scripts in the scenarios folder through the headless driver and compares status and
// reports with the expectation file of the same name. `scenarioNames` supplies the test
// parameters, `expectationOf` reads the options and checks, `runScenario` applies the options and
// plays the script on an emptied data folder, and `scenario::verify` judges the output. The
// determinism test plays one script twice along the same path, and the last test covers the
// expectation parser itself. The folder is found from this source file's path, so the tests need
// the source tree at run time.
fs::path scenarioFolder() {
    return fs::path(__FILE__).parent_path().parent_path() / "scenarios";
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A directory is listed in no fixed order, so the names are sorted to keep the test order stable.
// A missing folder gives an empty list.
std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    if (fs::exists(scenarioFolder()))
        for (auto& f : fs::directory_iterator(scenarioFolder()))
            if (f.path().extension() == ".script") names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// The driver's options from an expectation's `options` line (the sim command line's words).
bool applyOptions(const std::vector<std::string>& words, tv::headless::DriverOptions& o,
                  torvane::Edition& edition, std::string& error) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Moves `i` on to the option's value, so the loop doesn't read it as the next option. At
        // the end of the list it gives an empty string.
        auto value = [&]() -> std::string { return i + 1 < words.size() ? words[++i] : std::string(); };
        if (w == "--edition") {
            std::string v = value();
            // The comma sets the message and then yields false as the result.
            if (v != "pro" && v != "designer") return error = "--edition " + v, false;
            edition = v == "designer" ? torvane::Edition::Designer : torvane::Edition::Pro;
        } else if (w == "--size") {
            std::string v = value();
            // Both numbers must be read: "540x960" gives 2, "540x" gives 1 and is an error.
            if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2)
                return error = "--size " + v, false;
        } else if (w == "--dt") {
            o.dt = std::stof(value());
        } else if (w == "--seed") {
            o.seed = std::stoull(value());
        } else if (w == "--development") {
            tv::AppInfo::setDevelopmentBuild(true);
        } else if (w == "--debug-messages") {
            tv::AppInfo::setDebugMessages(true);
        } else {
            return error = "an option the scenario test doesn't run: " + w, false;
        }
    }
    return true;
}

// Status 0 with no output is also what a run that was given up early returns; the failure has been
// recorded by then.
struct ScenarioRun {
    int status = 0;
    std::string out, err;
};

/// Runs the scenario `name` through the driver with the game's real scenes on a fresh data folder.
ScenarioRun runScenario(const std::string& name, const scenario::Expectation& expect) {
    ScenarioRun run;
    tv::headless::DriverOptions options;
    torvane::Edition edition = torvane::Edition::Pro;
    std::string error;
    if (!applyOptions(expect.options, options, edition, error)) {
        ADD_FAILURE() << error;
        return run;
    }
    // Per process: ctest runs the tests of this program side by side, and two may run the same script.
    const fs::path data =
        fs::temp_directory_path() / ("torvane-scenario-" + name + "-" + std::to_string(::getpid()));
    // The determinism test uses the same folder name twice in one process, so leftovers would give
    // the second run a different start.
    fs::remove_all(data);
    options.dataFolder = tv::AppInfo::resolveDataFolder("pro", data);
    tv::AppInfo::setDataFolder(options.dataFolder);

    tv::headless::DriverHooks hooks;
    hooks.startScenes = [edition] {
        torvane::registerScenes({edition});
        tv::Engine::current().loadSceneNow(torvane::startSceneName());
    };
    hooks.report = [] {
        // An indent of -1 keeps the report on one line, which the tests rely on when they split
        // the output by lines. Invalid UTF-8 is replaced, where the default handler would throw.
        return torvane::buildReport().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };

    std::ostringstream out, err;
    {
        const fs::path script = scenarioFolder() / (name + ".script");
        std::ifstream in(script);
        if (!in) {
            ADD_FAILURE() << "can't read " << script;
            return run;
        }
        // Lives in an inner block, so the driver and script stream are gone before the data folder
        // is deleted.
        tv::headless::Driver driver(options, hooks, out, err);
        run.status = driver.run(in);
    }
    fs::remove_all(data);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A script without an expectation file is still a test: it must exit with 0, and its reports
// aren't checked. A parse error starts with the line number, so the message reads as path:line:
// reason.
scenario::Expectation expectationOf(const std::string& name) {
    scenario::Expectation expect;
    const fs::path expectFile = scenarioFolder() / (name + ".expect");
    std::string error;
    if (fs::exists(expectFile) && !scenario::parseExpectation(readFile(expectFile), expect, error))
        ADD_FAILURE() << expectFile << ":" << error;
    return expect;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, MatchesItsExpectation) {
    const scenario::Expectation expect = expectationOf(GetParam());
    const ScenarioRun run = runScenario(GetParam(), expect);
    // On a mismatch the run's stderr is printed, which holds the driver's own message about a bad
    // script line.
    EXPECT_EQ(run.status, expect.exitStatus) << run.err;

    // One non-empty output line is one report.
    std::vector<std::string> reports;
    std::istringstream lines(run.out);
    for (std::string l; std::getline(lines, l);)
        if (!l.empty()) reports.push_back(l);
    for (const auto& f : scenario::verify(expect, reports))
        ADD_FAILURE() << GetParam() << ": " << f;
}

// A whole game (a round with swipes and a new record, then a restart on the same data folder) run twice
// in one process reports the same, byte for byte: no state outlives a run, and nothing but the script
// steers the game. Only the dates the leaderboard keeps differ: the wall-clock times the bests were reached.
TEST(Determinism, AWholeGameReportsTheSameTwice) {
    const scenario::Expectation expect = expectationOf("records_restart");
    const ScenarioRun first = runScenario("records_restart", expect);
    const ScenarioRun second = runScenario("records_restart", expect);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), expect.reports) << first.out;
    EXPECT_EQ(second.status, first.status);
    const std::regex date(R"("date":"[0-9: -]{19}")");
    EXPECT_EQ(std::regex_replace(second.out, date, "\"date\":\"DATE\""),
              std::regex_replace(first.out, date, "\"date\":\"DATE\""));
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scenario, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             // Test names may hold letters, digits and underscores, so "a-b"
                             // becomes "a_b". Two scripts that differ just in such characters
                             // would clash.
                             std::string n = i.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });
// GoogleTest fails a parameterized suite that ends up with no parameters; this allows an empty
// scenarios folder.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Scenario);

TEST(ScenarioCheck, ReadsDirectivesAndChecks) {
    scenario::Expectation e;
    std::string error;
    ASSERT_TRUE(scenario::parseExpectation("# c\noptions --edition designer --seed 3\nexit 2\nreports 2\n"
                                           "0 /frame 3\n-1 /a/b \"TIME'S UP!\"\n1 /t ~ 2.5 0.01\n1 /n > 0\n"
                                           "1 /n < 10\n1 /s != \"x\"\n",
                                           e, error))
        << error;
    EXPECT_EQ(e.options, (std::vector<std::string>{"--edition", "designer", "--seed", "3"}));
    EXPECT_EQ(e.exitStatus, 2);
    EXPECT_EQ(e.reports, 2);
    ASSERT_EQ(e.checks.size(), 6u);

    // 2.505 lies within 0.01 of 2.5, and 4 passes both the > 0 and the < 10 check.
    EXPECT_TRUE(scenario::verify(e, {R"({"frame":3})", R"({"a":{"b":"TIME'S UP!"},"t":2.505,"n":4,"s":"y"})"})
                    .empty());
    // The extra "{}" breaks the count and becomes report -1, so /a/b is missing there. Report 1
    // then fails three of its four checks: 2.6 is 0.1 off, 0 is not above 0, and "x" equals "x"; 0
    // < 10 holds. With the count and report 0 that makes six.
    auto f = scenario::verify(e, {R"({"frame":4})", R"({"a":{"b":"GO"},"t":2.6,"n":0,"s":"x"})", "{}"});
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0], "3 reports, expected 2");
    EXPECT_EQ(f[1], "line 5: report 0 /frame is 4, expected 3");
    EXPECT_EQ(f[2], "line 6: report -1 /a/b: not in the report") << "-1 is the last report";

    for (const char* bad : {"x /frame 3", "0 frame 3", "0 /frame", "0 /t ~ 1", "0 /n > \"a\"", "exit"}) {
        // A new one per case, because parsing adds to what is there.
        scenario::Expectation b;
        EXPECT_FALSE(scenario::parseExpectation(bad, b, error)) << bad;
    }
}

} // namespace
