// Time to draw one frame of the game's main scene with the OpenGL renderer offscreen (Mesa's software
// renderer where there is no GPU), at phone-like sizes, GPU work included: on the intro screen with the
// spinner at rest, and in an Endless round with the spinner turning (its shadow drawn every frame) at
// half the speed of a flick at the swipe limit and at that speed (both smeared by the motion blur).
#include <benchmark/benchmark.h>

#include "backend/gl/GlRenderer.h"
#include "backend/gl/Renderer.h"
#include "backend/headless/Session.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"

namespace {

constexpr float kDt = 0.016666668f;

/// `speed`: the spinner's speed as a fraction of the swipe limit, a tenth of the rig's maximum (62.5
/// degrees a frame for three lobes); 0: the intro screen, no round.
void renderMainScene(benchmark::State& state, float speed) {
    const bool spinning = speed > 0;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    tv::Log::setConsoleLevel(tv::LogLevel::Error);
    std::string error;
    auto device = tv::gl::createOffscreenRenderer(w, h, &error);
    if (!device) {
        state.SkipWithError(("no OpenGL context: " + error).c_str());
        return;
    }
    auto& gl = static_cast<tv::gl::GlRenderer&>(*device);
    tv::SessionSetup setup;
    setup.width = w;
    setup.height = h;
    setup.startScenes = [] {
        torvane::registerScenes({torvane::Edition::Pro});
        tv::Engine::current().loadSceneNow(torvane::startSceneName());
    };
    tv::Session session(setup);
    session.setDevices(device.get(), nullptr, nullptr);
    session.start();
    tv::InputState input;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            session.engine().frame(kDt, input);
    };
    // Into the main scene, past its first frames (uploads, glyphs, shader variants).
    frames(60);
    MyCube* cube = MyCube::Instance();
    if (spinning) {
        MyGameManager* manager = MyGameManager::Instance();
        if (!cube || !manager) {
            state.SkipWithError("no stage");
            return;
        }
        manager->MyButtonAction_PlayEndless();
        frames(40);
        cube->mySecondsToDecelerate = 1e9f;
        cube->myRotationSpeed = cube->myMaxSpeed * 0.1f * speed;
        frames(20);
    }
    gl.finish();
    double renderPhase = 0;
    for (auto _ : state) {
        if (spinning) cube->myRotationSpeed = cube->myMaxSpeed * 0.1f * speed;
        session.engine().frame(kDt, input);
        gl.finish();
        renderPhase += session.engine().profile()[static_cast<size_t>(tv::Phase::Render)];
    }
    state.counters["render_phase_ms"] =
        benchmark::Counter(renderPhase * 1000 / static_cast<double>(state.iterations()));
    state.counters["draws"] = gl.stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(gl.stats().triangles);
    session.stop();
}

void BM_RenderIntro(benchmark::State& state) {
    renderMainScene(state, 0);
}
void BM_RenderSpinning(benchmark::State& state) {
    renderMainScene(state, 0.5f);
}
void BM_RenderSpinningFast(benchmark::State& state) {
    renderMainScene(state, 1);
}

} // namespace

BENCHMARK(BM_RenderIntro)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderSpinning)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderSpinningFast)->Args({540, 960})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
