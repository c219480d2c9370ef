// The torvane executable: `torvane` plays in a window, `torvane sim` runs a script without one,
// `torvane prefs` reads and writes the settings store.
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/Prefs.h"
#include "backend/gl/Renderer.h"
#include "backend/headless/Driver.h"
#include "backend/sdl/WindowApp.h"
#include "engine/Engine.h"
#include "platform/log.h"
#include "report/Report.h"
#include "scene/AppKeys.h"
#include "scene/Scenes.h"
#include "scene/WindowIcon.h"

namespace {

struct EditionOptions {
    std::string edition = "pro";
    std::optional<std::string> dataDir;
};

void addEditionOptions(CLI::App& app, EditionOptions& o) {
    app.add_option("--edition", o.edition, "pro (default) or designer")
        ->check(CLI::IsMember({"pro", "designer"}));
    app.add_option("--data-dir", o.dataDir,
                   "keep the settings and records in DIR instead of the edition's folder");
}

torvane::Edition editionOf(const EditionOptions& o) {
    return o.edition == "designer" ? torvane::Edition::Designer : torvane::Edition::Pro;
}

/// The edition's data folder, created if needed and set as the app's.
std::filesystem::path dataFolder(const EditionOptions& o) {
    std::optional<std::filesystem::path> dir;
    if (o.dataDir) dir = *o.dataDir;
    auto folder = tv::AppInfo::resolveDataFolder(o.edition, dir);
    tv::AppInfo::setDataFolder(folder);
    return folder;
}

std::function<void()> sceneStarter(torvane::Edition edition) {
    return [edition] {
        torvane::registerScenes({edition});
        tv::Engine::current().loadSceneNow(torvane::startSceneName());
    };
}

/// "WxH" with both positive; false otherwise.
bool parseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    try {
        size_t a = 0, b = 0;
        w = std::stoi(s.substr(0, x), &a);
        h = std::stoi(s.substr(x + 1), &b);
        return a == x && b == s.size() - x - 1 && w > 0 && h > 0;
    } catch (const std::exception&) {
        return false;
    }
}

/// A finite number from `min` to `max`, said plainly when it isn't (CLI11's own ranges print their
/// limits in full, 300 digits for the largest double).
CLI::Validator numberIn(double min, double max, const std::string& what) {
    auto text = [](double v) {
        if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
        return std::string(buf, ec == std::errc() ? end : buf);
    };
    const std::string expected = "expected " + what + " from " + text(min) + " to " + text(max);
    return CLI::Validator(
        [=](std::string& s) {
            double v = 0;
            const char* b = s.data();
            if (!s.empty() && s.front() == '+') ++b;
            auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
            if (ec == std::errc() && p == s.data() + s.size() && std::isfinite(v) && v >= min && v <= max)
                return std::string();
            return expected + ", got '" + s + "'";
        },
        "NUMBER");
}

CLI::Validator sizeValidator() {
    return CLI::Validator(
        [](std::string& s) {
            int w = 0, h = 0;
            return parseSize(s, w, h) ? std::string() : "expected WxH with positive numbers, got '" + s + "'";
        },
        "WxH");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Torvane: a spinner toy. Without a subcommand it opens the game in a window."};
    app.require_subcommand(0, 1);

    // torvane: play in a window.
    EditionOptions play;
    addEditionOptions(app, play);
    std::string window = "540x960";
    bool fullscreen = false, development = false;
    std::uint64_t seed = 1;
    app.add_option("--window", window, "window size in screen coordinates (default 540x960)")
        ->check(sizeValidator());
    app.add_flag("--fullscreen", fullscreen, "fill the screen (F11 or Alt+Enter switches while playing)");
    int maxFrames = 0;
    app.add_option("--frames", maxFrames, "quit after N frames (for smoke tests)")
        ->check(numberIn(1, INT_MAX, "a number of frames"));
    app.add_flag("--development", development, "development build: extra diagnostics");
    app.add_option("--seed", seed, "random seed (default 1)");

    // torvane sim: the fixed-step driver.
    CLI::App* sim = app.add_subcommand("sim", "run the game without a window, driven by a script");
    EditionOptions simEdition;
    addEditionOptions(*sim, simEdition);
    std::string simSize = "768x1024";
    float dt = 0.016666668f;
    std::optional<std::string> scriptFile;
    bool render = false, simDevelopment = false, debugMessages = false;
    std::uint64_t simSeed = 1;
    sim->add_option("--size", simSize, "screen size in pixels (default 768x1024)")->check(sizeValidator());
    // Below a ten-thousandth of a second a frame's time is lost in the game's float clocks.
    sim->add_option("--dt", dt, "seconds per frame (default 0.016666668)")
        ->check(numberIn(0.0001, 10, "seconds per frame"));
    sim->add_option("--script", scriptFile, "script file (default: standard input)");
    sim->add_flag("--render", render, "draw every frame offscreen (needed by screenshot)");
    sim->add_flag("--development", simDevelopment, "development build; prints the frame profile at the end");
    sim->add_flag("--debug-messages", debugMessages, "let the game's debug messages through");
    sim->add_option("--seed", simSeed, "random seed (default 1)");

    // torvane prefs: the settings store.
    CLI::App* prefs = app.add_subcommand("prefs", "read and write the settings store as the game sees it");
    EditionOptions prefsEdition;
    addEditionOptions(*prefs, prefsEdition);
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
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    if (*prefs) {
        if (*list) command.kind = Kind::List;
        if (*get) command.kind = Kind::Get;
        if (*set) command.kind = Kind::Set;
        if (*del) command.kind = Kind::Delete;
        if (*delAll) command.kind = Kind::DeleteAll;
        return torvane::runPrefs(dataFolder(prefsEdition) / "settings.db", command, std::cout, std::cerr);
    }

    if (*sim) {
        tv::headless::DriverOptions o;
        o.dataFolder = dataFolder(simEdition);
        parseSize(simSize, o.width, o.height);
        o.dt = dt;
        o.seed = simSeed;
        o.render = render;
        o.printProfile = simDevelopment;
        tv::AppInfo::setDevelopmentBuild(simDevelopment);
        tv::AppInfo::setDebugMessages(debugMessages);
        tv::headless::DriverHooks hooks;
        hooks.startScenes = sceneStarter(editionOf(simEdition));
        hooks.report = [] {
            return torvane::buildReport().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        hooks.makeRenderer = tv::gl::createOffscreenRenderer;
        tv::headless::Driver driver(o, hooks, std::cout, std::cerr);
        if (scriptFile) {
            std::error_code ec;
            // A folder opens as a stream that reads nothing: an empty script, not an error, unless asked.
            if (std::filesystem::is_directory(*scriptFile, ec)) {
                std::cerr << "sim: can't read the script " << *scriptFile << ": it is a folder\n";
                return tv::headless::kExitScriptError;
            }
            std::ifstream in(*scriptFile);
            if (!in) {
                std::cerr << "sim: can't read the script " << *scriptFile << ": " << std::strerror(errno)
                          << '\n';
                return tv::headless::kExitScriptError;
            }
            return driver.run(in);
        }
        return driver.run(std::cin);
    }

    tv::AppInfo::setDevelopmentBuild(development);
    tv::sdl::WindowOptions w;
    parseSize(window, w.width, w.height);
    w.fullscreen = fullscreen;
    w.maxFrames = maxFrames;
    w.icon = torvane::windowIcon(64);
    w.shouldQuit = torvane::quitRequested; // Escape on the intro screen
    w.title = play.edition == "designer" ? "Torvane Designer" : "Torvane Pro";
    tv::SessionSetup setup;
    setup.dataFolder = dataFolder(play);
    setup.seed = seed;
    setup.startScenes = sceneStarter(editionOf(play));
    return tv::sdl::runWindowApp(w, std::move(setup));
}
