// The window's icon: the Standard spinner drawn flat on a rounded square of sky.
#pragma once

#include <memory>

#include "platform/render.h"

namespace torvane {

/// The icon, `size` pixels square (rows bottom to top, as every texture).
std::shared_ptr<tv::Texture2D> windowIcon(int size = 64);

} // namespace torvane
