// The OpenGL functions the renderer calls: desktop OpenGL 3.3 core through libepoxy, or OpenGL ES 3.0
// (WebGL2) in the browser edition.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define TV_GLES 1
#else
#include <epoxy/gl.h>
#define TV_GLES 0
#endif
