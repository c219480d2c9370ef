// The torvane executable's command line: `torvane` plays in a window, `torvane sim` runs a script
// without one, `torvane replay` plays a round record again, `torvane prefs` reads and writes the settings
// store. The only place that includes CLI11,
// which is slow to compile: the commands themselves are in app/Commands.cpp.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include "app/Commands.h"

namespace {

using torvane::EditionChoice;

// Declares the command line, parses it once and passes the filled option struct to one command.
// Options are bound by reference to variables in main, so those must outlive the parse, which is
// what writes them. Ranges and sizes are checked by validators during the parse, so a bad value
// ends the program with status 2 before any command starts. Afterwards the subcommand objects tell
// which one was given, and none means playing in a window.
void addEditionOptions(CLI::App& app, EditionChoice& o) {
    app.add_option("--edition", o.edition, "pro (default) or designer")
        ->check(CLI::IsMember({"pro", "designer"}));
    app.add_option("--data-dir", o.dataDir,
                   "keep the settings and records in DIR instead of the edition's folder");
}

/// A finite number from `min` to `max`, said plainly when it isn't (CLI11's own ranges print their
/// limits in full, 300 digits for the largest double).
CLI::Validator numberIn(double min, double max, const std::string& what) {
    // Whole limits print without decimals, 10 as "10", and the bound of 1e15 keeps the cast within
    // long long. Others take the shortest form that reads back the same, so 0.0001 prints as
    // "0.0001".
    auto text = [](double v) {
        if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
        return std::string(buf, ec == std::errc() ? end : buf);
    };
    const std::string expected = "expected " + what + " from " + text(min) + " to " + text(max);
    // The limits and the message are captured by value because the validator is used long after
    // this function returns. CLI11 takes an empty string as success and any other as the error to
    // show.
    return CLI::Validator(
        [=](std::string& s) {
            double v = 0;
            const char* b = s.data();
            // from_chars doesn't accept a leading plus, so it is stepped over here.
            if (!s.empty() && s.front() == '+') ++b;
            auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
            // The end pointer must reach the end of the text, which refuses "5s". from_chars also
            // reads "inf" and "nan", so finiteness is tested as well.
            if (ec == std::errc() && p == s.data() + s.size() && std::isfinite(v) && v >= min && v <= max)
                return std::string();
            return expected + ", got '" + s + "'";
        },
        "NUMBER");
}

CLI::Validator sizeValidator() {
    return CLI::Validator(
        [](std::string& s) {
            // Only the verdict matters here; main parses the accepted text again to get the
            // numbers.
            int w = 0, h = 0;
            return torvane::parseSize(s, w, h) ? std::string()
                                               : "expected WxH with positive numbers, got '" + s + "'";
        },
        "WxH");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Torvane: a spinner toy. Without a subcommand it opens the game in a window."};
    // Zero subcommands is allowed because that is how the windowed game is started.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("torvane ") + TORVANE_VERSION,
                         "print the version and quit");

    // torvane: play in a window.
    torvane::PlayOptions play;
    addEditionOptions(app, play.edition);
    std::string window;
    app.add_option("--window", window,
                   "window size in screen coordinates (default: the last window, or 9:16 at 90 % of the "
                   "screen's height)")
        ->check(sizeValidator());
    app.add_flag("--fullscreen", play.fullscreen,
                 "fill the screen (F11 or Alt+Enter switches while playing)");
    // The range starts at 1: the 0 that means "until closed" is had by leaving the option out.
    app.add_option("--frames", play.maxFrames, "quit after N frames (for smoke tests)")
        ->check(numberIn(1, INT_MAX, "a number of frames"));
    app.add_flag("--development", play.development, "development build: extra diagnostics");
    app.add_flag("--debug-messages", play.debugMessages,
                 "let the game's debug messages through; with --development the log is kept in debugLog.txt");
    app.add_option("--seed", play.seed, "random seed (default 1)");
    app.add_option("--server", play.server, "the leaderboard server, e.g. http://127.0.0.1:8080");
    app.add_option("--player", play.player, "the name to register with the server (else the game asks)");

    // torvane sim: the fixed-step driver.
    CLI::App* sim = app.add_subcommand("sim", "run the game without a window, driven by a script");
    torvane::SimOptions simOptions;
    addEditionOptions(*sim, simOptions.edition);
    // This text is parsed after the command line whether or not --size was given, so it has to
    // hold a valid default.
    std::string simSize = "768x1024";
    sim->add_option("--size", simSize, "screen size in pixels (default 768x1024)")->check(sizeValidator());
    // Below a ten-thousandth of a second a frame's time is lost in the game's float clocks.
    sim->add_option("--dt", simOptions.dt, "seconds per frame (default 0.016666668)")
        ->check(numberIn(0.0001, 10, "seconds per frame"));
    sim->add_option("--script", simOptions.scriptFile, "script file (default: standard input)");
    sim->add_flag("--render", simOptions.render, "draw every frame offscreen (needed by screenshot)");
    sim->add_flag("--development", simOptions.development,
                  "development build; prints the frame profile at the end");
    sim->add_flag("--debug-messages", simOptions.debugMessages, "let the game's debug messages through");
    sim->add_option("--seed", simOptions.seed, "random seed (default 1)");
    sim->add_option("--server", simOptions.server, "the leaderboard server, e.g. http://127.0.0.1:8080");
    sim->add_option("--player", simOptions.player,
                    "the name to register with the server (default \"Player\"; \"\": the game asks)");

    // torvane replay: a round record played again.
    CLI::App* replay = app.add_subcommand("replay", "replay a round record and print what it scores");
    torvane::ReplayCommand replayCommand;
    replay->add_option("FILE", replayCommand.file, "the round record (JSON)")->required();
    replay->add_flag("--render", replayCommand.render, "show the round in a window as it was played");
    replay->add_flag("--trace", replayCommand.trace,
                     "print every frame's spinner speed (the bits of the float, in hex) before the result");

    // torvane prefs: the settings store.
    CLI::App* prefs = app.add_subcommand("prefs", "read and write the settings store as the game sees it");
    // The options of prefs are separate from those of the main command. An --edition written
    // before `prefs` fills play.edition and has no effect on the store; it belongs after, as in
    // `torvane prefs --edition designer list`.
    EditionChoice prefsEdition;
    addEditionOptions(*prefs, prefsEdition);
    // Exactly one action is required, which is why get, set and delete can all write to the same
    // command.key.
    prefs->require_subcommand(1);
    torvane::PrefsCommand command;
    using Kind = torvane::PrefsCommand::Kind;
    auto* list = prefs->add_subcommand("list", "print every key and value as JSON");
    auto* get = prefs->add_subcommand("get", "print the value of KEY as JSON");
    get->add_option("KEY", command.key)->required();
    auto* set = prefs->add_subcommand("set", "set KEY to VALUE of TYPE (int, float or string)");
    set->add_option("KEY", command.key)->required();
    set->add_option("TYPE", command.type)->required()->check(CLI::IsMember({"int", "float", "string"}));
    set->add_option("VALUE", command.value)->required();
    set->positionals_at_end(); // "-5" is a value, not an option
    auto* del = prefs->add_subcommand("delete", "remove KEY");
    del->add_option("KEY", command.key)->required();
    auto* delAll = prefs->add_subcommand("delete-all", "remove every key");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help and --version by throwing. exit prints the text or the error
        // and returns 0 for those two; its various error codes are folded into 2.
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    // A CLI::App converts to true when it was given on the command line. At most one top-level
    // subcommand can be, so the order of these tests doesn't matter.
    if (*prefs) {
        if (*list) command.kind = Kind::List;
        if (*get) command.kind = Kind::Get;
        if (*set) command.kind = Kind::Set;
        if (*del) command.kind = Kind::Delete;
        if (*delAll) command.kind = Kind::DeleteAll;
        return torvane::runPrefs(prefsEdition, command);
    }
    if (*replay) return torvane::runReplay(replayCommand);
    if (*sim) {
        // The result can be ignored: the text is either the default or has passed sizeValidator.
        torvane::parseSize(simSize, simOptions.width, simOptions.height);
        return torvane::runSim(simOptions);
    }
    // Without --window both sizes stay 0, which asks for the last window.
    if (!window.empty()) torvane::parseSize(window, play.width, play.height);
    return torvane::runPlay(play);
}
