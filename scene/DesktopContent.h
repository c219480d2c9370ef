// The desktop game's screens and controls beside the game's own: the settings screen and the
// statistics panel (from the intro), the round's pause button and "PAUSED" overlay, the toast, the
// keyboard focus ring and the keys on the help screen; and the components that run them.
#pragma once

#include "scene/SceneContext.h"

namespace torvane {

/// Builds them under the canvas of `ctx`; after the screens, before the loading cover.
void buildDesktop(SceneContext& ctx);

} // namespace torvane
