// Button theme colours and the two-colour gradient effect on UI graphics.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/ui.h"
#include "presentation/MyButton.h"
#include "presentation/MyGradientFont.h"

namespace {

/// Sets its image red during every frame step, as game code might.
class RedDuringTheFrame : public tv::Component {
protected:
    void update() override {
        if (auto* image = gameObject().getComponent<tv::Image>()) image->color = {1, 0, 0, 1};
    }
};

// Four buttons cover the cases the theme tells apart: a plain image, a translucent image, a
// translucent button with only a text, and an image kept in daylight. The pointers stay null until
// the scene builder runs inside loadSceneNow(), and the objects belong to the scene, not to the
// fixture.
struct ButtonScene : ::testing::Test {
    tv::Engine engine;
    tv::InputState input;
    MyGameManager* manager = nullptr;
    tv::GameObject *opaque = nullptr, *translucent = nullptr, *label = nullptr, *alwaysDay = nullptr;

    // The starting colours differ from every day or night colour the tests expect, so a match
    // shows that the theme wrote the colour and did not merely leave it alone.
    static tv::GameObject& makeButton(const char* name, bool withImage, bool withText) {
        auto& g = tv::GameObject::create(name);
        if (withImage) g.addComponent<tv::Image>().color = {0.2f, 0.3f, 0.4f, 1};
        if (withText) g.addComponent<tv::Text>().color = {0.1f, 0.9f, 0.1f, 1};
        g.addComponent<tv::Button>();
        return g;
    }

    void SetUp() override {
        engine.registerScene("Buttons", [this] {
            manager = &tv::GameObject::create("Manager").addComponent<MyGameManager>();
            manager->myColor_DarkMode = {0.4f, 0.4f, 0.5f, 1};
            opaque = &makeButton("Opaque", true, false);
            opaque->addComponent<MyButton>();
            opaque->addComponent<RedDuringTheFrame>();
            translucent = &makeButton("Translucent", true, false);
            translucent->addComponent<MyButton>().myIsTranslucent = true;
            label = &makeButton("Label", false, true);
            label->addComponent<MyButton>().myIsTranslucent = true;
            alwaysDay = &makeButton("AlwaysDay", true, false);
            alwaysDay->addComponent<MyButton>().myDarkModeDisabled = true;
        });
        engine.loadSceneNow("Buttons");
        // The components need a frame to apply the theme before a test reads any colours.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(1.0f / 60, input);
    }
    // The object must have an image: `label` has none, so its colour has to be read through
    // text().
    static tv::Color image(tv::GameObject* g) { return g->getComponent<tv::Image>()->color; }
    static tv::Color text(tv::GameObject* g) { return g->getComponent<tv::Text>()->color; }
};

// The texture coordinates are a tenth of the position, so they differ between corners and a mix-up
// would show. The default colour has three unequal channels, which no grey from the black-to-white
// gradient can match.
tv::UIVertex vertex(float x, float y, tv::Color c = {0.3f, 0.6f, 0.9f, 1}) {
    return {{x, y}, {x / 10, y / 10}, c};
}

/// Two glyph quads of a one-line text, 10 units tall, the second a little lower (a descender).
tv::UIMesh oneLine() {
    // Each quad lists its corners as bottom left, top left, top right, bottom right. Together the
    // quads span x 0 to 18 and y -2 to 10, and the fractions expected below are taken over these
    // spans of 18 and 12.
    tv::UIMesh m;
    m.vertices = {vertex(0, 0),   vertex(0, 10), vertex(8, 10), vertex(8, 0),
                  vertex(10, -2), vertex(10, 8), vertex(18, 8), vertex(18, -2)};
    m.indices = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    return m;
}

// Rounds to the nearest step, so a channel stored as 42 / 255 reads back as 42 even if the float
// falls slightly short. Any truncation the tests see therefore comes from the gradient itself.
int byte(float channel) {
    return static_cast<int>(std::lround(channel * 255));
}

// Whole channels from 0 to 255 can be compared exactly, where floats would need a tolerance.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
Rgba rgba(const tv::UIVertex& v) {
    return {byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)};
}
// GoogleTest finds this operator through the namespace of Rgba and uses it to print the colours
// when a comparison fails.
std::ostream& operator<<(std::ostream& o, const Rgba& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// The text and the gradient share one object; the gradient reaches the mesh only through the
// text's meshEffect hook, which drawn() calls directly without rendering.
struct GradientScene : ::testing::Test {
    tv::Engine engine;
    tv::InputState input;
    MyGradientFont* gradient = nullptr;
    tv::Text* text = nullptr;

    void SetUp() override {
        engine.registerScene("Gradient", [this] {
            auto& g = tv::GameObject::create("Title");
            text = &g.addComponent<tv::Text>();
            gradient = &g.addComponent<MyGradientFont>();
        });
        engine.loadSceneNow("Gradient");
        engine.frame(1.0f / 60, input);
    }
    /// The mesh as the renderer hands it to the text's effect hook.
    tv::UIMesh drawn(tv::UIMesh m) {
        // The expectation records a missing hook but lets the test run on, so the call needs its
        // own check. The mesh is a by-value copy, which leaves the caller's mesh unchanged for
        // comparison.
        EXPECT_TRUE(text->meshEffect);
        if (text->meshEffect) text->meshEffect(m);
        return m;
    }
};

} // namespace

TEST_F(ButtonScene, DayColoursAreWhiteOrHalfWhiteAndWinOverTheFrame) {
    EXPECT_EQ(image(opaque), tv::Color::white()); // set red during the frame, white after it
    EXPECT_EQ(image(translucent), (tv::Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(text(label), (tv::Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(image(alwaysDay), tv::Color::white());
}

TEST_F(ButtonScene, NightTintsImagesAndLeavesTextsButNotTheOnesKeptInDaylight) {
    // Setting the flag recolours nothing by itself; the buttons pick it up in the next frame.
    manager->myDarkMode = true;
    frames(1);
    EXPECT_EQ(image(opaque), manager->myColor_DarkMode);
    // The night colour replaces the alpha too: the half-transparent button becomes opaque at
    // night, and its 0.5 has to come back with the day below.
    EXPECT_EQ(image(translucent), manager->myColor_DarkMode);
    EXPECT_EQ(text(label), (tv::Color{1, 1, 1, 0.5f})); // keeps its colour
    EXPECT_EQ(image(alwaysDay), tv::Color::white());

    manager->myDarkMode = false;
    frames(1);
    EXPECT_EQ(image(translucent), (tv::Color{1, 1, 1, 0.5f}));
}

TEST_F(ButtonScene, PressedAndDisabledTintsAreFixedAndTheRestOfTheBlockKept) {
    // A reference to the live component, so the checks see what the frame wrote, while `block`
    // keeps the values that were put in.
    tv::Button& button = *translucent->getComponent<tv::Button>();
    tv::ColorBlock block;
    block.normal = {0.9f, 0.8f, 0.7f, 1};
    block.highlighted = {0.6f, 0.5f, 0.4f, 1};
    // Black and clear are both far from the 0.75 grey expected afterwards, so neither tint can
    // pass by being left as it was.
    block.pressed = {0, 0, 0, 1};
    block.disabled = {0, 0, 0, 0};
    block.colorMultiplier = 2;
    block.fadeDuration = 0.3f;
    button.colors = block;
    frames(1);
    EXPECT_EQ(button.colors.pressed, (tv::Color{0.75f, 0.75f, 0.75f, 1}));
    EXPECT_EQ(button.colors.disabled, (tv::Color{0.75f, 0.75f, 0.75f, 1}));
    EXPECT_EQ(button.colors.normal, block.normal);
    EXPECT_EQ(button.colors.highlighted, block.highlighted);
    EXPECT_FLOAT_EQ(button.colors.colorMultiplier, 2);
    EXPECT_FLOAT_EQ(button.colors.fadeDuration, 0.3f);
}

TEST_F(GradientScene, VerticalRunsFromTheEndColourAtTheBottomToTheStartColourAtTheTop) {
    const tv::UIMesh before = oneLine();
    const tv::UIMesh m = drawn(before);
    // Stops the test on a mismatch, because the loop indexes both meshes by the same number.
    ASSERT_EQ(m.vertices.size(), before.vertices.size());
    EXPECT_EQ(m.indices, before.indices);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        EXPECT_EQ(m.vertices[i].position, before.vertices[i].position);
        EXPECT_EQ(m.vertices[i].uv, before.vertices[i].uv);
    }
    EXPECT_EQ(rgba(m.vertices[7]), (Rgba{0, 0, 0, 255}));       // y -2, the bottom
    EXPECT_EQ(rgba(m.vertices[1]), (Rgba{255, 255, 255, 255})); // y 10, the top
    // 2 / 12 of 255 is 42.5, which rounding would turn into 43, so the value 42 pins down the
    // truncation.
    EXPECT_EQ(rgba(m.vertices[0]), (Rgba{42, 42, 42, 255}));    // y 0: 2/12 of the way, truncated
}

TEST_F(GradientScene, OffsetPushesTheGradientTowardTheEndColour) {
    gradient->Offset = 0.5f;
    const tv::UIMesh m = drawn(oneLine());
    for (const tv::UIVertex& v : m.vertices) {
        // The offset is subtracted from the height fraction. At y 4 the fraction is (4 + 2) / 12 =
        // 0.5, which 0.5 brings to 0; the vertices at 0 and -2 would fall below 0 and stay at the
        // end colour. The top keeps 1 - 0.5, and half of 255 truncates to 127.
        if (v.position.y <= 4) {
            EXPECT_EQ(rgba(v), (Rgba{0, 0, 0, 255})) << v.position.y; // lower half
        }
    }
    EXPECT_EQ(rgba(m.vertices[1]), (Rgba{127, 127, 127, 255})); // the top is grey
}

TEST_F(GradientScene, HorizontalRunsFromTheLeftAndUsesTheSceneColours) {
    gradient->GradientType = MyGradientFont::Type::Horizontal;
    gradient->StartColor = {200, 100, 0, 255};
    // The alphas differ as well, so the test also covers blending of transparency.
    gradient->EndColor = {0, 100, 200, 55};
    const tv::UIMesh m = drawn(oneLine());
    EXPECT_EQ(rgba(m.vertices[0]), (Rgba{0, 100, 200, 55}));   // x 0
    EXPECT_EQ(rgba(m.vertices[6]), (Rgba{200, 100, 0, 255}));  // x 18
    // With t = 10 / 18, red is 200 t = 111.1, green stays 100, blue is 200 (1 - t) = 88.9 and
    // alpha is 55 + 200 t = 166.1, each cut to a whole number.
    EXPECT_EQ(rgba(m.vertices[4]), (Rgba{111, 100, 88, 166})); // x 10: 5/9 of the way
}

TEST_F(GradientScene, FlatSpanEmptyMeshAndDisabledEffect) {
    // Every vertex on one line across the axis: all take the start colour.
    tv::UIMesh flat;
    // The lowest and highest y are equal, so the span is 0 and a plain division by it would give
    // no usable fraction.
    flat.vertices = {vertex(0, 3), vertex(5, 3), vertex(9, 3)};
    for (const tv::UIVertex& v : drawn(flat).vertices)
        EXPECT_EQ(rgba(v), (Rgba{255, 255, 255, 255}));

    // With no vertices there is no minimum or maximum to start from; the effect has to leave the
    // mesh empty.
    EXPECT_TRUE(drawn(tv::UIMesh{}).vertices.empty());

    // No frame runs after this, and drawn() still expects the hook to be set, so the effect must
    // look at its enabled state when it is called.
    gradient->setEnabled(false);
    const tv::UIMesh m = drawn(oneLine());
    for (const tv::UIVertex& v : m.vertices)
        EXPECT_EQ(v.color, (tv::Color{0.3f, 0.6f, 0.9f, 1}));
}
