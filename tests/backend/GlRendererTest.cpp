// The OpenGL renderer drawing small scenes offscreen: cameras, lights, materials, the canvas, render
// textures, reading the frame, and caches that let go of freed resources. Skipped where no OpenGL
// context can be made.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "backend/gl/GlRenderer.h"
#include "backend/gl/Renderer.h"
#include "engine/Engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"

using namespace tv;

namespace {

std::shared_ptr<Mesh> cubeMesh(float half = 0.5f) {
    auto m = std::make_shared<Mesh>();
    const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& f : n) {
        Vec3 u = std::fabs(f.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = glm::cross(f, u);
        auto base = static_cast<std::uint32_t>(m->positions.size());
        const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : s) {
            m->positions.push_back((f + u * c[0] + v * c[1]) * half);
            m->normals.push_back(f);
            m->uvs.push_back({c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f});
        }
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
    m->touch();
    return m;
}

std::shared_ptr<Mesh> quadMesh(float w, float h) {
    auto m = std::make_shared<Mesh>();
    m->positions = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    m->normals.assign(4, Vec3{0, 0, 1});
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->indices = {0, 1, 2, 2, 3, 0};
    m->touch();
    return m;
}

/// Decodes a PNG in memory; returns false if libpng can't read it.
bool decodePNG(const std::vector<std::uint8_t>& bytes, int& w, int& h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
    img.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(img));
    bool ok = png_image_finish_read(&img, nullptr, px.data(), 0, nullptr) != 0;
    w = static_cast<int>(img.width);
    h = static_cast<int>(img.height);
    return ok;
}

struct GlFixture : ::testing::Test {
    static constexpr int kW = 128, kH = 128;
    Engine engine;
    InputState input;
    std::unique_ptr<RenderDevice> device;
    Camera* camera = nullptr;
    Light* light = nullptr;
    const Color background{0.1f, 0.2f, 0.6f, 1};

    void SetUp() override {
        std::string error;
        device = gl::createOffscreenRenderer(kW, kH, &error);
        if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
        engine.setScreenSize(kW, kH);
        engine.setRenderDevice(device.get());
    }
    void TearDown() override {
        engine.setRenderDevice(nullptr);
        if (engine.objects().size()) engine.quit();
    }
    gl::GlRenderer& gl() { return static_cast<gl::GlRenderer&>(*device); }

    /// Camera at z = 5 looking down -z at the origin, a white light shining along -z.
    void basicScene() {
        auto& camObj = GameObject::create("Main Camera");
        camObj.setTag("MainCamera");
        camObj.transform().setPosition({0, 0, 5});
        camera = &camObj.addComponent<Camera>();
        camera->background = background;
        camera->cullingMask = 1u << 0;
        auto& lightObj = GameObject::create("Light");
        lightObj.transform().lookAt({0, 0, -1}); // +z toward -z of the world: shines onto the camera's view
        light = &lightObj.addComponent<Light>();
    }
    GameObject& cube(const Color& c, Shading s = Shading::Flat, Vec3 pos = {0, 0, 0}, float size = 1.5f) {
        auto& g = GameObject::create("Cube");
        g.transform().setPosition(pos);
        g.transform().setLocalScale(Vec3{size});
        g.addComponent<MeshFilter>().mesh = cubeMesh();
        auto& r = g.addComponent<MeshRenderer>();
        r.material = std::make_shared<Material>("m", s);
        r.material->setColor(c);
        return g;
    }
    /// A canvas in screen space (no camera) and a child rectangle of it.
    Canvas& screenCanvas() {
        auto& g = GameObject::create("Canvas");
        g.setLayer(layers::byName("UI"));
        return g.addComponent<Canvas>();
    }
    GameObject& uiChild(GameObject& parent, const char* name) {
        auto& g = GameObject::create(name);
        g.setLayer(parent.layer());
        g.transform().setParent(&parent.transform(), false);
        g.addComponent<RectTransform>();
        return g;
    }
    std::shared_ptr<Texture2D> frame() {
        engine.frame(1.0f / 60, input);
        return device->readPixels();
    }
    void save(const Texture2D& t, const std::string& name) {
        // Kept for looking at the output by eye when TORVANE_GL_TEST_OUT names a folder.
        const char* dir = std::getenv("TORVANE_GL_TEST_OUT");
        if (!dir) return;
        auto png = encodePNG(t);
        std::ofstream(std::filesystem::path(dir) / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
};

bool near(const Color& a, const Color& b, float tol = 0.03f) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

} // namespace

TEST_F(GlFixture, RedCubeOnTheBackgroundWithUiAndTextAndPng) {
    basicScene();
    cube({1, 0, 0, 1});
    // A canvas drawn in screen space: a white image in the lower-left corner and a text at the top.
    auto& canvasObj = GameObject::create("Canvas");
    canvasObj.setLayer(layers::byName("UI"));
    auto& canvas = canvasObj.addComponent<Canvas>();
    (void)canvas;
    auto& imgObj = GameObject::create("Image");
    imgObj.transform().setParent(&canvasObj.transform(), false);
    auto& imgRect = imgObj.addComponent<RectTransform>();
    imgRect.setAnchored({0, 0}, {96, 96});
    auto& img = imgObj.addComponent<Image>();
    img.color = {1, 1, 1, 1};
    auto& textObj = GameObject::create("Text");
    textObj.transform().setParent(&canvasObj.transform(), false);
    textObj.addComponent<RectTransform>().setAnchored({0.5f, 1}, {700, 200});
    auto& text = textObj.addComponent<Text>();
    text.text = "Hello\n<size=60>World</size>";
    text.fontSize = 64;
    text.color = {1, 1, 0, 1};

    auto px = frame();
    ASSERT_TRUE(px);
    save(*px, "basic");
    ASSERT_EQ(px->width(), kW);
    ASSERT_EQ(px->height(), kH);
    Color centre = px->pixel(kW / 2, kH / 2);
    EXPECT_GT(centre.r, 0.5f);
    EXPECT_LT(centre.g, 0.2f);
    EXPECT_LT(centre.b, 0.2f);
    EXPECT_TRUE(near(px->pixel(kW - 2, 2), background)) << "lower-right corner shows the background";
    EXPECT_TRUE(near(px->pixel(3, 3), Color::white())) << "the image covers the lower-left corner";
    EXPECT_EQ(px->pixel(0, 0).a, 1.0f);
    // The text: yellow pixels in the upper band, where nothing else is yellow.
    int yellow = 0;
    for (int y = kH * 3 / 4; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Color c = px->pixel(x, y);
            if (c.r > 0.6f && c.g > 0.6f && c.b < 0.4f) ++yellow;
        }
    EXPECT_GT(yellow, 20);

    auto png = encodePNG(*px);
    int w = 0, h = 0;
    ASSERT_TRUE(decodePNG(png, w, h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
}

TEST_F(GlFixture, EveryShadingKindHonoursTheMainColourAndEmission) {
    basicScene();
    struct Case {
        Shading shading;
        Color color, emission;
        int channel; // the channel that must dominate at the centre
    };
    const Case cases[] = {
        {Shading::Flat, {0.1f, 0.9f, 0.1f, 1}, {0, 0, 0, 1}, 1},
        {Shading::Metal, {0.1f, 0.9f, 0.1f, 1}, {0, 0, 0, 1}, 1},
        {Shading::Wood, {0.1f, 0.9f, 0.1f, 1}, {0, 0, 0, 1}, 1},
        {Shading::Glow, {0.1f, 0.9f, 0.1f, 1}, {0, 0, 0, 1}, 1},
        {Shading::Unlit, {0.1f, 0.9f, 0.1f, 1}, {0, 0, 0, 1}, 1},
        {Shading::Gem, {0.1f, 0.9f, 0.1f, 1}, {0, 0, 0, 1}, 1},
        {Shading::Flat, {0, 0, 0, 1}, {0.9f, 0, 0, 1}, 0},
        {Shading::Unlit, {0, 0, 0, 1}, {0, 0, 0.9f, 1}, 2},
    };
    auto& obj = cube({1, 1, 1, 1});
    obj.transform().setEulerAngles({20, 25, 0}); // the light glances off the faces
    auto* mat = obj.getComponent<MeshRenderer>()->material.get();
    for (const Case& c : cases) {
        mat->shading = c.shading;
        mat->setColor(c.color);
        mat->setColor("_EmissionColor", c.emission);
        auto px = frame();
        Color p = px->pixel(kW / 2, kH / 2);
        float ch[3] = {p.r, p.g, p.b};
        SCOPED_TRACE("shading " + std::to_string(static_cast<int>(c.shading)) + " channel " +
                     std::to_string(c.channel));
        EXPECT_GT(ch[c.channel], 0.3f);
        for (int k = 0; k < 3; ++k) {
            if (k != c.channel) {
                EXPECT_GT(ch[c.channel], ch[k] + 0.15f);
            }
        }
    }

    // Vertex colours multiply the material's colour.
    mat->shading = Shading::Unlit;
    mat->setColor({1, 1, 1, 1});
    mat->setColor("_EmissionColor", {0, 0, 0, 1});
    auto mesh = cubeMesh();
    mesh->colors.assign(mesh->positions.size(), Color{1, 0.5f, 0, 1});
    mesh->touch();
    obj.getComponent<MeshFilter>()->mesh = mesh;
    EXPECT_TRUE(near(frame()->pixel(kW / 2, kH / 2), {1, 0.5f, 0, 1}));
}

TEST_F(GlFixture, LightsShineAlongTheirForwardWithinTheirMasks) {
    basicScene();
    cube({1, 1, 1, 1});
    float lit = frame()->pixel(kW / 2, kH / 2).r;
    EXPECT_GT(lit, 0.8f);

    light->cullingMask = 1u << 3; // not the cube's layer: ambient light only, dim but not black
    float unlit = frame()->pixel(kW / 2, kH / 2).r;
    EXPECT_LT(unlit, 0.4f);
    EXPECT_GT(unlit, 0.05f);

    light->cullingMask = ~0u;
    light->intensity = 0.5f;
    float half = frame()->pixel(kW / 2, kH / 2).r;
    EXPECT_LT(half, lit - 0.2f);
    EXPECT_GT(half, unlit);

    light->intensity = 1;
    light->transform().lookAt(light->transform().position() +
                              Vec3{0, 0, 1}); // toward the camera: the face is in the dark
    EXPECT_LT(frame()->pixel(kW / 2, kH / 2).r, 0.4f);

    light->transform().lookAt(light->transform().position() + Vec3{0, 0, -1});
    light->color = {0, 0, 1, 1};
    Color blue = frame()->pixel(kW / 2, kH / 2);
    EXPECT_GT(blue.b, blue.r + 0.4f) << "the light's colour tints what it lights";
}

TEST_F(GlFixture, DirectionalShadowsFollowTheSwitchAndTheRenderersFlags) {
    basicScene();
    // A wall behind a small cube; the light comes from the upper left, so the shadow falls lower right.
    auto& wall = GameObject::create("Wall");
    wall.transform().setPosition({0, 0, -2});
    wall.addComponent<MeshFilter>().mesh = quadMesh(12, 12);
    auto& wallRenderer = wall.addComponent<MeshRenderer>();
    wallRenderer.material = std::make_shared<Material>("wall", Shading::Flat);
    auto& caster = cube({1, 1, 1, 1}, Shading::Flat, {0, 0, 0}, 1.0f);
    light->transform().lookAt(Vec3{1, -1, -2});
    // Where the shadow of the cube's centre lands on the wall, as the camera sees it.
    Vec3 dir = glm::normalize(Vec3{1, -1, -2});
    Vec3 onWall = dir * (2.0f / -dir.z);
    auto sample = [&] {
        auto px = frame();
        Vec3 s = camera->worldToScreenPoint(onWall);
        return px->pixel(static_cast<int>(s.x), static_cast<int>(s.y)).r;
    };
    float noShadow = sample();
    light->shadows = ShadowMode::Hard;
    float hard = sample();
    light->shadows = ShadowMode::Soft;
    float soft = sample();
    EXPECT_LT(hard, noShadow - 0.3f);
    EXPECT_LT(soft, noShadow - 0.3f);
    EXPECT_NEAR(sample(), soft, 0.01f) << "a scene at rest keeps its shadow";
    caster.transform().setPosition({0, 2.5f, 0}); // the shadow moves with the caster
    EXPECT_NEAR(sample(), noShadow, 0.02f);
    caster.transform().setPosition({0, 0, 0});
    EXPECT_NEAR(sample(), soft, 0.01f);

    light->shadows = ShadowMode::Hard;
    caster.getComponent<MeshRenderer>()->castShadows = false;
    EXPECT_NEAR(sample(), noShadow, 0.02f);
    caster.getComponent<MeshRenderer>()->castShadows = true;
    wallRenderer.receiveShadows = false;
    EXPECT_NEAR(sample(), noShadow, 0.02f);

    // An unlit backdrop keeps its colour and still shows the shadow.
    wallRenderer.receiveShadows = true;
    wallRenderer.material->shading = Shading::Unlit;
    light->shadows = ShadowMode::None;
    float unlit = sample();
    EXPECT_GT(unlit, 0.95f);
    light->shadows = ShadowMode::Hard;
    float full = sample();
    EXPECT_LT(full, unlit - 0.3f);
    light->intensity = 0.2f; // a dim light casts a faint shadow
    float faint = sample();
    EXPECT_GT(faint, full + 0.2f);
    EXPECT_LT(faint, unlit - 0.03f);
}

TEST_F(GlFixture, AKeptBackdropShowsWhatDrawingItWouldAndFollowsEveryChange) {
    if (!gl().softwareRenderer()) GTEST_SKIP() << "only a software renderer keeps a backdrop's picture";
    basicScene();
    // A textured, unlit backdrop behind a cube that casts its shadow on it.
    auto& wall = GameObject::create("Backdrop");
    wall.transform().setPosition({0, 0, -2});
    wall.addComponent<MeshFilter>().mesh = quadMesh(12, 12);
    auto& wallRenderer = wall.addComponent<MeshRenderer>();
    auto day = std::make_shared<Material>("day", Shading::Unlit);
    day->texture = std::make_shared<Texture2D>(2, 2);
    for (int i = 0; i < 4; ++i)
        day->texture->setPixel(i % 2, i / 2, {0.9f, 0.8f - 0.2f * i, 0.3f, 1});
    auto night = std::make_shared<Material>("night", Shading::Unlit);
    night->setColor({0.05f, 0.05f, 0.1f, 1});
    wallRenderer.material = day;
    auto& caster = cube({1, 0.3f, 0.3f, 1}, Shading::Flat, {0, 0, 0}, 1.0f);
    light->transform().lookAt(Vec3{1, -1, -2});
    light->shadows = ShadowMode::Hard;

    // Each change is made while the backdrop's picture is kept; the frame after it must be what drawing
    // the backdrop with the rest gives.
    struct Case {
        const char* what;
        std::function<void()> change;
        int hdrFrames = 0; ///< of the frame after the change
    } cases[] = {
        {"nothing", [] {}},
        {"the caster moved",
         [&] {
             caster.transform().setPosition({0.6f, 0.4f, 0});
         }},
        {"the material's colour",
         [&] {
             day->setColor({0.7f, 1, 0.8f, 1});
         }},
        {"the texture's pixels",
         [&] {
             day->texture->setPixel(0, 0, {0.2f, 0.9f, 0.9f, 1});
             day->texture->touch();
         }},
        {"another material", [&] { wallRenderer.material = night; }},
        {"the light dimmed", [&] { light->intensity = 0.4f; }},
        {"the light turned",
         [&] {
             light->transform().lookAt(Vec3{-1, -0.5f, -2});
         }},
        {"shadows off", [&] { light->shadows = ShadowMode::None; }},
        {"the backdrop moved",
         [&] {
             wall.transform().setPosition({1, 0.5f, -2});
         }},
        {"the camera moved",
         [&] {
             camera->transform().setPosition({0.3f, -0.2f, 5});
         }},
        {"the camera's background",
         [&] {
             camera->background = {0.5f, 0.1f, 0.1f, 1};
         }},
        // The kept picture takes the target's format: made again in the HDR frame's, then in the screen's.
        {"the caster glowing (an HDR frame)",
         [&] {
             camera->allowHDR = true;
             caster.getComponent<MeshRenderer>()->material->setColor("_EmissionColor", {0.6f, 0.3f, 0.1f, 1});
         },
         1},
        {"the glow gone (a plain frame)",
         [&] {
             caster.getComponent<MeshRenderer>()->material->setColor("_EmissionColor", {0, 0, 0, 1});
         }},
    };
    for (const Case& c : cases) {
        wallRenderer.backdrop = true;
        for (int i = 0; i < 3; ++i)
            frame();
        ASSERT_EQ(gl().stats().backdropsKept, 1) << c.what << ": a scene at rest keeps its backdrop";
        c.change();
        const std::vector<std::uint8_t> kept = frame()->data();
        EXPECT_EQ(gl().stats().hdrFrames, c.hdrFrames) << c.what;
        wallRenderer.backdrop = false;
        const std::vector<std::uint8_t> drawn = frame()->data();
        EXPECT_TRUE(kept == drawn) << c.what << ": the frame after the change differs from drawing it";
    }
    // With its shadow changing every frame (a moving caster), the picture is kept without the shadow and
    // the backdrop shaded again where the shadow can fall: each frame is still what drawing it gives,
    // soft shadows too, and once the caster rests the shadow goes back into the kept picture.
    wallRenderer.material = day;
    wallRenderer.backdrop = true;
    light->shadows = ShadowMode::Hard;
    for (int i = 0; i < 3; ++i)
        frame();
    for (ShadowMode mode : {ShadowMode::Hard, ShadowMode::Soft}) {
        light->shadows = mode;
        for (int i = 1; i <= 5; ++i) {
            wallRenderer.backdrop = true;
            caster.transform().setPosition({0.1f * i, 0.05f * i, 0});
            const std::vector<std::uint8_t> kept = frame()->data();
            if (i >= 3) {
                EXPECT_EQ(gl().stats().backdropsKept, 1) << "a moving shadow, frame " << i;
                EXPECT_EQ(gl().stats().backdropShadowsRedrawn, 1) << "a moving shadow, frame " << i;
            }
            wallRenderer.backdrop = false;
            EXPECT_TRUE(kept == frame()->data()) << "a moving shadow, frame " << i;
        }
    }
    wallRenderer.backdrop = true;
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_EQ(gl().stats().backdropsKept, 1);
    EXPECT_EQ(gl().stats().backdropShadowsRedrawn, 0) << "a shadow at rest is kept in the picture";
    // Moving the camera every frame, it is drawn with the rest.
    for (int i = 1; i <= 4; ++i) {
        camera->transform().setPosition({0.3f + 0.05f * i, -0.2f, 5});
        frame();
    }
    EXPECT_EQ(gl().stats().backdropsKept, 0);
}

TEST_F(GlFixture, AKeptBackdropCopiedOnlyWhereDrawnOverGivesTheWholeCopysFrames) {
    if (!gl().softwareRenderer()) GTEST_SKIP() << "only a software renderer keeps a backdrop's picture";
    engine.setScreenSize(256, 192);
    basicScene();
    auto& wall = GameObject::create("Backdrop");
    wall.transform().setPosition({0, 0, -2});
    wall.addComponent<MeshFilter>().mesh = quadMesh(12, 12);
    auto& wallRenderer = wall.addComponent<MeshRenderer>();
    wallRenderer.material = std::make_shared<Material>("wall", Shading::Unlit);
    wallRenderer.material->texture = std::make_shared<Texture2D>(2, 2);
    for (int i = 0; i < 4; ++i)
        wallRenderer.material->texture->setPixel(i % 2, i / 2, {0.9f, 0.8f - 0.2f * i, 0.3f, 1});
    wallRenderer.backdrop = true;
    wallRenderer.castShadows = false;
    auto& caster = cube({1, 0.3f, 0.3f, 1}, Shading::Flat, {0, 0, 0}, 0.6f);
    light->transform().lookAt(Vec3{1, -1, -2});
    light->shadows = ShadowMode::Hard;
    Canvas& canvas = screenCanvas();
    auto& image = uiChild(canvas.gameObject(), "Image");
    image.addComponent<Image>().color = {0.2f, 1, 0.4f, 0.8f};

    // The same steps with each way of putting the backdrop in: its picture copied where drawn over, copied
    // whole, and drawn with the rest. Things move, go and come back, and the screen changes size.
    auto run = [&](int way) {
        gl().setPartialBackdropCopies(way == 0);
        wallRenderer.backdrop = way != 2;
        std::vector<std::vector<std::uint8_t>> frames;
        long long partial = 0;
        for (int i = 0; i < 16; ++i) {
            engine.setScreenSize(i >= 12 && i < 14 ? 200 : 256, 192);
            caster.setActive(i < 10 || i >= 14);
            caster.transform().setPosition({-1.2f + 0.15f * static_cast<float>(i % 10), 0.3f, 0});
            image.setActive(i < 8 || i >= 11);
            image.getComponent<RectTransform>()->setAnchored({0.1f * static_cast<float>(i % 8), 0.2f},
                                                             {120, 90});
            frames.push_back(frame()->data());
            const long long whole = static_cast<long long>(engine.screenWidth()) * engine.screenHeight();
            if (gl().stats().backdropsKept == 1 && gl().stats().backdropPixelsCopied < whole) ++partial;
        }
        if (way == 0) {
            EXPECT_GE(partial, 9) << "most frames copy only what was drawn over";
        } else if (way == 1) {
            EXPECT_EQ(partial, 0);
        }
        return frames;
    };
    const auto parts = run(0), whole = run(1), drawn = run(2);
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(parts[i] == whole[i]) << "step " << i << ": copied in part, it differs from a whole copy";
        EXPECT_TRUE(parts[i] == drawn[i]) << "step " << i << ": copied in part, it differs from drawing it";
    }
}

TEST_F(GlFixture, HdrCameraBloomsBrightLightAndLdrDoesNot) {
    basicScene();
    camera->background = {0, 0, 0, 1};
    auto& bright = cube({1, 1, 1, 1}, Shading::Unlit, {0, 0, 0}, 0.6f);
    bright.getComponent<MeshRenderer>()->material->setColor("_EmissionColor", {4, 4, 4, 1});
    Vec3 edge = camera->worldToScreenPoint({0.3f, 0, 0.3f});
    int outside = static_cast<int>(edge.x) + 4;
    auto ldr = frame();
    EXPECT_LT(ldr->pixel(outside, kH / 2).r, 0.02f);
    camera->allowHDR = true;
    auto hdr = frame();
    save(*hdr, "bloom");
    EXPECT_GT(hdr->pixel(outside, kH / 2).r, 0.05f) << "the glow spreads past the edge";
    EXPECT_GT(hdr->pixel(kW / 2, kH / 2).r, 0.9f);
    EXPECT_TRUE(near(hdr->pixel(2, 2), {0, 0, 0, 1})) << "far corners stay the background";

    // Tone mapping leaves ordinary colours (below its shoulder) as they are.
    auto& material = *bright.getComponent<MeshRenderer>()->material;
    material.setColor("_EmissionColor", {0, 0, 0, 1});
    material.setColor({0.5f, 0.25f, 0.1f, 1});
    EXPECT_TRUE(near(frame()->pixel(kW / 2, kH / 2), {0.5f, 0.25f, 0.1f, 1}));

    // With nothing that glows, a software renderer (a GPU always draws one) draws no HDR frame, and the
    // meshes tone map the same way: a colour past the shoulder rolls off as much as through the HDR frame.
    material.setColor({0.95f, 0.5f, 0.1f, 1});
    const Color direct = frame()->pixel(kW / 2, kH / 2);
    EXPECT_EQ(gl().stats().hdrFrames, gl().softwareRenderer() ? 0 : 1);
    material.setColor("_EmissionColor", {0.002f, 0, 0, 1}); // a glow too faint to see: an HDR frame
    const Color throughHdr = frame()->pixel(kW / 2, kH / 2);
    EXPECT_EQ(gl().stats().hdrFrames, 1);
    const float rolledOff = 0.8f + 0.2f * (1 - std::exp(-0.15f / 0.2f));
    EXPECT_NEAR(direct.r, rolledOff, 0.01f);
    EXPECT_NEAR(throughHdr.r, direct.r, 0.015f);
    EXPECT_NEAR(throughHdr.g, direct.g, 0.015f);
}

TEST_F(GlFixture, CamerasDrawInDepthOrderWithTheirClearModesAndMasks) {
    basicScene();
    cube({1, 0, 0, 1}, Shading::Unlit, {-1, 0, 0}, 1.0f);
    auto& green = cube({0, 1, 0, 1}, Shading::Unlit, {1, 0, 0}, 1.0f);
    green.setLayer(1);
    auto& secondObj = GameObject::create("Second Camera");
    secondObj.transform().setPosition({0, 0, 5});
    auto& second = secondObj.addComponent<Camera>();
    second.cullingMask = 1u << 1;
    second.clear = CameraClear::Depth;
    second.depth = 1;
    Vec3 redAt = camera->worldToScreenPoint({-1, 0, 0}), greenAt = camera->worldToScreenPoint({1, 0, 0});
    auto at = [](const std::shared_ptr<Texture2D>& px, const Vec3& p) {
        return px->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };

    auto px = frame();
    EXPECT_TRUE(near(at(px, redAt), {1, 0, 0, 1}));
    EXPECT_TRUE(near(at(px, greenAt), {0, 1, 0, 1})) << "the second camera draws over the first";
    EXPECT_TRUE(near(px->pixel(1, 1), background)) << "a depth-only clear keeps what was drawn";

    second.clear = CameraClear::Color;
    second.background = {1, 1, 0, 1};
    px = frame();
    EXPECT_TRUE(near(at(px, redAt), {1, 1, 0, 1})) << "a colour clear covers the earlier camera";
    EXPECT_TRUE(near(at(px, greenAt), {0, 1, 0, 1}));

    second.depth = -1; // now it draws first and the main camera covers it
    px = frame();
    EXPECT_TRUE(near(at(px, redAt), {1, 0, 0, 1}));
    EXPECT_TRUE(near(at(px, greenAt), background)) << "the main camera doesn't draw layer 1";

    second.setEnabled(false);
    camera->clear = CameraClear::Nothing;
    second.depth = 1;
    EXPECT_TRUE(near(frame()->pixel(1, 1), {0, 0, 0, 1})) << "with nothing cleared the frame starts black";
}

TEST_F(GlFixture, RenderTextureReceivesItsCameraAndShowsInACanvas) {
    basicScene();
    camera->setEnabled(false);
    cube({1, 0, 0, 1}, Shading::Unlit, {0, 1.2f, 0}, 1.0f); // in the upper half
    auto rt = std::make_shared<RenderTexture>(32, 48);
    auto& rtCamObj = GameObject::create("Preview Camera");
    rtCamObj.transform().setPosition({0, 0, 5});
    auto& rtCam = rtCamObj.addComponent<Camera>();
    rtCam.targetTexture = rt;
    rtCam.background = {0, 0, 0, 0};
    std::uint64_t before = rt->pixels->version();

    auto& canvas = screenCanvas();
    auto& rawObj = uiChild(canvas.gameObject(), "Preview");
    rawObj.getComponent<RectTransform>()->setStretch();
    rawObj.addComponent<RawImage>().texture = rt->pixels;

    auto px = frame();
    save(*rt->pixels, "render_texture");
    EXPECT_GT(rt->pixels->version(), before);
    Vec3 top = rtCam.worldToScreenPoint({0, 1.2f, 0});
    ASSERT_GT(top.y, 24) << "the preview camera's aspect is the texture's";
    EXPECT_TRUE(near(rt->pixels->pixel(static_cast<int>(top.x), static_cast<int>(top.y)), {1, 0, 0, 1}));
    EXPECT_EQ(rt->pixels->pixel(16, 4).a, 0.0f) << "rows run bottom to top; the bottom is the clear colour";
    EXPECT_EQ(rt->pixels->pixel(16, static_cast<int>(top.y)).a, 1.0f);
    // The canvas shows the texture stretched over the screen: red in the upper half, black below.
    EXPECT_TRUE(near(px->pixel(kW / 2, static_cast<int>(top.y / 48 * kH)), {1, 0, 0, 1}));
    EXPECT_TRUE(near(px->pixel(kW / 2, 4), {0, 0, 0, 1}));
}

TEST_F(GlFixture, UiCameraDrawsTheCanvasWithItsModelsLitByTheUiLight) {
    basicScene();
    const int ui = layers::byName("UI");
    auto& uiCamObj = GameObject::create("UI Camera");
    auto& uiCam = uiCamObj.addComponent<Camera>();
    uiCam.clear = CameraClear::Depth;
    uiCam.cullingMask = 1u << ui;
    uiCam.depth = 1;
    auto& uiLightObj = GameObject::create("UI Light");
    uiLightObj.transform().lookAt({0, 0, -1});
    auto& uiLight = uiLightObj.addComponent<Light>();
    uiLight.cullingMask = 1u << ui;
    light->cullingMask = 1u << 0;

    auto& canvasObj = GameObject::create("Canvas");
    canvasObj.setLayer(ui);
    canvasObj.transform().setPosition({500, 0, 0}); // far from the main camera's world
    auto& canvas = canvasObj.addComponent<Canvas>();
    canvas.worldCamera = &uiCam;
    auto& panel = uiChild(canvasObj, "Panel");
    panel.getComponent<RectTransform>()->setStretch();
    panel.addComponent<Image>().color = {0.2f, 0.2f, 0.2f, 1};
    // A model in the canvas, in canvas units, drawn over the panel before it.
    auto& model = GameObject::create("Model");
    model.setLayer(ui);
    model.transform().setParent(&panel.transform(), false);
    model.transform().setLocalScale(Vec3{200});
    model.addComponent<MeshFilter>().mesh = cubeMesh();
    auto& mr = model.addComponent<MeshRenderer>();
    mr.material = std::make_shared<Material>("model", Shading::Flat);
    mr.material->setColor({1, 1, 1, 1});

    auto px = frame();
    save(*px, "ui_camera");
    EXPECT_GT(px->pixel(kW / 2, kH / 2).r, 0.8f) << "the model, lit by the UI light";
    EXPECT_TRUE(near(px->pixel(2, 2), {0.2f, 0.2f, 0.2f, 1})) << "the panel covers the screen";

    uiLight.cullingMask = 0; // the scene's light doesn't reach the UI layer
    float dark = frame()->pixel(kW / 2, kH / 2).r;
    EXPECT_LT(dark, 0.4f);

    // A mask clips its children, models included.
    uiLight.cullingMask = 1u << ui;
    auto& mask = uiChild(canvasObj, "Mask");
    mask.getComponent<RectTransform>()->setAnchored({0, 0}, {canvas.size().x / 4, canvas.size().y / 4});
    mask.addComponent<RectMask>();
    auto& inside = uiChild(mask, "Inside");
    inside.getComponent<RectTransform>()->setAnchored({0, 0}, canvas.size());
    inside.addComponent<Image>().color = {0, 1, 0, 1};
    model.transform().setParent(&mask.transform(), false);
    model.transform().setLocalPosition(
        Vec3{canvas.size().x / 4, canvas.size().y / 4, 0}); // on the mask's corner
    px = frame();
    save(*px, "ui_mask");
    EXPECT_TRUE(near(px->pixel(4, 4), {0, 1, 0, 1}));
    EXPECT_GT(px->pixel(kW / 4 - 3, kH / 4 - 3).r, 0.8f) << "the model shows inside the mask";
    EXPECT_TRUE(near(px->pixel(kW / 4 + 4, kH / 4 + 4), {0.2f, 0.2f, 0.2f, 1}))
        << "and is clipped outside it";
    EXPECT_TRUE(near(px->pixel(kW / 2, kH / 2), {0.2f, 0.2f, 0.2f, 1}));
}

TEST_F(GlFixture, ImagesSliceKeepAspectTakeTintsAndMeshEffects) {
    basicScene();
    camera->background = {0, 0, 0, 1};
    // 16 x 16 sprite: a red frame 4 pixels wide around white.
    auto tex = std::make_shared<Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tex->setPixel(x, y, (x < 4 || y < 4 || x >= 12 || y >= 12) ? Color{1, 0, 0, 1} : Color::white());
    tex->smooth = false;
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = tex;
    sprite->border = {4, 4, 4, 4};

    auto& canvas = screenCanvas();
    canvas.referenceResolution = {kW, kH}; // one canvas unit per pixel
    auto& imgObj = uiChild(canvas.gameObject(), "Image");
    imgObj.getComponent<RectTransform>()->setStretch();
    auto& img = imgObj.addComponent<Image>();
    img.sprite = sprite;
    img.type = ImageType::Sliced;
    auto px = frame();
    EXPECT_TRUE(near(px->pixel(2, kH / 2), {1, 0, 0, 1})) << "the border keeps its 4 pixels";
    EXPECT_TRUE(near(px->pixel(6, kH / 2), {1, 1, 1, 1}));
    EXPECT_TRUE(near(px->pixel(kW - 3, kH - 3), {1, 0, 0, 1}));

    img.type = ImageType::Simple; // stretched: the border grows with the image
    px = frame();
    EXPECT_TRUE(near(px->pixel(6, kH / 2), {1, 0, 0, 1}));

    // A 2:1 sprite in a square keeps its aspect, centred by the pivot.
    sprite->rect = {0, 0, 16, 8};
    sprite->border = {0, 0, 0, 0};
    img.preserveAspect = true;
    px = frame();
    EXPECT_TRUE(near(px->pixel(kW / 2, kH - 8), {0, 0, 0, 1})) << "above the picture: the background";
    EXPECT_TRUE(near(px->pixel(kW / 2, kH / 2 + 24), {1, 1, 1, 1}))
        << "the sprite's top row, inside the frame";
    EXPECT_TRUE(near(px->pixel(kW / 2, kH / 2 - 30), {1, 0, 0, 1})) << "its bottom rows, the frame";

    // Button tints multiply the colour; a mesh effect changes the vertices before drawing.
    img.sprite = nullptr;
    img.color = {1, 1, 1, 1};
    img.tint = {0.5f, 0.5f, 0.5f, 1};
    EXPECT_TRUE(near(frame()->pixel(kW / 2, kH / 2), {0.5f, 0.5f, 0.5f, 1}));
    int calls = 0;
    img.meshEffect = [&](UIMesh& m) {
        ++calls;
        for (auto& v : m.vertices)
            v.color = {0, 0, 1, 1};
    };
    EXPECT_TRUE(near(frame()->pixel(kW / 2, kH / 2), {0, 0, 1, 1}));
    EXPECT_EQ(calls, 1);

    // Inactive objects and disabled graphics are not drawn.
    img.setEnabled(false);
    EXPECT_TRUE(near(frame()->pixel(kW / 2, kH / 2), {0, 0, 0, 1}));
}

TEST_F(GlFixture, TextShadowsAndTheirAbsence) {
    basicScene();
    camera->background = {0, 0, 0, 1};
    auto& canvas = screenCanvas();
    canvas.referenceResolution = {kW, kH};
    auto& textObj = uiChild(canvas.gameObject(), "Text");
    textObj.getComponent<RectTransform>()->setStretch();
    auto& text = textObj.addComponent<Text>();
    text.text = "III";
    text.fontSize = 60;
    text.color = {0, 0, 0, 0}; // the letters themselves are invisible: only a shadow would show
    auto count = [&](const Texture2D& px) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (px.pixel(x, y).r > 0.5f) ++n;
        return n;
    };
    EXPECT_EQ(count(*frame()), 0);
    text.shadowColor = {1, 0, 0, 1};
    EXPECT_EQ(count(*frame()), 0) << "the shadow takes the text's alpha";
    text.color = {0, 0, 1, 1};
    auto px = frame();
    save(*px, "text_shadow");
    EXPECT_GT(count(*px), 50);
}

namespace {
/// Calls gui::drawTexture every frame, as game code does.
struct Overlay : Component {
    std::shared_ptr<Texture2D> tex;
    void update() override { gui::drawTexture({10, 20, 30, 40}, tex, {1, 1, 1, 1}); }
};
} // namespace

TEST_F(GlFixture, ParticlesTrailsAndImmediateTextures) {
    basicScene();
    camera->background = {0, 0, 0, 1};
    auto& canvas = screenCanvas();
    canvas.referenceResolution = {kW, kH};
    auto& burstObj = uiChild(canvas.gameObject(), "Burst");
    auto& burst = burstObj.addComponent<ParticleSystem>();
    burst.burstCount = 12;
    burst.speed = 100;
    burst.size = 12;
    burst.lifetime = 1;
    auto lit = [](const Texture2D& px) {
        std::vector<int> out;
        for (int y = 0; y < px.height(); ++y)
            for (int x = 0; x < px.width(); ++x)
                if (px.pixel(x, y).r > 0.1f) out.push_back(y * px.width() + x);
        return out;
    };
    EXPECT_TRUE(lit(*frame()).empty()) << "nothing before play";
    burst.play();
    for (int i = 0; i < 18; ++i)
        frame();
    auto first = lit(*frame());
    save(*device->readPixels(), "burst");
    EXPECT_GT(first.size(), 100u);
    EXPECT_TRUE(std::find(first.begin(), first.end(), (kH / 2) * kW + kW / 2) == first.end())
        << "after a third of a second the burst has left its centre";
    burst.play();
    for (int i = 0; i < 18; ++i)
        frame();
    EXPECT_EQ(lit(*frame()), first) << "the same seed flies the same way";
    burst.seed = 99;
    burst.play();
    for (int i = 0; i < 18; ++i)
        frame();
    EXPECT_NE(lit(*frame()), first);
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_TRUE(lit(*frame()).empty()) << "gone after its lifetime";

    // A trail follows a moving object and fades.
    auto& mover = GameObject::create("Mover");
    auto& trail = mover.addComponent<TrailRenderer>();
    trail.time = 0.5f;
    trail.width = 0.3f;
    trail.material = std::make_shared<Material>("trail", Shading::Glow);
    trail.material->setColor({1, 0, 0, 1});
    for (int i = 0; i < 10; ++i) {
        mover.transform().setPosition({-1.5f + i * 0.3f, -1, 0});
        frame();
    }
    auto px = frame();
    Vec3 mid = camera->worldToScreenPoint({0, -1, 0});
    EXPECT_GT(px->pixel(static_cast<int>(mid.x), static_cast<int>(mid.y)).r, 0.3f);
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_LT(frame()->pixel(static_cast<int>(mid.x), static_cast<int>(mid.y)).r, 0.05f) << "faded away";

    // Immediate-mode textures land last, in screen pixels.
    auto& overlay = GameObject::create("Overlay").addComponent<Overlay>();
    overlay.tex = std::make_shared<Texture2D>(2, 2);
    for (int i = 0; i < 4; ++i)
        overlay.tex->setPixel(i % 2, i / 2, {0, 1, 0, 1});
    px = frame();
    EXPECT_TRUE(near(px->pixel(12, 22), {0, 1, 0, 1}));
    EXPECT_TRUE(near(px->pixel(38, 58), {0, 1, 0, 1}));
    EXPECT_TRUE(near(px->pixel(42, 22), {0, 0, 0, 1}));
}

TEST_F(GlFixture, AGatheredFrameDrawsTheSceneAsItWasWhenGathered) {
    // What a frame draws is copied when it is gathered: drawn after the scene has moved on (objects moved,
    // recoloured, retexted, destroyed), it gives the pixels it gave when drawn at once.
    basicScene();
    light->shadows = ShadowMode::Hard;
    light->transform().lookAt({0.4f, -0.4f, -1});
    auto& box = cube({1, 0, 0, 1}, Shading::Flat, {0.4f, 0.2f, 0});
    auto& floor = GameObject::create("Floor");
    floor.transform().setPosition({0, 0, -1});
    floor.addComponent<MeshFilter>().mesh = quadMesh(8, 8);
    auto& floorRenderer = floor.addComponent<MeshRenderer>();
    floorRenderer.material = std::make_shared<Material>("floor", Shading::Flat);
    floorRenderer.material->setColor({0.4f, 0.4f, 0.45f, 1});
    floorRenderer.backdrop = true;
    auto& sparks = GameObject::create("Sparks");
    auto& burst = sparks.addComponent<ParticleSystem>();
    burst.burstCount = 16;
    burst.speed = 1;
    burst.size = 0.2f;
    burst.play();
    auto& mover = GameObject::create("Mover");
    auto& trail = mover.addComponent<TrailRenderer>();
    trail.time = 1;
    trail.width = 0.2f;
    auto& canvas = screenCanvas();
    canvas.referenceResolution = {kW, kH};
    auto& imageObj = uiChild(canvas.gameObject(), "Image");
    imageObj.getComponent<RectTransform>()->setAnchored({0, 0}, {40, 30});
    auto& image = imageObj.addComponent<Image>();
    image.color = {0.2f, 1, 0.4f, 1};
    auto& textObj = uiChild(canvas.gameObject(), "Label");
    textObj.getComponent<RectTransform>()->setAnchored({0.5f, 1}, {120, 40});
    auto& label = textObj.addComponent<Text>();
    label.text = "Gathered";
    label.fontSize = 20;
    label.color = {1, 1, 0, 1};
    for (int i = 0; i < 6; ++i) {
        mover.transform().setPosition({-1.5f + i * 0.3f, -1, 0});
        frame();
    }

    gl::FrameSnapshot snapshot;
    gl().gather(engine, snapshot);
    gl().draw(snapshot);
    const std::vector<std::uint8_t> drawnAtOnce = device->readPixels()->data();
    save(*device->readPixels(), "gathered");

    // The scene moves on without being drawn.
    engine.setRenderDevice(nullptr);
    camera->transform().setPosition({0.5f, 0, 4});
    camera->background = {0.5f, 0.5f, 0, 1};
    light->intensity = 0.3f;
    box.getComponent<MeshRenderer>()->material->setColor({0, 0, 1, 1});
    box.transform().setPosition({-0.6f, 0, 0.5f});
    image.color = {1, 0, 1, 1};
    label.text = "Moved on";
    mover.transform().setPosition({1, 1, 0});
    GameObject::destroy(&sparks);
    for (int i = 0; i < 3; ++i)
        engine.frame(1.0f / 60, input);
    engine.setRenderDevice(device.get());

    gl().draw(snapshot);
    EXPECT_TRUE(device->readPixels()->data() == drawnAtOnce);
    auto now = frame();
    save(*now, "gathered_moved_on");
    EXPECT_FALSE(now->data() == drawnAtOnce) << "the scene as it is now looks otherwise";
}

TEST(GlRenderThread, DrawsTheFramesTheCallingThreadDraws) {
    // One changing scene drawn by a renderer on the calling thread and by one on its render thread:
    // meshes, textures and glyphs new to the GPU, a mesh changed in place, a render texture's camera, a
    // motion blur, a shadow, particles and the screen changing size on the way. Every frame read back is
    // the same bytes both ways (a read waits for the frame in flight).
    constexpr int kFrames = 72, kEvery = 3;
    auto run = [&](bool threaded, std::vector<std::vector<std::uint8_t>>& frames) {
        Engine engine;
        InputState input;
        std::string error;
        auto device = gl::createOffscreenRenderer(96, 96, &error);
        if (!device) return false;
        auto& renderer = static_cast<gl::GlRenderer&>(*device);
        renderer.setRenderThread(threaded);
        engine.setScreenSize(96, 96);
        engine.setRenderDevice(device.get());

        auto& camObj = GameObject::create("Camera");
        camObj.transform().setPosition({0, 0, 5});
        camObj.addComponent<Camera>().background = {0.1f, 0.2f, 0.6f, 1};
        auto& lightObj = GameObject::create("Light");
        lightObj.transform().lookAt({0.3f, -0.4f, -1});
        lightObj.addComponent<Light>().shadows = ShadowMode::Soft;
        auto& floor = GameObject::create("Floor");
        floor.transform().setPosition({0, 0, -1});
        floor.addComponent<MeshFilter>().mesh = quadMesh(8, 8);
        floor.addComponent<MeshRenderer>().backdrop = true;
        auto& box = GameObject::create("Box");
        auto shape = cubeMesh(0.6f);
        box.addComponent<MeshFilter>().mesh = shape;
        auto& boxMaterial = box.addComponent<MeshRenderer>().material;
        boxMaterial = std::make_shared<Material>("box", Shading::Metal);
        boxMaterial->setColor({1, 0.3f, 0.2f, 1});
        auto& holder = GameObject::create("Holder");
        auto& blur = holder.addComponent<MotionBlur>();
        blur.period = 90;
        blur.degrees = 40;
        auto& arm = GameObject::create("Arm");
        arm.transform().setParent(&holder.transform(), false);
        arm.transform().setLocalPosition({1.2f, 0, 0});
        arm.addComponent<MeshFilter>().mesh = cubeMesh(0.25f);
        arm.addComponent<MeshRenderer>();
        auto& sparks = GameObject::create("Sparks").addComponent<ParticleSystem>();
        sparks.burstCount = 20;
        sparks.speed = 2;
        sparks.size = 0.15f;
        sparks.loop = true;
        sparks.play();
        auto& canvasObj = GameObject::create("Canvas");
        canvasObj.setLayer(layers::byName("UI"));
        canvasObj.addComponent<Canvas>().referenceResolution = {96, 96};
        auto child = [&](const char* name, Vec2 anchor, Vec2 size) -> GameObject& {
            auto& g = GameObject::create(name);
            g.setLayer(canvasObj.layer());
            g.transform().setParent(&canvasObj.transform(), false);
            g.addComponent<RectTransform>().setAnchored(anchor, size);
            return g;
        };
        auto& picture = child("Picture", {0, 0}, {30, 30}).addComponent<RawImage>();
        auto& label = child("Label", {0.5f, 1}, {90, 24}).addComponent<Text>();
        label.fontSize = 14;
        label.color = {1, 1, 0, 1};
        auto& preview = GameObject::create("Preview");
        preview.transform().setPosition({0, 0, 6});
        auto& previewCamera = preview.addComponent<Camera>();
        preview.setActive(false);

        for (int i = 0; i < kFrames; ++i) {
            box.transform().setRotation(
                glm::angleAxis(glm::radians(7.0f * i), glm::normalize(Vec3{1, 2, 0})));
            holder.transform().setRotation(glm::angleAxis(glm::radians(40.0f * i), Vec3{0, 0, 1}));
            label.text = "Frame " + std::to_string(i);
            if (i == 20) { // changed in place
                for (Vec3& p : shape->positions)
                    p *= 1.3f;
                shape->touch();
            }
            if (i == 30) {
                auto tex = std::make_shared<Texture2D>(2, 2);
                for (int k = 0; k < 4; ++k)
                    tex->setPixel(k % 2, k / 2, {k * 0.3f, 1, 0.5f, 1});
                picture.texture = tex;
            }
            if (i == 40) { // drawn once into a render texture, outside the frame
                preview.setActive(true);
                previewCamera.targetTexture = std::make_shared<RenderTexture>(32, 32);
                previewCamera.render();
                previewCamera.targetTexture = nullptr;
                preview.setActive(false);
            }
            if (i == 50) engine.setScreenSize(120, 80);
            if (i == 60) boxMaterial->setColor({0.2f, 1, 0.3f, 1});
            engine.frame(1.0f / 60, input);
            if (i % kEvery == 0) frames.push_back(device->readPixels()->data());
        }
        EXPECT_EQ(renderer.renderThreadRunning(), threaded);
        engine.setRenderDevice(nullptr);
        engine.quit();
        return true;
    };
    std::vector<std::vector<std::uint8_t>> here, there;
    if (!run(false, here)) GTEST_SKIP() << "no OpenGL context";
    ASSERT_TRUE(run(true, there));
    ASSERT_EQ(here.size(), there.size());
    for (size_t i = 0; i < here.size(); ++i)
        EXPECT_TRUE(here[i] == there[i]) << "frame " << i * kEvery;
}

TEST(GlRenderThread, AFailureOnTheRenderThreadStopsTheRendererAndIsLoggedHere) {
    Engine engine;
    InputState input;
    std::string error;
    auto device = gl::createOffscreenRenderer(32, 32, &error);
    if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
    auto& renderer = static_cast<gl::GlRenderer&>(*device);
    renderer.setRenderThread(true);
    engine.setScreenSize(32, 32);
    engine.setRenderDevice(device.get());
    GameObject::create("Camera").addComponent<Camera>();
    const std::thread::id here = std::this_thread::get_id();
    std::vector<std::string> errors;
    bool elsewhere = false;
    const int id = Log::subscribe([&](const std::string& message, const std::string&, LogLevel level) {
        if (level != LogLevel::Error) return;
        errors.push_back(message);
        elsewhere = elsewhere || std::this_thread::get_id() != here;
    });
    engine.frame(1.0f / 60, input);
    ASSERT_TRUE(device->readPixels());
    // Past what any framebuffer may be: the screen's can't be made.
    engine.setScreenSize(1 << 20, 8);
    for (int i = 0; i < 3; ++i)
        engine.frame(1.0f / 60, input);
    renderer.finish();
    Log::unsubscribe(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("The renderer stopped: the screen framebuffer is incomplete"), std::string::npos)
        << errors[0];
    EXPECT_FALSE(elsewhere) << "logged on the render thread";
    engine.setRenderDevice(nullptr);
    engine.quit();
}

TEST_F(GlFixture, FrameFollowsTheScreenSizeAndCachesLetGoOfFreedResources) {
    basicScene();
    auto& obj = cube({1, 0, 0, 1});
    auto& canvas = screenCanvas();
    auto& imgObj = uiChild(canvas.gameObject(), "Image");
    auto& img = imgObj.addComponent<Image>();
    for (int i = 0; i < 30; ++i) {
        // A new mesh and a new sprite every frame: the old ones are freed by their owners.
        obj.getComponent<MeshFilter>()->mesh = cubeMesh(0.4f + i * 0.01f);
        img.sprite = std::make_shared<Sprite>();
        img.sprite->texture = std::make_shared<Texture2D>(4, 4);
        frame();
    }
    EXPECT_LE(gl().cachedMeshes(), 2u);
    EXPECT_LE(gl().cachedTextures(), 2u);

    // The same mesh changed in place is uploaded again.
    auto mesh = obj.getComponent<MeshFilter>()->mesh;
    mesh->colors.assign(mesh->positions.size(), Color{0, 0, 1, 1});
    obj.getComponent<MeshRenderer>()->material->shading = Shading::Unlit;
    obj.getComponent<MeshRenderer>()->material->setColor({1, 1, 1, 1});
    mesh->touch();
    EXPECT_TRUE(near(frame()->pixel(kW / 2, kH / 2), {0, 0, 1, 1}));

    // A text drawn at a new size every frame doesn't pile up glyph atlases.
    auto& textObj = uiChild(canvas.gameObject(), "Text");
    auto& text = textObj.addComponent<Text>();
    text.text = "A";
    size_t most = 0;
    for (int size = 1200; size < 2400; size += 10) {
        text.fontSize = size; // about 170 to 350 screen pixels: a 2048 x 2048 page each
        frame();
        most = std::max(most, gl().fonts().atlasBytes());
    }
    EXPECT_LE(most, size_t{64} << 20);
    text.setEnabled(false);

    engine.setScreenSize(96, 40);
    auto px = frame();
    EXPECT_EQ(px->width(), 96);
    EXPECT_EQ(px->height(), 40);
    EXPECT_TRUE(near(px->pixel(48, 20), {0, 0, 1, 1}));
    EXPECT_EQ(device->readPixels(), px) << "reading twice returns the same frame";
}

TEST(GlContexts, EglSurfacelessContextDrawsLikeTheSdlOne) {
    std::string error;
    auto device = gl::createOffscreenRendererWith(gl::OffscreenMethod::Egl, 32, 32, &error);
    if (!device) GTEST_SKIP() << "no EGL context: " << error;
    EXPECT_NE(static_cast<gl::GlRenderer&>(*device).contextKind().find("EGL"), std::string::npos);
    Engine engine;
    engine.setScreenSize(32, 32);
    engine.setRenderDevice(device.get());
    auto& cam = GameObject::create("Camera");
    cam.transform().setPosition({0, 0, 5});
    cam.addComponent<Camera>().background = {0, 1, 0, 1};
    engine.frame(1.0f / 60, InputState{});
    auto px = device->readPixels();
    ASSERT_TRUE(px);
    EXPECT_TRUE(near(px->pixel(16, 16), {0, 1, 0, 1}));
    engine.setRenderDevice(nullptr);
}

TEST(GlContexts, FailuresAreReportedNotCrashes) {
    std::string error;
    EXPECT_EQ(gl::createWindowRenderer(nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());

    auto device = gl::createOffscreenRenderer(8, 8, &error);
    if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
    gl::Program broken;
    EXPECT_FALSE(
        broken.build("broken", gl::shaders::uiVertex, "#version 330 core\nvoid main() { nonsense; }\n"));
    EXPECT_NE(broken.error().find("fragment"), std::string::npos) << broken.error();
    EXPECT_EQ(broken.id(), 0u);
    // Before any frame there is nothing to read.
    EXPECT_EQ(device->readPixels(), nullptr);
}

TEST_F(GlFixture, SmallMeshesDrawTheirCoarserVersion) {
    basicScene();
    camera->allowHDR = false;
    auto& obj = cube({1, 0, 0, 1}, Shading::Unlit);
    obj.transform().setLocalScale(Vec3{1});
    // The fine mesh a square, its coarse version the square's lower-left half: which one was drawn shows.
    auto fine = quadMesh(1, 1);
    fine->lowDetail = std::make_shared<Mesh>(*fine);
    fine->lowDetail->indices = {0, 1, 3};
    obj.getComponent<MeshFilter>()->mesh = fine;
    auto red = [&](const Texture2D& px) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                n += px.pixel(x, y).r > 0.5f && px.pixel(x, y).b < 0.3f;
        return n;
    };
    struct Case {
        float scale;
        bool coarse;
    };
    // A unit square five units away covers about a fifth of the 128-pixel frame; forty times larger it
    // reaches far past the frame's edges, over the 200 pixels below which the coarse mesh serves.
    for (Case c : {Case{1, true}, Case{40, false}}) {
        obj.transform().setLocalScale(Vec3{c.scale});
        auto px = frame();
        ASSERT_TRUE(px);
        const bool upperRightRed = [&] {
            // Just inside the square's upper-right corner (or the frame's, when the square covers it).
            Vec4 p = camera->projectionMatrix() * camera->viewMatrix() * Vec4(0.4f, 0.4f, 0, 1);
            int x = std::clamp(static_cast<int>((p.x / p.w * 0.5f + 0.5f) * kW), 0, kW - 1);
            int y = std::clamp(static_cast<int>((p.y / p.w * 0.5f + 0.5f) * kH), 0, kH - 1);
            Color col = px->pixel(x, y);
            return col.r > 0.5f && col.b < 0.3f;
        }();
        EXPECT_EQ(upperRightRed, !c.coarse) << "scale " << c.scale;
        if (c.coarse)
            EXPECT_GT(red(*px), 100) << "the coarse half still shows";
        else
            EXPECT_EQ(red(*px), kW * kH) << "the fine square covers the frame";
    }
}

TEST_F(GlFixture, SmallSurfacesWithoutAShadowMapLookTheSameDrawnWithTheShadowedProgram) {
    if (!gl().softwareRenderer()) GTEST_SKIP() << "only a software renderer shares the programs";
    std::string error;
    auto other = gl::createOffscreenRenderer(kW, kH, &error);
    ASSERT_TRUE(other) << error;
    basicScene();
    camera->allowHDR = false;
    light->transform().lookAt(Vec3{0.3f, -0.4f, -1});
    // A small cube, a few dozen pixels, turned so that the light falls on it at a slant.
    auto& small = cube({0.9f, 0.5f, 0.2f, 1}, Shading::Flat, {0, 0, 0}, 0.6f);
    small.transform().setRotation(glm::quat(Vec3{0.5f, 0.7f, 0.2f}));
    auto& material = *small.getComponent<MeshRenderer>()->material;
    material.setColor("_EmissionColor", {0.05f, 0.0f, 0.1f, 1});
    auto centre = [&](RenderDevice& d) {
        engine.setRenderDevice(&d);
        engine.frame(1.0f / 60, input);
        return d.readPixels()->pixel(kW / 2, kH / 2);
    };
    for (Shading s :
         {Shading::Flat, Shading::Metal, Shading::Wood, Shading::Glow, Shading::Unlit, Shading::Gem}) {
        material.shading = s;
        // This renderer draws the shadows first, then none: the cube keeps the shadowed program...
        light->shadows = ShadowMode::Hard;
        centre(*device);
        const int programs = gl().stats().programs;
        light->shadows = ShadowMode::None;
        const Color shared = centre(*device);
        EXPECT_EQ(gl().stats().programs, programs)
            << "no program of its own, shading " << static_cast<int>(s);
        // ...and shows what the other, which has drawn no shadow yet, shows with a program of its own.
        const Color own = centre(*other);
        EXPECT_TRUE(near(shared, own, 1.5f / 255)) << "shading " << static_cast<int>(s);
        EXPECT_GT(own.r + own.g + own.b, 0.1f) << "the cube is drawn, shading " << static_cast<int>(s);
    }
    engine.setRenderDevice(device.get());
}

TEST_F(GlFixture, ProgramsMadeAfterTheShaderCompilerRestedDrawAsTheFirstOnes) {
    std::string error;
    auto other = gl::createOffscreenRenderer(kW, kH, &error);
    ASSERT_TRUE(other) << error;
    basicScene();
    auto& obj = cube({0.8f, 0.6f, 0.3f, 1}, Shading::Flat);
    obj.transform().setRotation(glm::quat(Vec3{0.4f, 0.6f, 0.1f}));
    auto& material = *obj.getComponent<MeshRenderer>()->material;
    auto centre = [&](RenderDevice& d) {
        engine.setRenderDevice(&d);
        engine.frame(1.0f / 60, input);
        return d.readPixels()->pixel(kW / 2, kH / 2);
    };
    // Long enough without a new program for the compiler to let go of its built-in functions (a second's
    // frames). A software renderer made every shading kind's program for such a scene at start; a textured
    // surface needs new programs, drawn as by a renderer that never rested.
    for (int i = 0; i < 90; ++i)
        centre(*device);
    const int programs = gl().stats().programs;
    if (gl().softwareRenderer()) {
        for (Shading s : {Shading::Metal, Shading::Wood, Shading::Glow, Shading::Unlit, Shading::Gem}) {
            material.shading = s;
            centre(*device);
        }
        EXPECT_EQ(gl().stats().programs, programs) << "made at start";
    }
    auto tex = std::make_shared<Texture2D>(2, 2);
    for (int i = 0; i < 4; ++i)
        tex->setPixel(i % 2, i / 2, {0.9f, 0.8f, 0.7f + 0.1f * (i % 2), 1});
    material.texture = tex;
    for (Shading s : {Shading::Wood, Shading::Gem}) {
        material.shading = s;
        const Color rested = centre(*device), fresh = centre(*other);
        EXPECT_TRUE(near(rested, fresh, 1.0f / 255)) << "shading " << static_cast<int>(s);
        EXPECT_GT(rested.r, 0.1f);
    }
    EXPECT_GT(gl().stats().programs, programs);
    engine.setRenderDevice(device.get());
}

TEST_F(GlFixture, MotionBlurSmearsTheTurnOfMeshesThatTurnWithIt) {
    basicScene();
    camera->allowHDR = false;
    // A holder turning about its z axis; on it a red bar that turns with it and a blue square kept still
    // (turned back every frame, as a spinner's thumb caps are).
    auto& holder = GameObject::create("Holder");
    auto& blur = holder.addComponent<MotionBlur>();
    auto& bar = cube({1, 0, 0, 1}, Shading::Unlit);
    bar.transform().setParent(&holder.transform(), false);
    bar.transform().setLocalScale({1.6f, 0.25f, 0.1f});
    bar.transform().setLocalPosition({0.8f, 0, 0}); // from the axis to the right
    auto& still = cube({0, 0, 1, 1}, Shading::Unlit);
    still.transform().setParent(&holder.transform(), false);
    still.transform().setLocalScale({0.3f, 0.3f, 0.3f});
    still.transform().setLocalPosition({0, 0, 0.2f});
    auto pixelAt = [&](const Texture2D& px, Vec3 world) {
        Vec4 p = camera->projectionMatrix() * camera->viewMatrix() * Vec4(world, 1);
        return px.pixel(static_cast<int>((p.x / p.w * 0.5f + 0.5f) * kW),
                        static_cast<int>((p.y / p.w * 0.5f + 0.5f) * kH));
    };
    auto turn = [&](float degrees, float period) {
        holder.transform().rotate({0, 0, degrees}, Space::Self);
        still.transform().rotate({0, 0, -degrees}, Space::Self);
        blur.degrees = degrees;
        blur.period = period;
        return frame();
    };
    turn(0, 120); // a first pose to turn from
    // 90 degrees counter-clockwise (a shape that repeats every 120): the bar now points up; the quarter
    // it swept shows a fading red.
    auto px = turn(90, 120);
    ASSERT_TRUE(px);
    save(*px, "motion_blur");
    // Its two copies stand a third and two thirds of the way: at 30 and 60 degrees.
    const Vec3 swept{1.2f * std::cos(glm::radians(60.0f)), 1.2f * std::sin(glm::radians(60.0f)), 0};
    Color smear = pixelAt(*px, swept);
    EXPECT_GT(smear.r, background.r + 0.1f) << "red smear where the bar passed";
    EXPECT_TRUE(near(pixelAt(*px, {0, 1.2f, 0}), {1, 0, 0, 1})) << "the bar itself, unchanged";
    EXPECT_TRUE(near(pixelAt(*px, {-0.85f, -0.85f, 0}), background)) << "nothing where it never went";
    EXPECT_TRUE(near(pixelAt(*px, {0, 0, 0}), {0, 0, 1, 1})) << "the still square stays sharp";

    // A turn of several periods smears over one period only: at 100 degrees a period, the bar's
    // smear reaches back 100 degrees from where it stands (its copies at 33 and 67 degrees), not round
    // the whole circle.
    px = turn(370, 100); // ends at 90 + 370 = 460, that is 100 degrees
    const float a = glm::radians(66.7f);
    EXPECT_GT(pixelAt(*px, {1.2f * std::cos(a), 1.2f * std::sin(a), 0}).r, background.r + 0.1f)
        << "within the last period";
    EXPECT_TRUE(near(pixelAt(*px, {1.2f, -0.3f, 0}), background)) << "beyond the last period";
    const int smearedDraws = gl().stats().drawCalls;

    // Turns under a third of the period stay sharp, and without the component nothing is smeared.
    turn(35, 120);
    const int sharpDraws = gl().stats().drawCalls;
    EXPECT_LT(sharpDraws, smearedDraws) << "no copies drawn for a slow turn";
    // The thresholds and the number of copies are the blur's own: under a lower share of the period the
    // same turn smears, and more copies are more draws. (Three turns of a whole circle in all.)
    blur.minPeriodFraction = 0.25f;
    turn(35, 120);
    const int twoCopies = gl().stats().drawCalls;
    EXPECT_GT(twoCopies, sharpDraws) << "35 degrees is over a quarter of 120";
    blur.copies = 4;
    turn(35, 120);
    EXPECT_GT(gl().stats().drawCalls, twoCopies);
    blur.minDegrees = 400;
    turn(290, 120);
    EXPECT_EQ(gl().stats().drawCalls, sharpDraws) << "every turn under minDegrees stays sharp";
    blur.setEnabled(false);
    px = turn(90, 120);
    EXPECT_EQ(gl().stats().drawCalls, sharpDraws);
    // The bar now stands at 225 degrees (90 + 370 + 35 + 360 + 90); smeared, a copy would stand at 165.
    const float b = glm::radians(165.0f);
    EXPECT_TRUE(near(pixelAt(*px, {1.2f * std::cos(b), 1.2f * std::sin(b), 0}), background))
        << "no smear without a motion blur";
}

TEST_F(GlFixture, MotionBlurCopiesDrawTheCoarsestVersionOfTheirMesh) {
    basicScene();
    camera->allowHDR = false;
    auto& holder = GameObject::create("Holder");
    auto& blur = holder.addComponent<MotionBlur>();
    blur.period = 120; // 90 degrees a frame smears
    // A bar reaching far past the frame: large on the screen, where meshes draw their fine version.
    auto& bar = cube({1, 0, 0, 1}, Shading::Unlit);
    bar.transform().setParent(&holder.transform(), false);
    bar.transform().setLocalScale({10, 0.25f, 0.1f});
    bar.transform().setLocalPosition({5, 0, 0});
    // A coarse version as fine as the mesh, and below it one of two triangles.
    auto fine = std::make_shared<Mesh>(*cubeMesh());
    fine->lowDetail = std::make_shared<Mesh>(*fine);
    auto coarsest = std::make_shared<Mesh>(*cubeMesh());
    coarsest->indices.resize(6);
    bar.getComponent<MeshFilter>()->mesh = fine;
    auto smearedTriangles = [&] {
        holder.transform().setLocalEulerAngles({0, 0, 0});
        blur.degrees = 0;
        frame();
        holder.transform().setLocalEulerAngles({0, 0, 90});
        blur.degrees = 90;
        EXPECT_TRUE(frame());
        return gl().stats().triangles;
    };
    const auto withCoarse = smearedTriangles();
    fine->lowDetail->lowDetail = coarsest;
    const auto withCoarsest = smearedTriangles();
    const auto triangles = static_cast<long long>(fine->indices.size() / 3);
    EXPECT_EQ(withCoarse - withCoarsest, blur.copies * (triangles - 2)) << "each copy two triangles";
    // A chain that comes round again ends where a version has no fewer triangles than the one before.
    coarsest->lowDetail = fine->lowDetail;
    EXPECT_EQ(smearedTriangles(), withCoarsest);
    coarsest->lowDetail.reset(); // the meshes' own cycle, which would keep them
}

TEST_F(GlFixture, MultisamplingSmoothsEdgesOnTheScreenAndInHdr) {
    basicScene();
    camera->background = {0, 0, 0, 1};
    auto& c = cube({0.7f, 0.7f, 0.7f, 1}, Shading::Unlit, {0, 0, 0}, 1.5f); // below the tone map's shoulder
    c.transform().setEulerAngles({0, 0, 17});                               // slanted edges
    auto partial = [](const Texture2D& px) {
        int n = 0;
        for (int y = 0; y < px.height(); ++y)
            for (int x = 0; x < px.width(); ++x)
                if (float r = px.pixel(x, y).r; r > 0.1f && r < 0.6f) ++n;
        return n;
    };
    EXPECT_EQ(gl().samples(), 0) << "a software renderer starts without multisampling";
    int hard = partial(*frame());
    EXPECT_EQ(hard, 0);
    gl().setSamples(4);
    ASSERT_EQ(gl().samples(), 4);
    for (bool hdr : {false, true}) {
        camera->allowHDR = hdr;
        auto px = frame();
        save(*px, hdr ? "msaa_hdr" : "msaa");
        EXPECT_GT(partial(*px), 40) << (hdr ? "HDR" : "LDR") << ": edge pixels between grey and black";
        EXPECT_TRUE(near(px->pixel(kW / 2, kH / 2), {0.7f, 0.7f, 0.7f, 1}));
        EXPECT_TRUE(near(px->pixel(2, 2), {0, 0, 0, 1}));
    }
}

TEST(GlContexts, OffscreenRenderersSurviveSdlShuttingDownBetweenThem) {
    std::string error;
#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps a little memory for the driver that SDL_Quit unloads; it is Mesa's, not ours.
    __lsan_disable();
#endif
    auto first = gl::createOffscreenRenderer(8, 8, &error);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (!first) GTEST_SKIP() << "no OpenGL context: " << error;
    first.reset();
    SDL_Quit(); // as the window app does when it closes
    auto second = gl::createOffscreenRenderer(8, 8, &error);
    ASSERT_NE(second, nullptr) << error;
    Engine engine;
    engine.setScreenSize(8, 8);
    engine.setRenderDevice(second.get());
    GameObject::create("Camera").addComponent<Camera>().background = {0, 0, 1, 1};
    engine.frame(1.0f / 60, InputState{});
    EXPECT_TRUE(near(second->readPixels()->pixel(4, 4), {0, 0, 1, 1}));
    engine.setRenderDevice(nullptr);
}
