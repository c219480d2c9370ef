// The executable's commands: each opens the edition's data folder and runs the game (or its store)
// through the backend that suits it.
#include "app/Commands.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/GameReplay.h"
#include "backend/gl/Renderer.h"
#include "backend/headless/Driver.h"
#include "backend/sdl/WindowApp.h"
#include "engine/Engine.h"
#include "platform/log.h"
#include "platform/social.h"
#include "report/Report.h"
#include "scene/AppKeys.h"
#include "scene/Scenes.h"
#include "scene/WindowIcon.h"

namespace torvane {

namespace {

// Turns each parsed option struct into calls on one backend and hands back an exit status. The
// windowed game and the script driver both get their folder from dataFolder and a scene starter
// from sceneStarter, which does nothing until the backend calls it. AppInfo, the leaderboard
// client and the log level are process-wide, so they are set before the driver, window or replay
// runs. A replay takes no edition or folder: its record is read and checked first, and only then
// is a window opened or the round run.
Edition editionOf(const EditionChoice& o) {
    return o.edition == "designer" ? Edition::Designer : Edition::Pro;
}

/// The edition's data folder, created if needed and set as the app's.
std::filesystem::path dataFolder(const EditionChoice& o) {
    // Stays empty when no folder was given, which leaves the choice of folder to the edition.
    std::optional<std::filesystem::path> dir;
    if (o.dataDir) dir = *o.dataDir;
    auto folder = tv::AppInfo::resolveDataFolder(o.edition, dir);
    tv::AppInfo::setDataFolder(folder);
    return folder;
}

std::function<void()> sceneStarter(Edition edition) {
    // The edition is captured by value because the returned function outlives this call.
    // Registration has to precede the load, which asks for the start scene by name.
    return [edition] {
        registerScenes({edition});
        tv::Engine::current().loadSceneNow(startSceneName());
    };
}

} // namespace

// The counts from stoi must cover both halves, since stoi stops quietly at the first character it
// can't use. For "768x1024" x is 3, a is 3 and b is 4, which equals 8 - 3 - 1; for "768x10z" b is
// 2 where 3 is needed. On false, w and h may already have been overwritten.
bool parseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    // stoi throws both for a half without digits, as in "x1024", and for a number too large for
    // int; either one becomes false.
    try {
        size_t a = 0, b = 0;
        w = std::stoi(s.substr(0, x), &a);
        h = std::stoi(s.substr(x + 1), &b);
        return a == x && b == s.size() - x - 1 && w > 0 && h > 0;
    } catch (const std::exception&) {
        return false;
    }
}

int runPrefs(const EditionChoice& edition, const PrefsCommand& command) {
    return runPrefs(dataFolder(edition) / "settings.db", command, std::cout, std::cerr);
}

int runSim(const SimOptions& s) {
    tv::headless::DriverOptions o;
    o.dataFolder = dataFolder(s.edition);
    o.width = s.width;
    o.height = s.height;
    o.dt = s.dt;
    o.seed = s.seed;
    o.render = s.render;
    o.printProfile = s.development;
    tv::AppInfo::setDevelopmentBuild(s.development);
    tv::AppInfo::setDebugMessages(s.debugMessages);
    tv::headless::DriverHooks hooks;
    hooks.startScenes = sceneStarter(editionOf(s.edition));
    hooks.report = [] {
        // An indent of -1 keeps the report on one line. With the default handler, dump throws on a
        // string that isn't valid UTF-8; `replace` writes a substitute character instead.
        return buildReport().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    hooks.makeRenderer = tv::gl::createOffscreenRenderer;
    // Reports show the leaderboard server's answers: requests under way finish before one is made.
    hooks.settle = [] { tv::social::settle(10); };
    tv::social::configureServer(s.server, s.player);
    tv::headless::Driver driver(o, hooks, std::cout, std::cerr);
    if (!s.scriptFile) return driver.run(std::cin);
    const std::string& file = *s.scriptFile;
    // With an error code the folder test returns false instead of throwing, so a path that doesn't
    // exist falls through to the open below and is reported there.
    std::error_code ec;
    // A folder opens as a stream that reads nothing: an empty script, not an error, unless asked.
    if (std::filesystem::is_directory(file, ec)) {
        std::cerr << "sim: can't read the script " << file << ": it is a folder\n";
        return tv::headless::kExitScriptError;
    }
    std::ifstream in(file);
    if (!in) {
        std::cerr << "sim: can't read the script " << file << ": " << std::strerror(errno) << '\n';
        return tv::headless::kExitScriptError;
    }
    return driver.run(in);
}

int runPlay(const PlayOptions& p) {
    tv::AppInfo::setDevelopmentBuild(p.development);
    tv::AppInfo::setDebugMessages(p.debugMessages);
    tv::social::configureServer(p.server, p.player);
    tv::sdl::WindowOptions w;
    w.width = p.width;
    w.height = p.height;
    w.fullscreen = p.fullscreen;
    w.maxFrames = p.maxFrames;
    w.icon = windowIcon(64);
    w.shouldQuit = quitRequested; // Escape on the intro screen
    w.prepare = prepareMainScene; // made while the window and the renderer start
    const bool designer = p.edition.edition == "designer";
    w.title = designer ? "Torvane Designer" : "Torvane Pro";
    w.appId = designer ? "org.torvane.Designer" : "org.torvane.Pro"; // the desktop entry's name
    tv::SessionSetup setup;
    setup.dataFolder = dataFolder(p.edition);
    setup.seed = p.seed;
    setup.startScenes = sceneStarter(editionOf(p.edition));
    return tv::sdl::runWindowApp(w, std::move(setup));
}

int runReplay(const ReplayCommand& command) {
    std::ifstream in(command.file, std::ios::binary);
    if (!in) {
        std::cerr << "replay: can't read " << command.file << '\n';
        return 2;
    }
    // The whole file is read into memory, opened in binary mode so that the parser gets its bytes
    // unaltered.
    std::ostringstream text;
    text << in.rdbuf();
    tv::Log::setConsoleLevel(tv::LogLevel::Warning);
    tv::headless::ReplayOptions options;
    if (command.trace)
        options.onFrame = [](std::size_t frame, float, float speed) {
            // The bits are printed rather than a decimal, so two traces can be compared exactly:
            // 1.0f comes out as 3f800000.
            std::printf("%zu %08x\n", frame, std::bit_cast<std::uint32_t>(speed));
            return true;
        };
    tv::RecordError kind = tv::RecordError::None;
    std::string message;
    tv::headless::ReplayResult result;
    // A record that can't be read ends the command here with status 2, before any window opens;
    // `kind` only selects the wording.
    auto record = tv::readRecord(text.str(), {}, &kind, &message);
    if (!record) {
        std::cerr << "replay: "
                  << (kind == tv::RecordError::TooLong ? "record too long: " : "malformed record: ")
                  << message << '\n';
        return 2;
    }
    // This holds only until a replay finishes: the assignments from replayRound below replace the
    // whole result.
    result.claimed = record->score;
    if (command.render) {
        tv::sdl::WindowOptions w;
        w.title = "Torvane replay";
        w.width = record->width;
        w.height = record->height;
        int status = tv::sdl::runWindowViewer(w, [&](tv::RenderDevice* renderer, const tv::sdl::Pacer& pace) {
            options.renderer = renderer;
            // The trace callback is copied out before options.onFrame is replaced, and the new
            // callback holds its own copy; calling options.onFrame from inside would make it call
            // itself. Without --trace the copy is empty, hence the test, and the value returned is
            // that of the pacer.
            auto traceFrame = options.onFrame;
            options.onFrame = [&, traceFrame](std::size_t frame, float dt, float speed) {
                if (traceFrame) traceFrame(frame, dt, speed);
                return pace(dt);
            };
            result = tv::headless::replayRound(*record, gameReplayHooks(), options);
        });
        // A viewer that fails ends the command with its own status, and no result is printed.
        if (status != 0) return status;
    } else {
        result = tv::headless::replayRound(*record, gameReplayHooks(), options);
    }
    // The result goes to standard output even for a round that isn't accepted; the reason goes to
    // standard error and the status becomes 1, so the output stays plain JSON after any trace
    // lines.
    nlohmann::json out = {{"score", result.score},
                          {"diamonds", result.diamonds},
                          {"frames", result.frames},
                          {"claimed", result.claimed}};
    std::cout << out.dump() << std::endl;
    if (!result.accepted) {
        std::cerr << "replay: not accepted: " << result.reason << '\n';
        return 1;
    }
    return 0;
}

} // namespace torvane
