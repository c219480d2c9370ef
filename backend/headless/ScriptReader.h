// Reads the driver's scripts: one command per line, blank lines and `#` comments skipped. Only the
// syntax is checked here; names of controls and operations are checked by the driver when it runs them.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input.h"
#include "platform/math.h"

namespace tv::headless {

enum class CommandKind {
    Frames,     ///< frames N
    Seconds,    ///< seconds S
    Down,       ///< down X Y
    Move,       ///< move X Y
    Up,         ///< up
    MouseDown,  ///< mouse-down X Y
    MouseMove,  ///< mouse-move X Y
    MouseUp,    ///< mouse-up
    Circle,     ///< circle CX CY R A0 A1 N
    Click,      ///< click NAME (the rest of the line)
    Drag,       ///< drag NAME DX DY N (NAME is everything before the last three words)
    Key,        ///< key NAME
    KeyDown,    ///< key-down NAME (held until key-up)
    KeyUp,      ///< key-up NAME
    Wheel,      ///< wheel DY
    Type,       ///< type TEXT (the rest of the line, typed in one frame)
    PadAxis,    ///< pad-axis X Y (the left stick, held until the next pad-axis)
    PadButton,  ///< pad-button NAME (pressed and released)
    Action,     ///< action NAME [VALUE]
    Pause,      ///< pause
    Resume,     ///< resume
    Restart,    ///< restart
    Report,     ///< report
    Screenshot, ///< screenshot PATH (the rest of the line)
};

/// The script word of a command ("mouse-down", ...); a static string.
const char* commandName(CommandKind kind);

/// One script command with its arguments; fields not used by the kind keep their defaults.
struct Command {
    CommandKind kind = CommandKind::Frames;
    int line = 0;       ///< 1-based line number in the script
    int count = 0;      ///< frames N; the N of circle and drag (>= 1)
    double seconds = 0; ///< seconds S (>= 0)
    Vec2 point{0,
               0}; ///< X Y of down / move / mouse / pad-axis; circle's centre; DX DY of drag; wheel's (0, DY)
    float radius = 0;           ///< circle R
    float angleFrom = 0;        ///< circle A0, degrees counter-clockwise from +x
    float angleTo = 0;          ///< circle A1
    std::string name;           ///< control, key or operation name; the path of screenshot
    std::optional<float> value; ///< action VALUE
};

/// What is wrong with a line, to be shown as `script:LINE: message`.
struct ScriptError {
    int line = 0;
    std::string message;
    std::string text() const { return "script:" + std::to_string(line) + ": " + message; }
};

/// The names `key`, `key-down` and `key-up` accept: the input's key names ("A".."Z", "0".."9",
/// "Escape", "Space", "Return", "Left", "Right", "Up", "Down", "Tab", "Backspace", "[", "]", ...).
bool isKeyName(std::string_view name);
/// The names `pad-button` accepts: "A", "B", "X", "Y", "Start", "Back", "DPadUp" ...
bool isGamepadButtonName(std::string_view name);

/// Result of reading one line: a command, an error, or neither (a blank or comment line).
struct ParsedLine {
    std::optional<Command> command;
    std::optional<ScriptError> error;
};

/// Reads one line of a script (without its line break; a trailing carriage return is ignored).
ParsedLine parseScriptLine(std::string_view text, int line);

/// Reads a script from a stream one command at a time, so that a run can act on each command before the
/// next line is read (a script may come from a pipe).
class ScriptReader {
public:
    explicit ScriptReader(std::istream& in) : in_(in) {}
    /// The next command; nullopt at the end of the script or at the first line that cannot be read
    /// (then error() tells what is wrong).
    std::optional<Command> next();
    const std::optional<ScriptError>& error() const { return error_; }
    /// Number of the line read last.
    int line() const { return line_; }

private:
    std::istream& in_;
    int line_ = 0;
    std::optional<ScriptError> error_;
};

} // namespace tv::headless
