// The renderer's GLSL programs and a small wrapper that compiles them and caches uniform locations.
#pragma once

#include <string>
#include <unordered_map>

#include "backend/gl/GlApi.h"

namespace tv::gl {

/// A linked program; `id` is 0 when compiling or linking failed (see `error`).
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Compiles and links, with `defines` ("#define NAME VALUE" lines) after the version line of both
    /// stages; false with `error` set on failure.
    bool build(const char* name, const char* vertex, const char* fragment, const std::string& defines = {});
    GLuint id() const { return id_; }
    const std::string& error() const { return error_; }
    void use() const { glUseProgram(id_); }
    /// The location of a uniform (-1 when the program has none by that name), cached.
    GLint loc(const char* name);

private:
    GLuint id_ = 0;
    std::string error_;
    std::unordered_map<std::string, GLint> locs_;
};

namespace shaders {
// Sources start after the version line, which Program::build adds with the variant's defines.

/// Lit meshes: the shading kinds, lights, the shadow map, the environment gradient, ambient light
/// (variants: SHADING 0..5 as tv::Shading, SHADOWS 0 none, 1 hard, 2 soft; TONEMAP 0 none, 1 always, 2 as
/// the uToneMap uniform says).
extern const char* const meshVertex;
extern const char* const meshFragment;
/// Depth only, for the shadow map.
extern const char* const depthVertex;
extern const char* const depthFragment;
/// Canvas graphics, glyphs, particles, trails and immediate-mode textures: a texture tinted by the
/// vertex colour.
extern const char* const uiVertex;
extern const char* const uiFragment;
/// Full-screen passes: copy, bright pass, blur, tone mapping with bloom.
extern const char* const fullscreenVertex;
extern const char* const brightFragment;
extern const char* const blurFragment;
extern const char* const compositeFragment;
} // namespace shaders

} // namespace tv::gl
