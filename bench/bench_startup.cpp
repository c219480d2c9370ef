// Start-up of the game beside the smallest SDL/OpenGL window program (bare_window), in one run:
//  - process start to the first frame on the screen of an X server: the bench starts its own Xvfb
//    with the screen kept in a file, and watches the middle of the screen, where both programs centre
//    their windows, until the first drawn pixels show;
//  - the peak resident memory of each process (they run to their end: bare_window shows its one frame
//    for 0.3 s, the game runs 30 frames); bare_window also runs with --shaded, drawing its frame with
//    one shaded triangle, which is what starts a software renderer's shader compiler;
//  - `torvane sim --render` (no window) from start to its first frame drawn and its exit, and its peak
//    memory; the same without --render for reference.
// Needs Xvfb; the figures go to bench/RESULTS.md.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScreenW = 720, kScreenH = 1100;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

/// A running child process.
struct Child {
    pid_t pid = -1;
    Clock::time_point started;
};

/// Starts `argv` with the environment plus `extraEnv` (NAME=VALUE); no shell.
std::optional<Child> spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& x : extraEnv)
            replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Child c;
    c.started = Clock::now();
    const int rc = posix_spawn(&c.pid, argv[0].c_str(), &files, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return std::nullopt;
    return c;
}

/// Waits for the child to end; its exit status (-1 if it didn't exit normally) and peak memory in MB.
std::pair<int, double> reap(const Child& c) {
    int status = 0;
    rusage usage{};
    if (wait4(c.pid, &status, 0, &usage) != c.pid) return {-1, 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, static_cast<double>(usage.ru_maxrss) / 1024};
}

/// An X server of our own whose screen is a file we can watch.
class Xvfb {
public:
    static Xvfb& get() {
        static Xvfb x;
        return x;
    }
    bool ok() const { return pixels_ != nullptr; }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

    /// The pixel (x, y) from the top-left corner as 0xRRGGBB.
    std::uint32_t pixel(int x, int y) const {
        const std::uint8_t* p = pixels_ + static_cast<size_t>(y) * bytesPerLine_ + static_cast<size_t>(x) * 4;
        return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    /// A non-black pixel in the middle of the screen, or 0: the first of a grid 200 pixels each way from
    /// the middle (a dark spinner may cover the very middle) that is not black.
    std::uint32_t middle() const {
        for (int dy : {0, -40, 40, -200, 200})
            for (int dx : {0, -40, 40, -200, 200})
                if (std::uint32_t c = pixel(kScreenW / 2 + dx, kScreenH / 2 + dy)) return c;
        return 0;
    }

    ~Xvfb() {
        if (map_) munmap(map_, mapSize_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

private:
    Xvfb() {
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string binary;
        for (const char* c : candidates)
            if (access(c, X_OK) == 0) binary = c;
        if (binary.empty()) {
            error_ = "Xvfb is not installed";
            return;
        }
        int n = 140;
        while (n < 200 && (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                           fs::exists("/tmp/.X" + std::to_string(n) + "-lock")))
            ++n;
        display_ = ":" + std::to_string(n);
        dir_ = fs::temp_directory_path() / ("torvane-bench-xvfb-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        auto child = spawn({binary, display_, "-screen", "0",
                            std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24", "-fbdir",
                            dir_.string(), "-br", "-nolisten", "tcp"},
                           {});
        if (!child) {
            error_ = "Xvfb did not start";
            return;
        }
        server_ = child->pid;
        const fs::path screen = dir_ / "Xvfb_screen0";
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(n);
        for (int i = 0; i < 500 && !(fs::exists(screen) && fs::exists(socket)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int fd = open(screen.c_str(), O_RDONLY);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 100) {
            if (fd >= 0) close(fd);
            error_ = "Xvfb's screen file did not appear";
            return;
        }
        mapSize_ = static_cast<size_t>(st.st_size);
        map_ = mmap(nullptr, mapSize_, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (map_ == MAP_FAILED) {
            map_ = nullptr;
            error_ = "can't map Xvfb's screen";
            return;
        }
        // The screen file is an XWD image: a header, a colour table, then 32-bit pixels (B, G, R, x).
        const auto* bytes = static_cast<const std::uint8_t*>(map_);
        const std::uint32_t header = bigEndian(bytes), colours = bigEndian(bytes + 76);
        bytesPerLine_ = bigEndian(bytes + 48);
        pixels_ = bytes + header + colours * 12;
    }

    pid_t server_ = -1;
    std::string display_, error_;
    fs::path dir_;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    size_t bytesPerLine_ = 0;
    const std::uint8_t* pixels_ = nullptr;
};

/// The colour the game's start scene clears to (0.06, 0.07, 0.1): what a blank first frame shows.
bool isSplash(std::uint32_t c) {
    const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xff),
              b = static_cast<int>(c & 0xff);
    return std::abs(r - 15) <= 2 && std::abs(g - 18) <= 2 && std::abs(b - 26) <= 2;
}

/// What one window program shows first and costs.
struct WindowRun {
    double firstFrame = -1; // seconds from process start to pixels on the screen
    double gameFrame = -1;  // ... to pixels that are not the start scene's blank frame
    double peakMB = 0;
    std::uint32_t colour = 0; // the first pixels' colour
    int status = -1;
};

WindowRun runOnScreen(const std::vector<std::string>& argv) {
    Xvfb& x = Xvfb::get();
    WindowRun run;
    auto child = spawn(argv, {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    if (!child) return run;
    const auto limit = child->started + std::chrono::seconds(20);
    while (Clock::now() < limit) {
        if (std::uint32_t c = x.middle()) {
            if (run.firstFrame < 0) {
                run.firstFrame = seconds(child->started, Clock::now());
                run.colour = c;
            }
            if (!isSplash(c)) {
                run.gameFrame = seconds(child->started, Clock::now());
                break;
            }
        }
        int status = 0;
        if (waitpid(child->pid, &status, WNOHANG) == child->pid) return run; // ended without showing
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::tie(run.status, run.peakMB) = reap(*child);
    // The screen goes black again when the window closes, ready for the next run.
    for (int i = 0; i < 200 && x.middle(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return run;
}

fs::path scratch(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("torvane-bench-" + name + "-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

/// The fastest and the middle run beside the mean (other work on the machine only ever adds time).
void spread(benchmark::State& state, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["min_ms"] = times.front() * 1000;
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
}

void BM_FirstFrameOnScreen(benchmark::State& state) {
    const bool game = state.range(0) == 1;
    const bool shaded = state.range(0) == 2;
    Xvfb& x = Xvfb::get();
    if (!x.ok()) {
        state.SkipWithError(x.error().c_str());
        return;
    }
    const fs::path data = scratch("window");
    const std::vector<std::string> argv =
        game     ? std::vector<std::string>{TORVANE_BIN, "--data-dir", data.string(), "--frames", "30"}
        : shaded ? std::vector<std::string>{BARE_WINDOW_BIN, "--shaded"}
                 : std::vector<std::string>{BARE_WINDOW_BIN};
    runOnScreen(argv); // warm the file cache, and let the game make its data folder
    double peak = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const WindowRun run = runOnScreen(argv);
        if (run.firstFrame < 0 || run.status != 0) {
            state.SkipWithError("the program showed no frame or failed");
            break;
        }
        // The bare program's clear colour proves that what showed was its frame.
        if (!game && run.colour != 0x336699) {
            state.SkipWithError("the bare window showed another colour than its own");
            break;
        }
        state.SetIterationTime(run.firstFrame);
        times.push_back(run.firstFrame);
        peak = std::max(peak, run.peakMB);
    }
    spread(state, times);
    state.counters["peak_rss_mb"] = peak;
    state.SetLabel(game ? "torvane" : shaded ? "bare_window --shaded" : "bare_window");
    std::error_code ec;
    fs::remove_all(data, ec);
}

void BM_SimFirstFrame(benchmark::State& state) {
    const bool render = state.range(0) == 1;
    const fs::path data = scratch("sim");
    const fs::path script = data / "one.script";
    std::ofstream(script) << "frames 1\n";
    std::vector<std::string> argv = {TORVANE_BIN, "sim",          "--data-dir", (data / "store").string(),
                                     "--script",  script.string()};
    if (render) argv.push_back("--render");
    double peak = 0;
    std::vector<double> times;
    for (auto _ : state) {
        auto child = spawn(argv, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
        if (!child) {
            state.SkipWithError("can't start torvane");
            break;
        }
        const auto [status, mb] = reap(*child);
        if (status != 0) {
            state.SkipWithError("torvane sim failed");
            break;
        }
        const double t = seconds(child->started, Clock::now());
        state.SetIterationTime(t);
        times.push_back(t);
        peak = std::max(peak, mb);
    }
    spread(state, times);
    state.counters["peak_rss_mb"] = peak;
    state.SetLabel(render ? "sim --render" : "sim");
    std::error_code ec;
    fs::remove_all(data, ec);
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The start-up rows side by side in one run: `bare_window --shaded` and `torvane` in turn on the same X
// server. first_frame_ms: the game's first pixels on the screen; intro_ms: its first pixels that are
// not the start scene's blank frame; blank_first: the runs whose first frame shown was blank; ratio:
// the median of intro / bare, pair by pair; peak memory of both beside it.
void BM_StartUpBesideTheBareWindow(benchmark::State& state) {
    Xvfb& x = Xvfb::get();
    if (!x.ok()) {
        state.SkipWithError(x.error().c_str());
        return;
    }
    const fs::path data = scratch("startup");
    const std::vector<std::string> game = {TORVANE_BIN, "--data-dir", data.string(), "--frames", "30"};
    const std::vector<std::string> bare = {BARE_WINDOW_BIN, "--shaded"};
    runOnScreen(game); // the data folder made, the file cache warm
    runOnScreen(bare);
    std::vector<double> bareTimes, firstTimes, introTimes, ratios;
    double barePeak = 0, gamePeak = 0;
    int blank = 0;
    for (auto _ : state) {
        const WindowRun b = runOnScreen(bare);
        const WindowRun g = runOnScreen(game);
        if (b.firstFrame < 0 || b.status != 0 || g.gameFrame < 0 || g.status != 0) {
            const std::string what = "a program showed no frame or failed: bare first frame " +
                                     std::to_string(b.firstFrame) + " s, status " + std::to_string(b.status) +
                                     "; game first frame " + std::to_string(g.firstFrame) + " s, intro " +
                                     std::to_string(g.gameFrame) + " s, status " + std::to_string(g.status);
            state.SkipWithError(what.c_str());
            break;
        }
        if (b.colour != 0x336699) {
            state.SkipWithError("the bare window showed another colour than its own");
            break;
        }
        bareTimes.push_back(b.firstFrame);
        firstTimes.push_back(g.firstFrame);
        introTimes.push_back(g.gameFrame);
        ratios.push_back(g.gameFrame / b.firstFrame);
        if (isSplash(g.colour)) ++blank;
        barePeak = std::max(barePeak, b.peakMB);
        gamePeak = std::max(gamePeak, g.peakMB);
        state.SetIterationTime(g.gameFrame);
    }
    state.counters["bare_ms"] = median(bareTimes) * 1000;
    state.counters["first_frame_ms"] = median(firstTimes) * 1000;
    state.counters["intro_ms"] = median(introTimes) * 1000;
    state.counters["intro_min_ms"] =
        introTimes.empty() ? -1 : *std::min_element(introTimes.begin(), introTimes.end()) * 1000;
    state.counters["ratio"] = median(ratios);
    state.counters["blank_first"] = blank;
    state.counters["bare_peak_mb"] = barePeak;
    state.counters["peak_mb"] = gamePeak;
    std::error_code ec;
    fs::remove_all(data, ec);
}

// Peak memory over a rendered session that shows all 35 spinners of the Pro edition
// (bench/sessions/all_spinners.script through `torvane sim --render`) beside `bare_window --shaded`,
// both on SDL's offscreen driver; ratio: the game's peak over the bare window's.
void BM_PeakMemoryAllSpinners(benchmark::State& state) {
    const fs::path data = scratch("spinners");
    const std::vector<std::string> game = {TORVANE_BIN,
                                           "sim",
                                           "--render",
                                           "--data-dir",
                                           (data / "store").string(),
                                           "--script",
                                           std::string(TORVANE_SESSIONS) + "/all_spinners.script"};
    const std::vector<std::string> bare = {BARE_WINDOW_BIN, "--shaded"};
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    double gamePeak = 0, barePeak = 0;
    for (auto _ : state) {
        auto g = spawn(game, env);
        auto b = spawn(bare, env);
        if (!g || !b) {
            state.SkipWithError("can't start the programs");
            break;
        }
        const auto [gs, gmb] = reap(*g);
        const auto [bs, bmb] = reap(*b);
        if (gs != 0 || bs != 0) {
            state.SkipWithError("a program failed");
            break;
        }
        gamePeak = std::max(gamePeak, gmb);
        barePeak = std::max(barePeak, bmb);
        state.SetIterationTime(seconds(g->started, Clock::now()));
    }
    state.counters["peak_mb"] = gamePeak;
    state.counters["bare_peak_mb"] = barePeak;
    if (barePeak > 0) state.counters["ratio"] = gamePeak / barePeak;
    std::error_code ec;
    fs::remove_all(data, ec);
}

} // namespace

BENCHMARK(BM_StartUpBesideTheBareWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryAllSpinners)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameOnScreen)
    ->Arg(0)
    ->Arg(2)
    ->Arg(1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimFirstFrame)->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
