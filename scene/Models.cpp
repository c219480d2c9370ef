// Procedural spinner models: each shape's body, caps, weights, gears and lights, and its rig.
#include "scene/Models.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "stage/MySpinner.h"

namespace torvane::models {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBodyThickness = 0.3f;
constexpr float kWeightThickness = 0.44f;
constexpr float kCapRadius = 0.55f;
constexpr float kCapThickness = 0.16f;
constexpr float kCapZ = kBodyThickness / 2 + kCapThickness / 2 + 0.04f;

void addTriangle(tv::Mesh& m, tv::Vec3 a, tv::Vec3 b, tv::Vec3 c) {
    const tv::Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const tv::Vec3& p : {a, b, c}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back({p.x * 0.25f + 0.5f, p.y * 0.25f + 0.5f});
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

void addQuad(tv::Mesh& m, tv::Vec3 a, tv::Vec3 b, tv::Vec3 c, tv::Vec3 d) {
    addTriangle(m, a, b, c);
    addTriangle(m, a, c, d);
}

std::vector<tv::Vec2> circlePoints(float radius, int segments) {
    std::vector<tv::Vec2> out;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return out;
}

tv::Vec2 polar(float radius, float degrees) {
    return {radius * std::cos(degrees * kPi / 180), radius * std::sin(degrees * kPi / 180)};
}

tv::GameObject& part(const std::string& name, tv::Transform* parent, std::shared_ptr<tv::Mesh> mesh,
                     std::shared_ptr<tv::Material> material, tv::Vec3 position) {
    auto& g = tv::GameObject::create(name);
    g.transform().setParent(parent, false);
    g.transform().setLocalPosition(position);
    g.addComponent<tv::MeshFilter>().mesh = std::move(mesh);
    g.addComponent<tv::MeshRenderer>().material = std::move(material);
    return g;
}

// The look of one shape: outline of the body, where the weights sit, what else it carries.
struct ShapeLook {
    std::vector<tv::Vec2> outline;
    std::vector<tv::Vec2> weights; // weight centres; more than three share the three weight parts
    float weightRadius = 0.5f;
    bool gears = false;
    bool rim = false;
    bool leds = false;
    bool emptySlot = false;
};

std::vector<Circle> lobes(int n, float hub, float distance, float lobe, float phase = 90) {
    std::vector<Circle> c{{{0, 0}, hub}};
    for (int k = 0; k < n; ++k)
        c.push_back({polar(distance, phase + 360.0f * k / n), lobe});
    return c;
}

std::vector<tv::Vec2> lobeCentres(int n, float distance, float phase = 90) {
    std::vector<tv::Vec2> out;
    for (int k = 0; k < n; ++k)
        out.push_back(polar(distance, phase + 360.0f * k / n));
    return out;
}

ShapeLook lookOf(const std::string& shape) {
    constexpr int kSegments = 144;
    ShapeLook s;
    if (shape == "Standard" || shape == "LED" || shape == "Gear" || shape == "None") {
        s.outline = circlesOutline(lobes(3, 0.95f, 1.45f, 0.72f), kSegments);
        s.weights = lobeCentres(3, 1.45f);
        s.weightRadius = 0.5f;
        s.gears = shape == "Gear";
        s.leds = shape == "LED";
        s.emptySlot = shape == "None";
    } else if (shape == "Tri 1") {
        s.outline = circlesOutline(lobes(3, 1.1f, 1.4f, 0.8f), kSegments);
        s.weights = lobeCentres(3, 1.4f);
        s.weightRadius = 0.46f;
    } else if (shape == "Tri 2") {
        s.outline = circlesOutline(lobes(3, 0.8f, 1.6f, 0.62f), kSegments);
        s.weights = lobeCentres(3, 1.6f);
        s.weightRadius = 0.42f;
    } else if (shape == "Tri 3") {
        s.outline = circlesOutline(lobes(3, 0.7f, 1.72f, 0.48f), kSegments);
        s.weights = lobeCentres(3, 1.72f);
        s.weightRadius = 0.34f;
    } else if (shape == "Duo") {
        s.outline = circlesOutline(lobes(2, 0.9f, 1.55f, 0.75f, 0), kSegments);
        s.weights = lobeCentres(2, 1.55f, 0);
        s.weightRadius = 0.5f;
    } else if (shape == "Bat") {
        auto c = lobes(2, 0.8f, 1.6f, 0.8f, 0);
        for (float a : {35.0f, 145.0f, 215.0f, 325.0f})
            c.push_back({polar(1.45f, a), 0.45f});
        s.outline = circlesOutline(c, kSegments);
        s.weights = lobeCentres(2, 1.6f, 0);
        s.weightRadius = 0.5f;
    } else if (shape == "Shuriken") {
        s.outline = starOutline(4, 0.85f, 2.35f, 3, kSegments, 45);
        s.weights = lobeCentres(4, 1.25f, 45);
        s.weightRadius = 0.3f;
    } else if (shape == "Wheel") {
        s.outline = starOutline(4, 0.8f, 1.95f, 40, kSegments, 45);
        s.weights = lobeCentres(4, 2.0f, 45);
        s.weightRadius = 0.3f;
        s.rim = true;
    }
    return s;
}

} // namespace

std::vector<tv::Vec2> circlesOutline(const std::vector<Circle>& circles, int segments) {
    std::vector<tv::Vec2> out;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const tv::Vec2 u{std::cos(a), std::sin(a)};
        float far = 0;
        for (const Circle& c : circles) {
            const float uc = glm::dot(u, c.centre);
            const float disc = uc * uc - glm::dot(c.centre, c.centre) + c.radius * c.radius;
            if (disc >= 0) far = std::max(far, uc + std::sqrt(disc));
        }
        out.push_back(u * far);
    }
    return out;
}

std::vector<tv::Vec2> starOutline(int points, float inner, float outer, float sharpness, int segments,
                                  float phaseDegrees) {
    std::vector<tv::Vec2> out;
    const float phase = phaseDegrees * kPi / 180;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float w = std::pow(0.5f + 0.5f * std::cos(static_cast<float>(points) * (a - phase)), sharpness);
        const float r = inner + (outer - inner) * w;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

std::vector<tv::Vec2> gearOutline(int teeth, float radius, float toothDepth, int segments) {
    std::vector<tv::Vec2> out;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float tooth =
            std::clamp(2.5f * std::cos(static_cast<float>(teeth) * a), -1.0f, 1.0f) * 0.5f + 0.5f;
        const float r = radius + toothDepth * tooth;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

std::shared_ptr<tv::Mesh> extrude(const std::vector<tv::Vec2>& outline, float thickness,
                                  const std::string& name) {
    auto m = std::make_shared<tv::Mesh>();
    m->name = name;
    const float h = thickness / 2;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const tv::Vec2 p = outline[i], q = outline[(i + 1) % n];
        addTriangle(*m, {0, 0, h}, {p, h}, {q, h});
        addTriangle(*m, {0, 0, -h}, {q, -h}, {p, -h});
        addQuad(*m, {p, -h}, {q, -h}, {q, h}, {p, h});
    }
    return m;
}

std::shared_ptr<tv::Mesh> disc(float radius, float thickness, int segments) {
    return extrude(circlePoints(radius, segments), thickness, "Disc");
}

std::shared_ptr<tv::Mesh> ring(float inner, float outer, float thickness, int segments) {
    auto m = std::make_shared<tv::Mesh>();
    m->name = "Ring";
    const float h = thickness / 2;
    const auto in = circlePoints(inner, segments), out = circlePoints(outer, segments);
    for (int i = 0; i < segments; ++i) {
        const int j = (i + 1) % segments;
        addQuad(*m, {in[i], h}, {out[i], h}, {out[j], h}, {in[j], h});
        addQuad(*m, {in[j], -h}, {out[j], -h}, {out[i], -h}, {in[i], -h});
        addQuad(*m, {out[i], -h}, {out[j], -h}, {out[j], h}, {out[i], h});
        addQuad(*m, {in[j], -h}, {in[i], -h}, {in[i], h}, {in[j], h});
    }
    return m;
}

std::shared_ptr<tv::Mesh> gem(float radius, float height, int facets) {
    auto m = std::make_shared<tv::Mesh>();
    m->name = "Gem";
    const tv::Vec3 top{0, height * 0.35f, 0}, bottom{0, -height * 0.65f, 0};
    const float table = radius * 0.55f;
    for (int i = 0; i < facets; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(facets);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(facets);
        const tv::Vec3 g0{radius * std::cos(a0), 0, -radius * std::sin(a0)};
        const tv::Vec3 g1{radius * std::cos(a1), 0, -radius * std::sin(a1)};
        const tv::Vec3 t0{table * std::cos(a0), top.y, -table * std::sin(a0)};
        const tv::Vec3 t1{table * std::cos(a1), top.y, -table * std::sin(a1)};
        addQuad(*m, g0, g1, t1, t0);
        addTriangle(*m, top, t0, t1);
        addTriangle(*m, bottom, g1, g0);
    }
    return m;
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

tv::GameObject& buildSpinnerModel(const std::string& shape, tv::Transform* parent,
                                  const ModelMaterials& materials) {
    const ShapeLook look = lookOf(shape);
    auto& model = tv::GameObject::create("Spinner " + shape);
    model.transform().setParent(parent, false);
    auto& rig = model.addComponent<MySpinner>();
    rig.myNumberOfLobes = lobesOf(shape);
    tv::Transform* t = &model.transform();

    const auto body = look.emptySlot ? materials.emptySlot : materials.body;
    const float bodyThickness = look.emptySlot ? 0.12f : kBodyThickness;
    rig.myMainPiece_1 =
        &part("Body", t, extrude(look.outline, bodyThickness, "Body " + shape), body, {0, 0, 0});
    if (look.rim) rig.myMainPiece_2 = &part("Rim", t, ring(1.85f, 2.2f, kBodyThickness), body, {0, 0, 0});

    rig.myThumbWheel_1 = &part("Thumb Front", t, disc(kCapRadius, kCapThickness), body, {0, 0, kCapZ});
    auto& back = part("Thumb Back", t, disc(kCapRadius, kCapThickness), body, {0, 0, -kCapZ});
    back.transform().setLocalEulerAngles({180, 0, 0}); // faces the other way: it cancels the spin with -z
    rig.myThumbWheel_2 = &back;

    rig.myBlackCircle = &part("Black Circle", t, disc(0.7f, 0.02f), materials.blackCircle,
                              {0, 0, kBodyThickness / 2 + 0.012f});
    rig.myBlackCircle->setActive(false);

    if (look.emptySlot) return model;

    if (look.gears) {
        // The gears turn in a frame whose y axis is the spin axis: a gear's angles are (-90, 0, spin).
        auto& frame = tv::GameObject::create("Gears");
        frame.transform().setParent(t, false);
        frame.transform().setLocalEulerAngles({90, 0, 0});
        const tv::Mat4 toFrame = glm::inverse(frame.transform().localMatrix());
        auto place = [&](const std::string& name, std::shared_ptr<tv::Mesh> mesh,
                         tv::Vec2 at) -> tv::GameObject& {
            const tv::Vec3 p = tv::Vec3(toFrame * tv::Vec4(at.x, at.y, 0, 1));
            auto& g = part(name, &frame.transform(), std::move(mesh), body, p);
            g.transform().setLocalEulerAngles({-90, 0, 0});
            return g;
        };
        rig.myGear_Center = &place(
            "Gear Center", extrude(gearOutline(14, 0.78f, 0.1f, 168), kWeightThickness, "Gear"), {0, 0});
        tv::Ref<tv::GameObject>* outer[] = {&rig.myGear_1, &rig.myGear_2, &rig.myGear_3};
        for (size_t i = 0; i < look.weights.size() && i < 3; ++i)
            *outer[i] =
                &place("Gear " + std::to_string(i + 1),
                       extrude(gearOutline(10, 0.5f, 0.1f, 120), kWeightThickness, "Gear"), look.weights[i]);
        // Ten teeth against fourteen: an outer gear turns 1.4 times per turn of the body, rolling forward.
        rig.myGearFactor = -1.4f;
        rig.myGearOffset_1 = 0;
        rig.myGearOffset_2 = 12;
        rig.myGearOffset_3 = 24;
        return model;
    }

    // Weights: one part per weight, or, with four, two opposite weights per part.
    tv::Ref<tv::GameObject>* weightParts[] = {&rig.myWeight_1, &rig.myWeight_2, &rig.myWeight_3};
    const size_t parts = look.weights.size() > 3 ? look.weights.size() / 2 : look.weights.size();
    for (size_t i = 0; i < parts; ++i) {
        auto mesh = std::make_shared<tv::Mesh>();
        mesh->name = "Weight";
        const auto one = look.leds ? ring(look.weightRadius * 0.62f, look.weightRadius, kWeightThickness)
                                   : disc(look.weightRadius, kWeightThickness);
        for (size_t k = i; k < look.weights.size(); k += parts) {
            tv::Mat4 at(1);
            at[3] = tv::Vec4(look.weights[k], 0, 1);
            mesh->append(*one, at);
        }
        *weightParts[i] = &part("Weight " + std::to_string(i + 1), t, mesh, body, {0, 0, 0});
    }

    if (look.leds) {
        const std::shared_ptr<tv::Material> lights[] = {materials.ledRed, materials.ledWhite,
                                                        materials.ledBlue};
        const std::shared_ptr<tv::Material> trails[] = {materials.ledTrailRed, materials.ledTrailWhite,
                                                        materials.ledTrailBlue};
        for (size_t i = 0; i < look.weights.size() && i < 3; ++i) {
            auto& led = part("LED " + std::to_string(i + 1), t,
                             disc(look.weightRadius * 0.6f, kWeightThickness * 0.9f), lights[i],
                             {look.weights[i], 0});
            auto& trail = led.addComponent<tv::TrailRenderer>();
            trail.material = trails[i];
            trail.time = 0.12f;
            trail.width = 0.5f;
        }
    }
    return model;
}

} // namespace torvane::models
