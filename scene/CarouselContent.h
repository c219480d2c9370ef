// The carousels' part of the main scene: the three carousels' scroll views, the choice template and
// colour swatch they instantiate, and the background behind the spinner.
#pragma once

#include "scene/SceneContext.h"

namespace torvane {

/// Page width of every carousel in canvas units: one choice per page, its neighbours visible beside it.
constexpr float kCarouselPageWidth = 200;
constexpr float kCarouselHeight = 230;

/// Builds the carousels, the choice template `myBall_Choice`, the swatch `myColorObject` and the
/// background `myBG` onto the stage that buildStage made, and registers the "carousels" report section.
void buildCarousels(SceneContext& ctx);

} // namespace torvane
