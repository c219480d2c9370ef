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

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gl/GlRenderer.h"
#include "backend/gl/Renderer.h"
#include "platform/log.h"

namespace tv::gl {

namespace {
constexpr int kMaxLights = 4;

bool inCanvas(const GameObject& g) {
    return g.getComponentInParent<Canvas>() != nullptr;
}

std::uint32_t layerBit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

bool isTransparent(const Material& m) {
    return m.color().a < 0.999f;
}
} // namespace

GlRenderer::GlRenderer(std::unique_ptr<Context> context, bool windowed)
    : context_(std::move(context)), windowed_(windowed) {
    kind_ = context_ ? context_->kind() : "";
    defaultMaterial_ = std::make_shared<Material>("Default", Shading::Flat);
    defaultMaterial_->setColor({0.8f, 0.8f, 0.8f, 1});
}

GlRenderer::~GlRenderer() {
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
    hdr_.release();
    bloomA_.release();
    bloomB_.release();
    shadow_.release();
    GLuint texs[] = {whiteTex_, dummyShadowTex_};
    glDeleteTextures(2, texs);
    GLuint vaos[] = {emptyVao_, uiVao_};
    glDeleteVertexArrays(2, vaos);
    GLuint bufs[] = {uiVbo_, uiIbo_};
    glDeleteBuffers(2, bufs);
}

void GlRenderer::fail(const std::string& message) {
    if (!failed_) Log::error("The renderer stopped: " + message);
    failed_ = true;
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
        {&meshProgram_, "mesh", shaders::meshVertex, shaders::meshFragment},
        {&depthProgram_, "shadow", shaders::depthVertex, shaders::depthFragment},
        {&uiProgram_, "ui", shaders::uiVertex, shaders::uiFragment},
        {&brightProgram_, "bright pass", shaders::fullscreenVertex, shaders::brightFragment},
        {&blurProgram_, "blur", shaders::fullscreenVertex, shaders::blurFragment},
        {&compositeProgram_, "tone mapping", shaders::fullscreenVertex, shaders::compositeFragment},
    };
    for (auto& p : programs)
        if (!p.p->build(p.name, p.vs, p.fs)) return setError("a shader did not compile: " + p.p->error());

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
    const float far = 1.0f;
    glGenTextures(1, &dummyShadowTex_);
    glBindTexture(GL_TEXTURE_2D, dummyShadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &far);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (!shadow_.ensure(kShadowSize, kShadowSize, GL_DEPTH_COMPONENT24, false))
        return setError("the shadow map framebuffer is incomplete");
    if (!fonts_.ok()) Log::error("Texts can't be drawn: " + fonts_.error());
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
        return setError("OpenGL error " + std::to_string(e) + " while setting up");
    ready_ = true;
    return true;
}

// --- gathering -------------------------------------------------------------------------------------

void GlRenderer::gather(Engine& engine) {
    cameras_.clear();
    lights_.clear();
    meshItems_.clear();
    particles_.clear();
    trails_.clear();
    canvases_.clear();
    for (auto& up : engine.objects()) {
        GameObject& g = *up;
        if (g.destroyPending() || !g.activeInHierarchy()) continue;
        bool underCanvas = inCanvas(g);
        if (auto* cv = g.getComponent<Canvas>(); cv && cv->enabled()) {
            // A canvas nested in another is drawn as part of the outer one.
            Transform* p = g.transform().parent();
            if (!p || !p->gameObject().getComponentInParent<Canvas>()) canvases_.push_back(cv);
        }
        for (auto& c : g.components()) {
            Component* comp = c.get();
            if (!comp->enabled()) continue;
            if (auto* cam = dynamic_cast<Camera*>(comp)) {
                cameras_.push_back(cam);
            } else if (auto* l = dynamic_cast<Light*>(comp)) {
                Transform& t = g.transform();
                lights_.push_back({l, t.position(), glm::normalize(t.forward()), l->cullingMask});
            } else if (underCanvas) {
                continue; // drawn with its canvas, in hierarchy order
            } else if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
                auto* mf = g.getComponent<MeshFilter>();
                if (!mf || !mf->mesh) continue;
                meshItems_.push_back({&g, mf->mesh.get(), mf->mesh, mr, g.transform().localToWorldMatrix(),
                                      layerBit(g.layer())});
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
                if (ps->isPlaying()) particles_.push_back(ps);
            } else if (auto* tr = dynamic_cast<TrailRenderer*>(comp)) {
                if (tr->points().size() >= 2) trails_.push_back(tr);
            }
        }
    }
    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    // Directional lights first, then the stronger ones, so the four a surface takes are the ones that matter.
    std::stable_sort(lights_.begin(), lights_.end(), [](const LightInfo& a, const LightInfo& b) {
        if ((a.light->type == LightType::Directional) != (b.light->type == LightType::Directional))
            return a.light->type == LightType::Directional;
        return a.light->intensity > b.light->intensity;
    });
}

// --- the frame ---------------------------------------------------------------------------------------

void GlRenderer::render(Engine& engine) {
    if (failed_ || !ready_) return;
    if (!context_->makeCurrent()) {
        fail("the OpenGL context could not be made current");
        return;
    }
    engine_ = &engine;
    width_ = std::max(1, engine.screenWidth());
    height_ = std::max(1, engine.screenHeight());
    if (!screen_.ensure(width_, height_, GL_RGBA8, true)) {
        fail("the screen framebuffer is incomplete at " + std::to_string(width_) + " x " +
             std::to_string(height_));
        return;
    }
    if (windowed_ && vsync_ != engine.vSyncCount()) {
        vsync_ = engine.vSyncCount();
        context_->setSwapInterval(vsync_);
    }
    gather(engine);

    glBindFramebuffer(GL_FRAMEBUFFER, screen_.fbo);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (Camera* cam : cameras_)
        renderCamera(*cam);

    // Canvases without a (live) camera draw over everything in screen pixels.
    View screenView;
    screenView.targetWidth = width_;
    screenView.targetHeight = height_;
    for (Canvas* cv : canvases_) {
        if (cv->worldCamera) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, screen_.fbo);
        glViewport(0, 0, width_, height_);
        Transform& ct = cv->transform();
        float sf = cv->scaleFactor();
        Mat4 toScreen = glm::translate(Mat4(1.0f), Vec3{width_ * 0.5f, height_ * 0.5f, 0}) *
                        glm::scale(Mat4(1.0f), Vec3{sf, sf, sf}) * ct.worldToLocalMatrix();
        screenView.proj =
            glm::ortho(0.0f, static_cast<float>(width_), 0.0f, static_cast<float>(height_), -1e5f, 1e5f);
        screenView.view = toScreen;
        screenView.viewProj = screenView.proj * toScreen;
        screenView.ortho = true;
        screenView.right = glm::normalize(ct.right());
        screenView.up = glm::normalize(ct.up());
        screenView.forward = -glm::normalize(ct.forward());
        screenView.position = ct.position() - screenView.forward * 1e4f;
        screenView.cullingMask = ~0u;
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCanvas(*cv, screenView, true);
    }
    drawScreenOverlay();

    if (windowed_) {
        int dw = 0, dh = 0;
        context_->drawableSize(dw, dh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        if (dw > 0 && dh > 0) {
            glViewport(0, 0, dw, dh);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                              dw == width_ && dh == height_ ? GL_NEAREST : GL_LINEAR);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        context_->present();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    frameDrawn_ = true;
    lastFrameStale_ = true;
    sweepCaches();
    if (GLenum e = glGetError(); e != GL_NO_ERROR && !reportedGlError_) {
        reportedGlError_ = true;
        Log::warning("OpenGL reported error " + std::to_string(e) + " while drawing a frame.");
    }
    engine_ = nullptr;
}

std::shared_ptr<Texture2D> GlRenderer::readPixels() {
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

// --- cameras -----------------------------------------------------------------------------------------

void GlRenderer::renderCamera(Camera& cam) {
    Target* dest = &screen_;
    if (cam.targetTexture) {
        dest = renderTextureTarget(cam.targetTexture);
        if (!dest) return;
    }
    const bool hdr = cam.allowHDR;
    Target* draw = dest;
    if (hdr) {
        if (!hdr_.ensure(dest->width, dest->height, GL_RGBA16F, true)) {
            fail("the HDR framebuffer is incomplete");
            return;
        }
        draw = &hdr_;
    }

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
    v.targetWidth = dest->width;
    v.targetHeight = dest->height;
    v.scissorScaleX = static_cast<float>(dest->width) / width_;
    v.scissorScaleY = static_cast<float>(dest->height) / height_;

    // Shadow map from the first directional light that casts shadows.
    int shadowLight = -1;
    Mat4 lightVP(1.0f);
    float normalOffset = 0;
    bool soft = false;
    for (size_t i = 0; i < lights_.size(); ++i) {
        const Light& l = *lights_[i].light;
        if (l.type == LightType::Directional && l.shadows != ShadowMode::None && l.intensity > 0) {
            if (renderShadowMap(v, lights_[i], lightVP, normalOffset)) {
                shadowLight = static_cast<int>(i);
                soft = l.shadows == ShadowMode::Soft;
            }
            break;
        }
    }

    glBindFramebuffer(GL_FRAMEBUFFER, draw->fbo);
    glViewport(0, 0, draw->width, draw->height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    GLbitfield clear = 0;
    if (cam.clear == CameraClear::Color) {
        Color b = cam.background;
        glClearColor(b.r, b.g, b.b, b.a);
        clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (cam.clear == CameraClear::Depth || hdr) {
        clear = GL_DEPTH_BUFFER_BIT;
    }
    if (hdr && cam.clear != CameraClear::Color) {
        // Drawn over what earlier cameras left: start transparent and blend over the result afterwards.
        glClearColor(0, 0, 0, 0);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (clear) glClear(clear);

    std::vector<const MeshItem*> visible;
    for (const MeshItem& m : meshItems_)
        if (m.layerBit & cam.cullingMask) visible.push_back(&m);
    drawMeshes(v, visible, shadowLight, lightVP, normalOffset, soft);

    // Particles and trails over the opaque scene, depth tested, not written.
    for (ParticleSystem* ps : particles_)
        if (layerBit(ps->gameObject().layer()) & cam.cullingMask) emitParticles(*ps, v, nullptr, true);
    for (TrailRenderer* tr : trails_)
        if (layerBit(tr->gameObject().layer()) & cam.cullingMask) emitTrail(*tr, v, nullptr, true);
    flushUi(v);

    for (Canvas* cv : canvases_) {
        if (cv->worldCamera.get() != &cam) continue;
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCanvas(*cv, v, true);
    }

    if (hdr) postProcess(hdr_, *dest, cam.clear == CameraClear::Color);
    if (cam.targetTexture) readBackRenderTexture(cam.targetTexture, *dest);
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
    std::vector<const MeshItem*> casters;
    for (const MeshItem& m : meshItems_) {
        if (!(m.layerBit & view.cullingMask) || !(m.layerBit & light.mask)) continue;
        GpuMesh* g = gpuMesh(m.meshRef);
        if (!g) continue;
        Mat4 toLight = lightView * m.world;
        for (int k = 0; k < 8; ++k) {
            Vec3 p{k & 1 ? g->boundsMax.x : g->boundsMin.x, k & 2 ? g->boundsMax.y : g->boundsMin.y,
                   k & 4 ? g->boundsMax.z : g->boundsMin.z};
            Vec3 q = Vec3(toLight * Vec4(p, 1));
            zmin = std::min(zmin, q.z);
            zmax = std::max(zmax, q.z);
            if (m.renderer->castShadows) { // the outline of every caster
                cmin = glm::min(cmin, q);
                cmax = glm::max(cmax, q);
            }
        }
        bool casts =
            m.renderer->castShadows && !(m.renderer->material && isTransparent(*m.renderer->material));
        if (casts) {
            casters.push_back(&m);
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
    normalOffset = (extent + 2 * margin) / kShadowSize * 1.5f;

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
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
    for (const MeshItem* m : casters) {
        GpuMesh* g = gpuMesh(m->meshRef);
        if (!g) continue;
        glUniformMatrix4fv(depthProgram_.loc("uModel"), 1, GL_FALSE, glm::value_ptr(m->world));
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    return true;
}

void GlRenderer::setLights(const View& view, std::uint32_t bit, int shadowLightIndex, int& shadowSlot) {
    (void)view;
    Program& p = meshProgram_;
    int n = 0;
    shadowSlot = -1;
    float directional = 0;
    GLint types[kMaxLights];
    float dirs[kMaxLights * 3], pos[kMaxLights * 3], cols[kMaxLights * 3], ranges[kMaxLights];
    for (size_t i = 0; i < lights_.size() && n < kMaxLights; ++i) {
        const LightInfo& li = lights_[i];
        if (!(li.mask & bit)) continue;
        const Light& l = *li.light;
        types[n] = l.type == LightType::Directional ? 0 : 1;
        for (int k = 0; k < 3; ++k) {
            dirs[n * 3 + k] = li.direction[k];
            pos[n * 3 + k] = li.position[k];
        }
        cols[n * 3 + 0] = l.color.r * l.intensity;
        cols[n * 3 + 1] = l.color.g * l.intensity;
        cols[n * 3 + 2] = l.color.b * l.intensity;
        ranges[n] = l.range;
        if (l.type == LightType::Directional)
            directional += l.intensity * (0.3f * l.color.r + 0.59f * l.color.g + 0.11f * l.color.b);
        if (static_cast<int>(i) == shadowLightIndex) shadowSlot = n;
        ++n;
    }
    glUniform1i(p.loc("uLightCount"), n);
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

void GlRenderer::drawMeshes(const View& view, const std::vector<const MeshItem*>& items, int shadowLight,
                            const Mat4& lightVP, float normalOffset, bool softShadows) {
    if (items.empty()) return;
    Program& p = meshProgram_;
    p.use();
    glUniformMatrix4fv(p.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniformMatrix4fv(p.loc("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
    glUniform1f(p.loc("uShadowNormalOffset"), shadowLight >= 0 ? normalOffset : 0.0f);
    glUniform3fv(p.loc("uCameraPos"), 1, glm::value_ptr(view.position));
    glUniform1i(p.loc("uOrtho"), view.ortho ? 1 : 0);
    glUniform3fv(p.loc("uViewForward"), 1, glm::value_ptr(view.forward));
    glUniform1i(p.loc("uTexture"), 0);
    glUniform1i(p.loc("uShadowMap"), 1);
    glUniform1i(p.loc("uSoftShadows"), softShadows ? 1 : 0);
    glUniform2f(p.loc("uShadowTexel"), 1.0f / kShadowSize, 1.0f / kShadowSize);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowLight >= 0 ? shadow_.color : dummyShadowTex_);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);

    std::vector<const MeshItem*> opaque, transparent;
    for (const MeshItem* m : items) {
        const Material& mat = m->renderer->material ? *m->renderer->material : *defaultMaterial_;
        (isTransparent(mat) ? transparent : opaque).push_back(m);
    }
    // Far to near, so blended surfaces cover what lies behind them.
    auto distance = [&](const MeshItem* m) {
        Vec3 c = Vec3(m->world[3]);
        return view.ortho ? glm::dot(c - view.position, view.forward) : glm::length(c - view.position);
    };
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](const MeshItem* a, const MeshItem* b) { return distance(a) > distance(b); });

    std::uint32_t currentBit = 0;
    bool lightsSet = false;
    auto pass = [&](const std::vector<const MeshItem*>& list, bool blended) {
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        for (const MeshItem* m : list) {
            if (!lightsSet || m->layerBit != currentBit) {
                int slot = -1;
                setLights(view, m->layerBit, shadowLight, slot);
                glUniform1i(p.loc("uShadowLight"), slot);
                currentBit = m->layerBit;
                lightsSet = true;
            }
            drawMesh(view, *m);
        }
    };
    pass(opaque, false);
    pass(transparent, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::drawMesh(const View& view, const MeshItem& item) {
    (void)view;
    GpuMesh* g = gpuMesh(item.meshRef);
    if (!g) return;
    Program& p = meshProgram_;
    const Material& mat = item.renderer->material ? *item.renderer->material : *defaultMaterial_;
    glUniformMatrix4fv(p.loc("uModel"), 1, GL_FALSE, glm::value_ptr(item.world));
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(item.world));
    glUniformMatrix3fv(p.loc("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(nm));
    glUniform1i(p.loc("uShading"), static_cast<int>(mat.shading));
    Color c = mat.color();
    glUniform4f(p.loc("uColor"), c.r, c.g, c.b, c.a);
    Color e = mat.getColor("_EmissionColor");
    glUniform3f(p.loc("uEmission"), e.r, e.g, e.b);
    glUniform1i(p.loc("uHasNormals"), g->hasNormals ? 1 : 0);
    glUniform1i(p.loc("uReceiveShadows"), item.renderer->receiveShadows ? 1 : 0);
    float size = glm::length(g->boundsMax - g->boundsMin);
    glUniform1f(p.loc("uObjectScale"), size > 0 ? 1.0f / size : 1.0f);
    if (mat.texture) {
        glBindTexture(GL_TEXTURE_2D, gpuTexture(mat.texture));
        glUniform1i(p.loc("uHasTexture"), 1);
    } else {
        glUniform1i(p.loc("uHasTexture"), 0);
    }
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
}

// --- post-processing -----------------------------------------------------------------------------------

void GlRenderer::drawFullscreen() {
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::postProcess(Target& hdr, Target& dest, bool replace) {
    int bw = std::max(1, hdr.width / 2), bh = std::max(1, hdr.height / 2);
    if (!bloomA_.ensure(bw, bh, GL_RGBA16F, false) || !bloomB_.ensure(bw, bh, GL_RGBA16F, false)) {
        fail("the bloom framebuffers are incomplete");
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);

    // Bright pass at half size, then two rounds of separable blur that widen the glow.
    glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
    glViewport(0, 0, bw, bh);
    brightProgram_.use();
    glUniform1i(brightProgram_.loc("uSource"), 0);
    glUniform2f(brightProgram_.loc("uTexel"), 1.0f / hdr.width, 1.0f / hdr.height);
    glUniform1f(brightProgram_.loc("uThreshold"), 0.9f);
    glBindTexture(GL_TEXTURE_2D, hdr.color);
    drawFullscreen();
    blurProgram_.use();
    glUniform1i(blurProgram_.loc("uSource"), 0);
    for (int round = 0; round < 2; ++round) {
        float spread = 1.0f + round * 1.5f;
        glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
        glBindTexture(GL_TEXTURE_2D, bloomA_.color);
        glUniform2f(blurProgram_.loc("uStep"), spread / bw, 0);
        drawFullscreen();
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
        glBindTexture(GL_TEXTURE_2D, bloomB_.color);
        glUniform2f(blurProgram_.loc("uStep"), 0, spread / bh);
        drawFullscreen();
    }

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
    glBindTexture(GL_TEXTURE_2D, bloomA_.color);
    glActiveTexture(GL_TEXTURE0);
    drawFullscreen();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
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

std::unique_ptr<RenderDevice> createWindowRenderer(SDL_Window* window, std::string* error) {
    std::string e;
    auto ctx = createWindowContext(window, &e);
    if (!ctx) {
        if (error) *error = "no OpenGL context: " + e;
        return nullptr;
    }
    return make(std::move(ctx), true, error);
}

} // namespace tv::gl
