// The window app's own controls: a set number of frames, the app's request to quit, and the full-screen
// switch (F11, Alt+Enter) that the game never sees. Runs on SDL's offscreen video driver.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "backend/sdl/WindowApp.h"
#include "engine/Engine.h"
#include "platform/input.h"
#include "platform/scene.h"

namespace {

/// Counts frames and, from frame `pressAt`, presses `key` with `mod` through SDL's event queue.
struct FrameProbe : tv::Component {
    static inline int frames = 0;
    static inline int pressAt = -1;
    static inline SDL_Keycode key = SDLK_F11;
    static inline Uint16 mod = KMOD_NONE;
    static inline bool gameSawKey = false;
    static inline Uint32 flagsAfter = 0;
    void update() override {
        ++frames;
        if (tv::Input::keyDown("F11") || tv::Input::keyDown("Return")) gameSawKey = true;
        if (frames == pressAt) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = key;
            e.key.keysym.mod = mod;
            e.key.windowID = 1;
            SDL_PushEvent(&e);
        }
        if (SDL_Window* w = SDL_GetWindowFromID(1)) flagsAfter = SDL_GetWindowFlags(w);
    }
};

/// A start scene that asks for the probe's scene in its first frame, as the game's start scene does, and
/// the window's flags as each of the first frames begins.
struct SplashProbe : tv::Component {
    void start() override { tv::scene::loadScene("Probe"); }
};
/// Keeps the last frame shown in its first frame, as the main scene's warm-up pass does.
struct HoldProbe : tv::Component {
    void update() override {
        if (!held) tv::Screen::keepShowingLastFrame();
        held = true;
    }
    bool held = false;
};
struct ShownProbe : tv::Component {
    static inline std::vector<bool> hiddenAtUpdate;
    void update() override {
        SDL_Window* w = SDL_GetWindowFromID(1);
        hiddenAtUpdate.push_back(w && (SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN));
    }
};

/// Sees, at each frame, whether the window was hidden, whether SDL's controllers and audio had started and
/// whether the game had a controller; from the first frame with a controller it holds the virtual pad's A
/// down.
struct PadProbe : tv::Component {
    struct Seen {
        bool hidden, controllersStarted, audioStarted, connected, aHeld;
    };
    static inline std::vector<Seen> seen;
    static inline SDL_Joystick* pad = nullptr;
    void update() override {
        SDL_Window* w = SDL_GetWindowFromID(1);
        seen.push_back({w && (SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN),
                        SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0, SDL_WasInit(SDL_INIT_AUDIO) != 0,
                        tv::Input::gamepadConnected(), tv::Input::gamepadButton("A")});
        if (tv::Input::gamepadConnected() && !pad) {
            for (int i = 0; i < SDL_NumJoysticks() && !pad; ++i)
                if (SDL_JoystickIsVirtual(i)) pad = SDL_JoystickOpen(i);
            if (pad) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
        }
    }
};

tv::SessionSetup setup() {
    tv::SessionSetup s;
    s.startScenes = [] {
        tv::scene::registerScene("Probe", [] { tv::GameObject::create("Probe").addComponent<FrameProbe>(); });
        tv::Engine::current().loadSceneNow("Probe");
    };
    return s;
}

/// A session whose start scene (the splash) asks for the probe's scene in its first frame, as the game's
/// start scene does; both scenes hold an object `name` with the probe component P.
template <class P> tv::SessionSetup splashThenProbe(const char* name) {
    tv::SessionSetup s;
    s.startScenes = [name] {
        tv::scene::registerScene("Splash", [name] {
            tv::GameObject::create("Splash").addComponent<SplashProbe>();
            tv::GameObject::create(name).addComponent<P>();
        });
        tv::scene::registerScene("Probe", [name] { tv::GameObject::create(name).addComponent<P>(); });
        tv::Engine::current().loadSceneNow("Splash");
    };
    return s;
}

void reset() {
    FrameProbe::frames = 0;
    FrameProbe::pressAt = -1;
    FrameProbe::gameSawKey = false;
    FrameProbe::flagsAfter = 0;
}

/// Runs `body` in a child process and returns its exit status: the window system's drivers keep memory
/// to the end of the process, and the child ends without the leak check (`_exit`).
int inChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(WindowApp, StopsAfterTheFramesAskedForOrWhenTheAppAsksToQuit) {
    // Exit status: 0 when both runs stop where they should; 10 + frames run otherwise.
    EXPECT_EQ(inChild([] {
                  reset();
                  tv::sdl::WindowOptions o;
                  o.width = 120;
                  o.height = 200;
                  o.maxFrames = 4;
                  if (tv::sdl::runWindowApp(o, setup()) != 0 || FrameProbe::frames != 4)
                      return 10 + FrameProbe::frames;
                  reset();
                  o.maxFrames = 0;
                  o.shouldQuit = [] { return FrameProbe::frames >= 2; };
                  if (tv::sdl::runWindowApp(o, setup()) != 0 || FrameProbe::frames != 2)
                      return 10 + FrameProbe::frames;
                  return 0;
              }),
              0);
}

TEST(WindowApp, F11AndAltEnterSwitchFullScreenWithoutTheGameSeeingThem) {
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
    };
    for (const Case c : {Case{SDLK_F11, KMOD_NONE}, Case{SDLK_RETURN, KMOD_LALT}}) {
        // Exit status: bit 1 the window stayed a window, bit 2 the game saw the key.
        EXPECT_EQ(inChild([c] {
                      reset();
                      FrameProbe::pressAt = 2;
                      FrameProbe::key = c.key;
                      FrameProbe::mod = c.mod;
                      tv::sdl::WindowOptions o;
                      o.width = 120;
                      o.height = 200;
                      o.maxFrames = 6;
                      o.icon = std::make_shared<tv::Texture2D>(16, 16);
                      if (tv::sdl::runWindowApp(o, setup()) != 0) return 4;
                      return ((FrameProbe::flagsAfter & SDL_WINDOW_FULLSCREEN) ? 0 : 1) |
                             (FrameProbe::gameSawKey ? 2 : 0);
                  }),
                  0)
            << SDL_GetKeyName(c.key);
    }
}

TEST(WindowApp, OpensHiddenAndShowsWithTheFirstFrameOfTheSceneThatStays) {
    // Exit status: 0 when the window was hidden while the start scene's frame and the next scene's first
    // frame were made and shown from the next frame on; 10 + what was seen otherwise.
    EXPECT_EQ(inChild([] {
                  ShownProbe::hiddenAtUpdate.clear();
                  tv::SessionSetup s = splashThenProbe<ShownProbe>("Seen");
                  tv::sdl::WindowOptions o;
                  o.width = 120;
                  o.height = 200;
                  o.maxFrames = 3;
                  if (tv::sdl::runWindowApp(o, s) != 0) return 1;
                  const auto& h = ShownProbe::hiddenAtUpdate;
                  if (h.size() != 3) return 10 + static_cast<int>(h.size());
                  // Frame 1: the splash (not presented); frame 2: the probe's scene, presented at its end.
                  return h[0] && h[1] && !h[2] ? 0 : 20 + (h[0] ? 1 : 0) + (h[1] ? 2 : 0) + (h[2] ? 4 : 0);
              }),
              0);
}

TEST(WindowApp, ControllersAndAudioStartOnceTheFirstFrameShowsAndControllersConnectedBeforeAreSeen) {
    // Exit status: 0 when SDL's controllers and audio were off until the first frame was shown and the
    // controller plugged in before the start then came through with its button; 10 + what went wrong
    // otherwise.
    EXPECT_EQ(inChild([] {
                  // The offscreen window never has the keyboard's focus, without which SDL keeps a
                  // controller's input from the app.
                  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
                  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
                  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 2;
                  if (SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0) < 0)
                      return 3;
                  tv::SessionSetup s = splashThenProbe<PadProbe>("Pad");
                  tv::sdl::WindowOptions o;
                  o.width = 120;
                  o.height = 200;
                  o.maxFrames = 6;
                  if (tv::sdl::runWindowApp(o, s) != 0) return 1;
                  const auto& seen = PadProbe::seen;
                  if (seen.size() != 6) return 10;
                  // Frames 1 and 2 are made before the window shows (the second is presented at its end).
                  for (int i : {0, 1})
                      if (!seen[i].hidden || seen[i].controllersStarted || seen[i].audioStarted ||
                          seen[i].connected)
                          return 11 + i;
                  if (seen[2].hidden || !seen[2].controllersStarted || !seen[2].audioStarted) return 13;
                  if (!seen[2].connected && !seen[3].connected) return 14;
                  return seen[5].aHeld ? 0 : 15;
              }),
              0);
}

TEST(WindowApp, AFrameThatKeepsTheLastOneShownLeavesTheWindowHidden) {
    // Exit status: 0 when the window was hidden through the held first frame and shown from the next
    // frame on; 10 + what was seen otherwise.
    EXPECT_EQ(inChild([] {
                  ShownProbe::hiddenAtUpdate.clear();
                  tv::SessionSetup s;
                  s.startScenes = [] {
                      tv::scene::registerScene("Held", [] {
                          tv::GameObject::create("Seen").addComponent<ShownProbe>();
                          tv::GameObject::create("Hold").addComponent<HoldProbe>();
                      });
                      tv::Engine::current().loadSceneNow("Held");
                  };
                  tv::sdl::WindowOptions o;
                  o.width = 120;
                  o.height = 200;
                  o.maxFrames = 3;
                  if (tv::sdl::runWindowApp(o, s) != 0) return 1;
                  const auto& h = ShownProbe::hiddenAtUpdate;
                  if (h.size() != 3) return 10 + static_cast<int>(h.size());
                  return h[0] && h[1] && !h[2] ? 0 : 20 + (h[0] ? 1 : 0) + (h[1] ? 2 : 0) + (h[2] ? 4 : 0);
              }),
              0);
}
