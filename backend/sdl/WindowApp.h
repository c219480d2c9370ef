// The game in a desktop window: the SDL window and its events, the OpenGL renderer, audio, the desktop
// services, and the frame loop held to the requested frame rate.
#pragma once

#include <string>

#include "backend/headless/Session.h"

namespace tv::sdl {

struct WindowOptions {
    std::string title = "Torvane";
    /// Window size in screen coordinates (the drawable may have more pixels on high-DPI screens).
    int width = 540, height = 960;
    bool fullscreen = false;
};

/// Opens the window, starts the session in it (the screen size is the drawable size in pixels) and runs
/// frames until the window is closed (or the process is asked to stop). Returns the exit status.
int runWindowApp(const WindowOptions& options, SessionSetup setup);

} // namespace tv::sdl
