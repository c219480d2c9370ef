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
    /// Window size in screen coordinates (the drawable may have more pixels on high-DPI screens), centred
    /// on the first display. 0 x 0: the last window (kept in the settings store) put back on the
    /// displays present, else 9:16 at 90 % of the first display's usable height, centred.
    int width = 0, height = 0;
    /// Start full screen (a window last closed full screen starts full screen too).
    bool fullscreen = false;
    /// The name the desktop knows the program by: its desktop entry's, without ".desktop" (the window
    /// class on X11, the app id on Wayland). Empty: the executable's name. SDL_VIDEO_X11_WMCLASS and
    /// SDL_VIDEO_WAYLAND_WMCLASS in the environment win over it.
    std::string appId;
    /// The window's icon (nullptr: the system's default).
    std::shared_ptr<Texture2D> icon;
    /// Quit after this many frames (0: run until the window is closed), for smoke tests.
    int maxFrames = 0;
    /// Asked after every frame; true stops the app as closing the window does.
    std::function<bool()> shouldQuit;
    /// Called once SDL's events and video have started, before the window opens: work that other threads
    /// can do while the window and the driver start. SDL's start may fork a helper process (the session
    /// bus's launcher), which must not happen while other threads are at work, so threads start here.
    std::function<void()> prepare;
};

/// Opens the window, starts the session in it (the screen size is the drawable size in pixels) and runs
/// frames until the window is closed (or the process is asked to stop). F11 and Alt+Enter switch
/// between the window and full screen, which fills the display with or without a window manager; the
/// game never sees those keys. At the end the window's place, size and full screen go to the settings
/// store. Returns the exit status.
int runWindowApp(const WindowOptions& options, SessionSetup setup);

/// Shows a frame that took `dt` seconds: handles the window's events and waits until `dt` has passed
/// since the previous frame. False once the window has been closed.
using Pacer = std::function<bool(float dt)>;
/// Opens a fixed-size window with its renderer and runs `body`, which draws frames with the renderer
/// and paces each with the pacer (the replay viewer). Returns the exit status (1 when no window opens).
int runWindowViewer(const WindowOptions& options,
                    const std::function<void(RenderDevice* renderer, const Pacer& pace)>& body);

} // namespace tv::sdl
