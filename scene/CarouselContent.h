// The carousels' part of the main scene: the three carousels' scroll views, the choice template and
// colour swatch they instantiate, and the background behind the spinner.
#pragma once

#include <algorithm>

#include "scene/SceneContext.h"

namespace torvane {

/// Page width of every carousel in canvas units: one choice per page, its neighbours visible beside it.
constexpr float kCarouselPageWidth = 200;
constexpr float kCarouselHeight = 230;
/// On landscape screens the intro's carousel runs along the bottom between PLAY and ENDLESS, its middle
/// kCarouselLandscapeY over the bottom edge; the designer's carousels sit as low.
constexpr float kCarouselLandscapeY = 125;
/// The landscape intro's bottom row on a canvas `canvasWidth` units wide: the carousel's strip (clipping
/// the cards beyond it) and PLAY and ENDLESS either side of it, 12 units from the strip and the edges.
/// The strip shows the chosen card and both neighbours whole (up to three pages on wide canvases); on
/// narrow ones (1:1 to about 3:2) the buttons give up width for them, down to 170 units (where ENDLESS still
/// fits its label).
struct IntroLandscapeRow {
    float stripWidth;
    float buttonWidth;
    /// The buttons' centres from the canvas's middle.
    float buttonX() const { return stripWidth / 2 + 12 + buttonWidth / 2; }
};
inline IntroLandscapeRow introLandscapeRow(float canvasWidth) {
    constexpr float kNeighboursHalf = 272; // the neighbours' far edges from the middle, and a little
    constexpr float kGaps = 24;            // strip to button, button to edge
    const float half = canvasWidth / 2;
    const float button = std::clamp(half - kNeighboursHalf - kGaps, 170.0f, 220.0f);
    const float strip = std::min(1.5f * kCarouselPageWidth, half - button - kGaps);
    return {2 * strip, button};
}

/// Builds the carousels, the choice template `myBall_Choice`, the swatch `myColorObject` and the
/// background `myBG` onto the stage that buildStage made, and registers the "carousels" report section.
void buildCarousels(SceneContext& ctx);

} // namespace torvane
