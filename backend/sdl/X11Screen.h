// What SDL does not say about an X11 desktop: whether a window manager runs that makes windows full
// screen, and where a window really is. Elsewhere (Wayland, the offscreen driver, a browser) the answers
// are "yes" and "unknown".
#pragma once

#include <SDL2/SDL.h> // by path: users of this header need not know the SDL include folder

#include <optional>

#include "backend/sdl/WindowPlacement.h"

namespace tv::sdl {

/// Whether asking for desktop full screen makes `window` fill its display: on X11, only while a window
/// manager runs that says it supports full-screen windows (without one, SDL takes the display's size for
/// the window's while the X window keeps its own). True on every other video driver.
bool windowManagerDoesFullscreen(SDL_Window* window);

/// The window's inside as the X server has it (position on the root window, size); nothing off X11.
std::optional<WindowRect> x11WindowGeometry(SDL_Window* window);

} // namespace tv::sdl
