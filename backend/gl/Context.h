// OpenGL 3.3 core contexts: on an SDL window (the game's window, or a hidden one for offscreen drawing)
// or, where SDL can't make one, an EGL context without any surface (Mesa's surfaceless platform).
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace tv::gl {

/// A current-able OpenGL context. Drawing goes to framebuffer objects; `present` shows the window's
/// back buffer (windowed contexts only).
class Context {
public:
    virtual ~Context() = default;
    /// Makes this context current on the calling thread; false if that failed.
    virtual bool makeCurrent() = 0;
    /// The window's default framebuffer size in pixels (0 x 0 for offscreen contexts).
    virtual void drawableSize(int& w, int& h) const = 0;
    /// Swaps the window's buffers (no-op offscreen); a window still hidden is shown first, so the first
    /// thing it shows is the frame presented.
    virtual void present() {}
    /// Sets the swap interval (0 off, 1 vsync); no-op offscreen.
    virtual void setSwapInterval(int) {}
    /// Lets go of the context on the calling thread, so that another thread may make it current.
    virtual void release() {}
    /// Called last on a thread (other than the one that made the context) that drew with it.
    virtual void threadDone() {}
    /// Whether the window shows yet (true offscreen). Call it where the window is handled.
    virtual bool shown() { return true; }
    /// "SDL offscreen", "SDL x11", "EGL surfaceless", "window", ...
    virtual std::string kind() const = 0;
};

/// How an offscreen context is made.
enum class OffscreenMethod {
    Auto, ///< SDL hidden window (SDL's offscreen driver when asked or when there is no display), else EGL
    Sdl,  ///< SDL hidden window only
    Egl,  ///< EGL surfaceless only
};

/// A context for drawing without a visible window; nullptr with `*error` set when none can be made.
std::unique_ptr<Context> createOffscreenContext(OffscreenMethod method, std::string* error);
/// A context on `window` (made with SDL_WINDOW_OPENGL); nullptr with `*error` set on failure.
std::unique_ptr<Context> createWindowContext(SDL_Window* window, std::string* error);

} // namespace tv::gl
