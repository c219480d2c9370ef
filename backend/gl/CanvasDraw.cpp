// Drawing a canvas in hierarchy order: images (simple, sliced, aspect-kept), raw images, texts, particle
// bursts, trails and 3D models placed in the canvas, clipped by rectangle masks; and the immediate-mode
// textures over everything. 3D models in a canvas are drawn where they stand in the hierarchy, over the
// graphics before them, with the depth buffer cleared before each run of models (so a model is never
// hidden by the canvas plane, and models next to each other in the hierarchy still hide one another).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gl/GlRenderer.h"
#include "backend/gl/TextLayout.h"

namespace tv::gl {

namespace {

// Lays canvases out as lists of triangle batches, then plays those lists back through OpenGL.
// layOutCanvas walks the hierarchy depth first and appends world-space vertices to the last open
// step; a 3D model completes that step and opens another, so drawCanvas can keep the order by
// flushing a step's graphics and then drawing its model. Code that adds triangles notes the index
// count, appends, and then calls addBatch, which claims all indices from that count on. Textures
// are recorded as references and become GL names only in flushUi, which the immediate-mode
// overlay's lists are also shaped for.
void addQuad(UIMesh& m, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c, float shear = 0) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({{p0.x, p0.y}, {uv0.x, uv0.y}, c});
    m.vertices.push_back({{p0.x + shear, p1.y}, {uv0.x, uv1.y}, c});
    m.vertices.push_back({{p1.x + shear, p1.y}, {uv1.x, uv1.y}, c});
    m.vertices.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, c});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

/// Deterministic per-particle random numbers in [0, 1).
float hash01(std::uint32_t seed, std::uint32_t index, std::uint32_t channel) {
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform. The
    // channel gives one particle several unrelated numbers from the same seed and index.
    std::uint32_t x = seed * 0x9E3779B9u + index * 0x85EBCA6Bu + channel * 0xC2B2AE35u + 0x27D4EB2Fu;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // The upper 24 bits fit a float exactly, and the largest result is 16777215 / 16777216, so 1
    // is never returned.
    return static_cast<float>(x >> 8) / 16777216.0f;
}

// Rectangles are x, y, width, height. {0, 0, 100, 100} and {80, 0, 100, 50} give {80, 0, 20, 50};
// rectangles that don't meet give a size of 0, never a negative one.
Vec4 intersect(const Vec4& a, const Vec4& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

/// A sliced image: the sprite's borders (`bd`, texture pixels of a W x H texture, the sprite's part of it
/// from `uv0` to `uv1`) keep their size (one texture pixel per canvas unit) unless the rectangle is
/// smaller; the middle stretches. Nine quads.
void addSlicedQuads(UIMesh& mesh, Vec2 mn, Vec2 sz, Vec2 uv0, Vec2 uv1, Vec4 bd, float W, float H,
                    const Color& col) {
    float l = bd.x, b = bd.y, rr = bd.z, tp = bd.w;
    // Borders that don't fit shrink in proportion: 30 and 30 in a width of 40 give k = 2/3, so 20
    // each and no middle. The second test keeps the division away from 0.
    if (l + rr > sz.x && l + rr > 0) {
        float k = sz.x / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + tp > sz.y && b + tp > 0) {
        float k = sz.y / (b + tp);
        b *= k;
        tp *= k;
    }
    float xs[4] = {mn.x, mn.x + l, mn.x + sz.x - rr, mn.x + sz.x};
    float ys[4] = {mn.y, mn.y + b, mn.y + sz.y - tp, mn.y + sz.y};
    // Texture coordinates use the unshrunk borders, so a squeezed corner still shows all of its
    // picture. For a whole texture 128 wide with borders of 32 they are 0, 0.25, 0.75 and 1.
    float us[4] = {uv0.x, uv0.x + bd.x / W, uv1.x - bd.z / W, uv1.x};
    float vs[4] = {uv0.y, uv0.y + bd.y / H, uv1.y - bd.w / H, uv1.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            addQuad(mesh, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]},
                    col);
}

/// A simple image: one quad over the rectangle, or, keeping the sprite's aspect (`r`, its texture
/// rectangle), the largest quad of that aspect inside it, placed by the pivot.
void addImageQuad(UIMesh& mesh, Vec2 mn, Vec2 sz, Vec2 uv0, Vec2 uv1, Vec4 r, bool preserveAspect, Vec2 pivot,
                  const Color& col) {
    Vec2 p0 = mn, size = sz;
    if (preserveAspect && r.w > 0 && size.y > 0) {
        // A square sprite in a 200 x 100 rectangle has ratios 1 and 2, so it is drawn 100 wide;
        // with a pivot of 0.5 it moves right by (200 - 100) * 0.5 = 50.
        float spriteRatio = r.z / r.w, rectRatio = size.x / size.y;
        if (rectRatio > spriteRatio) {
            float w = size.y * spriteRatio;
            p0.x += (size.x - w) * pivot.x;
            size.x = w;
        } else if (spriteRatio > 0) {
            float h = size.x / spriteRatio;
            p0.y += (size.y - h) * pivot.y;
            size.y = h;
        }
    }
    addQuad(mesh, p0, p0 + size, uv0, uv1, col);
}

/// What moves a text's glyphs onto whole screen pixels when it lies flat in its canvas at scale 1
/// (`toWorld` places the text, `sf` is the canvas's scale factor); no move otherwise.
Vec2 pixelSnap(Canvas& canvas, const Mat4& toWorld, float sf) {
    // Only the text's x and y axes expressed in canvas space are compared with the unit axes. A
    // turned or scaled text has no single offset that would bring its glyphs onto the pixel grid.
    Mat4 toCanvas = canvas.transform().worldToLocalMatrix() * toWorld;
    Vec3 ax = Vec3(toCanvas * Vec4(1, 0, 0, 0)), ay = Vec3(toCanvas * Vec4(0, 1, 0, 0));
    if (glm::length(ax - Vec3{1, 0, 0}) < 1e-3f && glm::length(ay - Vec3{0, 1, 0}) < 1e-3f && sf > 0) {
        // The origin is converted to pixels, rounded, and the difference converted back: at 10.3
        // units and scale 2 it lies at pixel 20.6, so the move is (21 - 20.6) / 2 = 0.2 units.
        Vec2 o = Vec2(toCanvas * Vec4(0, 0, 0, 1)) * sf;
        return (glm::round(o) - o) / sf;
    }
    return {0, 0};
}

/// A screen rectangle (pixels) as a scissor box in the view's target pixels.
void scissorBox(const Vec4& clip, const View& view, int& x, int& y, int& w, int& h) {
    // The near edge rounds down and the far edge up, so partly covered pixels stay inside. At
    // scale 1, x = 10.4 with width 5.2 gives a box from 10 to 16. The size is taken from the
    // rounded edge, not from clip.z.
    x = static_cast<int>(std::floor(clip.x * view.scissorScaleX));
    y = static_cast<int>(std::floor(clip.y * view.scissorScaleY));
    w = std::max(0, static_cast<int>(std::ceil((clip.x + clip.z) * view.scissorScaleX)) - x);
    h = std::max(0, static_cast<int>(std::ceil((clip.y + clip.w) * view.scissorScaleY)) - y);
}

} // namespace

// Turns the indices appended since firstIndex into a batch. The caller must have read
// ui.indices.size() before appending; if nothing was added, no batch is made.
void GlRenderer::addBatch(UiDraw& ui, const TextureRef& texture, bool additive, bool depthTest,
                          const Vec4* clip, const View& view, size_t firstIndex) {
    if (firstIndex >= ui.indices.size()) return;
    UiBatch b{};
    b.texture = texture;
    b.additive = additive;
    b.depthTest = depthTest;
    b.scissor = clip != nullptr;
    if (clip) scissorBox(*clip, view, b.sx, b.sy, b.sw, b.sh);
    b.first = static_cast<GLsizei>(firstIndex);
    b.count = static_cast<GLsizei>(ui.indices.size() - firstIndex);
    // Only the last batch is a candidate for merging, because joining an earlier one would change
    // what is drawn over what. The ranges must also touch: first 0 with count 6 followed by first
    // 6 with count 6 becomes one batch of 12.
    if (!ui.batches.empty()) {
        UiBatch& last = ui.batches.back();
        bool same =
            last.texture == b.texture && last.additive == b.additive && last.depthTest == b.depthTest &&
            last.scissor == b.scissor &&
            (!b.scissor || (last.sx == b.sx && last.sy == b.sy && last.sw == b.sw && last.sh == b.sh));
        if (same && last.first + last.count == b.first) {
            last.count += b.count;
            return;
        }
    }
    ui.batches.push_back(std::move(b));
}

void GlRenderer::pushMesh(const UIMesh& mesh, const Mat4& toWorld,
                          const std::vector<TextureRef>& quadTextures, const TextureRef& texture,
                          const Vec4* clip, const View& view, UiDraw& ui) {
    if (mesh.vertices.empty() || mesh.indices.empty()) return;
    auto base = static_cast<std::uint32_t>(ui.vertices.size());
    // Vertices are moved to world space here rather than in the shader, which lets graphics with
    // different transforms share a draw call.
    for (const UIVertex& v : mesh.vertices) {
        Vec4 w = toWorld * Vec4(v.position, 0, 1);
        ui.vertices.push_back({w.x, w.y, w.z, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a});
    }
    const auto nv = static_cast<std::uint32_t>(mesh.vertices.size());
    // Textures pair with quads only while there are exactly six indices for each, for example 18
    // for 3 glyphs. If a mesh effect changed the index count, the pairing is lost and the first
    // listed texture serves the whole mesh.
    bool perQuad = !quadTextures.empty() && mesh.indices.size() == quadTextures.size() * 6;
    const TextureRef& all = !perQuad && !quadTextures.empty() ? quadTextures.front() : texture;
    for (size_t i = 0; i < mesh.indices.size();) {
        size_t first = ui.indices.size();
        size_t end = perQuad ? i + 6 : mesh.indices.size();
        // Triangles whose indices a mesh effect left pointing past the vertices are dropped.
        for (; i + 2 < end; i += 3) {
            std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            if (a < nv && b < nv && c < nv)
                ui.indices.insert(ui.indices.end(), {base + a, base + b, base + c});
        }
        // Skips one or two indices that don't make up a triangle; without this the outer loop
        // would never end on such a mesh.
        i = end;
        // `end` is already past the quad, so its number is end / 6 - 1: the quad at indices 12 to
        // 17 has end 18 and takes texture 2.
        addBatch(ui, perQuad ? quadTextures[(end / 6) - 1] : all, false, false, clip, view, first);
    }
}

// Untextured graphics get a white texture instead of none, so the same program can draw them.
GLuint GlRenderer::uiTexture(const TextureRef& t) {
    switch (t.kind) {
    case TextureRef::SoftDot:
        return softDotTex_;
    case TextureRef::Image:
        return gpuTexture(t);
    case TextureRef::Glyphs:
        return atlasTexture(t.page);
    case TextureRef::White:
        break;
    }
    return whiteTex_;
}

void GlRenderer::flushUi(const View& view, const UiDraw& ui) {
    if (ui.batches.empty()) return;
    uiProgram_.use();
    glUniformMatrix4fv(uiProgram_.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // All vertices and indices are uploaded once, and the batches below only address ranges of
    // them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(UiVertex)),
                 ui.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.indices.size() * sizeof(std::uint32_t)),
                 ui.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Graphics never write depth, so they can't hide what is drawn later; batches with depthTest
    // are still hidden by depth that is already there.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    const bool tracked = drawingTracked();
    for (const UiBatch& b : ui.batches) {
        if (b.scissor) {
            // Nothing can show through an empty box, so the batch is skipped before any state is
            // set for it.
            if (b.sw <= 0 || b.sh <= 0) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.sx, b.sy, b.sw, b.sh);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (b.depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        // Additive batches add to the colour and leave the target's alpha as it was. Ordinary ones
        // build alpha up as coverage: 0.5 over 0.5 gives 0.5 + 0.5 * (1 - 0.5) = 0.75.
        if (b.additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, uiTexture(b.texture));
        if (tracked) {
            // The batch's corners on the target; all of it where a corner lies behind the eye.
            ClipBox box;
            for (GLsizei i = b.first; i < b.first + b.count && !box.behindEye; ++i) {
                const UiVertex& u = ui.vertices[ui.indices[static_cast<size_t>(i)]];
                box.add(view.viewProj * Vec4(u.x, u.y, u.z, 1));
            }
            markDrawn(box.lo, box.hi);
        }
        // With an index buffer bound the last argument is a byte offset, not an address: a batch
        // starting at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.first) * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
        stats_.triangles += b.count / 3;
    }
    // glClear obeys both the scissor box and the depth mask, so both are reset before drawCanvas
    // clears the depth for a model. The depth test itself stays as the last drawn batch set it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void GlRenderer::layOutCanvas(Canvas& canvas, const View& view, CanvasDrawList& list) {
    list.view = view;
    list.steps.clear();
    // There is an open step at all times, so steps.back() is valid throughout the walk. The final
    // step has no model and may be empty.
    list.steps.emplace_back();
    // True while models follow one another. Only a graphic ends the run; a burst or trail between
    // two models doesn't.
    bool lastWasMesh = false;
    // A std::function is used so that the lambda can call itself. A null clip means unclipped.
    std::function<void(GameObject&, const Vec4*)> visit = [&](GameObject& g, const Vec4* clip) {
        // An inactive or dying object takes its whole subtree with it, whereas a disabled
        // component below is skipped alone.
        if (!g.activeSelf() || g.destroyPending()) return;
        for (auto& c : g.components()) {
            Component* comp = c.get();
            if (!comp->enabled()) continue;
            if (auto* gr = componentAs<Graphic>(comp)) {
                emitGraphic(*gr, view, canvas, clip, list.steps.back().ui);
                lastWasMesh = false;
            } else if (auto* mr = componentAs<MeshRenderer>(comp)) {
                // A layer outside 0 to 31 gets no bit and so is never drawn; shifting by 32 or
                // more would be undefined. Layer 5 gives 1 << 5 = 32.
                std::uint32_t bit = g.layer() >= 0 && g.layer() < 32 ? 1u << g.layer() : 0u;
                auto* mf = g.getComponent<MeshFilter>();
                if (!mf || !mf->mesh || !(bit & view.cullingMask)) continue;
                // The graphics so far are drawn first; the depth is cleared before a run of models.
                CanvasDrawList::Step& step = list.steps.back();
                step.hasModel = true;
                CanvasDrawList::Model& model = step.model;
                model.item = meshItem(g, *mr, mf->mesh);
                model.clearDepth = !lastWasMesh;
                lastWasMesh = true;
                model.clipped = clip != nullptr;
                model.draw = true;
                if (clip) {
                    model.clip = *clip;
                    int* sc = model.scissor;
                    scissorBox(*clip, view, sc[0], sc[1], sc[2], sc[3]);
                    model.draw = sc[2] > 0 && sc[3] > 0;
                }
                // Later graphics must land after the model, so a new step is opened. This may
                // reallocate the vector and leave `step` and `model` dangling, so it has to stay
                // the last thing done here.
                list.steps.emplace_back();
            } else if (auto* ps = componentAs<ParticleSystem>(comp)) {
                if (ps->isPlaying()) emitParticles(*ps, view, clip, false, list.steps.back().ui);
            } else if (auto* tr = componentAs<TrailRenderer>(comp)) {
                if (tr->points().size() >= 2) emitTrail(*tr, view, clip, false, list.steps.back().ui);
            }
        }
        // The mask's rectangle lives in this call's frame, which is enough because the children
        // are visited before it returns. It clips the children only: the object's own components
        // were already emitted with the outer clip. Nested masks intersect.
        Vec4 childClip;
        const Vec4* next = clip;
        if (auto* mask = g.getComponent<RectMask>(); mask && mask->enabled()) {
            if (auto* rt = g.getComponent<RectTransform>()) {
                Vec4 r = rt->screenRect();
                childClip = clip ? intersect(*clip, r) : r;
                next = &childClip;
            }
        }
        // Children come after their parent's components and in sibling order, so they are drawn on
        // top.
        for (Transform* ch : g.transform().children())
            visit(ch->gameObject(), next);
    };
    visit(canvas.gameObject(), nullptr);
}

void GlRenderer::drawCanvas(const CanvasDrawList& list) {
    const View& view = list.view;
    for (const CanvasDrawList::Step& step : list.steps) {
        flushUi(view, step.ui);
        if (!step.hasModel) continue;
        const CanvasDrawList::Model& model = step.model;
        // The clear comes before the draw test on purpose: if the first model of a run is clipped
        // away entirely, the ones after it still need its clear.
        if (model.clearDepth) clearDepth();
        if (!model.draw) continue;
        if (model.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(model.scissor[0], model.scissor[1], model.scissor[2], model.scissor[3]);
        }
        drawMeshes(view, {&model.item}, -1, Mat4(1.0f), 0, false, model.clipped ? &model.clip : nullptr);
        glDisable(GL_SCISSOR_TEST);
    }
}

void GlRenderer::emitGraphic(Graphic& g, const View& view, Canvas& canvas, const Vec4* clip, UiDraw& ui) {
    auto* rt = g.gameObject().getComponent<RectTransform>();
    if (!rt) return;
    Vec2 mn = rt->rectMin(), sz = rt->size();
    Color col = g.drawColor();
    Mat4 toWorld = g.transform().localToWorldMatrix();
    UIMesh mesh;
    std::vector<TextureRef> quadTextures;
    TextureRef texture;

    if (auto* img = componentAs<Image>(&g)) {
        texture = imageQuads(*img, *rt, col, mesh);
    } else if (auto* raw = componentAs<RawImage>(&g)) {
        texture = TextureRef::of(raw->texture);
        addQuad(mesh, mn, mn + sz, {0, 0}, {1, 1}, col);
    } else if (auto* text = componentAs<Text>(&g)) {
        if (!textQuads(*text, canvas, toWorld, mn, sz, col, mesh, quadTextures)) return;
    } else {
        return;
    }
    // The effect works on the mesh in the graphic's own coordinates, before the transform to world
    // space, and may change its vertices and indices.
    if (g.meshEffect) g.meshEffect(mesh);
    pushMesh(mesh, toWorld, quadTextures, texture, clip, view, ui);
}

TextureRef GlRenderer::imageQuads(Image& img, RectTransform& rt, const Color& col, UIMesh& mesh) {
    Vec2 mn = rt.rectMin(), sz = rt.size();
    const auto& sp = img.activeSprite();
    // Without a sprite the image is a plain rectangle in its tint colour.
    if (!sp || !sp->texture) {
        addQuad(mesh, mn, mn + sz, {0, 0}, {1, 1}, col);
        return TextureRef::white();
    }
    const Texture2D& t = *sp->texture;
    TextureRef texture = TextureRef::of(sp->texture);
    float W = static_cast<float>(t.width()), H = static_cast<float>(t.height());
    Vec4 r = sp->rect;
    // A sprite rectangle without area stands for the whole texture. Otherwise, in a texture 256
    // wide, x = 64 with width 128 gives coordinates from 0.25 to 0.75.
    if (r.z <= 0 || r.w <= 0) r = {0, 0, W, H};
    Vec2 uv0{r.x / W, r.y / H}, uv1{(r.x + r.z) / W, (r.y + r.w) / H};
    Vec4 bd = sp->border;
    // A sliced image without borders is drawn as a simple one, and only there does preserveAspect
    // count.
    bool sliced = img.type == ImageType::Sliced && (bd.x > 0 || bd.y > 0 || bd.z > 0 || bd.w > 0);
    if (sliced)
        addSlicedQuads(mesh, mn, sz, uv0, uv1, bd, W, H, col);
    else
        addImageQuad(mesh, mn, sz, uv0, uv1, r, img.preserveAspect, rt.pivot(), col);
    return texture;
}

// Adds exactly one entry to quadTextures for each quad put into the mesh, in the same order,
// because pushMesh matches them by position. Returns false when there is nothing to draw.
bool GlRenderer::textQuads(Text& text, Canvas& canvas, const Mat4& toWorld, Vec2 mn, Vec2 sz,
                           const Color& col, UIMesh& mesh, std::vector<TextureRef>& quadTextures) {
    if (text.text.empty() || !fonts_.ok()) return false;
    TextRequest req;
    req.text = text.text;
    if (text.font) {
        req.family = text.font->family;
        req.bold = text.font->bold;
    }
    req.fontSize = static_cast<float>(text.fontSize);
    req.alignment = text.alignment;
    req.lineSpacing = text.lineSpacing;
    req.wrap = text.wrap;
    req.rectMin = mn;
    req.rectSize = sz;
    float sf = canvas.scaleFactor();
    req.pixelsPerUnit = sf;
    req.color = col;
    TextResult laid = layoutText(fonts_, req);
    const Vec2 snap = pixelSnap(canvas, toWorld, sf);
    if (text.backgroundColor.a > 0 && !laid.quads.empty()) {
        // One plate under the laid-out letters, so that they read on any background.
        Vec2 lo = laid.quads.front().min, hi = laid.quads.front().max;
        // Both corners go into both bounds, so the plate is right even for a quad whose min lies
        // beyond its max.
        for (const TextQuad& q : laid.quads) {
            lo = glm::min(lo, glm::min(q.min, q.max));
            hi = glm::max(hi, glm::max(q.min, q.max));
        }
        const Vec2 pad{text.backgroundPadding, text.backgroundPadding};
        addQuad(mesh, lo - pad + snap, hi + pad + snap, {0, 0}, {1, 1}, text.backgroundColor);
        quadTextures.push_back(TextureRef::white());
    }
    // All shadows are added before any letter, so a letter's shadow can't fall over its neighbour.
    if (text.shadowColor.a > 0) {
        for (const TextQuad& q : laid.quads) {
            Color sc = text.shadowColor;
            // The shadow fades with its letter: 0.5 under a letter of alpha 0.5 becomes 0.25.
            sc.a *= q.color.a;
            Vec2 d = text.shadowDistance + snap;
            addQuad(mesh, q.min + d, q.max + d, q.uvMin, q.uvMax, sc, q.shear);
            quadTextures.push_back(glyphPage(q.page));
        }
    }
    for (const TextQuad& q : laid.quads) {
        addQuad(mesh, q.min + snap, q.max + snap, q.uvMin, q.uvMax, q.color, q.shear);
        quadTextures.push_back(glyphPage(q.page));
    }
    return true;
}

TextureRef GlRenderer::glyphPage(int page) const {
    TextureRef r;
    // A page number outside the font's list leaves the reference at its default instead of
    // reaching uiTexture as a glyph page.
    if (page >= 0 && page < static_cast<int>(fonts_.pages().size())) {
        r.kind = TextureRef::Glyphs;
        r.page = page;
    }
    return r;
}

void GlRenderer::emitParticles(ParticleSystem& ps, const View& view, const Vec4* clip, bool depthTest,
                               UiDraw& ui) {
    // The lower limit keeps the division for `u` valid when the lifetime is 0.
    float life = std::max(ps.lifetime, 1e-3f);
    float t = ps.time();
    if (t > life || ps.burstCount <= 0) return;
    float u = t / life;
    Color c = math::lerp(ps.startColor, ps.endColor, u);
    if (c.a <= 0) return;
    Transform& tr = ps.transform();
    Mat4 m = tr.localToWorldMatrix();
    // Sizes follow the average of the x and y scales, so scales of 2 and 4 give 3; the absolute
    // value keeps mirrored objects from turning the quads over.
    Vec3 ls = glm::abs(tr.lossyScale());
    float worldScale = (ls.x + ls.y) * 0.5f;
    // In a canvas the burst spreads in the canvas plane; in the world it spreads in every direction.
    bool flat = ps.gameObject().getComponentInParent<Canvas>() != nullptr;
    size_t first = ui.indices.size();
    int n = std::min(ps.burstCount, 4096);
    // No particle is stored between frames: each position is worked out anew from the seed, the
    // particle's index and the time, so a frame can be laid out on its own.
    for (int i = 0; i < n; ++i) {
        auto idx = static_cast<std::uint32_t>(i);
        float r0 = hash01(ps.seed, idx, 0), r1 = hash01(ps.seed, idx, 1);
        float r2 = hash01(ps.seed, idx, 2), r3 = hash01(ps.seed, idx, 3);
        Vec3 dir;
        if (flat) {
            float a = r0 * 6.2831853f;
            dir = {std::cos(a), std::sin(a), 0};
        } else {
            // An even spread of z together with an even angle covers the sphere evenly. The max
            // guards the square root against a value rounded just below 0.
            float z = r0 * 2 - 1, a = r1 * 6.2831853f, s = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {s * std::cos(a), s * std::sin(a), z};
        }
        float speed = ps.speed * (0.55f + 0.45f * r2);
        // Gravity acts along the object's own y axis, because the matrix is applied afterwards.
        // Speeds range from 55 % to just under 100 % of ps.speed.
        Vec3 local = dir * speed * t + Vec3{0, -0.5f * ps.gravity * t * t, 0};
        Vec3 centre = Vec3(m * Vec4(local, 1));
        // Each particle has 0.75 to 1.25 times the set size and shrinks to 65 % by the end. Size
        // 10 with r3 = 0.5, at u = 1 and world scale 1, gives a half width of 10 * 1 * 0.65 * 0.5
        // = 3.25.
        float half = ps.size * (0.75f + 0.5f * r3) * (1 - 0.35f * u) * 0.5f * worldScale;
        // The view's own axes span the quad, so it faces the camera however the object is turned.
        Vec3 rx = view.right * half, ry = view.up * half;
        auto base = static_cast<std::uint32_t>(ui.vertices.size());
        Vec3 p[4] = {centre - rx - ry, centre - rx + ry, centre + rx + ry, centre + rx - ry};
        Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int k = 0; k < 4; ++k)
            ui.vertices.push_back({p[k].x, p[k].y, p[k].z, uv[k].x, uv[k].y, c.r, c.g, c.b, c.a});
        ui.indices.insert(ui.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
    TextureRef dot;
    dot.kind = TextureRef::SoftDot;
    addBatch(ui, dot, true, depthTest, clip, view, first);
}

void GlRenderer::emitTrail(TrailRenderer& tr, const View& view, const Vec4* clip, bool depthTest,
                           UiDraw& ui) {
    const auto& pts = tr.points();
    if (pts.size() < 2 || tr.time <= 0) return;
    Color c = Color::white();
    bool additive = true;
    if (tr.material) {
        c = tr.material->color();
        Color e = tr.material->getColor("_EmissionColor");
        // The emission is folded into the vertex colour, the only colour this path passes on.
        c = {c.r + e.r, c.g + e.g, c.b + e.b, c.a};
        additive = tr.material->shading == Shading::Glow || tr.material->shading == Shading::Unlit;
    }
    size_t first = ui.indices.size();
    auto base = static_cast<std::uint32_t>(ui.vertices.size());
    // Holds the last usable direction. When two points coincide or the trail runs straight at the
    // eye the cross product is almost 0 and can't be normalized, so the previous side is used
    // again.
    Vec3 side = view.right;
    for (size_t i = 0; i < pts.size(); ++i) {
        Vec3 p = pts[i].position;
        // The last point has no successor and takes the segment before it; the check for two
        // points above makes i - 1 valid.
        Vec3 tangent = i + 1 < pts.size() ? pts[i + 1].position - p : p - pts[i - 1].position;
        Vec3 toEye = view.ortho ? -view.forward : view.position - p;
        Vec3 s = glm::cross(tangent, toEye);
        if (glm::length(s) > 1e-6f) side = glm::normalize(s);
        // Fade runs from 1 for a new point to 0 at tr.time. With width 2 and half the time gone,
        // the half width is 1 * (0.35 + 0.325) = 0.675 and the alpha is halved.
        float fade = math::clamp01(1 - pts[i].age / tr.time);
        float half = tr.width * 0.5f * (0.35f + 0.65f * fade);
        Vec3 a = p + side * half, b = p - side * half;
        float alpha = c.a * fade;
        ui.vertices.push_back({a.x, a.y, a.z, 0, 0, c.r, c.g, c.b, alpha});
        ui.vertices.push_back({b.x, b.y, b.z, 0, 1, c.r, c.g, c.b, alpha});
        if (i + 1 < pts.size()) {
            // Point i owns vertices 2i and 2i + 1, and each point but the last is joined to the
            // next. For i = 1 the triangles are 2, 3, 5 and 2, 5, 4, counted from base.
            auto k = base + static_cast<std::uint32_t>(i * 2);
            ui.indices.insert(ui.indices.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
        }
    }
    addBatch(ui, TextureRef::white(), additive, depthTest, clip, view, first);
}

void GlRenderer::layOutOverlay(FrameSnapshot& frame) {
    UiDraw& ui = frame.overlay;
    // Emptied before the early return, so a frame without items doesn't show the previous frame's
    // overlay: flushUi stops when there are no batches.
    ui.vertices.clear();
    ui.indices.clear();
    ui.batches.clear();
    const auto& items = gui::items();
    if (items.empty()) return;
    View& v = frame.overlayView;
    const float w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    v = View{};
    // One unit is one pixel with the origin at the bottom left, so item rectangles are used as
    // vertex positions directly.
    v.viewProj = glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f);
    v.targetWidth = frame.width;
    v.targetHeight = frame.height;
    for (const auto& it : items) {
        size_t first = ui.indices.size();
        auto base = static_cast<std::uint32_t>(ui.vertices.size());
        const Color& c = it.tint;
        float x0 = it.rect.x, y0 = it.rect.y, x1 = it.rect.x + it.rect.z, y1 = it.rect.y + it.rect.w;
        ui.vertices.push_back({x0, y0, 0, 0, 0, c.r, c.g, c.b, c.a});
        ui.vertices.push_back({x0, y1, 0, 0, 1, c.r, c.g, c.b, c.a});
        ui.vertices.push_back({x1, y1, 0, 1, 1, c.r, c.g, c.b, c.a});
        ui.vertices.push_back({x1, y0, 0, 1, 0, c.r, c.g, c.b, c.a});
        ui.indices.insert(ui.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
        // Neighbouring items with the same texture are merged by addBatch, while items of
        // different textures keep their order.
        addBatch(ui, TextureRef::of(it.texture), false, false, nullptr, v, first);
    }
}

} // namespace tv::gl
