// The stage's part of the main scene: the stage object, the spinner hierarchy and models, the colour,
// LED and diamond materials, and the readouts and needle on the play screen.
#pragma once

#include "scene/SceneContext.h"

namespace torvane {

/// Builds the stage's content into the main scene and registers its report section ("stage").
void buildStage(SceneContext& ctx);

} // namespace torvane
