// The game's sound clips, synthesized in memory at start.
#pragma once

#include <memory>

#include "platform/audio.h"

namespace torvane::sounds {

/// Starts making every clip below on a worker thread: the first call of each then takes the clip made
/// there (the same samples), later calls make their own.
void prepareClips();

/// A short, bright tick (30 ms).
std::shared_ptr<tv::AudioClip> click();
/// Two rising bell notes (about 0.7 s).
std::shared_ptr<tv::AudioClip> chime();
/// A swell of filtered noise (0.6 s): the spinner set going.
std::shared_ptr<tv::AudioClip> whoosh();
/// A low hum whose end meets its start exactly, for looping (1 s).
std::shared_ptr<tv::AudioClip> hum();

} // namespace torvane::sounds
