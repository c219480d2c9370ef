// The browser edition's OpenGL context: WebGL2 (OpenGL ES 3.0) on the page's canvas through SDL. There is
// no drawing without the canvas in a page.
#include "backend/gl/Context.h"

#include <SDL.h>

namespace tv::gl {

namespace {

// Callers may pass a null error when they don't want the reason.
void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// SDL keeps these attributes globally and reads them when a window or context is created, so they
// must be set before either. No depth or stencil bits are asked for.
void requestEs3() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// Owns the GL context but only borrows the window, which must outlive it.
class CanvasContext : public Context {
public:
    CanvasContext(SDL_Window* window, SDL_GLContext ctx) : window_(window), ctx_(ctx) {}
    ~CanvasContext() override {
        if (ctx_) SDL_GL_DeleteContext(ctx_);
    }
    bool makeCurrent() override { return SDL_GL_MakeCurrent(window_, ctx_) == 0; }
    void drawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_, &w, &h); }
    void present() override { SDL_GL_SwapWindow(window_); }
    std::string kind() const override { return "WebGL2 canvas"; }

private:
    SDL_Window* window_;
    SDL_GLContext ctx_;
};

} // namespace

// Fails whatever method is asked for; callers must handle the null result.
std::unique_ptr<Context> createOffscreenContext(OffscreenMethod, std::string* error) {
    setError(error, "the browser edition draws only on its canvas");
    return nullptr;
}

// Has to run before SDL_CreateWindow, as openWindow does.
void requestWindowAttributes() {
    requestEs3();
}

std::unique_ptr<Context> createWindowContext(SDL_Window* window, std::string* error) {
    if (!window) {
        setError(error, "no canvas");
        return nullptr;
    }
    // Set again here so that the context doesn't depend on the caller having requested the
    // attributes or on nothing having changed them since.
    requestEs3();
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (!ctx) {
        setError(error, std::string("the browser could not make a WebGL2 context: ") + SDL_GetError());
        return nullptr;
    }
    // From here the wrapper owns ctx, so the failure return below also deletes the context. The
    // error text is read before that happens.
    auto c = std::make_unique<CanvasContext>(window, ctx);
    if (!c->makeCurrent()) {
        setError(error, std::string("the WebGL2 context could not be used: ") + SDL_GetError());
        return nullptr;
    }
    return c;
}

} // namespace tv::gl
