// Time to draw one frame of the game's main scene with the OpenGL renderer offscreen (Mesa's software
// renderer where there is no GPU), at phone-like sizes, GPU work included: on the intro screen with the
// spinner at rest, and in an Endless round with the spinner turning (its shadow drawn every frame) at
// half the speed of a flick at the swipe limit and at that speed (both smeared by the motion blur).
// Beside each frame, in the same run, the bench draws a bare full-screen pass (one shaded triangle over a
// target of the same size, in a context of its own) and reports the frame's CPU time (all threads: the
// calling thread and the software renderer's) in such passes, and the calling thread's CPU time alone.
// The renderer draws on its render thread, as in the game's window: the calling thread steps the game and
// gathers each frame; the render thread's CPU time is reported beside it.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "backend/gl/Context.h"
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

/// CPU seconds of every thread of the process so far.
double processCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

/// CPU seconds of the calling thread so far.
double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// All-thread CPU milliseconds of one bare full-screen pass at w x h: one triangle with a colour shaded
/// across it, drawn into a framebuffer of that size and waited for, in an OpenGL context of its own;
/// the median of `rounds` rounds of 20 passes. Negative if no context can be made.
double barePassMs(int w, int h, int rounds = 5) {
    std::string error;
    auto context = tv::gl::createOffscreenContext(tv::gl::OffscreenMethod::Auto, &error);
    if (!context || !context->makeCurrent()) return -1;
    auto compile = [](GLenum type, const char* src) {
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        return sh;
    };
    const GLuint vs = compile(
        GL_VERTEX_SHADER, "#version 330 core\n"
                          "out vec2 vUV;\n"
                          "void main() {\n"
                          "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                          "    vUV = p * 0.5 + 0.5;\n"
                          "    gl_Position = vec4(p, 0.0, 1.0);\n"
                          "}\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER, "#version 330 core\n"
                                                  "in vec2 vUV;\n"
                                                  "out vec4 colour;\n"
                                                  "void main() { colour = vec4(vUV, 0.6, 1.0); }\n");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLuint tex = 0, fbo = 0, vao = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glUseProgram(program);
    glViewport(0, 0, w, h);
    auto pass = [] {
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glFinish();
    };
    for (int i = 0; i < 5; ++i)
        pass(); // the shader compiled, the threads awake
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        const double c0 = processCpu();
        for (int i = 0; i < 20; ++i)
            pass();
        ms.push_back((processCpu() - c0) * 1000 / 20);
    }
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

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
    gl.setRenderThread(true);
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
    // The bare pass before and after the frames, so that a drift in the machine's speed shows.
    const double bareBefore = barePassMs(w, h);
    double renderPhase = 0, cpu = 0, mainCpu = 0, renderCpu = 0;
    session.engine().setProfiling(true);
    for (auto _ : state) {
        if (spinning) cube->myRotationSpeed = cube->myMaxSpeed * 0.1f * speed;
        const double c0 = processCpu(), t0 = threadCpu(), r0 = gl.renderThreadCpu();
        session.engine().frame(kDt, input);
        gl.finish();
        cpu += processCpu() - c0;
        mainCpu += threadCpu() - t0;
        renderCpu += gl.renderThreadCpu() - r0;
        renderPhase += session.engine().profile()[static_cast<size_t>(tv::Phase::Render)];
    }
    const double bare = (bareBefore + barePassMs(w, h)) / 2;
    const double n = static_cast<double>(state.iterations());
    state.counters["render_phase_ms"] = benchmark::Counter(renderPhase * 1000 / n);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / n);
    state.counters["main_cpu_ms"] = benchmark::Counter(mainCpu * 1000 / n);
    state.counters["render_thread_cpu_ms"] = benchmark::Counter(renderCpu * 1000 / n);
    state.counters["bare_pass_ms"] = benchmark::Counter(bare);
    if (bare > 0) state.counters["passes"] = benchmark::Counter(cpu * 1000 / n / bare);
    state.counters["hdr_frames"] = gl.stats().hdrFrames;
    state.counters["backdrops_kept"] = gl.stats().backdropsKept;
    state.counters["backdrop_shadows_redrawn"] = gl.stats().backdropShadowsRedrawn;
    // The share of the frame's pixels copied in from the kept backdrop picture.
    state.counters["backdrop_copied"] =
        static_cast<double>(gl.stats().backdropPixelsCopied) / (static_cast<double>(w) * h);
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
