// Crash trials: runs `torvane sim` on a data folder through rounds, designer saves and pauses (each one a
// save of the records, the designs or the leaderboard), kills it with SIGKILL at a random moment, and
// checks that every store then opens cleanly and holds old or new values, never a mix or a loss. The
// folders carry over from trial to trial, so each trial starts from what the last kill left.
// Then the same game on a full disk and in a read-only folder (a small tmpfs when the process may mount
// one): it runs on, says once per store that it cannot save, and the stores keep what they held.
//
//   torvane_crash_trials TORVANE [--trials N] [--seed N] [--disks]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/settings.h"
#include "stage/MyCube.h"

namespace fs = std::filesystem;

namespace {

std::string torvane;
int failures = 0;

void fail(const std::string& what) {
    std::cerr << "crash trials: FAILED: " << what << "\n";
    ++failures;
}

/// Round after round with the leaderboard report at each game over, and pauses that save everything;
/// in the designer edition every loop also saves an edited design.
std::string loopScript(bool designer, int loops) {
    std::ostringstream s;
    s << "frames 3\n";
    for (int i = 0; i < loops; ++i) {
        if (designer) {
            s << "action MyButtonAction_Customize\nframes 2\naction MyButtonAction_Randomize\n"
              << "action MyButtonAction_Customize_Save\nframes 2\npause\nresume\n";
        }
        s << "action MyButtonAction_Play\nseconds 0.6\ncircle 384 512 200 0 " << 360 * (2 + i % 7)
          << " 12\naction MyButtonAction_EndGame\nframes 1\npause\nresume\naction "
             "MyButtonAction_Continue\nframes 1\n";
        // A line on the output once everything has been saved at least once.
        if (i == 0) s << "report\n";
    }
    return s.str();
}

struct Child {
    pid_t pid = -1;
    std::string errors; // the files its standard error and output go to
    std::string output;
};

/// Starts `torvane sim` on `data` with `script`; standard error goes to `errFile`, output nowhere.
Child start(const fs::path& data, bool designer, const fs::path& script, const fs::path& errFile) {
    Child c;
    c.errors = errFile;
    c.output = errFile.string() + ".out";
    c.pid = ::fork();
    if (c.pid == 0) {
        int out = ::open(c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const std::string dataArg = data.string(), scriptArg = script.string();
        execl(torvane.c_str(), torvane.c_str(), "sim", "--edition", designer ? "designer" : "pro",
              "--data-dir", dataArg.c_str(), "--script", scriptArg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return c;
}

int wait(const Child& c) {
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    return status;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// What the stores of a folder hold, read as the game reads them.
struct Stores {
    int played = 0, best = 0, diamonds = 0;
    std::size_t designs = 0;
    std::map<std::string, long long> leaderboard; // board -> best
};

/// Opens both stores of `data`, failing the trial when one does not open cleanly.
Stores open(const fs::path& data, const std::string& trial) {
    Stores s;
    std::vector<std::string> errors;
    const int sub = tv::Log::subscribe([&](const std::string& m, const std::string&, tv::LogLevel l) {
        if (l >= tv::LogLevel::Warning) errors.push_back(m);
    });
    {
        tv::SettingsStore store(data / "settings.db");
        if (fs::exists(data / "settings.db") && !store.persistent())
            fail(trial + ": the settings store did not open");
        s.played = store.getInt("Games Played");
        s.best = store.getInt("Best Score");
        s.diamonds = store.getInt("Diamonds Collected");
        const std::string xml = store.getString(MyCube::kCustomSpinnerPropertiesKey);
        if (!xml.empty()) {
            try {
                s.designs = MyCube::MyDeserialize<std::vector<MySpinner_Properties>>(xml).size();
            } catch (const std::exception& e) {
                fail(trial + ": the stored designs do not read: " + e.what());
            }
        }
    }
    tv::Log::unsubscribe(sub);
    for (const auto& e : errors)
        fail(trial + ": opening the settings store said: " + e);
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            fail(trial + ": a store was moved aside as damaged: " + entry.path().string());

    const fs::path board = data / "leaderboard.db";
    if (fs::exists(board)) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(board.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            fail(trial + ": the leaderboard does not open: " + sqlite3_errmsg(db));
        } else {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK ||
                sqlite3_step(st) != SQLITE_ROW ||
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok")
                fail(trial + ": the leaderboard fails its check: " + sqlite3_errmsg(db));
            sqlite3_finalize(st);
            // A file made but killed before its table was written is an empty database, which the game
            // completes at its next open.
            // The board keeps each best the player reached; the highest is the player's best.
            if (sqlite3_prepare_v2(db, "SELECT board, 'best', MAX(value) FROM bests GROUP BY board", -1, &st,
                                   nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW)
                    s.leaderboard[std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) +
                                  "/" + reinterpret_cast<const char*>(sqlite3_column_text(st, 1))] =
                        sqlite3_column_int64(st, 2);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(db);
    }
    return s;
}

/// Old or new: nothing goes back, and the leaderboard never holds more than the best score stored
/// (the records are flushed before the score is reported).
void compare(const Stores& before, const Stores& after, const std::string& trial) {
    if (after.played < before.played)
        fail(trial + ": games played went back from " + std::to_string(before.played) + " to " +
             std::to_string(after.played));
    if (after.best < before.best)
        fail(trial + ": the best score went back from " + std::to_string(before.best) + " to " +
             std::to_string(after.best));
    if (after.designs < before.designs)
        fail(trial + ": designs were lost (" + std::to_string(before.designs) + " before, " +
             std::to_string(after.designs) + " after)");
    for (const auto& [key, value] : before.leaderboard) {
        auto it = after.leaderboard.find(key);
        if (it == after.leaderboard.end() || it->second < value)
            fail(trial + ": the leaderboard lost " + key + "'s best of " + std::to_string(value));
    }
    for (const auto& [key, value] : after.leaderboard)
        if (value > after.best)
            fail(trial + ": the leaderboard holds " + std::to_string(value) + " for " + key +
                 ", above the stored best score " + std::to_string(after.best));
}

void killTrials(int trials, std::uint64_t seed, const fs::path& work) {
    std::mt19937_64 rng(seed);
    const fs::path scripts[2] = {work / "pro.script", work / "designer.script"};
    std::ofstream(scripts[0]) << loopScript(false, 400);
    std::ofstream(scripts[1]) << loopScript(true, 400);
    Stores last[2];
    int killedMidRun = 0, midWrite = 0;
    for (int t = 0; t < trials; ++t) {
        const bool designer = t % 2 == 1;
        const fs::path data = work / (designer ? "designer" : "pro");
        fs::create_directories(data);
        const std::string trial = "trial " + std::to_string(t + 1) + " (seed " + std::to_string(seed) + ", " +
                                  (designer ? "designer" : "pro") + ")";
        // Most kills count from the end of the first loop, when everything has been saved once; one in five
        // from the end of start-up, to catch the first writes too. Counting from a line the game prints
        // keeps the moments among the saves however loaded the machine is.
        const bool early = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
        const auto delay =
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, early ? 400 : 1000)(rng));
        Child c = start(data, designer, scripts[designer ? 1 : 0], work / "stderr.txt");
        for (int waited = 0; waited < 60000; waited += 5) {
            if (early ? readFile(c.errors).find("AUTHENTICATE") != std::string::npos
                      : !readFile(c.output).empty())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(delay);
        ::kill(c.pid, SIGKILL);
        const int status = wait(c);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            ++killedMidRun;
        else
            fail(trial + ": the game ended before the kill (status " + std::to_string(status) +
                 "): " + readFile(c.errors));
        // A journal left behind: the kill came in the middle of a write, which the next open rolls back.
        for (const char* journal : {"settings.db-journal", "leaderboard.db-journal"})
            if (fs::exists(data / journal) && fs::file_size(data / journal) > 0) {
                ++midWrite;
                break;
            }
        const Stores now = open(data, trial);
        compare(last[designer ? 1 : 0], now, trial);
        last[designer ? 1 : 0] = now;
    }
    std::cout << "crash trials: " << trials << " kills (seed " << seed << "), " << killedMidRun
              << " mid-run, " << midWrite << " in the middle of a write; pro now at " << last[0].played
              << " rounds, best " << last[0].best << "; designer at " << last[1].played << " rounds, "
              << last[1].designs << " designs\n";
    if (last[0].played == 0 || last[1].played == 0 || last[1].designs == 0)
        fail("the trials saved nothing: no kill came after a save");
}

/// Runs the loop script to its end on `data` and returns its standard error.
std::string runToEnd(const fs::path& data, bool designer, const fs::path& script, const fs::path& work,
                     int& status) {
    Child c = start(data, designer, script, work / "stderr-disk.txt");
    status = wait(c);
    return readFile(c.errors);
}

int countLines(const std::string& text, const std::string& start) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) ++n;
    return n;
}

/// A folder the game cannot write to (a full disk or a read-only mount): the run goes on, each store
/// says so once, and what the stores held before is still there afterwards.
void unwritableFolder(const fs::path& work, bool fullDisk) {
    const char* what = fullDisk ? "full disk" : "read-only folder";
    const fs::path mountPoint = work / (fullDisk ? "full" : "readonly");
    fs::create_directories(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0) {
        std::cout << "crash trials: " << what << " skipped: cannot mount a tmpfs here ("
                  << std::strerror(errno) << "; needs root)\n";
        return;
    }
    const fs::path data = mountPoint / "data";
    const fs::path script = work / "short.script";
    std::ofstream(script) << loopScript(true, 3);
    int status = 0;
    // First a healthy run, so that the stores hold something to keep.
    std::string err = runToEnd(data, true, script, work, status);
    const Stores before = open(data, what);
    if (status != 0 || before.played != 3)
        fail(std::string(what) + ": the first run did not save its rounds: " + err);

    if (fullDisk) {
        // Fill what is left of the disk.
        std::ofstream filler(mountPoint / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    } else if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        fail(std::string("cannot remount the tmpfs read-only: ") + std::strerror(errno));
    }
    err = runToEnd(data, true, script, work, status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(std::string(what) + ": the game did not run to the end (status " + std::to_string(status) +
             "): " + err);
    const int storeLines = countLines(err, "[error] settings store:");
    const int boardLines = countLines(err, "[error] Leaderboard:");
    if (storeLines != 1 || boardLines > 1)
        fail(std::string(what) +
             ": expected one line from the settings store and at most one from the leaderboard, got " +
             std::to_string(storeLines) + " and " + std::to_string(boardLines) + ":\n" + err);
    if (!fullDisk) ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT, nullptr);
    std::error_code ec;
    fs::remove(mountPoint / "filler", ec);
    const Stores after = open(data, what);
    if (after.played != before.played || after.best != before.best || after.designs != before.designs)
        fail(std::string(what) + ": the stores changed while they could not be written");
    std::cout << "crash trials: " << what << ": the game ran on with " << storeLines
              << " settings store line and " << boardLines
              << " leaderboard line, and the stores kept what they held\n";
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: torvane_crash_trials TORVANE [--trials N] [--seed N] [--disks]\n";
        return 2;
    }
    torvane = argv[1];
    int trials = 50;
    std::uint64_t seed = 1;
    bool disks = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--trials" && i + 1 < argc)
            trials = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--disks")
            disks = true;
        else {
            std::cerr << "crash trials: unknown argument " << a << "\n";
            return 2;
        }
    }
    tv::Log::setConsoleLevel(tv::LogLevel::Error);
    char pattern[] = "/tmp/torvane-crash.XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path work = pattern;
    if (disks) {
        unwritableFolder(work, true);
        unwritableFolder(work, false);
    } else {
        killTrials(trials, seed, work);
    }
    std::error_code ec;
    if (failures == 0)
        fs::remove_all(work, ec);
    else
        std::cerr << "crash trials: the folders are kept in " << work << "\n";
    return failures == 0 ? 0 : 1;
}
