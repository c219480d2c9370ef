// What the renderer draws: meshes, materials, renderers, lights, cameras, particle bursts and trails,
// textures and render textures, reading the drawn frame and PNG encoding. These are state models; the
// window's renderer (or the headless one) draws them as they stand each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace tv {

/// An RGBA8 image in memory, rows bottom to top.
class Texture2D {
public:
    /// A transparent black picture.
    Texture2D(int width, int height);
    /// A picture whose pixels `paint` sets the first time anything reads or writes them (the pixels,
    /// the data or the version), so a picture nothing draws, as in a run without a renderer, costs
    /// nothing. `paint` receives this texture, transparent black.
    Texture2D(int width, int height, std::function<void(Texture2D&)> paint);
    int width() const { return width_; }
    int height() const { return height_; }
    /// Pixel (x, y) from the bottom-left corner.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, const Color& c);
    std::vector<std::uint8_t>& data() {
        paintNow();
        return rgba_;
    }
    const std::vector<std::uint8_t>& data() const {
        paintNow();
        return rgba_;
    }
    /// Bumped by every change, so renderers know to upload again.
    std::uint64_t version() const {
        if (paint_) runPainter();
        return version_;
    }
    void touch() {
        paintNow();
        ++version_;
    }
    /// True until a picture made with a painter has been painted.
    bool paintPending() const { return static_cast<bool>(paint_); }
    /// Lets go of the pixels of a picture that took them from the build's (see `bakedAs`) and hasn't
    /// changed since: a renderer that keeps its own copy calls it once it has uploaded them. Whatever
    /// reads or writes the pixels later gets them back from the baked data, and the version stays (they
    /// are the same pixels). Other pictures keep theirs. True if the pixels went.
    bool releaseBakedPixels();
    /// Whether the pixels are in memory (false after releaseBakedPixels until they are next used).
    bool pixelsHeld() const { return !released_; }
    std::string name;
    /// Bilinear filtering (true) or nearest.
    bool smooth = true;
    /// The key under which the build painted this picture ahead of time (see `addBakedPictures`), or
    /// empty. A picture painted ahead of time takes those pixels instead of running its painter, so the
    /// painter of a picture with a key must paint the same pixels on every call.
    std::string bakedAs;

private:
    void paintNow() const {
        if (paint_ || released_) runPainter();
    }
    void runPainter() const;
    /// Fills the pixels from the baked picture under `bakedAs`; false (and the pixels left as they were)
    /// if there is none that fills them exactly.
    bool paintBaked() const;
    int width_, height_;
    mutable std::vector<std::uint8_t> rgba_;
    mutable std::uint64_t version_ = 1;
    mutable std::function<void(Texture2D&)> paint_;
    /// The version the baked pixels were painted at (0: never), and whether they were let go since.
    mutable std::uint64_t bakedVersion_ = 0;
    mutable bool released_ = false;
};

/// A picture painted when the program was built: the key a texture names it by (`Texture2D::bakedAs`),
/// its size and its RGBA8 pixels, rows bottom to top, as runs of one colour in static data: each run a
/// count (1 to 255) and the pixel's four bytes.
struct BakedPicture {
    const char* key;
    int width;
    int height;
    const std::uint8_t* runs;
    size_t runBytes;
};
/// Makes pictures painted ahead of time known: a texture whose key and size match one of them takes its
/// pixels when first read instead of running its painter. The list and its pixels must stay for the
/// life of the program (static data).
void addBakedPictures(const BakedPicture* pictures, size_t count);
/// The picture painted ahead of time under `key` at that size, or nullptr.
const BakedPicture* findBakedPicture(const std::string& key, int width, int height);

/// Encodes RGBA8 (or RGB8 when `channels` is 3) rows bottom to top as PNG; empty on failure.
std::vector<std::uint8_t> encodePNG(const std::uint8_t* pixels, int width, int height, int channels);
std::vector<std::uint8_t> encodePNG(const Texture2D& tex);

/// A picture for the UI: part of a texture, with a nine-slice border in pixels.
struct Sprite {
    std::shared_ptr<Texture2D> texture;
    /// Pixel rectangle in the texture: x, y, width, height (0 width: the whole texture).
    Vec4 rect{0, 0, 0, 0};
    /// Left, bottom, right, top borders in pixels for sliced drawing.
    Vec4 border{0, 0, 0, 0};
    std::string name;
};

/// Triangle mesh: positions, normals, texture coordinates, optional vertex colours, indices.
class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;
    /// A coarser version of the same shape (same bounds, fewer triangles) that renderers may draw instead
    /// where the mesh shows small on the screen; empty when there is none. A motion blur's fading copies
    /// are drawn with the last version down this chain.
    std::shared_ptr<Mesh> lowDetail;
    /// Bumped by every change, so renderers know to upload again.
    std::uint64_t version() const { return version_; }
    void touch() { ++version_; }
    /// Fills normals from the triangles (smooth, area weighted).
    void recalculateNormals();
    /// Axis-aligned bounds of the positions.
    void bounds(Vec3& min, Vec3& max) const;
    /// Appends another mesh transformed by `m`.
    void append(const Mesh& other, const Mat4& m);

private:
    std::uint64_t version_ = 1;
};

/// How a material is lit.
enum class Shading {
    Flat,  ///< matte
    Metal, ///< strong specular and a sheen like a reflected environment
    Wood,  ///< procedural grain over the main colour
    Glow,  ///< emissive: glows in the dark
    Unlit, ///< main colour only, no lighting
    Gem,   ///< faceted, bright highlights (diamonds)
};

/// Surface settings shared by the renderers that use it; changes show on all of them.
class Material {
public:
    explicit Material(std::string name = "Material", Shading s = Shading::Flat)
        : name(std::move(name)), shading(s) {}
    std::string name;
    Shading shading;
    /// Main colour ("_Color").
    Color color() const { return getColor("_Color"); }
    void setColor(const Color& c) { setColor("_Color", c); }
    /// Named colour properties, such as "_Color" and "_EmissionColor" (black when unset).
    Color getColor(const std::string& property) const;
    void setColor(const std::string& property, const Color& c) { colors_[property] = c; }
    bool hasColor(const std::string& property) const { return colors_.count(property) != 0; }
    float getFloat(const std::string& property, float def = 0) const;
    void setFloat(const std::string& property, float v) { floats_[property] = v; }
    std::shared_ptr<Texture2D> texture;

private:
    std::map<std::string, Color> colors_{{"_Color", Color::white()}};
    std::map<std::string, float> floats_;
};

enum class ShadowMode { None, Hard, Soft };

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    std::unique_ptr<Component> clone() const override { return std::make_unique<MeshFilter>(*this); }
};

/// Smears a fast turn: the meshes below this object that turn with it are drawn again, fading, at poses
/// along the turn it made this frame about its local z axis (`degrees`, either way). `period` is the turn
/// after which the shape looks the same again (a three-lobed spinner: 120); a longer turn smears over one
/// period, as the eye sees a shape that turns several periods a frame. Meshes that keep still while it
/// turns (they don't keep their place relative to it) are not smeared.
class MotionBlur : public Component {
public:
    float degrees = 0;
    float period = 360;
    /// A turn a frame under `minDegrees`, or under `minPeriodFraction` of `period`, still reads as motion
    /// and is left sharp (a shape strobes as its turn a frame nears half its period).
    float minDegrees = 20;
    float minPeriodFraction = 1.0f / 3;
    /// Fading copies spread evenly over the smeared turn; a software renderer pays for every one.
    int copies = 2;
    /// Opacity of the newest copy; older copies are fainter in proportion to their age (0 to 1).
    float opacity = 0.6f;
    std::unique_ptr<Component> clone() const override { return std::make_unique<MotionBlur>(*this); }
};

/// Draws the object's mesh with its material.
class MeshRenderer : public Component {
public:
    std::shared_ptr<Material> material;
    bool castShadows = true;
    bool receiveShadows = true;
    /// Behind everything its cameras see and mostly the same from frame to frame (a sky, a backdrop):
    /// a renderer that pays for every pixel may keep its picture and copy it in while nothing it
    /// depends on changes. Nothing may lie behind it.
    bool backdrop = false;
    std::unique_ptr<Component> clone() const override { return std::make_unique<MeshRenderer>(*this); }
};

enum class LightType { Directional, Point };

/// A light at its object's position. A directional light shines along its object's local +z (forward),
/// so one that should light what a camera sees faces the same way the camera looks (the camera's -z):
/// a camera at +z looking at the origin wants a light whose forward points toward -z.
class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    /// Multiplies the colour; 0 is dark.
    float intensity = 1;
    /// Distance in world units at which a point light's light has faded to nothing.
    float range = 10;
    ShadowMode shadows = ShadowMode::None;
    /// Layers this light lights (bit per layer).
    std::uint32_t cullingMask = ~0u;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Light>(*this); }
};

/// A texture the camera draws into instead of the screen; after rendering, `pixels` holds the frame.
class RenderTexture {
public:
    RenderTexture(int w, int h) : width(w), height(h), pixels(std::make_shared<Texture2D>(w, h)) {}
    int width, height;
    std::shared_ptr<Texture2D> pixels;
};

enum class CameraClear { Color, Depth, Nothing };

/// A camera at its object's position looking along its local -z, +y up.
class Camera : public Component {
public:
    /// Vertical field of view in degrees (perspective).
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    bool orthographic = false;
    /// Half the view height in world units (orthographic).
    float orthographicSize = 5;
    /// Moves the picture on the screen without turning the camera (an off-centre lens): the view's
    /// centre lands at this offset from the screen's centre, in halves of the screen's width and height
    /// (1, 0 puts it on the right edge). The view keeps its field of view and direction.
    Vec2 lensShift{0, 0};
    CameraClear clear = CameraClear::Color;
    Color background{0.1f, 0.1f, 0.12f, 1};
    /// Layers this camera draws (bit per layer).
    std::uint32_t cullingMask = ~0u;
    /// Cameras draw in increasing depth order.
    float depth = 0;
    /// High dynamic range with tone mapping and bloom.
    bool allowHDR = false;
    /// Draw into this texture instead of the screen.
    std::shared_ptr<RenderTexture> targetTexture;

    /// Width / height of what the camera draws into.
    float aspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    /// Screen pixel (origin bottom-left) and z = distance along the view, to a world point.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    /// World point to screen pixel; z is the distance in front of the camera.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    /// The first enabled camera tagged "MainCamera", or nullptr.
    static Camera* main();
    /// Draws what this camera sees once, now, into its target texture (or the screen), outside the
    /// frame's own drawing; it loads the meshes, materials and textures in view onto the graphics
    /// processor. Does nothing when no renderer draws frames.
    void render();
    std::unique_ptr<Component> clone() const override { return std::make_unique<Camera>(*this); }
};

/// A burst of particles from the object's position, drawn as soft glowing quads.
class ParticleSystem : public Component {
public:
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    /// Seconds since the last play.
    float time() const { return time_; }
    int burstCount = 24;
    float lifetime = 1.0f;
    float speed = 200;
    float size = 20;
    float gravity = 0;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    bool loop = false;
    std::uint32_t seed = 7;
    int playCount() const { return playCount_; }
    std::unique_ptr<Component> clone() const override { return std::make_unique<ParticleSystem>(*this); }

protected:
    void update() override;

private:
    bool playing_ = false;
    float time_ = 0;
    int playCount_ = 0;
};

/// A fading ribbon behind a moving object (world space).
class TrailRenderer : public Component {
public:
    std::shared_ptr<Material> material;
    /// Seconds a point stays on the trail.
    float time = 0.15f;
    float width = 0.2f;
    struct Point {
        Vec3 position;
        float age;
    };
    const std::vector<Point>& points() const { return points_; }
    void clear() { points_.clear(); }
    std::unique_ptr<Component> clone() const override {
        auto c = std::make_unique<TrailRenderer>(*this);
        c->points_.clear();
        return c;
    }

protected:
    void lateUpdate() override;

private:
    std::vector<Point> points_;
};

/// Reading what was drawn.
namespace frame {
/// The last drawn frame as RGB rows bottom to top; nullptr when nothing has been drawn (no renderer).
std::shared_ptr<Texture2D> readPixels();
/// Whether a renderer draws frames (the window, or the driver with --render).
bool rendering();
} // namespace frame

} // namespace tv
