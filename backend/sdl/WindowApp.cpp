// The window's frame loop: events to input and notifications, one engine frame, present, wait.
#include "backend/sdl/WindowApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "backend/gl/FontFiles.h"
#include "backend/gl/Renderer.h"
#include "backend/sdl/DesktopSystem.h"
#include "backend/sdl/EventInput.h"
#include "backend/sdl/FrameLimiter.h"
#include "backend/sdl/MixerAudio.h"
#include "backend/sdl/WindowPlacement.h"
#include "backend/sdl/WindowScreen.h"
#include "platform/log.h"

namespace tv::sdl {

namespace {

/// A stall (the window dragged, a debugger stop) must not become one giant step of the game.
constexpr float kMaxDeltaTime = 0.25f;
/// The window opens with its first presented frame, or after this many frames at the latest.
constexpr int kFramesBeforeShowing = 10;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* clearer = nullptr;
    ~Window() {
        if (clearer) SDL_DestroyRenderer(clearer);
        if (window) SDL_DestroyWindow(window);
    }
};

/// The pixels the frame is drawn at: the OpenGL drawable's, which is the window's size times the
/// display's content scale on high-DPI screens.
void drawableSize(SDL_Window* w, int& pw, int& ph) {
    SDL_GL_GetDrawableSize(w, &pw, &ph);
    if (pw <= 0 || ph <= 0) SDL_GetWindowSizeInPixels(w, &pw, &ph);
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

/// Touches stay touches and the mouse stays the mouse: SDL makes up neither from the other. Starts SDL's
/// events, timers and video (the window class from the options); false (with the reason logged) when the
/// window system or no display starts.
bool startSdl(const WindowOptions& options) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL reads the window class from the environment when the video system starts.
    if (!options.appId.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", options.appId.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.appId.c_str(), 0);
    }
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::error(std::string("Couldn't start the window system: ") + SDL_GetError());
        return false;
    }
    if (std::string why = startVideo(); !why.empty()) {
        Log::error("Couldn't open a window: " + why);
        SDL_Quit();
        return false;
    }
    return true;
}

/// Controllers are welcome but not needed: without the subsystem the game plays on. Started once the window
/// shows its first frame (looking for them can take a while), SDL then tells of every controller connected
/// as if it had just been plugged in.
void startControllers() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::warning(std::string("Game controllers are not available: ") + SDL_GetError());
}

/// Where the window opens: the size the options ask for, else the remembered window, else the first
/// window fitted to the display (all kept on the displays present).
WindowRect openingPlace(const WindowOptions& options, const std::optional<WindowMemory>& memory) {
    const std::optional<WindowRect> r = openingWindow(
        options.width, options.height, memory ? std::optional(memory->rect) : std::nullopt, usableAreas());
    if (r) return *r;
    // No display known: the window system places a window of the asked, the remembered or a phone's size.
    WindowRect size{0, 0, 540, 960};
    if (options.width > 0 && options.height > 0)
        size = {0, 0, options.width, options.height};
    else if (memory)
        size = memory->rect;
    return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, size.w), std::max(1, size.h)};
}

/// Opens the resizable OpenGL window at `place`, with its icon; false (logged) when it can't.
bool openWindow(const WindowOptions& options, const WindowRect& place, Window& win) {
    // Hidden until its first frame is presented (the renderer shows it then), so the desktop never shows
    // an empty window or the start scene's blank frame.
    const Uint32 flags =
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    gl::requestWindowAttributes();
    win.window = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.w, place.h, flags);
    SDL_StartTextInput(); // typed text for the name and server fields
    if (!win.window) {
        Log::error(std::string("Couldn't open the window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(win.window, kMinWindowSide, kMinWindowSide);
    if (options.icon) setIcon(win.window, *options.icon);
    return true;
}

/// The game's renderer for the window; without one the game still runs (and saves) and the window only
/// shows a plain colour, cleared by SDL's own renderer.
std::unique_ptr<RenderDevice> makeRenderer(Window& win) {
    std::string glError;
    // The game's thread steps the game and gathers each frame; a render thread draws and presents it.
    std::unique_ptr<RenderDevice> renderer = gl::createWindowRenderer(win.window, &glError, true);
    if (!renderer) {
        Log::error("The game can't be drawn in this window: " + glError);
        win.clearer = SDL_CreateRenderer(win.window, -1, 0);
        SDL_ShowWindow(win.window);
    }
    return renderer;
}

/// Tells the input (and the session, when there is one) the window's size in points and in pixels;
/// returns the pixels.
std::pair<int, int> updateSizes(SDL_Window* window, EventInput& input, Session* session) {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    drawableSize(window, pw, ph);
    input.setSizes(ww, wh, pw, ph);
    if (session) session->setScreenSize(pw, ph);
    return std::pair{pw, ph};
}

/// The frame loop: the window's events to input and notifications, one engine frame, present, wait.
class FrameLoop {
public:
    FrameLoop(const WindowOptions& options, Window& win, EventInput& input, Session& session,
              MixerAudio& audio, bool fullscreen)
        : options_(options), win_(win), input_(input), session_(session), audio_(audio),
          opened_(windowRect(win.window)), windowed_(opened_) {
        fullscreen_.set(win_.window, fullscreen);
        // Before the game's first frame, where its settings read whether the window is full screen.
        session_.engine().setFullscreen(fullscreen_.on());
    }

    void run() {
        while (running_) {
            pollEvents();
            if (!running_) break;
            followFocus();
            matchFrameToWindow();
            runFrame();
            present();
        }
    }

    /// The window as the store keeps it for the next start: its last place and size as a window, and
    /// whether it is full screen.
    WindowMemory lastWindow() const { return {windowed_, fullscreen_.on()}; }

private:
    /// Hands the window's events to the input; closing the window ends the loop, the full-screen switch
    /// toggles, and the window's size, focus and minimizing are followed.
    void pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running_ = false;
            if (isFullscreenSwitch(e)) {
                if (!e.key.repeat) fullscreen_.set(win_.window, !fullscreen_.on());
                session_.engine().setFullscreen(fullscreen_.on()); // the game's settings keep the choice
                continue;
            }
            if (e.type == SDL_WINDOWEVENT) windowEvent(e.window.event);
            input_.handle(e);
        }
    }

    void windowEvent(Uint8 event) {
        fullscreen_.follow(win_.window);
        session_.engine().setFullscreen(fullscreen_.on());
        switch (event) {
        case SDL_WINDOWEVENT_CLOSE:
            running_ = false;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateSizes(win_.window, input_, &session_);
            if (!fullscreen_.on()) windowed_ = windowRect(win_.window);
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen_.on()) windowed_ = windowRect(win_.window);
            keepFrameOnScreen();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimized_ = false;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            minimized_ = false;
            keepFrameOnScreen();
            break;
        default:
            break;
        }
    }

    /// Once the window manager has framed the window, the window goes where it was opened and the frame
    /// inside the screen too: the title bar of a window placed near the top stays reachable.
    void keepFrameOnScreen() {
        if (!framed_ && !fullscreen_.on()) framed_ = sdl::keepFrameOnScreen(win_.window, opened_);
    }

    /// The game's screen is the drawable's size in every frame, whatever the events said (a window
    /// system that resizes without telling, a switch of full screen).
    void matchFrameToWindow() {
        int pw = 0, ph = 0;
        drawableSize(win_.window, pw, ph);
        if (pw != session_.engine().screenWidth() || ph != session_.engine().screenHeight())
            updateSizes(win_.window, input_, &session_);
    }

    /// The game pauses while the window has no focus or is minimized; touches down then are cancelled.
    void followFocus() {
        bool nowPaused = !focused_ || minimized_;
        if (nowPaused != paused_) {
            paused_ = nowPaused;
            if (paused_) input_.cancelAll();
            session_.engine().pause(paused_);
        }
    }

    /// One engine frame with the time since the last (at most kMaxDeltaTime); the options' frame count
    /// or quit test may end the loop after it.
    void runFrame() {
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last_).count();
        last_ = now;
        if (dt <= 0) dt = 1.0f / 60.0f;
        session_.engine().frame(std::min(dt, kMaxDeltaTime), input_.frameInput());
        ++frames_;
        // Should no frame be presented (a renderer that stopped, a scene that keeps loading), the window
        // still opens.
        if (frames_ >= kFramesBeforeShowing && (SDL_GetWindowFlags(win_.window) & SDL_WINDOW_HIDDEN))
            SDL_ShowWindow(win_.window);
        if (!devicesStarted_ && !(SDL_GetWindowFlags(win_.window) & SDL_WINDOW_HIDDEN)) {
            devicesStarted_ = true;
            startControllers();
            audio_.open();
        }
        if (options_.maxFrames > 0 && frames_ >= options_.maxFrames) running_ = false;
        if (options_.shouldQuit && options_.shouldQuit()) running_ = false;
    }

    /// Shows the frame (the plain colour without a renderer) and waits for the next: with vertical sync
    /// the swap paces the frames; otherwise the limiter does.
    void present() {
        Engine& engine = session_.engine();
        // The game's own switch (its settings screen): the window follows, and the game hears back what
        // the window is (a switch that failed leaves it as it was).
        if (engine.fullscreen() != fullscreen_.on()) fullscreen_.set(win_.window, engine.fullscreen());
        engine.setFullscreen(fullscreen_.on());
        if (engine.vSyncCount() != vsync_) {
            vsync_ = engine.vSyncCount();
            vsyncActive_ =
                win_.clearer && SDL_RenderSetVSync(win_.clearer, vsync_ > 0 ? 1 : 0) == 0 && vsync_ > 0;
        }
        if (win_.clearer) {
            SDL_SetRenderDrawColor(win_.clearer, 26, 26, 31, 255);
            SDL_RenderClear(win_.clearer);
            SDL_RenderPresent(win_.clearer);
        }
        // A frame the window doesn't show (the start scene's, a warm-up pass under the loading cover) is not
        // paced: the frame shown next comes as soon as it is drawn.
        if (vsyncActive_ || (!win_.clearer && !engine.frameForTheScreen()))
            limiter_.reset();
        else
            limiter_.wait(engine.targetFrameRate());
    }

    const WindowOptions& options_;
    Window& win_;
    EventInput& input_;
    Session& session_;
    MixerAudio& audio_;
    Fullscreen fullscreen_;
    WindowRect opened_;   ///< the place and size the window opened at
    WindowRect windowed_; ///< the last place and size as a window (not full screen)
    bool framed_ = false; ///< the window's frame has been kept inside the screen
    FrameLimiter limiter_;
    bool focused_ = true, minimized_ = false, paused_ = false;
    int vsync_ = -1;
    bool vsyncActive_ = false; // the swap really waits for the vertical blank
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    bool running_ = true;
    int frames_ = 0;
    /// The controllers and the audio output start once the window shows its first frame.
    bool devicesStarted_ = false;
};

} // namespace

int runWindowApp(const WindowOptions& options, SessionSetup setup) {
    if (!startSdl(options)) return 1;
    // The fonts' configuration is read, and the caller's work done, while the window and the driver start.
    gl::prepareFontFiles();
    if (options.prepare) options.prepare();
    {
        // The store first: the last window's place, size and full screen come from it.
        Session session(std::move(setup));
        session.openStore();
        const std::optional<WindowMemory> memory = readWindowMemory(session.store());
        Window win;
        if (!openWindow(options, openingPlace(options, memory), win)) {
            SDL_Quit();
            return 1;
        }
        std::unique_ptr<RenderDevice> renderer = makeRenderer(win);
        EventInput input;
        updateSizes(win.window, input, &session);

        MixerAudio audio(false); // opened with the controllers, once the first frame shows
        DesktopSystem system;
        session.setDevices(renderer.get(), &audio, &system);
        session.start();
        FrameLoop loop(options, win, input, session, audio,
                       options.fullscreen || (memory && memory->fullscreen));
        loop.run();
        writeWindowMemory(session.store(), loop.lastWindow());
        session.stop();   // flushes the store
        renderer.reset(); // before its window
    }
    SDL_Quit();
    return 0;
}

int runWindowViewer(const WindowOptions& options,
                    const std::function<void(RenderDevice* renderer, const Pacer& pace)>& body) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::error(std::string("Couldn't start the window system: ") + SDL_GetError());
        return 1;
    }
    int status = 0;
    {
        Window win;
        gl::requestWindowAttributes();
        win.window =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, options.width), std::max(1, options.height), SDL_WINDOW_OPENGL);
        std::string glError;
        std::unique_ptr<RenderDevice> renderer =
            win.window ? gl::createWindowRenderer(win.window, &glError) : nullptr;
        if (!renderer) {
            Log::error(std::string("Couldn't open the replay window: ") +
                       (win.window ? glError : std::string(SDL_GetError())));
            status = 1;
        } else {
            bool open = true;
            auto last = std::chrono::steady_clock::now();
            Pacer pace = [&](float dt) {
                SDL_Event e;
                while (SDL_PollEvent(&e))
                    if (e.type == SDL_QUIT ||
                        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
                        (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
                        open = false;
                const auto due = last + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(dt));
                std::this_thread::sleep_until(due);
                last = std::max(due, std::chrono::steady_clock::now() - std::chrono::milliseconds(100));
                return open;
            };
            body(renderer.get(), pace);
            renderer.reset(); // before its window
        }
    }
    SDL_Quit();
    return status;
}

} // namespace tv::sdl
