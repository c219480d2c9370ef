// Combining a model's parts into one mesh per material name, and the off-screen snapshot that loads
// an object onto the graphics processor.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "platform/render.h"
#include "presentation/AssetGPULoader.h"
#include "presentation/MyMeshCombine.h"

using namespace tv;

namespace {

std::shared_ptr<Mesh> triangle() {
    auto m = std::make_shared<Mesh>();
    m->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m->uvs = {{0, 0}, {1, 0}, {0, 1}};
    m->indices = {0, 1, 2};
    return m;
}

void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

struct MeshFixture : ::testing::Test {
    Engine engine;
    InputState input;
    GameObject* root = nullptr;

    // The root is moved, turned and scaled on purpose. With an identity root, a mesh wrongly baked
    // in world space would give the same numbers as one baked in the root's space, and the merge
    // test could not tell them apart.
    void SetUp() override {
        root = &GameObject::create("Model");
        root->transform().setPosition({5, 1, -2});
        root->transform().setEulerAngles({0, 30, 10});
        root->transform().setLocalScale({2, 2, 2});
    }
    /// A part under `parent` with a triangle mesh (unless `mesh` is false) and a renderer with `mat`.
    GameObject& part(const std::string& name, Transform& parent, const Vec3& at,
                     std::shared_ptr<Material> mat, bool mesh = true) {
        auto& g = GameObject::create(name);
        g.transform().setParent(&parent, false);
        g.transform().setLocalPosition(at);
        g.transform().setLocalEulerAngles({15, 0, 40});
        if (mesh) g.addComponent<MeshFilter>().mesh = triangle();
        g.addComponent<MeshRenderer>().material = std::move(mat);
        return g;
    }
    // Merged objects are recognised only by their name and returned in child order. The tests
    // index this list, so they also fix the order in which the groups are created.
    std::vector<GameObject*> combinedChildren() {
        std::vector<GameObject*> out;
        for (Transform* c : root->transform().children())
            if (c->gameObject().name() == "Combined mesh") out.push_back(&c->gameObject());
        return out;
    }
    /// World positions of a part's triangle as it is drawn now.
    static std::vector<Vec3> worldTriangle(const GameObject& g) {
        std::vector<Vec3> out;
        auto mesh = triangle();
        for (const Vec3& p : mesh->positions)
            out.push_back(g.transform().transformPoint(p));
        return out;
    }
};

} // namespace

TEST_F(MeshFixture, PartsMergeIntoOneMeshPerMaterialNameWhereTheyWere) {
    auto a = std::make_shared<Material>("A");
    auto b = std::make_shared<Material>("B");
    auto a2 = std::make_shared<Material>("A"); // another material with the same name joins A's group
    auto& p1 = part("P1", root->transform(), {1, 0, 0}, a);
    auto& p2 = part("P2", root->transform(), {0, 1, 0}, b);
    auto& holder = GameObject::create("Holder");
    holder.transform().setParent(&root->transform(), false);
    holder.transform().setLocalPosition({0, 0, 3});
    auto& p3 = part("P3", holder.transform(), {0.5f, 0, 1}, a2);
    // Taken before the merge, so the expected points do not depend on it. P1's three points come
    // first and P3's are appended, so group A expects six points in that order and group B three.
    std::vector<Vec3> expectedA = worldTriangle(p1), expectedB = worldTriangle(p2);
    for (const Vec3& v : worldTriangle(p3))
        expectedA.push_back(v);
    // Added last, when the parts are already in place; the frame then gives the component its
    // chance to run.
    root->addComponent<MyMeshCombine>();
    engine.frame(0.016f, input);

    auto combined = combinedChildren();
    ASSERT_EQ(combined.size(), 2u);
    // Merged parts lose their renderer, so they are not drawn a second time beside the combined
    // mesh, but their mesh filter stays.
    for (auto* p : {&p1, &p2, &p3}) {
        EXPECT_EQ(p->getComponent<MeshRenderer>(), nullptr) << p->name();
        EXPECT_NE(p->getComponent<MeshFilter>(), nullptr) << p->name();
    }
    struct Expect {
        std::shared_ptr<Material> material;
        const std::vector<Vec3>* world;
    };
    // Groups come in the order in which their names are first met: A from P1, then B from P2.
    // Materials are compared by pointer, so group A has to carry P1's `a` and not `a2`, although
    // both have the same name.
    const Expect expect[] = {{a, &expectedA}, {b, &expectedB}};
    for (size_t i = 0; i < 2; ++i) {
        GameObject& c = *combined[i];
        // With an identity local pose the merged vertices are in the root's own space, and the
        // root's pose alone takes them to the world.
        EXPECT_EQ(c.transform().localPosition(), (Vec3{0, 0, 0}));
        EXPECT_EQ(c.transform().localScale(), (Vec3{1, 1, 1}));
        ASSERT_NE(c.getComponent<MeshRenderer>(), nullptr);
        EXPECT_EQ(c.getComponent<MeshRenderer>()->material, expect[i].material);
        const Mesh& m = *c.getComponent<MeshFilter>()->mesh;
        ASSERT_EQ(m.positions.size(), expect[i].world->size());
        EXPECT_EQ(m.indices.size(), expect[i].world->size()); // one triangle list, indices offset per part
        for (size_t v = 0; v < m.positions.size(); ++v)
            expectNear(c.transform().transformPoint(m.positions[v]), (*expect[i].world)[v]);
        // P3's own indices 0, 1, 2 have to become 3, 4, 5, because P1's three vertices come before
        // it. Without that offset P1's triangle would be drawn twice and P3's not at all.
        for (size_t k = 0; k < m.indices.size(); ++k)
            EXPECT_EQ(m.indices[k], k);
    }
}

TEST_F(MeshFixture, InactiveAndIncompletePartsAreLeftAlone) {
    auto a = std::make_shared<Material>("A");
    auto lonely = std::make_shared<Material>("Lonely");
    // Each part below lacks one thing: being active, a material, a mesh or a renderer. Only "Used"
    // is complete.
    auto& hidden = part("Hidden", root->transform(), {1, 0, 0}, std::make_shared<Material>("Hidden"));
    hidden.setActive(false);
    auto& bare = part("NoMaterial", root->transform(), {0, 2, 0}, nullptr);
    part("NoMesh", root->transform(), {0, 0, 2}, lonely, false);
    auto& noRenderer = GameObject::create("NoRenderer");
    noRenderer.transform().setParent(&root->transform(), false);
    noRenderer.addComponent<MeshFilter>().mesh = triangle();
    auto& used = part("Used", root->transform(), {2, 0, 0}, a);
    root->addComponent<MyMeshCombine>();
    engine.frame(0.016f, input);

    auto combined = combinedChildren();
    ASSERT_EQ(combined.size(), 2u); // "Lonely" named by a part without a mesh, then "A"
    EXPECT_EQ(combined[0]->getComponent<MeshRenderer>()->material, lonely);
    // A renderer without a mesh still opens a group for its material, so the result is an object
    // with an empty mesh rather than no object.
    EXPECT_TRUE(combined[0]->getComponent<MeshFilter>()->mesh->positions.empty());
    EXPECT_EQ(combined[1]->getComponent<MeshRenderer>()->material, a);
    // Three positions are those of "Used" alone; the triangle of "NoRenderer" did not slip into
    // the group.
    EXPECT_EQ(combined[1]->getComponent<MeshFilter>()->mesh->positions.size(), 3u);
    // Parts that were not merged keep their renderer. Removing it would make them vanish, since no
    // combined mesh holds their triangles.
    EXPECT_NE(hidden.getComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(bare.getComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(used.getComponent<MeshRenderer>(), nullptr);
}

namespace {
/// Records the one-camera renders asked of it.
struct RecordingDevice : RenderDevice {
    struct Shot {
        Vec3 position;
        Vec3 viewDirection;
        std::shared_ptr<RenderTexture> target;
    };
    std::vector<Shot> shots;
    int frames = 0;
    void render(Engine&) override { ++frames; }
    std::shared_ptr<Texture2D> readPixels() override { return nullptr; }
    // Position, direction and target are copied at the moment of the draw, because the loader
    // moves the camera and clears its target afterwards. The view direction is the camera's
    // rotation applied to negative z.
    void renderOnce(Engine&, Camera& cam) override {
        shots.push_back(
            {cam.transform().position(), cam.transform().rotation() * Vec3{0, 0, -1}, cam.targetTexture});
    }
};
} // namespace

TEST_F(MeshFixture, PreloadSnapshotsFromAboveIntoATinyTargetOnce) {
    RecordingDevice device;
    engine.setRenderDevice(&device);
    Camera* camera = nullptr;
    AssetGPULoader* loaderPtr = nullptr;
    // The builder captures the local pointers by reference and fills them when the scene is
    // loaded, so they may be dereferenced only after loadSceneNow.
    engine.registerScene("PreloadScene", [&] {
        camera = &GameObject::create("Preload Camera").addComponent<Camera>();
        loaderPtr = &GameObject::create("Loader").addComponent<AssetGPULoader>();
        loaderPtr->activeCamera = camera; // set in the scene, before the loader wakes
    });
    engine.loadSceneNow("PreloadScene");
    Camera& cam = *camera;
    AssetGPULoader& loader = *loaderPtr;

    ASSERT_NE(loader._rt, nullptr);
    EXPECT_EQ(loader._rt->width, 32);
    EXPECT_EQ(loader._rt->height, 32);
    EXPECT_EQ(cam.targetTexture, loader._rt);

    auto& atOrigin = GameObject::create("Spinner");
    loader.PreLoadObject(atOrigin);
    ASSERT_EQ(device.shots.size(), 1u);
    // The camera sits half a unit above the object and looks straight down at it.
    expectNear(device.shots[0].position, {0, 0.5f, 0});
    expectNear(device.shots[0].viewDirection, {0, -1, 0});
    EXPECT_EQ(device.shots[0].target, loader._rt);
    // The target is dropped after the first snapshot, so only that one goes into the 32 by 32
    // texture; the second shot below is recorded with a null target.
    EXPECT_EQ(cam.targetTexture, nullptr);

    auto& elsewhere = GameObject::create("Gear");
    elsewhere.transform().setPosition({3, -2, 7});
    loader.PreLoadObject(elsewhere);
    ASSERT_EQ(device.shots.size(), 2u);
    // The height follows the object: -2 + 0.5 = -1.5, with x and z unchanged.
    expectNear(device.shots[1].position, {3, -1.5f, 7});
    expectNear(device.shots[1].viewDirection, {0, -1, 0});
    EXPECT_EQ(device.shots[1].target, nullptr);
    // The object's position projects to the middle of the screen, and z is its distance from the
    // camera, 0.5.
    Vec3 s = cam.worldToScreenPoint({3, -2, 7});
    EXPECT_NEAR(s.x, engine.screenWidth() / 2.0f, 1e-2f);
    EXPECT_NEAR(s.y, engine.screenHeight() / 2.0f, 1e-2f);
    EXPECT_NEAR(s.z, 0.5f, 1e-5f);
    // The device is a local and the engine belongs to the fixture, which outlives it, so the
    // engine must let go of the pointer here.
    engine.setRenderDevice(nullptr);
}

// This device does not override renderOnce, so Camera::render reaches the base class version,
// which is expected to fall back to one full render of the scene.
TEST_F(MeshFixture, CameraRenderWithoutOwnOneCameraDrawDrawsTheWholeScene) {
    struct WholeSceneOnly : RenderDevice {
        int frames = 0;
        void render(Engine&) override { ++frames; }
        std::shared_ptr<Texture2D> readPixels() override { return nullptr; }
    } device;
    auto& cam = GameObject::create("Camera").addComponent<Camera>();
    cam.render(); // no renderer: nothing happens
    engine.setRenderDevice(&device);
    cam.render();
    EXPECT_EQ(device.frames, 1);
    engine.setRenderDevice(nullptr);
}
