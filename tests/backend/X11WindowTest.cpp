// The window on a real X server without a window manager (ctest runs these under xvfb-run with a
// 1366 x 768 screen; elsewhere they are skipped): the first window fits the screen, the last window's
// place, size and full screen come back from the settings store, and full screen covers the display
// with a frame of the display's size, and gives the window back after. With a window manager (openbox,
// a second ctest run) full screen is the desktop's own.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "backend/gl/GlApi.h"
#include "backend/gl/GlRenderer.h"
#include "backend/gl/Renderer.h"
#include "backend/sdl/WindowApp.h"
#include "backend/sdl/WindowPlacement.h"
#include "backend/sdl/X11Screen.h"
#include "engine/Engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/settings.h"

namespace fs = std::filesystem;
using tv::sdl::WindowRect;

namespace {

/// Runs the game's frames with a hook that sees the frame number and the window.
struct Probe : tv::Component {
    static inline int frames = 0;
    static inline std::function<void(int, SDL_Window*)> hook;
    void update() override {
        ++frames;
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 16 && !window; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "Torvane")
                window = w;
        if (hook && window) hook(frames, window);
    }
};

void press(SDL_Window* w, SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.windowID = SDL_GetWindowID(w);
    SDL_PushEvent(&e);
}

/// What a run saw, by name: "x y w h" of rectangles, the screen size the game had.
using Seen = std::map<std::string, std::string>;

std::string str(const WindowRect& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
           std::to_string(r.h);
}

/// Runs the window app on `data` for `frames` frames in a child process (the window system's drivers
/// keep memory to the end of the process), the hook writing what it sees into the returned map.
Seen run(const fs::path& data, int frames, bool fullscreen,
         std::function<void(int, SDL_Window*, Seen&)> hook) {
    const fs::path out = data / "seen.txt";
    fs::remove(out);
    const pid_t pid = fork();
    if (pid == 0) {
        Seen seen;
        Probe::frames = 0;
        Probe::hook = [&](int frame, SDL_Window* w) { hook(frame, w, seen); };
        tv::sdl::WindowOptions o;
        o.title = "Torvane";
        o.maxFrames = frames;
        o.fullscreen = fullscreen;
        tv::SessionSetup s;
        s.dataFolder = data;
        s.startScenes = [] {
            tv::scene::registerScene("Probe", [] { tv::GameObject::create("Probe").addComponent<Probe>(); });
            tv::Engine::current().loadSceneNow("Probe");
        };
        const int status = tv::sdl::runWindowApp(o, std::move(s));
        seen["frames run"] = std::to_string(Probe::frames);
        std::ofstream f(out);
        for (const auto& [k, v] : seen)
            f << k << "=" << v << "\n";
        f.close(); // _exit runs no destructors
        _exit(status);
    }
    int status = 0;
    Seen seen;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        seen["failed"] = "the window app did not end well";
        return seen;
    }
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);)
        if (auto eq = line.find('='); eq != std::string::npos) seen[line.substr(0, eq)] = line.substr(eq + 1);
    return seen;
}

/// What the run saw under `key`, or why not.
std::string at(const Seen& seen, const std::string& key) {
    if (auto it = seen.find(key); it != seen.end()) return it->second;
    return seen.count("failed") ? seen.at("failed") : "nothing seen for " + key;
}

/// The window as the X server has it and the frame the game drew, as "x y w h" and "w h".
void look(SDL_Window* w, Seen& seen, const std::string& name) {
    const std::optional<WindowRect> g = tv::sdl::x11WindowGeometry(w);
    seen[name] = g ? str(*g) : "none";
    seen[name + " frame"] = std::to_string(tv::Screen::width()) + " " + std::to_string(tv::Screen::height());
}

class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const char* x = std::getenv("DISPLAY");
        if (!driver || std::string(driver) != "x11" || !x || !*x)
            GTEST_SKIP() << "needs an X server (ctest runs this under xvfb-run)";
        data = fs::temp_directory_path() / ("torvane-x11-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data);
        fs::create_directories(data);
        // The screen as SDL sees it, from a child so that this process keeps no video state.
        const Seen s = run(data, 2, false, [](int, SDL_Window*, Seen& seen) {
            SDL_Rect r;
            SDL_GetDisplayUsableBounds(0, &r);
            seen["usable"] = str({r.x, r.y, r.w, r.h});
            SDL_GetDisplayBounds(0, &r);
            seen["display"] = str({r.x, r.y, r.w, r.h});
        });
        std::istringstream u(at(s, "usable")), d(at(s, "display"));
        u >> usable.x >> usable.y >> usable.w >> usable.h;
        d >> display.x >> display.y >> display.w >> display.h;
        ASSERT_GT(usable.w, 0) << "no display seen (" << at(s, "frames run") << " frames run)";
        fs::remove(data / "settings.db");
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    fs::path data;
    WindowRect usable, display;
};

} // namespace

TEST_F(X11Window, TheFirstWindowFitsTheScreenAndTheFrameMatchesIt) {
    const Seen seen = run(data, 22, false, [](int frame, SDL_Window* w, Seen& s) {
        if (frame == 20) {
            look(w, s, "window");
            s["window manager"] = tv::sdl::windowManagerDoesFullscreen(w) ? "yes" : "no";
        }
    });
    const WindowRect expected = tv::sdl::firstWindowIn(usable);
    EXPECT_EQ(at(seen, "window"), str(expected));
    EXPECT_EQ(at(seen, "window frame"), std::to_string(expected.w) + " " + std::to_string(expected.h));
    EXPECT_EQ(at(seen, "window manager"), "no");
    EXPECT_GE(expected.y, 0);
    EXPECT_LE(expected.y + expected.h, usable.y + usable.h);
}

TEST_F(X11Window, FullScreenWithoutAWindowManagerCoversTheDisplayAndGivesTheWindowBack) {
    // Generous waits between a switch and a look: the X server answers in its own time.
    const Seen seen = run(data, 90, false, [](int frame, SDL_Window* w, Seen& s) {
        if (frame == 5) look(w, s, "before");
        if (frame == 6) press(w, SDLK_F11);
        if (frame == 40) look(w, s, "full");
        if (frame == 41) press(w, SDLK_F11);
        if (frame == 80) look(w, s, "after");
    });
    EXPECT_EQ(at(seen, "full"), str(display));
    EXPECT_EQ(at(seen, "full frame"), std::to_string(display.w) + " " + std::to_string(display.h));
    EXPECT_EQ(at(seen, "after"), at(seen, "before"));
    EXPECT_EQ(at(seen, "after frame"), at(seen, "before frame"));
}

TEST_F(X11Window, WithAWindowManagerFullScreenIsTheDesktopsOwnAndGivesTheWindowBack) {
    // ctest runs this a second time with a window manager (openbox) on the X server; without one it has
    // nothing to show.
    if (!std::getenv("TORVANE_WINDOW_MANAGER")) GTEST_SKIP() << "no window manager on this X server";
    // The window manager may still be starting: the switch comes once it is there (at most 2 s on).
    const Seen seen = run(data, 240, false, [](int frame, SDL_Window* w, Seen& s) {
        static int from = 0;
        if (!from && frame < 120 && tv::sdl::windowManagerDoesFullscreen(w)) from = frame + 20;
        if (!from) return;
        if (frame == from) look(w, s, "before");
        if (frame == from + 1) press(w, SDLK_F11);
        if (frame == from + 40) {
            look(w, s, "full");
            s["full flags"] =
                (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP
                    ? "desktop full screen"
                    : "no full screen flag";
        }
        if (frame == from + 41) press(w, SDLK_F11);
        if (frame == from + 90) look(w, s, "after");
    });
    EXPECT_EQ(at(seen, "full"), str(display));
    EXPECT_EQ(at(seen, "full frame"), std::to_string(display.w) + " " + std::to_string(display.h));
    EXPECT_EQ(at(seen, "full flags"), "desktop full screen");
    EXPECT_EQ(at(seen, "after"), at(seen, "before"));
    EXPECT_EQ(at(seen, "after frame"), at(seen, "before frame"));
}

TEST_F(X11Window, TheLastWindowComesBackWithItsPlaceSizeAndFullScreenInsideTheScreen) {
    // The player moves and sizes the window, then closes the game.
    Seen seen = run(data, 40, false, [](int frame, SDL_Window* w, Seen&) {
        if (frame == 3) {
            SDL_SetWindowPosition(w, 100, 50);
            SDL_SetWindowSize(w, 420, 600);
        }
    });
    ASSERT_FALSE(seen.count("failed"));
    {
        tv::SettingsStore store(data / "settings.db");
        const std::optional<tv::sdl::WindowMemory> m = tv::sdl::readWindowMemory(store);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->rect, (WindowRect{100, 50, 420, 600}));
        EXPECT_FALSE(m->fullscreen);
    }
    seen = run(data, 22, false, [](int frame, SDL_Window* w, Seen& s) {
        if (frame == 20) look(w, s, "again");
    });
    EXPECT_EQ(at(seen, "again"), "100 50 420 600");
    EXPECT_EQ(at(seen, "again frame"), "420 600");

    // A place off the screen (a display since unplugged) comes back inside the screen.
    {
        tv::SettingsStore store(data / "settings.db");
        tv::sdl::writeWindowMemory(store, {{3000, 2000, 420, 600}, false});
        ASSERT_TRUE(store.flush());
    }
    seen = run(data, 22, false, [](int frame, SDL_Window* w, Seen& s) {
        if (frame == 20) look(w, s, "clamped");
    });
    EXPECT_EQ(at(seen, "clamped"), str({usable.x + usable.w - 420, usable.y + usable.h - 600, 420, 600}));

    // A window from a larger screen (1920 x 1200) comes back no larger than this one and inside it.
    {
        tv::SettingsStore store(data / "settings.db");
        tv::sdl::writeWindowMemory(store, {{300, 150, 1800, 1100}, false});
        ASSERT_TRUE(store.flush());
    }
    seen = run(data, 22, false, [](int frame, SDL_Window* w, Seen& s) {
        if (frame == 20) look(w, s, "larger");
    });
    EXPECT_EQ(at(seen, "larger"), str(usable));
    EXPECT_EQ(at(seen, "larger frame"), std::to_string(usable.w) + " " + std::to_string(usable.h));
    // Back to the window of before for the full screen's run.
    {
        tv::SettingsStore store(data / "settings.db");
        tv::sdl::writeWindowMemory(store, {{3000, 2000, 420, 600}, false});
        ASSERT_TRUE(store.flush());
    }

    // Closed in full screen, the game opens in full screen, and leaves it for the window it was.
    seen = run(data, 40, false, [](int frame, SDL_Window* w, Seen&) {
        if (frame == 3) press(w, SDLK_F11);
    });
    {
        tv::SettingsStore store(data / "settings.db");
        ASSERT_TRUE(tv::sdl::readWindowMemory(store));
        EXPECT_TRUE(tv::sdl::readWindowMemory(store)->fullscreen);
    }
    seen = run(data, 70, false, [](int frame, SDL_Window* w, Seen& s) {
        if (frame == 20) look(w, s, "opened");
        if (frame == 21) press(w, SDLK_F11);
        if (frame == 60) look(w, s, "left");
    });
    EXPECT_EQ(at(seen, "opened"), str(display));
    EXPECT_EQ(at(seen, "left"), str({usable.x + usable.w - 420, usable.y + usable.h - 600, 420, 600}));
}

// Xlib's macros (None, Status, ...) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

/// What the X server shows in the window, as RGB rows bottom to top (as frames are read).
std::vector<std::uint8_t> shownPixels(SDL_Window* window, int w, int h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::vector<std::uint8_t> rgb;
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return rgb;
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return rgb;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>((p & image->red_mask) >> 16),
                                   static_cast<std::uint8_t>((p & image->green_mask) >> 8),
                                   static_cast<std::uint8_t>(p & image->blue_mask)});
        }
    XDestroyImage(image);
    return rgb;
}

std::vector<std::uint8_t> rgbOf(const tv::Texture2D& t) {
    std::vector<std::uint8_t> rgb;
    for (size_t i = 0; i < t.data().size(); i += 4)
        rgb.insert(rgb.end(), {t.data()[i], t.data()[i + 1], t.data()[i + 2]});
    return rgb;
}

/// In a child process: SDL's video, a w x h window and its renderer (drawing on a render thread of its own
/// with `renderThread`, as the game's window does). 0, else 10 when the video doesn't start and 11 when
/// no window or renderer is made.
int openWindowWithRenderer(int w, int h, bool renderThread, SDL_Window*& window,
                           std::unique_ptr<tv::RenderDevice>& renderer) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 10;
    tv::gl::requestWindowAttributes();
    window = SDL_CreateWindow("Torvane", 0, 0, w, h, SDL_WINDOW_OPENGL);
    std::string error;
    renderer = window ? tv::gl::createWindowRenderer(window, &error, renderThread) : nullptr;
    return renderer ? 0 : 11;
}

/// In a child process: a window renderer (drawing on the calling thread, or on its render thread as the
/// game's window does) draws a frame whose left half is red and right half blue, at the window's size and
/// at half of it, and what the window shows is compared with the frame. Exit status 0 when it matches; else
/// the number of the check that failed.
int drawAndLookAtTheWindow(bool renderThread) {
    constexpr int kW = 64, kH = 48;
    SDL_Window* window = nullptr;
    std::unique_ptr<tv::RenderDevice> renderer;
    if (int failed = openWindowWithRenderer(kW, kH, renderThread, window, renderer)) return failed;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (dw != kW || dh != kH) return 12;
    tv::Engine engine;
    engine.setRenderDevice(renderer.get());
    auto& camera = tv::GameObject::create("Camera");
    camera.transform().setPosition({0, 0, 5});
    camera.addComponent<tv::Camera>().background = {0.1f, 0.3f, 0.9f, 1};
    auto quad = std::make_shared<tv::Mesh>();
    quad->positions = {{-20, -20, 0}, {0, -20, 0}, {0, 20, 0}, {-20, 20, 0}};
    quad->normals.assign(4, {0, 0, 1});
    quad->indices = {0, 1, 2, 2, 3, 0};
    auto& left = tv::GameObject::create("Left");
    left.addComponent<tv::MeshFilter>().mesh = quad;
    auto& r = left.addComponent<tv::MeshRenderer>();
    r.material = std::make_shared<tv::Material>("red", tv::Shading::Unlit);
    r.material->setColor({1, 0, 0, 1});

    // A few frames, so that the window is on the screen by the last.
    engine.setScreenSize(kW, kH);
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        engine.frame(1.0f / 60, tv::InputState{});
        SDL_Delay(20);
    }
    // Once the window shows, a render thread draws and presents; reading the frame waits for it.
    if (static_cast<tv::gl::GlRenderer&>(*renderer).renderThreadRunning() != renderThread) return 15;
    auto drawn = renderer->readPixels();
    if (!drawn || drawn->width() != kW) return 13;
    const auto frame = rgbOf(*drawn);
    if (frame[0] != 255 || frame[frame.size() - 1] < 200) return 14; // red on the left, blue on the right
    if (auto shown = shownPixels(window, kW, kH); shown != frame) {
        for (size_t i = 0; i < shown.size(); i += 3)
            if (shown[i] != frame[i] || shown[i + 1] != frame[i + 1] || shown[i + 2] != frame[i + 2]) {
                fprintf(stderr, "DIFF at %zu: shown %d %d %d frame %d %d %d\n", i / 3, shown[i], shown[i + 1],
                        shown[i + 2], frame[i], frame[i + 1], frame[i + 2]);
                break;
            }
        return 1;
    }

    // A frame of half the window's size fills the window, each pixel spread over two by two.
    engine.setScreenSize(kW / 2, kH / 2);
    for (int i = 0; i < 3; ++i) {
        SDL_PumpEvents();
        engine.frame(1.0f / 60, tv::InputState{});
        SDL_Delay(20);
    }
    renderer->readPixels();
    const auto scaled = shownPixels(window, kW, kH);
    auto at = [&](int x, int y, int c) { return scaled[(static_cast<size_t>(y) * kW + x) * 3 + c]; };
    for (int y : {0, kH / 2, kH - 1}) {
        if (at(0, y, 0) != 255 || at(kW / 2 - 3, y, 0) != 255 || at(kW / 2 - 3, y, 2) != 0) return 2;
        if (at(kW / 2 + 2, y, 0) != frame[kW * 3 - 3] || at(kW - 1, y, 2) != frame[kW * 3 - 1]) return 3;
    }
    engine.setRenderDevice(nullptr);
    return 0;
}

/// Keeps the last frame shown while `hold` is set, as the main scene's warm-up pass does.
struct HoldFrame : tv::Component {
    static inline bool hold = false;
    void update() override {
        if (hold) tv::Screen::keepShowingLastFrame();
    }
};

/// In a child process: a window renderer (drawing on a thread of its own once the window shows, with
/// `renderThread`) gets a frame that keeps the last one shown, with a gem on the right beside the red quad
/// on the left, then frames with the quad alone. Exit status 0 when the held frame is not drawn, the next
/// frame shown draws only what it shows (the window shows it, gem-less), and the gem's program is made
/// before the frame after it, which still shows no gem; else the number of the check that failed.
int holdAFrameWithMore(bool renderThread) {
    constexpr int kW = 64, kH = 48;
    SDL_Window* window = nullptr;
    std::unique_ptr<tv::RenderDevice> renderer;
    if (int failed = openWindowWithRenderer(kW, kH, renderThread, window, renderer)) return failed;
    auto* gl = dynamic_cast<tv::gl::GlRenderer*>(renderer.get());
    if (!gl) return 11;
    tv::Engine engine;
    engine.setRenderDevice(renderer.get());
    engine.setScreenSize(kW, kH);
    auto& camera = tv::GameObject::create("Camera");
    camera.transform().setPosition({0, 0, 5});
    camera.addComponent<tv::Camera>().background = {0.1f, 0.3f, 0.9f, 1};
    camera.addComponent<HoldFrame>();
    auto quad = [](float x0, float x1) {
        auto m = std::make_shared<tv::Mesh>();
        m->positions = {{x0, -20, 0}, {x1, -20, 0}, {x1, 20, 0}, {x0, 20, 0}};
        m->normals.assign(4, {0, 0, 1});
        m->indices = {0, 1, 2, 2, 3, 0};
        return m;
    };
    auto place = [&](const char* name, float x0, float x1, tv::Shading shading) -> tv::GameObject& {
        auto& g = tv::GameObject::create(name);
        g.addComponent<tv::MeshFilter>().mesh = quad(x0, x1);
        auto& r = g.addComponent<tv::MeshRenderer>();
        r.material = std::make_shared<tv::Material>(name, shading);
        r.material->setColor({1, 0, 0, 1});
        return g;
    };
    place("Quad", -20, 0, tv::Shading::Unlit);
    tv::GameObject& gem = place("Gem", 0.5f, 20, tv::Shading::Gem);
    auto frame = [&] {
        SDL_PumpEvents();
        engine.frame(1.0f / 60, tv::InputState{});
        gl->finish(); // the frame drawn, on whichever thread draws
    };

    HoldFrame::hold = true;
    frame();
    if (gl->stats().programs != 0) return 1; // the held frame was drawn
    HoldFrame::hold = false;
    gem.setActive(false);
    frame();
    // The frame shown makes its own program (and, once shown, the ones most scenes need), not the gem's:
    // that one comes with the held frame, before the next frame.
    const int shownPrograms = gl->stats().programs;
    SDL_Delay(20);
    auto drawn = renderer->readPixels();
    if (!drawn || drawn->width() != kW) return 12;
    const auto shown = rgbOf(*drawn);
    // Red on the left, the background on the right.
    const size_t right = (static_cast<size_t>(kH / 2) * kW + kW - 4) * 3;
    if (shown[0] != 255 || shown[right] > 60 || shown[right + 2] < 200) return 2;
    if (shownPixels(window, kW, kH) != shown) return 3;
    frame();
    if (gl->stats().programs != shownPrograms + 1) return 4;
    SDL_Delay(20);
    drawn = renderer->readPixels();
    if (!drawn || rgbOf(*drawn) != shown || shownPixels(window, kW, kH) != shown) return 5;
    engine.setRenderDevice(nullptr);
    return 0;
}

} // namespace

TEST_F(X11Window, AHeldFrameIsDrawnOffTheScreenAfterTheNextFrameShown) {
    for (const bool renderThread : {false, true}) {
        SCOPED_TRACE(renderThread ? "with a render thread" : "drawn on the game's thread");
        const pid_t pid = fork();
        if (pid == 0) _exit(holdAFrameWithMore(renderThread));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        const char* what[] = {"",
                              "the held frame was drawn",
                              "the frame shown is not the red quad on the background",
                              "the window shows another picture than the frame",
                              "the gem's program was not made between the frame shown and the next",
                              "the frame after shows what the held frame had on"};
        const int code = WEXITSTATUS(status);
        EXPECT_EQ(code, 0) << (code > 0 && code < 6 ? what[code] : "the window or the renderer did not start")
                           << " (" << code << ")";
    }
}

TEST_F(X11Window, TheWindowShowsTheFrameAsDrawnAndScaledToItsSize) {
    for (bool renderThread : {false, true}) {
        const pid_t pid = fork();
        if (pid == 0) _exit(drawAndLookAtTheWindow(renderThread));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        const char* what[] = {"", "the window shows another picture than the frame",
                              "the scaled frame's left half is not red in the window",
                              "the scaled frame's right half is not its background in the window"};
        const int code = WEXITSTATUS(status);
        EXPECT_EQ(code, 0) << (code > 0 && code < 4 ? what[code]
                               : code == 15         ? "the render thread did not start once the window showed"
                                                    : "the window or the renderer did not start")
                           << " (" << code << ", render thread " << renderThread << ")";
    }
}
