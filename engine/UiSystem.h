// The engine's side of the user interface: layout, pointer routing and the per-frame immediate-mode list.
#pragma once

namespace tv {
class Engine;
namespace ui::detail {
/// Routes this frame's touches and mouse to the UI: presses, clicks, drags (input phase).
void processPointerEvents(Engine& engine);
/// Clears what is drawn for one frame only (immediate-mode items).
void endFrame();
} // namespace ui::detail
} // namespace tv
