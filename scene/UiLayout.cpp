// Lays the main scene's screens out for the screen's shape and fits the spinner to the stage.
#include "scene/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "game/MyInput.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/render.h"
#include "presentation/MyAnimate.h"
#include "stage/MyCube.h"

namespace torvane {

namespace {

/// Landscape canvases keep this many units of height.
constexpr float kLandscapeHeight = 768;

} // namespace

UiPlace UiPlace::at(tv::Vec2 anchor, tv::Vec2 size, tv::Vec2 position, std::optional<tv::Vec2> pivot) {
    return {anchor, anchor, pivot.value_or(anchor), size, position};
}

UiPlace UiPlace::of(const tv::RectTransform& rect) {
    return {rect.anchorMin(), rect.anchorMax(), rect.pivot(), rect.sizeDelta(), rect.anchoredPosition()};
}

void UiPlace::applyTo(tv::RectTransform& rect) const {
    rect.setAnchorMin(anchorMin);
    rect.setAnchorMax(anchorMax);
    rect.setPivot(pivot);
    rect.setSizeDelta(sizeDelta);
    if (auto* animate = rect.gameObject().getComponent<MyAnimate>())
        animate->MyRehome({position, animate->myPosition.z});
    else
        rect.setAnchoredPosition(position);
}

UiShape UiLayout::MyShapeFor(int width, int height) {
    return width >= height && height > 0 ? UiShape::Landscape : UiShape::Portrait;
}

float UiLayout::MyCanvasMatchFor(int width, int height) {
    // Up to 4:3 landscape the reference's blend gives 768 units of height or more.
    if (width <= 0 || height <= 0 || 3 * width <= 4 * height) return 0.5f;
    // The canvas's scale is 2^(lw + (lh - lw) m) with lw, lh the base-2 logarithms of the screen's width
    // and height over the reference's; 768 units of height need 2^(lw + (lh - lw) m) = height / 768.
    const float lw = std::log2(static_cast<float>(width) / 768.0f);
    const float lh = std::log2(static_cast<float>(height) / 1024.0f);
    const float wanted = std::log2(static_cast<float>(height) / kLandscapeHeight);
    if (lh == lw) return 0.5f;
    const float m = (wanted - lw) / (lh - lw);
    return m > 0.5f ? std::min(m, 1.0f) : 0.5f;
}

UiStageBand UiLayout::MyStageBand(UiShape shape, tv::Vec2 canvasSize) {
    // Portrait: above the intro's carousel and below its texts, clear of the button columns. Landscape:
    // above the carousels and the gauge, below the titles, clear of the columns at the edges.
    if (shape == UiShape::Portrait) return {310, canvasSize.y - 290, 135};
    return {250, canvasSize.y - 240, 130};
}

float UiLayout::MyFieldOfViewFor(float fieldOfView, tv::Vec2 reference, int width, int height) {
    if (width <= 0 || height <= 0 || reference.x <= 0 || reference.y <= 0) return fieldOfView;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float referenceAspect = reference.x / reference.y;
    if (aspect >= referenceAspect) return fieldOfView;
    // The spinner's height on the screen goes as height / tan(fov / 2) and the canvas's scale as
    // sqrt(width x height): equal ratios to the reference need tan(fov / 2) to grow as
    // sqrt(reference aspect / aspect).
    const float halfTan =
        std::tan(fieldOfView * 0.5f * tv::math::kDeg2Rad) * std::sqrt(referenceAspect / aspect);
    return 2.0f * std::atan(halfTan) / tv::math::kDeg2Rad;
}

UiLayout* UiLayout::Instance() {
    return tv::scene::findObjectOfType<UiLayout>(true);
}

void UiLayout::MyPlace(tv::GameObject& object, const UiPlace& landscape, int landscapeFontSize) {
    add(
        object, [landscape](tv::Vec2) { return landscape; }, landscapeFontSize);
}

void UiLayout::MyPlace(tv::GameObject& object, std::function<UiPlace(tv::Vec2)> landscape) {
    add(object, std::move(landscape), 0);
}

void UiLayout::add(tv::GameObject& object, std::function<UiPlace(tv::Vec2)> landscape,
                   int landscapeFontSize) {
    auto* rect = object.getComponent<tv::RectTransform>();
    if (!rect) return;
    const tv::Text* text = object.getComponent<tv::Text>();
    placed_.push_back({rect, UiPlace::of(*rect), std::move(landscape), text ? text->fontSize : 0,
                       text ? landscapeFontSize : 0});
    width_ = -1; // lay out again before the next frame's steps
}

void UiLayout::MyMaskInLandscape(tv::RectMask& mask) {
    masks_.push_back(&mask);
    width_ = -1;
}

void UiLayout::MyFollowSpinner(tv::GameObject& object) {
    if (auto* rect = object.getComponent<tv::RectTransform>())
        followers_.push_back({rect, rect->sizeDelta()});
    width_ = -1;
}

void UiLayout::awake() {
    MyRefit();
}

void UiLayout::update() {
    if (tv::Screen::width() != width_ || tv::Screen::height() != height_) MyRefit();
}

void UiLayout::MyRefit() {
    width_ = tv::Screen::width();
    height_ = tv::Screen::height();
    myShape = MyShapeFor(width_, height_);
    if (auto* c = gameObject().getComponent<tv::Canvas>())
        c->matchWidthOrHeight = MyCanvasMatchFor(width_, height_);
    auto* canvas = gameObject().getComponent<tv::Canvas>();
    const tv::Vec2 canvasSize = canvas ? canvas->size() : myReference;
    for (Placed& p : placed_) {
        if (!p.rect) continue;
        const bool landscape = myShape == UiShape::Landscape;
        (landscape ? p.landscape(canvasSize) : p.portrait).applyTo(*p.rect);
        if (p.landscapeFontSize > 0)
            if (auto* text = p.rect->gameObject().getComponent<tv::Text>())
                text->fontSize = landscape ? p.landscapeFontSize : p.portraitFontSize;
    }
    for (auto& mask : masks_)
        if (mask) mask->setEnabled(myShape == UiShape::Landscape);
    fitStage();
}

void UiLayout::fitStage() {
    auto* canvas = gameObject().getComponent<tv::Canvas>();
    tv::Camera* camera = tv::Camera::main();
    if (!canvas || !camera || width_ <= 0 || height_ <= 0) return;
    const float scale = canvas->scaleFactor();
    const tv::Vec2 size = canvas->size();
    const float baseFov = MyFieldOfViewFor(myFieldOfView, myReference, width_, height_);

    // The spinner's radius on the canvas at the base view: world radius over the view's half height at
    // the spinner's distance, times the canvas's half height.
    float distance = 10.5f;
    if (MyCube* cube = MyCube::Instance(); cube && cube->mySpinnerContainer) {
        distance = camera->transform().position().z - cube->mySpinnerContainer->transform().position().z;
    }
    const float halfTan = std::tan(baseFov * 0.5f * tv::math::kDeg2Rad);
    const float radius = mySpinnerRadius / (std::max(distance, 0.01f) * halfTan) * size.y * 0.5f;

    const UiStageBand band = MyStageBand(myShape, size);
    const float fitted =
        std::max(1.0f, std::min({radius, (band.top - band.bottom) * 0.5f, size.x * 0.5f - band.side}));
    mySpinnerScale = std::min(1.0f, fitted / radius);
    const float r = radius * mySpinnerScale;
    // Centred on the screen where it fits; else as near the centre as the band allows.
    const float centreY = size.y * 0.5f;
    const float y = std::clamp(centreY, band.bottom + r, std::max(band.bottom + r, band.top - r));
    const float dy = y - centreY; // canvas units above the screen's centre

    camera->fieldOfView =
        mySpinnerScale < 1 ? 2.0f * std::atan(halfTan / mySpinnerScale) / tv::math::kDeg2Rad : baseFov;
    camera->lensShift = {0, dy / (size.y * 0.5f)};
    // In pixels: exact halves of the screen where the spinner keeps the screen's centre.
    mySwipeCentre = {static_cast<float>(width_) * 0.5f, static_cast<float>(height_) * 0.5f + dy * scale};
    if (MyInput* input = tv::scene::findObjectOfType<MyInput>(true)) input->mySwipeCentre = mySwipeCentre;

    // Followers (the swipe hint about the spinner) keep their size on the reference and shrink with the
    // spinner, or with the stage where it is lower than the reference's.
    const UiStageBand atReference = MyStageBand(UiShape::Portrait, myReference);
    const float stageShare = (band.top - band.bottom) / std::max(atReference.top - atReference.bottom, 1.0f);
    for (Follower& f : followers_) {
        if (!f.rect) continue;
        f.rect->setSizeDelta(f.size * std::min({mySpinnerScale, stageShare, 1.0f}));
        f.rect->setAnchoredPosition({0, dy});
    }
}

} // namespace torvane

namespace torvane {

namespace {

tv::Vec4 intersect(const tv::Vec4& a, const tv::Vec4& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void collect(tv::GameObject& g, const tv::Vec4& clip, bool scrolled, bool modal, std::vector<UiShown>& out) {
    if (!g.activeSelf()) return;
    auto* rect = g.getComponent<tv::RectTransform>();
    const tv::Vec4 r = rect ? rect->screenRect() : tv::Vec4{0, 0, 0, 0};
    const auto* text = g.getComponent<tv::Text>();
    const bool control = g.getComponent<tv::Selectable>() || g.getComponent<tv::ScrollRect>();
    const bool isText = text && text->enabled() && text->drawColor().a > 0.01f && !text->plainText().empty();
    if (rect && (control || isText) && !g.name().empty()) {
        const tv::Vec4 shown = intersect(r, clip);
        if (shown.z > 0 && shown.w > 0) out.push_back({g.name(), &g, shown, control, scrolled, modal});
    }
    tv::Vec4 inner = clip;
    if (auto* mask = g.getComponent<tv::RectMask>(); mask && mask->enabled() && rect)
        inner = intersect(clip, r);
    bool innerScrolled = scrolled;
    if (auto* scroll = g.getComponent<tv::ScrollRect>()) innerScrolled = innerScrolled || scroll->content;
    // An image over the whole canvas that takes touches shades the game: what is under it is a dialog.
    bool innerModal = modal;
    if (auto* image = g.getComponent<tv::Image>(); image && image->raycastTarget && rect && !control) {
        const tv::Vec2 screen{static_cast<float>(tv::Screen::width()),
                              static_cast<float>(tv::Screen::height())};
        if (r.z >= screen.x && r.w >= screen.y && image->drawColor().a > 0.3f) {
            innerModal = true;
            out.clear(); // everything drawn so far is behind the shade
        }
    }
    for (tv::Transform* child : g.transform().children())
        collect(child->gameObject(), inner, innerScrolled, innerModal, out);
}

} // namespace

std::vector<UiShown> shownControlsAndTexts() {
    std::vector<UiShown> out;
    const tv::Vec4 screen{0, 0, static_cast<float>(tv::Screen::width()),
                          static_cast<float>(tv::Screen::height())};
    for (auto* canvas : tv::scene::findObjectsOfType<tv::Canvas>())
        if (canvas->gameObject().activeInHierarchy())
            collect(canvas->gameObject(), screen, false, false, out);
    return out;
}

tv::Vec4 spinnerScreenRect() {
    MyCube* cube = MyCube::Instance();
    tv::Camera* camera = tv::Camera::main();
    if (!cube || !camera || !cube->mySpinnerContainer || !cube->mySpinnerContainer->activeInHierarchy())
        return {0, 0, 0, 0};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto* filter : cube->mySpinnerContainer->getComponentsInChildren<tv::MeshFilter>(false)) {
        if (!filter->mesh || !filter->gameObject().activeInHierarchy()) continue;
        tv::Vec3 lo, hi;
        filter->mesh->bounds(lo, hi);
        const tv::Mat4 toWorld = filter->transform().localToWorldMatrix();
        for (int i = 0; i < 8; ++i) {
            const tv::Vec3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            const tv::Vec3 p = camera->worldToScreenPoint(tv::Vec3(toWorld * tv::Vec4(corner, 1)));
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    if (x1 < x0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace torvane
