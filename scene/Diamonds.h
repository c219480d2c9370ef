// The diamonds on screen: cut gems on the user interface's layer, for the diamond counter and the award
// display.
#pragma once

#include <memory>

#include "platform/render.h"
#include "platform/scene.h"

namespace torvane::diamonds {

/// A cut gem in front of the UI rectangle `holder`, about `size` canvas units across, tipped toward the
/// viewer so its table shows and turning about its own axis at `rpm`, drawn in `material`.
tv::GameObject& gem(tv::GameObject& holder, float size, std::shared_ptr<tv::Material> material, float rpm);

} // namespace torvane::diamonds
