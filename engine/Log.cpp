// The process-wide log and the app's flags and data folder.
#include "platform/log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/Files.h"

namespace tv {
namespace {

// Sends log messages to stderr and to subscribers, and keeps the app's flags, its data folder and
// the lookups for the home and pictures folders. A message passes through Log::write, which copies
// the subscriber list and the console level under one lock, releases it, then prints and calls the
// subscribers. The log state and the app state are separate objects, made on first use and never
// freed. resolveDataFolder chooses and creates a folder but does not store it: setDataFolder must
// be given the result before appendToDataFile can write anything.
struct SubscriberEntry {
    int id;
    Log::Subscriber callback;
    // Checked just before each call, because a dispatch works on a copied list that can still hold
    // an entry after unsubscribe has erased it from the real one.
    std::atomic<bool> active{true};
};

struct LogState {
    // Guards the list, nextId and consoleLevel. It is never held together with consoleMutex, so a
    // slow terminal does not block subscribing.
    std::mutex mutex;
    std::vector<std::shared_ptr<SubscriberEntry>> subscribers;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
    std::mutex consoleMutex;
};

// Never destroyed, so that code running during static destruction can still log.
LogState& logState() {
    static LogState* state = new LogState;
    return *state;
}

// A subscriber that logs enters Log::write again on the same thread. At depth 8 the copied list
// stays empty, so the message can still reach the console but the recursion ends. The counter is
// per thread, so nesting on one thread does not silence subscribers on another.
constexpr int kMaxNesting = 8;
thread_local int dispatchDepth = 0;

// Builds the whole text first and writes it in one call under consoleMutex, so that messages from
// several threads do not mix. The 16 spare bytes cover the longest prefix, "[warning] " with 10
// characters, and two line ends.
void printToConsole(LogLevel level, std::string_view message, std::string_view stackTrace) {
    std::string line;
    line.reserve(message.size() + stackTrace.size() + 16);
    line += '[';
    line += logLevelName(level);
    line += "] ";
    line += message;
    line += '\n';
    if (!stackTrace.empty()) {
        line += stackTrace;
        if (stackTrace.back() != '\n') line += '\n';
    }
    std::lock_guard lock(logState().consoleMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// An empty HOME counts as unset and falls through to the user database. The result is an empty
// path when neither names a folder.
std::filesystem::path homeFromEnvironment() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// Creates `folder` and its missing parents with mode 0700; returns an error text, empty on success.
std::string createPrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        // The root is never created, and a trailing slash yields an empty last part that would
        // only repeat the folder before it.
        if (part.empty() || part == prefix.root_path()) continue;
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        // Saved at once, because the stat below can overwrite errno.
        const int err = errno;
        struct stat st {};
        // stat follows links, so a link to a folder is accepted as that folder. Folders that
        // already exist keep their mode; 0700 applies to new ones only.
        if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (err == EEXIST) return prefix.string() + " exists and is not a folder";
        return "cannot create " + prefix.string() + ": " + std::strerror(err);
    }
    return {};
}

// The flags are atomic, but dataFolder is a plain path without a lock: setDataFolder must not run
// while another thread reads it or uses the reference that dataFolder() returned.
struct AppState {
    std::atomic<bool> developmentBuild{false};
    std::atomic<bool> editor{false};
    std::atomic<bool> debugMessages{false};
    std::filesystem::path dataFolder;
};

AppState& appState() {
    static AppState* state = new AppState;
    return *state;
}

} // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "unknown";
}

void Log::debug(std::string_view message) {
    write(LogLevel::Debug, message);
}
void Log::info(std::string_view message) {
    write(LogLevel::Info, message);
}
void Log::warning(std::string_view message) {
    write(LogLevel::Warning, message);
}
void Log::error(std::string_view message) {
    write(LogLevel::Error, message);
}

// The lock is released before any callback runs, so a callback may log, subscribe or unsubscribe
// without deadlock. A subscriber added during a dispatch gets its first message from the next
// write.
void Log::write(LogLevel level, std::string_view message, std::string_view stackTrace) {
    LogState& state = logState();
    std::vector<std::shared_ptr<SubscriberEntry>> snapshot;
    LogLevel consoleLevel;
    {
        std::lock_guard lock(state.mutex);
        consoleLevel = state.consoleLevel;
        if (dispatchDepth < kMaxNesting) snapshot = state.subscribers;
    }
    // The level filters the console alone; subscribers receive messages of every level.
    if (level >= consoleLevel) printToConsole(level, message, stackTrace);
    if (snapshot.empty()) return;

    const std::string messageText(message);
    const std::string traceText(stackTrace);
    ++dispatchDepth;
    for (const auto& entry : snapshot) {
        if (!entry->active.load()) continue;
        try {
            entry->callback(messageText, traceText, level);
        } catch (const std::exception& e) {
            // Printed directly and not through Log::error, which would call the failing subscriber
            // again. Catching everything also makes sure that dispatchDepth is lowered after the
            // loop.
            printToConsole(LogLevel::Error, std::string("log subscriber failed: ") + e.what(), {});
        } catch (...) {
            printToConsole(LogLevel::Error, "log subscriber failed", {});
        }
    }
    --dispatchDepth;
}

// Ids start at 1 and rise, so removing one subscriber never changes the id of another.
int Log::subscribe(Subscriber subscriber) {
    LogState& state = logState();
    auto entry = std::make_shared<SubscriberEntry>();
    entry->callback = std::move(subscriber);
    std::lock_guard lock(state.mutex);
    entry->id = state.nextId++;
    state.subscribers.push_back(entry);
    return entry->id;
}

// An unknown id is ignored. The call does not wait for a callback already running on another
// thread.
void Log::unsubscribe(int id) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    for (auto it = state.subscribers.begin(); it != state.subscribers.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->active.store(false);
            state.subscribers.erase(it);
            return;
        }
    }
}

void Log::setConsoleLevel(LogLevel level) {
    std::lock_guard lock(logState().mutex);
    logState().consoleLevel = level;
}

LogLevel Log::consoleLevel() {
    std::lock_guard lock(logState().mutex);
    return logState().consoleLevel;
}

bool AppInfo::developmentBuild() {
    return appState().developmentBuild.load();
}
void AppInfo::setDevelopmentBuild(bool on) {
    appState().developmentBuild.store(on);
}
bool AppInfo::editor() {
    return appState().editor.load();
}
void AppInfo::setEditor(bool on) {
    appState().editor.store(on);
}
bool AppInfo::debugMessages() {
    return appState().debugMessages.load();
}
void AppInfo::setDebugMessages(bool on) {
    appState().debugMessages.store(on);
}
const std::filesystem::path& AppInfo::dataFolder() {
    return appState().dataFolder;
}
void AppInfo::setDataFolder(std::filesystem::path folder) {
    appState().dataFolder = std::move(folder);
}
bool AppInfo::appendToDataFile(const std::string& fileName, std::string_view text) {
    const std::filesystem::path& folder = dataFolder();
    // Only a plain name directly in the data folder is accepted. A zero byte is refused because a
    // C path would end there and name a different file.
    if (folder.empty() || fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos)
        return false;
    return files::appendPrivate(folder / fileName, text).empty();
}

// With XDG_DATA_HOME=/x and edition "full" the folder is /x/torvane/full, while an override is
// used exactly as given. The path is returned even when creating it failed, so a result that is
// not empty does not prove that the folder exists.
std::filesystem::path AppInfo::resolveDataFolder(std::string_view edition,
                                                 const std::optional<std::filesystem::path>& overrideDir) {
    std::filesystem::path folder;
    if (overrideDir) {
        folder = *overrideDir;
    } else {
        std::filesystem::path base;
        // Relative values are invalid for XDG variables and are ignored.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
            base = xdg;
        } else {
            base = homeFromEnvironment() / ".local" / "share";
        }
        folder = base / "torvane" / std::string(edition);
    }
    if (folder.empty()) {
        Log::error("data folder: no folder to use (no home folder found); stored data will not be kept");
        return folder;
    }
    if (std::string err = createPrivateFolders(folder); !err.empty()) {
        Log::error("data folder: " + err + "; stored data will not be kept");
        return folder;
    }
    // Whoever may write into the folder may replace the records, or plant links where the game writes.
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        // The mask leaves at most four octal digits, so mode 0775 prints as "0775" and fits the
        // buffer with its end mark.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        Log::warning("data folder: " + folder.string() + " can be written by other users (mode " + mode +
                     "); they could change or replace the records kept there (chmod 700 keeps it private)");
    }
    return folder;
}

std::filesystem::path AppInfo::homeFolder() {
    return homeFromEnvironment();
}

namespace {
/// Runs `xdg-user-dir PICTURES` (an argument vector, no shell) and returns its first line of output.
std::string askPicturesFolder() {
#ifdef __EMSCRIPTEN__
    // A page has no programs to run and no pictures folder: its shares are downloads.
    return {};
#else
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child does not need the reading end. The parent in turn closes its writing end after the
    // spawn, or read would never report the end of the output.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "xdg-user-dir";
    char which[] = "PICTURES";
    char* argv[] = {program, which, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        // A helper that hangs must not hang the game: wait at most two seconds for its answer.
        pollfd p{out[0], POLLIN, 0};
        bool ended = false;
        // Only a read that returns zero or less sets `ended`. A timeout, a failed poll or 8192
        // bytes without an end all leave it false, and the helper is then killed and its text
        // dropped.
        while (text.size() < 8192 && ::poll(&p, 1, 2000) > 0) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) {
                ended = true;
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            text.clear();
        }
        // Waiting collects the child so that it does not stay as a zombie; after the kill above
        // this cannot block for long.
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text.clear();
    }
    ::close(out[0]);
    if (auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return text;
#endif
}
} // namespace

std::filesystem::path AppInfo::picturesFolder() {
    // The helper runs once per process, and an empty answer is kept as well.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path answer = askPicturesFolder();
        // Without a pictures folder of its own the helper names the home folder: that is no answer.
        if (answer.empty() || !answer.is_absolute()) return std::filesystem::path();
        const std::filesystem::path home = homeFromEnvironment();
        if (!home.empty() && answer.lexically_normal() == home.lexically_normal())
            return std::filesystem::path();
        // Normalising keeps a trailing slash, so "/home/u/" differs from "/home/u" and needs this
        // second comparison.
        if (answer.lexically_normal() == home.lexically_normal() / "") return std::filesystem::path();
        return answer;
    }();
    return folder;
}

// Gives 15 characters, date first and then time, with no character that is special in a file name.
// localtime_r fills a local struct, so threads do not share a result.
std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, n);
}

} // namespace tv
