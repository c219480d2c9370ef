// Time to draw one frame of the game's main scene with the OpenGL renderer offscreen (Mesa's software
// renderer where there is no GPU), at phone-like sizes, GPU work included.
#include <benchmark/benchmark.h>

#include "backend/gl/GlRenderer.h"
#include "backend/gl/Renderer.h"
#include "backend/headless/Session.h"
#include "engine/Engine.h"
#include "scene/Scenes.h"

namespace {

void BM_RenderMainScene(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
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
    // Into the main scene, past its first frames (uploads, glyphs).
    for (int i = 0; i < 60; ++i)
        session.engine().frame(1.0f / 60, input);
    gl.finish();
    double renderPhase = 0;
    for (auto _ : state) {
        session.engine().frame(1.0f / 60, input);
        gl.finish();
        renderPhase += session.engine().profile()[static_cast<size_t>(tv::Phase::Render)];
    }
    state.counters["render_phase_ms"] =
        benchmark::Counter(renderPhase * 1000 / static_cast<double>(state.iterations()));
    state.counters["draws"] = gl.stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(gl.stats().triangles);
    session.stop();
}

} // namespace

BENCHMARK(BM_RenderMainScene)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
