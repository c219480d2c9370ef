// Helpers that build the main scene's user interface, and its procedural pictures.
#include "scene/UiBuild.h"

#include <algorithm>
#include <cmath>

#include "presentation/MyButton.h"
#include "presentation/MyText.h"

namespace torvane::ui {

tv::GameObject& rect(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                     tv::Vec2 position, std::optional<tv::Vec2> pivot) {
    auto& g = tv::GameObject::create(name);
    if (parent) g.transform().setParent(&parent->transform(), false);
    g.setLayer(tv::layers::byName("UI"));
    auto& r = g.addComponent<tv::RectTransform>();
    r.setAnchored(anchor, size, position);
    r.setPivot(pivot.value_or(anchor));
    return g;
}

tv::GameObject& stretch(const std::string& name, tv::GameObject* parent) {
    auto& g = tv::GameObject::create(name);
    if (parent) g.transform().setParent(&parent->transform(), false);
    g.setLayer(tv::layers::byName("UI"));
    g.addComponent<tv::RectTransform>().setStretch();
    return g;
}

tv::Text& text(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
               tv::Vec2 position, int fontSize, bool bold, const SceneContext& ctx,
               tv::TextAnchor alignment) {
    auto& g = rect(name, parent, anchor, size, position, tv::Vec2{0.5f, 0.5f});
    auto& t = g.addComponent<tv::Text>();
    t.fontSize = fontSize;
    t.font = bold ? ctx.fontBold : ctx.font;
    t.alignment = alignment;
    t.color = tv::Color::white();
    auto& style = g.addComponent<MyText>();
    style.myFontIsBold = bold;
    style.myTextHasShadow = true;
    return t;
}

tv::Button& button(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                   tv::Vec2 position, const std::string& label, ButtonLook look, tv::Component& target,
                   const std::string& operation, const SceneContext& ctx, std::optional<icons::Icon> icon) {
    auto& g = rect(name, parent, anchor, size, position, tv::Vec2{0.5f, 0.5f});
    g.setTag("MyUI");
    // The pictures carry the looks' colours; MyButton tints them from the theme (white by day, the
    // translucent looks at half alpha; the dark-mode colour at night).
    auto& image = g.addComponent<tv::Image>();
    switch (look) {
    case ButtonLook::Primary:
        image.sprite = primaryBoxSprite();
        image.type = tv::ImageType::Sliced;
        break;
    case ButtonLook::Secondary:
        image.sprite = secondaryBoxSprite();
        image.type = tv::ImageType::Sliced;
        break;
    case ButtonLook::Round:
        image.sprite = icon ? icons::roundButton(*icon) : roundSprite();
        break;
    }
    auto& b = g.addComponent<tv::Button>();
    b.targetGraphic = &image;
    b.bind(target, operation);
    // A round button's icon picture holds its own faint disc, so it shows as it is.
    g.addComponent<MyButton>().myIsTranslucent =
        look != ButtonLook::Primary && !(icon && look == ButtonLook::Round);

    if (icon && look == ButtonLook::Round) {
        // The icon says what the button does; a small label under the disc names it.
        auto& caption = text(name + " Label", &g, {0.5f, 0}, {size.x + 20, 20}, {0, -12}, 14, true, ctx);
        caption.text = label;
        caption.gameObject().getComponent<MyText>()->myUpdateContinuously = true;
        return b;
    }

    // Round buttons carry one short word; its box may reach past the disc so that it never wraps.
    const int fontSize = look == ButtonLook::Round ? 13 : (look == ButtonLook::Primary ? 30 : 22);
    const tv::Vec2 labelSize = look == ButtonLook::Round ? size + tv::Vec2{30, 0} : size;
    auto& caption = text(name + " Label", &g, {0.5f, 0.5f}, labelSize, {0, 0}, fontSize, true, ctx);
    caption.text = label;
    if (icon) {
        // Icon and label side by side, centred together.
        const float side = size.y * 0.42f, gap = size.y * 0.14f;
        const float labelWidth = 0.66f * static_cast<float>(fontSize) * static_cast<float>(label.size());
        const float left = -(side + gap + labelWidth) / 2;
        auto& picture =
            rect(name + " Icon", &g, {0.5f, 0.5f}, {side, side}, {left + side / 2, 0}, tv::Vec2{0.5f, 0.5f})
                .addComponent<tv::Image>();
        picture.sprite = icons::icon(*icon);
        picture.raycastTarget = false;
        auto* r = caption.gameObject().getComponent<tv::RectTransform>();
        r->setAnchoredPosition({left + side + gap + labelWidth / 2, 0});
    }
    // Labels keep the light text colour at night too, where the buttons darken behind them.
    caption.gameObject().getComponent<MyText>()->myUpdateContinuously = true;
    return b;
}

namespace {

using Shape = float (*)(float x, float y, float w, float h); // signed distance, negative inside

// Colours of the button looks. The translucent looks are drawn at half alpha by day (MyButton), so their
// pictures hold twice the alpha that shows.
constexpr tv::Color kPrimaryLook{1.0f, 0.56f, 0.16f, 1};
constexpr tv::Color kTranslucentLook{1, 1, 1, 0.56f};
// A slate blue that reads on the light and the deep end of the sky alike, under a white label.
constexpr tv::Color kSecondaryLook{0.14f, 0.24f, 0.48f, 1};

std::shared_ptr<tv::Texture2D> paint(const std::string& name, int w, int h, Shape shape,
                                     tv::Color inside = tv::Color::white()) {
    auto tex = std::make_shared<tv::Texture2D>(w, h, [=](tv::Texture2D& pic) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float d = shape(x + 0.5f, y + 0.5f, static_cast<float>(w), static_cast<float>(h));
                const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f); // one pixel of smooth edge
                pic.setPixel(x, y, {inside.r, inside.g, inside.b, inside.a * coverage});
            }
    });
    tex->name = name;
    return tex;
}

std::shared_ptr<tv::Sprite> makeSprite(std::shared_ptr<tv::Texture2D> tex, const std::string& name,
                                       tv::Vec4 border = {0, 0, 0, 0}) {
    auto s = std::make_shared<tv::Sprite>();
    s->texture = std::move(tex);
    s->name = name;
    s->border = border;
    return s;
}

float roundedBox(float x, float y, float w, float h) {
    const float r = 16;
    const float qx = std::abs(x - w / 2) - (w / 2 - r), qy = std::abs(y - h / 2) - (h / 2 - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float roundedFrame(float x, float y, float w, float h) {
    return std::abs(roundedBox(x, y, w, h) + 3.5f) - 3.0f;
}

float disc(float x, float y, float w, float h) {
    const float dx = x - w / 2, dy = y - h / 2;
    return std::sqrt(dx * dx + dy * dy) - (std::min(w, h) / 2 - 1);
}

} // namespace

std::shared_ptr<tv::Sprite> roundedBoxSprite() {
    static auto s = makeSprite(paint("Rounded Box", 64, 64, roundedBox), "Rounded Box", {20, 20, 20, 20});
    return s;
}

std::shared_ptr<tv::Sprite> discSprite() {
    static auto s = makeSprite(paint("Disc", 96, 96, disc), "Disc");
    return s;
}

std::shared_ptr<tv::Sprite> primaryBoxSprite() {
    static auto s =
        makeSprite(paint("Primary Box", 64, 64, roundedBox, kPrimaryLook), "Primary Box", {20, 20, 20, 20});
    return s;
}

std::shared_ptr<tv::Sprite> secondaryBoxSprite() {
    static auto s = makeSprite(paint("Secondary Box", 64, 64, roundedBox, kSecondaryLook), "Secondary Box",
                               {20, 20, 20, 20});
    return s;
}

std::shared_ptr<tv::Sprite> roundSprite() {
    static auto s = makeSprite(paint("Round", 96, 96, disc, kTranslucentLook), "Round");
    return s;
}

std::shared_ptr<tv::Sprite> focusRingSprite() {
    static auto s = makeSprite(paint("Focus Ring", 64, 64, roundedFrame), "Focus Ring", {22, 22, 22, 22});
    return s;
}

} // namespace torvane::ui
