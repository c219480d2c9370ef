// The SDL window on its displays: the usable areas, the frame kept inside them, and full screen.
#include "backend/sdl/WindowScreen.h"

#include <string>

#include "backend/sdl/X11Screen.h"
#include "platform/log.h"

namespace tv::sdl {

WindowRect windowRect(SDL_Window* w) {
    WindowRect r;
    SDL_GetWindowPosition(w, &r.x, &r.y);
    SDL_GetWindowSize(w, &r.w, &r.h);
    return r;
}

std::vector<WindowRect> usableAreas() {
    std::vector<WindowRect> out;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        // SDL returns 0 on success, so the full bounds are asked for only when the usable ones
        // fail. A display that fails both or has an empty area is left out, so an index in the
        // result need not be SDL's display index.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
            if (r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

bool keepFrameOnScreen(SDL_Window* w, const WindowRect& place) {
    WindowBorders b;
    if (SDL_GetWindowBordersSize(w, &b.top, &b.left, &b.bottom, &b.right) != 0) return false;
    // All-zero borders count as not framed yet, so the caller gets false as it does when the query
    // fails.
    if (b.top == 0 && b.left == 0 && b.bottom == 0 && b.right == 0) return false;
    const WindowRect now = windowRect(w);
    SDL_Rect d;
    const int display = SDL_GetWindowDisplayIndex(w);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &d) != 0) return true;
    // Fitted from the wanted place, not the present one, though the display is the one the window
    // is on now. The present geometry only decides which requests are needed.
    const WindowRect fitted = keepFrameInside(place, b, {d.x, d.y, d.w, d.h});
    if (fitted.w != now.w || fitted.h != now.h) SDL_SetWindowSize(w, fitted.w, fitted.h);
    if (fitted.x != now.x || fitted.y != now.y) SDL_SetWindowPosition(w, fitted.x, fitted.y);
    return true;
}

void Fullscreen::follow(SDL_Window* w) {
    // Only desktop_ can go stale this way: covering_ is an ordinary borderless window to SDL and
    // never sets this flag.
    if (desktop_ && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) == 0) desktop_ = false;
}

void Fullscreen::set(SDL_Window* w, bool want) {
    if (want == on()) return;
    if (want) {
        // When SDL refuses the desktop's full screen, control goes on to covering the display by
        // hand.
        if (windowManagerDoesFullscreen(w)) {
            if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
                desktop_ = true;
                return;
            }
            Log::warning(std::string("Couldn't switch full screen: ") + SDL_GetError());
        }
        SDL_Rect b;
        const int display = SDL_GetWindowDisplayIndex(w);
        if (display < 0 || SDL_GetDisplayBounds(display, &b) != 0) {
            Log::warning(std::string("Couldn't switch full screen: ") + SDL_GetError());
            return;
        }
        // Must be read before the border, position and size change, or leaving full screen would
        // restore the covering geometry.
        before_ = windowRect(w);
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, b.x, b.y);
        SDL_SetWindowSize(w, b.w, b.h);
        SDL_RaiseWindow(w);
        covering_ = true;
    } else if (desktop_) {
        // On failure desktop_ stays set, so on() still reports full screen and a later call can
        // try again.
        if (SDL_SetWindowFullscreen(w, 0) != 0)
            Log::warning(std::string("Couldn't leave full screen: ") + SDL_GetError());
        else
            desktop_ = false;
    } else {
        // Reached only with covering_ set, so before_ holds the geometry saved on entry.
        SDL_SetWindowBordered(w, SDL_TRUE);
        SDL_SetWindowSize(w, before_.w, before_.h);
        SDL_SetWindowPosition(w, before_.x, before_.y);
        covering_ = false;
    }
}

} // namespace tv::sdl
