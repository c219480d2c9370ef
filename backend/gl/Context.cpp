// OpenGL contexts through SDL (window or hidden window) and through EGL without a surface.
#include "backend/gl/Context.h"
#include "backend/gl/Renderer.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace tv::gl {

namespace {

// Makes OpenGL 3.3 core contexts behind the Context interface, on an SDL window or through EGL.
// Offscreen requests go to SDL's shared hidden window, to EGL, or to one after the other, while
// window requests use the window the caller passes in. Each path creates the context, wraps it at
// once so that a later failure frees it, makes it current, and only then checks its version,
// because epoxy asks the current context. Success therefore returns with the context current on
// the calling thread. Failure returns null with a message, which is dropped if the caller gave no
// string for it.
void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

/// Checks that the current context is desktop OpenGL 3.3 or later.
bool checkVersion(std::string* error) {
    if (!epoxy_is_desktop_gl()) {
        setError(error, "the OpenGL context is not desktop OpenGL");
        return false;
    }
    // epoxy packs the version as major times ten plus minor: 3.3 is 33, and a 2.1 context gives
    // 21, which the message splits back into "2.1".
    int v = epoxy_gl_version();
    if (v < 33) {
        setError(error, "OpenGL 3.3 is needed, the context has " + std::to_string(v / 10) + "." +
                            std::to_string(v % 10));
        return false;
    }
    return true;
}

// SDL keeps these attributes globally and reads them when a window or a context is created, so
// this has to run before either; it changes nothing that already exists.
void requestCoreProfile() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Frames are drawn into the renderer's own framebuffers and copied to the window, so the window's
    // buffers need no depth or stencil.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// Owns the SDL context but not the window, which belongs to the caller or is the shared hidden
// one. With `hidden_` set, the calls that concern the screen do nothing and the size is 0 x 0.
class SdlContext : public Context {
public:
    SdlContext(SDL_Window* window, SDL_GLContext ctx, bool hidden)
        : window_(window), ctx_(ctx), hidden_(hidden) {}
    ~SdlContext() override {
        // Only the context goes; the window has to be still alive here if SDL is to unbind a
        // context that is current on it.
        if (ctx_) SDL_GL_DeleteContext(ctx_);
    }
    bool makeCurrent() override { return SDL_GL_MakeCurrent(window_, ctx_) == 0; }
    void release() override { SDL_GL_MakeCurrent(window_, nullptr); }
    // SDL keeps the current context in data of the thread's own, which it frees for its own threads only.
    void threadDone() override { SDL_TLSCleanup(); }
    // Once the window has been seen showing, the answer stays true and SDL's flags are not read
    // again. A context on the hidden window answers true from the start, so nobody waits for a
    // window that will not appear.
    bool shown() override {
        if (!hidden_ && !shown_) shown_ = !(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN);
        return hidden_ || shown_;
    }
    void drawableSize(int& w, int& h) const override {
        if (hidden_) {
            w = h = 0;
            return;
        }
        // This is the size in pixels, which on a high-density display can be larger than the
        // window size SDL reports.
        SDL_GL_GetDrawableSize(window_, &w, &h);
    }
    void present() override {
        if (hidden_) return;
        // Once it shows, the window is not asked again (a render thread presents from then on).
        if (!shown_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(window_);
        // Set even if the window was already visible, so that later frames skip the flag check
        // above.
        shown_ = true;
        SDL_GL_SwapWindow(window_);
    }
    void setSwapInterval(int interval) override {
        // The hidden window is never swapped, so an interval would have no effect.
        if (hidden_) return;
        // Adaptive vsync first when asked for vsync; plain vsync where it isn't supported.
        if (interval > 0 && SDL_GL_SetSwapInterval(-1) == 0) return;
        // Reached for 0, or when SDL refused -1. Anything above 1 is brought down to plain vsync:
        // 2 sets 1.
        SDL_GL_SetSwapInterval(interval > 0 ? 1 : 0);
    }
    std::string kind() const override {
        // SDL returns null when video is not running, hence the "?".
        const char* d = SDL_GetCurrentVideoDriver();
        return std::string(hidden_ ? "SDL hidden window (" : "SDL window (") + (d ? d : "?") + ")";
    }

private:
    SDL_Window* window_;
    SDL_GLContext ctx_;
    bool hidden_;
    bool shown_ = false;
};

/// The hidden window every offscreen context of the process is made on. It stays until the process ends:
/// destroying the last OpenGL window makes SDL unload the driver, and making it again for the next renderer
/// costs more than keeping a 16 x 16 hidden window.
SDL_Window* hostWindow(std::string* error) {
    // Kept by id: if someone shuts SDL's video down, the window is gone and a new one is made.
    static Uint32 hostId = 0;
    // The id is looked up only while video runs. A null window here falls through to making a new
    // one, and `hostId` is then overwritten.
    if (hostId && SDL_WasInit(SDL_INIT_VIDEO))
        if (SDL_Window* w = SDL_GetWindowFromID(hostId)) return w;
    SDL_Window* window = nullptr;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Without a display SDL's offscreen driver (Mesa EGL underneath) is the one that works; say so rather
        // than let SDL probe X11 and Wayland first.
        const char* env = std::getenv("SDL_VIDEODRIVER");
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as missing. The hint is read when video starts,
        // so it must come before SDL_InitSubSystem, and it is skipped when video already runs.
        if ((!env || !*env) && (!x || !*x) && (!wl || !*wl)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // SDL counts these calls, so this takes a reference of its own even if the program has started
    // video already. It is kept with the window and given back only when the window can't be made.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        setError(error, std::string("SDL video could not start: ") + SDL_GetError());
        return nullptr;
    }
    requestCoreProfile();
    window = SDL_CreateWindow("torvane offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        setError(error, std::string("SDL could not make a hidden OpenGL window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    hostId = SDL_GetWindowID(window);
    return window;
}

std::unique_ptr<Context> createSdlOffscreen(std::string* error) {
    SDL_Window* w = hostWindow(error);
    if (!w) return nullptr;
    // Asked again because an existing host window may have been returned, and the global
    // attributes may have changed since it was made.
    requestCoreProfile();
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        setError(error, std::string("SDL could not make an OpenGL 3.3 core context: ") + SDL_GetError());
        return nullptr;
    }
    // From here the wrapper deletes the context on each early return. The error text is read
    // before that, while SDL still holds the message for the call that failed.
    auto c = std::make_unique<SdlContext>(w, ctx, true);
    if (!c->makeCurrent()) {
        setError(error, std::string("SDL could not use its OpenGL context: ") + SDL_GetError());
        return nullptr;
    }
    if (!checkVersion(error)) return nullptr;
    return c;
}

// A context on the shared EGL display, with a small pbuffer or with no surface at all. Nothing is
// ever shown, so presenting, the swap interval and the visibility query keep the base class's
// defaults.
class EglContext : public Context {
public:
    EglContext(EGLDisplay d, EGLContext c, EGLSurface s) : display_(d), ctx_(c), surface_(s) {}
    ~EglContext() override {
        // EGL puts off destroying a context or surface that is still current, so they are unbound
        // first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        if (ctx_ != EGL_NO_CONTEXT) eglDestroyContext(display_, ctx_);
        // The display is shared by every context of the process, so it stays initialised.
    }
    // Without a pbuffer `surface_` is EGL_NO_SURFACE, which EGL accepts together with a real
    // context only where surfaceless contexts are supported; createEgl checks for that.
    bool makeCurrent() override { return eglMakeCurrent(display_, surface_, surface_, ctx_) == EGL_TRUE; }
    void release() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    void drawableSize(int& w, int& h) const override { w = h = 0; }
    std::string kind() const override {
        return surface_ == EGL_NO_SURFACE ? "EGL surfaceless" : "EGL pbuffer";
    }

private:
    EGLDisplay display_;
    EGLContext ctx_;
    EGLSurface surface_;
};

// Matches whole names in a space-separated list, since strstr alone would also find a name inside
// a longer one: "EGL_EXT_foo" must not match "EGL_EXT_foobar". A null list, which EGL returns when
// a query fails, has no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

std::unique_ptr<Context> createEgl(std::string* error) {
    // Asking without a display gives the client extensions, which tell whether a platform display
    // can be requested at all. EGL without client extensions returns null here.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay dpy = EGL_NO_DISPLAY;
    bool surfaceless = false;
    if (hasExtension(clientExt, "EGL_MESA_platform_surfaceless") &&
        hasExtension(clientExt, "EGL_EXT_platform_base")) {
        dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        surfaceless = dpy != EGL_NO_DISPLAY;
    }
    // Fallback when the surfaceless platform is missing or gave no display. `surfaceless` is then
    // false, so a pbuffer will be made.
    if (dpy == EGL_NO_DISPLAY) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy == EGL_NO_DISPLAY) {
        setError(error, "EGL has no display");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
        setError(error, "EGL could not start (error " + std::to_string(eglGetError()) + ")");
        return nullptr;
    }
    // EGL starts with OpenGL ES as the current API, so without this eglCreateContext would make an
    // ES context. The setting is per thread.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        setError(error, "EGL has no desktop OpenGL");
        return nullptr;
    }
    // The platform alone is not enough: the initialised display must also allow a context to be
    // current with no surface. Otherwise the same display is used with a pbuffer.
    surfaceless =
        surfaceless && hasExtension(eglQueryString(dpy, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    // The surface type is given even when it is 0, because leaving it out makes EGL demand
    // configurations that support windows. With 0 any configuration passes that test.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    surfaceless ? 0 : EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed with no match, so the count is checked too.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
        setError(error, "EGL has no OpenGL configuration");
        return nullptr;
    }
    const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        setError(error, "EGL could not make an OpenGL 3.3 core context (error " +
                            std::to_string(eglGetError()) + ")");
        return nullptr;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (!surfaceless) {
        const EGLint pbAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        surface = eglCreatePbufferSurface(dpy, config, pbAttribs);
        if (surface == EGL_NO_SURFACE) {
            // No EglContext owns the context yet, so it has to be destroyed by hand here.
            eglDestroyContext(dpy, ctx);
            setError(error, "EGL could not make a pbuffer surface");
            return nullptr;
        }
    }
    auto c = std::make_unique<EglContext>(dpy, ctx, surface);
    if (!c->makeCurrent()) {
        setError(error,
                 "EGL could not make its context current (error " + std::to_string(eglGetError()) + ")");
        return nullptr;
    }
    if (!checkVersion(error)) return nullptr;
    return c;
}

} // namespace

// The two messages are gathered apart, so when Auto fails on SDL but succeeds with EGL, `*error`
// is left untouched. When both fail, it gets them joined as "SDL message; EGL message".
std::unique_ptr<Context> createOffscreenContext(OffscreenMethod method, std::string* error) {
    std::string sdlError, eglError;
    if (method != OffscreenMethod::Egl) {
        if (auto c = createSdlOffscreen(&sdlError)) return c;
        if (method == OffscreenMethod::Sdl) {
            setError(error, sdlError);
            return nullptr;
        }
    }
    if (auto c = createEgl(&eglError)) return c;
    setError(error, method == OffscreenMethod::Egl ? eglError : sdlError + "; " + eglError);
    return nullptr;
}

// To be called before the window is created, since SDL picks the window's pixel format from these
// attributes.
void requestWindowAttributes() {
    requestCoreProfile();
}

std::unique_ptr<Context> createWindowContext(SDL_Window* window, std::string* error) {
    if (!window) {
        setError(error, "no window");
        return nullptr;
    }
    // SDL can put a context only on a window created with this flag, so this is refused with a
    // clear message.
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        setError(error, "the window was not made for OpenGL (SDL_WINDOW_OPENGL)");
        return nullptr;
    }
    requestCoreProfile();
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (!ctx) {
        setError(error, std::string("SDL could not make an OpenGL 3.3 core context: ") + SDL_GetError());
        return nullptr;
    }
    // The window stays the caller's and must outlive the returned context.
    auto c = std::make_unique<SdlContext>(window, ctx, false);
    if (!c->makeCurrent()) {
        setError(error, std::string("SDL could not use its OpenGL context: ") + SDL_GetError());
        return nullptr;
    }
    if (!checkVersion(error)) return nullptr;
    return c;
}

} // namespace tv::gl
