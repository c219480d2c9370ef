// The OpenGL renderer drawing small scenes offscreen: cameras, lights, materials, the canvas, render
// textures, reading the frame, and caches that let go of freed resources. Skipped where no OpenGL
// context can be made.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <png.h>

#include "backend/gl/GlRenderer.h"
#include "backend/gl/Renderer.h"
#include "engine/Engine.h"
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
