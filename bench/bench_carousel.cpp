// Start-up and frame cost with the main carousel active, by the number of entries in the spinner list. The
// designer edition reads its spinner list from the settings store, so a stored list of N designs
// gives a main carousel of N choices in the real main scene, driven headless as `torvane sim` does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerManager.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"

namespace {

constexpr float kDt = 0.016666668f;

std::vector<MySpinner_Properties> designs(int n) {
    static const char* shapes[] = {"Standard", "Shuriken", "Gear",  "Wheel", "Bat",
                                   "Duo",      "Tri 1",    "Tri 2", "Tri 3"};
    static const char* colors[] = {"Black", "White", "Red",    "Orange", "Yellow",
                                   "Green", "Blue",  "Purple", "Pink"};
    std::vector<MySpinner_Properties> list;
    for (int i = 0; i < n; ++i) {
        MySpinner_Properties p;
        p.myName = "Custom " + std::to_string(i + 1);
        p.myName_Shape = shapes[i % 9];
        p.myName_Color_Main = colors[i % 9];
        p.myName_Color_Thumb = colors[(i + 3) % 9];
        p.myName_Color_Weights = colors[(i + 5) % 9];
        list.push_back(p);
    }
    return list;
}

/// The main scene of the designer edition with `n` stored designs, run until the intro screen shows.
struct Game {
    tv::Engine engine;
    tv::InputState input;
    MyCube* cube = nullptr;

    explicit Game(int n) {
        tv::Log::setConsoleLevel(tv::LogLevel::Error);
        tv::Settings::deleteAll();
        tv::Settings::setString(MyCube::kCustomSpinnerPropertiesKey, MyCube::MySerialize(designs(n)));
        torvane::registerScenes({torvane::Edition::Designer});
        engine.loadSceneNow("MainScene");
        for (int i = 0; i < 10; ++i)
            engine.frame(kDt, input);
        cube = MyCube::Instance();
    }
};

/// Where the time of a frame goes, averaged over the measured frames (microseconds per phase).
struct PhaseTotals {
    double input = 0, update = 0, late = 0, other = 0;
    void add(const tv::Engine& engine) {
        const auto& p = engine.profile();
        auto at = [&](tv::Phase ph) { return p[static_cast<size_t>(ph)] * 1e6; };
        input += at(tv::Phase::Input);
        update += at(tv::Phase::Update);
        late += at(tv::Phase::LateUpdate);
        other += at(tv::Phase::Events) + at(tv::Phase::Tasks) + at(tv::Phase::Routines) +
                 at(tv::Phase::Render) + at(tv::Phase::EndOfFrame) + at(tv::Phase::Destroy);
    }
    void report(benchmark::State& state) const {
        const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["input_us"] = input / n; // layout of every canvas, pointer routing
        state.counters["update_us"] = update / n;
        state.counters["late_us"] = late / n;
        state.counters["rest_us"] = other / n;
    }
};

void checkReady(benchmark::State& state, const Game& game, int n) {
    if (!game.cube || !game.cube->myPlayerManager ||
        static_cast<int>(game.cube->myPlayerManager->myBallChoices.size()) != n ||
        !game.cube->MyScrollSnapShouldBeActive(game.cube->myScrollSnapScript.get()))
        state.SkipWithError("the main carousel is not active with the expected number of choices");
}

// A frame with the carousel at rest on the intro screen.
void BM_FrameCarouselAtRest(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Game game(n);
    checkReady(state, game, n);
    PhaseTotals phases;
    game.engine.setProfiling(true);
    for (auto _ : state) {
        game.engine.frame(kDt, game.input);
        phases.add(game.engine);
    }
    phases.report(state);
    state.SetComplexityN(n);
}

// A frame while the carousel glides between pages 0 and 8, so the focus moves and the focused
// preview is rebuilt on the way.
void BM_FrameCarouselGliding(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Game game(n);
    checkReady(state, game, n);
    MyHorizontalScrollSnap* snap = game.cube ? game.cube->myScrollSnapScript.get() : nullptr;
    int target = 8;
    PhaseTotals phases;
    game.engine.setProfiling(true);
    for (auto _ : state) {
        if (snap && !snap->myShouldScrollToTarget) {
            snap->MyScrollTo(target);
            target = target == 8 ? 0 : 8;
        }
        game.engine.frame(kDt, game.input);
        phases.add(game.engine);
    }
    phases.report(state);
    state.SetComplexityN(n);
}

// Start-up of the main scene with `n` stored designs: reading the list, building the carousels, and the
// frames until the intro screen shows; then tearing it all down again (not timed).
void BM_StartUpWithDesigns(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tv::Log::setConsoleLevel(tv::LogLevel::Error);
    tv::Settings::deleteAll();
    tv::Settings::setString(MyCube::kCustomSpinnerPropertiesKey, MyCube::MySerialize(designs(n)));
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            tv::Engine engine;
            tv::InputState input;
            torvane::registerScenes({torvane::Edition::Designer});
            engine.loadSceneNow("MainScene");
            MyGameManager* manager = nullptr;
            for (int i = 0; i < 10 && !(manager && manager->myGameStatus == MyGameStatus::Intro); ++i) {
                engine.frame(kDt, input);
                manager = MyGameManager::Instance();
            }
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            MyCube* cube = MyCube::Instance();
            if (!cube || !cube->myPlayerManager ||
                static_cast<int>(cube->myPlayerManager->myBallChoices.size()) != n) {
                state.SkipWithError("the main carousel did not start with the expected number of choices");
                break;
            }
        }
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_StartUpWithDesigns)
    ->Arg(20)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCarouselAtRest)
    ->Arg(20)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK(BM_FrameCarouselGliding)
    ->Arg(20)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

BENCHMARK_MAIN();
