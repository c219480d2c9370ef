// How the main scene's screens fit screens of every shape, from 9:21 portrait to 21:9 landscape.
//
// The mechanism, for every screen and overlay (new ones too):
// - Build a screen's controls and texts for the 768 x 1024 portrait reference, as ui::rect places them;
//   that is their portrait place, and portrait screens keep it.
// - A rectangle that must sit elsewhere on a landscape screen (1:1 and wider) registers its landscape
//   place with `UiLayout::MyPlace`. Whenever the screen changes size the layout puts every registered
//   rectangle in the place of the screen's shape; a panel (MyAnimate) carries its slide along, so a
//   panel coming in lands in the layout in force.
// - The middle of the screen is the stage: the spinner's. Controls and texts keep out of the band that
//   `MyStageBand` gives for the shape; the layout fits the spinner into that band (at most at the size
//   the main camera shows it on the reference, centred on the screen where it fits), and swipes turn
//   about the spinner's screen position. Something that belongs to the spinner (the swipe hint) follows
//   it with `MyFollowSpinner`.
// - Landscape canvases keep at least 768 units of height, so a screen's columns and bars fit wide and
//   short screens as they fit the reference.
// - tests/scene/layout_test.cpp checks every named control and text of every screen at a table of
//   sizes (no overlaps, nothing off the screen, over the spinner or in the swipe circle).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace torvane {

enum class UiShape { Portrait = 0, Landscape = 1 };

/// A rectangle's place in its parent: anchors, pivot, size beyond the anchors, anchored position.
struct UiPlace {
    tv::Vec2 anchorMin{0.5f, 0.5f};
    tv::Vec2 anchorMax{0.5f, 0.5f};
    tv::Vec2 pivot{0.5f, 0.5f};
    tv::Vec2 sizeDelta{100, 100};
    tv::Vec2 position{0, 0};

    /// Anchored at one point with a size, as ui::rect takes them (pivot at the anchor unless given).
    static UiPlace at(tv::Vec2 anchor, tv::Vec2 size, tv::Vec2 position,
                      std::optional<tv::Vec2> pivot = std::nullopt);
    /// The place `rect` has now.
    static UiPlace of(const tv::RectTransform& rect);
    void applyTo(tv::RectTransform& rect) const;
};

/// The free band of the stage, in canvas units of a canvas `size` units large: the spinner keeps
/// between `bottom` and `top` (from the canvas's bottom edge) and `side` units from either side.
struct UiStageBand {
    float bottom = 0, top = 0, side = 0;
};

/// A named control or text that shows on the screen, as the driver's report and the layout test see it.
struct UiShown {
    std::string name;
    tv::GameObject* object = nullptr;
    /// Screen rectangle in pixels, bottom-left origin: x, y, width, height (clipped to any mask).
    tv::Vec4 rect{0, 0, 0, 0};
    /// A button, slider or scroll view (else a text).
    bool control = false;
    /// Inside the content of a scroll view (the carousels' cards), which runs past its edges by design.
    bool scrolled = false;
    /// Under an overlay that shades the whole game (the leaderboard), which sits over the spinner.
    bool modal = false;
};

/// Every active named control and text of every canvas that shows on the screen, in hierarchy order.
std::vector<UiShown> shownControlsAndTexts();
/// The big spinner's screen rectangle in pixels (x, y, width, height): the box of the shown model's
/// meshes as the main camera sees them now; zero when no spinner shows.
tv::Vec4 spinnerScreenRect();

/// On the canvas's object: lays the screens out for the screen's shape and fits the spinner to the
/// stage (see the top of this file).
class UiLayout : public tv::Component {
public:
    /// Portrait below 1:1, landscape from 1:1 up.
    static UiShape MyShapeFor(int width, int height);
    /// The canvas's width-or-height match for a screen: the reference's blend (0.5) up to 4:3
    /// landscape; wider, the canvas keeps 768 units of height.
    static float MyCanvasMatchFor(int width, int height);
    /// The stage's band for a shape on a canvas `canvasSize` units large.
    static UiStageBand MyStageBand(UiShape shape, tv::Vec2 canvasSize);
    /// The main camera's vertical field of view before the stage fit: `fieldOfView` on the reference
    /// shape and wider; on taller screens wider, so that the spinner scales as the canvas does.
    static float MyFieldOfViewFor(float fieldOfView, tv::Vec2 reference, int width, int height);

    /// The layout of the current scene, or nullptr.
    static UiLayout* Instance();

    /// Registers `object`'s landscape place (its place now is its portrait place); with a font size,
    /// its text takes that size in landscape.
    void MyPlace(tv::GameObject& object, const UiPlace& landscape, int landscapeFontSize = 0);
    /// The same with a landscape place that depends on the canvas's size in units.
    void MyPlace(tv::GameObject& object, std::function<UiPlace(tv::Vec2 canvasSize)> landscape);
    /// Clips with `mask` on landscape screens only.
    void MyMaskInLandscape(tv::RectMask& mask);
    /// Keeps `object`'s rectangle centred on the spinner and its size in proportion with the spinner.
    void MyFollowSpinner(tv::GameObject& object);

    /// The shape laid out last.
    UiShape myShape = UiShape::Portrait;
    /// The main camera's vertical field of view on the reference shape and wider, in degrees.
    float myFieldOfView = 60;
    tv::Vec2 myReference{768, 1024};
    /// The spinner's radius the stage keeps free, in world units. Most shapes keep within it (the widest
    /// reaches 2.47, a little over the reference's band, as it always has); on the reference it fits
    /// the band, so the reference keeps its view.
    float mySpinnerRadius = 2.3f;
    /// The spinner on the screen: its centre (the swipe centre) and the scale it is drawn at (1: as on
    /// the reference), after the last fit.
    tv::Vec2 mySwipeCentre{0, 0};
    float mySpinnerScale = 1;

    /// Lays out again now (the engine does it when the screen's size changes).
    void MyRefit();

    /// Before every step that reads the layout, the camera or the swipe centre.
    int executionOrder() const override { return -300; }
    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<UiLayout>(*this); }

protected:
    void awake() override;
    void update() override;

private:
    struct Placed {
        tv::Ref<tv::RectTransform> rect;
        UiPlace portrait;
        std::function<UiPlace(tv::Vec2)> landscape;
        int portraitFontSize = 0, landscapeFontSize = 0;
    };
    struct Follower {
        tv::Ref<tv::RectTransform> rect;
        tv::Vec2 size;
    };
    void add(tv::GameObject& object, std::function<UiPlace(tv::Vec2)> landscape, int landscapeFontSize);
    void fitStage();
    std::vector<Placed> placed_;
    std::vector<tv::Ref<tv::RectMask>> masks_;
    std::vector<Follower> followers_;
    int width_ = -1, height_ = -1;
};

} // namespace torvane
