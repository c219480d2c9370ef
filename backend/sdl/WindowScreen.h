// The SDL window on its displays: where it is, the displays' usable areas, its frame kept on the screen,
// and full screen that fills the display with or without a window manager.
#pragma once

#include <SDL2/SDL.h> // by path: users of this header need not know the SDL include folder

#include <vector>

#include "backend/sdl/WindowPlacement.h"

namespace tv::sdl {

/// The window's inside: its place and size in screen coordinates.
WindowRect windowRect(SDL_Window* window);

/// The usable area (without panels and docks) of every display, in screen coordinates; a display whose
/// usable area is not known counts whole.
std::vector<WindowRect> usableAreas();

/// Once the window manager has framed the window: puts its inside at `place` (where it was opened; a
/// window manager may have put the frame there instead, which would move a restored window by its title
/// bar at every start), moved or shrunk so that the frame, title bar included, lies inside the usable
/// area of its display. Returns whether the window manager has told the frame's size (until then there
/// is nothing to do).
bool keepFrameOnScreen(SDL_Window* window, const WindowRect& place);

/// Full screen that fills the screen: the desktop's full screen where a window manager makes it so;
/// elsewhere (a bare X server, a kiosk) the window itself loses its frame and covers its display, since
/// there SDL would take the display's size for the window's while the window keeps its own.
class Fullscreen {
public:
    bool on() const { return desktop_ || covering_; }
    /// Switches `window` to full screen or back to the window it was; nothing when it already is.
    void set(SDL_Window* window, bool on);
    /// Follows a window that left the desktop's full screen by other means (the window manager's key).
    void follow(SDL_Window* window);

private:
    bool desktop_ = false, covering_ = false;
    WindowRect before_; ///< the window before it covered its display
};

} // namespace tv::sdl
