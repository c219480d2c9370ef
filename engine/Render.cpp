// The render model: textures, meshes, materials, cameras, particles, trails and PNG encoding.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <png.h>

#include "engine/Engine.h"
#include "platform/render.h"
#include "platform/time.h"

namespace tv {

// Keeps pixels, meshes, material values, cameras and effect timers in main memory, and leaves
// drawing to the engine's render device. A texture given a painter starts without pixels;
// runPainter later fills it from matching baked runs or, failing that, by calling the painter. Its
// version counter rises with pixel changes and also shows whether baked pixels are still
// unmodified and may be released. The camera's view and projection matrices serve both directions
// of point conversion, so a change to either affects both.
Texture2D::Texture2D(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      rgba_(static_cast<size_t>(width_) * height_ * 4, 0) {}

// Leaves rgba_ empty, so code that touches the pixels must have the painter run first, as pixel
// and setPixel do through paintNow. Sizes below 1 are raised to 1.
Texture2D::Texture2D(int width, int height, std::function<void(Texture2D&)> paint)
    : width_(std::max(1, width)), height_(std::max(1, height)), paint_(std::move(paint)) {}

namespace {
/// The pictures painted at build time, by key (a handful of entries: a list searched in order).
std::vector<const BakedPicture*>& bakedPictures() {
    static std::vector<const BakedPicture*> list;
    return list;
}
} // namespace

// Keeps pointers into the caller's array, which must therefore outlive every later lookup.
void addBakedPictures(const BakedPicture* pictures, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bakedPictures().push_back(&pictures[i]);
}

// The size must match as well as the key, since runs carry no row length. With duplicates the
// first one added wins.
const BakedPicture* findBakedPicture(const std::string& key, int width, int height) {
    for (const BakedPicture* b : bakedPictures())
        if (b->width == width && b->height == height && key == b->key) return b;
    return nullptr;
}

// Decodes into a separate buffer and hands it over only when complete, so a failure leaves rgba_
// as it was. The caller handles the version counter.
bool Texture2D::paintBaked() const {
    const BakedPicture* baked = bakedAs.empty() ? nullptr : findBakedPicture(bakedAs, width_, height_);
    if (!baked) return false;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
    // The runs must fill the picture exactly.
    std::uint8_t* out = pixels.data();
    const std::uint8_t* const end = out + pixels.size();
    for (size_t i = 0; i + 5 <= baked->runBytes && out < end; i += 5) {
        // A run is five bytes: a count from 1 to 255, then the four bytes of one pixel. In a 2x2
        // picture a count of 4 fills all 16 bytes; a lone count of 3 ends four bytes short and the
        // picture is refused.
        const std::uint8_t* run = baked->runs + i;
        if (run[0] == 0 || out + run[0] * 4 > end) break;
        for (int k = 0; k < run[0]; ++k, out += 4)
            std::memcpy(out, run + 1, 4);
    }
    if (out != end) return false;
    rgba_ = std::move(pixels);
    return true;
}

void Texture2D::runPainter() const {
    // version_ stays the same here, so the refilled picture does not count as changed and can be
    // released again.
    if (released_) {
        // The same pixels as when they were let go: the baked ones, unchanged since.
        released_ = false;
        if (!paintBaked()) rgba_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
        return;
    }
    // Taken out first: the painter's own pixel writes find nothing left to paint.
    auto paint = std::move(paint_);
    paint_ = nullptr;
    if (paintBaked()) {
        // Remembers the version right after the baked fill. A later setPixel raises version_
        // alone, and the mismatch stops releaseBakedPixels from dropping edited pixels.
        bakedVersion_ = ++version_;
        return;
    }
    // Anything but baked runs that fill the picture exactly is painted as if nothing were baked, on
    // transparent black.
    rgba_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    paint(const_cast<Texture2D&>(*this));
}

bool Texture2D::releaseBakedPixels() {
    if (paint_ || released_ || bakedVersion_ == 0 || bakedVersion_ != version_) return false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(rgba_);
    released_ = true;
    return true;
}

// Coordinates outside the texture read the nearest edge pixel: with width 4, x = 9 reads column 3.
Color Texture2D::pixel(int x, int y) const {
    paintNow();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::setPixel(int x, int y, const Color& c) {
    // Painting comes first, or a pending painter would later overwrite this pixel. Unlike reads,
    // writes outside the texture are dropped.
    paintNow();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    auto q = [](float v) {
        // Clamps before rounding, so values outside 0 to 1 cannot wrap around in a byte; 0.5
        // becomes 127.5 and is stored as 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    p[0] = q(c.r);
    p[1] = q(c.g);
    p[2] = q(c.b);
    p[3] = q(c.a);
    ++version_;
}

namespace {
void pngWrite(png_structp png, png_bytep data, png_size_t len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}
void pngFlush(png_structp) {}
} // namespace

// An empty result means bad arguments or a libpng failure. Rows must be tightly packed, with 8
// bits per channel.
std::vector<std::uint8_t> encodePNG(const std::uint8_t* pixels, int width, int height, int channels) {
    std::vector<std::uint8_t> out;
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // libpng reports errors by jumping back to this point. Both structs are freed, and a new empty
    // vector is returned in place of the partly written one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Computed as size_t so that large pictures do not overflow int. A 3x2 RGB picture has a
    // stride of 9, and its row at byte 9 is written first.
    size_t stride = static_cast<size_t>(width) * channels;
    // PNG rows run top to bottom; ours bottom to top.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> encodePNG(const Texture2D& tex) {
    return encodePNG(tex.data().data(), tex.width(), tex.height(), 4);
}

void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3{0, 0, 0});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        auto a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product is left at its full length, twice the triangle's area, so larger
        // triangles weigh more in a shared vertex's normal.
        Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        float l = glm::length(n);
        // A vertex without a usable triangle has a zero sum; dividing by its length would give
        // NaN, so it gets +z.
        n = l > 0 ? n / l : Vec3{0, 0, 1};
    }
    touch();
}

// An empty mesh gives the same box as a single point at the origin.
void Mesh::bounds(Vec3& mn, Vec3& mx) const {
    if (positions.empty()) {
        mn = mx = Vec3{0, 0, 0};
        return;
    }
    mn = mx = positions[0];
    for (auto& p : positions) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
}

void Mesh::append(const Mesh& o, const Mat4& m) {
    // Taken before any vertex is added, as the offset for the new indices: with 4 vertices
    // present, index 2 of `o` becomes 6. This mesh must already hold one normal and one uv per
    // position, or the added ones will not line up.
    auto base = static_cast<std::uint32_t>(positions.size());
    // The inverse transpose keeps normals at right angles to the surface under uneven scale:
    // doubling x turns (1,1,0) into (0.5,1,0) before normalising. The matrix must be invertible.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    for (size_t i = 0; i < o.positions.size(); ++i) {
        positions.push_back(Vec3(m * Vec4(o.positions[i], 1)));
        normals.push_back(i < o.normals.size() ? glm::normalize(nm * o.normals[i]) : Vec3{0, 0, 1});
        uvs.push_back(i < o.uvs.size() ? o.uvs[i] : Vec2{0, 0});
        if (!o.colors.empty() || !colors.empty()) {
            // Once either mesh has colours, earlier vertices without one become white. The size is
            // one less than positions because the current vertex is already in there.
            colors.resize(positions.size() - 1, Color::white());
            colors.push_back(i < o.colors.size() ? o.colors[i] : Color::white());
        }
    }
    for (auto idx : o.indices)
        indices.push_back(base + idx);
    touch();
}

Color Material::getColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::black() : it->second;
}

float Material::getFloat(const std::string& property, float def) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? def : it->second;
}

float Camera::aspect() const {
    // The target texture takes precedence over the screen, and a height of zero is treated as 1.
    if (targetTexture) return static_cast<float>(targetTexture->width) / std::max(1, targetTexture->height);
    auto& e = Engine::current();
    return static_cast<float>(e.screenWidth()) / std::max(1, e.screenHeight());
}

Mat4 Camera::viewMatrix() const {
    // A camera looks along its local -z with +y up (scale of its transform is ignored).
    Mat4 noScale =
        glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
    return glm::inverse(noScale);
}

Mat4 Camera::projectionMatrix() const {
    // orthographicSize is half the visible height: size 5 at aspect 1.6 shows an area 16 wide and
    // 10 high.
    float a = aspect();
    Mat4 p = orthographic ? glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                                       orthographicSize, nearClip, farClip)
                          : glm::perspective(fieldOfView * math::kDeg2Rad, a, nearClip, farClip);
    // The shift is in units of half the view, so 0.5 in x moves the picture by a quarter of its
    // width.
    if (lensShift == Vec2{0, 0}) return p;
    // Shifting in clip space (by w) moves every point by the same amount after the division.
    return glm::translate(Mat4(1.0f), Vec3(lensShift, 0)) * p;
}

// Must choose the same surface as aspect(), or pixel positions would not agree with the
// projection.
static Vec2 viewSize(const Camera& c) {
    if (c.targetTexture)
        return {static_cast<float>(c.targetTexture->width), static_cast<float>(c.targetTexture->height)};
    auto& e = Engine::current();
    return {static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())};
}

Vec3 Camera::worldToScreenPoint(const Vec3& w) const {
    Vec4 v = viewMatrix() * Vec4(w, 1);
    Vec4 clip = projectionMatrix() * v;
    if (clip.w == 0) return {0, 0, 0};
    Vec3 ndc = Vec3(clip) / clip.w;
    Vec2 s = viewSize(*this);
    // x and y are pixels from the lower left corner; z is the depth along the view direction,
    // negative behind the camera.
    return {(ndc.x * 0.5f + 0.5f) * s.x, (ndc.y * 0.5f + 0.5f) * s.y, -v.z};
}

// Takes the depth that worldToScreenPoint returns as z, so the two undo each other for points in
// front of the camera.
Vec3 Camera::screenToWorldPoint(const Vec3& sp) const {
    Vec2 s = viewSize(*this);
    float nx = sp.x / s.x * 2 - 1, ny = sp.y / s.y * 2 - 1;
    Mat4 invP = glm::inverse(projectionMatrix());
    Vec4 nearP = invP * Vec4(nx, ny, -1, 1);
    nearP /= nearP.w;
    Vec3 dir = orthographic ? Vec3{0, 0, -1} : glm::normalize(Vec3(nearP));
    Vec3 viewPoint;
    // Orthographic x and y do not depend on depth. In perspective the ray is stretched until its
    // depth is sp.z: direction (0.6, 0, -0.8) at depth 4 is scaled by 5 to (3, 0, -4).
    if (orthographic)
        viewPoint = Vec3{nearP.x, nearP.y, -sp.z};
    else
        viewPoint = dir * (sp.z / -dir.z);
    return Vec3(glm::inverse(viewMatrix()) * Vec4(viewPoint, 1));
}

// Null when no enabled camera is tagged "MainCamera"; the result is not cached, so each call
// searches again.
Camera* Camera::main() {
    Camera* found = nullptr;
    scene::forEachComponent(false, [&](Component& c) {
        if (auto* cam = componentAs<Camera>(&c);
            cam && cam->enabled() && cam->gameObject().tag() == "MainCamera")
            found = cam;
        return found == nullptr;
    });
    return found;
}

void Camera::render() {
    Engine& e = Engine::current();
    if (RenderDevice* d = e.renderDevice()) d->renderOnce(e, *this);
}

// Also restarts a running system; playCount_ lets such a restart be noticed although playing_
// stays true.
void ParticleSystem::play() {
    playing_ = true;
    time_ = 0;
    ++playCount_;
}

void ParticleSystem::stop() {
    playing_ = false;
    time_ = 0;
}

void ParticleSystem::update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    if (!loop && time_ >= lifetime) playing_ = false;
    // Keeps the part beyond the end, so with lifetime 2 a time of 2.3 continues at 0.3. The lower
    // bound avoids fmod by zero, which would give NaN.
    if (loop && time_ >= lifetime) time_ = std::fmod(time_, std::max(lifetime, 0.001f));
}

// Ageing comes before adding, so the new point starts at age 0. A point is added on each call,
// even without movement, and the list stays ordered from oldest to newest.
void TrailRenderer::lateUpdate() {
    float dt = Time::deltaTime();
    for (auto& p : points_)
        p.age += dt;
    points_.erase(
        std::remove_if(points_.begin(), points_.end(), [&](const Point& p) { return p.age > time; }),
        points_.end());
    points_.push_back({transform().position(), 0});
}

namespace frame {
std::shared_ptr<Texture2D> readPixels() {
    auto* e = Engine::currentOrNull();
    return (e && e->renderDevice()) ? e->renderDevice()->readPixels() : nullptr;
}
bool rendering() {
    auto* e = Engine::currentOrNull();
    return e && e->renderDevice();
}
} // namespace frame

} // namespace tv
