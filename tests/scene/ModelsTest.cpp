// The spinner models: each shape carries the rig parts it has, its outline can be drawn as a fan from
// the middle, the silhouettes differ, the gears of the Gear model mesh while it spins, and the coarse
// versions drawn at small sizes keep each part's shape with a fraction of its triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/Engine.h"
#include "scene/Models.h"
#include "stage/StageFixture.h"

using stage_test::StageScene;

namespace {

MySpinner& rigOf(tv::GameObject* model) {
    return *model->getComponent<MySpinner>();
}

std::map<std::string, tv::GameObject*> models(MyCube& cube) {
    return {{"None", cube.mySpinner_None.get()},
            {"Standard", cube.mySpinner_Standard.get()},
            {"Shuriken", cube.mySpinner_Shuriken.get()},
            {"Gear", cube.mySpinner_Gear.get()},
            {"Wheel", cube.mySpinner_Wheel.get()},
            {"Bat", cube.mySpinner_Bat.get()},
            {"Duo", cube.mySpinner_Duo.get()},
            {"Tri 1", cube.mySpinner_Tri_1.get()},
            {"Tri 2", cube.mySpinner_Tri_2.get()},
            {"Tri 3", cube.mySpinner_Tri_3.get()},
            {"LED", cube.mySpinner_LED.get()}};
}

/// The mesh a part draws: its fine one, or with `coarse` its coarse version where it has one.
const tv::Mesh& meshOf(const tv::GameObject& part, bool coarse) {
    const auto& mesh = part.getComponent<tv::MeshFilter>()->mesh;
    return coarse && mesh->lowDetail ? *mesh->lowDetail : *mesh;
}

/// Points of a part's mesh in the model's space.
std::vector<tv::Vec3> pointsInModel(const tv::GameObject& part, const tv::GameObject& model, bool coarse) {
    std::vector<tv::Vec3> out;
    const auto* filter = part.getComponent<tv::MeshFilter>();
    if (!filter || !filter->mesh) return out;
    const tv::Mat4 m = model.transform().worldToLocalMatrix() * part.transform().localToWorldMatrix();
    for (const tv::Vec3& p : meshOf(part, coarse).positions)
        out.push_back(tv::Vec3(m * tv::Vec4(p, 1)));
    return out;
}

void collectParts(const tv::GameObject& g, std::vector<const tv::GameObject*>& out) {
    if (g.getComponent<tv::MeshFilter>() && g.name() != "Black Circle") out.push_back(&g);
    for (tv::Transform* c : g.transform().children())
        collectParts(c->gameObject(), out);
}

/// Which cells of an n x n grid over the model's front view the triangles of its `parts` cover.
std::vector<bool> footprint(const tv::GameObject& model, const std::vector<const tv::GameObject*>& parts,
                            bool coarse, int n) {
    constexpr float extent = 2.6f;
    std::vector<bool> cells(n * n, false);
    for (const tv::GameObject* part : parts) {
        const auto points = pointsInModel(*part, model, coarse);
        const auto& indices = meshOf(*part, coarse).indices;
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const tv::Vec2 a(points[indices[t]]), b(points[indices[t + 1]]), c(points[indices[t + 2]]);
            const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (std::fabs(area) < 1e-7f) continue;
            const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
            const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
            const auto cell = [&](float v) { return static_cast<int>((v + extent) / (2 * extent) * n); };
            for (int y = std::max(0, cell(y0)); y <= std::min(n - 1, cell(y1)); ++y)
                for (int x = std::max(0, cell(x0)); x <= std::min(n - 1, cell(x1)); ++x) {
                    const tv::Vec2 p{(x + 0.5f) / n * 2 * extent - extent,
                                     (y + 0.5f) / n * 2 * extent - extent};
                    const float w0 = (b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x);
                    const float w1 = (c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x);
                    const float w2 = (a.x - p.x) * (b.y - p.y) - (a.y - p.y) * (b.x - p.x);
                    if ((w0 >= 0 && w1 >= 0 && w2 >= 0) || (w0 <= 0 && w1 <= 0 && w2 <= 0))
                        cells[y * n + x] = true;
                }
        }
    }
    return cells;
}

/// Which cells of a grid over the model's front view the model's triangles cover.
std::vector<bool> footprint(const tv::GameObject& model) {
    std::vector<const tv::GameObject*> parts;
    collectParts(model, parts);
    return footprint(model, parts, false, 72);
}

/// Cells covered in `a` with no covered cell of `b` on them or next to them: where the outlines of two
/// footprints lie more than a cell apart.
int strayCells(const std::vector<bool>& a, const std::vector<bool>& b) {
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(a.size()))));
    int stray = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (!a[y * n + x]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = near || (u >= 0 && v >= 0 && u < n && v < n && b[v * n + u]);
                }
            stray += !near;
        }
    return stray;
}

/// How a renderer may cull the mesh's back faces: 1 when it is closed (every edge, by position, run once
/// each way) with fronts counter-clockwise about its normals, -1 clockwise, 0 when it is open or mixed.
int closedWinding(const tv::Mesh& m) {
    std::map<std::tuple<long, long, long>, std::uint32_t> ids;
    std::vector<std::uint32_t> point(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        const tv::Vec3 p = m.positions[i] * 4096.0f;
        const auto key = std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
        point[i] = ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second;
    }
    std::unordered_map<std::uint64_t, int> edges;
    long agree = 0, disagree = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const std::uint32_t v[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
        if (point[v[0]] == point[v[1]] || point[v[1]] == point[v[2]] || point[v[0]] == point[v[2]]) continue;
        const tv::Vec3 a = m.positions[v[0]], b = m.positions[v[1]], c = m.positions[v[2]];
        const float d =
            glm::dot(glm::cross(b - a, c - a), m.normals[v[0]] + m.normals[v[1]] + m.normals[v[2]]);
        (d > 0 ? agree : disagree) += d != 0;
        for (int k = 0; k < 3; ++k)
            ++edges[(static_cast<std::uint64_t>(point[v[k]]) << 32) | point[v[(k + 1) % 3]]];
    }
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find((edge << 32) | (edge >> 32));
        if (count != 1 || reverse == edges.end() || reverse->second != 1) return 0;
    }
    return disagree == 0 && agree > 0 ? 1 : agree == 0 && disagree > 0 ? -1 : 0;
}

} // namespace

TEST(Models, EachShapeCarriesTheRigPartsItHas) {
    StageScene s(torvane::Edition::Pro);
    s.frames(1);
    struct Case {
        std::string shape;
        int weights;
        bool rim, gears, leds, caps;
        float lobes;
    };
    const Case cases[] = {
        {"None", 0, false, false, false, false, 3},    {"Standard", 3, false, false, false, true, 3},
        {"Shuriken", 2, false, false, false, true, 4}, {"Gear", 0, false, true, false, true, 3},
        {"Wheel", 2, true, false, false, true, 4},     {"Bat", 2, false, false, false, true, 2},
        {"Duo", 2, false, false, false, true, 2},      {"Tri 1", 3, false, false, false, true, 3},
        {"Tri 2", 3, false, false, false, true, 3},    {"Tri 3", 3, false, false, false, true, 3},
        {"LED", 3, false, false, true, true, 3},
    };
    const auto all = models(s.cube());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        tv::GameObject* model = all.at(c.shape);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->name(), "Spinner " + c.shape);
        const MySpinner& rig = rigOf(model);
        EXPECT_EQ(rig.myNumberOfLobes, c.lobes);
        // The empty slot's outline is no part of the rig: its description's colours must not dress it.
        EXPECT_EQ(static_cast<bool>(rig.myMainPiece_1), c.shape != "None");
        EXPECT_EQ(static_cast<bool>(rig.myMainPiece_2), c.rim);
        EXPECT_EQ(static_cast<bool>(rig.myThumbWheel_1), c.caps);
        EXPECT_EQ(static_cast<bool>(rig.myThumbWheel_2), c.caps);
        EXPECT_EQ(static_cast<bool>(rig.myBlackCircle), c.caps);
        const int weights = static_cast<bool>(rig.myWeight_1) + static_cast<bool>(rig.myWeight_2) +
                            static_cast<bool>(rig.myWeight_3);
        EXPECT_EQ(weights, c.weights);
        for (auto* gear : {&rig.myGear_Center, &rig.myGear_1, &rig.myGear_2, &rig.myGear_3})
            EXPECT_EQ(static_cast<bool>(*gear), c.gears);
        int leds = 0;
        for (int i = 1; i <= 3; ++i)
            if (tv::Transform* led = model->transform().find("LED " + std::to_string(i))) {
                ++leds;
                EXPECT_NE(led->gameObject().getComponent<tv::TrailRenderer>(), nullptr);
            }
        EXPECT_EQ(leds, c.leds ? 3 : 0);
    }
}

TEST(Models, BodyOutlinesCanBeDrawnFromTheMiddle) {
    // The bodies are drawn as fans from the middle: along every direction the body must end once.
    for (const std::string& shape : torvane::models::modelNames()) {
        SCOPED_TRACE(shape);
        const auto field = torvane::models::bodyShape(shape);
        ASSERT_LT(field({0, 0}), 0);
        const auto outline = torvane::models::trace(field, 0, 128);
        ASSERT_GE(outline.size(), 128u);
        for (const tv::Vec2& p : outline) {
            EXPECT_NEAR(field(p), 0, 1e-3f);
            const tv::Vec2 u = glm::normalize(p);
            for (float r = glm::length(p) + 0.01f; r < 3.5f; r += 0.01f)
                ASSERT_GT(field(u * r), -1e-3f) << "the body comes back along " << u.x << ", " << u.y;
        }
        // Neighbouring points are close, so thin spokes and sharp points keep their shape.
        for (size_t i = 0; i < outline.size(); ++i)
            EXPECT_LT(glm::length(outline[(i + 1) % outline.size()] - outline[i]), 0.11f);
    }
}

TEST(Models, SilhouettesDiffer) {
    StageScene s(torvane::Edition::Pro);
    s.frames(1);
    std::vector<std::pair<std::string, std::vector<bool>>> prints;
    for (auto [shape, model] : models(s.cube()))
        prints.push_back({shape, footprint(*model)});
    for (size_t i = 0; i < prints.size(); ++i)
        for (size_t j = i + 1; j < prints.size(); ++j) {
            int both = 0, either = 0;
            for (size_t k = 0; k < prints[i].second.size(); ++k) {
                both += prints[i].second[k] && prints[j].second[k];
                either += prints[i].second[k] || prints[j].second[k];
            }
            ASSERT_GT(either, 0);
            EXPECT_LT(static_cast<float>(both) / static_cast<float>(either), 0.9f)
                << prints[i].first << " and " << prints[j].first << " look alike";
        }
}

TEST(Models, TheOuterGearsMeshWithTheCentreGearWhileItSpins) {
    StageScene s(torvane::Edition::Pro);
    s.frames(1);
    tv::GameObject& model = *s.cube().mySpinner_Gear;
    model.setActive(true); // an inactive model's rig has not woken yet
    MySpinner& rig = rigOf(&model);
    ASSERT_TRUE(rig.myParent);
    // The centre gear's outline in its own space, as radius by direction.
    constexpr int kBins = 720;
    std::vector<float> centreRadius(kBins, 0);
    auto bin = [](tv::Vec2 p) {
        const float a = std::atan2(p.y, p.x) / (2 * 3.14159265f) + 0.5f;
        return std::clamp(static_cast<int>(a * kBins), 0, kBins - 1);
    };
    for (const tv::Vec3& p : rig.myGear_Center->getComponent<tv::MeshFilter>()->mesh->positions) {
        const float r = glm::length(tv::Vec2(p));
        if (r > 0.5f) centreRadius[bin(p)] = std::max(centreRadius[bin(p)], r);
    }
    for (float spin = 0; spin < 360; spin += 7.3f) {
        SCOPED_TRACE(spin);
        rig.myParent->transform().setLocalEulerAngles({0, 0, spin});
        rig.MyUpdatePartAngles();
        // The centre gear stays still in the world while the body turns under it.
        const tv::Vec3 x = rig.myGear_Center->transform().rotation() * tv::Vec3{1, 0, 0};
        EXPECT_NEAR(x.x, 1, 1e-3f);
        const tv::Mat4 toCentre = rig.myGear_Center->transform().worldToLocalMatrix();
        float depth = 0;
        for (auto* gear : {&rig.myGear_1, &rig.myGear_2, &rig.myGear_3}) {
            const tv::Mat4 m = toCentre * (*gear)->transform().localToWorldMatrix();
            for (const tv::Vec3& p : (*gear)->getComponent<tv::MeshFilter>()->mesh->positions) {
                const tv::Vec2 q(m * tv::Vec4(p, 1));
                depth = std::max(depth, centreRadius[bin(q)] - glm::length(q));
            }
        }
        // Teeth pass between teeth: a tooth set on a tooth would sit 0.2 deep.
        EXPECT_LT(depth, 0.02f);
    }
}

TEST(Models, BodyFacesCoverTheirOutlineOnceWithoutSliversFromTheMiddle) {
    // A face fanned from the middle is all slivers, each shaded block by block along its length by a
    // software renderer; the faces are a ring fanned from the middle and a band out to the outline.
    for (const std::string& shape : torvane::models::modelNames()) {
        for (bool coarse : {false, true}) {
            SCOPED_TRACE(shape + (coarse ? " coarse" : " fine"));
            const auto fine =
                torvane::models::extrude(torvane::models::bodyShape(shape), 0.3f, 0.06f, 128, "Body");
            const tv::Mesh& m = coarse ? *fine->lowDetail : *fine;
            // The front face: the triangles with every corner on the top (z = 0.15).
            double area = 0, boundary = 0;
            float radius = 0, longest = 0;
            int negative = 0;
            std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
            for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                const std::uint32_t v[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
                bool top = true;
                for (std::uint32_t k : v)
                    top = top && std::fabs(m.positions[k].z - 0.15f) < 1e-5f && m.normals[k].z > 0;
                if (!top) continue;
                const tv::Vec2 a(m.positions[v[0]]), b(m.positions[v[1]]), c(m.positions[v[2]]);
                const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                negative += twice <= 0;
                area += twice / 2;
                for (int k = 0; k < 3; ++k) {
                    const tv::Vec2 p(m.positions[v[k]]), q(m.positions[v[(k + 1) % 3]]);
                    radius = std::max(radius, glm::length(p));
                    longest = std::max(longest, glm::length(q - p));
                    ++edges[{v[k], v[(k + 1) % 3]}];
                }
            }
            // The edges used once (the outline) enclose as much as the triangles cover: nothing folds over.
            for (const auto& [e, n] : edges)
                if (!edges.count({e.second, e.first})) {
                    const tv::Vec2 p(m.positions[e.first]), q(m.positions[e.second]);
                    boundary += (p.x * q.y - p.y * q.x) / 2.0;
                }
            EXPECT_EQ(negative, 0);
            EXPECT_GT(area, 0.5);
            EXPECT_NEAR(area, boundary, 1e-4 * boundary);
            EXPECT_LT(longest, 0.8f * radius) << "a triangle reaches from the middle to the rim";
        }
    }
}

TEST(Models, CoarseVersionsKeepEachPartsShapeWithAFractionOfItsTriangles) {
    StageScene s(torvane::Edition::Pro);
    s.frames(1);
    for (auto [shape, model] : models(s.cube())) {
        std::vector<const tv::GameObject*> parts;
        collectParts(*model, parts);
        if (tv::Transform* circle = model->transform().find("Black Circle"))
            parts.push_back(&circle->gameObject());
        for (const tv::GameObject* part : parts) {
            SCOPED_TRACE(shape + " / " + part->name());
            const tv::Mesh& fine = meshOf(*part, false);
            const size_t triangles = fine.indices.size() / 3;
            if (triangles <= 200) continue;
            ASSERT_TRUE(fine.lowDetail);
            const tv::Mesh& coarse = *fine.lowDetail;
            EXPECT_LE(coarse.indices.size() / 3 * 5, triangles * 2)
                << coarse.indices.size() / 3 << " of " << triangles;
            EXPECT_EQ(coarse.normals.size(), coarse.positions.size());
            EXPECT_EQ(coarse.uvs.size(), coarse.positions.size());
            EXPECT_EQ(coarse.colors.empty(), fine.colors.empty());
            tv::Vec3 lo, hi, coarseLo, coarseHi;
            fine.bounds(lo, hi);
            coarse.bounds(coarseLo, coarseHi);
            const float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(coarseLo[axis], lo[axis], 0.03f * size) << "axis " << axis;
                EXPECT_NEAR(coarseHi[axis], hi[axis], 0.03f * size) << "axis " << axis;
            }
            // Renderers cull the back faces of a closed mesh: the coarse one must be closed and wound alike.
            EXPECT_EQ(closedWinding(coarse), closedWinding(fine));
            // Drawn small, the part keeps its outline: to within a cell of 0.02 model units.
            const auto fineCells = footprint(*model, {part}, false, 256);
            const auto coarseCells = footprint(*model, {part}, true, 256);
            EXPECT_EQ(strayCells(fineCells, coarseCells), 0);
            EXPECT_EQ(strayCells(coarseCells, fineCells), 0);
        }
    }
}

namespace {

/// Every mesh of every model, fine and coarse, as the models are built now: the parts in order.
std::vector<const tv::Mesh*> everyModelsMeshes(tv::Transform& parent) {
    std::vector<const tv::Mesh*> meshes;
    for (const std::string& shape : torvane::models::modelNames()) {
        tv::GameObject& model = torvane::models::buildSpinnerModel(shape, &parent, {});
        std::vector<const tv::GameObject*> parts;
        collectParts(model, parts);
        for (const tv::GameObject* part : parts) {
            meshes.push_back(&meshOf(*part, false));
            meshes.push_back(&meshOf(*part, true));
        }
    }
    return meshes;
}

bool sameMesh(const tv::Mesh& a, const tv::Mesh& b) {
    return a.name == b.name && a.positions == b.positions && a.normals == b.normals && a.uvs == b.uvs &&
           a.indices == b.indices && a.colors.size() == b.colors.size();
}

} // namespace

TEST(Models, MeshesMadeAheadOnAWorkerAreTheOnesMadeInPlaceAndServeOneModelEach) {
    tv::Engine engine;
    tv::Transform& parent = tv::GameObject::create("Models").transform();
    const auto inPlace = everyModelsMeshes(parent);
    torvane::models::prepareModelMeshes();
    const auto ahead = everyModelsMeshes(parent);
    // The meshes made ahead are all taken: the next models make theirs again.
    const auto again = everyModelsMeshes(parent);
    ASSERT_EQ(ahead.size(), inPlace.size());
    ASSERT_EQ(again.size(), inPlace.size());
    for (size_t i = 0; i < inPlace.size(); ++i) {
        SCOPED_TRACE(inPlace[i]->name + " #" + std::to_string(i));
        EXPECT_TRUE(sameMesh(*ahead[i], *inPlace[i]));
        EXPECT_TRUE(sameMesh(*again[i], *inPlace[i]));
        if (inPlace[i]->name.starts_with("Body")) {
            EXPECT_NE(ahead[i], inPlace[i]);
            EXPECT_NE(again[i], ahead[i]) << "a mesh made ahead served two models";
        }
    }
    engine.quit();
}
