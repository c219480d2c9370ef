// The executable's commands, run once app/main.cpp has read the command line: play in a window, run a
// script without one (`sim`), replay a round record (`replay`), and read or write the settings store
// (`prefs`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/Prefs.h"

namespace torvane {

/// Which edition runs, and where its data lives (the edition's own folder unless `dataDir` is given).
struct EditionChoice {
    std::string edition = "pro"; ///< "pro" or "designer"
    std::optional<std::string> dataDir;
};

struct PlayOptions {
    EditionChoice edition;
    /// The window, in screen coordinates; 0: the last window, else fitted to the screen.
    int width = 0, height = 0;
    bool fullscreen = false;
    int maxFrames = 0; ///< quit after this many frames; 0: run until closed
    bool development = false;
    bool debugMessages = false;
    std::uint64_t seed = 1;
    std::string server; ///< the leaderboard server's URL; empty: the local board only
    std::string player; ///< the name to register with the server; empty: the game asks
};

struct SimOptions {
    EditionChoice edition;
    int width = 768, height = 1024;        ///< the screen, in pixels
    float dt = 0.016666668f;               ///< seconds per frame
    std::optional<std::string> scriptFile; ///< none: standard input
    bool render = false;
    bool development = false; ///< also prints the frame profile at the end
    bool debugMessages = false;
    std::uint64_t seed = 1;
    std::string server; ///< the leaderboard server's URL; empty: the local board only
    /// The name to register with the server; `--player ""` leaves it to the game to ask, as a player without
    /// a name is asked on screen.
    std::string player = "Player";
};

/// `torvane replay FILE`: plays the round record in FILE again (in a window with `render`).
struct ReplayCommand {
    std::string file;
    bool render = false;
    bool trace = false; ///< print every frame's spinner speed before the result
};

/// "WxH" with both whole and positive; false otherwise.
bool parseSize(const std::string& s, int& w, int& h);

/// Each returns the process's exit status.
int runPlay(const PlayOptions& options);
int runSim(const SimOptions& options);
int runPrefs(const EditionChoice& edition, const PrefsCommand& command);
/// 0 when the round would be accepted, 1 when not (the reason on standard error), 2 when the file can't
/// be read.
int runReplay(const ReplayCommand& command);

} // namespace torvane
