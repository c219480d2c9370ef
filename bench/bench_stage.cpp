// The cost of one whole game frame (every component of the main scene, both editions, at rest and
// while the spinner turns), and of ten minutes of play (36,000 frames) through the headless driver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "backend/headless/Driver.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"

namespace {

constexpr float kDt = 0.016666668f;

/// The main scene of an edition, run to the intro screen.
struct Game {
    tv::Engine engine;
    tv::InputState input;
    MyCube* cube = nullptr;

    explicit Game(torvane::Edition edition) {
        tv::Log::setConsoleLevel(tv::LogLevel::Error);
        tv::Settings::deleteAll();
        torvane::registerScenes({edition});
        engine.loadSceneNow("MainScene");
        frames(10);
        cube = MyCube::Instance();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kDt, input);
    }
};

// A frame on the intro screen with the spinner at rest (range 0: Pro, 1: Designer).
void BM_GameFrameAtRest(benchmark::State& state) {
    Game game(state.range(0) == 0 ? torvane::Edition::Pro : torvane::Edition::Designer);
    if (!game.cube) state.SkipWithError("no stage");
    for (auto _ : state)
        game.engine.frame(kDt, game.input);
}

// A frame of an Endless round with the spinner turning at the swipe limit and its sound running.
void BM_GameFrameSpinning(benchmark::State& state) {
    Game game(state.range(0) == 0 ? torvane::Edition::Pro : torvane::Edition::Designer);
    MyGameManager* manager = MyGameManager::Instance();
    if (!game.cube || !manager) {
        state.SkipWithError("no stage");
        return;
    }
    manager->MyButtonAction_PlayEndless();
    game.frames(40); // the lead-in
    game.cube->mySecondsToDecelerate = 1e9f;
    game.cube->myRotationSpeed = game.cube->myMaxSpeed * 0.1f;
    game.frames(20);
    if (game.cube->myGameStatus != MyCube::MyGameStatus::Playing || !game.cube->myAudioIsPlaying)
        state.SkipWithError("the round did not start");
    for (auto _ : state) {
        game.cube->myRotationSpeed = game.cube->myMaxSpeed * 0.1f;
        game.engine.frame(kDt, game.input);
    }
}

// Ten minutes of an Endless round in the driver: a flick at the swipe limit every 20 seconds.
void BM_TenMinutesOfPlay(benchmark::State& state) {
    const bool designer = state.range(0) != 0;
    std::string script = "frames 2\nclick PlayEndless\nseconds 0.6\n";
    for (int i = 0; i < 30; ++i)
        script += "circle 384 512 200 0 360 6\nframes 1192\n";
    const auto data = std::filesystem::temp_directory_path() / "torvane-bench-stage";
    int64_t frames = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(data);
        tv::headless::DriverOptions options;
        options.dataFolder = tv::AppInfo::resolveDataFolder(designer ? "designer" : "pro", data);
        tv::AppInfo::setDataFolder(options.dataFolder);
        tv::headless::DriverHooks hooks;
        hooks.startScenes = [designer] {
            torvane::registerScenes({designer ? torvane::Edition::Designer : torvane::Edition::Pro});
            tv::Engine::current().loadSceneNow(torvane::startSceneName());
        };
        hooks.report = [] { return std::string("{}"); };
        std::ostringstream out, err;
        std::istringstream in(script);
        tv::headless::Driver driver(options, hooks, out, err);
        if (driver.run(in) != tv::headless::kExitOk) state.SkipWithError(err.str().c_str());
        frames = driver.framesRun();
    }
    std::filesystem::remove_all(data);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frame_us"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The mixed ten-minute session (bench/sessions/mixed_10min.script: the intro, the carousel, three
// Challenge rounds with swipes, the game-over screen and the leaderboard, a long Endless round) through
// the driver as `torvane sim` runs it, from the start scene to the end; frames_per_s is the driver's
// whole speed, start-up included, and frames_per_cpu_s the same by the CPU time it took.
void BM_MixedTenMinutes(benchmark::State& state) {
    std::ifstream file(std::string(TORVANE_SESSIONS) + "/mixed_10min.script");
    std::stringstream script;
    script << file.rdbuf();
    if (script.str().empty()) {
        state.SkipWithError("bench/sessions/mixed_10min.script is missing");
        return;
    }
    const auto data = std::filesystem::temp_directory_path() / "torvane-bench-mixed";
    int64_t frames = 0;
    double seconds = 0;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        std::filesystem::remove_all(data);
        const auto start = std::chrono::steady_clock::now();
        tv::headless::DriverOptions options;
        options.dataFolder = tv::AppInfo::resolveDataFolder("pro", data);
        tv::AppInfo::setDataFolder(options.dataFolder);
        tv::headless::DriverHooks hooks;
        hooks.startScenes = [] {
            torvane::registerScenes({torvane::Edition::Pro});
            tv::Engine::current().loadSceneNow(torvane::startSceneName());
        };
        hooks.report = [] { return std::string("{}"); };
        std::ostringstream out, err;
        std::istringstream in(script.str());
        tv::headless::Driver driver(options, hooks, out, err);
        if (driver.run(in) != tv::headless::kExitOk) state.SkipWithError(err.str().c_str());
        frames = driver.framesRun();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::filesystem::remove_all(data);
    state.counters["frames"] = static_cast<double>(frames);
    const double all = static_cast<double>(frames) * static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = all / std::max(seconds, 1e-9);
    // The driver runs on one thread: its CPU time is what the frames cost when other work shares the
    // machine.
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    state.counters["frames_per_cpu_s"] = all / std::max(cpu, 1e-9);
}

} // namespace

BENCHMARK(BM_MixedTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GameFrameAtRest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameSpinning)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenMinutesOfPlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
