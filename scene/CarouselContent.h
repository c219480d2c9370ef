// The carousels' part of the main scene: the three carousels' scroll views, the choice template and
// colour swatch they instantiate, and the background behind the spinner.
#pragma once

#include "scene/SceneContext.h"

namespace torvane {

/// Page width of every carousel in canvas units: one choice per page, its neighbours visible beside it.
constexpr float kCarouselPageWidth = 200;
constexpr float kCarouselHeight = 230;
/// On landscape screens the intro's carousel shows three pages between PLAY and ENDLESS (two where the
/// canvas is under 1100 units wide), its middle kCarouselLandscapeY over the bottom edge; the
/// designer's carousels sit as low.
constexpr float kCarouselLandscapeY = 125;
/// Room for PLAY or ENDLESS beside the landscape carousel: the button and a gap on either side.
constexpr float kBesideCarousel = 220 + 2 * 12;
inline float introCarouselLandscapeWidth(float canvasWidth) {
    return (canvasWidth >= 3 * kCarouselPageWidth + 2 * kBesideCarousel + 24 ? 3 : 2) * kCarouselPageWidth;
}

/// Builds the carousels, the choice template `myBall_Choice`, the swatch `myColorObject` and the
/// background `myBG` onto the stage that buildStage made, and registers the "carousels" report section.
void buildCarousels(SceneContext& ctx);

} // namespace torvane
