// Round records for the engine, the backends and the server: the one-pointer input model that turns a
// frame's input into events and back without loss, and the record document (format 1, see
// docs/round-record.md) with its reader and writer.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "platform/rounds.h"

namespace tv {

/// One change of the input within a frame.
struct InputEvent {
    enum class Kind {
        Down,
        Move,
        Up,
        Cancel,
        MouseDown,
        MouseMove,
        MouseUp,
        Key,
        KeyUp,
        Wheel,
        PadConnect,
        PadDisconnect,
        PadStick,
        PadDown,
        PadUp,
        /// The game was paused (the window lost its focus or was minimized) / runs again, before the
        /// frame; the input model passes these by (the engine gives them to the game).
        AppPause,
        AppResume,
        /// The screen's new size in pixels (point: width, height), before the frame (a window resized).
        Resize,
        /// Text typed (key: the UTF-8 text).
        Text
    };
    Kind kind = Kind::Down;
    /// Screen pixels, y up (Down, Move, MouseDown, MouseMove); the stick's position, -1..1 each axis, y up
    /// (PadStick); the wheel's notches in y (Wheel).
    Vec2 point{0, 0};
    /// Key name (Key, KeyUp), controller button name (PadDown, PadUp) or the text typed (Text).
    std::string key;
    bool operator==(const InputEvent&) const = default;
};

/// What the input holds between frames: whether touches have been seen, a finger held, the mouse.
struct InputCarry {
    bool touchScreen = false;
    bool touchHeld = false;
    Vec2 touch{0, 0};
    Vec2 mouse{0, 0};
    bool mouseHeld = false;
    /// The pointer used last (it drives the game while no finger is down).
    PointerKind lastPointer = PointerKind::Mouse;
    /// Keys held down; a controller, its stick and its buttons held.
    std::set<std::string> keysHeld;
    bool padConnected = false;
    Vec2 stick{0, 0};
    std::set<std::string> padHeld;
    bool operator==(const InputCarry&) const = default;
};

/// The input as the game sees it: one finger (the latest), the left mouse button, the wheel, keys and a
/// controller. `follow` turns
/// a backend's input into the events that reproduce it under this model; `apply` turns events back into
/// the frame's input. Input given to the game through `follow` is exactly what `apply` makes from the
/// recorded events, so a replay sees what the player's game saw.
class InputModel {
public:
    const InputCarry& carry() const { return carry_; }
    void reset(const InputCarry& carry) { carry_ = carry; }
    /// The events that take the model to `raw`, applied; returns the input the game sees.
    InputState follow(const InputState& raw, std::vector<InputEvent>* events);
    /// The input of a frame with these events.
    InputState apply(const std::vector<InputEvent>& events);

private:
    InputCarry carry_;
};

struct RoundFrame {
    float dt = 0;
    std::vector<InputEvent> events;
};

/// A round as recorded. `play` says where the round began: "input" (a control pressed while the first
/// frame's input was handled) or "before" (between frames, before the first frame).
struct RoundRecord {
    static constexpr int kFormat = 1;
    int format = kFormat;
    int rules = 0;
    std::string edition;
    /// Catalogue name (catalogueSpinner) or the design's five names.
    bool catalogueSpinner = true;
    std::string spinnerName, shape, colorMain, colorThumb, colorWeights;
    int width = 0, height = 0;
    std::uint64_t seed = 1;
    std::int64_t score = 0;
    std::int64_t diamonds = 0;
    std::string play = "input";
    float timeScale = 1;
    InputCarry start;
    /// The player's settings that steer play, as the settings store holds them.
    std::vector<rounds::Setting> settings;
    std::vector<RoundFrame> frames;
};

/// Limits a reader enforces.
struct RecordLimits {
    /// Most frames (a 30 s round at 240 Hz is about 7,300).
    std::size_t maxFrames = 20000;
    /// Most events in one frame.
    std::size_t maxEventsPerFrame = 64;
    /// Longest frame in seconds.
    float maxDt = 0.25f;
};

/// The record as JSON text (format 1).
std::string writeRecord(const RoundRecord& record);

/// Why a record was refused by the reader.
enum class RecordError { None, Malformed, UnknownFormat, TooLong };

/// Reads a record; on failure nothing, with the kind and a message saying what is wrong.
std::optional<RoundRecord> readRecord(std::string_view text, const RecordLimits& limits, RecordError* kind,
                                      std::string* message);

} // namespace tv
