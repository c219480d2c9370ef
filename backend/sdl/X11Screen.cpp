// Asks the X server directly what SDL does not tell: the window manager's support and the real geometry.
#include "backend/sdl/X11Screen.h"

#include <SDL2/SDL_syswm.h>

#include <cstring>

#if defined(TORVANE_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define TORVANE_X11 1
#endif

namespace tv::sdl {

#ifdef TORVANE_X11

namespace {

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

std::optional<X11Window> x11Of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

/// The root window's property `name` as a list of `type` items (windows or atoms); empty when absent.
std::vector<unsigned long> rootList(Display* d, const char* name, Atom type) {
    std::vector<unsigned long> out;
    const Atom property = XInternAtom(d, name, True);
    if (property == None) return out;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 4096, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data && actualType == type && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data); // 32-bit items come as longs
        out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
}

} // namespace

bool windowManagerDoesFullscreen(SDL_Window* window) {
    const std::optional<X11Window> x = x11Of(window);
    if (!x) return true;
    // An EWMH window manager names its check window on the root and lists the hints it supports.
    if (rootList(x->display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) return false;
    const Atom fullscreen = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", True);
    if (fullscreen == None) return false;
    for (unsigned long a : rootList(x->display, "_NET_SUPPORTED", XA_ATOM))
        if (a == fullscreen) return true;
    return false;
}

std::optional<WindowRect> x11WindowGeometry(SDL_Window* window) {
    const std::optional<X11Window> x = x11Of(window);
    if (!x) return std::nullopt;
    XSync(x->display, False);
    Window root = 0, child = 0;
    int gx = 0, gy = 0, rx = 0, ry = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(x->display, x->window, &root, &gx, &gy, &w, &h, &border, &depth)) return std::nullopt;
    // The position relative to the root, whatever frame a window manager put around the window.
    if (!XTranslateCoordinates(x->display, x->window, root, 0, 0, &rx, &ry, &child)) return std::nullopt;
    return WindowRect{rx, ry, static_cast<int>(w), static_cast<int>(h)};
}

#else

bool windowManagerDoesFullscreen(SDL_Window*) {
    return true;
}

std::optional<WindowRect> x11WindowGeometry(SDL_Window*) {
    return std::nullopt;
}

#endif

} // namespace tv::sdl
