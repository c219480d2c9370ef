// The user interface: canvas scaling, rectangle layout, hit test, pointer routing (press, click,
// drag), buttons, sliders, scroll views with inertia, and the immediate-mode list.
#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/UiSystem.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace tv {

// --- Canvas --------------------------------------------------------------------------------------

float Canvas::scaleFactor() const {
    auto& e = Engine::current();
    float w = static_cast<float>(std::max(1, e.screenWidth()));
    float h = static_cast<float>(std::max(1, e.screenHeight()));
    // Asked for by every rectangle's size; worked out again only when what it depends on changed.
    Scale& m = scale_;
    if (m.width == w && m.height == h && m.reference == referenceResolution &&
        m.match == matchWidthOrHeight && m.user == userScale)
        return m.factor;
    float lw = std::log2(w / referenceResolution.x);
    float lh = std::log2(h / referenceResolution.y);
    m = {w,
         h,
         referenceResolution,
         matchWidthOrHeight,
         userScale,
         std::exp2(lw + (lh - lw) * math::clamp01(matchWidthOrHeight)) * std::max(0.1f, userScale)};
    return m.factor;
}

Vec2 Canvas::size() const {
    auto& e = Engine::current();
    float s = scaleFactor();
    return {e.screenWidth() / s, e.screenHeight() / s};
}

// Canvas coordinates start at the centre of the screen, in canvas units. On a 1920 x 1080 screen
// at scale 2, (960, 540) becomes (0, 0) and (1920, 1080) becomes (480, 270). canvasToScreen is the
// exact inverse, so change both together.
Vec2 Canvas::screenToCanvas(const Vec2& p) const {
    auto& e = Engine::current();
    Vec2 half{e.screenWidth() * 0.5f, e.screenHeight() * 0.5f};
    return (p - half) / scaleFactor();
}

Vec2 Canvas::canvasToScreen(const Vec2& c) const {
    auto& e = Engine::current();
    Vec2 half{e.screenWidth() * 0.5f, e.screenHeight() * 0.5f};
    return c * scaleFactor() + half;
}

Vec2 Canvas::worldToScreen(const Vec3& world) const {
    // Going through the canvas's local space makes the result independent of where the canvas
    // stands in the world and how it is turned or scaled; the local depth is dropped.
    Vec3 local = transform().inverseTransformPoint(world);
    return canvasToScreen(Vec2(local));
}

void Canvas::awake() {
    // The layout needs this rectangle: LayoutCache::add stops at an object without one, and
    // children ask it for their parent's size and pivot.
    if (!gameObject().getComponent<RectTransform>()) gameObject().addComponent<RectTransform>();
}

// --- RectTransform -------------------------------------------------------------------------------

Vec2 RectTransform::anchoredPosition() const {
    // The anchored position is the local position itself. What the anchors add is kept apart in
    // the transform's layout offset, so a layout pass never overwrites a position set here.
    return Vec2(transform().localPosition());
}

void RectTransform::setAnchoredPosition(const Vec2& p) {
    Vec3 lp = transform().localPosition();
    transform().setLocalPosition({p.x, p.y, lp.z});
}

// Zero when there is no parent rectangle; anchors then have no effect and a rectangle's size is
// its sizeDelta alone.
static Vec2 parentSize(const RectTransform& r) {
    Transform* p = r.transform().parent();
    if (!p) return {0, 0};
    if (auto* pr = p->gameObject().getComponent<RectTransform>()) return pr->size();
    return {0, 0};
}

static Vec2 parentPivot(const RectTransform& r) {
    Transform* p = r.transform().parent();
    if (p)
        if (auto* pr = p->gameObject().getComponent<RectTransform>()) return pr->pivot();
    return {0.5f, 0.5f};
}

Vec2 RectTransform::size() const {
    if (auto* c = gameObject().getComponent<Canvas>()) return c->size();
    Vec2 ps = parentSize(*this);
    return (anchorMax_ - anchorMin_) * ps + sizeDelta_;
}

Vec2 RectTransform::rectMin() const {
    return -pivot_ * size();
}

void RectTransform::layout() {
    if (gameObject().getComponent<Canvas>()) {
        setPivot({0.5f, 0.5f});
        transform().setLayoutOffset({0, 0, 0});
        return;
    }
    Vec2 ps = parentSize(*this);
    Vec2 pp = parentPivot(*this);
    Vec2 aMin = (anchorMin_ - pp) * ps;
    Vec2 aMax = (anchorMax_ - pp) * ps;
    Vec2 ref = aMin + (aMax - aMin) * pivot_;
    transform().setLayoutOffset({ref.x, ref.y, 0});
}

void RectTransform::worldCorners(Vec3 out[4]) const {
    Vec2 mn = rectMin(), sz = size();
    // Corner order is bottom left, top left, top right, bottom right, with y pointing up.
    Vec2 c[4] = {mn, {mn.x, mn.y + sz.y}, mn + sz, {mn.x + sz.x, mn.y}};
    Mat4 m = transform().localToWorldMatrix();
    for (int i = 0; i < 4; ++i)
        out[i] = Vec3(m * Vec4(c[i], 0, 1));
}

Canvas* RectTransform::canvas() const {
    return gameObject().getComponentInParent<Canvas>();
}

// The upright box around the four projected corners, as x, y, width and height in pixels. A
// rotated rectangle therefore reports, and is hit in, a larger area than it covers. Without a
// canvas the result is all zero.
Vec4 RectTransform::screenRect() const {
    Canvas* cv = canvas();
    if (!cv) return {0, 0, 0, 0};
    Vec3 w[4];
    worldCorners(w);
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (auto& p : w) {
        Vec2 s = cv->worldToScreen(p);
        mn = glm::min(mn, s);
        mx = glm::max(mx, s);
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

void RectTransform::setAnchored(const Vec2& anchor, const Vec2& sz, const Vec2& position) {
    setAnchorMin(anchor);
    setAnchorMax(anchor);
    setPivot(anchor);
    setSizeDelta(sz);
    setAnchoredPosition(position);
}

void RectTransform::setStretch(float left, float bottom, float right, float top) {
    setAnchorMin({0, 0});
    setAnchorMax({1, 1});
    setPivot({0.5f, 0.5f});
    setSizeDelta({-(left + right), -(bottom + top)});
    setAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

// --- Text ----------------------------------------------------------------------------------------

std::string escapeMarkup(std::string_view plain) {
    std::string out;
    // Only a lower bound: each escaped bracket adds three more characters.
    out.reserve(plain.size());
    for (char c : plain) {
        if (c == '<')
            out += "<lt>";
        else
            out += c;
    }
    return out;
}

std::string Text::plainText() const {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // Tested before the other tags, and the bracket it yields is not scanned again, so escaped
        // text that looks like a tag comes out as plain text. This makes plainText undo
        // escapeMarkup.
        if (text.compare(i, 4, "<lt>") == 0) {
            out += '<';
            i += 4;
            continue;
        }
        if (text[i] == '<') {
            auto close = text.find('>', i);
            // An unclosed bracket gives an empty tag, which matches nothing below. That matters
            // because `close + 1` would wrap to 0 and start the loop over.
            std::string tag = close == std::string::npos ? "" : text.substr(i + 1, close - i - 1);
            if (tag.rfind("size=", 0) == 0 || tag == "/size" || tag == "b" || tag == "/b" || tag == "i" ||
                tag == "/i" || tag.rfind("color=", 0) == 0 || tag == "/color") {
                i = close + 1;
                continue;
            }
        }
        // An unknown tag is ordinary text: its bracket is copied here and the rest follows one
        // character at a time.
        out += text[i++];
    }
    return out;
}

// --- Selectable, Button, Slider ------------------------------------------------------------------

Selectable::State Selectable::state() const {
    // Disabled is tested first, so a control switched off in the middle of a press shows as
    // disabled.
    if (!interactable_) return State::Disabled;
    if (pressed_) return State::Pressed;
    return State::Normal;
}

void Selectable::lateUpdate() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    Color target;
    switch (state()) {
    case State::Disabled:
        target = colors.disabled;
        break;
    case State::Pressed:
        target = colors.pressed;
        break;
    case State::Highlighted:
        target = colors.highlighted;
        break;
    default:
        target = colors.normal;
        break;
    }
    target = target * colors.colorMultiplier;
    float dt = Time::unscaledDeltaTime();
    // Each frame covers dt / fadeDuration of the distance that remains, so the colour slows as it
    // nears its target: a 0.1 s fade at 0.025 s a frame moves a quarter of the rest each time. A
    // duration of zero jumps there at once and avoids the division.
    float t = colors.fadeDuration > 0 ? std::min(1.0f, dt / colors.fadeDuration) : 1.0f;
    current_ = math::lerp(current_, target, t);
    g->tint = current_;
}

// A missing operation is only warned about; the binding is added all the same.
void Button::bind(Component& target, const std::string& operation) {
    if (!target.hasOperation(operation))
        Log::warning("Button '" + gameObject().name() + "' is bound to '" + operation +
                     "', which its target doesn't have.");
    bindings_.emplace_back(Ref<Component>(&target), operation);
    Ref<Component> ref(&target);
    // The listener holds a Ref, not a pointer, because the button can outlive its target; once the
    // target is gone the click does nothing for it.
    onClick.add([ref, operation]() {
        if (Component* c = ref.get()) c->callOperation(operation);
    });
}

// Code may call this directly. It then skips the on-screen test, which onPointerClick applies to
// real pointers only.
void Button::click() {
    if (!interactable() || !isActiveAndEnabled()) return;
    onClick.invoke();
}

bool Button::centreIsOnScreen() const {
    const auto* rt = gameObject().getComponent<RectTransform>();
    // With no rectangle or no canvas there is nothing to measure, so the button counts as on
    // screen.
    if (!rt || !rt->canvas()) return true;
    const Vec4 r = rt->screenRect();
    // Only the centre counts: a button at x = -30 that is 50 wide has its centre at -5 and is
    // refused, though 20 pixels of it still show.
    const float cx = r.x + r.z / 2, cy = r.y + r.w / 2;
    return cx >= 0 && cy >= 0 && cx <= static_cast<float>(Screen::width()) &&
           cy <= static_cast<float>(Screen::height());
}

void Button::onPointerClick(const PointerEvent&) {
    if (centreIsOnScreen()) click();
}

void Slider::setValueWithoutNotify(float v) {
    // std::clamp needs its bounds in order, so they are sorted here; this lets a slider run
    // backwards, from a minValue of 10 to a maxValue of 0.
    value_ = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void Slider::setValue(float v) {
    float old = value_;
    setValueWithoutNotify(v);
    // Compared after clamping, so dragging on past an end sends no further events.
    if (value_ != old) onValueChanged.invoke(value_);
}

void Slider::bind(Component& target, const std::string& operation) {
    Ref<Component> ref(&target);
    onValueChanged.add([ref, operation](float v) {
        if (Component* c = ref.get()) c->callOperation(operation, v);
    });
}

void Slider::setFromScreen(const Vec2& screen) {
    if (!interactable()) return;
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return;
    Vec4 r = rt->screenRect();
    // A rectangle without width, which is also what screenRect gives without a canvas, would
    // divide by zero.
    if (r.z <= 0) return;
    // With the left edge at 100 and a width of 200, a pointer at 150 gives 0.25, which is 2 on a
    // range of 0 to 8.
    float t = math::clamp01((screen.x - r.x) / r.z);
    setValue(minValue + (maxValue - minValue) * t);
}

void Slider::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    // The value jumps to the pressed point at once; no drag is needed.
    setFromScreen(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
    setFromScreen(e.position);
}

void Slider::lateUpdate() {
    Selectable::lateUpdate();
    float range = maxValue - minValue;
    float t = range != 0 ? (value_ - minValue) / range : 0;
    if (auto* f = fillRect.get()) {
        f->setAnchorMin({0, 0});
        f->setAnchorMax({t, 1});
    }
    if (auto* h = handleRect.get()) {
        h->setAnchorMin({t, 0});
        h->setAnchorMax({t, 1});
    }
}

// --- ScrollRect ----------------------------------------------------------------------------------

namespace {
// A scroll view without a viewport of its own scrolls within its own rectangle.
RectTransform* viewRect(const ScrollRect& s) {
    if (auto* v = s.viewport.get()) return v;
    return s.gameObject().getComponent<RectTransform>();
}
// Content x range that keeps the content covering the viewport: [minX, maxX] of its local x.
bool contentRange(const ScrollRect& s, float& minX, float& maxX) {
    RectTransform* c = s.content.get();
    RectTransform* v = viewRect(s);
    // On failure minX and maxX are left unset, so callers must test the result before reading
    // them.
    if (!c || !v) return false;
    // Content's rectangle in the viewport's space, at local x = 0.
    float cw = c->size().x;
    float vw = v->size().x;
    float cMin0 = c->transform().layoutOffset().x + c->rectMin().x; // left edge at x = 0
    float vMin = v->rectMin().x;
    // left edge at x: cMin0 + x. Range: left edge between vMin - (cw - vw) and vMin.
    maxX = vMin - cMin0;
    // A viewport 300 wide with its left edge at -150, and content 1000 wide whose edge is also at
    // -150 when x = 0, give a range of -700 to 0. Content narrower than the viewport gives minX
    // equal to maxX, which holds it at the left edge.
    minX = maxX - std::max(0.0f, cw - vw);
    return true;
}
} // namespace

float ScrollRect::horizontalNormalizedPosition() const {
    float mn, mx;
    if (!contentRange(*this, mn, mx) || mx - mn <= 0) return 0;
    float x = content->transform().localPosition().x;
    // 0 is the left end of the content and 1 the right end; x falls as the view moves right. In a
    // range of -700 to 0, x = -175 gives 0.25.
    return (mx - x) / (mx - mn);
}

void ScrollRect::setHorizontalNormalizedPosition(float v) {
    float mn, mx;
    if (!contentRange(*this, mn, mx)) return;
    // `v` is not limited here: a value outside 0 to 1 places the content beyond its ends, and
    // lateUpdate deals with that according to movementType.
    setContentX(mx - v * (mx - mn));
}

void ScrollRect::setContentX(float x) {
    RectTransform* c = content.get();
    if (!c) return;
    Vec3 p = c->transform().localPosition();
    // No event when nothing moves, so listeners hear only real changes.
    if (p.x == x) return;
    c->transform().setLocalPosition({x, p.y, p.z});
    onValueChanged.invoke({horizontalNormalizedPosition(), 0});
}

void ScrollRect::onBeginDrag(const PointerEvent& e) {
    if (!content) return;
    dragging_ = true;
    // Catching moving content stops it. The drag then measures from the two positions stored
    // below.
    velocity_ = {0, 0};
    pointerStart_ = e.position;
    contentStart_ = content->transform().localPosition();
}

void ScrollRect::onDrag(const PointerEvent& e) {
    if (!dragging_ || !content) return;
    Canvas* cv = content->canvas();
    float scale = cv ? cv->scaleFactor() : 1;
    // Screen pixels to the content's parent space (canvas units scaled by the parents' scale).
    float parentScale = 1;
    if (Transform* p = content->transform().parent()) {
        // Dividing the parent's world scale by the canvas's leaves only the scaling between the
        // two, since the canvas's own scale is not part of its units.
        Vec3 ls = p->lossyScale();
        Vec3 cs = cv ? cv->transform().lossyScale() : Vec3{1, 1, 1};
        parentScale = cs.x != 0 ? ls.x / cs.x : 1;
    }
    // Measured from the start of the drag, not added up frame by frame, so the rubber band's
    // shortening below never feeds into the next step. At canvas scale 2, 100 pixels move the
    // content 50 units.
    float dx = (e.position.x - pointerStart_.x) / scale / (parentScale != 0 ? parentScale : 1);
    float x = contentStart_.x + (horizontal ? dx : 0);
    float mn, mx;
    if (movementType != MovementType::Unrestricted && contentRange(*this, mn, mx)) {
        if (movementType == MovementType::Clamped)
            x = std::clamp(x, mn, mx);
        else {
            // Rubber band beyond the ends.
            RectTransform* v = viewRect(*this);
            float vw = v ? v->size().x : 1;
            // The further the pull, the less the content follows, and it never gets a full
            // viewport width away. With a width of 300, a pull of 300 gives (1 - 1 / 1.55) * 300,
            // about 106.
            auto rubber = [&](float over) {
                return (1 - 1 / (std::fabs(over) * 0.55f / vw + 1)) * vw * (over < 0 ? -1 : 1);
            };
            if (x > mx) x = mx + rubber(x - mx);
            if (x < mn) x = mn + rubber(x - mn);
        }
    }
    setContentX(x);
}

void ScrollRect::onEndDrag(const PointerEvent&) {
    // The velocity is kept on purpose: lateUpdate goes on from it as inertia.
    dragging_ = false;
}

void ScrollRect::lateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    float dt = Time::unscaledDeltaTime();
    Vec3 pos = c->transform().localPosition();
    // During a drag onDrag alone sets the position. A frame without time is skipped, as it can
    // move nothing.
    if (!dragging_ && dt > 0) {
        float mn, mx;
        bool ranged = contentRange(*this, mn, mx);
        float offset = 0;
        if (ranged) {
            if (pos.x > mx) offset = mx - pos.x;
            if (pos.x < mn) offset = mn - pos.x;
        }
        float x = pos.x;
        // Beyond an end the spring replaces inertia. It starts from the current velocity, so a
        // fast throw may first run on a little.
        if (movementType == MovementType::Elastic && offset != 0) {
            float v = velocity_.x;
            x = math::smoothDamp(pos.x, pos.x + offset, v, elasticity, dt);
            if (std::fabs(v) < 1) v = 0;
            velocity_.x = v;
        } else if (inertia) {
            // decelerationRate is the share of speed left after one second, whatever the frame
            // rate: at 0.25, half remains after half a second. Below 1 unit per second the content
            // stops outright instead of creeping.
            velocity_.x *= std::pow(decelerationRate, dt);
            if (std::fabs(velocity_.x) < 1) velocity_.x = 0;
            x += velocity_.x * dt;
        } else {
            velocity_.x = 0;
        }
        if (movementType == MovementType::Clamped && ranged) {
            float clamped = std::clamp(x, mn, mx);
            // Hitting an end takes the speed away, so the content does not keep pushing against
            // it.
            if (clamped != x) velocity_.x = 0;
            x = clamped;
        }
        if (x != pos.x) setContentX(x);
    }
    if (dragging_ && inertia && dt > 0) {
        Vec3 now = c->transform().localPosition();
        float newV = (now.x - prevPosition_.x) / dt;
        // Smooths the measured speed so that one uneven frame doesn't decide the throw. A 0.02 s
        // frame moves the estimate a fifth of the way; from 0.1 s on, the new value is taken
        // whole.
        velocity_.x = velocity_.x + (newV - velocity_.x) * std::min(1.0f, dt * 10);
    }
    // Stored every frame, dragging or not, so the first frame of a drag doesn't measure a jump
    // from an old position.
    prevPosition_ = c->transform().localPosition();
}

// --- hit test and pointer routing ----------------------------------------------------------------

namespace {

// Starts at the parent, so a mask clips what is below it but not a graphic on its own object. The
// point must lie inside every mask on the way up.
bool insideMasks(const GameObject& g, const Vec2& screen) {
    for (const Transform* t = g.transform().parent(); t; t = t->parent()) {
        if (t->gameObject().getComponent<RectMask>()) {
            auto* r = t->gameObject().getComponent<RectTransform>();
            if (!r) continue;
            Vec4 s = r->screenRect();
            if (screen.x < s.x || screen.y < s.y || screen.x > s.x + s.z || screen.y > s.y + s.w)
                return false;
        }
    }
    return true;
}

void collect(GameObject& g, const Vec2& screen, std::vector<GameObject*>& out) {
    // An inactive object hides its whole subtree, because the walk stops here.
    if (!g.activeSelf() || g.destroyPending()) return;
    for (auto& c : g.components()) {
        auto* gr = componentAs<Graphic>(c.get());
        if (!gr || !gr->enabled() || !gr->raycastTarget) continue;
        auto* r = g.getComponent<RectTransform>();
        if (!r) continue;
        Vec4 s = r->screenRect();
        if (screen.x >= s.x && screen.y >= s.y && screen.x <= s.x + s.z && screen.y <= s.y + s.w &&
            insideMasks(g, screen)) {
            out.push_back(&g);
            // One entry per object, even when several of its graphics are hit.
            break;
        }
    }
    // Children are searched even when the point misses the parent, since they may reach outside
    // it. They come after the parent, in drawing order, which raycastAll reverses.
    for (Transform* ch : g.transform().children())
        collect(ch->gameObject(), screen, out);
}

// What the layout walks, kept flat until the hierarchy changes: every rectangle under a root canvas in
// depth-first order, each with its parent's place in the list, so a layout pass is one run over an
// array instead of a walk that looks up two components on every object.
struct LayoutCache {
    struct Node {
        // These plain pointers are good only while the hierarchy version stands, so fetch the
        // cache through layoutCache() and don't keep it.
        RectTransform* rect;
        Transform* transform;
        Canvas* canvas; // the rectangle's own canvas (a canvas inside a canvas), else nullptr
        int parent;     // index of the parent rectangle, -1 for a root canvas
    };
    struct Root {
        Canvas* canvas;
        size_t begin, end; // its rectangles in `nodes`
    };
    // What a pass reads besides the rectangles' own fields: the canvases it lays out, in order, and
    // the size of each (and of every canvas inside a canvas).
    struct CanvasSize {
        Canvas* canvas;
        Vec2 size;
        bool operator==(const CanvasSize&) const = default;
    };
    std::uint64_t version = 0;
    std::vector<Root> roots; // root objects with a canvas, in load order
    std::vector<Node> nodes;
    std::vector<size_t> nested; // the nodes with a canvas of their own
    std::vector<Vec2> sizes;    // each node's size in the last pass

    // The last pass's inputs: while they stand, a pass would write what is already there.
    std::uint64_t laidOutVersion = 0;
    std::uint64_t laidOutChanges = 0;
    std::vector<CanvasSize> laidOut;
    std::vector<CanvasSize> scratch;
    std::vector<Canvas*> shown; // scratch: the canvases of a pass

    void add(GameObject& g, int parent) {
        // Below an object without a rectangle (a 3D model shown in the UI) nothing has a layout.
        auto* r = g.getComponent<RectTransform>();
        if (!r) return;
        const int self = static_cast<int>(nodes.size());
        nodes.push_back({r, &g.transform(), g.getComponent<Canvas>(), parent});
        if (parent >= 0 && nodes.back().canvas) nested.push_back(nodes.size() - 1);
        for (Transform* ch : g.transform().children())
            add(ch->gameObject(), self);
    }
};

LayoutCache& layoutCache() {
    auto& cache = perEngineState<LayoutCache>();
    if (cache.version != Engine::hierarchyVersion()) {
        cache.roots.clear();
        cache.nodes.clear();
        cache.nested.clear();
        for (auto* root : scene::rootObjects())
            if (auto* c = root->getComponent<Canvas>()) {
                const size_t begin = cache.nodes.size();
                cache.add(*root, -1);
                cache.roots.push_back({c, begin, cache.nodes.size()});
            }
        cache.version = Engine::hierarchyVersion();
    }
    return cache;
}

/// The root canvases shown, in drawing order, into `out`.
void canvasesInto(std::vector<Canvas*>& out) {
    out.clear();
    for (auto& root : layoutCache().roots)
        if (root.canvas->gameObject().activeSelf() && root.canvas->enabled()) out.push_back(root.canvas);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

std::vector<Canvas*> canvases() {
    std::vector<Canvas*> out;
    canvasesInto(out);
    return out;
}

// One press from start to end. The objects are held by Ref because a handler may destroy them
// between frames.
struct PointerState {
    bool down = false;
    int id = 0;
    Vec2 pressPosition{0, 0};
    Vec2 last{0, 0};
    Ref<GameObject> pressTarget; // object that took the press (a control), may be empty
    Ref<GameObject> hitAtPress;  // raw front-most hit at the press
    Ref<GameObject> dragTarget;  // object that takes the drag
    bool dragging = false;
};

struct UiRuntime {
    PointerState pointer;
    std::vector<gui::DrawItem> items;
};

UiRuntime& runtime() {
    return perEngineState<UiRuntime>();
}

// Calls every active handler on the object that wants this kind of event, not just the first. A
// null object is allowed, so callers can pass an emptied target.
template <class Fn> void sendTo(GameObject* g, bool wantsDrag, Fn fn) {
    if (!g) return;
    for (auto& c : g->components()) {
        auto* h = componentAs<PointerHandler>(c.get());
        if (!h || !c->isActiveAndEnabled()) continue;
        if (wantsDrag ? h->handlesDrag() : h->handlesPress()) fn(*h);
    }
}

// The nearest object, `g` included, that handles the event: a press on a button's label thus
// reaches the button.
GameObject* findUp(GameObject* g, bool wantsDrag) {
    for (; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr) {
        for (auto& c : g->components()) {
            auto* h = componentAs<PointerHandler>(c.get());
            if (h && c->isActiveAndEnabled() && (wantsDrag ? h->handlesDrag() : h->handlesPress())) return g;
        }
    }
    return nullptr;
}

} // namespace

std::vector<GameObject*> ui::raycastAll(const Vec2& screen) {
    std::vector<GameObject*> hits;
    for (Canvas* c : canvases()) {
        std::vector<GameObject*> here;
        collect(c->gameObject(), screen, here);
        // Drawn later is in front: reverse the drawing order of this canvas and put it before the earlier
        // ones.
        std::reverse(here.begin(), here.end());
        // Canvases come from back to front, so each goes in before those already listed.
        hits.insert(hits.begin(), here.begin(), here.end());
    }
    return hits;
}

// Only the front-most hit counts. A plain graphic in front therefore blocks the controls behind
// it, as findUp climbs from that hit alone.
GameObject* ui::raycast(const Vec2& screen) {
    auto hits = raycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

void ui::layoutAll() {
    auto* e = Engine::currentOrNull();
    if (!e) return;
    LayoutCache& cache = layoutCache();
    std::vector<Canvas*>& shown = cache.shown;
    canvasesInto(shown);
    auto& now = cache.scratch;
    now.clear();
    for (Canvas* c : shown)
        now.push_back({c, c->size()});
    for (size_t i : cache.nested)
        now.push_back({cache.nodes[i].canvas, cache.nodes[i].canvas->size()});
    // The layout runs before the steps and again before drawing; the second pass (and the first, on a
    // frame that follows a quiet one) usually finds nothing changed. Only the layout writes the layout
    // offsets, so while no rectangle, canvas or parent changed, they are what a pass would write.
    const bool unchanged = cache.laidOutVersion == cache.version &&
                           cache.laidOutChanges == RectTransform::changes() && now == cache.laidOut;
    if (!unchanged) {
        // Top down, so that each rectangle's size is worked out once and handed to its children (the
        // same result as RectTransform::layout on each, without climbing to the canvas for every one).
        cache.sizes.resize(cache.nodes.size());
        for (Canvas* c : shown) {
            const auto& root = *std::find_if(cache.roots.begin(), cache.roots.end(),
                                             [&](const LayoutCache::Root& r) { return r.canvas == c; });
            for (size_t i = root.begin; i < root.end; ++i) {
                const LayoutCache::Node& n = cache.nodes[i];
                RectTransform* r = n.rect;
                Vec2 size;
                if (n.canvas) {
                    r->setPivot({0.5f, 0.5f});
                    n.transform->setLayoutOffset({0, 0, 0});
                    size = n.canvas->size();
                } else {
                    // Only a canvas starts a list, so every other rectangle has its parent before it.
                    const Vec2 parentSize = cache.sizes[n.parent];
                    const Vec2 parentPivot = cache.nodes[n.parent].rect->pivot();
                    Vec2 aMin = (r->anchorMin() - parentPivot) * parentSize;
                    Vec2 aMax = (r->anchorMax() - parentPivot) * parentSize;
                    Vec2 ref = aMin + (aMax - aMin) * r->pivot();
                    n.transform->setLayoutOffset({ref.x, ref.y, 0});
                    size = (r->anchorMax() - r->anchorMin()) * parentSize + r->sizeDelta();
                }
                cache.sizes[i] = size;
            }
        }
        cache.laidOutVersion = cache.version;
        cache.laidOutChanges = RectTransform::changes();
        cache.laidOut.swap(now);
    }
    // The canvas's camera shows exactly the canvas: orthographic, centred on it, looking at it. (Cheap,
    // and the canvas or its camera may have been moved by hand, so done on every pass.)
    for (Canvas* c : shown) {
        if (Camera* cam = c->worldCamera.get()) {
            Transform& ct = c->transform();
            float worldScale = ct.lossyScale().y;
            cam->orthographic = true;
            cam->orthographicSize = c->size().y * 0.5f * worldScale;
            float distance = (cam->nearClip + cam->farClip) * 0.5f;
            cam->transform().setRotation(ct.rotation());
            cam->transform().setPosition(ct.position() + ct.rotation() * Vec3{0, 0, distance});
        }
    }
}

// Runs press, drag and release in that order within one call, so a mouse click that starts and
// ends in the same frame still sends down, up and click.
void ui::detail::processPointerEvents(Engine& engine) {
    auto& rt = runtime();
    auto& p = rt.pointer;
    const InputState& in = engine.input();

    // One pointer: the last touch when there are touches, else the left mouse button.
    bool haveTouch = !in.touches.empty();
    bool pressed = false, released = false, held = false;
    Vec2 pos = in.mousePosition;
    int id = -1;
    if (haveTouch) {
        const Touch& t = in.touches.back();
        pos = t.position;
        id = t.fingerId;
        pressed = t.phase == TouchPhase::Began;
        released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        held = !released;
    } else {
        pressed = in.mouseDown[0];
        released = in.mouseUp[0];
        held = in.mouseHeld[0];
    }

    PointerEvent ev{pos, pos - p.last, p.pressPosition, id};
    // While a press lasts, a further press is ignored; a second finger doesn't start one of its
    // own.
    if (pressed && !p.down) {
        p = PointerState{};
        p.down = true;
        p.id = id;
        p.pressPosition = pos;
        p.last = pos;
        ev.pressPosition = pos;
        ev.delta = {0, 0};
        GameObject* hit = ui::raycast(pos);
        p.hitAtPress = Ref<GameObject>(hit);
        GameObject* target = findUp(hit, false);
        p.pressTarget = Ref<GameObject>(target);
        sendTo(target, false, [&](PointerHandler& h) { h.onPointerDown(ev); });
        // Looked up apart from the press target: on a button in a scroll view, the button takes
        // the press and the scroll view the drag.
        p.dragTarget = Ref<GameObject>(findUp(hit, true));
    }
    if (p.down && (held || released)) {
        // Distance is taken from the press point, so slow movement adds up to a drag while a small
        // tremble still ends as a click.
        if (!p.dragging && glm::length(pos - p.pressPosition) >= ui::kDragThreshold && p.dragTarget) {
            p.dragging = true;
            PointerEvent be = ev;
            sendTo(p.dragTarget.get(), true, [&](PointerHandler& h) { h.onBeginDrag(be); });
            // A drag takes over from a press on a button inside the scroll view.
            if (p.pressTarget && p.pressTarget.get() != p.dragTarget.get()) {
                // The button is released without a click, and clearing the target stops a later
                // one. When one object takes both, as a slider can, it keeps its press until the
                // real release.
                sendTo(p.pressTarget.get(), false, [&](PointerHandler& h) { h.onPointerUp(ev); });
                p.pressTarget.reset();
            }
        }
        if (p.dragging && pos != p.last)
            sendTo(p.dragTarget.get(), true, [&](PointerHandler& h) { h.onDrag(ev); });
    }
    if (p.down && released) {
        GameObject* target = p.pressTarget.get();
        sendTo(target, false, [&](PointerHandler& h) { h.onPointerUp(ev); });
        if (target && !p.dragging) {
            // Tested again at the release point: sliding off a control cancels the click, while
            // ending on another child of the same control still counts.
            GameObject* hit = ui::raycast(pos);
            if (hit && findUp(hit, false) == target)
                sendTo(target, false, [&](PointerHandler& h) { h.onPointerClick(ev); });
        }
        if (p.dragging) sendTo(p.dragTarget.get(), true, [&](PointerHandler& h) { h.onEndDrag(ev); });
        p = PointerState{};
    } else if (p.down && !held) {
        // The pointer vanished without a release (focus lost).
        sendTo(p.pressTarget.get(), false, [&](PointerHandler& h) { h.onPointerUp(ev); });
        if (p.dragging) sendTo(p.dragTarget.get(), true, [&](PointerHandler& h) { h.onEndDrag(ev); });
        p = PointerState{};
    }
    // Set after the resets above, which zero it; the next frame's movement is measured from here.
    p.last = pos;
}

void ui::detail::endFrame() {
    // Draw items last one frame, so gui::drawTexture must be called again in each frame that shows
    // them.
    runtime().items.clear();
}

void gui::drawTexture(const Vec4& screenRect, std::shared_ptr<Texture2D> texture, Color tint) {
    // The item shares ownership of the texture, which keeps it alive until endFrame clears the
    // list.
    runtime().items.push_back({screenRect, std::move(texture), tint});
}

// A reference to the live list: it grows with each drawTexture call and is emptied by endFrame, so
// read it before then.
const std::vector<gui::DrawItem>& gui::items() {
    return runtime().items;
}

} // namespace tv
