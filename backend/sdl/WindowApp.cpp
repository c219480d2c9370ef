// The window's frame loop: events to input and notifications, one engine frame, present, wait.
#include "backend/sdl/WindowApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "backend/gl/Renderer.h"
#include "backend/sdl/DesktopSystem.h"
#include "backend/sdl/EventInput.h"
#include "backend/sdl/FrameLimiter.h"
#include "backend/sdl/MixerAudio.h"
#include "platform/log.h"

namespace tv::sdl {

namespace {

/// A stall (the window dragged, a debugger stop) must not become one giant step of the game.
constexpr float kMaxDeltaTime = 0.25f;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* clearer = nullptr;
    ~Window() {
        if (clearer) SDL_DestroyRenderer(clearer);
        if (window) SDL_DestroyWindow(window);
    }
};

void drawableSize(SDL_Window* w, int& pw, int& ph) {
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    if (pw <= 0 || ph <= 0) SDL_GetWindowSize(w, &pw, &ph);
}

void setIcon(SDL_Window* w, const Texture2D& icon) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, icon.width(), icon.height(), 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    // Textures keep their rows bottom to top, surfaces top to bottom.
    const auto& rgba = icon.data();
    const size_t row = static_cast<size_t>(icon.width()) * 4;
    for (int y = 0; y < icon.height(); ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) +
                        static_cast<size_t>(y) * static_cast<size_t>(s->pitch),
                    rgba.data() + static_cast<size_t>(icon.height() - 1 - y) * row, row);
    SDL_SetWindowIcon(w, s);
    SDL_FreeSurface(s);
}

/// F11, or Alt with Enter: the desktop's full-screen switch.
bool isFullscreenSwitch(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN) return false;
    const SDL_Keycode k = e.key.keysym.sym;
    const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    return k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER));
}

void toggleFullscreen(SDL_Window* w) {
    const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::warning(std::string("Couldn't switch full screen: ") + SDL_GetError());
}

/// Starts SDL's video on a display. SDL falls back to its offscreen driver when no display can be reached,
/// and a game that runs there is a window nobody sees: unless a driver was asked for by name
/// (SDL_VIDEODRIVER), only the drivers that show something on a screen are tried, in SDL's order.
/// Returns an error text, empty on success.
std::string startVideo() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return {};
        return std::string("the video driver '") + asked + "' couldn't start: " + SDL_GetError();
    }
    std::string why;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue; // nothing on a screen
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return {};
        why += (why.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return "no display can be reached (" + (why.empty() ? std::string("no video driver") : why) + ")";
}

} // namespace

int runWindowApp(const WindowOptions& options, SessionSetup setup) {
    // Touches stay touches and the mouse stays the mouse: SDL makes up neither from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::error(std::string("Couldn't start the window system: ") + SDL_GetError());
        return 1;
    }
    if (std::string why = startVideo(); !why.empty()) {
        Log::error("Couldn't open a window: " + why);
        SDL_Quit();
        return 1;
    }
    {
        Window win;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        gl::requestWindowAttributes();
        win.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(1, options.width), std::max(1, options.height), flags);
        if (!win.window) {
            Log::error(std::string("Couldn't open the window: ") + SDL_GetError());
            SDL_Quit();
            return 1;
        }
        if (options.icon) setIcon(win.window, *options.icon);
        std::string glError;
        std::unique_ptr<RenderDevice> renderer = gl::createWindowRenderer(win.window, &glError);
        if (!renderer) {
            // The game still runs (and saves); the window only shows a plain colour.
            Log::error("The game can't be drawn in this window: " + glError);
            win.clearer = SDL_CreateRenderer(win.window, -1, 0);
        }

        EventInput input;
        auto updateSizes = [&](Session* session) {
            int ww = 0, wh = 0, pw = 0, ph = 0;
            SDL_GetWindowSize(win.window, &ww, &wh);
            drawableSize(win.window, pw, ph);
            input.setSizes(ww, wh, pw, ph);
            if (session) session->setScreenSize(pw, ph);
            return std::pair{pw, ph};
        };
        auto [pw, ph] = updateSizes(nullptr);
        setup.width = pw;
        setup.height = ph;

        MixerAudio audio;
        DesktopSystem system;
        Session session(std::move(setup));
        session.setDevices(renderer.get(), &audio, &system);
        session.start();

        FrameLimiter limiter;
        bool focused = true, minimized = false, paused = false;
        int vsync = -1;
        bool vsyncActive = false; // the swap really waits for the vertical blank
        auto last = std::chrono::steady_clock::now();
        bool running = true;
        int frames = 0;
        while (running) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) running = false;
                if (isFullscreenSwitch(e)) {
                    if (!e.key.repeat) toggleFullscreen(win.window);
                    continue;
                }
                if (e.type == SDL_WINDOWEVENT) {
                    switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        running = false;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        updateSizes(&session);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimized = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimized = false;
                        break;
                    default:
                        break;
                    }
                }
                input.handle(e);
            }
            if (!running) break;
            bool nowPaused = !focused || minimized;
            if (nowPaused != paused) {
                paused = nowPaused;
                if (paused) input.cancelAll();
                session.engine().pause(paused);
            }

            auto now = std::chrono::steady_clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (dt <= 0) dt = 1.0f / 60.0f;
            session.engine().frame(std::min(dt, kMaxDeltaTime), input.frameInput());
            ++frames;
            if (options.maxFrames > 0 && frames >= options.maxFrames) running = false;
            if (options.shouldQuit && options.shouldQuit()) running = false;

            Engine& engine = session.engine();
            if (engine.vSyncCount() != vsync) {
                vsync = engine.vSyncCount();
                vsyncActive =
                    win.clearer && SDL_RenderSetVSync(win.clearer, vsync > 0 ? 1 : 0) == 0 && vsync > 0;
            }
            if (win.clearer) {
                SDL_SetRenderDrawColor(win.clearer, 26, 26, 31, 255);
                SDL_RenderClear(win.clearer);
                SDL_RenderPresent(win.clearer);
            }
            // With vertical sync the swap paces the frames; otherwise the limiter does.
            if (vsyncActive)
                limiter.reset();
            else
                limiter.wait(engine.targetFrameRate());
        }
        session.stop();
        renderer.reset(); // before its window
    }
    SDL_Quit();
    return 0;
}

} // namespace tv::sdl
