// The smallest window program to measure the game's start-up against: SDL2 opens a window with an
// OpenGL 3.3 context like the game's, clears it once to a known colour, presents it, leaves it on the
// screen for a moment (so that whoever watches the screen sees it) and exits.
// With --shaded it draws the same colour with one shaded triangle over the window instead: the least
// drawing that starts the driver's shader compiler (with a software renderer, LLVM).
// Usage: bare_window [WIDTHxHEIGHT] [--shaded] (default 540x960).
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

namespace {

GLuint shader(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

/// One triangle covering the window in the clear colour.
void drawShaded() {
    const char* vertex = "#version 330 core\n"
                         "void main() {\n"
                         "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                         "    gl_Position = vec4(p, 0.0, 1.0);\n"
                         "}\n";
    const char* fragment = "#version 330 core\n"
                           "out vec4 colour;\n"
                           "void main() { colour = vec4(0.2, 0.4, 0.6, 1.0); }\n";
    GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    glUseProgram(program);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace

int main(int argc, char** argv) {
    int w = 540, h = 960;
    bool shaded = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shaded") == 0) {
            shaded = true;
        } else if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2) {
            std::fprintf(stderr, "usage: bare_window [WIDTHxHEIGHT] [--shaded]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    // The colour the start-up bench waits for on the screen: (51, 102, 153).
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (shaded) drawShaded();
    SDL_GL_SwapWindow(window);
    glFinish();
    SDL_Delay(300);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
