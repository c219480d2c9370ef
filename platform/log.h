// The app log (levels, console output, subscribers) and the facts about the running app: build flags
// and the per-edition data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

/// Severity of a log message, lowest first.
enum class LogLevel { Debug, Info, Warning, Error };

/// Lower-case name of a level ("debug", "info", "warning", "error"); a static string.
std::string_view logLevelName(LogLevel level);

/// The process-wide log. Every message goes to every subscriber; messages at or above the console level
/// are also printed to stderr as "[warning] text" (one line, then the stack trace if any). Safe to call
/// from any thread; subscribers run on the calling thread.
class Log {
public:
    /// Receives the message, its stack trace (often empty) and its level.
    using Subscriber =
        std::function<void(const std::string& message, const std::string& stackTrace, LogLevel)>;

    static void debug(std::string_view message);
    static void info(std::string_view message);
    static void warning(std::string_view message);
    static void error(std::string_view message);
    /// Logs `message` at `level`; `stackTrace` is passed to subscribers and printed below the line.
    static void write(LogLevel level, std::string_view message, std::string_view stackTrace = {});

    /// Adds a subscriber; returns its id (positive, never reused in a process). A subscriber may subscribe
    /// and unsubscribe (itself included) from inside its callback: one added during a message first hears
    /// the next message; one removed during a message is not called for the rest of it. Messages that a
    /// callback logs itself reach the subscribers too, up to a nesting depth of 8, beyond which they go
    /// to the console only.
    static int subscribe(Subscriber subscriber);
    /// Removes the subscriber with this id; an unknown id does nothing.
    static void unsubscribe(int id);

    /// Lowest level printed to stderr. Default Info.
    static void setConsoleLevel(LogLevel level);
    static LogLevel consoleLevel();
};

/// Flags and the data folder of the running app, set once at start by the app and read by the game.
/// Main thread only.
class AppInfo {
public:
    /// Development build (extra diagnostics). Default false.
    static bool developmentBuild();
    static void setDevelopmentBuild(bool on);
    /// Running inside an editor rather than as the shipped app. Default false.
    static bool editor();
    static void setEditor(bool on);
    /// Debug messages asked for at start (the driver's --debug-messages); the game's debug-message gate
    /// reads it. Default false.
    static bool debugMessages();
    static void setDebugMessages(bool on);

    /// The edition's data folder (settings store, leaderboard, screenshots, debug log). Empty until set.
    /// The reference stays valid for the life of the process; its value changes with setDataFolder.
    static const std::filesystem::path& dataFolder();
    static void setDataFolder(std::filesystem::path folder);
    /// Appends `text` to the file `fileName` (a plain file name) in the data folder, creating it private
    /// (mode 0600); a link at its name is never followed. False when there is no data folder, the name
    /// names a folder or a path, or the write fails. Logs nothing, so a log subscriber may call it.
    static bool appendToDataFile(const std::string& fileName, std::string_view text);

    /// The data folder of `edition`: `overrideDir` when given, else `$XDG_DATA_HOME/torvane/<edition>`
    /// (an unset, empty or relative XDG_DATA_HOME means `~/.local/share`). Creates the folder and any
    /// missing parents with mode 0700 (existing folders keep their mode). If it cannot be created, logs
    /// one error and returns the path anyway, so the game runs on memory. Logs a warning when the folder
    /// can be written by its group or by others. Does not call setDataFolder.
    static std::filesystem::path resolveDataFolder(std::string_view edition,
                                                   const std::optional<std::filesystem::path>& overrideDir);

    /// The player's pictures folder as `xdg-user-dir PICTURES` names it; empty when it names none (it
    /// answers the home folder itself then), cannot be run, or the answer is not an absolute path.
    /// Asked once per process.
    static std::filesystem::path picturesFolder();
    /// The home folder ($HOME), empty when unset.
    static std::filesystem::path homeFolder();
};

/// The local date and time now as "YYYYMMDD-HHMMSS", for file names.
std::string localTimestamp();

} // namespace tv
