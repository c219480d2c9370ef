// Round records: the input of every frame of a round (delta time and pointer, mouse and key events), kept
// so that the round can be played again exactly, by this machine or by a leaderboard server that checks
// the score. The game marks where a round begins and ends; the engine records the frames in between.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tv::rounds {

/// Starts recording (dropping any recording under way). Called inside a frame, that frame is the record's
/// first (its input came before the call); called between frames, the next frame is.
void begin();
/// Drops the recording under way, if any.
void cancel();
/// A recording is under way.
bool recording();

/// A setting of the player's that steers play (a key binding, the interface scale), under its key in the
/// settings store: a whole number, or a text when `isText`.
struct Setting {
    std::string key;
    bool isText = false;
    std::int64_t number = 0;
    std::string text;
    bool operator==(const Setting&) const = default;
};

/// What the game knows about a round. The record also holds what the engine knows: the screen's size,
/// the random source's starting value and every frame's delta time and input.
struct RoundInfo {
    /// Version of the gameplay rules the round was played under.
    int rules = 0;
    /// "pro" or "designer".
    std::string edition;
    /// The spinner played: its catalogue name, or the design's shape and colour names.
    std::string spinnerName, shape, colorMain, colorThumb, colorWeights;
    /// True when the spinner is a catalogue entry named `spinnerName`; false for a design.
    bool catalogueSpinner = true;
    /// The round's score and diamonds.
    std::int64_t score = 0;
    std::int64_t diamonds = 0;
    /// The settings the round was played with that a replay must have too (given to its settings store
    /// before the game starts).
    std::vector<Setting> settings;
};

/// Ends the recording with the current frame and returns the record as JSON text (empty when nothing
/// was being recorded).
std::string finish(const RoundInfo& info);

/// Keeps `record` (JSON text of a round scoring `score`) as the best round in the data folder
/// (`best-round.json`) when it scores more than the round kept there. Written whole or not at all; false
/// (logged) when the file can't be written. Without a data folder the best round is kept in memory.
bool keepIfBest(const std::string& record, std::int64_t score);
/// The best round kept, as JSON text, or nothing.
std::optional<std::string> best();

} // namespace tv::rounds
