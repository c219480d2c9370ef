// The procedural pictures the build paints ahead of time (each carries its key in `bakedAs`), so the
// game copies them at start instead of painting them pixel by pixel.
#pragma once

#include <memory>
#include <vector>

#include "platform/render.h"

namespace torvane::pictures {

/// Every picture with a key, unpainted unless something read it already.
std::vector<std::shared_ptr<tv::Texture2D>> baked();

} // namespace torvane::pictures
