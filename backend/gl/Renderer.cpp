// The frame: gathers what the scene holds, draws every camera in depth order (shadow map, lit meshes,
// effects, the canvases it shows, HDR bloom and tone mapping), then screen-space canvases and
// immediate-mode textures; presents the window or keeps the frame for reading.
//
// Conventions: a light shines along its local +z; colours are used as given (no sRGB conversion);
// ambient light is a sky/ground gradient that follows the directional lights' strength, with a floor so
// nothing is pitch black. One directional light casts shadows per camera: the first enabled one whose
// shadows are Hard or Soft.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <pthread.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gl/GlRenderer.h"
#include "backend/gl/Renderer.h"
#include "platform/log.h"

namespace tv::gl {

namespace {

bool inCanvas(const GameObject& g) {
    return g.getComponentInParent<Canvas>() != nullptr;
}

std::uint32_t layerBit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}
} // namespace

GlRenderer::GlRenderer(std::unique_ptr<Context> context, bool windowed)
    : context_(std::move(context)), windowed_(windowed) {
    kind_ = context_ ? context_->kind() : "";
    defaultMaterial_ = std::make_shared<Material>("Default", Shading::Flat);
    defaultMaterial_->setColor({0.8f, 0.8f, 0.8f, 1});
}

GlRenderer::~GlRenderer() {
    stopRenderThread();
    if (!context_ || !context_->makeCurrent()) return;
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : textures_)
        if (t.tex && !t.borrowed) glDeleteTextures(1, &t.tex);
    for (auto& [k, r] : renderTextures_)
        r.target.release();
    for (auto& [tex, v] : atlasTextures_)
        if (tex) glDeleteTextures(1, &tex);
    screen_.release();
    screenMs_.release();
    hdr_.release();
    hdrMs_.release();
    hdrAlpha_.release();
    hdrAlphaMs_.release();
    bloomA_.release();
    bloomB_.release();
    shadow_.release();
    backdrop_.release();
    GLuint texs[] = {whiteTex_, dummyShadowTex_, softDotTex_};
    glDeleteTextures(static_cast<GLsizei>(std::size(texs)), texs);
    GLuint vaos[] = {emptyVao_, uiVao_};
    glDeleteVertexArrays(2, vaos);
    GLuint bufs[] = {uiVbo_, uiIbo_};
    glDeleteBuffers(2, bufs);
}

namespace {
/// Set on the render thread: what it would log waits for the thread that handles the game.
thread_local bool onRenderThread = false;
} // namespace

void GlRenderer::fail(const std::string& message) {
    if (failed_.exchange(true)) return;
    const std::string text = "The renderer stopped: " + message;
    if (!onRenderThread) {
        Log::error(text);
        return;
    }
    std::lock_guard lock(reportMutex_);
    reports_.emplace_back(true, text);
}

void GlRenderer::logWarning(const std::string& message) {
    if (!onRenderThread) {
        Log::warning(message);
        return;
    }
    std::lock_guard lock(reportMutex_);
    reports_.emplace_back(false, message);
}

void GlRenderer::reportFromRenderThread() {
    std::vector<std::pair<bool, std::string>> reports;
    {
        std::lock_guard lock(reportMutex_);
        reports.swap(reports_);
    }
    for (const auto& [error, text] : reports) {
        if (error)
            Log::error(text);
        else
            Log::warning(text);
    }
}

bool GlRenderer::initialise(std::string* error) {
    auto setError = [&](const std::string& e) {
        if (error) *error = e;
        return false;
    };
    if (!context_ || !context_->makeCurrent())
        return setError("the OpenGL context could not be made current");
    struct {
        Program* p;
        const char* name;
        const char* vs;
        const char* fs;
    } programs[] = {
        {&depthProgram_, "shadow", shaders::depthVertex, shaders::depthFragment},
    };
    for (auto& p : programs)
        if (!p.p->build(p.name, p.vs, p.fs)) return setError("a shader did not compile: " + p.p->error());
    if (!uiProgram_.build("ui", shaders::uiVertex, shaders::uiFragment))
        return setError("a shader did not compile: " + uiProgram_.error());
    uiProgram_.use();
    glUniform1i(uiProgram_.loc("uTexture"), 0);
    // A software renderer (Mesa's llvmpipe or softpipe) goes without multisampling and keeps fewer programs.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string name = renderer ? renderer : "";
    software_ = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                name.find("Software") != std::string::npos || name.find("SWR") != std::string::npos;
    // The other mesh variants are made on first use; this one (flat, hard shadows, one light: the stage's
    // commonest) shows at once whether they compile here.
    Program& first = meshPrograms_[0][1][1][0][0][0];
    if (!buildMeshProgram(first, 0, 1, 1, false, false, false))
        return setError("a shader did not compile: " + first.error());

    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Particles are soft round dots: white, with the coverage falling off as (1 - d)^2 from the middle.
    constexpr int kDot = 64;
    std::vector<std::uint8_t> dot(kDot * kDot * 4, 255);
    for (int y = 0; y < kDot; ++y)
        for (int x = 0; x < kDot; ++x) {
            float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            dot[(y * kDot + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * a * 255));
        }
    glGenTextures(1, &softDotTex_);
    glBindTexture(GL_TEXTURE_2D, softDotTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDot, kDot, 0, GL_RGBA, GL_UNSIGNED_BYTE, dot.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLuint far = 0xFFFFFFFFu;
    glGenTextures(1, &dummyShadowTex_);
    glBindTexture(GL_TEXTURE_2D, dummyShadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &far);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (!shadow_.ensure(shadowSize_, shadowSize_, kShadowFormat, false))
        return setError("the shadow map framebuffer is incomplete");
    if (!fonts_.ok()) Log::error("Texts can't be drawn: " + fonts_.error());
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
        return setError("OpenGL error " + std::to_string(e) + " while setting up");
    kind_ += ", " + name;
    setSamples(software_ ? 0 : 4);
#ifdef __GLIBC__
    // The driver makes and frees large blocks (render targets, a shader compiler's state). glibc's malloc
    // raises its threshold for serving a block by mmap each time such a block is freed, after which the
    // large blocks come from the heap and their pages stay with the process once freed; a fixed threshold
    // gives them back when they are freed.
    mallopt(M_MMAP_THRESHOLD, kMallocMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kMallocMapThreshold);
#endif
    ready_ = true;
    return true;
}

// --- gathering -------------------------------------------------------------------------------------

MaterialState GlRenderer::materialState(const MeshRenderer& r) const {
    const Material& m = r.material ? *r.material : *defaultMaterial_;
    MaterialState s;
    s.id = &m;
    s.shading = m.shading;
    s.color = m.color();
    s.emission = m.getColor("_EmissionColor");
    s.texture = TextureRef::of(m.texture);
    return s;
}

MeshItem GlRenderer::meshItem(GameObject& g, const MeshRenderer& r, const std::shared_ptr<Mesh>& mesh) const {
    return {&r,
            MeshRef::of(mesh),
            MeshRef::of(mesh->lowDetail),
            materialState(r),
            r.castShadows,
            r.receiveShadows,
            r.backdrop,
            g.transform().localToWorldMatrix(),
            layerBit(g.layer())};
}

void GlRenderer::gather(Engine& engine, FrameSnapshot& frame) {
    frame.width = std::max(1, engine.screenWidth());
    frame.height = std::max(1, engine.screenHeight());
    frame.vSyncCount = engine.vSyncCount();
    frame.forTheScreen = engine.frameForTheScreen();
    // Texts drawn at ever new sizes (an animated font size) would make atlas pages without end: past a limit
    // they all go and the glyphs in use are made again.
    frame.atlasCleared = fonts_.atlasBytes() > kAtlasBudget;
    if (frame.atlasCleared) fonts_.clearGlyphs();
    frame.cameras.clear();
    frame.lights.clear();
    frame.meshItems.clear();
    frame.screenCanvases.clear();
    std::vector<Camera*> cameras;
    std::vector<Canvas*> canvases;
    std::vector<MotionBlur*> blurs;
    std::vector<GameObject*> objects; // of the meshes gathered
    std::vector<ParticleSystem*> particles;
    std::vector<TrailRenderer*> trails;
    for (auto& up : engine.objects()) {
        GameObject& g = *up;
        if (g.destroyPending() || !g.activeInHierarchy()) continue;
        bool underCanvas = inCanvas(g);
        if (auto* cv = g.getComponent<Canvas>(); cv && cv->enabled()) {
            // A canvas nested in another is drawn as part of the outer one.
            Transform* p = g.transform().parent();
            if (!p || !p->gameObject().getComponentInParent<Canvas>()) canvases.push_back(cv);
        }
        for (auto& c : g.components()) {
            Component* comp = c.get();
            if (!comp->enabled()) continue;
            if (auto* cam = componentAs<Camera>(comp)) {
                cameras.push_back(cam);
            } else if (auto* mb = componentAs<MotionBlur>(comp)) {
                if (!underCanvas) blurs.push_back(mb);
            } else if (auto* l = componentAs<Light>(comp)) {
                Transform& t = g.transform();
                frame.lights.push_back({l->type, l->color, l->intensity, l->range, l->shadows, t.position(),
                                        glm::normalize(t.forward()), l->cullingMask});
            } else if (underCanvas) {
                continue; // drawn with its canvas, in hierarchy order
            } else if (auto* mr = componentAs<MeshRenderer>(comp)) {
                auto* mf = g.getComponent<MeshFilter>();
                if (!mf || !mf->mesh) continue;
                frame.meshItems.push_back(meshItem(g, *mr, mf->mesh));
                objects.push_back(&g);
            } else if (auto* ps = componentAs<ParticleSystem>(comp)) {
                if (ps->isPlaying()) particles.push_back(ps);
            } else if (auto* tr = componentAs<TrailRenderer>(comp)) {
                if (tr->points().size() >= 2) trails.push_back(tr);
            }
        }
    }
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    // Directional lights first, then the stronger ones, so the four a surface takes are the ones that matter.
    std::stable_sort(frame.lights.begin(), frame.lights.end(), [](const LightInfo& a, const LightInfo& b) {
        if ((a.type == LightType::Directional) != (b.type == LightType::Directional))
            return a.type == LightType::Directional;
        return a.intensity > b.intensity;
    });
    addMotionGhosts(frame, objects, blurs);

    const int W = frame.width, H = frame.height;
    for (Camera* cam : cameras) {
        CameraState& c = frame.cameras.emplace_back();
        c.id = cam;
        c.clear = cam->clear;
        c.background = cam->background;
        c.allowHDR = cam->allowHDR;
        c.targetTexture = cam->targetTexture;
        // The size of what it draws into (a render texture's target is at least a pixel either way).
        const int w = cam->targetTexture ? std::max(1, cam->targetTexture->width) : W;
        const int h = cam->targetTexture ? std::max(1, cam->targetTexture->height) : H;
        c.view = cameraView(*cam, w, h, W, H);
        // Particles and trails over the opaque scene, depth tested, not written.
        for (ParticleSystem* ps : particles)
            if (layerBit(ps->gameObject().layer()) & cam->cullingMask) {
                c.effectsInView = true;
                emitParticles(*ps, c.view, nullptr, true, c.effects);
            }
        for (TrailRenderer* tr : trails)
            if (layerBit(tr->gameObject().layer()) & cam->cullingMask) {
                c.effectsInView = true;
                emitTrail(*tr, c.view, nullptr, true, c.effects);
            }
        for (Canvas* cv : canvases)
            if (cv->worldCamera.get() == cam) layOutCanvas(*cv, c.view, c.canvases.emplace_back());
    }
    // Canvases without a (live) camera draw over everything in screen pixels.
    View screenView;
    screenView.targetWidth = W;
    screenView.targetHeight = H;
    for (Canvas* cv : canvases) {
        if (cv->worldCamera) continue;
        Transform& ct = cv->transform();
        float sf = cv->scaleFactor();
        Mat4 toScreen = glm::translate(Mat4(1.0f), Vec3{W * 0.5f, H * 0.5f, 0}) *
                        glm::scale(Mat4(1.0f), Vec3{sf, sf, sf}) * ct.worldToLocalMatrix();
        screenView.proj = glm::ortho(0.0f, static_cast<float>(W), 0.0f, static_cast<float>(H), -1e5f, 1e5f);
        screenView.view = toScreen;
        screenView.viewProj = screenView.proj * toScreen;
        screenView.ortho = true;
        screenView.right = glm::normalize(ct.right());
        screenView.up = glm::normalize(ct.up());
        screenView.forward = -glm::normalize(ct.forward());
        screenView.position = ct.position() - screenView.forward * 1e4f;
        screenView.cullingMask = ~0u;
        layOutCanvas(*cv, screenView, frame.screenCanvases.emplace_back());
    }
    layOutOverlay(frame);
    if (windowed_) context_->drawableSize(frame.drawableWidth, frame.drawableHeight);
    frame.glyphPages.clear();
    for (const AtlasPage& page : fonts_.pages())
        frame.glyphPages.push_back(page.version);
}

void GlRenderer::addMotionGhosts(FrameSnapshot& frame, const std::vector<GameObject*>& objects,
                                 const std::vector<MotionBlur*>& blurs) {
    // The blur's copies spread evenly over the smeared turn, fainter the older they are; its thresholds
    // say which turns are left sharp.
    std::unordered_map<const void*, Mat4> seen;
    std::vector<MeshItem>& items = frame.meshItems;
    const size_t count = items.size();
    for (MotionBlur* blur : blurs) {
        Transform& holder = blur->transform();
        const Mat4 toWorld = holder.localToWorldMatrix(), toHolder = glm::inverse(toWorld);
        const float period = blur->period > 0 ? std::min(blur->period, 360.0f) : 360.0f;
        const float turn = std::fabs(blur->degrees), spread = std::min(turn, period);
        const float sign = blur->degrees < 0 ? -1.0f : 1.0f;
        for (size_t k = 0; k < count; ++k) {
            const MeshItem item = items[k]; // a copy: the list grows below
            // Only meshes below the holder, and only those that keep their place on it.
            bool below = false;
            for (Transform* t = objects[k]->transform().parent(); t && !below; t = t->parent())
                below = t == &holder;
            if (!below) continue;
            const Mat4 local = toHolder * item.world;
            seen[item.id] = local;
            auto last = lastLocal_.find(item.id);
            if (turn < std::max(blur->minDegrees, period * blur->minPeriodFraction) ||
                last == lastLocal_.end())
                continue;
            bool fixed = true;
            for (int c = 0; c < 4 && fixed; ++c)
                fixed = glm::length(local[c] - last->second[c]) < 1e-3f;
            if (!fixed) continue;
            // Smeared anyway: drawn with the mesh's coarsest version (each one down the chain with fewer
            // triangles, which also ends a chain that comes round again).
            MeshRef coarse = item.lowDetail;
            while (coarse.mesh && coarse.mesh->lowDetail && !coarse.mesh->lowDetail->indices.empty() &&
                   coarse.mesh->lowDetail->indices.size() < coarse.mesh->indices.size())
                coarse = MeshRef::of(coarse.mesh->lowDetail);
            const int copies = blur->copies;
            for (int i = 1; i <= copies; ++i) {
                const float s = static_cast<float>(i) / static_cast<float>(copies + 1); // 0 oldest, 1 now
                MeshItem ghost = item;
                ghost.world = toWorld *
                              glm::rotate(Mat4(1.0f), glm::radians(-sign * spread * (1 - s)), Vec3{0, 0, 1}) *
                              local;
                ghost.ghostAlpha = blur->opacity * s;
                if (coarse.mesh) {
                    ghost.mesh = coarse;
                    ghost.lowDetail = {};
                }
                items.push_back(std::move(ghost));
            }
        }
    }
    lastLocal_ = std::move(seen);
}

// --- the frame ---------------------------------------------------------------------------------------

void GlRenderer::render(Engine& engine) {
    reportFromRenderThread();
    if (failed_ || !ready_) return;
    if (windowed_ && !engine.frameForTheScreen()) {
        // The window goes on showing what it showed (nothing, at start: it opens hidden and shows with its
        // first frame), so the frame is not drawn now. The start scene's one frame is replaced at the start
        // of the next; a frame that only readies what later frames draw (the main scene's warm-up pass,
        // every screen on under its loading cover) is kept and drawn off screen once the next frame has
        // been shown: the first frame shown waits only for what it shows, and what only the held frame has
        // on (the other screens' programs, textures, glyphs) is made while that frame is on the screen.
        if (!engine.sceneLoadPending()) {
            gather(engine, held_);
            heldDue_ = false;
            holding_ = true;
        }
        return;
    }
    // A window's first frames are drawn here: the window shows with its first frame, and only the thread
    // that handles the window may show it.
    if (wantThread_ && !worker_.joinable() && context_->shown()) startRenderThread();
    if (heldDue_) drawHeldFrame();
    const bool held = holding_;
    FrameSnapshot& frame = frames_[filling_];
    gather(engine, frame);
    // A held frame that emptied the glyph atlas has its old pages' textures go before anything is drawn.
    if (held && held_.atlasCleared) frame.atlasCleared = true;
    heldDue_ = held;
    if (!worker_.joinable()) {
        draw(frame);
        return;
    }
    // The other frame is the one in flight, if any: this one was drawn before that one was handed over.
    frame.readsScene = readsScene(frame);
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return !queued_ && !job_; });
        queued_ = &frame;
        wake_.notify_all();
        if (frame.readsScene) done_.wait(lock, [&] { return !queued_; });
    }
    filling_ ^= 1;
    reportFromRenderThread();
}

void GlRenderer::drawHeldFrame() {
    // Into the screen's target like any frame (the frame drawn next covers it), on the thread that draws,
    // while this one waits: the meshes, textures and glyph pages it names are uploaded as it is drawn. The
    // figures stay those of the frames drawn for the screen.
    held_.forTheScreen = false;
    held_.readsScene = true;
    withContext([this] {
        const Stats shown = stats_;
        draw(held_);
        const int programs = stats_.programs;
        stats_ = shown;
        stats_.programs = programs;
    });
    held_ = FrameSnapshot{}; // lets go of its meshes and textures
    holding_ = heldDue_ = false;
}

namespace {
/// Calls `mesh` for every mesh and `texture` for every texture a frame names.
template <class MeshFn, class TextureFn>
void forEachResource(const FrameSnapshot& f, MeshFn mesh, TextureFn texture) {
    auto item = [&](const MeshItem& m) {
        mesh(m.mesh);
        mesh(m.lowDetail);
        texture(m.material.texture);
    };
    auto ui = [&](const UiDraw& d) {
        for (const UiBatch& b : d.batches)
            texture(b.texture);
    };
    auto canvas = [&](const CanvasDrawList& list) {
        for (const CanvasDrawList::Step& step : list.steps) {
            ui(step.ui);
            if (step.hasModel) item(step.model.item);
        }
    };
    for (const MeshItem& m : f.meshItems)
        item(m);
    for (const CameraState& c : f.cameras) {
        ui(c.effects);
        for (const CanvasDrawList& list : c.canvases)
            canvas(list);
    }
    for (const CanvasDrawList& list : f.screenCanvases)
        canvas(list);
    ui(f.overlay);
}
} // namespace

bool GlRenderer::readsScene(const FrameSnapshot& f) {
    bool reads = f.atlasCleared;
    forEachResource(
        f,
        [&](const MeshRef& r) {
            if (!r.mesh || r.empty) return;
            auto& [source, version] = sentMeshes_[r.mesh.get()];
            // A live entry at this address is this mesh's: another can't be there while it lives.
            if (!source.expired() && version == r.version) return;
            source = r.mesh;
            version = r.version;
            reads = true;
        },
        [&](const TextureRef& t) {
            if (t.kind != TextureRef::Image) return;
            auto& [source, version, smooth] = sentTextures_[t.image.get()];
            if (!source.expired() && version == t.version && smooth == t.smooth) return;
            source = t.image;
            version = t.version;
            smooth = t.smooth;
            reads = true;
        });
    for (const CameraState& c : f.cameras)
        if (c.targetTexture) reads = true; // its pixels are read back into the scene's texture
    if (f.atlasCleared || sentPages_ != f.glyphPages) {
        sentPages_ = f.glyphPages;
        reads = true;
    }
    // Now and then the entries of meshes and textures freed since go.
    if (++sentSweep_ >= 600) {
        sentSweep_ = 0;
        std::erase_if(sentMeshes_, [](const auto& e) { return e.second.first.expired(); });
        std::erase_if(sentTextures_, [](const auto& e) { return std::get<0>(e.second).expired(); });
    }
    return reads;
}

void GlRenderer::uploadAll(const FrameSnapshot& f) {
    forEachResource(
        f, [&](const MeshRef& r) { gpuMesh(r); }, [&](const TextureRef& t) { uiTexture(t); });
    for (int page = 0; page < static_cast<int>(f.glyphPages.size()); ++page)
        atlasTexture(page);
}

// --- the render thread ---------------------------------------------------------------------------------

void GlRenderer::setRenderThread(bool on) {
#ifdef __EMSCRIPTEN__
    on = false; // a page draws on the browser's own thread
#endif
    wantThread_ = on;
    if (!on)
        stopRenderThread();
    else if (!windowed_)
        startRenderThread();
}

void GlRenderer::startRenderThread() {
    if (worker_.joinable() || failed_ || !ready_) return;
    // The context is current on one thread at a time: from here on the render thread's.
    context_->release();
    stopping_ = false;
    worker_ = std::thread([this] { renderThreadLoop(); });
}

void GlRenderer::stopRenderThread() {
    if (!worker_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return !queued_ && !job_; });
        stopping_ = true;
        wake_.notify_all();
    }
    worker_.join();
    reportFromRenderThread();
}

void GlRenderer::renderThreadLoop() {
    onRenderThread = true;
    if (!context_->makeCurrent()) fail("the OpenGL context could not be made current on the render thread");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return queued_ || job_ || stopping_; });
        if (job_) {
            lock.unlock();
            job_();
            lock.lock();
            job_ = nullptr;
        } else if (queued_) {
            const FrameSnapshot* frame = queued_;
            lock.unlock();
            draw(*frame);
            lock.lock();
            queued_ = nullptr;
        } else {
            break;
        }
        done_.notify_all();
    }
    lock.unlock();
    context_->release();
    context_->threadDone();
}

void GlRenderer::withContext(const std::function<void()>& job) {
    if (!worker_.joinable()) {
        job();
        return;
    }
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return !queued_ && !job_; });
        job_ = job;
        wake_.notify_all();
        done_.wait(lock, [&] { return !job_; });
    }
    reportFromRenderThread();
}

double GlRenderer::renderThreadCpu() {
#ifdef __EMSCRIPTEN__
    return 0;
#else
    clockid_t clock = 0;
    timespec t{};
    if (!worker_.joinable() || pthread_getcpuclockid(worker_.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &t) != 0)
        return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

void GlRenderer::draw(const FrameSnapshot& frame) {
    if (failed_ || !ready_) return;
    if (!context_->makeCurrent()) {
        fail("the OpenGL context could not be made current");
        return;
    }
    frame_ = &frame;
    // With a render thread, what the gathering thread counts as uploaded must be so before the next frame.
    if (frame.readsScene) uploadAll(frame);
    width_ = frame.width;
    height_ = frame.height;
    if (!screen_.ensure(width_, height_, GL_RGBA8, samples_ <= 1) ||
        (samples_ > 1 && !screenMs_.ensure(width_, height_, GL_RGBA8, true, samples_))) {
        fail("the screen framebuffer is incomplete at " + std::to_string(width_) + " x " +
             std::to_string(height_));
        frame_ = nullptr;
        return;
    }
    // The map covers the casters' outline only, so half the frame's larger side in texels is already finer
    // than the screen shows them.
    int side = 1;
    while (side < std::max(width_, height_))
        side *= 2;
    shadowSize_ = std::clamp(side / 2, 512, 2048);
    if (windowed_ && vsync_ != frame.vSyncCount) {
        vsync_ = frame.vSyncCount;
        context_->setSwapInterval(vsync_);
    }
    if (frame.atlasCleared) {
        for (auto& [tex, version] : atlasTextures_)
            if (tex) glDeleteTextures(1, &tex);
        atlasTextures_.clear();
    }
    shadowsCast_ = std::any_of(frame.lights.begin(), frame.lights.end(), [](const LightInfo& li) {
        return li.type == LightType::Directional && li.shadows != ShadowMode::None && li.intensity > 0;
    });
    stats_.drawCalls = 0;
    stats_.triangles = 0;
    stats_.hdrFrames = 0;
    stats_.backdropsKept = 0;
    stats_.backdropShadowsRedrawn = 0;
    stats_.backdropPixelsCopied = 0;
    // A multisampled frame is resolved into its targets, which the marks of what is drawn don't follow.
    if (samples_ > 1) drawn_.stop();

    glBindFramebuffer(GL_FRAMEBUFFER, screenDraw().fbo);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The frame starts black, unless the first camera that draws on the screen covers it anyway: its
    // clear (of the screen, or of the HDR frame that shares the screen's depth and replaces its colour)
    // leaves nothing of the frame before it. A clear of its own would cost a software renderer a pass:
    // the shadow map drawn next makes it run the screen's commands so far.
    auto firstOnScreen = std::find_if(frame.cameras.begin(), frame.cameras.end(),
                                      [](const CameraState& c) { return !c.targetTexture; });
    bool covered = firstOnScreen != frame.cameras.end() && firstOnScreen->clear == CameraClear::Color;
    if (!covered || samples_ > 1) {
        glClearColor(0, 0, 0, 1);
        glClear(covered ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!covered) markCleared();
    }

    for (const CameraState& cam : frame.cameras)
        renderCamera(cam);

    for (const CanvasDrawList& list : frame.screenCanvases) {
        glBindFramebuffer(GL_FRAMEBUFFER, screenDraw().fbo);
        glViewport(0, 0, width_, height_);
        depthClearedAt_ = -1; // another target
        clearDepth();
        drawCanvas(list);
    }
    if (!frame.overlay.batches.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, screenDraw().fbo);
        glViewport(0, 0, width_, height_);
        flushUi(frame.overlayView, frame.overlay);
    }
    if (samples_ > 1) screenMs_.resolveInto(screen_);

    if (windowed_ && !frame.forTheScreen) {
        // The scene drawn is replaced at the start of the next frame (the start scene's one frame), or the
        // frame only readies what the next ones draw (the main scene's warm-up pass under its loading
        // cover): the window goes on showing what it showed (nothing, at start: it opens hidden and shows
        // with its first frame).
        glFlush();
    } else if (windowed_) {
        const int dw = frame.drawableWidth, dh = frame.drawableHeight;
        if (dw > 0 && dh > 0) copyToWindow(dw, dh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        context_->present();
    } else {
        // Nothing else waits for an offscreen frame: without it a software renderer keeps queueing the
        // frames' commands (and their memory) until something reads a frame.
        glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    frameDrawn_ = true;
    lastFrameStale_ = true;
    sweepCaches();
    restCompiler(frame.forTheScreen);
    if (GLenum e = glGetError(); e != GL_NO_ERROR && !reportedGlError_) {
        reportedGlError_ = true;
        logWarning("OpenGL reported error " + std::to_string(e) + " while drawing a frame.");
    }
    frame_ = nullptr;
}

void GlRenderer::copyToWindow(int dw, int dh) {
    // Drawn rather than blitted: the frame's format (RGBA) is not the window's (BGRA or BGRX), and a software
    // renderer blits between the two with a program of its own that it compiles at every start (20 ms of
    // LLVM, never kept in its shader cache). Drawn as a canvas graphic (the frame's texture, untinted), the
    // copy reuses the canvas program's vertex and triangle stages, which the frame has already made.
    const UiVertex corners[4] = {{-1, -1, 0, 0, 0, 1, 1, 1, 1},
                                 {1, -1, 0, 1, 0, 1, 1, 1, 1},
                                 {1, 1, 0, 1, 1, 1, 1, 1, 1},
                                 {-1, 1, 0, 0, 1, 1, 1, 1, 1}};
    const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    uiProgram_.use();
    const Mat4 identity(1.0f);
    glUniformMatrix4fv(uiProgram_.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(identity));
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    // Filtered where the window's drawable has another size than the frame; one texel a pixel otherwise.
    glBindTexture(GL_TEXTURE_2D, screen_.color);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void GlRenderer::restCompiler(bool shown) {
    // A software renderer's shader compiler keeps its built-in functions (megabytes) from one compile to
    // the next. Once no program has been made for a few frames they are let go, and the pages they held
    // go back to the system; the next compile makes them again, in a few milliseconds. Made again later,
    // when the scene's meshes, pictures and targets are all there, they would add to the most memory the
    // game ever holds: so while the compiler is held anyway (at start) the programs most scenes come to
    // need are made with the rest (readyCommonPrograms), after a frame that shows, so that they keep no
    // frame from the screen.
    if (!software_) return;
    if (programsBuilt_ != programsSeen_) {
        if (!commonProgramsReady_ && shown) readyCommonPrograms();
        programsSeen_ = programsBuilt_;
        compilerIdleFrames_ = 0;
        compilerHeld_ = true;
    } else if (compilerHeld_ && ++compilerIdleFrames_ >= kCompilerRestFrames) {
        glReleaseShaderCompiler();
        compilerHeld_ = false;
#ifdef __GLIBC__
        // The built-ins are many small blocks among others still in use: only a trim hands back the
        // pages they leave empty.
        malloc_trim(0);
#endif
    }
}

void GlRenderer::readyCommonPrograms() {
    // Each shading kind as a stage shows it (hard shadows, one light; small surfaces without a shadow
    // map share these too), the textured backdrop, and the HDR frame's post-processing: made once, each
    // in well under a millisecond when the driver's shader cache has it.
    commonProgramsReady_ = true;
    for (int k = 0; k < kShadingKinds; ++k)
        if (!meshProgram(static_cast<Shading>(k), 1, 1, false, false)) return;
    if (!meshProgram(Shading::Unlit, 1, 0, true, false) || !meshProgram(Shading::Metal, 1, 1, true, false))
        return;
    buildPostPrograms();
}

std::shared_ptr<Texture2D> GlRenderer::readPixels() {
    if (!worker_.joinable()) return readPixelsNow();
    std::shared_ptr<Texture2D> out;
    withContext([&] { out = readPixelsNow(); });
    return out;
}

std::shared_ptr<Texture2D> GlRenderer::readPixelsNow() {
    if (!frameDrawn_) return nullptr;
    if (!lastFrameStale_ && lastFrame_) return lastFrame_;
    if (!context_->makeCurrent()) return lastFrame_;
    auto tex = std::make_shared<Texture2D>(screen_.width, screen_.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, screen_.width, screen_.height, GL_RGBA, GL_UNSIGNED_BYTE, tex->data().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    auto& px = tex->data();
    for (size_t i = 3; i < px.size(); i += 4)
        px[i] = 255;
    tex->touch();
    lastFrame_ = tex;
    lastFrameStale_ = false;
    return lastFrame_;
}

void GlRenderer::setSamples(int samples) {
    withContext([&] {
        if (!context_ || !context_->makeCurrent()) return;
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples_ = samples > 1 ? std::min(samples, static_cast<int>(most)) : 0;
        if (samples_ < 2) samples_ = 0;
    });
}

void GlRenderer::finish() {
    withContext([&] {
        if (context_ && context_->makeCurrent()) glFinish();
    });
}

// --- cameras -----------------------------------------------------------------------------------------

void GlRenderer::renderCamera(const CameraState& cam) {
    depthClearedAt_ = -1; // until its clear, the target's depth is whatever it holds
    Target* dest = &screenDraw();
    if (cam.targetTexture) {
        dest = renderTextureTarget(cam.targetTexture);
        if (!dest) return;
    }
    // Render textures are drawn without multisampling; the screen with it when it is on.
    const int samples = dest->samples;
    Target* hdr = nullptr; // the HDR frame, when the camera draws one
    Target* draw = cameraDrawTarget(cam, *dest, hdr);
    if (!draw) return;
    const View& v = cam.view;
    const ShadowPass shadows = castShadows(v);
    // The meshes it sees; the first backdrop among them may come from its kept picture, copied in before
    // the clear (which then leaves the colour alone) so that the copy waits for no earlier command.
    std::vector<const MeshItem*> visible;
    for (const MeshItem& m : frame_->meshItems)
        if (m.layerBit & v.cullingMask) visible.push_back(&m);
    auto backdrop =
        std::find_if(visible.begin(), visible.end(), [](const MeshItem* m) { return m->backdrop; });
    BackdropCopy copy;
    if (backdrop != visible.end()) {
        copy = copyBackdrop(cam, **backdrop, v, shadows, *draw);
        if (copy.copied) {
            copy.item = *backdrop;
            visible.erase(backdrop);
        }
    }
    clearCameraTarget(cam, *draw, hdr != nullptr, copy.copied);
    if (copy.shadowRect[2] > 0 && copy.shadowRect[3] > 0) {
        // The shadow's part shaded as drawing the backdrop would: the same program, the same pixels.
        glEnable(GL_SCISSOR_TEST);
        glScissor(copy.shadowRect[0], copy.shadowRect[1], copy.shadowRect[2], copy.shadowRect[3]);
        drawMeshes(v, {copy.item}, shadows.light, shadows.lightVP, shadows.normalOffset, shadows.soft);
        glDisable(GL_SCISSOR_TEST);
    }
    drawCameraScene(cam, v, shadows, visible);

    toneMapMeshes_ = false;
    if (hdr) {
        ++stats_.hdrFrames;
        if (samples > 1) draw->resolveInto(*hdr);
        postProcess(*hdr, *dest, cam.clear == CameraClear::Color);
    }
    if (cam.targetTexture) readBackRenderTexture(cam.targetTexture, *dest);
}

Target* GlRenderer::cameraDrawTarget(const CameraState& cam, Target& dest, Target*& hdr) {
    const int samples = dest.samples;
    // An HDR frame costs three more passes (the bright parts, their blur, tone mapping). A GPU always
    // draws one; a software renderer only while something may glow, and otherwise draws straight to the
    // target with the same tone mapping in the mesh shader: where nothing is bright enough to bloom, the
    // picture is the same.
    const bool hdrFrame = cam.allowHDR && (!software_ || mayGlow(cam));
    toneMapMeshes_ = cam.allowHDR && !hdrFrame;
    if (!hdrFrame) return &dest;
    // A camera that clears to a colour covers the whole target, so its frame needs no alpha and fits
    // the packed float format (half the memory); one drawn over earlier cameras keeps its coverage.
    // Each kind has its own targets, so cameras of both kinds in one frame don't remake them.
    const bool packed = cam.clear == CameraClear::Color;
    const GLenum format = packed ? GL_R11F_G11F_B10F : GL_RGBA16F;
    hdr = packed ? &hdr_ : &hdrAlpha_;
    Target& hdrMs = packed ? hdrMs_ : hdrAlphaMs_;
    // Without multisampling the HDR frame draws into its destination's depth buffer: the destination
    // only gets the finished frame, which needs no depth test.
    bool ok = samples <= 1 ? hdr->ensureSharingDepth(dest.width, dest.height, format, dest)
                           : hdrMs.ensure(dest.width, dest.height, format, true, samples) &&
                                 hdr->ensure(dest.width, dest.height, format, false);
    if (!ok) {
        fail("the HDR framebuffer is incomplete");
        return nullptr;
    }
    return samples > 1 ? &hdrMs : hdr;
}

View GlRenderer::cameraView(Camera& cam, int w, int h, int screenW, int screenH) {
    View v;
    v.view = cam.viewMatrix();
    v.proj = cam.projectionMatrix();
    v.viewProj = v.proj * v.view;
    Transform& t = cam.transform();
    v.position = t.position();
    v.forward = -glm::normalize(t.forward());
    v.right = glm::normalize(t.right());
    v.up = glm::normalize(t.up());
    v.ortho = cam.orthographic;
    v.cullingMask = cam.cullingMask;
    v.targetWidth = w;
    v.targetHeight = h;
    v.scissorScaleX = static_cast<float>(w) / screenW;
    v.scissorScaleY = static_cast<float>(h) / screenH;
    return v;
}

GlRenderer::ShadowPass GlRenderer::castShadows(const View& v) {
    ShadowPass shadows;
    const std::vector<LightInfo>& lights = frame_->lights;
    for (size_t i = 0; i < lights.size(); ++i) {
        const LightInfo& l = lights[i];
        if (l.type == LightType::Directional && l.shadows != ShadowMode::None && l.intensity > 0) {
            if (renderShadowMap(v, l, shadows.lightVP, shadows.normalOffset)) {
                shadows.light = static_cast<int>(i);
                shadows.soft = l.shadows == ShadowMode::Soft;
            }
            break;
        }
    }
    return shadows;
}

void GlRenderer::clearCameraTarget(const CameraState& cam, const Target& draw, bool hdr, bool colourCovered) {
    glBindFramebuffer(GL_FRAMEBUFFER, draw.fbo);
    glViewport(0, 0, draw.width, draw.height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    GLbitfield clear = 0;
    if (cam.clear == CameraClear::Color) {
        Color b = cam.background;
        glClearColor(b.r, b.g, b.b, b.a);
        clear = colourCovered ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (cam.clear == CameraClear::Depth || hdr) {
        clear = GL_DEPTH_BUFFER_BIT;
    }
    if (hdr && cam.clear != CameraClear::Color) {
        // Drawn over what earlier cameras left: start transparent and blend over the result afterwards.
        glClearColor(0, 0, 0, 0);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (clear) glClear(clear);
    if (clear & GL_COLOR_BUFFER_BIT) markCleared();
    // What the camera draws from here on is told apart from the depth its clear left.
    depthClearedAt_ = clear & GL_DEPTH_BUFFER_BIT ? depthWrites_ : -1;
}

void GlRenderer::drawCameraScene(const CameraState& cam, const View& v, const ShadowPass& shadows,
                                 const std::vector<const MeshItem*>& visible) {
    drawMeshes(v, visible, shadows.light, shadows.lightVP, shadows.normalOffset, shadows.soft);
    // Particles and trails over the opaque scene, depth tested, not written.
    flushUi(v, cam.effects);
    for (const CanvasDrawList& list : cam.canvases) {
        clearDepth();
        drawCanvas(list);
    }
}

void GlRenderer::clearDepth() {
    // A clear of the depth alone costs a software renderer a pass over the target's depth; where nothing
    // has written any since the last one it changes nothing.
    if (depthClearedAt_ == depthWrites_) return;
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    depthClearedAt_ = depthWrites_;
}

GlRenderer::BackdropCopy GlRenderer::copyBackdrop(const CameraState& cam, const MeshItem& item, const View& v,
                                                  const ShadowPass& shadows, const Target& draw) {
    BackdropCopy copy;
    // A software renderer spends a full-screen pass's worth of shading on a backdrop (a texture, a
    // shadow test) that looks the same frame after frame; a copy of its pixels costs much less. Where
    // a GPU does the work, or the target is multisampled, it is drawn with the rest.
    if (!software_ || draw.samples > 1 || cam.clear != CameraClear::Color) return copy;
    // Everything the backdrop's pixels depend on: `base` all but the shadow map, `full` with it.
    std::uint64_t sig = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            sig = (sig ^ b[i]) * 1099511628211ull;
    };
    auto mixValue = [&](const auto& x) { mix(&x, sizeof(x)); };
    const MaterialState& mat = item.material;
    const Texture2D* tex = mat.texture.image.get();
    const std::uint64_t facts[] = {item.mesh.version, tex ? mat.texture.version : 0};
    mixValue(facts);
    mixValue(item.mesh.mesh.get());
    mixValue(tex);
    mixValue(mat.id);
    mixValue(mat.shading);
    mixValue(mat.color);
    mixValue(mat.emission);
    mixValue(item.world);
    mixValue(item.receiveShadows);
    mixValue(v.viewProj);
    mixValue(v.position);
    mixValue(v.forward);
    mixValue(v.ortho);
    mixValue(toneMapMeshes_);
    mixValue(cam.background);
    mixValue(draw.fbo);
    mixValue(draw.width);
    mixValue(draw.height);
    mixValue(draw.format);
    for (const LightInfo& l : frame_->lights) {
        if (!(l.mask & item.layerBit)) continue;
        mixValue(l.type);
        mixValue(l.color);
        mixValue(l.intensity);
        mixValue(l.range);
        mixValue(l.position);
        mixValue(l.direction);
    }
    mixValue(shadows.light); // whether there is a shadow at all
    const std::uint64_t base = sig;
    mixValue(shadowSignature_);
    mixValue(shadows.lightVP);
    mixValue(shadows.normalOffset);
    mixValue(shadows.soft);
    mixValue(shadowSize_);
    const std::uint64_t full = sig;

    const bool baseChanged = base != lastBackdropBase_,
               shadowChanged = full != lastBackdropFull_ && !baseChanged;
    const bool baseChanging = baseChanged && backdropBaseChanged_;
    const bool shadowChanging = shadowChanged && backdropShadowChanged_;
    const bool shadowSteady = !shadowChanged && !backdropShadowChanged_;
    lastBackdropBase_ = base;
    lastBackdropFull_ = full;
    backdropBaseChanged_ = baseChanged;
    backdropShadowChanged_ = shadowChanged;

    // Kept without its shadow, the backdrop is shaded again inside the shadow's rectangle: that takes a
    // shadow map whose reach on the backdrop can be told.
    int rect[4] = {0, 0, 0, 0};
    const bool shadowCast = shadows.light >= 0 && item.receiveShadows;
    const bool canSplit = shadowCast && backdropShadowRect(item, v, shadows, draw, rect);
    // The kept picture serves while it is still what it was drawn from; one kept without its shadow only
    // while the shadow keeps moving (a shadow at rest goes back into the picture).
    bool usable = backdropValid_ && (backdropShadowed_ ? backdropFull_ == full
                                                       : backdropBase_ == base && canSplit && !shadowSteady);
    if (!usable) {
        // Changing from frame to frame (the camera moving): drawn with the rest, as keeping a copy would
        // only add the copy's cost.
        if (baseChanging) {
            backdropValid_ = false;
            return copy;
        }
        const bool withShadow = !(shadowChanging && canSplit);
        if (backdrop_.fbo && draw.depth &&
            (backdrop_.format != draw.format || backdrop_.width != draw.width ||
             backdrop_.height != draw.height)) {
            // Another kind of target (an HDR frame after a plain one, or the other way round): the picture
            // is made again. A software renderer lets go of a freed picture's pixels only at the next clear
            // through the depth buffer it shared, so the old one goes first and that clear comes before the
            // new one is made; otherwise both are held for a moment (3 MB each at 768 x 1024, the most
            // memory of the session). The depth cleared here is cleared again with the new picture.
            backdrop_.release();
            glBindFramebuffer(GL_FRAMEBUFFER, draw.fbo);
            glDisable(GL_SCISSOR_TEST);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        // Drawn with the target's own depth buffer: the camera's clear (to a colour) clears it next.
        if (!backdrop_.ensureSharingDepth(draw.width, draw.height, draw.format, draw)) return copy;
        ++backdropPicture_;
        glBindFramebuffer(GL_FRAMEBUFFER, backdrop_.fbo);
        glViewport(0, 0, backdrop_.width, backdrop_.height);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        const Color b = cam.background;
        glClearColor(b.r, b.g, b.b, b.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (withShadow) {
            drawMeshes(v, {&item}, shadows.light, shadows.lightVP, shadows.normalOffset, shadows.soft);
        } else {
            drawingUnshadowedBackdrop_ = true; // drawn once: with the program that shades its shadow again
            drawMeshes(v, {&item}, -1, Mat4(1.0f), 0, false);
            drawingUnshadowedBackdrop_ = false;
        }
        backdropValid_ = true;
        backdropShadowed_ = withShadow;
        backdropBase_ = base;
        backdropFull_ = full;
    } else {
        ++stats_.backdropsKept;
    }
    // A blit copies the pixels as they are (a memory copy in a software renderer); made before anything
    // else is drawn into the target, it waits for no earlier command of the frame. Colour only: nothing
    // lies behind a backdrop, so the depth it would leave hides nothing.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backdrop_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw.fbo);
    glDisable(GL_SCISSOR_TEST);
    const bool redrawsShadow = !backdropShadowed_ && shadowCast;
    if (partialBackdropCopies_ && drawn_.tracks(draw) && drawnPicture_ == backdropPicture_) {
        // The target still holds this picture's last copy wherever nothing was drawn since: only the
        // tiles drawn over are copied again (at 1080 x 1920 the whole picture is 8 MB), but for those
        // inside the shadow's rectangle where the backdrop, shaded again there next, covers every pixel.
        int skip[4] = {0, 0, 0, 0};
        if (redrawsShadow && backdropCovers(item, v, draw, rect)) std::copy(rect, rect + 4, skip);
        for (const auto& r : drawn_.rectangles(skip)) {
            glBlitFramebuffer(r[0], r[1], r[0] + r[2], r[1] + r[3], r[0], r[1], r[0] + r[2], r[1] + r[3],
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            stats_.backdropPixelsCopied += static_cast<long long>(r[2]) * r[3];
        }
    } else {
        glBlitFramebuffer(0, 0, draw.width, draw.height, 0, 0, draw.width, draw.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        stats_.backdropPixelsCopied += static_cast<long long>(draw.width) * draw.height;
    }
    drawn_.start(draw);
    drawnPicture_ = backdropPicture_;
    glBindFramebuffer(GL_FRAMEBUFFER, draw.fbo);
    glViewport(0, 0, draw.width, draw.height);
    copy.copied = true;
    if (redrawsShadow) {
        if (usable) ++stats_.backdropShadowsRedrawn;
        std::copy(rect, rect + 4, copy.shadowRect);
    }
    return copy;
}

void DrawnArea::start(const Target& t) {
    fbo = t.fbo;
    generation = t.generation;
    width = t.width;
    height = t.height;
    columns = (width + kTile - 1) / kTile;
    rows = (height + kTile - 1) / kTile;
    tiles.assign(static_cast<size_t>(columns) * rows, 0);
}

void DrawnArea::mark(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (generation == 0 || x0 >= x1 || y0 >= y1) return;
    for (int r = y0 / kTile; r <= (y1 - 1) / kTile; ++r)
        std::fill_n(tiles.begin() + r * columns + x0 / kTile, (x1 - 1) / kTile - x0 / kTile + 1, 1);
}

std::vector<std::array<int, 4>> DrawnArea::rectangles(const int skip[4]) const {
    // Each row's runs of marked tiles, a run continuing the same run of the row below into one rectangle.
    std::vector<std::array<int, 4>> out;
    std::vector<std::pair<int, size_t>> open, next; // a run's first column, its rectangle
    auto marked = [&](int r, int c) {
        if (!tiles[r * columns + c]) return false;
        const int x0 = c * kTile, y0 = r * kTile;
        const int x1 = std::min(x0 + kTile, width), y1 = std::min(y0 + kTile, height);
        return !(x0 >= skip[0] && y0 >= skip[1] && x1 <= skip[0] + skip[2] && y1 <= skip[1] + skip[3]);
    };
    for (int r = 0; r < rows; ++r) {
        next.clear();
        for (int c = 0; c < columns;) {
            if (!marked(r, c)) {
                ++c;
                continue;
            }
            const int c0 = c;
            while (c < columns && marked(r, c))
                ++c;
            const int x = c0 * kTile, w = std::min(c * kTile, width) - x;
            auto below = std::find_if(open.begin(), open.end(), [&](const std::pair<int, size_t>& o) {
                return o.first == c0 && out[o.second][2] == w;
            });
            if (below != open.end()) {
                out[below->second][3] = std::min((r + 1) * kTile, height) - out[below->second][1];
                next.push_back(*below);
            } else {
                out.push_back({x, r * kTile, w, std::min((r + 1) * kTile, height) - r * kTile});
                next.push_back({c0, out.size() - 1});
            }
        }
        open.swap(next);
    }
    return out;
}

bool GlRenderer::drawingTracked() const {
    if (drawn_.generation == 0) return false;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound) == drawn_.fbo;
}

void GlRenderer::markDrawnPixels(int x0, int y0, int x1, int y1) {
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        x0 = std::max(x0, box[0]);
        y0 = std::max(y0, box[1]);
        x1 = std::min(x1, box[0] + box[2]);
        y1 = std::min(y1, box[1] + box[3]);
    }
    drawn_.mark(x0, y0, x1, y1);
}

void GlRenderer::markDrawn(Vec2 ndcMin, Vec2 ndcMax) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const Vec2 lo = glm::clamp(ndcMin, Vec2{-1, -1}, Vec2{1, 1}) * 0.5f + 0.5f,
               hi = glm::clamp(ndcMax, Vec2{-1, -1}, Vec2{1, 1}) * 0.5f + 0.5f;
    // A pixel to spare on each side: the pixels a triangle covers have their centres inside it.
    markDrawnPixels(vp[0] + static_cast<int>(std::floor(lo.x * static_cast<float>(vp[2]))) - 1,
                    vp[1] + static_cast<int>(std::floor(lo.y * static_cast<float>(vp[3]))) - 1,
                    vp[0] + static_cast<int>(std::ceil(hi.x * static_cast<float>(vp[2]))) + 1,
                    vp[1] + static_cast<int>(std::ceil(hi.y * static_cast<float>(vp[3]))) + 1);
}

void GlRenderer::ClipBox::add(const Vec4& c) {
    if (behindEye) return;
    if (c.w <= 1e-6f) {
        behindEye = true;
        lo = {-1, -1};
        hi = {1, 1};
        return;
    }
    lo = glm::min(lo, Vec2(c) / c.w);
    hi = glm::max(hi, Vec2(c) / c.w);
}

void GlRenderer::markCleared() {
    if (drawingTracked()) markDrawnPixels(0, 0, drawn_.width, drawn_.height);
}

bool GlRenderer::backdropCovers(const MeshItem& item, const View& v, const Target& draw, const int rect[4]) {
    const GpuMesh* mesh = gpuMesh(item.mesh);
    if (rect[2] <= 0 || rect[3] <= 0 || item.material.transparent() || item.ghostAlpha > 0 || !mesh ||
        mesh->vertexCount != 4 || mesh->sourceIndexCount != 6)
        return false;
    // The two triangles share a diagonal: its ends, and each triangle's third corner.
    const std::uint32_t* t0 = mesh->quadIndices;
    const std::uint32_t* t1 = t0 + 3;
    std::vector<std::uint32_t> shared, own;
    for (int k = 0; k < 3; ++k) {
        if (t0[k] >= 4 || t1[k] >= 4) return false;
        (std::find(t1, t1 + 3, t0[k]) != t1 + 3 ? shared : own).push_back(t0[k]);
    }
    for (int k = 0; k < 3; ++k)
        if (std::find(t0, t0 + 3, t1[k]) == t0 + 3) own.push_back(t1[k]);
    if (shared.size() != 2 || own.size() != 2) return false;
    // The corners in order round the quad, on the target; each in front of the eye, within the depth range.
    Vec2 q[4];
    const std::uint32_t order[4] = {own[0], shared[0], own[1], shared[1]};
    const Mat4 mvp = v.viewProj * item.world;
    for (int k = 0; k < 4; ++k) {
        const Vec4 c = mvp * Vec4(mesh->quadCorners[order[k]], 1);
        if (c.w <= 1e-6f || c.z < -c.w || c.z > c.w) return false;
        q[k] = {(c.x / c.w * 0.5f + 0.5f) * static_cast<float>(draw.width),
                (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(draw.height)};
    }
    auto cross = [](Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    // Convex: the diagonals cross, so the two triangles make up the quad.
    if (cross(q[1], q[3], q[0]) * cross(q[1], q[3], q[2]) >= 0 ||
        cross(q[0], q[2], q[1]) * cross(q[0], q[2], q[3]) >= 0)
        return false;
    const float turn = cross(q[0], q[1], q[2]) > 0 ? 1.0f : -1.0f;
    for (int k = 0; k < 4; ++k) {
        const Vec2 p{static_cast<float>(k & 1 ? rect[0] + rect[2] + 1 : rect[0] - 1),
                     static_cast<float>(k & 2 ? rect[1] + rect[3] + 1 : rect[1] - 1)};
        for (int e = 0; e < 4; ++e)
            if (cross(q[e], q[(e + 1) % 4], p) * turn <= 0) return false;
    }
    return true;
}

bool GlRenderer::backdropShadowRect(const MeshItem& item, const View& v, const ShadowPass& shadows,
                                    const Target& draw, int rect[4]) {
    // Only a flat backdrop: its points are o + a u + b w, and the shadow map's coordinates of a point
    // (moved along the backdrop's normal, as the mesh shader does) are affine in (a, b).
    GpuMesh* g = gpuMesh(item.mesh);
    if (!g || g->boundsMax.z - g->boundsMin.z > 1e-6f) return false;
    Vec3 normal{0, 0, 0};
    if (g->hasNormals) {
        if (!g->oneNormal) return false; // bent: not one plane's normal
        normal = g->firstNormal;
    }
    const Vec3 o = Vec3(item.world * Vec4(0, 0, g->boundsMin.z, 1));
    const Vec3 u = Vec3(item.world * Vec4(1, 0, 0, 0)), w = Vec3(item.world * Vec4(0, 1, 0, 0));
    Vec3 n = glm::inverseTranspose(glm::mat3(item.world)) * normal;
    n = glm::length(n) > 0 ? glm::normalize(n) : Vec3{0, 0, 0};
    const Vec3 shifted = o + n * shadows.normalOffset;
    const Vec4 l0 = shadows.lightVP * Vec4(shifted, 1), lu = shadows.lightVP * Vec4(u, 0),
               lw = shadows.lightVP * Vec4(w, 0);
    // The light is orthographic (w stays 1); the map darkens only points inside its square, x and y in
    // [-1, 1], so the shadow's part of the backdrop is that square's preimage: a parallelogram.
    const float det = lu.x * lw.y - lu.y * lw.x;
    if (std::fabs(l0.w - 1) > 1e-4f || std::fabs(det) < 1e-9f) return false;
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (int k = 0; k < 4; ++k) {
        const Vec2 corner{k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f};
        const Vec2 d = corner - Vec2(l0);
        const float a = (d.x * lw.y - d.y * lw.x) / det, b = (lu.x * d.y - lu.y * d.x) / det;
        const Vec4 c = v.viewProj * Vec4(o + u * a + w * b, 1);
        if (c.w <= 1e-6f) return false;
        const Vec2 px{(c.x / c.w * 0.5f + 0.5f) * static_cast<float>(draw.width),
                      (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(draw.height)};
        lo = glm::min(lo, px);
        hi = glm::max(hi, px);
    }
    const int x0 = std::clamp(static_cast<int>(std::floor(lo.x)) - 2, 0, draw.width);
    const int y0 = std::clamp(static_cast<int>(std::floor(lo.y)) - 2, 0, draw.height);
    const int x1 = std::clamp(static_cast<int>(std::ceil(hi.x)) + 2, 0, draw.width);
    const int y1 = std::clamp(static_cast<int>(std::ceil(hi.y)) + 2, 0, draw.height);
    rect[0] = x0;
    rect[1] = y0;
    rect[2] = std::max(0, x1 - x0);
    rect[3] = std::max(0, y1 - y0);
    return true;
}

bool GlRenderer::mayGlow(const CameraState& cam) const {
    for (const MeshItem& m : frame_->meshItems) {
        if (!(m.layerBit & cam.view.cullingMask)) continue;
        const MaterialState& mat = m.material;
        // Metal and gems mirror an environment brighter than white; glow is meant to bloom.
        if (mat.shading == Shading::Glow || mat.shading == Shading::Metal || mat.shading == Shading::Gem)
            return true;
        const Color e = mat.emission;
        if (e.r > 0 || e.g > 0 || e.b > 0) return true;
    }
    return cam.effectsInView || !cam.canvases.empty();
}

bool GlRenderer::renderShadowMap(const View& view, const LightInfo& light, Mat4& lightVP,
                                 float& normalOffset) {
    Vec3 dir = light.direction;
    Vec3 up = std::fabs(dir.y) < 0.99f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Mat4 lightView = glm::lookAt(Vec3{0, 0, 0}, dir, up);
    // Shadows fall inside the casters' outline as the light sees it, so the map covers the casters'
    // light-space rectangle; its depth range reaches every receiver behind them.
    Vec3 cmin{1e30f}, cmax{-1e30f};
    float zmin = 1e30f, zmax = -1e30f;
    bool anyCaster = false;
    // Each caster with the mesh it casts with: the coarse version where the screen shows it small (and
    // everywhere on a software renderer).
    struct Caster {
        const MeshItem* item;
        MeshRef mesh;
        GpuMesh* gpu;
    };
    std::vector<Caster> casters;
    for (const MeshItem& m : frame_->meshItems) {
        if (!(m.layerBit & view.cullingMask) || !(m.layerBit & light.mask) || m.ghostAlpha > 0) continue;
        GpuMesh* g = gpuMesh(m.mesh);
        if (!g) continue;
        Mat4 toLight = lightView * m.world;
        for (int k = 0; k < 8; ++k) {
            Vec3 p{k & 1 ? g->boundsMax.x : g->boundsMin.x, k & 2 ? g->boundsMax.y : g->boundsMin.y,
                   k & 4 ? g->boundsMax.z : g->boundsMin.z};
            Vec3 q = Vec3(toLight * Vec4(p, 1));
            zmin = std::min(zmin, q.z);
            zmax = std::max(zmax, q.z);
            if (m.castShadows) { // the outline of every caster
                cmin = glm::min(cmin, q);
                cmax = glm::max(cmax, q);
            }
        }
        bool casts = m.castShadows && !m.material.transparent();
        if (casts) {
            // A software renderer casts with the coarse version everywhere: it sets up every triangle
            // on the calling thread, and the coarse outline is within a texel or two of the fine one.
            MeshRef cast = m.mesh;
            GpuMesh* castGpu = g;
            float pixels = 0;
            if (m.lowDetail.mesh &&
                (software_ || (onScreen(view, *g, m.world, nullptr, &pixels) && pixels < kLowDetailPixels))) {
                if (GpuMesh* coarse = gpuMesh(m.lowDetail)) {
                    cast = m.lowDetail;
                    castGpu = coarse;
                }
            }
            casters.push_back({&m, std::move(cast), castGpu});
            anyCaster = true;
        }
    }
    if (!anyCaster) return false;
    float extent = std::max(cmax.x - cmin.x, cmax.y - cmin.y);
    float margin = extent * 0.02f + 1e-3f;
    float depthMargin = (zmax - zmin) * 0.02f + 1e-2f;
    Mat4 lightProj = glm::ortho(cmin.x - margin, cmax.x + margin, cmin.y - margin, cmax.y + margin,
                                -zmax - depthMargin, -zmin + depthMargin);
    lightVP = lightProj * lightView;
    normalOffset = (extent + 2 * margin) / shadowSize_ * 1.5f;

    if (shadow_.width != shadowSize_) shadowValid_ = false; // a new map holds nothing yet
    if (!shadow_.ensure(shadowSize_, shadowSize_, kShadowFormat, false)) {
        fail("the shadow map framebuffer is incomplete");
        return false;
    }
    // A scene at rest keeps last frame's map: the same casters, meshes and places, seen the same way.
    std::uint64_t sig = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            sig = (sig ^ b[i]) * 1099511628211ull;
    };
    mix(glm::value_ptr(lightVP), sizeof(Mat4));
    mix(&shadow_.fbo, sizeof(shadow_.fbo));
    for (const Caster& c : casters) {
        const Mesh* mesh = c.mesh.mesh.get();
        std::uint64_t facts[3] = {c.mesh.version, c.gpu->vertexCount, c.gpu->sourceIndexCount};
        mix(&mesh, sizeof(mesh));
        mix(facts, sizeof(facts));
        mix(glm::value_ptr(c.item->world), sizeof(Mat4));
    }
    if (shadowValid_ && sig == shadowSignature_) return true;
    shadowSignature_ = sig;
    shadowValid_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    depthProgram_.use();
    glUniformMatrix4fv(depthProgram_.loc("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
    for (const Caster& c : casters) {
        GpuMesh* g = c.gpu;
        glUniformMatrix4fv(depthProgram_.loc("uModel"), 1, GL_FALSE, glm::value_ptr(c.item->world));
        setCulling(*g, c.item->world);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        stats_.triangles += g->indexCount / 3;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    return true;
}

Program* GlRenderer::meshProgram(Shading shading, int shadows, int lights, bool textured, bool orient) {
    int k = std::clamp(static_cast<int>(shading), 0, kShadingKinds - 1);
    shadows = std::clamp(shadows, 0, 2);
    lights = std::clamp(lights, 0, kMaxLights);
    canonicalVariant(k, lights, orient);
    // A software renderer keeps fewer programs (each compiled one holds about a megabyte of the driver's
    // code and state): tone mapping is a uniform switch (see useMeshProgram) instead of a variant.
    const int toneMap = software_ ? 0 : toneMapMeshes_ ? 1 : 0;
    Program& p = meshPrograms_[k][shadows][lights][textured ? 1 : 0][orient ? 1 : 0][toneMap];
    if (p.id()) return &p;
    if (failed_) return nullptr;
    if (!buildMeshProgram(p, k, shadows, lights, textured, orient, toneMapMeshes_)) {
        fail("a shader did not compile: " + p.error());
        return nullptr;
    }
    ++stats_.programs;
    ++programsBuilt_;
    return &p;
}

bool GlRenderer::buildMeshProgram(Program& p, int shading, int shadows, int lights, bool textured,
                                  bool orient, bool toneMap) {
    std::string defines = "#define SHADING " + std::to_string(shading) + "\n#define SHADOWS " +
                          std::to_string(shadows) + "\n#define LIGHTS " + std::to_string(lights) +
                          "\n#define TEXTURED " + (textured ? "1" : "0") + "\n#define ORIENT " +
                          (orient ? "1" : "0") + "\n#define TONEMAP " +
                          (software_ ? "2"
                           : toneMap ? "1"
                                     : "0") +
                          "\n#define ALL_INPUTS " + (software_ && shadows > 0 ? "1" : "0") + "\n";
    if (!p.build("mesh", shaders::meshVertex, shaders::meshFragment, defines)) return false;
    p.use();
    glUniform1i(p.loc("uTexture"), 0);
    glUniform1i(p.loc("uShadowMap"), 1);
    return true;
}

int GlRenderer::lightCount(std::uint32_t bit) const {
    int n = 0;
    for (const LightInfo& li : frame_->lights)
        if (li.mask & bit) ++n;
    return std::min(n, kMaxLights);
}

void GlRenderer::setLights(Program& p, std::uint32_t bit, int shadowLightIndex) {
    int n = 0, shadowSlot = -1;
    float directional = 0, shadowStrength = 0;
    GLint types[kMaxLights];
    float dirs[kMaxLights * 3], pos[kMaxLights * 3], cols[kMaxLights * 3], ranges[kMaxLights];
    const std::vector<LightInfo>& lights = frame_->lights;
    for (size_t i = 0; i < lights.size() && n < kMaxLights; ++i) {
        const LightInfo& li = lights[i];
        if (!(li.mask & bit)) continue;
        types[n] = li.type == LightType::Directional ? 0 : 1;
        for (int k = 0; k < 3; ++k) {
            dirs[n * 3 + k] = li.direction[k];
            pos[n * 3 + k] = li.position[k];
        }
        cols[n * 3 + 0] = li.color.r * li.intensity;
        cols[n * 3 + 1] = li.color.g * li.intensity;
        cols[n * 3 + 2] = li.color.b * li.intensity;
        ranges[n] = li.range;
        if (li.type == LightType::Directional)
            directional += li.intensity * (0.3f * li.color.r + 0.59f * li.color.g + 0.11f * li.color.b);
        if (static_cast<int>(i) == shadowLightIndex) {
            shadowSlot = n;
            float lum = li.intensity * (0.3f * li.color.r + 0.59f * li.color.g + 0.11f * li.color.b);
            shadowStrength = 0.45f * std::clamp(lum, 0.0f, 1.0f);
        }
        ++n;
    }
    glUniform1i(p.loc("uShadowLight"), shadowSlot);
    glUniform1f(p.loc("uUnlitShadow"), shadowStrength);
    if (n > 0) {
        glUniform1iv(p.loc("uLightType"), n, types);
        glUniform3fv(p.loc("uLightDir"), n, dirs);
        glUniform3fv(p.loc("uLightPos"), n, pos);
        glUniform3fv(p.loc("uLightColor"), n, cols);
        glUniform1fv(p.loc("uLightRange"), n, ranges);
    }
    // Ambient light follows the scene's light (a dimmed scene is dark) but never falls to black.
    float k = 0.12f + 0.23f * std::min(1.0f, directional);
    glUniform3f(p.loc("uAmbientSky"), 0.95f * k, 1.0f * k, 1.1f * k);
    glUniform3f(p.loc("uAmbientGround"), 0.75f * k, 0.7f * k, 0.65f * k);
    glUniform1f(p.loc("uEnvScale"), 0.3f + 0.7f * std::min(1.0f, directional));
}

bool GlRenderer::onScreen(const View& view, const GpuMesh& g, const Mat4& world, const Vec4* clip,
                          float* pixels) const {
    Mat4 m = view.viewProj * world;
    int outside[6] = {0, 0, 0, 0, 0, 0};
    bool allInFront = true;
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (int k = 0; k < 8; ++k) {
        Vec3 p{k & 1 ? g.boundsMax.x : g.boundsMin.x, k & 2 ? g.boundsMax.y : g.boundsMin.y,
               k & 4 ? g.boundsMax.z : g.boundsMin.z};
        Vec4 c = m * Vec4(p, 1);
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
        if (c.w <= 0) {
            allInFront = false;
        } else {
            Vec2 ndc = Vec2(c) / c.w;
            mn = glm::min(mn, ndc);
            mx = glm::max(mx, ndc);
        }
    }
    for (int n : outside)
        if (n == 8) return false;
    if (pixels)
        *pixels = allInFront ? std::max((mx.x - mn.x) * 0.5f * view.targetWidth,
                                        (mx.y - mn.y) * 0.5f * view.targetHeight)
                             : 1e30f; // reaching behind the camera: close up
    if (!clip || !allInFront) return true;
    // Against the mask's rectangle, in the target's pixels.
    float x0 = (mn.x * 0.5f + 0.5f) * view.targetWidth, x1 = (mx.x * 0.5f + 0.5f) * view.targetWidth;
    float y0 = (mn.y * 0.5f + 0.5f) * view.targetHeight, y1 = (mx.y * 0.5f + 0.5f) * view.targetHeight;
    float cx0 = clip->x * view.scissorScaleX, cx1 = (clip->x + clip->z) * view.scissorScaleX;
    float cy0 = clip->y * view.scissorScaleY, cy1 = (clip->y + clip->w) * view.scissorScaleY;
    return x1 >= cx0 && x0 <= cx1 && y1 >= cy0 && y0 <= cy1;
}

GlRenderer::MeshLists GlRenderer::sortMeshes(const View& view, const std::vector<const MeshItem*>& items,
                                             const Vec4* clip) {
    MeshLists lists;
    // Items drawn with their mesh's coarser version; reserved up front so the pointers stay put.
    lists.coarse.reserve(items.size());
    for (const MeshItem* m : items) {
        // What can't show is not sent: software renderers pay for every vertex, seen or not.
        GpuMesh* g = gpuMesh(m->mesh);
        float pixels = 0;
        if (!g || !onScreen(view, *g, m->world, clip, &pixels)) continue;
        if (m->lowDetail.mesh && pixels < kLowDetailPixels && gpuMesh(m->lowDetail)) {
            MeshItem c = *m;
            c.mesh = m->lowDetail;
            c.lowDetail = {};
            lists.coarse.push_back(std::move(c));
            m = &lists.coarse.back();
        }
        (m->material.transparent() || m->ghostAlpha > 0 ? lists.transparent : lists.opaque).push_back(m);
    }
    // Opaque surfaces grouped by shading kind (fewer program changes); blended ones far to near, so they
    // cover what lies behind them.
    std::stable_sort(lists.opaque.begin(), lists.opaque.end(), [&](const MeshItem* a, const MeshItem* b) {
        return a->material.shading < b->material.shading;
    });
    auto distance = [&](const MeshItem* m) {
        Vec3 c = Vec3(m->world[3]);
        return view.ortho ? glm::dot(c - view.position, view.forward) : glm::length(c - view.position);
    };
    std::stable_sort(lists.transparent.begin(), lists.transparent.end(),
                     [&](const MeshItem* a, const MeshItem* b) { return distance(a) > distance(b); });
    return lists;
}

void GlRenderer::drawMeshes(const View& view, const std::vector<const MeshItem*>& items, int shadowLight,
                            const Mat4& lightVP, float normalOffset, bool softShadows, const Vec4* clip) {
    if (items.empty()) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowLight >= 0 ? shadow_.color : dummyShadowTex_);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);

    const MeshLists lists = sortMeshes(view, items, clip);
    if (lists.opaque.empty() && lists.transparent.empty()) return;
    MeshPass pass{view, shadowLight, lightVP, normalOffset, shadowLight < 0 ? 0 : softShadows ? 2 : 1};
    drawMeshPass(pass, lists.opaque, false);
    drawMeshPass(pass, lists.transparent, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::drawMeshPass(MeshPass& pass, const std::vector<const MeshItem*>& list, bool blended) {
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        if (!list.empty()) ++depthWrites_;
    }
    const bool tracked = drawingTracked();
    for (const MeshItem* m : list) {
        const MaterialState& mat = m->material;
        // Faint copies sit a little behind, so they show only where the mesh itself is not (in the
        // gaps it sweeps) and leave the mesh's own shading as it is.
        if (m->ghostAlpha > 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.0f, 4.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        // A faint copy shows no shadow: it costs a software renderer a lookup a pixel for nothing seen.
        int variant = m->receiveShadows && m->ghostAlpha <= 0 ? pass.shadowVariant : 0;
        GpuMesh* g = gpuMesh(m->mesh);
        bool orient = !g || g->cull == 0 || !g->hasNormals;
        // A faint copy is drawn in its colour, unlit: in a smear nobody sees the light on it, and a
        // software renderer pays for the lighting of every pixel.
        const Shading shading = m->ghostAlpha > 0 ? Shading::Unlit : mat.shading;
        const int lights = lightCount(m->layerBit);
        const bool textured = mat.textured();
        if (variant == 0 && m->ghostAlpha <= 0 && g &&
            sharesShadowProgram(pass, *m, *g, shading, lights, textured, orient))
            variant = 1;
        Program* p = meshProgram(shading, variant, lights, textured, orient);
        if (!p) return;
        if (p != pass.current) {
            pass.current = p;
            useMeshProgram(*p, pass, variant);
            setLights(*p, m->layerBit, pass.shadowLight);
            pass.currentBit = m->layerBit;
        } else if (m->layerBit != pass.currentBit) {
            setLights(*p, m->layerBit, pass.shadowLight);
            pass.currentBit = m->layerBit;
        }
        if (tracked && g) {
            // The box's corners on the screen; all of it where part of the box lies behind the eye.
            const Mat4 mvp = pass.view.viewProj * m->world;
            ClipBox box;
            for (int k = 0; k < 8 && !box.behindEye; ++k)
                box.add(mvp * Vec4(k & 1 ? g->boundsMax.x : g->boundsMin.x,
                                   k & 2 ? g->boundsMax.y : g->boundsMin.y,
                                   k & 4 ? g->boundsMax.z : g->boundsMin.z, 1));
            markDrawn(box.lo, box.hi);
        }
        drawMesh(*p, *m, mat);
    }
}

void GlRenderer::canonicalVariant(int shading, int& lights, bool& orient) {
    // An unlit surface uses neither the lights nor its normals, and a gem lights each facet by its own
    // normal, turned toward the viewer: the variants that differ only there are one program.
    if (shading == static_cast<int>(Shading::Unlit)) {
        lights = 0;
        orient = false;
    } else if (shading == static_cast<int>(Shading::Gem)) {
        orient = false;
    }
}

bool GlRenderer::sharesShadowProgram(const MeshPass& pass, const MeshItem& m, const GpuMesh& g,
                                     Shading shading, int lights, bool textured, bool orient) const {
    // Each program a software renderer compiles holds about a megabyte of the driver's code and state. A
    // surface drawn without a shadow map may take the hard-shadow program instead of a program of its own:
    // its uniforms say there is no shadow (the same pixels), and the renderer runs the shadow test anyway,
    // so this is only where few pixels pay for it: the kept backdrop's picture (drawn once and kept), and
    // surfaces small on the target (the hard-shadow program already made, or about to be made for the
    // scene's shadows).
    if (!software_) return false;
    if (drawingUnshadowedBackdrop_) return true;
    float pixels = 0;
    if (onScreen(pass.view, g, m.world, nullptr, &pixels) && pixels >= kLowDetailPixels) return false;
    const int k = std::clamp(static_cast<int>(shading), 0, kShadingKinds - 1);
    int n = std::clamp(lights, 0, kMaxLights);
    canonicalVariant(k, n, orient);
    if (meshPrograms_[k][1][n][textured ? 1 : 0][orient ? 1 : 0][0].id()) return true;
    return !meshPrograms_[k][0][n][textured ? 1 : 0][orient ? 1 : 0][0].id() && shadowsCast_;
}

void GlRenderer::useMeshProgram(Program& p, const MeshPass& pass, int variant) {
    const View& view = pass.view;
    p.use();
    glUniformMatrix4fv(p.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniformMatrix4fv(p.loc("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(pass.lightVP));
    glUniform1f(p.loc("uShadowNormalOffset"), variant ? pass.normalOffset : 0.0f);
    glUniform3fv(p.loc("uCameraPos"), 1, glm::value_ptr(view.position));
    glUniform1i(p.loc("uOrtho"), view.ortho ? 1 : 0);
    glUniform3fv(p.loc("uViewForward"), 1, glm::value_ptr(view.forward));
    glUniform2f(p.loc("uShadowTexel"), 1.0f / shadowSize_, 1.0f / shadowSize_);
    glUniform1i(p.loc("uToneMap"), toneMapMeshes_ ? 1 : 0);
}

void GlRenderer::drawMesh(Program& p, const MeshItem& item, const MaterialState& mat) {
    GpuMesh* g = gpuMesh(item.mesh);
    if (!g) return;
    glUniformMatrix4fv(p.loc("uModel"), 1, GL_FALSE, glm::value_ptr(item.world));
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(item.world));
    glUniformMatrix3fv(p.loc("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(nm));
    Color c = mat.color;
    if (item.ghostAlpha > 0) c.a *= item.ghostAlpha;
    glUniform4f(p.loc("uColor"), c.r, c.g, c.b, c.a);
    Color e = mat.emission;
    glUniform3f(p.loc("uEmission"), e.r, e.g, e.b);
    glUniform1i(p.loc("uHasNormals"), g->hasNormals ? 1 : 0);
    glUniform1i(p.loc("uReceiveShadows"), item.receiveShadows ? 1 : 0);
    float size = glm::length(g->boundsMax - g->boundsMin);
    glUniform1f(p.loc("uObjectScale"), size > 0 ? 1.0f / size : 1.0f);
    if (mat.textured()) glBindTexture(GL_TEXTURE_2D, gpuTexture(mat.texture));
    setCulling(*g, item.world);
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += g->indexCount / 3;
}

void GlRenderer::setCulling(const GpuMesh& g, const Mat4& world) {
    if (g.cull == 0) {
        glDisable(GL_CULL_FACE);
        return;
    }
    // A mirroring transform turns the winding over.
    bool ccw = (g.cull > 0) == (glm::determinant(glm::mat3(world)) > 0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(ccw ? GL_CCW : GL_CW);
}

// --- post-processing -----------------------------------------------------------------------------------

void GlRenderer::drawFullscreen() {
    if (drawingTracked()) markDrawn({-1, -1}, {1, 1});
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::postProcess(Target& hdr, Target& dest, bool replace) {
    // Bloom in two small passes: the bright parts at a quarter of the size, then blurred both ways at an
    // eighth; added while tone mapping. Few passes, since each one costs a software renderer a full
    // synchronisation of its threads, and little work in the eighth-size pass, which is too small to
    // share among many threads.
    // The post-processing programs are made on first use: a software renderer draws no HDR frame until
    // something glows, and each program costs its shader compiler time at start.
    if (!buildPostPrograms()) return;
    int qw = std::max(1, (hdr.width + 3) / 4), qh = std::max(1, (hdr.height + 3) / 4);
    int bw = std::max(1, (qw + 1) / 2), bh = std::max(1, (qh + 1) / 2);
    const GLenum bloomFormat = GL_R11F_G11F_B10F;
    if (!bloomA_.ensure(qw, qh, bloomFormat, false) || !bloomB_.ensure(bw, bh, bloomFormat, false)) {
        fail("the bloom framebuffers are incomplete");
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);

    // Bright pass: each pixel averages the 4 x 4 pixels under it.
    glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
    glViewport(0, 0, qw, qh);
    brightProgram_.use();
    glUniform1i(brightProgram_.loc("uSource"), 0);
    glUniform2f(brightProgram_.loc("uTexel"), 1.0f / hdr.width, 1.0f / hdr.height);
    glUniform1f(brightProgram_.loc("uThreshold"), 0.9f);
    glBindTexture(GL_TEXTURE_2D, hdr.color);
    drawFullscreen();
    blurProgram_.use();
    glUniform1i(blurProgram_.loc("uSource"), 0);
    // Taps 2.5 quarter-size pixels (10 frame pixels) apart: with the bilinear spread of the eighth-size
    // result, a glow reaching about 20 pixels out.
    const float spread = 2.5f;
    glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
    glViewport(0, 0, bw, bh);
    glBindTexture(GL_TEXTURE_2D, bloomA_.color);
    glUniform2f(blurProgram_.loc("uStep"), spread / qw, spread / qh);
    drawFullscreen();

    glBindFramebuffer(GL_FRAMEBUFFER, dest.fbo);
    glViewport(0, 0, dest.width, dest.height);
    if (!replace) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    compositeProgram_.use();
    glUniform1i(compositeProgram_.loc("uSource"), 0);
    glUniform1i(compositeProgram_.loc("uBloom"), 1);
    glUniform1f(compositeProgram_.loc("uBloomStrength"), 0.7f);
    glUniform1i(compositeProgram_.loc("uToneMap"), 1);
    glBindTexture(GL_TEXTURE_2D, hdr.color);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomB_.color);
    glActiveTexture(GL_TEXTURE0);
    drawFullscreen();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

bool GlRenderer::buildPostPrograms() {
    if (compositeProgram_.id()) return true;
    struct {
        Program* p;
        const char* name;
        const char* fs;
    } programs[] = {
        {&brightProgram_, "bright pass", shaders::brightFragment},
        {&blurProgram_, "blur", shaders::blurFragment},
        {&compositeProgram_, "tone mapping", shaders::compositeFragment},
    };
    for (auto& p : programs)
        if (!p.p->build(p.name, shaders::fullscreenVertex, p.fs)) {
            fail("a shader did not compile: " + p.p->error());
            return false;
        }
    programsBuilt_ += 3;
    return true;
}

// --- construction ----------------------------------------------------------------------------------------

namespace {
std::unique_ptr<RenderDevice> make(std::unique_ptr<Context> ctx, bool windowed, std::string* error) {
    if (!ctx) return nullptr;
    auto r = std::make_unique<GlRenderer>(std::move(ctx), windowed);
    std::string e;
    if (!r->initialise(&e)) {
        Log::error("The renderer could not start: " + e);
        if (error) *error = e;
        return nullptr;
    }
    return r;
}
} // namespace

std::unique_ptr<RenderDevice> createOffscreenRendererWith(OffscreenMethod method, int width, int height,
                                                          std::string* error) {
    (void)width;
    (void)height; // the frame's size is the engine's screen size, read every frame
    std::string e;
    auto ctx = createOffscreenContext(method, &e);
    if (!ctx) {
        if (error) *error = "no OpenGL context: " + e;
        return nullptr;
    }
    return make(std::move(ctx), false, error);
}

std::unique_ptr<RenderDevice> createOffscreenRenderer(int width, int height, std::string* error) {
    return createOffscreenRendererWith(OffscreenMethod::Auto, width, height, error);
}

std::unique_ptr<RenderDevice> createWindowRenderer(SDL_Window* window, std::string* error,
                                                   bool renderThread) {
    std::string e;
    auto ctx = createWindowContext(window, &e);
    if (!ctx) {
        if (error) *error = "no OpenGL context: " + e;
        return nullptr;
    }
    auto r = make(std::move(ctx), true, error);
    if (r && renderThread) static_cast<GlRenderer&>(*r).setRenderThread(true);
    return r;
}

} // namespace tv::gl
