// Expectation files of the scripted scenarios (tests/scenarios/NAME.expect), one directive or check a line:
//
//   # comment
//   options --edition designer --size 540x960 --dt 0.02 --seed 3   (how the script is run)
//   exit 2                                       (the run's exit status; default 0)
//   reports 3                                    (how many reports the run prints)
//   0 /frame 3                                   (report 0, JSON pointer, the JSON value it must equal)
//   -1 /MyGameManager/myGameStatus "Intro"       (negative indexes count from the last report)
//   1 /time ~ 2.5 0.001                          (a number within a tolerance)
//   1 /MyCube/myRotationSpeed > 0                (a number above / below: > <)
//   1 /MyGameManager/myScore != 0                (anything but this value)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenario {

struct Check {
    int line = 0;
    int report = 0;
    std::string pointer;
    std::string op; ///< "=", "!=", "~", "<", ">"
    nlohmann::json value;
    double tolerance = 0;
};

struct Expectation {
    std::vector<std::string> options;
    int exitStatus = 0;
    std::optional<int> reports;
    std::vector<Check> checks;
};

/// Reads an expectation file's text; a line that can't be read is an error "LINE: what is wrong".
bool parseExpectation(const std::string& text, Expectation& out, std::string& error);

/// Checks the reports (one JSON text per element) against the expectation; every failure is one message.
std::vector<std::string> verify(const Expectation& e, const std::vector<std::string>& reports);

} // namespace scenario
