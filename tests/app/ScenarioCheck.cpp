// Reading expectation files and checking a run's reports against them.
#include "ScenarioCheck.h"

#include <cmath>
#include <sstream>

namespace scenario {

namespace {
// Turns expectation text into an `Expectation` and compares the reports of a run with it.
// `parseExpectation` gives up at the first line it can't read, while `verify` carries on and
// collects the failures as messages. A check keeps the number of its source line, so a failure in
// `verify` can point back into the file. Lines and values are trimmed first; carriage returns
// count as blanks, so files with Windows line ends read the same.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

// Adds to `out` without clearing it, so pass a fresh Expectation. After a failure it still holds
// what the lines before the bad one gave.
bool parseExpectation(const std::string& text, Expectation& out, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number matches the one an editor shows.
        ++line;
        std::string s = trim(raw);
        if (s.empty() || s[0] == '#') continue;
        std::istringstream words(s);
        std::string first;
        words >> first;
        // Sets the error and returns false, so a caller can end with `return fail(...)`.
        auto fail = [&](const std::string& why) {
            error = std::to_string(line) + ": " + why;
            return false;
        };
        if (first == "options") {
            std::string w;
            while (words >> w)
                out.options.push_back(w);
            continue;
        }
        if (first == "exit" || first == "reports") {
            int n = 0;
            if (!(words >> n)) return fail(first + " needs a number");
            if (first == "exit")
                out.exitStatus = n;
            else
                out.reports = n;
            continue;
        }
        Check c;
        c.line = line;
        try {
            size_t used = 0;
            c.report = std::stoi(first, &used);
            // `stoi` stops at the first character that isn't part of the number: "1x" gives 1 with
            // `used` 1 of 2 characters. The throw lands in the catch below and gets the same
            // message as a word.
            if (used != first.size()) throw std::invalid_argument(first);
        } catch (const std::exception&) {
            return fail("expected a report index, 'options', 'exit' or 'reports', got '" + first + "'");
        }
        if (!(words >> c.pointer) || c.pointer.empty() || c.pointer[0] != '/')
            return fail("expected a JSON pointer such as /frame");
        std::string rest;
        // Takes the whole remainder of the line, so a JSON string may hold blanks, as in "TIME'S
        // UP!".
        std::getline(words, rest);
        rest = trim(rest);
        c.op = "=";
        for (const char* op : {"!=", "~", "<", ">"}) {
            std::string o(op);
            // The blank after the operator is required: "> 0" is a comparison, while ">0" falls
            // through to the JSON parser and is refused.
            if (rest.rfind(o + " ", 0) == 0) {
                c.op = o;
                rest = trim(rest.substr(o.size()));
                break;
            }
        }
        if (c.op == "~") {
            std::istringstream nums(rest);
            double v = 0;
            if (!(nums >> v >> c.tolerance)) return fail("'~' needs a number and a tolerance");
            c.value = v;
        } else {
            try {
                c.value = nlohmann::json::parse(rest);
            } catch (const std::exception&) {
                return fail("'" + rest + "' is not a JSON value");
            }
            // `verify` reads both sides of < and > as doubles, so a non-number has to be stopped
            // here.
            if ((c.op == "<" || c.op == ">") && !c.value.is_number()) return fail(c.op + " needs a number");
        }
        out.checks.push_back(std::move(c));
    }
    return true;
}

std::vector<std::string> verify(const Expectation& e, const std::vector<std::string>& texts) {
    std::vector<std::string> failures;
    std::vector<nlohmann::json> reports;
    for (size_t i = 0; i < texts.size(); ++i) {
        try {
            reports.push_back(nlohmann::json::parse(texts[i]));
        } catch (const std::exception& ex) {
            failures.push_back("report " + std::to_string(i) + " is not JSON: " + ex.what());
            // A null holds the place of the unreadable report, so later indexes still match;
            // checks on it fail as "not in the report".
            reports.emplace_back();
        }
    }
    // Without a `reports` line the count isn't checked.
    if (e.reports && *e.reports != static_cast<int>(reports.size()))
        failures.push_back(std::to_string(reports.size()) + " reports, expected " +
                           std::to_string(*e.reports));
    for (const Check& c : e.checks) {
        const std::string where =
            "line " + std::to_string(c.line) + ": report " + std::to_string(c.report) + " " + c.pointer;
        int n = static_cast<int>(reports.size());
        // With 3 reports, -1 becomes 2 and -3 becomes 0; -4 becomes -1 and is refused below.
        int i = c.report < 0 ? n + c.report : c.report;
        if (i < 0 || i >= n) {
            failures.push_back(where + ": there are only " + std::to_string(n) + " reports");
            continue;
        }
        nlohmann::json::json_pointer ptr;
        try {
            // The parser checked just the leading slash; a bad escape such as "/a~2" throws here
            // and costs this check alone.
            ptr = nlohmann::json::json_pointer(c.pointer);
        } catch (const std::exception& ex) {
            failures.push_back(where + ": " + ex.what());
            continue;
        }
        if (!reports[i].contains(ptr)) {
            failures.push_back(where + ": not in the report");
            continue;
        }
        const nlohmann::json& got = reports[i].at(ptr);
        // Stays false when ~, < or > meets a value that isn't a number, so a string in the report
        // is a failure and not an exception.
        bool ok = false;
        if (c.op == "=")
            ok = got == c.value;
        else if (c.op == "!=")
            ok = got != c.value;
        else if (!got.is_number())
            ok = false;
        else if (c.op == "~")
            ok = std::fabs(got.get<double>() - c.value.get<double>()) <= c.tolerance;
        else if (c.op == "<")
            ok = got.get<double>() < c.value.get<double>();
        else if (c.op == ">")
            ok = got.get<double>() > c.value.get<double>();
        if (!ok) {
            std::string want = c.op == "=" ? c.value.dump() : c.op + " " + c.value.dump();
            if (c.op == "~") want += " (within " + std::to_string(c.tolerance) + ")";
            failures.push_back(where + " is " + got.dump() + ", expected " + want);
        }
    }
    return failures;
}

} // namespace scenario
