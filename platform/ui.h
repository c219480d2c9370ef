// The user interface model: a canvas scaled from a 768 x 1024 reference, rectangles with anchors and
// pivots, images, texts with <size=N> markup, buttons, sliders, horizontal scroll views, the event
// system's hit test and pointer callbacks, a mesh-effect hook, and immediate-mode texture drawing.
//
// Coordinates: canvas units, origin at the canvas centre, y up. A canvas maps to the screen with its
// scale factor; its object's transform places it in the UI camera's world.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tv {

class Camera;
class RectTransform;

/// An ordered list of handlers; calling it calls each in the order added.
template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    void add(Handler h) { handlers_.push_back(std::move(h)); }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    size_t size() const { return handlers_.size(); }
    void invoke(Args... args) const {
        auto copy = handlers_; // handlers may add handlers
        for (auto& h : copy)
            h(args...);
    }

private:
    std::vector<Handler> handlers_;
};

/// The root of a user interface. Its rectangle is the screen in canvas units.
class Canvas : public Component {
public:
    Vec2 referenceResolution{768, 1024};
    /// 0 scales with the width, 1 with the height, between blends them (logarithmically).
    float matchWidthOrHeight = 0.5f;
    /// Camera that draws this canvas; it is placed and sized to show exactly the canvas.
    Ref<Camera> worldCamera;
    /// Canvases draw in increasing order.
    int sortingOrder = 0;
    /// The player's interface scale on top of the screen's (1 = 100 %): everything in the canvas shows
    /// this much larger, and the canvas holds that much fewer units.
    float userScale = 1;

    /// Screen pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    /// The canvas size in canvas units.
    Vec2 size() const;
    /// Screen pixel to canvas-local point (canvas centre is the origin) and back.
    Vec2 screenToCanvas(const Vec2& screen) const;
    Vec2 canvasToScreen(const Vec2& canvasPoint) const;
    /// World point (UI camera space) to screen pixel.
    Vec2 worldToScreen(const Vec3& world) const;

    std::unique_ptr<Component> clone() const override { return std::make_unique<Canvas>(*this); }
    void remapReferences(const CloneMap& m) override { m.apply(worldCamera); }

protected:
    void awake() override;

private:
    struct Scale {
        float width = -1, height = -1;
        Vec2 reference{0, 0};
        float match = 0, user = 1, factor = 1;
    };
    mutable Scale scale_; // the last scale factor and what it was worked out from
};

/// A rectangle laid out in its parent rectangle. The transform's local position is the anchored
/// position: the pivot's offset from the anchor reference point.
class RectTransform : public Component {
public:
    /// The anchor box's corners as fractions of the parent rectangle (0 to 1; default its middle).
    const Vec2& anchorMin() const { return anchorMin_; }
    const Vec2& anchorMax() const { return anchorMax_; }
    void setAnchorMin(const Vec2& v) { change(anchorMin_, v); }
    void setAnchorMax(const Vec2& v) { change(anchorMax_, v); }
    /// The point the rectangle is placed and scaled by, as a fraction of its own size (default middle).
    const Vec2& pivot() const { return pivot_; }
    void setPivot(const Vec2& v) { change(pivot_, v); }
    /// Size beyond the anchor box (the size itself when both anchors coincide), canvas units.
    const Vec2& sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(const Vec2& v) { change(sizeDelta_, v); }
    /// Changes whenever an anchor, pivot or size delta of any rectangle changes value, so the layout
    /// can tell that a pass would give what the last one gave.
    static std::uint64_t changes() { return changes_; }

    Vec2 anchoredPosition() const;
    void setAnchoredPosition(const Vec2& p);
    /// Size in local units after layout.
    Vec2 size() const;
    /// Lower-left corner relative to the pivot, in local units.
    Vec2 rectMin() const;
    /// Screen rectangle (x, y, width, height) in pixels, after layout; zero when not under a canvas.
    Vec4 screenRect() const;
    /// The four corners in world space: bottom-left, top-left, top-right, bottom-right.
    void worldCorners(Vec3 out[4]) const;
    /// Canvas this rectangle is under, or nullptr.
    Canvas* canvas() const;
    /// Updates this rectangle's layout offset from its parent's size (done every frame by the engine).
    void layout();

    /// Convenience: anchors and pivot set to one point, with a size.
    void setAnchored(const Vec2& anchor, const Vec2& size, const Vec2& position = {0, 0});
    /// Convenience: stretch to fill the parent with insets (left, bottom, right, top).
    void setStretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    std::unique_ptr<Component> clone() const override { return std::make_unique<RectTransform>(*this); }

private:
    void change(Vec2& field, const Vec2& v) {
        if (field == v) return;
        field = v;
        ++changes_;
    }
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    static inline std::uint64_t changes_ = 1;
};

/// One vertex of a UI graphic's mesh, in local units.
struct UIVertex {
    Vec2 position;
    Vec2 uv;
    Color color;
};
/// A UI graphic's triangles, handed to mesh effects before drawing.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<std::uint32_t> indices;
};

/// Anything drawn in a canvas; a raycast target takes part in the hit test.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    /// Changes the graphic's mesh before it is drawn (gradients, skew...). Called by the renderer.
    std::function<void(UIMesh&)> meshEffect;
    /// Tint applied by a button's colour block (multiplied with `color`).
    Color tint = Color::white();
    /// Colour with the tint applied.
    Color drawColor() const { return color * tint; }
};

enum class ImageType { Simple, Sliced };

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    /// Shown instead of `sprite` when set.
    std::shared_ptr<Sprite> overrideSprite;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;
    /// Picture that is drawn: the override when set, else the sprite (nullptr: a plain rectangle).
    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    std::unique_ptr<Component> clone() const override { return std::make_unique<Image>(*this); }
};

/// Shows a picture of a 3D object: a render texture drawn in the canvas.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    std::unique_ptr<Component> clone() const override { return std::make_unique<RawImage>(*this); }
};

/// A font by family name (found through fontconfig).
struct Font {
    std::string family = "DejaVu Sans";
    bool bold = false;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// Outside text (a player's name, a stored design's name, a path) made safe to put into a text's markup:
/// every '<' becomes `<lt>`, which a text draws as '<', so nothing in it reads as a tag.
std::string escapeMarkup(std::string_view plain);

/// Text with line breaks and <size=N>...</size> markup (and <lt> for a literal '<'), in a rectangle.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    std::shared_ptr<Font> font;
    /// Height of a line's letters in canvas units.
    int fontSize = 32;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1;
    /// Lines break between words to fit the rectangle's width; false keeps each line whole, and a long
    /// one runs past the rectangle's side.
    bool wrap = true;
    /// Drop shadow (alpha 0: none) and its offset in canvas units.
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowDistance{2, -2};
    /// A plate behind the letters (alpha 0: none), reaching `backgroundPadding` canvas units past them.
    Color backgroundColor{0, 0, 0, 0};
    float backgroundPadding = 6;
    /// The text without markup, as a reader sees it.
    std::string plainText() const;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Text>(*this); }
};

/// Tints of a control's states.
struct ColorBlock {
    Color normal = Color::white();
    Color highlighted{0.96f, 0.96f, 0.96f, 1};
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

/// Pointer event data passed to handlers.
struct PointerEvent {
    Vec2 position;      ///< screen pixels
    Vec2 delta;         ///< motion since the last event
    Vec2 pressPosition; ///< where the press began
    int pointerId = 0;  ///< -1 the left mouse button, >= 0 a finger
};

/// Components that want pointer callbacks from the event system derive from this as well.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    /// A press moved past the drag threshold: dragging begins on the nearest object with handlers.
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
    /// Whether this component takes drags (begin/drag/end are sent only to those that do).
    virtual bool handlesDrag() const { return false; }
    /// Whether this component takes presses and clicks.
    virtual bool handlesPress() const { return false; }
};

/// Base of controls with interactable state and colour tints of a target graphic.
class Selectable : public Component, public PointerHandler {
public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool i) { interactable_ = i; }
    ColorBlock colors;
    Ref<Graphic> targetGraphic;
    enum class State { Normal, Highlighted, Pressed, Disabled };
    State state() const;
    bool handlesPress() const override { return true; }
    void onPointerDown(const PointerEvent&) override { pressed_ = true; }
    void onPointerUp(const PointerEvent&) override { pressed_ = false; }
    void remapReferences(const CloneMap& m) override { m.apply(targetGraphic); }

protected:
    void lateUpdate() override;

private:
    bool interactable_ = true;
    bool pressed_ = false;
    Color current_ = Color::white();
};

class Button : public Selectable {
public:
    /// Called on a click (press and release on the button while interactable).
    Event<> onClick;
    /// Binds the click to a named operation of a component (kept as a checked reference).
    void bind(Component& target, const std::string& operation);
    /// Operations bound through `bind`, as (component, name).
    const std::vector<std::pair<Ref<Component>, std::string>>& bindings() const { return bindings_; }
    /// Clicks as the event system does: runs onClick if interactable and active.
    void click();
    /// A tap clicks only while the button's centre is on the screen: a button still sliding in (or
    /// laid out past an edge) shows a sliver that a tap meant for something else would otherwise catch.
    void onPointerClick(const PointerEvent&) override;
    /// The centre of the button's rectangle lies on the screen (true without a rectangle).
    bool centreIsOnScreen() const;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Button>(*this); }

private:
    std::vector<std::pair<Ref<Component>, std::string>> bindings_;
};

/// A horizontal slider: dragging or pressing on it sets the value.
class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    float value() const { return value_; }
    /// Sets the value (limited to the range) and reports a change.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    Event<float> onValueChanged;
    /// The handle that moves along the slider, and the fill that grows with the value.
    Ref<RectTransform> handleRect;
    Ref<RectTransform> fillRect;
    void bind(Component& target, const std::string& operation);
    bool handlesDrag() const override { return true; }
    void onPointerDown(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent&) override {}
    void onDrag(const PointerEvent& e) override;
    std::unique_ptr<Component> clone() const override { return std::make_unique<Slider>(*this); }
    void remapReferences(const CloneMap& m) override {
        Selectable::remapReferences(m);
        m.apply(handleRect);
        m.apply(fillRect);
    }

protected:
    void lateUpdate() override;

private:
    void setFromScreen(const Vec2& screen);
    float value_ = 0;
};

enum class MovementType { Unrestricted, Elastic, Clamped };

/// A scroll view: the content moves under the finger, keeps moving with inertia and slows by the
/// deceleration rate, and springs back inside its bounds (elastic).
class ScrollRect : public Component, public PointerHandler {
public:
    Ref<RectTransform> content;
    /// The visible window (defaults to this object's rectangle).
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = false;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    /// Fraction of the velocity kept per second.
    float decelerationRate = 0.135f;

    /// Content velocity in canvas units per second.
    Vec2 velocity() const { return velocity_; }
    void setVelocity(const Vec2& v) { velocity_ = v; }
    /// 0 shows the left end of the content, 1 the right end.
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);
    /// Called whenever the content's position changes (with the normalized position).
    Event<Vec2> onValueChanged;
    bool dragging() const { return dragging_; }

    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void remapReferences(const CloneMap& m) override {
        m.apply(content);
        m.apply(viewport);
    }

protected:
    void lateUpdate() override;

private:
    void setContentX(float x);
    Vec2 velocity_{0, 0};
    bool dragging_ = false;
    Vec2 pointerStart_{0, 0};
    Vec3 contentStart_{0, 0, 0};
    Vec3 prevPosition_{0, 0, 0};
};

/// Clips the drawing of its children to its rectangle.
class RectMask : public Component {
public:
    std::unique_ptr<Component> clone() const override { return std::make_unique<RectMask>(*this); }
};

/// The event system: hit test and pointer routing.
namespace ui {
/// Raycast targets under a screen point, front-most first (only active, enabled graphics under an
/// active canvas, inside any masks).
std::vector<GameObject*> raycastAll(const Vec2& screen);
/// The front-most raycast target under a screen point, or nullptr.
GameObject* raycast(const Vec2& screen);
/// Pixels a press must move before it becomes a drag.
constexpr float kDragThreshold = 10;
/// Lays out every rectangle of every canvas (the engine does this every frame; call it after building
/// UI to read positions at once).
void layoutAll();
} // namespace ui

/// Immediate-mode drawing over everything, cleared after every frame.
namespace gui {
/// Draws a texture in a screen rectangle (x, y, width, height in pixels, origin bottom-left).
void drawTexture(const Vec4& screenRect, std::shared_ptr<Texture2D> texture, Color tint = Color::white());
struct DrawItem {
    Vec4 rect;
    std::shared_ptr<Texture2D> texture;
    Color tint;
};
const std::vector<DrawItem>& items();
} // namespace gui

} // namespace tv
