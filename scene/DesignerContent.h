// The designer's controls on the customise screen: the four page buttons, randomise, save and cancel.
#pragma once

#include "scene/SceneContext.h"

namespace torvane {

/// Builds the designer's controls onto the customise screen, binds them to the stage's operations and
/// hands the page buttons to the stage; registers the "designer" report section. Needs the stage
/// (buildStage) to be built first.
void buildDesigner(SceneContext& ctx);

} // namespace torvane
