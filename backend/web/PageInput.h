// Sends a frame of scripted input through the page's real event path: touch, mouse and key events
// dispatched on the canvas as the browser would send them, so the game receives them from SDL exactly
// as a player's.
#pragma once

#include "engine/Engine.h"

namespace tv::web {

/// Dispatches the events that make `made` happen: a touch that began, moved or ended, the left button
/// going down, moving or up, keys pressed. Positions are the game's screen pixels (y up from the bottom
/// left), the canvas's CSS pixels divided by the device pixel ratio.
void dispatchInput(const InputState& made, float devicePixelRatio);

} // namespace tv::web
