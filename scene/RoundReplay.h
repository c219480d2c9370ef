// What a round replay needs from the game: the rules version, choosing the spinner a record names,
// pressing Play, and reading the round's status, score, diamonds and the spinner's speed.
#pragma once

#include <cstdint>
#include <string>

#include "scene/Scenes.h"

namespace torvane {

/// Version of the gameplay rules; a record made under other rules is not replayed.
int rulesVersion();
/// The edition of "pro" or "designer"; false for any other name.
bool editionByName(const std::string& name, Edition& edition);
/// The edition's leaderboard identifier.
std::string leaderboardOf(Edition edition);

/// Shows the spinner a record names on the stage: a catalogue entry by name, or a design by its shape and
/// colour names. False with `error` set when the game has no such spinner.
bool replaySelectSpinner(bool catalogue, const std::string& name, const std::string& shape,
                         const std::string& main, const std::string& thumb, const std::string& weights,
                         std::string& error);
/// The settings store's key is one of the settings a round record may give the game (those that steer
/// play).
bool replaySettingAllowed(const std::string& key);
/// Presses Play (a Challenge round).
void replayPressPlay();
/// The game status by name ("Intro", "Playing", "GameOver", ...), empty before the game manager exists.
std::string replayStatus();
/// The round under way is a Challenge round.
bool replayChallenge();
/// Score of the current or last round, the diamonds collected, and the spinner's speed (degrees per
/// 1/60 s, signed).
std::int64_t replayScore();
std::int64_t replayDiamonds();
float replaySpeed();

} // namespace torvane
