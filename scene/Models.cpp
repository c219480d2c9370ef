// Procedural spinner models: each shape's body, caps, weights, gears and lights, and its rig.
#include "scene/Models.h"
#include <array>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include "stage/MySpinner.h"

namespace torvane::models {
namespace {

/// One point of a turned profile: radius, height, and the surface normal there (radial, z).
struct ProfilePoint {
    float r, z;
    float nr, nz;
};

using sdf::polar;
using tv::Vec2;
using tv::Vec3;

constexpr float kBodyThickness = 0.3f;
constexpr float kBodyBevel = 0.06f;
constexpr float kWeightThickness = 0.44f;
constexpr float kCapRadius = 0.55f;
constexpr float kCapThickness = 0.16f;
constexpr float kCapGap = 0.01f;
/// Longest edge of a traced outline: thin spokes and sharp points keep their shape.
constexpr float kMaxOutlineEdge = 0.1f;
constexpr int kOutlineSegments = 128;
/// A coarse version keeps the fine outline's points only where leaving them out would move the outline
/// by more than this (model units; a spinner is about 4.5 across, so under a pixel at 200 pixels) or
/// make an edge longer than kCoarseMaxEdge.
constexpr float kCoarseTolerance = 0.02f;
constexpr float kCoarseMaxEdge = 3 * kMaxOutlineEdge;
/// Fewest sides of a coarse turned part: the small parts of the big spinner (caps, weights, lights) show
/// theirs, up to 200 pixels wide.
constexpr int kCoarseTurnedSides = 16;
/// Faces are shaded as very slightly domed (the normal tilts by this much per unit from the middle), so
/// a flat face shows a gradient of light and reflection instead of one flat colour.
constexpr float kFaceDome = 0.12f;

// --- meshes -----------------------------------------------------------------------------------------

std::uint32_t vertex(tv::Mesh& m, Vec3 p, Vec3 n) {
    m.positions.push_back(p);
    m.normals.push_back(glm::normalize(n));
    m.uvs.push_back({p.x * 0.25f + 0.5f, p.y * 0.25f + 0.5f});
    return static_cast<std::uint32_t>(m.positions.size() - 1);
}

void triangle(tv::Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

void quad(tv::Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(m, a, b, c);
    triangle(m, a, c, d);
}

void flatTriangle(tv::Mesh& m, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-14f) return;
    triangle(m, vertex(m, a, n), vertex(m, b, n), vertex(m, c, n));
}

/// The first point along direction `u` where the field reaches `level`.
Vec2 exitPoint(const sdf::Field& f, float level, Vec2 u, float maxRadius) {
    float r = 0;
    float d = f({0, 0}) - level;
    while (r < maxRadius) {
        // Inside, the boundary is at least |d| away for a true distance; step a little less.
        const float next = std::min(r + std::max(-d * 0.85f, 0.002f), maxRadius);
        const float dn = f(u * next) - level;
        if (dn >= 0) {
            float lo = r, hi = next;
            for (int i = 0; i < 16; ++i) {
                const float mid = 0.5f * (lo + hi);
                (f(u * mid) - level < 0 ? lo : hi) = mid;
            }
            return u * (0.5f * (lo + hi));
        }
        r = next;
        d = dn;
    }
    return u * maxRadius;
}

/// Outlines of one field at several levels, sampled along the same directions: `segments` evenly
/// spaced, with more directions wherever an outline's edge would be longer than kMaxOutlineEdge.
struct Rings {
    std::vector<std::vector<Vec2>> points; // [level][direction]
};

Rings traceRings(const sdf::Field& f, const std::vector<float>& levels, int segments, float maxRadius) {
    Rings out;
    out.points.resize(levels.size());
    auto sample = [&](float angle) {
        const Vec2 u{std::cos(angle), std::sin(angle)};
        std::vector<Vec2> s;
        for (float level : levels)
            s.push_back(exitPoint(f, level, u, maxRadius));
        return s;
    };
    auto push = [&](const std::vector<Vec2>& s) {
        for (size_t l = 0; l < levels.size(); ++l)
            out.points[l].push_back(s[l]);
    };
    std::function<void(float, const std::vector<Vec2>&, float, const std::vector<Vec2>&, int)> refine =
        [&](float a0, const std::vector<Vec2>& s0, float a1, const std::vector<Vec2>& s1, int depth) {
            bool longEdge = false;
            for (size_t l = 0; l < levels.size(); ++l)
                longEdge = longEdge || glm::length(s1[l] - s0[l]) > kMaxOutlineEdge;
            if (!longEdge || depth >= 10) return;
            const float am = 0.5f * (a0 + a1);
            const auto sm = sample(am);
            refine(a0, s0, am, sm, depth + 1);
            push(sm);
            refine(am, sm, a1, s1, depth + 1);
        };
    const float step = 2 * sdf::kPi / static_cast<float>(segments);
    auto first = sample(0), current = first;
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        auto next = i + 1 < segments ? sample(a1) : first;
        push(current);
        refine(a0, current, a1, next, 0);
        current = std::move(next);
    }
    return out;
}

/// Outlines of one field at several levels, sampled along the given directions (radians, in order).
Rings traceAt(const sdf::Field& f, const std::vector<float>& levels, const std::vector<float>& angles,
              float maxRadius) {
    Rings out;
    out.points.resize(levels.size());
    for (float angle : angles)
        for (size_t l = 0; l < levels.size(); ++l)
            out.points[l].push_back(exitPoint(f, levels[l], {std::cos(angle), std::sin(angle)}, maxRadius));
    return out;
}

/// The outward direction of the field's outline at p.
Vec2 outward(const sdf::Field& f, Vec2 p) {
    constexpr float e = 1e-3f;
    const Vec2 g{f(p + Vec2{e, 0}) - f(p - Vec2{e, 0}), f(p + Vec2{0, e}) - f(p - Vec2{0, e})};
    const float len = glm::length(g);
    return len > 1e-9f ? g / len : (glm::length(p) > 0 ? glm::normalize(p) : Vec2{1, 0});
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

/// The coarser version of traced outlines: their directions thinned out (the first always kept), each
/// edge reaching as far as it can while every outline stays within kCoarseTolerance of the points left
/// out and no edge is longer than kCoarseMaxEdge. Being a subset, the outlines keep their points on the
/// shape, their order about the origin and their alignment across levels.
Rings coarser(const Rings& fine) {
    Rings out;
    out.points.resize(fine.points.size());
    const size_t n = fine.points.empty() ? 0 : fine.points[0].size();
    // Whether one edge from direction `from` to `to` (n: the first again) can stand for those between.
    auto fits = [&](size_t from, size_t to) {
        for (const auto& ring : fine.points) {
            const Vec2 a = ring[from], b = ring[to % n];
            if (glm::length(b - a) > kCoarseMaxEdge) return false;
            for (size_t i = from + 1; i < to; ++i)
                if (distanceToSegment(ring[i], a, b) > kCoarseTolerance) return false;
        }
        return true;
    };
    for (size_t k = 0; k < n;) {
        for (size_t l = 0; l < fine.points.size(); ++l)
            out.points[l].push_back(fine.points[l][k]);
        size_t next = k + 1;
        while (next < n && fits(k, next + 1))
            ++next;
        k = next;
    }
    return out;
}

/// Makes `coarse` the low-detail version of `fine` where it saves triangles.
void attachCoarse(tv::Mesh& fine, std::shared_ptr<tv::Mesh> coarse) {
    if (coarse && coarse->indices.size() < fine.indices.size()) fine.lowDetail = std::move(coarse);
}

/// Sides of a turned part's coarse version: a third of the fine one's, a multiple of four (so that the
/// bounds keep their extremes on the axes) and at least kCoarseTurnedSides.
int coarseSides(int segments) {
    return std::min(segments, std::max(kCoarseTurnedSides, segments / 12 * 4));
}

/// The surface of revolution of `profile` about z, `segments` sides; consecutive points make one band
/// each. With `fans`, a band that starts or ends on the axis is one triangle per side instead of a quad
/// with a degenerate half.
std::shared_ptr<tv::Mesh> turned(const std::vector<ProfilePoint>& profile, int segments,
                                 const std::string& name, bool fans) {
    auto m = std::make_shared<tv::Mesh>();
    m->name = name;
    const auto rows = static_cast<std::uint32_t>(profile.size());
    for (int s = 0; s < segments; ++s) {
        const float a = 2 * sdf::kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float c = std::cos(a), si = std::sin(a);
        for (const ProfilePoint& p : profile)
            vertex(*m, {p.r * c, p.r * si, p.z}, {p.nr * c, p.nr * si, p.nz});
    }
    const auto segs = static_cast<std::uint32_t>(segments);
    for (std::uint32_t s = 0; s < segs; ++s) {
        const std::uint32_t t = (s + 1) % segs;
        for (std::uint32_t j = 0; j + 1 < rows; ++j) {
            const ProfilePoint &p = profile[j], &q = profile[j + 1];
            if (p.r == q.r && p.z == q.z) continue; // a crease: the normal changes, the surface doesn't
            const std::uint32_t a = s * rows + j, b = t * rows + j, c = t * rows + j + 1,
                                d = s * rows + j + 1;
            if (fans && p.r == 0)
                triangle(*m, a, c, d);
            else if (fans && q.r == 0)
                triangle(*m, a, b, c);
            else
                quad(*m, a, b, c, d);
        }
    }
    return m;
}

/// A turned part with its coarse version made from `coarseProfile` with `coarseSegments` sides.
std::shared_ptr<tv::Mesh> turnedPart(const std::vector<ProfilePoint>& profile, int segments,
                                     const std::vector<ProfilePoint>& coarseProfile, int coarseSegments,
                                     const std::string& name) {
    auto m = turned(profile, segments, name, false);
    attachCoarse(*m, turned(coarseProfile, coarseSegments, name, true));
    return m;
}

/// `top` followed by its mirror image below z = 0, bottom to axis: the profile of a part symmetric
/// front to back.
std::vector<ProfilePoint> mirrored(const std::vector<ProfilePoint>& top) {
    std::vector<ProfilePoint> profile = top;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        profile.push_back({it->r, -it->z, it->nr, -it->nz});
    return profile;
}

// --- the shapes -------------------------------------------------------------------------------------

float lobeAngle(int k, int n, float phase = 90) {
    return phase + 360.0f * static_cast<float>(k) / static_cast<float>(n);
}

float swirlDegrees(float radius) {
    return 8 * radius;
}

/// The gears of the Gear model: a centre gear and three outer gears rolling round it.
constexpr int kCentreTeeth = 14, kOuterTeeth = 10;
constexpr float kGearModule = 0.12f;
constexpr float kCentrePitch = kGearModule * kCentreTeeth / 2; // 0.84
constexpr float kOuterPitch = kGearModule * kOuterTeeth / 2;   // 0.6
constexpr float kGearThickness = 0.38f;
/// Extra distance between the gears' centres, so that they turn freely.
constexpr float kGearBacklash = 0.03f;

// The look of one shape beyond its body: where the weights sit and what else it carries.
struct ShapeLook {
    std::vector<Vec2> weights; // weight centres; four share two weight parts
    float weightRadius = 0.5f;
    bool ringWeights = false;
    bool gears = false;
    bool rim = false;
    bool leds = false;
    bool emptySlot = false;
};

std::vector<Vec2> around(int n, float distance, float phase = 90) {
    std::vector<Vec2> out;
    for (int k = 0; k < n; ++k)
        out.push_back(polar(distance, lobeAngle(k, n, phase)));
    return out;
}

ShapeLook lookOf(const std::string& shape) {
    ShapeLook s;
    if (shape == "Standard") {
        s.weights = around(3, 1.5f);
        s.weightRadius = 0.5f;
    } else if (shape == "LED") {
        s.weights = around(3, 1.55f);
        s.weightRadius = 0.64f;
        s.ringWeights = true;
        s.leds = true;
    } else if (shape == "Gear") {
        s.weights = around(3, kCentrePitch + kOuterPitch + kGearBacklash);
        s.gears = true;
    } else if (shape == "Tri 1") {
        s.weights = around(3, 1.12f);
        s.weightRadius = 0.46f;
    } else if (shape == "Tri 2") {
        s.weights = around(3, 1.5f);
        s.weightRadius = 0.4f;
    } else if (shape == "Tri 3") {
        s.weights = around(3, 1.72f);
        s.weightRadius = 0.42f;
        s.ringWeights = true;
    } else if (shape == "Duo") {
        s.weights = around(2, 1.5f, 0);
        s.weightRadius = 0.52f;
    } else if (shape == "Bat") {
        s.weights = {{1.25f, 0}, {-1.25f, 0}};
        s.weightRadius = 0.48f;
    } else if (shape == "Shuriken") {
        for (int k = 0; k < 4; ++k)
            s.weights.push_back(sdf::rotate(polar(1.25f, lobeAngle(k, 4, 45)), swirlDegrees(1.25f)));
        s.weightRadius = 0.25f;
    } else if (shape == "Wheel") {
        s.weights = around(4, 2.04f, 45);
        s.weightRadius = 0.27f;
        s.rim = true;
    } else if (shape == "None") {
        s.emptySlot = true;
    }
    return s;
}

/// Angle of a local frame's tooth pattern that meshes an outer gear at direction `phi` (degrees) with
/// the centre gear (one tooth on +x): a tooth of one faces a gap of the other on the line of centres.
float outerGearOffset(float phi) {
    const float pitch = 360.0f / kOuterTeeth;
    const float v = phi * kCentreTeeth / kOuterTeeth + phi + 180 - 0.5f * pitch;
    return std::fmod(std::fmod(v, pitch) + pitch, pitch);
}

// --- parts ------------------------------------------------------------------------------------------

tv::GameObject& part(const std::string& name, tv::Transform* parent, std::shared_ptr<tv::Mesh> mesh,
                     std::shared_ptr<tv::Material> material, Vec3 position) {
    auto& g = tv::GameObject::create(name);
    g.transform().setParent(parent, false);
    g.transform().setLocalPosition(position);
    g.addComponent<tv::MeshFilter>().mesh = std::move(mesh);
    g.addComponent<tv::MeshRenderer>().material = std::move(material);
    return g;
}

/// A thumb cap: a low dome with a ring groove, its rim rounded. The coarse version turns the rounding
/// of the bottom's edge, which faces the body and never shows, into a crease.
std::shared_ptr<tv::Mesh> thumbCap() {
    const float r = kCapRadius, h = kCapThickness / 2;
    std::vector<ProfilePoint> profile = {
        {0, h + 0.03f, 0, 1},         {0.28f, h + 0.02f, 0.08f, 1},
        {0.3f, h + 0.005f, 0.5f, 1},  {0.34f, h + 0.005f, -0.5f, 1},
        {0.36f, h + 0.015f, 0.1f, 1}, {r - 0.05f, h, 0.3f, 1},
        {r, h - 0.05f, 1, 0.3f},      {r, -h, 1, 0},
        {r - 0.03f, -h, 0, -1},       {0, -h, 0, -1},
    };
    std::vector<ProfilePoint> coarse = profile;
    coarse[coarse.size() - 2] = {r, -h, 0, -1};
    return turnedPart(profile, 32, coarse, kCoarseTurnedSides, "Thumb Cap");
}

/// A weight: a bevelled disc with a ring groove, like a bearing seen from the front. The coarse version
/// shows the groove by its normals alone.
std::shared_ptr<tv::Mesh> weightDisc(float radius, float thickness) {
    const float h = thickness / 2, b = std::min(0.06f, radius * 0.2f), g = radius * 0.62f;
    const std::vector<ProfilePoint> fine = {
        {0, h, 0, 1},
        {g - 0.03f, h, 0, 1},
        {g - 0.03f, h, -0.6f, 1},
        {g, h - 0.025f, 0, 1},
        {g + 0.03f, h, 0.6f, 1},
        {g + 0.03f, h, 0, 1},
        {radius - b, h, 0.2f, 1},
        {radius, h - b, 1, 0.25f},
    };
    const std::vector<ProfilePoint> coarse = {
        {0, h, 0, 1},         {g - 0.03f, h, 0, 1},     {g - 0.03f, h, -0.6f, 1},  {g + 0.03f, h, 0.6f, 1},
        {g + 0.03f, h, 0, 1}, {radius - b, h, 0.2f, 1}, {radius, h - b, 1, 0.25f},
    };
    auto m = turnedPart(mirrored(fine), 32, mirrored(coarse), kCoarseTurnedSides, "Weight");
    // Smeared copies are drawn in one flat colour, where the groove shows nothing: the coarse version
    // without it, half the triangles, the same outline, bevel and wall.
    const std::vector<ProfilePoint> smeared = {
        {0, h, 0, 1}, {radius - b, h, 0.2f, 1}, {radius, h - b, 1, 0.25f}};
    attachCoarse(*m->lowDetail, turned(mirrored(smeared), kCoarseTurnedSides, "Weight", true));
    return m;
}

/// Appends `other` transformed by `m` to `mesh`, and to `mesh`'s coarse version (if it has one) the
/// coarse version of `other`, or `other` itself where it has none; and so on down the coarser versions.
void appendWithDetail(tv::Mesh& mesh, const tv::Mesh& other, const tv::Mat4& m) {
    mesh.append(other, m);
    if (mesh.lowDetail) appendWithDetail(*mesh.lowDetail, other.lowDetail ? *other.lowDetail : other, m);
}

tv::GameObject& weightPart(const std::string& name, tv::Transform* parent, const ShapeLook& look,
                           size_t first, size_t stride, const std::shared_ptr<tv::Material>& material) {
    const auto one = look.ringWeights
                         ? ring(look.weightRadius * 0.68f, look.weightRadius, kWeightThickness, 32, 0.05f)
                         : weightDisc(look.weightRadius, kWeightThickness);
    auto mesh = std::make_shared<tv::Mesh>();
    mesh->name = "Weight";
    mesh->lowDetail = std::make_shared<tv::Mesh>();
    mesh->lowDetail->name = mesh->name;
    // And the coarser versions one weight has below its coarse one.
    tv::Mesh* level = mesh->lowDetail.get();
    for (const tv::Mesh* o = one->lowDetail ? one->lowDetail->lowDetail.get() : nullptr; o;
         o = o->lowDetail.get()) {
        level->lowDetail = std::make_shared<tv::Mesh>();
        level->lowDetail->name = mesh->name;
        level = level->lowDetail.get();
    }
    for (size_t k = first; k < look.weights.size(); k += stride) {
        tv::Mat4 at(1);
        at[3] = tv::Vec4(look.weights[k], 0, 1);
        appendWithDetail(*mesh, *one, at);
    }
    return part(name, parent, mesh, material, {0, 0, 0});
}

/// The slow meshes of the models (their outlines traced on a shape), by name: each shape's body, and the
/// gears' wheels.
std::shared_ptr<tv::Mesh> makeSlowMesh(const std::string& key) {
    if (key == "Gear Center") return gear(kCentreTeeth, kCentrePitch, kGearThickness, "Gear");
    if (key == "Gear Outer") return gear(kOuterTeeth, kOuterPitch, kGearThickness, "Gear");
    const std::string shape = key.substr(std::string("Body ").size());
    if (lookOf(shape).emptySlot) {
        // A faint outline of a spinner with a plus in the middle: a slot waiting for a design.
        auto mesh = outlineBand(bodyShape(shape), 0.07f, 0.06f, kOutlineSegments, "Body None");
        auto plus = extrude(
            [](Vec2 p) {
                return std::min(sdf::box(p, {0, 0}, {0.5f, 0.07f}, 0.04f),
                                sdf::box(p, {0, 0}, {0.07f, 0.5f}, 0.04f));
            },
            0.06f, 0, 64, "Plus");
        appendWithDetail(*mesh, *plus, tv::Mat4(1));
        return mesh;
    }
    return extrude(bodyShape(shape), kBodyThickness, kBodyBevel, kOutlineSegments, "Body " + shape);
}

std::vector<std::string> slowMeshKeys() {
    std::vector<std::string> keys;
    for (const std::string& shape : modelNames())
        keys.push_back("Body " + shape);
    keys.push_back("Gear Center");
    keys.push_back("Gear Outer");
    return keys;
}

/// The slow meshes made ahead on a worker thread; each is handed out once, later models make their own.
struct PreparedMeshes {
    std::mutex mutex;
    std::future<std::map<std::string, std::shared_ptr<tv::Mesh>>> making;
    std::map<std::string, std::shared_ptr<tv::Mesh>> made;
};

PreparedMeshes& prepared() {
    static PreparedMeshes p;
    return p;
}

std::shared_ptr<tv::Mesh> slowMesh(const std::string& key) {
    PreparedMeshes& p = prepared();
    {
        std::lock_guard lock(p.mutex);
        if (p.making.valid()) p.made = p.making.get();
        auto it = p.made.find(key);
        if (it != p.made.end()) {
            auto mesh = std::move(it->second);
            p.made.erase(it);
            return mesh;
        }
    }
    return makeSlowMesh(key);
}

void addGears(MySpinner& rig, tv::Transform* model, const ShapeLook& look, const ModelMaterials& materials) {
    // The gears turn in a frame whose y axis is the spin axis: a gear's angles are (-90, 0, spin), which
    // in the model is a turn of `spin` about z.
    auto& frame = tv::GameObject::create("Gears");
    frame.transform().setParent(model, false);
    frame.transform().setLocalEulerAngles({90, 0, 0});
    const tv::Mat4 toFrame = glm::inverse(frame.transform().localMatrix());
    auto place = [&](const std::string& name, std::shared_ptr<tv::Mesh> mesh, Vec2 at) -> tv::GameObject& {
        const Vec3 p = Vec3(toFrame * tv::Vec4(at.x, at.y, 0, 1));
        auto& g = part(name, &frame.transform(), std::move(mesh), materials.body, p);
        g.transform().setLocalEulerAngles({-90, 0, 0});
        return g;
    };
    rig.myGear_Center = &place("Gear Center", slowMesh("Gear Center"), {0, 0});
    const auto outer = slowMesh("Gear Outer");
    tv::Ref<tv::GameObject>* gears[] = {&rig.myGear_1, &rig.myGear_2, &rig.myGear_3};
    float* offsets[] = {&rig.myGearOffset_1, &rig.myGearOffset_2, &rig.myGearOffset_3};
    for (size_t i = 0; i < look.weights.size() && i < 3; ++i) {
        *gears[i] = &place("Gear " + std::to_string(i + 1), outer, look.weights[i]);
        *offsets[i] = outerGearOffset(lobeAngle(static_cast<int>(i), 3));
    }
    // The centre gear is held still, so an outer gear rolls round it: relative to the body it turns
    // forward by the teeth ratio for every degree of spin.
    rig.myGearFactor = -static_cast<float>(kCentreTeeth) / kOuterTeeth;
}

void addLeds(tv::Transform* model, const ShapeLook& look, const ModelMaterials& materials) {
    const std::shared_ptr<tv::Material> lights[] = {materials.ledRed, materials.ledWhite, materials.ledBlue};
    const std::shared_ptr<tv::Material> trails[] = {materials.ledTrailRed, materials.ledTrailWhite,
                                                    materials.ledTrailBlue};
    const auto lamp = disc(look.weightRadius * 0.68f - 0.01f, kWeightThickness * 0.86f, 24, 0.04f);
    for (size_t i = 0; i < look.weights.size() && i < 3; ++i) {
        auto& led = part("LED " + std::to_string(i + 1), model, lamp, lights[i], {look.weights[i], 0});
        auto& trail = led.addComponent<tv::TrailRenderer>();
        trail.material = trails[i];
        trail.time = 0.12f;
        trail.width = 0.5f;
    }
}

} // namespace

// --- public meshes ----------------------------------------------------------------------------------

std::vector<Vec2> trace(const sdf::Field& field, float level, int segments, float maxRadius) {
    return traceRings(field, {level}, segments, maxRadius).points[0];
}

namespace {

/// The flat face of an outline traced about the origin (its points counter-clockwise), at height z,
/// facing `side` (+1 up, -1 down), its normals domed by kFaceDome. A fan from the middle would make
/// every triangle a sliver reaching from the middle to the rim, which a software renderer shades block
/// by block along its whole length; instead the middle is a fan over an inner ring (the outline's points
/// kFaceRingScale of the way out, every kFaceRingStep-th one) and a band joins that ring to the outline.
/// Where a stretch of the outline would fold the band over, the ring keeps every point there; the face
/// is the plain fan where not even that holds, or where the ring would keep more than a third of the
/// outline's points.
void faceOf(tv::Mesh& m, const std::vector<Vec2>& outline, float z, float side) {
    constexpr size_t kFaceRingStep = 4;
    constexpr float kFaceRingScale = 0.65f;
    const size_t n = outline.size();
    auto cross = [](Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; };
    auto rimPoint = [&](size_t i) { return outline[i % n]; };
    auto ringPoint = [&](size_t i) { return outline[i % n] * kFaceRingScale; };
    const float tiny = 1e-7f;
    // The band between ring points a and b over the outline from a to b: fans from a's ring point to
    // the first half and from b's to the second, and the triangle between. It holds where every
    // triangle turns counter-clockwise and the outline stays outside the ring's chord.
    auto stretchHolds = [&](size_t a, size_t b) {
        const Vec2 qa = ringPoint(a), qb = ringPoint(b);
        if (cross(qa, qb) <= tiny) return false;
        for (size_t i = a; i <= b; ++i)
            if (cross(qb - qa, rimPoint(i) - qa) >= -tiny) return false;
        auto turns = [&](Vec2 p0, Vec2 p1, Vec2 p2) { return cross(p1 - p0, p2 - p0) > tiny; };
        const size_t mid = (a + b) / 2;
        for (size_t i = a; i < mid; ++i)
            if (!turns(qa, rimPoint(i), rimPoint(i + 1))) return false;
        for (size_t i = mid; i < b; ++i)
            if (!turns(qb, rimPoint(i), rimPoint(i + 1))) return false;
        return turns(qa, rimPoint(mid), qb);
    };
    std::vector<size_t> ring; // the ring's points, as outline indices
    bool ok = n >= 3;
    for (size_t i = 0; ok && i < n;) {
        ring.push_back(i);
        const size_t wide = std::min(i + kFaceRingStep, n);
        if (stretchHolds(i, wide)) {
            i = wide;
        } else {
            ok = stretchHolds(i, i + 1);
            ++i;
        }
    }
    // An outline of few points far apart (a coarse gear's tooth corners) keeps them all: its fan's
    // triangles are few and wide already.
    ok = ok && ring.size() * 3 <= n;
    auto at = [&](Vec2 p) { return vertex(m, {p, z}, Vec3(p * kFaceDome, side)); };
    // The triangles counter-clockwise as seen from above, turned over for a face looking down.
    auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        side > 0 ? triangle(m, a, b, c) : triangle(m, a, c, b);
    };
    const std::uint32_t centre = vertex(m, {0, 0, z}, {0, 0, side});
    const auto rim = static_cast<std::uint32_t>(m.positions.size());
    for (const Vec2& p : outline)
        at(p);
    auto rimIndex = [&](size_t i) { return rim + static_cast<std::uint32_t>(i % n); };
    if (!ok) {
        for (size_t i = 0; i < n; ++i)
            add(centre, rimIndex(i), rimIndex(i + 1));
        return;
    }
    const auto first = static_cast<std::uint32_t>(m.positions.size());
    for (size_t i : ring)
        at(ringPoint(i));
    for (size_t j = 0; j < ring.size(); ++j) {
        const std::uint32_t qa = first + static_cast<std::uint32_t>(j);
        const std::uint32_t qb = first + static_cast<std::uint32_t>((j + 1) % ring.size());
        const size_t a = ring[j], b = j + 1 < ring.size() ? ring[j + 1] : n, mid = (a + b) / 2;
        add(centre, qa, qb);
        for (size_t i = a; i < mid; ++i)
            add(qa, rimIndex(i), rimIndex(i + 1));
        add(qa, rimIndex(mid), qb);
        for (size_t i = mid; i < b; ++i)
            add(qb, rimIndex(i), rimIndex(i + 1));
    }
}

/// The prism of `extrude` over outlines already traced at levels 0 (the wall) and -`bevel` (where the
/// bevel meets the face; the same outline without a bevel). Without `bevelledBack` the back's rim is
/// square.
std::shared_ptr<tv::Mesh> extrusion(const sdf::Field& field, const Rings& rings, float thickness, float bevel,
                                    const std::string& name, bool bevelledBack = true) {
    auto m = std::make_shared<tv::Mesh>();
    m->name = name;
    const auto& outer = rings.points[0];
    const float h = thickness / 2;
    const size_t n = outer.size();
    const float zb = h - bevel;

    for (float side : {1.0f, -1.0f}) {
        const bool bevelled = bevel > 0 && (side > 0 || bevelledBack);
        const auto& inner = bevelled ? rings.points[1] : rings.points[0];
        faceOf(*m, inner, side * h, side);
        if (!bevelled) continue;
        // The bevel: from the face's edge out and down to the wall, the normals turning outward.
        const auto top = static_cast<std::uint32_t>(m->positions.size());
        for (const Vec2& p : inner)
            vertex(*m, {p, side * h}, Vec3(outward(field, p) * 0.25f, side));
        const auto low = static_cast<std::uint32_t>(m->positions.size());
        for (const Vec2& p : outer)
            vertex(*m, {p, side * zb}, Vec3(outward(field, p), side * 0.3f));
        for (size_t i = 0; i < n; ++i) {
            const auto j = static_cast<std::uint32_t>((i + 1) % n), k = static_cast<std::uint32_t>(i);
            side > 0 ? quad(*m, low + k, low + j, top + j, top + k)
                     : quad(*m, top + k, top + j, low + j, low + k);
        }
    }
    const float back = bevelledBack ? -zb : -h;
    // The wall.
    const auto wall = static_cast<std::uint32_t>(m->positions.size());
    for (const Vec2& p : outer) {
        const Vec3 nrm(outward(field, p), 0);
        vertex(*m, {p, back}, nrm);
        vertex(*m, {p, zb}, nrm);
    }
    for (size_t i = 0; i < n; ++i) {
        const auto a = wall + 2 * static_cast<std::uint32_t>(i),
                   b = wall + 2 * static_cast<std::uint32_t>((i + 1) % n);
        quad(*m, a, b, b + 1, a + 1);
    }
    return m;
}

/// The band of `outlineBand` over outlines already traced, point for point along the same directions.
std::shared_ptr<tv::Mesh> band(const sdf::Field& field, const std::vector<Vec2>& outer,
                               const std::vector<Vec2>& inner, float thickness, const std::string& name) {
    auto m = std::make_shared<tv::Mesh>();
    m->name = name;
    const float h = thickness / 2;
    const size_t n = outer.size();
    for (float side : {1.0f, -1.0f}) {
        const auto base = static_cast<std::uint32_t>(m->positions.size());
        for (size_t i = 0; i < n; ++i) {
            vertex(*m, {inner[i], side * h}, {0, 0, side});
            vertex(*m, {outer[i], side * h}, {0, 0, side});
        }
        for (size_t i = 0; i < n; ++i) {
            const auto a = base + 2 * static_cast<std::uint32_t>(i),
                       b = base + 2 * static_cast<std::uint32_t>((i + 1) % n);
            quad(*m, a, a + 1, b + 1, b);
        }
    }
    for (const auto* rim : {&outer, &inner}) {
        const float sign = rim == &outer ? 1.0f : -1.0f;
        const auto base = static_cast<std::uint32_t>(m->positions.size());
        for (const Vec2& p : *rim) {
            const Vec3 nrm(outward(field, p) * sign, 0);
            vertex(*m, {p, -h}, nrm);
            vertex(*m, {p, h}, nrm);
        }
        for (size_t i = 0; i < n; ++i) {
            const auto a = base + 2 * static_cast<std::uint32_t>(i),
                       b = base + 2 * static_cast<std::uint32_t>((i + 1) % n);
            quad(*m, a, b, b + 1, a + 1);
        }
    }
    return m;
}

} // namespace

std::shared_ptr<tv::Mesh> extrude(const sdf::Field& field, float thickness, float bevel, int segments,
                                  const std::string& name) {
    const float h = thickness / 2;
    bevel = std::clamp(bevel, 0.0f, h * 0.8f);
    const Rings rings = traceRings(field, {0, -bevel}, segments, 3.5f);
    auto m = extrusion(field, rings, thickness, bevel, name);
    attachCoarse(*m, extrusion(field, coarser(rings), thickness, bevel, name));
    return m;
}

std::shared_ptr<tv::Mesh> outlineBand(const sdf::Field& field, float width, float thickness, int segments,
                                      const std::string& name) {
    const Rings rings = traceRings(field, {0, -width}, segments, 3.5f);
    auto m = band(field, rings.points[0], rings.points[1], thickness, name);
    const Rings coarse = coarser(rings);
    attachCoarse(*m, band(field, coarse.points[0], coarse.points[1], thickness, name));
    return m;
}

std::shared_ptr<tv::Mesh> disc(float radius, float thickness, int segments, float bevel) {
    const float h = thickness / 2, b = std::clamp(bevel, 0.0f, std::min(radius, h) * 0.8f);
    auto profile = [&](bool squareBack) {
        std::vector<ProfilePoint> p = {{0, h, 0, 1}, {radius - b, h, 0, 1}};
        if (b > 0) p.push_back({radius - b, h, 0.2f, 1});
        p.push_back({radius, h - b, 1, b > 0 ? 0.25f : 0});
        p.push_back({radius, h - b, 1, 0});
        if (squareBack) {
            p.push_back({radius, -h, 1, 0});
            p.push_back({radius, -h, 0, -1});
        } else {
            p.push_back({radius, -(h - b), 1, 0});
            p.push_back({radius, -(h - b), 1, b > 0 ? -0.25f : 0});
            if (b > 0) p.push_back({radius - b, -h, 0.2f, -1});
            p.push_back({radius - b, -h, 0, -1});
        }
        p.push_back({0, -h, 0, -1});
        return p;
    };
    return turnedPart(profile(false), segments, profile(true), coarseSides(segments), "Disc");
}

std::shared_ptr<tv::Mesh> ring(float inner, float outer, float thickness, int segments, float bevel) {
    const float h = thickness / 2;
    const float b = std::clamp(bevel, 0.0f, std::min((outer - inner) / 2, h) * 0.8f);
    const float tilt = b > 0 ? 0.25f : 0;
    const std::vector<ProfilePoint> fine = {
        {inner + b, h, 0, 1},        {outer - b, h, 0, 1},       {outer - b, h, tilt, 1},
        {outer, h - b, 1, tilt},     {outer, h - b, 1, 0},       {outer, -(h - b), 1, 0},
        {outer, -(h - b), 1, -tilt}, {outer - b, -h, tilt, -1},  {outer - b, -h, 0, -1},
        {inner + b, -h, 0, -1},      {inner + b, -h, -tilt, -1}, {inner, -(h - b), -1, -tilt},
        {inner, -(h - b), -1, 0},    {inner, h - b, -1, 0},      {inner, h - b, -1, tilt},
        {inner + b, h, -tilt, 1},    {inner + b, h, 0, 1},
    };
    const std::vector<ProfilePoint> squareBack = {
        {inner + b, h, 0, 1}, {outer - b, h, 0, 1},  {outer - b, h, tilt, 1},  {outer, h - b, 1, tilt},
        {outer, h - b, 1, 0}, {outer, -h, 1, 0},     {outer, -h, 0, -1},       {inner, -h, 0, -1},
        {inner, -h, -1, 0},   {inner, h - b, -1, 0}, {inner, h - b, -1, tilt}, {inner + b, h, -tilt, 1},
        {inner + b, h, 0, 1},
    };
    return turnedPart(fine, segments, squareBack, coarseSides(segments), "Ring");
}

std::shared_ptr<tv::Mesh> gear(int teeth, float pitchRadius, float thickness, const std::string& name) {
    const float module = 2 * pitchRadius / static_cast<float>(teeth);
    const float tip = pitchRadius + module, root = pitchRadius - 1.25f * module;
    const float n = static_cast<float>(teeth);
    // Across a tooth and its gap (0 to 1 from the tooth's middle to the gap's): the top's share, then
    // the flank's.
    constexpr float kTop = 0.22f, kFlank = 0.38f;
    sdf::Field field = [=](Vec2 p) {
        const float a = std::atan2(p.y, p.x);
        float t = a * n / (2 * sdf::kPi);
        t -= std::floor(t);
        const float u = 2 * std::min(t, 1 - t); // 0 at a tooth's middle, 1 in the middle of a gap
        // Narrow tops and a wide gap at the root leave room for the straight flanks to roll past.
        const float r = tip - (tip - root) * std::clamp((u - kTop) / kFlank, 0.0f, 1.0f);
        return glm::length(p) - r;
    };
    const float bevel = std::min(0.025f, thickness * 0.4f);
    const std::vector<float> levels = {0, -bevel};
    auto m = extrusion(field, traceRings(field, levels, teeth * 8, 3.5f), thickness, bevel, name);
    // Every level's outline has its corners where a tooth's top and its gap's root end, and runs nearly
    // straight between them: the coarse gear is traced at those corners only, its back rim square.
    std::vector<float> corners;
    for (int k = 0; k < teeth; ++k)
        for (float t : {kTop / 2, (kTop + kFlank) / 2, 1 - (kTop + kFlank) / 2, 1 - kTop / 2})
            corners.push_back((static_cast<float>(k) + t) * 2 * sdf::kPi / n);
    attachCoarse(*m, extrusion(field, traceAt(field, levels, corners, 3.5f), thickness, bevel, name, false));
    return m;
}

std::shared_ptr<tv::Mesh> gem(float radius, float height, int facets) {
    auto m = std::make_shared<tv::Mesh>();
    m->name = "Gem";
    const Vec3 bottom{0, -height * 0.62f, 0};
    const float crownY = height * 0.38f, girdle = height * 0.04f, table = radius * 0.56f;
    for (int i = 0; i < facets; ++i) {
        const float a0 = 2 * sdf::kPi * static_cast<float>(i) / static_cast<float>(facets);
        const float a1 = 2 * sdf::kPi * static_cast<float>(i + 1) / static_cast<float>(facets);
        const float am = 0.5f * (a0 + a1);
        auto at = [](float r, float a, float y) { return Vec3{r * std::cos(a), y, -r * std::sin(a)}; };
        const Vec3 g0 = at(radius, a0, girdle), g1 = at(radius, a1, girdle);
        const Vec3 l0 = at(radius, a0, -girdle), l1 = at(radius, a1, -girdle);
        const Vec3 t0 = at(table, a0, crownY), t1 = at(table, a1, crownY);
        const Vec3 star = at(radius * 0.8f, am, crownY * 0.55f);
        // Crown: a star facet between two kite halves, the table on top.
        flatTriangle(*m, g0, g1, star);
        flatTriangle(*m, g0, star, t0);
        flatTriangle(*m, star, g1, t1);
        flatTriangle(*m, t0, star, t1);
        flatTriangle(*m, Vec3{0, crownY, 0}, t0, t1);
        // Girdle and pavilion.
        flatTriangle(*m, l0, l1, g1);
        flatTriangle(*m, l0, g1, g0);
        flatTriangle(*m, bottom, l1, l0);
    }
    return m;
}

// --- shapes and models ------------------------------------------------------------------------------

sdf::Field bodyShape(const std::string& shape) {
    using namespace sdf;
    if (shape == "Standard" || shape == "None")
        return [](Vec2 p) {
            float lobes = 1e9f;
            for (int k = 0; k < 3; ++k)
                lobes = std::min(lobes, circle(p, polar(1.5f, lobeAngle(k, 3)), 0.74f));
            return smoothUnion(circle(p, {0, 0}, 0.95f), lobes, 0.55f);
        };
    if (shape == "LED")
        return [](Vec2 p) {
            float arms = 1e9f;
            for (int k = 0; k < 3; ++k) {
                arms = std::min(arms, taperedSegment(p, {0, 0}, polar(1.55f, lobeAngle(k, 3)), 0.16f, 0.8f));
            }
            return smoothUnion(circle(p, {0, 0}, 0.7f), arms, 0.12f);
        };
    if (shape == "Gear")
        return [](Vec2 p) {
            float lobes = 1e9f;
            for (int k = 0; k < 3; ++k)
                lobes = std::min(lobes, circle(p, polar(1.44f, lobeAngle(k, 3)), 0.5f));
            return smoothUnion(circle(p, {0, 0}, 0.9f), lobes, 0.5f);
        };
    if (shape == "Tri 1") {
        const auto corners = regular(3, 1.05f);
        return [corners](Vec2 p) { return polygon(p, corners) - 0.78f; };
    }
    if (shape == "Tri 2") {
        const auto corners = regular(3, 2.0f);
        return [corners](Vec2 p) {
            float d = polygon(p, corners) - 0.3f;
            for (float a : {30.0f, 150.0f, 270.0f})
                d = smoothSubtract(d, circle(p, polar(1.3f + 2.8f - 0.22f, a), 2.8f), 0.2f);
            return d;
        };
    }
    if (shape == "Tri 3")
        return [](Vec2 p) {
            float arms = 1e9f;
            for (int k = 0; k < 3; ++k) {
                // Arms that widen into their lobes: a ray from the middle leaves an arm only once.
                arms = std::min(arms, taperedSegment(p, {0, 0}, polar(1.72f, lobeAngle(k, 3)), 0.15f, 0.5f));
            }
            return smoothUnion(circle(p, {0, 0}, 0.6f), arms, 0.25f);
        };
    if (shape == "Duo")
        return [](Vec2 p) {
            const float lobes = std::min(circle(p, {1.5f, 0}, 0.8f), circle(p, {-1.5f, 0}, 0.8f));
            return smoothUnion(circle(p, {0, 0}, 0.82f), lobes, 0.7f);
        };
    if (shape == "Bat") {
        // One wing, mirrored: a membrane from the shoulder over the wrist to three finger tips, its
        // trailing edge scalloped between the tips; the weight's lobe and the hub blended in.
        const std::vector<Vec2> wing = {{0, 0.5f},      {0.35f, 0.52f}, {1.45f, 0.64f},  {2.3f, 0.82f},
                                        {2.25f, -0.2f}, {1.7f, -0.95f}, {0.45f, -0.58f}, {0, -0.58f}};
        std::vector<std::pair<Vec2, float>> bites; // scallops: circle centre and radius
        for (size_t i = 3; i < 5; ++i) {           // between the three finger tips
            const Vec2 a = wing[i], b = wing[i + 1], mid = 0.5f * (a + b);
            Vec2 n = glm::normalize(Vec2{b.y - a.y, a.x - b.x});
            if (glm::dot(n, mid) < 0) n = -n;
            bites.push_back({mid + n * 0.34f, 0.48f});
        }
        return [wing, bites](Vec2 p) {
            const Vec2 q{std::fabs(p.x), p.y};
            float d = polygon(q, wing) - 0.03f;
            for (const auto& [c, r] : bites)
                d = smoothSubtract(d, circle(q, c, r), 0.06f);
            d = smoothUnion(d, circle(q, {1.25f, 0}, 0.6f), 0.15f);
            return smoothUnion(d, circle(p, {0, 0}, 0.75f), 0.2f);
        };
    }
    if (shape == "Shuriken") {
        std::vector<Vec2> star;
        for (int k = 0; k < 4; ++k) {
            star.push_back(polar(0.78f, 90.0f * static_cast<float>(k)));
            star.push_back(polar(2.3f, 45 + 90.0f * static_cast<float>(k)));
        }
        return [star](Vec2 p) {
            // Blades swept back: the straight star seen through a twist that grows with the radius.
            const Vec2 q = rotate(p, -swirlDegrees(glm::length(p)));
            return smoothUnion(circle(p, {0, 0}, 0.9f), polygon(q, star) - 0.04f, 0.3f);
        };
    }
    if (shape == "Wheel")
        return [](Vec2 p) {
            float spokes = 1e9f;
            for (int k = 0; k < 4; ++k)
                spokes = std::min(spokes, segment(p, {0, 0}, polar(2.0f, lobeAngle(k, 4, 45)), 0.12f));
            return smoothUnion(circle(p, {0, 0}, 0.72f), spokes, 0.3f);
        };
    return [](Vec2 p) { return circle(p, {0, 0}, 1.0f); };
}

const std::vector<std::string>& modelNames() {
    static const std::vector<std::string> names = {"None", "Standard", "Shuriken", "Gear",  "Wheel", "Bat",
                                                   "Duo",  "Tri 1",    "Tri 2",    "Tri 3", "LED"};
    return names;
}

float lobesOf(const std::string& shape) {
    if (shape == "Shuriken" || shape == "Wheel") return 4;
    if (shape == "Bat" || shape == "Duo") return 2;
    return 3;
}

void prepareModelMeshes() {
    PreparedMeshes& p = prepared();
    std::lock_guard lock(p.mutex);
    if (p.making.valid() || !p.made.empty()) return;
    p.making = std::async(std::launch::async, [] {
        std::map<std::string, std::shared_ptr<tv::Mesh>> made;
        for (const std::string& key : slowMeshKeys())
            made[key] = makeSlowMesh(key);
        return made;
    });
}

tv::GameObject& buildSpinnerModel(const std::string& shape, tv::Transform* parent,
                                  const ModelMaterials& materials) {
    const ShapeLook look = lookOf(shape);
    auto& model = tv::GameObject::create("Spinner " + shape);
    model.transform().setParent(parent, false);
    auto& rig = model.addComponent<MySpinner>();
    rig.myNumberOfLobes = lobesOf(shape);
    tv::Transform* t = &model.transform();

    if (look.emptySlot) {
        // Not a part of the rig: an empty slot's description names colours, and the outline must stay faint.
        part("Outline", t, slowMesh("Body " + shape), materials.emptySlot, {0, 0, 0});
        return model;
    }

    rig.myMainPiece_1 = &part("Body", t, slowMesh("Body " + shape), materials.body, {0, 0, 0});
    if (look.rim)
        rig.myMainPiece_2 =
            &part("Rim", t, ring(1.86f, 2.22f, kBodyThickness, 72, 0.06f), materials.body, {0, 0, 0});

    const float under = look.gears ? std::max(kBodyThickness, kGearThickness) : kBodyThickness;
    const float capZ = under / 2 + kCapThickness / 2 + kCapGap;
    const auto cap = thumbCap();
    rig.myThumbWheel_1 = &part("Thumb Front", t, cap, materials.body, {0, 0, capZ});
    auto& back = part("Thumb Back", t, cap, materials.body, {0, 0, -capZ});
    back.transform().setLocalEulerAngles({180, 0, 0}); // faces the other way: it cancels the spin with -z
    rig.myThumbWheel_2 = &back;

    rig.myBlackCircle =
        &part("Black Circle", t, disc(0.7f, 0.02f), materials.blackCircle, {0, 0, under / 2 + 0.012f});
    rig.myBlackCircle->setActive(false);

    if (look.gears) {
        addGears(rig, t, look, materials);
        return model;
    }

    // Weights: one part per weight, or, with four, two opposite weights per part.
    tv::Ref<tv::GameObject>* weightParts[] = {&rig.myWeight_1, &rig.myWeight_2, &rig.myWeight_3};
    const size_t parts = look.weights.size() > 3 ? look.weights.size() / 2 : look.weights.size();
    for (size_t i = 0; i < parts; ++i)
        *weightParts[i] = &weightPart("Weight " + std::to_string(i + 1), t, look, i, parts, materials.body);

    if (look.leds) addLeds(t, look, materials);
    return model;
}

} // namespace torvane::models
