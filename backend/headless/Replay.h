// Replaying a round record without a window: the game starts from scratch at the record's screen size
// and seed, shows the record's spinner on the intro, presses Play where the player did and runs every
// recorded frame. The round counts only when it reaches Game Over in the last frame with the score the
// record claims.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/RoundRecord.h"

namespace tv::headless {

/// What the replay asks of the game (the app and the server fill these from the game's content).
struct ReplayHooks {
    int rules = 0;
    /// False for an edition the game doesn't have.
    std::function<bool(const std::string& edition)> knowsEdition;
    /// Registers the edition's scenes with the current engine and loads the first one.
    std::function<void(const std::string& edition)> startScenes;
    /// See scene/RoundReplay.h.
    std::function<bool(const RoundRecord&, std::string& error)> selectSpinner;
    /// The settings store key is one a record may set (the settings that steer play).
    std::function<bool(const std::string& key)> settingAllowed;
    std::function<void()> pressPlay;
    std::function<std::string()> status;
    std::function<bool()> challenge;
    std::function<std::int64_t()> score;
    std::function<std::int64_t()> diamonds;
    std::function<float()> speed;
};

struct ReplayResult {
    bool accepted = false;
    /// Why the round was refused: a short code ("score-differs") and a sentence.
    std::string code, reason;
    std::int64_t score = 0, diamonds = 0, claimed = 0;
    /// Frames of the record that ran.
    std::int64_t frames = 0;
};

struct ReplayOptions {
    /// Draws each frame (the replay viewer); nullptr runs without drawing.
    RenderDevice* renderer = nullptr;
    /// Called after every recorded frame with its index, its delta time and the spinner's speed; false
    /// stops the replay there (a viewer's window was closed).
    std::function<bool(std::size_t frame, float dt, float speed)> onFrame;
};

/// Replays `record`. Gameplay depends on nothing but the record: the same record gives the same result in
/// every run of a build of the same rules.
ReplayResult replayRound(const RoundRecord& record, const ReplayHooks& hooks,
                         const ReplayOptions& options = {});

/// Reads and replays a record's JSON text; a record the reader refuses gives its reason.
ReplayResult replayText(std::string_view text, const ReplayHooks& hooks, const RecordLimits& limits = {},
                        const ReplayOptions& options = {});

} // namespace tv::headless
