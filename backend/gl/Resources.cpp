// GPU copies of meshes, textures, glyph atlas pages and render textures, and the render targets. Copies
// are made on first use, refreshed when the resource's version changes and freed when it is gone.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "backend/gl/GlRenderer.h"

namespace tv::gl {

// Mirrors engine resources in OpenGL objects, keyed by the resource's address, with a weak
// reference that tells a live resource from a new one at a reused address. Mesh and texture
// lookups also compare a version and upload only on a mismatch; glyph pages go by index and
// version alone. Target builds the framebuffers, and reading back a render texture lends its
// colour texture to the texture cache, where the entry is marked borrowed and the Target keeps
// ownership. sweepCaches ends those loans before it releases the framebuffer. The renderer's
// OpenGL context must be current throughout.
void Target::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    // `samples` still tells how the colour was allocated, renderbuffer or texture, and each kind
    // needs its own delete call. That is why ensure() calls release() before it stores the new
    // sample count.
    if (color && samples > 1)
        glDeleteRenderbuffers(1, &color);
    else if (color)
        glDeleteTextures(1, &color);
    if (depth && ownsDepth) glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
    ownsDepth = false;
    width = height = 0;
}

// Gives this target its own colour but attaches the depth buffer of `other`, so drawing here is
// tested against depth already drawn there. When `other` has no depth, is multisampled or differs
// in size, the target gets a separate depth buffer instead. `other` must keep its depth buffer
// alive while this target draws with it.
bool Target::ensureSharingDepth(int w, int h, GLenum internalFormat, const Target& other) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (!other.depth || other.samples > 1 || other.width != w || other.height != h)
        return ensure(w, h, internalFormat, true);
    // The depth name is compared too, because `other` may have been rebuilt with a new buffer
    // since the last call.
    if (fbo && w == width && h == height && format == internalFormat && depth == other.depth && !ownsDepth &&
        samples == 0)
        return true;
    if (!ensure(w, h, internalFormat, false)) return false;
    depth = other.depth;
    ownsDepth = false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

bool Target::ensure(int w, int h, GLenum internalFormat, bool withDepth, int sampleCount) {
    w = std::max(1, w);
    h = std::max(1, h);
    sampleCount = sampleCount > 1 ? sampleCount : 0;
    if (fbo && w == width && h == height && format == internalFormat && (depth != 0) == withDepth &&
        (ownsDepth || !depth) && samples == sampleCount)
        return true;
    release();
    static std::uint64_t made = 0;
    generation = ++made;
    width = w;
    height = h;
    format = internalFormat;
    samples = sampleCount;
    if (samples > 1) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            ownsDepth = true;
        }
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    bool isFloat = internalFormat == GL_RGBA16F || internalFormat == GL_R11F_G11F_B10F;
    bool isDepth = internalFormat == GL_DEPTH_COMPONENT24 || internalFormat == GL_DEPTH_COMPONENT16;
    if (isDepth) {
        // OpenGL ES takes depth texels only as integers; desktop OpenGL takes either.
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GL_DEPTH_COMPONENT,
                     internalFormat == GL_DEPTH_COMPONENT16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0,
                     internalFormat == GL_R11F_G11F_B10F ? GL_RGB : GL_RGBA,
                     isFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (isDepth) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, color, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            ownsDepth = true;
        }
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

namespace {

/// Whether a mesh's back faces can be skipped without a hole showing: it must be closed (every edge, by
/// position, shared by exactly two triangles that run it in opposite directions), and its winding must agree
/// with its normals. Returns 1 when fronts wind counter-clockwise, -1 clockwise, 0 when nothing may be
/// culled.
int cullMode(const Mesh& m, const std::vector<std::uint32_t>& idx) {
    // Every index must already be below positions.size(), as gpuMesh ensures; it is not checked
    // again here.
    if (idx.empty() || m.normals.size() < m.positions.size()) return 0;
    // Vertices split at seams (same place, other normal or uv) are one point here.
    std::unordered_map<std::uint64_t, std::uint32_t> pointOf;
    std::vector<std::uint32_t> point(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        const Vec3& p = m.positions[i];
        // Snaps a coordinate to steps of 1/4096 and keeps 21 bits, so three axes fit in one 64-bit
        // key. 1.0 and 1.0001 both give 4096 and count as one place; negatives wrap, so -1/4096
        // gives 0x1FFFFF. Steps stay distinct from -256 to just under 256.
        auto q = [](float v) { return static_cast<std::uint64_t>(std::llround(v * 4096.0) & 0x1FFFFF); };
        std::uint64_t key = q(p.x) | (q(p.y) << 21) | (q(p.z) << 42);
        // The map's size is read before the insertion, so new places are numbered 0, 1, 2 and so
        // on, while a known place keeps its first number.
        point[i] = pointOf.emplace(key, static_cast<std::uint32_t>(pointOf.size())).first->second;
    }
    std::unordered_map<std::uint64_t, int> edges; // directed edge -> times used
    edges.reserve(idx.size());
    long agree = 0, disagree = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        std::uint32_t v[3] = {idx[t], idx[t + 1], idx[t + 2]};
        if (point[v[0]] == point[v[1]] || point[v[1]] == point[v[2]] || point[v[0]] == point[v[2]])
            continue; // a degenerate triangle covers nothing
        Vec3 a = m.positions[v[0]], b = m.positions[v[1]], c = m.positions[v[2]];
        Vec3 n = glm::cross(b - a, c - a);
        // Positive when the counter-clockwise face normal points the same way as the summed vertex
        // normals. For (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1); with normals of
        // (0,0,1) d is 3, and swapping two corners makes it -3. A zero counts for neither side.
        float d = glm::dot(n, m.normals[v[0]] + m.normals[v[1]] + m.normals[v[2]]);
        if (d > 0)
            ++agree;
        else if (d < 0)
            ++disagree;
        for (int k = 0; k < 3; ++k) {
            std::uint32_t p0 = point[v[k]], p1 = point[v[(k + 1) % 3]];
            // The start point fills the high half and the end point the low half, so direction
            // matters. Triangles 0,1,2 and 2,1,3 share a side as 1->2 and 2->1, two separate keys.
            ++edges[(static_cast<std::uint64_t>(p0) << 32) | p1];
        }
    }
    for (auto& [key, count] : edges) {
        std::uint64_t reverse = (key << 32) | (key >> 32);
        auto it = edges.find(reverse);
        // A count above 1 means an edge shared by too many triangles or by neighbours wound the
        // same way; a missing reverse means an open border.
        if (count != 1 || it == edges.end() || it->second != 1) return 0;
    }
    if (disagree == 0 && agree > 0) return 1;
    if (agree == 0 && disagree > 0) return -1;
    return 0;
}

} // namespace

// Averages the samples of this target into `plain`. Both need the same size and colour format, as
// OpenGL requires for a multisample blit. Depth is not copied.
void Target::resolveInto(const Target& plain) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, plain.fbo);
    // The scissor box would clip the blit; the test stays off afterwards, so later passes must
    // enable it themselves.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width, height, 0, 0, plain.width, plain.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

GpuMesh* GlRenderer::gpuMesh(const MeshRef& ref) {
    // The mesh's contents are read only to upload a version the GPU doesn't hold.
    const std::shared_ptr<Mesh>& mesh = ref.mesh;
    if (!mesh || ref.empty) return nullptr;
    GpuMesh& g = meshes_[mesh.get()];
    // A different mesh at a freed one's address is a new mesh.
    if (g.vao && (g.source.expired() || g.source.lock() != mesh)) g.version = 0;
    if (g.vao && g.version == ref.version) return g.indexCount > 0 ? &g : nullptr;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.source = mesh;
    g.version = ref.version;
    const Mesh& m = *mesh;
    size_t n = m.positions.size();
    g.vertexCount = n;
    g.sourceIndexCount = m.indices.size();
    if (n == 4 && m.indices.size() == 6) {
        std::copy(m.positions.begin(), m.positions.end(), g.quadCorners);
        std::copy(m.indices.begin(), m.indices.end(), g.quadIndices);
    }
    g.firstNormal = m.normals.empty() ? Vec3{0, 0, 0} : m.normals.front();
    g.oneNormal = std::all_of(m.normals.begin(), m.normals.end(),
                              [&](const Vec3& nr) { return glm::length(nr - g.firstNormal) <= 1e-6f; });
    std::vector<float> data(n * 12);
    g.hasNormals = m.normals.size() >= n;
    for (size_t i = 0; i < n; ++i) {
        float* v = &data[i * 12];
        v[0] = m.positions[i].x;
        v[1] = m.positions[i].y;
        v[2] = m.positions[i].z;
        Vec3 nr = g.hasNormals ? m.normals[i] : Vec3{0, 0, 0};
        v[3] = nr.x;
        v[4] = nr.y;
        v[5] = nr.z;
        Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2{0, 0};
        v[6] = uv.x;
        v[7] = uv.y;
        Color c = i < m.colors.size() ? m.colors[i] : Color::white();
        v[8] = c.r;
        v[9] = c.g;
        v[10] = c.b;
        v[11] = c.a;
    }
    // Indices that point past the vertices are dropped with their triangle rather than read out of bounds.
    std::vector<std::uint32_t> idx;
    idx.reserve(m.indices.size());
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        if (m.indices[i] < n && m.indices[i + 1] < n && m.indices[i + 2] < n)
            idx.insert(idx.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.cull = cullMode(m, idx);
    m.bounds(g.boundsMin, g.boundsMax);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                 idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    glBindVertexArray(0);
    return g.indexCount > 0 ? &g : nullptr;
}

GLuint GlRenderer::gpuTexture(const TextureRef& ref) {
    // The texture's pixels are read only to upload a version the GPU doesn't hold.
    const std::shared_ptr<Texture2D>& tex = ref.image;
    if (ref.kind != TextureRef::Image || !tex) return whiteTex_;
    GpuTexture& g = textures_[tex.get()];
    bool same = g.tex && !g.source.expired() && g.source.lock() == tex;
    // A render texture's pixels show from its framebuffer's colour, which holds what was read back into
    // them (at a later version than the frame named, when read back in the same frame).
    if (same && g.borrowed && g.smooth == ref.smooth) return g.tex;
    if (same && g.version == ref.version && g.smooth == ref.smooth) return g.tex;
    if (g.tex && (g.borrowed || !same)) {
        if (!g.borrowed) glDeleteTextures(1, &g.tex);
        g.tex = 0;
    }
    g.borrowed = false;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.source = tex;
    g.version = ref.version;
    g.smooth = ref.smooth;
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 tex->data().data());
    GLint filter = ref.smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The driver has its own copy now; a baked picture's pixels can come back from the build's.
    tex->releaseBakedPixels();
    return g.tex;
}

GLuint GlRenderer::atlasTexture(int page) {
    // The page's pixels are read only to upload a version the GPU doesn't hold.
    const std::vector<std::uint64_t>& versions = frame_->glyphPages;
    if (page < 0 || page >= static_cast<int>(versions.size())) return whiteTex_;
    if (atlasTextures_.size() < versions.size()) atlasTextures_.resize(versions.size(), {0, 0});
    auto& [tex, version] = atlasTextures_[page];
    if (tex && version == versions[page]) return tex;
    const AtlasPage& p = fonts_.pages()[page];
    if (!tex) glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Glyph coverage reads as white with the coverage for alpha, so text draws like any tinted image.
#if TV_GLES
    // WebGL2 has no texture swizzle: the page is uploaded as white pixels with the coverage for alpha.
    std::vector<std::uint8_t> rgba(p.pixels.size() * 4, 255);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        rgba[i * 4 + 3] = p.pixels[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, p.width, p.height, 0, GL_RED, GL_UNSIGNED_BYTE, p.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    version = p.version;
    return tex;
}

Target* GlRenderer::renderTextureTarget(const std::shared_ptr<RenderTexture>& rt) {
    GpuRenderTexture& g = renderTextures_[rt.get()];
    if (g.target.fbo && (g.source.expired() || g.source.lock() != rt)) {
        // Textures showing the old framebuffer's colour must not keep the freed name. (A frame with a
        // render texture's camera is drawn while the game waits, so they may be uploaded again from their
        // pixels.)
        for (auto& [key, t] : textures_)
            if (t.borrowed && t.tex == g.target.color) {
                t.tex = 0;
                t.borrowed = false;
                t.version = 0;
            }
        g.target.release();
    }
    g.source = rt;
    if (!g.target.ensure(rt->width, rt->height, GL_RGBA8, true)) return nullptr;
    return &g.target;
}

// Copies the drawn frame to CPU pixels, bottom row first as OpenGL delivers it, waiting for the
// drawing to finish. `t` must be single-sampled, since its colour is used as a texture below.
void GlRenderer::readBackRenderTexture(const std::shared_ptr<RenderTexture>& rt, Target& t) {
    if (!rt->pixels || rt->pixels->width() != t.width || rt->pixels->height() != t.height)
        rt->pixels = std::make_shared<Texture2D>(t.width, t.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, rt->pixels->data().data());
    rt->pixels->touch();
    // A canvas showing these pixels draws the framebuffer's texture itself, with no upload.
    GpuTexture& g = textures_[rt->pixels.get()];
    if (g.tex && !g.borrowed) glDeleteTextures(1, &g.tex);
    g.tex = t.color;
    g.borrowed = true;
    g.source = rt->pixels;
    // Read after touch(), so gpuTexture finds a matching version and returns the borrowed texture.
    g.version = rt->pixels->version();
    g.smooth = rt->pixels->smooth;
    glBindTexture(GL_TEXTURE_2D, t.color);
    GLint filter = g.smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void GlRenderer::sweepCaches() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = renderTextures_.begin(); it != renderTextures_.end();) {
        // A framebuffer whose colour a texture still shows stays until that texture goes: the texture
        // holds the pixels read back from it, and the frame being gathered may already name it.
        const GLuint color = it->second.target.color;
        const bool shown = std::any_of(textures_.begin(), textures_.end(), [&](const auto& e) {
            return e.second.borrowed && e.second.tex == color && !e.second.source.expired();
        });
        if (it->second.source.expired() && !shown) {
            it->second.target.release();
            it = renderTextures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired() || !it->second.tex) {
            if (it->second.tex && !it->second.borrowed) glDeleteTextures(1, &it->second.tex);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tv::gl
