// The OpenGL 3.3 renderer: draws every camera of the engine's scene (3D objects, the canvas, particles,
// trails) into the window or an offscreen framebuffer, and reads the drawn frame back.
#pragma once

#include <memory>
#include <string>

#include "engine/Engine.h"

struct SDL_Window;

namespace tv::gl {

/// A renderer with its own hidden context that draws into a `width` x `height` framebuffer (the size
/// follows the engine's screen size each frame). Works without a display: it uses SDL's offscreen video
/// driver when SDL_VIDEODRIVER=offscreen (or no display is reachable), else a hidden window, and falls back
/// to an EGL surfaceless context. Returns nullptr with `*error` set when no OpenGL 3.3 context can be made.
std::unique_ptr<tv::RenderDevice> createOffscreenRenderer(int width, int height, std::string* error);

/// Sets SDL's OpenGL attributes for the window the renderer will draw into (a 3.3 core context, double
/// buffered, no depth or stencil of its own); call before SDL_CreateWindow, which picks the window's
/// pixel format from them.
void requestWindowAttributes();

/// A renderer that draws into `window` (created with SDL_WINDOW_OPENGL) and presents each frame with a
/// buffer swap; with `renderThread`, on a thread of its own once the window shows, while the calling
/// thread goes on with the game. The window must outlive the renderer. Returns nullptr with `*error` set on
/// failure.
std::unique_ptr<tv::RenderDevice> createWindowRenderer(SDL_Window* window, std::string* error,
                                                       bool renderThread = false);

} // namespace tv::gl
