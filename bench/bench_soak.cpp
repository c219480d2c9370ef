// Soak: plays the game headless for a day of game time (TORVANE_SOAK_HOURS, default 24) without a
// restart: Challenge and Endless rounds with spins, game overs and the records saved, the carousel
// scrolled, the designer opened and a design saved (designer edition), the leaderboard shown, the app
// paused and resumed. Reports the resident memory after the first cycle and at the end, and the spread
// of the frame times. Frames are TORVANE_SOAK_DT seconds long (default 1/60 s, as the game asks for).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/headless/InputSynth.h"
#include "backend/headless/Session.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "scene/Scenes.h"

namespace fs = std::filesystem;

namespace {

double rssMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double envNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

class Player {
public:
    Player(torvane::Edition edition, const fs::path& data, float dt) : dt_(dt) {
        tv::AppInfo::setDataFolder(data);
        tv::SessionSetup setup;
        setup.dataFolder = data;
        setup.startScenes = [edition] {
            torvane::registerScenes({edition});
            tv::Engine::current().loadSceneNow(torvane::startSceneName());
        };
        session_ = std::make_unique<tv::Session>(std::move(setup));
        session_->start();
        designer_ = edition == torvane::Edition::Designer;
    }
    ~Player() {
        session_.reset();
        tv::AppInfo::setDataFolder({});
    }

    /// One cycle of play, about two minutes of game time.
    void cycle() {
        wait(1);
        act("MyButtonAction_Play");
        wait(0.7);
        for (int i = 0; i < 6; ++i) {
            spin(900);
            wait(4);
        }
        wait(8); // the round's 30 seconds run out: game over, records saved, score reported
        act("MyButtonAction_Continue");
        wait(1);
        act("MyButtonAction_PlayEndless");
        wait(0.7);
        spin(1500);
        wait(10);
        act("MyButtonAction_EndGame");
        wait(1);
        act("MyButtonAction_Continue");
        wait(1);
        swipe(-300); // the carousel to the next choices
        wait(2);
        swipe(300);
        wait(2);
        if (designer_) {
            act("MyButtonAction_Customize");
            wait(1);
            act("MyButtonAction_Randomize");
            wait(1);
            act("MyButtonAction_Customize_Save");
            wait(2);
        }
        act("MyButtonAction_Leaderboard");
        wait(2);
        frame(hand_.key("Escape"));
        wait(1);
        session_->engine().pause(true);
        wait(1);
        session_->engine().pause(false);
        act("MyButtonAction_ShadowsOnOff");
        wait(30);
    }

    double simulated() const { return simulated_; }
    void keepTimes(bool keep) { keep_ = keep; }

    /// Frame times in whole microseconds, counted in a histogram made up front: a day of frames kept one
    /// by one would itself grow the memory this bench watches.
    struct Times {
        std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(100001, 0);
        std::uint64_t frames = 0;
        float max = 0;
        void add(float us) {
            counts[static_cast<size_t>(std::clamp(us, 0.0f, 100000.0f))]++;
            ++frames;
            max = std::max(max, us);
        }
        float percentile(double p) const {
            const auto want = static_cast<std::uint64_t>(p * static_cast<double>(frames));
            std::uint64_t seen = 0;
            for (size_t i = 0; i < counts.size(); ++i)
                if ((seen += counts[i]) > want) return static_cast<float>(i);
            return max;
        }
    };
    const Times& times() const { return times_; }

private:
    void frame(const tv::InputState& input) {
        const auto t0 = std::chrono::steady_clock::now();
        session_->engine().frame(dt_, input);
        const auto t1 = std::chrono::steady_clock::now();
        if (keep_) times_.add(std::chrono::duration<float, std::micro>(t1 - t0).count());
        simulated_ += dt_;
    }
    void wait(double seconds) {
        for (long n = std::lround(seconds / dt_); n > 0; --n)
            frame(hand_.idle());
    }
    void act(const std::string& name) {
        tv::Component* target = nullptr;
        session_->engine().forEachComponent(false, [&](tv::Component& c) {
            if (c.isActiveAndEnabled() && c.hasOperation(name)) target = &c;
            return target == nullptr;
        });
        if (target) target->callOperation(name, 0);
        frame(hand_.idle());
    }
    void spin(float degrees) {
        const tv::Vec2 c{384, 512};
        const int n = 20;
        auto at = [&](int i) {
            const double a = degrees * i / n * M_PI / 180;
            return tv::Vec2{c.x + 220 * static_cast<float>(std::cos(a)),
                            c.y + 220 * static_cast<float>(std::sin(a))};
        };
        frame(hand_.touchDown(at(0)));
        for (int i = 1; i <= n; ++i)
            frame(hand_.touchMove(at(i)));
        frame(hand_.touchUp());
    }
    void swipe(float dx) {
        const tv::Vec2 from{384, 230};
        frame(hand_.touchDown(from));
        for (int i = 1; i <= 10; ++i)
            frame(hand_.touchMove({from.x + dx * static_cast<float>(i) / 10, from.y}));
        frame(hand_.touchUp());
    }

    float dt_;
    bool designer_ = false;
    bool keep_ = false;
    double simulated_ = 0;
    Times times_;
    std::unique_ptr<tv::Session> session_;
    tv::headless::InputSynth hand_;
};

void BM_Soak(benchmark::State& state) {
    const auto edition = state.range(0) == 1 ? torvane::Edition::Designer : torvane::Edition::Pro;
    const double hours = envNumber("TORVANE_SOAK_HOURS", 24);
    const float dt = static_cast<float>(envNumber("TORVANE_SOAK_DT", 1.0 / 60));
    tv::Log::setConsoleLevel(tv::LogLevel::Error);
    const fs::path data = fs::temp_directory_path() / ("torvane-soak-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Player player(edition, data, dt);
        player.cycle(); // warm: every screen, cache and pool has been used once
        const double rssStart = rssMB();
        player.keepTimes(true);
        while (player.simulated() < hours * 3600)
            player.cycle();
        const double rssEnd = rssMB();
        const MyGameManager* manager = MyGameManager::Instance();
        if (!manager || manager->myGamesPlayed < 2) {
            state.SkipWithError("the soak played no rounds");
            break;
        }
        state.counters["rounds"] = manager->myGamesPlayed;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        const auto& times = player.times();
        state.counters["sim_hours"] = player.simulated() / 3600;
        state.counters["frames"] = static_cast<double>(times.frames);
        state.counters["rss_start_mb"] = rssStart;
        state.counters["rss_end_mb"] = rssEnd;
        state.counters["rss_growth_mb"] = rssEnd - rssStart;
        state.counters["frame_p50_us"] = times.percentile(0.50);
        state.counters["frame_p99_us"] = times.percentile(0.99);
        state.counters["frame_p999_us"] = times.percentile(0.999);
        state.counters["frame_max_us"] = times.max;
    }
    state.SetLabel(edition == torvane::Edition::Designer ? "designer" : "pro");
    fs::remove_all(data);
}

} // namespace

BENCHMARK(BM_Soak)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
