// The scenery behind the spinner: fitting quads and lights to the view, the strip layout, the
// day/night switch and the drifting platform.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "presentation/MyFloatingBackground.h"
#include "presentation/MyFloatingPlatform.h"
#include "presentation/MyGradientBackground.h"
#include "presentation/MyLitBackground.h"
#include "presentation/MyScreenshotBackground.h"

using namespace tv;

namespace {

// Each test builds a small scene, runs whole engine frames and compares the resulting transforms,
// materials or animation phases with values worked out by hand. The fixture owns the engine and an
// input state that no test touches, so time moves on only through frames. Tests whose subject is
// fitted to the view call makeCamera before the first frame; the gradient and platform tests run
// without a camera. The camera looks along negative z from z = 10, so a point d units ahead of it
// lies at z = 10 - d.
struct BackgroundFixture : ::testing::Test {
    Engine engine;
    InputState input;
    Camera* camera = nullptr;

    void SetUp() override { engine.setScreenSize(768, 1024); }
    // The screen size sets the aspect ratio: 400 by 800 gives 0.5. The backgrounds are handed no
    // reference to the camera and have to find it themselves; the tag marks it as the main one.
    Camera& makeCamera(float fov, int w, int h) {
        engine.setScreenSize(w, h);
        auto& g = GameObject::create("Main Camera");
        g.setTag("MainCamera");
        g.transform().setPosition({0, 0, 10});
        camera = &g.addComponent<Camera>();
        camera->fieldOfView = fov;
        return *camera;
    }
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            engine.frame(dt, input);
    }
};

} // namespace

TEST_F(BackgroundFixture, LitBackgroundFitsQuadAndLightsToTheView) {
    makeCamera(60, 400, 800); // aspect 0.5
    auto& quad = GameObject::create("BG");
    auto& top = GameObject::create("Top").addComponent<Light>();
    auto& bottom = GameObject::create("Bottom").addComponent<Light>();
    auto& lit = GameObject::create("Lit").addComponent<MyLitBackground>();
    lit.myBG = &quad;
    lit.myTopLight = &top;
    lit.myBottomLight = &bottom;
    frames(1);

    // At 100 units a 60 degree view is 2 * tan(30 degrees) * 100 = 115.47 high and, at aspect 0.5,
    // 57.74 wide. The expected 116 and 58 are those sizes taken up to whole units, so the quad
    // slightly overfills the view and leaves no gap at the edges.
    EXPECT_EQ(quad.transform().localScale(), (Vec3{58, 116, 1}));
    // The lights sit level with the quad's top and bottom edges: half of 116 is 58 either way.
    EXPECT_EQ(top.transform().localPosition(), (Vec3{0, 58, 50}));
    EXPECT_EQ(bottom.transform().localPosition(), (Vec3{0, -58, 50}));
    EXPECT_EQ(top.range, 400);
    EXPECT_EQ(bottom.range, 400);
    // The quad stands 100 units in front of the camera, on its axis.
    Vec3 p = quad.transform().localPosition();
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);
    EXPECT_NEAR(p.z, 10 - 100, 1e-3);
}

TEST_F(BackgroundFixture, ScreenshotBackgroundLaysStripsWithStaggeredPhases) {
    makeCamera(60, 800, 600);
    auto& strip = GameObject::create("Division");
    int applied = 0;
    auto& anim = strip.addComponent<Animator>();
    // The function counts into a local of this test. The copies of the strip share that counter,
    // so its final value is a total over all strips.
    anim.addState("Color Animation", {[&applied](GameObject&, float) { ++applied; }, 2.0f, true});
    auto& holder = GameObject::create("Screenshot BG");
    auto& bg = holder.addComponent<MyScreenshotBackground>();
    bg.myDivision = &strip;
    bg.numDivisions = 4;
    bg.myFactor = 2;
    frames(1);

    ASSERT_EQ(holder.transform().childCount(), 4);
    // 800 pixels over 4 strips gives 200 each, so strip n is centred at 200 * n + 100. The phases
    // are n / 4, which spreads the strips evenly over one cycle.
    const float expectedX[] = {100, 300, 500, 700};
    const float expectedPhase[] = {0, 0.25f, 0.5f, 0.75f};
    float height = 2 * std::tan(30 * math::kDeg2Rad) * 500;
    for (int n = 0; n < 4; ++n) {
        GameObject& copy = holder.transform().child(n)->gameObject();
        Vec3 s = camera->worldToScreenPoint(copy.transform().position());
        EXPECT_NEAR(s.x, expectedX[n], 1e-2) << n;
        EXPECT_NEAR(s.y, 300, 1e-2) << n;
        EXPECT_NEAR(s.z, 500, 1e-2) << n;
        // This width is in world units, not pixels. At depth 500 the view is 577.35 high and 769.8
        // wide, so a quarter of it is 192.45 and strips 200 wide overlap a little.
        EXPECT_NEAR(copy.transform().localScale().x, 200, 1e-4) << n;
        EXPECT_NEAR(copy.transform().localScale().y, height, 1e-2) << n;
        auto* a = copy.getComponent<Animator>();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->currentState(), "Color Animation");
        EXPECT_FLOAT_EQ(a->normalizedTime(), expectedPhase[n]) << n;
        // The strip is turned towards the camera from where it stood (the template's place, the origin)
        // before it is moved into its strip.
        EXPECT_NEAR(glm::dot(copy.transform().forward(), Vec3{0, 0, 1}), 1, 1e-4) << n;
    }
    EXPECT_EQ(anim.currentState(), ""); // the template itself does not play
    EXPECT_GE(applied, 4);
}

TEST_F(BackgroundFixture, GradientSwitchAndContinuousUpdate) {
    auto& quad = GameObject::create("BG");
    auto& renderer = quad.addComponent<MeshRenderer>();
    auto& bg = quad.addComponent<MyGradientBackground>();
    bg.myQuad = &quad;
    bg.myMaterial_Normal = std::make_shared<Material>("Gradient", Shading::Unlit);
    bg.myMaterial_DarkMode = std::make_shared<Material>("Night", Shading::Unlit);

    // The switch acts within the call, before a frame has run.
    bg.MySetSingleColor();
    EXPECT_EQ(renderer.material, bg.myMaterial_DarkMode);
    frames(1); // not continuous: the single colour stays
    EXPECT_EQ(renderer.material, bg.myMaterial_DarkMode);
    bg.MySetGradientColor();
    EXPECT_EQ(renderer.material, bg.myMaterial_Normal);

    bg.myUpdateContinuously = true;
    bg.MySetSingleColor();
    EXPECT_EQ(renderer.material, bg.myMaterial_DarkMode);
    // With continuous updating a frame puts the gradient back, so a single colour lasts only until
    // the next frame.
    frames(1);
    EXPECT_EQ(renderer.material, bg.myMaterial_Normal);
}

TEST_F(BackgroundFixture, FloatingBackgroundFillsTheViewAndFollowsTheScreen) {
    makeCamera(60, 400, 800);
    auto& g = GameObject::create("Floating");
    g.transform().setLocalPosition({3, 4, 50});
    auto& fb = g.addComponent<MyFloatingBackground>();
    frames(1);
    // The distance is the object's own z of 50, not a measured one: the camera at z = 10 is only
    // 40 away along z. The x and y of 3 and 4 are given up, as the object ends at the screen
    // centre.
    EXPECT_EQ(fb.myDistance, 50);
    float h = 2 * std::tan(30 * math::kDeg2Rad) * 50;
    EXPECT_NEAR(g.transform().localScale().x, h * 0.5f, 1e-4);
    EXPECT_NEAR(g.transform().localScale().y, h, 1e-4);
    Vec3 s = camera->worldToScreenPoint(g.transform().position());
    EXPECT_NEAR(s.x, 200, 1e-2);
    EXPECT_NEAR(s.y, 400, 1e-2);
    EXPECT_NEAR(s.z, 50, 1e-3);

    // The distance is taken once: moving the camera and widening the screen refit at that distance.
    engine.setScreenSize(800, 800);
    // The object now lies at z = 10 - 50 = -40, so reading its z again would give a wrong
    // distance. Seen from the moved camera its place is y = 5, z = 20 - 50 = -30.
    camera->transform().setPosition({0, 5, 20});
    frames(1);
    EXPECT_EQ(fb.myDistance, 50);
    EXPECT_NEAR(g.transform().localScale().x, h, 1e-4);
    s = camera->worldToScreenPoint(g.transform().position());
    EXPECT_NEAR(s.x, 400, 1e-2);
    EXPECT_NEAR(s.y, 400, 1e-2);
    EXPECT_NEAR(s.z, 50, 1e-3);
}

TEST_F(BackgroundFixture, FloatingPlatformFallsAndWrapsToTheTop) {
    Random::global().seed(5);
    auto& g = GameObject::create("Platform");
    auto& p = g.addComponent<MyFloatingPlatform>();
    const float dt = 1.0f / 60;
    frames(60, dt); // one second: 0.1 units down
    EXPECT_NEAR(p.myPosition.y, -0.1f, 1e-4);
    EXPECT_EQ(g.transform().localPosition(), p.myPosition);
    EXPECT_EQ(p.myPosition.x, 0);

    // Run to just before y = -1, then on until it wraps.
    int steps = 60;
    // Each frame lowers y by 0.1 / 60, about 0.00167, so -0.999 is passed near frame 600, the 10
    // seconds checked below. The cap on steps ends the loop if the platform never gets there.
    while (p.myPosition.y >= -0.999f && steps < 10000) {
        frames(1, dt);
        ++steps;
    }
    EXPECT_NEAR(steps * dt, 10.0f, 0.05f);
    bool wrapped = false;
    // Five frames cover about 0.0083 units, more than the 0.001 left before -1, so the wrap must
    // fall within them. The loop stops there so that y is read before the platform sinks again.
    for (int i = 0; i < 5 && !wrapped; ++i) {
        frames(1, dt);
        wrapped = p.myPosition.y > 0;
    }
    ASSERT_TRUE(wrapped);
    EXPECT_NEAR(p.myPosition.y, 1, 1e-6);
    EXPECT_EQ(p.myPosition.z, 1);
    EXPECT_GE(p.myPosition.x, -1);
    EXPECT_LE(p.myPosition.x, 1);
    EXPECT_EQ(g.transform().localPosition(), p.myPosition);

    // Random placements stay in [-1, 1] and always sit at z = 1.
    for (int i = 0; i < 200; ++i) {
        // No frame follows this call, so only myPosition is checked and not the transform.
        p.MySetPositionAnywhere();
        EXPECT_LE(std::fabs(p.myPosition.x), 1);
        EXPECT_LE(std::fabs(p.myPosition.y), 1);
        EXPECT_EQ(p.myPosition.z, 1);
    }
}
