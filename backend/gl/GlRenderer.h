// The OpenGL renderer's internals: GPU caches, render targets, the per-frame scene gathering, and the
// passes (shadow map, cameras, canvases, post-processing). Only the backend includes this; the app and
// the driver use backend/gl/Renderer.h.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "backend/gl/GlApi.h"

#include "backend/gl/Context.h"
#include "backend/gl/FontLibrary.h"
#include "backend/gl/Shaders.h"
#include "engine/Engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tv::gl {

/// A framebuffer with a colour texture (or, multisampled, a colour renderbuffer) and an optional depth
/// buffer.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    GLenum format = 0;
    int samples = 0;
    bool ownsDepth = false; ///< false when the depth buffer is another target's
    /// Told apart from every target made before it (OpenGL may give a new one the names of a freed one).
    std::uint64_t generation = 0;
    void release();
    /// (Re)makes the target at this size, format and sample count (0 or 1: a plain texture); false if the
    /// framebuffer is incomplete.
    bool ensure(int w, int h, GLenum internalFormat, bool withDepth, int samples = 0);
    /// The same, plain, drawing into `other`'s depth buffer (same size) instead of one of its own.
    bool ensureSharingDepth(int w, int h, GLenum internalFormat, const Target& other);
    /// Copies a multisampled target's colour into a plain one of the same size.
    void resolveInto(const Target& plain) const;
};

/// Where one target's colour may have been drawn since a point in time (the last copy of the backdrop's
/// kept picture into it), in square tiles: a tile is marked once anything may have drawn in it.
struct DrawnArea {
    static constexpr int kTile = 16;
    GLuint fbo = 0;
    std::uint64_t generation = 0; ///< the target's; 0: tracking nothing
    int width = 0, height = 0, columns = 0, rows = 0;
    std::vector<std::uint8_t> tiles;
    /// Tracks `t` from now on, nothing drawn yet.
    void start(const Target& t);
    void stop() { generation = 0; }
    /// Whether this tracks `t` as it is now (the same target, not made again since).
    bool tracks(const Target& t) const {
        return generation != 0 && t.generation == generation && t.fbo == fbo && t.width == width &&
               t.height == height;
    }
    /// Marks the target pixels [x0, x1) x [y0, y1) (clipped to the target).
    void mark(int x0, int y0, int x1, int y1);
    /// Rectangles (x, y, width, height in target pixels) that cover every marked tile once, leaving out
    /// the tiles that lie wholly inside `skip` (x, y, width, height).
    std::vector<std::array<int, 4>> rectangles(const int skip[4]) const;
};

/// How one view sees the world: a camera, or the screen for a canvas without one.
struct View {
    Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
    Vec3 position{0, 0, 0};
    Vec3 forward{0, 0, -1}, right{1, 0, 0}, up{0, 1, 0};
    bool ortho = false;
    std::uint32_t cullingMask = ~0u;
    /// Size of what is drawn into, pixels, and the screen pixels per target pixel (for UI scissors).
    int targetWidth = 1, targetHeight = 1;
    float scissorScaleX = 1, scissorScaleY = 1;
};

/// A texture a frame draws with, named when the frame is gathered: an image of the scene (with the version
/// and filtering it had then; the drawing reads its pixels only to upload a version it doesn't hold), a
/// glyph atlas page or one of the renderer's own.
struct TextureRef {
    enum Kind : std::uint8_t { White, SoftDot, Image, Glyphs };
    Kind kind = White;
    int page = 0;                     ///< the glyph atlas page (Glyphs)
    std::shared_ptr<Texture2D> image; ///< (Image; never empty)
    std::uint64_t version = 0;
    bool smooth = true;
    static TextureRef white() { return {}; }
    static TextureRef of(std::shared_ptr<Texture2D> t) {
        TextureRef r;
        if (t) {
            r.kind = Image;
            r.version = t->version();
            r.smooth = t->smooth;
            r.image = std::move(t);
        }
        return r;
    }
    /// The same texture to draw with.
    bool operator==(const TextureRef& o) const {
        return kind == o.kind && page == o.page && image == o.image;
    }
};

/// A mesh as the frame was gathered: shared with the scene, with the version its contents had then. The
/// drawing reads its contents only to upload a version the GPU doesn't hold.
struct MeshRef {
    std::shared_ptr<Mesh> mesh;
    std::uint64_t version = 0;
    bool empty = true; ///< no mesh, or no vertices
    static MeshRef of(const std::shared_ptr<Mesh>& m) {
        return {m, m ? m->version() : 0, !m || m->positions.empty()};
    }
};

/// A light as the frame was gathered.
struct LightInfo {
    LightType type = LightType::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1, range = 10;
    ShadowMode shadows = ShadowMode::None;
    Vec3 position, direction; ///< direction the light travels: its local +z
    std::uint32_t mask;
};

/// What a material gives a mesh's drawing, copied when the frame is gathered.
struct MaterialState {
    const void* id = nullptr; ///< the material's identity (a kept backdrop's picture is of one material)
    Shading shading = Shading::Flat;
    Color color{1, 1, 1, 1}, emission{0, 0, 0, 1};
    TextureRef texture;
    bool textured() const { return texture.kind == TextureRef::Image; }
    bool transparent() const { return color.a < 0.999f; }
};

/// A mesh to draw: its place, material and renderer flags as the frame was gathered.
struct MeshItem {
    const void* id; ///< the renderer component's identity (a motion blur's last places are kept by it)
    MeshRef mesh;
    MeshRef lowDetail; ///< its coarser version (Mesh::lowDetail), if any
    MaterialState material;
    bool castShadows, receiveShadows, backdrop;
    Mat4 world;
    std::uint32_t layerBit;
    /// A fading copy at an earlier pose (motion blur): drawn blended with this opacity, casts no shadow.
    float ghostAlpha = 0;
};

/// A GPU copy of a mesh: interleaved position, normal, uv, colour.
struct GpuMesh {
    std::weak_ptr<Mesh> source;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    bool hasNormals = false;
    /// Which faces may be culled: 0 none (open or mixed winding), 1 the back faces of counter-clockwise
    /// fronts, -1 those of clockwise fronts (see cullMode in Resources.cpp).
    int cull = 0;
    /// What a kept backdrop's drawing asks of the mesh's shape: its sizes, its corners and triangles when it
    /// is one quad (4 vertices, 6 indices), and whether every normal is the first one.
    size_t vertexCount = 0, sourceIndexCount = 0;
    Vec3 quadCorners[4];
    std::uint32_t quadIndices[6] = {0, 0, 0, 0, 0, 0};
    bool oneNormal = false;
    Vec3 firstNormal{0, 0, 0};
};

struct GpuTexture {
    std::weak_ptr<Texture2D> source;
    std::uint64_t version = 0;
    GLuint tex = 0;
    /// The colour texture of a render texture's framebuffer, used as is (not owned).
    bool borrowed = false;
    bool smooth = true;
};

struct GpuRenderTexture {
    std::weak_ptr<RenderTexture> source;
    Target target;
};

/// One UI draw call: a texture over a range of the UI index buffer.
struct UiBatch {
    TextureRef texture;
    bool additive;
    bool depthTest;
    bool scissor;
    int sx, sy, sw, sh;
    GLsizei first, count;
};

struct UiVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

/// UI triangles drawn with one upload: a canvas's graphics up to its next model, particles, trails.
struct UiDraw {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiBatch> batches;
};

/// A canvas laid out for one view: its graphics in hierarchy order, each run of them followed by the 3D
/// model placed after it (with the depth cleared before a run of models, and clipped by its masks).
struct CanvasDrawList {
    struct Model {
        MeshItem item;
        bool clearDepth; ///< the first of a run of models
        bool draw;       ///< false where its masks leave nothing of it
        bool clipped;
        Vec4 clip;      ///< screen pixels (clipped)
        int scissor[4]; ///< target pixels (clipped)
    };
    struct Step {
        UiDraw ui;
        bool hasModel = false;
        Model model;
    };
    View view;
    std::vector<Step> steps;
};

/// A camera as the frame was gathered, with what it draws besides the scene's meshes.
struct CameraState {
    const void* id; ///< the camera's identity
    View view;      ///< as it sees its target
    CameraClear clear;
    Color background;
    bool allowHDR;
    std::shared_ptr<RenderTexture> targetTexture;
    bool effectsInView = false;           ///< particles or trails on its layers
    UiDraw effects;                       ///< their quads, over its meshes
    std::vector<CanvasDrawList> canvases; ///< the canvases it shows, in sorting order
};

/// Everything one frame's drawing reads of the scene, gathered before anything is drawn: cameras, lights,
/// meshes with their places and materials, laid-out canvases, particles and trails. Meshes, textures and
/// glyph pages are shared with their versions; their contents are read only to upload a version new to
/// the GPU.
struct FrameSnapshot {
    int width = 1, height = 1;
    int drawableWidth = 0, drawableHeight = 0; ///< the window's, pixels
    /// The version of each glyph atlas page.
    std::vector<std::uint64_t> glyphPages;
    /// Drawing it reads the scene's own data (a mesh's, texture's or glyph page's contents to upload, a
    /// render texture's pixels to fill): the game waits until it is drawn.
    bool readsScene = false;
    int vSyncCount = 0;
    bool forTheScreen = true;
    /// The glyph atlas grew past its budget and was emptied: its textures go too.
    bool atlasCleared = false;
    std::vector<CameraState> cameras;
    std::vector<LightInfo> lights;
    std::vector<MeshItem> meshItems;
    /// Canvases without a (live) camera, over everything in screen pixels.
    std::vector<CanvasDrawList> screenCanvases;
    /// The immediate-mode textures, over everything.
    UiDraw overlay;
    View overlayView;
};

class GlRenderer : public RenderDevice {
public:
    GlRenderer(std::unique_ptr<Context> context, bool windowed);
    ~GlRenderer() override;
    /// Compiles the programs and makes the fixed resources; false with `*error` set on failure.
    bool initialise(std::string* error);

    /// Gathers the frame, then draws it (or hands it to the render thread). A window's frame that is not
    /// for the screen (Engine::frameForTheScreen) is not drawn: a warm-up pass is kept and drawn off screen
    /// after the next frame shown, before the one after it.
    void render(Engine& engine) override;
    std::shared_ptr<Texture2D> readPixels() override;
    /// Copies what the frame's drawing reads of the engine's scene into `frame` (lays out the canvases,
    /// makes the particles' and trails' quads); touches no OpenGL state.
    void gather(Engine& engine, FrameSnapshot& frame);
    /// Draws a gathered frame, reading nothing of the scene but the meshes and textures it shares.
    void draw(const FrameSnapshot& frame);

    /// What the last frame sent to OpenGL.
    struct Stats {
        int drawCalls = 0;
        long long triangles = 0;
        int programs = 0;      ///< mesh program variants compiled so far
        int hdrFrames = 0;     ///< HDR frames (with bloom and tone mapping passes) drawn in the last frame
        int backdropsKept = 0; ///< backdrops copied in from the last frame's picture, in the last frame
        /// Of those, the ones kept without their shadow and shaded again only where a shadow can fall
        /// (a turning caster's), in the last frame.
        int backdropShadowsRedrawn = 0;
        /// Pixels of kept backdrop pictures copied into the frame in the last frame: a target that still
        /// holds the picture's last copy gets only the parts drawn over since.
        long long backdropPixelsCopied = 0;
    };
    const Stats& stats() const { return stats_; }
    /// Waits until the GPU has finished every command given so far (for timing).
    void finish();
    /// Draws the frames on a thread of its own, which owns the OpenGL context from then on: render()
    /// gathers the frame on the calling thread and hands it over, waiting only while the frame before is
    /// still being drawn, or until a frame is drawn whose drawing reads the scene's own data (uploads, a
    /// render texture). readPixels, finish and the like wait for the frame in flight. A window's renderer
    /// starts the thread once the window shows (its first frames are drawn on the calling thread).
    void setRenderThread(bool on);
    bool renderThreadRunning() const { return worker_.joinable(); }
    /// CPU seconds the render thread has used so far (0 without one).
    double renderThreadCpu();
    /// Number of cached GPU meshes and textures (they are freed once their resource is gone).
    size_t cachedMeshes() const { return meshes_.size(); }
    size_t cachedTextures() const { return textures_.size(); }
    const std::string& contextKind() const { return kind_; }
    /// A renderer without a GPU (Mesa's llvmpipe or softpipe), where every pass costs the CPU.
    bool softwareRenderer() const { return software_; }
    /// Samples per pixel of the frame's 3D and canvas drawing (0: no multisampling). Hardware renderers
    /// start at 4; software ones at 0, where the cost would outweigh the smoother edges.
    int samples() const { return samples_; }
    void setSamples(int samples);
    /// Whether a kept backdrop's picture is copied only where the target was drawn over since its last
    /// copy (the default) or whole every frame; the frames are the same either way.
    void setPartialBackdropCopies(bool on) { partialBackdropCopies_ = on; }
    FontLibrary& fonts() { return fonts_; }

private:
    /// Stops the renderer; the message is logged on the calling thread (the render thread's wait for it).
    void fail(const std::string& message);
    void logWarning(const std::string& message);
    /// Logs what the render thread reported.
    void reportFromRenderThread();
    // The render thread.
    void startRenderThread();
    void stopRenderThread();
    void renderThreadLoop();
    /// Runs `job` where the context is current: on the render thread, after the frame in flight, when
    /// there is one; here otherwise (the job makes the context current itself).
    void withContext(const std::function<void()>& job);
    /// Whether drawing `frame` reads the scene's own data (see FrameSnapshot::readsScene); notes what it
    /// uploads.
    bool readsScene(const FrameSnapshot& frame);
    /// Uploads every mesh, texture and glyph page the frame names that the GPU doesn't hold, so that what
    /// the gathering thread counts as uploaded is.
    void uploadAll(const FrameSnapshot& frame);
    std::shared_ptr<Texture2D> readPixelsNow();
    // Resources.cpp
    GpuMesh* gpuMesh(const MeshRef& mesh);
    GLuint gpuTexture(const TextureRef& tex);
    GLuint atlasTexture(int page);
    Target* renderTextureTarget(const std::shared_ptr<RenderTexture>& rt);
    void readBackRenderTexture(const std::shared_ptr<RenderTexture>& rt, Target& t);
    void sweepCaches();

    // Renderer.cpp
    /// The fading copies of the meshes under a motion blur that turned with it this frame, appended to
    /// the frame's meshes (`objects` holds the objects of the meshes gathered).
    void addMotionGhosts(FrameSnapshot& frame, const std::vector<GameObject*>& objects,
                         const std::vector<MotionBlur*>& blurs);
    MaterialState materialState(const MeshRenderer& r) const;
    MeshItem meshItem(GameObject& g, const MeshRenderer& r, const std::shared_ptr<Mesh>& mesh) const;
    void renderCamera(const CameraState& cam);
    /// The shadow map a camera's meshes are drawn with: the light that casts it (-1: none), the light's
    /// view and projection, the offset along the normals and whether its edges are soft.
    struct ShadowPass {
        int light = -1;
        Mat4 lightVP{1.0f};
        float normalOffset = 0;
        bool soft = false;
    };
    // The steps of renderCamera.
    /// Where the camera draws: `dest`, or the HDR frame (multisampled when `dest` is), which `hdr` then
    /// names; nullptr (and the renderer stopped) when the HDR frame can't be made.
    Target* cameraDrawTarget(const CameraState& cam, Target& dest, Target*& hdr);
    /// How the camera sees a target of w x h pixels, on a screen of screenW x screenH.
    static View cameraView(Camera& cam, int w, int h, int screenW, int screenH);
    /// Draws the shadow map of the first directional light that casts shadows.
    ShadowPass castShadows(const View& v);
    /// Binds the camera's draw target and clears what the camera's clear mode (and an HDR frame) asks;
    /// with `colourCovered` (a backdrop's picture copied in) the depth only.
    void clearCameraTarget(const CameraState& cam, const Target& draw, bool hdr, bool colourCovered);
    /// The meshes (`visible`), particles and trails the camera sees, then the canvases it draws.
    void drawCameraScene(const CameraState& cam, const View& v, const ShadowPass& shadows,
                         const std::vector<const MeshItem*>& visible);
    /// Puts the backdrop's picture (colour) into `draw` from the kept copy, drawing the copy first when it
    /// is out of date; not `copied` where it is drawn with the rest (it changes every frame, or no copy can
    /// be kept here). Where only the shadow on it changes from frame to frame, the copy is kept without the
    /// shadow, and `shadowRect` says where the backdrop is to be shaded again (after the clear): the
    /// rectangle the shadow can reach.
    struct BackdropCopy {
        bool copied = false;
        const MeshItem* item = nullptr;
        int shadowRect[4] = {0, 0, 0, 0}; ///< where the backdrop is to be shaded again (x, y, w, h)
    };
    BackdropCopy copyBackdrop(const CameraState& cam, const MeshItem& item, const View& v,
                              const ShadowPass& shadows, const Target& draw);
    /// The target pixels (x, y, width, height) of the part of a flat backdrop the shadow map can darken,
    /// with a pixel to spare; false if it can't be told (the backdrop not flat, the light along its plane,
    /// the region reaching behind the camera).
    bool backdropShadowRect(const MeshItem& item, const View& v, const ShadowPass& shadows,
                            const Target& draw, int rect[4]);
    /// Whether drawing the backdrop shades every pixel of `rect` (x, y, w, h on the target) over what was
    /// there: opaque, and a quad (two triangles along a diagonal) seen in front of the eye, within the
    /// depth range, whose outline holds the rectangle with a pixel to spare.
    bool backdropCovers(const MeshItem& item, const View& v, const Target& draw, const int rect[4]);
    bool renderShadowMap(const View& view, const LightInfo& light, Mat4& lightViewProj, float& normalOffset);
    /// Draws meshes lit for the view; those outside the view (or outside `clip`, screen pixels) are skipped.
    void drawMeshes(const View& view, const std::vector<const MeshItem*>& items, int shadowLight,
                    const Mat4& lightVP, float normalOffset, bool softShadows, const Vec4* clip = nullptr);
    // The steps of drawMeshes.
    /// The items that can show, opaque ones grouped by shading and blended ones far to near; `coarse`
    /// holds the items drawn with their mesh's coarser version (the lists point into it).
    struct MeshLists {
        std::vector<const MeshItem*> opaque, transparent;
        std::vector<MeshItem> coarse;
    };
    /// What the passes of one drawMeshes call share: the view, the shadow map and the program in use.
    struct MeshPass {
        const View& view;
        int shadowLight;
        const Mat4& lightVP;
        float normalOffset;
        int shadowVariant; ///< 0 no shadows, 1 hard, 2 soft
        Program* current = nullptr;
        std::uint32_t currentBit = 0;
    };
    MeshLists sortMeshes(const View& view, const std::vector<const MeshItem*>& items, const Vec4* clip);
    /// Draws one list, opaque (depth written) or blended.
    void drawMeshPass(MeshPass& pass, const std::vector<const MeshItem*>& list, bool blended);
    /// Folds the variants that compile to the same program into one (the lights and normals' turning of
    /// surfaces that don't use them).
    static void canonicalVariant(int shading, int& lights, bool& orient);
    /// Whether a surface drawn without a shadow map takes the hard-shadow program (see the definition).
    bool sharesShadowProgram(const MeshPass& pass, const MeshItem& m, const GpuMesh& g, Shading shading,
                             int lights, bool textured, bool orient) const;
    /// Makes `p` the program in use with the view's and the shadow map's uniforms.
    void useMeshProgram(Program& p, const MeshPass& pass, int variant);
    /// Culls back faces for closed meshes whose winding is known, none otherwise.
    void setCulling(const GpuMesh& g, const Mat4& world);
    /// Whether the mesh's bounds can show in the view (and inside `clip`); `pixels` gets their larger side
    /// on the target.
    bool onScreen(const View& view, const GpuMesh& g, const Mat4& world, const Vec4* clip,
                  float* pixels = nullptr) const;
    /// The mesh program for a shading kind, shadow variant (0 none, 1 hard, 2 soft), number of lights
    /// (0..4), texture or none and normals turned toward the viewer or not, compiled on first use; nullptr
    /// (and the renderer stopped) if it doesn't compile.
    /// Meshes drawn for an HDR camera that draws no HDR frame (see mayGlow) get a variant that tone maps
    /// as it shades.
    Program* meshProgram(Shading shading, int shadows, int lights, bool textured, bool orient);
    bool buildMeshProgram(Program& p, int shading, int shadows, int lights, bool textured, bool orient,
                          bool toneMap);
    /// Whether what the camera shows may be bright enough to bloom: glowing, metal or gem materials,
    /// emission, particles or trails, canvases drawn by it. A software renderer draws an HDR camera's
    /// frame (with bloom and a tone mapping pass) only then.
    bool mayGlow(const CameraState& cam) const;
    /// Lights that reach a layer (at most the four a surface takes).
    int lightCount(std::uint32_t layerBit) const;
    void setLights(Program& p, std::uint32_t layerBit, int shadowLightIndex);
    void drawMesh(Program& p, const MeshItem& item, const MaterialState& mat);
    void postProcess(Target& hdr, Target& dest, bool replace);
    /// Makes the bright pass, blur and tone mapping programs if they aren't yet; false (and the renderer
    /// stopped) if they don't compile.
    bool buildPostPrograms();
    /// Makes the programs most scenes come to need (see restCompiler), once.
    void readyCommonPrograms();
    // Where the bound draw target's colour changes, for the kept backdrop's next copy (drawn_).
    /// Whether drawn_ tracks the bound draw target.
    bool drawingTracked() const;
    /// Marks the part of the viewport inside these normalised device coordinates (and the scissor box,
    /// when on) as drawn; only where drawingTracked().
    void markDrawn(Vec2 ndcMin, Vec2 ndcMax);
    /// The box of points given in clip space, in normalised device coordinates: the whole screen once
    /// a point lies behind the eye (no more need be added then).
    struct ClipBox {
        Vec2 lo{1, 1}, hi{-1, -1};
        bool behindEye = false;
        void add(const Vec4& clip);
    };
    /// Marks the target's pixels [x0, x1) x [y0, y1) inside the scissor box (when on) as drawn.
    void markDrawnPixels(int x0, int y0, int x1, int y1);
    /// Marks what a clear of the bound target's colour reaches (all of it, or the scissor box).
    void markCleared();
    /// Lets the shader compiler go of its built-in functions once no program has been made for a while;
    /// `shown`: the frame just drawn was for the screen.
    void restCompiler(bool shown);
    /// Clears the bound target's depth, unless nothing wrote any since it was last cleared.
    void clearDepth();
    void drawFullscreen();
    /// Draws the frame (screen_) over the window's `dw` x `dh` drawable, scaled to fit when the sizes
    /// differ.
    void copyToWindow(int dw, int dh);

    // CanvasDraw.cpp
    /// Lays out a canvas for a view: its graphics' triangles and the models placed in it, in order.
    void layOutCanvas(Canvas& canvas, const View& view, CanvasDrawList& list);
    void drawCanvas(const CanvasDrawList& list);
    /// The immediate-mode textures' quads, over the whole screen.
    void layOutOverlay(FrameSnapshot& frame);
    void emitGraphic(Graphic& g, const View& view, Canvas& canvas, const Vec4* clip, UiDraw& ui);
    /// An image's quads (plain, sliced or aspect-kept) into `mesh`; returns the texture they draw with.
    TextureRef imageQuads(Image& img, RectTransform& rt, const Color& col, UIMesh& mesh);
    /// A text's glyph quads (its shadow's first) into `mesh`, each with its atlas page in `quadTextures`;
    /// false when there is nothing to draw (no text, or no fonts).
    bool textQuads(Text& text, Canvas& canvas, const Mat4& toWorld, Vec2 mn, Vec2 sz, const Color& col,
                   UIMesh& mesh, std::vector<TextureRef>& quadTextures);
    TextureRef glyphPage(int page) const;
    void emitParticles(ParticleSystem& ps, const View& view, const Vec4* clip, bool depthTest, UiDraw& ui);
    void emitTrail(TrailRenderer& tr, const View& view, const Vec4* clip, bool depthTest, UiDraw& ui);
    /// Appends a graphic's triangles (local units, placed by `toWorld`); `quadTextures` gives each quad its
    /// own texture when it still matches the quads, else `texture` serves all.
    void pushMesh(const UIMesh& mesh, const Mat4& toWorld, const std::vector<TextureRef>& quadTextures,
                  const TextureRef& texture, const Vec4* clip, const View& view, UiDraw& ui);
    /// Draws the UI indices from `firstIndex` to the end with one state (merged into the last batch if
    /// equal).
    void addBatch(UiDraw& ui, const TextureRef& texture, bool additive, bool depthTest, const Vec4* clip,
                  const View& view, size_t firstIndex);
    /// The OpenGL texture of a batch's, uploaded first when new or changed.
    GLuint uiTexture(const TextureRef& t);
    void flushUi(const View& view, const UiDraw& ui);

    std::unique_ptr<Context> context_;
    bool windowed_;
    std::string kind_;
    std::atomic<bool> failed_{false};
    bool ready_ = false;

    /// Blocks from this size up are mapped on their own (and given back to the system when freed).
    static constexpr int kMallocMapThreshold = 1 << 20;
    static constexpr int kShadingKinds = 6;
    static constexpr int kMaxLights = 4;
    /// The shadow map's depth: it spans only the casters' depth range, so 16 bits are plenty.
    static constexpr GLenum kShadowFormat = GL_DEPTH_COMPONENT16;
    /// Below this size on the target (its larger side, in pixels) a mesh's coarser version is drawn.
    static constexpr float kLowDetailPixels = 200.0f;
    Program meshPrograms_[kShadingKinds][3][kMaxLights + 1][2][2][2];
    /// Set while a camera that asks for HDR draws straight to its target: the meshes tone map.
    bool toneMapMeshes_ = false;
    /// Set while the kept backdrop's picture is drawn without its shadow.
    bool drawingUnshadowedBackdrop_ = false;
    /// Whether a light of this frame casts shadows.
    bool shadowsCast_ = false;
    /// Programs made so far (all kinds), their number at the last frame's end, the frames drawn since one
    /// was last made, and whether the shader compiler may still hold its built-in functions.
    long programsBuilt_ = 1, programsSeen_ = 0;
    int compilerIdleFrames_ = 0;
    bool compilerHeld_ = true;
    bool commonProgramsReady_ = false;
    /// Frames without a new program after which the shader compiler lets go of its built-in functions.
    static constexpr int kCompilerRestFrames = 3;
    /// Mesa's llvmpipe or softpipe (or another renderer without a GPU): every pass costs the CPU.
    bool software_ = false;
    Program uiProgram_;
    Program depthProgram_, brightProgram_, blurProgram_, compositeProgram_;
    GLuint emptyVao_ = 0, uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    GLuint whiteTex_ = 0, dummyShadowTex_ = 0;
    GLuint softDotTex_ = 0; ///< a white dot fading out to its edge, for particles
    /// The frame (what readPixels and the window see); with multisampling the drawing goes to screenMs_
    /// and is resolved into screen_ at the end of the frame, and HDR cameras draw into hdrMs_. HDR cameras
    /// that clear to a colour use hdr_ (packed, no alpha), the others hdrAlpha_ (with their coverage).
    Target screen_, screenMs_, hdr_, hdrMs_, hdrAlpha_, hdrAlphaMs_, bloomA_, bloomB_, shadow_;
    Target& screenDraw() { return samples_ > 1 ? screenMs_ : screen_; }
    int samples_ = 0;
    int shadowSize_ = 512;
    /// What the shadow map holds, so an unchanged scene doesn't draw it again.
    std::uint64_t shadowSignature_ = 0;
    // The backdrop's kept picture (software renderers): what it was drawn from without the shadow map
    // (`base`) and with it (`full`), whether it holds the shadow, and how the backdrop changed lately.
    Target backdrop_;
    std::uint64_t backdropBase_ = 0, backdropFull_ = 0;
    bool backdropValid_ = false, backdropShadowed_ = false;
    std::uint64_t lastBackdropBase_ = 0, lastBackdropFull_ = 0;
    bool backdropBaseChanged_ = false, backdropShadowChanged_ = false;
    bool shadowValid_ = false;
    /// Where the target the backdrop was last copied into has been drawn since; the kept picture's
    /// version (made again each time it is drawn) and the one that copy was of.
    DrawnArea drawn_;
    std::uint64_t backdropPicture_ = 0, drawnPicture_ = 0;
    bool partialBackdropCopies_ = true;
    /// Opaque mesh passes drawn so far (each writes depth), and their count when the bound target's depth
    /// was last cleared (-1: not known to be clear).
    long depthWrites_ = 0, depthClearedAt_ = -1;

    std::map<const Mesh*, GpuMesh> meshes_;
    std::map<const Texture2D*, GpuTexture> textures_;
    std::map<const RenderTexture*, GpuRenderTexture> renderTextures_;
    std::vector<std::pair<GLuint, std::uint64_t>> atlasTextures_;
    static constexpr size_t kAtlasBudget = 48u << 20;
    FontLibrary fonts_;

    /// A window's warm-up pass, gathered and not drawn (render): drawn off screen once a frame has been
    /// shown since (heldDue_).
    FrameSnapshot held_;
    bool holding_ = false, heldDue_ = false;
    void drawHeldFrame();
    /// The frames render() gathers (in turn, with a render thread), and the frame being drawn.
    FrameSnapshot frames_[2];
    int filling_ = 0;
    const FrameSnapshot* frame_ = nullptr;
    /// What the GPU holds or is about to (from the frames handed over), as the gathering thread counts:
    /// each mesh's version, each texture's version and filtering, each glyph page's version.
    std::unordered_map<const Mesh*, std::pair<std::weak_ptr<Mesh>, std::uint64_t>> sentMeshes_;
    std::unordered_map<const Texture2D*, std::tuple<std::weak_ptr<Texture2D>, std::uint64_t, bool>>
        sentTextures_;
    std::vector<std::uint64_t> sentPages_;
    int sentSweep_ = 0;

    // The render thread: the frame handed over (until drawn), a job to run with the context, and what it
    // has to report.
    bool wantThread_ = false;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const FrameSnapshot* queued_ = nullptr;
    std::function<void()> job_;
    bool stopping_ = false;
    std::mutex reportMutex_;
    std::vector<std::pair<bool, std::string>> reports_; ///< (an error, the message)
    int width_ = 1, height_ = 1;
    /// Each smeared renderer's place relative to its motion blur object in the last frame gathered.
    std::unordered_map<const void*, Mat4> lastLocal_;
    std::shared_ptr<Material> defaultMaterial_;

    Stats stats_;
    int vsync_ = -2;
    bool frameDrawn_ = false;
    std::shared_ptr<Texture2D> lastFrame_;
    bool lastFrameStale_ = true;
    bool reportedGlError_ = false;
};

} // namespace tv::gl

namespace tv::gl {
/// An offscreen renderer whose context is made the given way (tests use it to try each way).
std::unique_ptr<RenderDevice> createOffscreenRendererWith(OffscreenMethod method, int width, int height,
                                                          std::string* error);
} // namespace tv::gl
