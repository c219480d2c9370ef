// The game in a desktop window: the SDL window and its events, the OpenGL renderer, audio, the desktop
// services, and the frame loop held to the requested frame rate.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/headless/Session.h"
#include "platform/render.h"

namespace tv::sdl {

struct WindowOptions {
    std::string title = "Torvane";
    /// Window size in screen coordinates (the drawable may have more pixels on high-DPI screens).
    int width = 540, height = 960;
    bool fullscreen = false;
    /// The window's icon (nullptr: the system's default).
    std::shared_ptr<Texture2D> icon;
    /// Quit after this many frames (0: run until the window is closed), for smoke tests.
    int maxFrames = 0;
    /// Asked after every frame; true stops the app as closing the window does.
    std::function<bool()> shouldQuit;
};

/// Opens the window, starts the session in it (the screen size is the drawable size in pixels) and runs
/// frames until the window is closed (or the process is asked to stop). F11 and Alt+Enter switch
/// between the window and full screen; the game never sees those keys. Returns the exit status.
int runWindowApp(const WindowOptions& options, SessionSetup setup);

} // namespace tv::sdl
