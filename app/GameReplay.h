// The replay hooks for this game's content: shared by `torvane replay` and the leaderboard server.
#pragma once

#include "backend/headless/Replay.h"

namespace torvane {

/// Hooks that run this game's scenes for a replay.
tv::headless::ReplayHooks gameReplayHooks();

} // namespace torvane
