// The fixed-step driver behind `torvane sim`: runs the whole game without a window, one script command
// at a time, every frame `dt` seconds long, and prints reports and screenshots when the script asks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "backend/headless/InputSynth.h"
#include "backend/headless/ScriptReader.h"
#include "backend/headless/Session.h"

namespace tv::headless {

struct DriverOptions {
    std::filesystem::path dataFolder;
    int width = 768, height = 1024;
    float dt = 0.016666668f;
    std::uint64_t seed = 1;
    /// Draw every frame with the renderer (needed by `screenshot`).
    bool render = false;
    /// Print the frame profile to the error stream at the end.
    bool printProfile = false;
};

struct DriverHooks {
    /// Registers the scenes with the current engine and loads the first one.
    std::function<void()> startScenes;
    /// The state as one line of JSON (the `report` command).
    std::function<std::string()> report;
    /// Called before each frame, before each report and at the end of the script: lets the answers of
    /// requests under way arrive (the leaderboard server's), so that each comes in the frame after the one
    /// that asked, whatever the time it took, and reports see them.
    std::function<void()> settle;
    /// Makes the offscreen renderer for `--render`; on failure nullptr with `error` set.
    std::function<std::unique_ptr<RenderDevice>(int width, int height, std::string* error)> makeRenderer;
    /// Turns the input a script makes for a frame into what the game receives (the browser page sends it
    /// through its real event path); unset, the game receives it as made.
    std::function<InputState(const InputState& made)> deliverInput;
};

/// Exit statuses of a run.
enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitScriptError = 2 };

class Driver {
public:
    /// Reports go to `out`, messages to `err`.
    Driver(DriverOptions options, DriverHooks hooks, std::ostream& out, std::ostream& err);
    ~Driver();

    /// Drives a game that already runs in `session` (the browser page's) instead of one of its own: the
    /// driver neither starts nor stops it, and `restart` stops and starts it again with its devices.
    Driver(DriverOptions options, DriverHooks hooks, Session& session, std::ostream& out, std::ostream& err);

    /// Starts the game, runs the script to its end (or its first error) and quits the game.
    /// Returns an ExitStatus: 2 for a script that can't be read or names what isn't there.
    int run(std::istream& script);

    /// The same one command at a time, for a caller that must return to its event loop between commands:
    /// begin() starts the game (false, with the failure written, when it can't), then step() runs the next
    /// command and returns the ExitStatus once the script has ended (the game is then quit, unless it is
    /// the session the driver was given).
    bool begin(std::istream& script);
    std::optional<int> step();

    /// Frames run so far (over restarts).
    std::int64_t framesRun() const { return framesRun_; }

private:
    struct Failure {
        int status;
        std::string message;
    };
    bool start(std::string& error);
    /// What is wrong with a command's numbers on this screen at this frame time (a position far off the
    /// screen, more frames than a run counts); nullopt when nothing is.
    std::optional<std::string> outOfReach(const Command& c) const;
    /// Runs one command; a failure stops the run.
    std::optional<Failure> execute(const Command& c);
    // The commands that take more than one frame or act outside the frames, each a step of execute().
    std::optional<Failure> circle(const Command& c);
    std::optional<Failure> click(const Command& c);
    std::optional<Failure> drag(const Command& c);
    std::optional<Failure> callAction(const Command& c);
    std::optional<Failure> restart();
    std::optional<Failure> screenshot(const Command& c);
    /// Runs `n` frames without a touch or a key.
    void idleFrames(int n);
    /// A script error on the command's line, named after the command.
    Failure scriptError(const Command& c, const std::string& message) const;
    /// A script error unless no touch is down (needNoTouch) or one is (needTouch).
    std::optional<Failure> needNoTouch(const Command& c) const;
    std::optional<Failure> needTouch(const Command& c) const;
    void frame(const InputState& input);
    /// Centre of the screen rectangle of the active object named `name` (with a scroll view when
    /// `scrollView`); an error message when there is none.
    std::optional<Vec2> findControl(const std::string& name, bool scrollView, std::string& error);
    void printProfile();

    DriverOptions options_;
    DriverHooks hooks_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<RenderDevice> renderer_;
    std::unique_ptr<Session> ownSession_;
    Session* session_ = nullptr; ///< ownSession_, or the session the driver was given
    std::unique_ptr<ScriptReader> reader_;
    InputSynth hand_;
    std::int64_t framesRun_ = 0;
    std::array<double, static_cast<size_t>(Phase::Count)> profileTotal_{};
};

} // namespace tv::headless
