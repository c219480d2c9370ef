// The browser edition's program: the game on the page's canvas, in real time on the browser's animation
// frames. Its records live in an IndexedDB-backed folder per edition; the page's test surface
// (window.torvane, in web/shell.html) calls the functions exported at the end.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "backend/gl/Renderer.h"
#include "backend/headless/Driver.h"
#include "backend/headless/Session.h"
#include "backend/sdl/EventInput.h"
#include "backend/sdl/MixerAudio.h"
#include "backend/web/PageInput.h"
#include "backend/web/PageText.h"
#include "backend/web/WebSystem.h"
#include "engine/Engine.h"
#include "platform/log.h"
#include "platform/social.h"
#include "report/Report.h"
#include "scene/Scenes.h"
#include "services/MyNameEntry.h"

#ifndef TORVANE_EDITION
#define TORVANE_EDITION "pro"
#endif

namespace {

constexpr const char* kEdition = TORVANE_EDITION;
/// A stall (a hidden tab, a slow frame) must not become one giant step of the game.
constexpr float kMaxDeltaTime = 0.25f;
/// How much sooner than the frame cap's interval an animation frame may come and still be drawn.
constexpr double kCapSlackMs = 1.5;

struct Page {
    SDL_Window* window = nullptr;
    std::unique_ptr<tv::RenderDevice> renderer;
    tv::sdl::EventInput input;
    std::unique_ptr<tv::sdl::MixerAudio> audio;
    tv::web::WebSystem system;
    std::unique_ptr<tv::Session> session;
    double lastMs = 0;
    bool hidden = false;
    /// The page shown full screen, as the browser last said, and as the game last asked.
    bool fullscreen = false, fullscreenAsked = false;
    /// When the frame cap lets the next frame be drawn (the page's clock, milliseconds).
    double capDueMs = 0;
    bool announcedReady = false;
    /// While a script runs, it steps the game; the animation frames leave it alone.
    bool scripted = false;
    std::string report;
    // A script being run by window.torvane.run.
    std::istringstream scriptText;
    std::ostringstream scriptOut, scriptErr;
    std::unique_ptr<tv::headless::Driver> driver;
    std::string scriptResult;
};

Page* gPage = nullptr;

/// The canvas's size in CSS pixels and in drawing-buffer pixels (CSS times the device pixel ratio).
void canvasSizes(int& cssW, int& cssH, int& pxW, int& pxH) {
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const double ratio = emscripten_get_device_pixel_ratio();
    cssW = std::max(1, static_cast<int>(w));
    cssH = std::max(1, static_cast<int>(h));
    pxW = std::max(1, static_cast<int>(w * ratio + 0.5));
    pxH = std::max(1, static_cast<int>(h * ratio + 0.5));
}

/// Keeps the drawing buffer at the canvas's size in device pixels, and the game's screen with it.
void fitCanvas(Page& p) {
    int cssW = 0, cssH = 0, pxW = 0, pxH = 0;
    canvasSizes(cssW, cssH, pxW, pxH);
    int curW = 0, curH = 0;
    emscripten_get_canvas_element_size("#canvas", &curW, &curH);
    if (curW != pxW || curH != pxH) emscripten_set_canvas_element_size("#canvas", pxW, pxH);
    // SDL reports events in CSS pixels of the canvas; the game's screen is in drawing-buffer pixels.
    p.input.setSizes(cssW, cssH, pxW, pxH);
    if (p.session && p.session->started()) {
        tv::Engine& e = p.session->engine();
        if (e.screenWidth() != pxW || e.screenHeight() != pxH) p.session->setScreenSize(pxW, pxH);
    }
}

void setPaused(Page& p, bool paused) {
    if (paused == p.hidden) return;
    p.hidden = paused;
    if (!p.session || !p.session->started()) return;
    if (paused) p.input.cancelAll();
    // The game saves its records on pause; the folder is written to IndexedDB right after.
    p.session->engine().pause(paused);
    if (paused) tv::web::syncStorage();
}

// The page full screen through the browser's Fullscreen API. A request made without a recent touch or
// click of the player's is refused by the browser; the refusal is kept for the next frame to read.
// clang-format off
EM_JS(int, page_is_fullscreen, (), {
    return (document.fullscreenElement || document.webkitFullscreenElement) ? 1 : 0;
});
EM_JS(void, page_ask_fullscreen, (int on), {
    var root = document.documentElement;
    var refused = function() { Module.torvaneFullscreenRefused = 1; };
    try {
        if (on) {
            var ask = root.requestFullscreen || root.webkitRequestFullscreen;
            var asked = ask ? ask.call(root) : null;
            if (!ask) refused();
            else if (asked && asked.catch) asked.catch(refused);
        } else if (document.fullscreenElement || document.webkitFullscreenElement) {
            var leave = document.exitFullscreen || document.webkitExitFullscreen;
            var left = leave ? leave.call(document) : null;
            if (left && left.catch) left.catch(refused);
        }
    } catch (e) {
        refused();
    }
});
EM_JS(int, page_fullscreen_refused, (), {
    var refused = Module.torvaneFullscreenRefused ? 1 : 0;
    Module.torvaneFullscreenRefused = 0;
    return refused;
});
// clang-format on

/// Before a frame: a switch the browser made (the player's Escape, or a request granted or refused) is
/// the game's to show.
void followFullscreen(Page& p) {
    tv::Engine& engine = p.session->engine();
    const bool shown = page_is_fullscreen() != 0;
    if (shown != p.fullscreen || page_fullscreen_refused()) {
        p.fullscreen = p.fullscreenAsked = shown;
        engine.setFullscreen(shown);
    }
}

/// After a frame: the game's FULL SCREEN switch asks the browser.
void askFullscreen(Page& p) {
    const bool wanted = p.session->engine().fullscreen();
    if (wanted == p.fullscreenAsked) return;
    p.fullscreenAsked = wanted;
    page_ask_fullscreen(wanted ? 1 : 0);
}

void pollEvents(Page& p) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        p.input.handle(e);
}

/// Says once that the intro is on the screen: tests wait for this title.
void announceReady(Page& p) {
    if (p.announcedReady) return;
    const nlohmann::json report = torvane::buildReport();
    const auto manager = report.find("MyGameManager");
    if (manager != report.end() && manager->value("myGameStatus", "") == "Intro") {
        p.announcedReady = true;
        emscripten_set_window_title("torvane: ready");
    }
}

void animationFrame() {
    Page& p = *gPage;
    if (!p.session || !p.session->started() || p.scripted) return;
    fitCanvas(p);
    pollEvents(p);
    const double now = emscripten_get_now();
    // The frame cap: an animation frame before the next frame is due is left out (a little early still
    // counts, as the display's refresh wavers); frames fall due at the cap's rate on average, so a cap
    // of 60 on a 90 Hz display draws two refreshes of three.
    if (const int cap = p.session->engine().targetFrameRate(); cap > 0 && !p.hidden) {
        if (now < p.capDueMs - kCapSlackMs) return;
        const double interval = 1000.0 / cap;
        p.capDueMs = now - p.capDueMs > interval ? now + interval : p.capDueMs + interval;
    }
    float dt = static_cast<float>((now - p.lastMs) / 1000.0);
    p.lastMs = now;
    if (p.hidden) return;
    if (dt <= 0) dt = 1.0f / 60.0f;
    followFullscreen(p);
    p.session->engine().frame(std::min(dt, kMaxDeltaTime), p.input.frameInput());
    askFullscreen(p);
    announceReady(p);
    tv::web::wantText(MyNameEntry::MyIsShown());
    tv::web::syncStorageIfChanged();
}

/// The leaderboard server the page's address names (`?server=URL`, and `player=NAME` as the name to
/// register with it), as the desktop's --server and --player: it serves for this run, else the one
/// chosen on the settings screen. An address or name with a problem is left out (logged).
void configureServerFromAddress() {
    std::string server = tv::web::pageParameter("server");
    std::string player = tv::web::pageParameter("player");
    if (const std::string problem = tv::social::serverUrlProblem(server); !problem.empty()) {
        tv::Log::warning("The page's server parameter is not used: " + problem);
        server.clear();
    }
    if (!player.empty()) {
        if (const std::string problem = tv::social::playerNameProblem(player); !problem.empty()) {
            tv::Log::warning("The page's player parameter is not used: " + problem);
            player.clear();
        }
    }
    tv::social::configureServer(std::move(server), std::move(player));
}

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    setPaused(*gPage, e->hidden != 0);
    return EM_FALSE;
}

/// Starts the game once the stored records have been read from IndexedDB.
void startGame() {
    Page& p = *gPage;
    fitCanvas(p);
    int cssW = 0, cssH = 0, pxW = 0, pxH = 0;
    canvasSizes(cssW, cssH, pxW, pxH);
    tv::SessionSetup setup;
    setup.dataFolder = tv::web::dataFolder(kEdition);
    tv::AppInfo::setDataFolder(setup.dataFolder);
    setup.seed = 1;
    setup.width = pxW;
    setup.height = pxH;
    const torvane::Edition edition =
        std::string(kEdition) == "designer" ? torvane::Edition::Designer : torvane::Edition::Pro;
    setup.startScenes = [edition] {
        torvane::registerScenes({edition});
        tv::Engine::current().loadSceneNow(torvane::startSceneName());
    };
    configureServerFromAddress();
    p.session = std::make_unique<tv::Session>(std::move(setup));
    p.session->setDevices(p.renderer.get(), p.audio.get(), &p.system);
    p.session->start();
    p.lastMs = emscripten_get_now();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilityChanged);
}

} // namespace

int main() {
    static Page page;
    gPage = &page;
    // Touches stay touches and the mouse stays the mouse: SDL makes up neither from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        tv::Log::error(std::string("The page could not start SDL: ") + SDL_GetError());
        return 1;
    }
    SDL_InitSubSystem(SDL_INIT_AUDIO); // without sound the game still plays
    int cssW = 0, cssH = 0, pxW = 0, pxH = 0;
    canvasSizes(cssW, cssH, pxW, pxH);
    tv::gl::requestWindowAttributes();
    page.window = SDL_CreateWindow("Torvane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, cssW, cssH,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!page.window) {
        tv::Log::error(std::string("The page could not make its canvas window: ") + SDL_GetError());
        return 1;
    }
    std::string error;
    page.renderer = tv::gl::createWindowRenderer(page.window, &error);
    if (!page.renderer) tv::Log::error("The game can't be drawn on this page: " + error);
    page.audio = std::make_unique<tv::sdl::MixerAudio>();
    tv::web::mountStorage(kEdition, startGame);
    emscripten_set_main_loop(animationFrame, 0, 0);
    return 0;
}

// The page's test surface (see web/shell.html).
extern "C" {

/// Starts running a script of the driver's language on the page's game: 0 when it runs, else the exit
/// status, with the message in torvane_script_errors(). With `direct`, the script's input reaches the game
/// as the driver makes it (as `torvane sim` gives it), not through the browser's events: the same script
/// then gives the same run as the desktop build's driver.
EMSCRIPTEN_KEEPALIVE int torvane_script_begin(const char* text, int direct) {
    Page& p = *gPage;
    if (!p.session || !p.session->started()) {
        p.scriptErr.str("the game has not started yet (wait for the title \"torvane: ready\")\n");
        return tv::headless::kExitFailure;
    }
    if (p.driver) {
        p.scriptErr.str("a script is already running\n");
        return tv::headless::kExitFailure;
    }
    p.scriptText.str(text ? text : "");
    p.scriptText.clear();
    p.scriptOut.str("");
    p.scriptErr.str("");
    tv::Engine& e = p.session->engine();
    tv::headless::DriverOptions options;
    options.dataFolder = p.session->setup().dataFolder;
    options.width = e.screenWidth();
    options.height = e.screenHeight();
    tv::headless::DriverHooks hooks;
    hooks.report = [] {
        return torvane::buildReport().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
    hooks.deliverInput = [&p, ratio, direct](const tv::InputState& made) {
        // A script runs the game as `torvane sim` does, without drawing each frame (the game's logic
        // never depends on what is drawn); the page draws again when it ends. Set every frame, as a
        // `restart` gives the game its devices anew.
        p.session->engine().setRenderDevice(nullptr);
        if (direct) {
            pollEvents(p);
            return made;
        }
        tv::web::dispatchInput(made, ratio);
        pollEvents(p);
        return p.input.frameInput();
    };
    p.driver = std::make_unique<tv::headless::Driver>(options, std::move(hooks), *p.session, p.scriptOut,
                                                      p.scriptErr);
    p.scripted = true;
    if (!p.driver->begin(p.scriptText)) {
        p.driver.reset();
        p.scripted = false;
        return tv::headless::kExitFailure;
    }
    return 0;
}

/// Runs up to `commands` commands of the script: -1 while it goes on, else its exit status (the reports
/// are in torvane_script_output(), a failure's message in torvane_script_errors()).
EMSCRIPTEN_KEEPALIVE int torvane_script_step(int commands) {
    Page& p = *gPage;
    if (!p.driver) return tv::headless::kExitFailure;
    for (int i = 0; i < std::max(1, commands); ++i) {
        auto status = p.driver->step();
        if (p.session->started()) tv::web::wantText(MyNameEntry::MyIsShown());
        tv::web::syncStorageIfChanged();
        if (status) {
            if (p.session->started()) p.session->engine().setRenderDevice(p.renderer.get());
            p.driver.reset();
            p.scripted = false;
            p.lastMs = emscripten_get_now();
            return *status;
        }
    }
    return -1;
}

/// What the script printed (one report per line), valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* torvane_script_output() {
    gPage->scriptResult = gPage->scriptOut.str();
    return gPage->scriptResult.c_str();
}

/// What went wrong, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* torvane_script_errors() {
    gPage->scriptResult = gPage->scriptErr.str();
    return gPage->scriptResult.c_str();
}

/// The state as the driver's report prints it, as JSON text (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* torvane_report() {
    gPage->report = torvane::buildReport().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return gPage->report.c_str();
}

} // extern "C"
