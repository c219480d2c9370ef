// The script reader: every command with its arguments, and the message for each kind of bad line.
#include <sstream>

#include <gtest/gtest.h>

#include "backend/headless/ScriptReader.h"

using namespace tv::headless;

namespace {

// Checks the script parser from two sides: parseScriptLine on single lines, and ScriptReader over
// a whole stream. Tables pair a line with either the fields of its command or its exact error
// message; a line may also give neither, when it is blank or a comment. The stream tests show that
// the reader counts the lines, passes over those that give neither and stops for good at the first
// error. The row type below holds an expected value for the fields a command doesn't use as well,
// so a stray write to one of them fails the test.
struct Good {
    const char* text;
    CommandKind kind;
    // The whole number N: how many frames for `frames`, the last argument for `circle` and `drag`,
    // and 0 for the rest.
    int count;
    double seconds;
    // Holds whatever pair the command takes: a position, the centre of a circle, the DX DY of a
    // drag or the axes of the stick. `wheel` has one number and puts it in y, so `wheel -2` gives
    // {0, -2}.
    tv::Vec2 point;
    // Set by `circle` alone: `circle 384 512 90 0 -720 48` gives radius 90, from 0, to -720 and a
    // count of 48.
    float radius, from, to;
    // Any text argument lands here: an object, key, button or action name, the text to type, or
    // the path of a screenshot.
    const char* name;
    // Optional because an action without a value must stay distinct from one with the value 0.
    std::optional<float> value;
};

// Besides one plain line per command, the rows fix how text is split. Spaces at the ends go but
// those inside a name stay, so `click  Sound  Off ` names "Sound  Off". `drag` takes its three
// numbers from the end, which lets "My Scroller" hold a space. A trailing \r is dropped too, and
// numbers may have a plus sign or an exponent.
TEST(ScriptReader, ReadsEveryCommand) {
    // The rows are filled by position in the order of the fields of Good, so a field added before
    // the last one means changing each row.
    const Good cases[] = {
        {"frames 3", CommandKind::Frames, 3, 0, {0, 0}, 0, 0, 0, "", {}},
        {"frames 0", CommandKind::Frames, 0, 0, {0, 0}, 0, 0, 0, "", {}},
        {"seconds 1.5", CommandKind::Seconds, 0, 1.5, {0, 0}, 0, 0, 0, "", {}},
        {"down 10 20.5", CommandKind::Down, 0, 0, {10, 20.5f}, 0, 0, 0, "", {}},
        {"move -3 +4", CommandKind::Move, 0, 0, {-3, 4}, 0, 0, 0, "", {}},
        {"up", CommandKind::Up, 0, 0, {0, 0}, 0, 0, 0, "", {}},
        {"mouse-down 1 2", CommandKind::MouseDown, 0, 0, {1, 2}, 0, 0, 0, "", {}},
        {"mouse-move 1e2 2", CommandKind::MouseMove, 0, 0, {100, 2}, 0, 0, 0, "", {}},
        {"mouse-up", CommandKind::MouseUp, 0, 0, {0, 0}, 0, 0, 0, "", {}},
        {"circle 384 512 90 0 -720 48", CommandKind::Circle, 48, 0, {384, 512}, 90, 0, -720, "", {}},
        {"click Play", CommandKind::Click, 0, 0, {0, 0}, 0, 0, 0, "Play", {}},
        {"click  Sound  Off ", CommandKind::Click, 0, 0, {0, 0}, 0, 0, 0, "Sound  Off", {}},
        {"drag Carousel_Main -200 0 20", CommandKind::Drag, 20, 0, {-200, 0}, 0, 0, 0, "Carousel_Main", {}},
        {"drag My Scroller 5 6 1", CommandKind::Drag, 1, 0, {5, 6}, 0, 0, 0, "My Scroller", {}},
        {"key P", CommandKind::Key, 0, 0, {0, 0}, 0, 0, 0, "P", {}},
        {"key F12", CommandKind::Key, 0, 0, {0, 0}, 0, 0, 0, "F12", {}},
        {"key Escape", CommandKind::Key, 0, 0, {0, 0}, 0, 0, 0, "Escape", {}},
        {"key ]", CommandKind::Key, 0, 0, {0, 0}, 0, 0, 0, "]", {}},
        {"key-down Space", CommandKind::KeyDown, 0, 0, {0, 0}, 0, 0, 0, "Space", {}},
        {"key-up Return", CommandKind::KeyUp, 0, 0, {0, 0}, 0, 0, 0, "Return", {}},
        {"wheel -2", CommandKind::Wheel, 0, 0, {0, -2}, 0, 0, 0, "", {}},
        {"type http://h:1/ Zoë", CommandKind::Type, 0, 0, {0, 0}, 0, 0, 0, "http://h:1/ Zoë", {}},
        {"pad-axis 0.5 -1", CommandKind::PadAxis, 0, 0, {0.5f, -1}, 0, 0, 0, "", {}},
        {"pad-button DPadLeft", CommandKind::PadButton, 0, 0, {0, 0}, 0, 0, 0, "DPadLeft", {}},
        {"action MyButtonAction_Play", CommandKind::Action, 0, 0, {0, 0}, 0, 0, 0, "MyButtonAction_Play", {}},
        {"action MySliderAction_Drag 0.5",
         CommandKind::Action,
         0,
         0,
         {0, 0},
         0,
         0,
         0,
         "MySliderAction_Drag",
         0.5f},
        {"pause", CommandKind::Pause, 0, 0, {0, 0}, 0, 0, 0, "", {}},
        {"resume", CommandKind::Resume, 0, 0, {0, 0}, 0, 0, 0, "", {}},
        {"restart", CommandKind::Restart, 0, 0, {0, 0}, 0, 0, 0, "", {}},
        {"report", CommandKind::Report, 0, 0, {0, 0}, 0, 0, 0, "", {}},
        {"screenshot out/shot 1.png", CommandKind::Screenshot, 0, 0, {0, 0}, 0, 0, 0, "out/shot 1.png", {}},
        {"\t frames 2 \r", CommandKind::Frames, 2, 0, {0, 0}, 0, 0, 0, "", {}},
    };
    for (const auto& g : cases) {
        // Adds the row's text to each failure below, since the checks themselves don't say which
        // line was parsed.
        SCOPED_TRACE(g.text);
        // The parser doesn't count lines: the number comes from the caller and is handed on in the
        // command, checked below as 7.
        ParsedLine p = parseScriptLine(g.text, 7);
        // The error's text is read only when this check fails, which is just when there is an
        // error to read. A failed ASSERT leaves the whole test, so later rows don't run.
        ASSERT_FALSE(p.error) << p.error->text();
        ASSERT_TRUE(p.command);
        const Command& c = *p.command;
        EXPECT_EQ(c.kind, g.kind);
        EXPECT_EQ(c.line, 7);
        EXPECT_EQ(c.count, g.count);
        EXPECT_DOUBLE_EQ(c.seconds, g.seconds);
        EXPECT_EQ(c.point, g.point);
        EXPECT_EQ(c.radius, g.radius);
        EXPECT_EQ(c.angleFrom, g.from);
        EXPECT_EQ(c.angleTo, g.to);
        EXPECT_EQ(c.name, g.name);
        // Compares two optionals: both empty is a match, while an empty one and one holding 0
        // differ.
        EXPECT_EQ(c.value, g.value);
    }
}

// A line with nothing to do is no error. The # may follow blanks and needs no space after it, so
// "#frames 3" is a comment and not a command.
TEST(ScriptReader, SkipsBlankAndCommentLines) {
    for (const char* text : {"", "   ", "\t\r", "# a comment", "   # indented comment", "#frames 3"}) {
        ParsedLine p = parseScriptLine(text, 1);
        EXPECT_FALSE(p.command) << text;
        EXPECT_FALSE(p.error) << text;
    }
}

// The messages are compared whole, so a changed wording or usage text must be changed here too.
// Names of commands and keys are case-sensitive: "Frames" and "enter" are unknown.
TEST(ScriptReader, TellsWhatIsWrongWithABadLine) {
    struct Bad {
        const char* text;
        const char* message;
    };
    // Numbers out of range get the same message as text that is no number: 99999999999 is too big
    // for a 32-bit count and 1e39 for a float. "nan" and "inf" are refused as well.
    const Bad cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"Frames 3", "unknown command 'Frames'"},
        {"frames", "wrong number of arguments: usage is 'frames N'"},
        {"frames 1 2", "wrong number of arguments: usage is 'frames N'"},
        {"frames -1", "'-1' is not a whole number >= 0: usage is 'frames N'"},
        {"frames 2.5", "'2.5' is not a whole number >= 0: usage is 'frames N'"},
        {"frames 99999999999", "'99999999999' is not a whole number >= 0: usage is 'frames N'"},
        {"seconds x", "'x' is not a number: usage is 'seconds S'"},
        {"seconds -0.5", "'-0.5' is negative: usage is 'seconds S'"},
        {"seconds nan", "'nan' is not a number: usage is 'seconds S'"},
        {"down 10", "wrong number of arguments: usage is 'down X Y'"},
        {"down 10 y", "'y' is not a number: usage is 'down X Y'"},
        {"move inf 0", "'inf' is not a number: usage is 'move X Y'"},
        {"mouse-down 1e39 0", "'1e39' is not a number: usage is 'mouse-down X Y'"},
        {"up now", "wrong number of arguments: usage is 'up'"},
        {"mouse-up 1 2", "wrong number of arguments: usage is 'mouse-up'"},
        {"circle 1 2 3 4 5", "wrong number of arguments: usage is 'circle CX CY R A0 A1 N'"},
        {"circle 1 2 -3 4 5 6", "radius '-3' is negative: usage is 'circle CX CY R A0 A1 N'"},
        {"circle 1 2 3 4 5 0", "'0' is not a whole number >= 1: usage is 'circle CX CY R A0 A1 N'"},
        {"circle 1 2 3 a 5 6", "'a' is not a number: usage is 'circle CX CY R A0 A1 N'"},
        {"click", "missing name: usage is 'click NAME'"},
        {"click   ", "missing name: usage is 'click NAME'"},
        {"drag Carousel 10 0", "wrong number of arguments: usage is 'drag NAME DX DY N'"},
        {"drag Carousel 10 0 0", "'0' is not a whole number >= 1: usage is 'drag NAME DX DY N'"},
        {"drag Carousel ten 0 5", "'ten' is not a number: usage is 'drag NAME DX DY N'"},
        {"key", "wrong number of arguments: usage is 'key NAME'"},
        {"key p", "unknown key 'p'"},
        {"key F13", "unknown key 'F13'"},
        {"key F0", "unknown key 'F0'"},
        {"key Enter", "unknown key 'Enter'"},
        {"key A B", "wrong number of arguments: usage is 'key NAME'"},
        {"key-down", "wrong number of arguments: usage is 'key-down NAME'"},
        {"key-up enter", "unknown key 'enter'"},
        {"wheel", "wrong number of arguments: usage is 'wheel DY'"},
        {"type", "missing text: usage is 'type TEXT'"},
        {"wheel up", "'up' is not a number: usage is 'wheel DY'"},
        {"pad-axis 1.5 0", "the stick's axes go from -1 to 1: usage is 'pad-axis X Y'"},
        {"pad-axis 0", "wrong number of arguments: usage is 'pad-axis X Y'"},
        {"pad-button Select", "unknown controller button 'Select' (A, B, X, Y, Start, Back, DPadUp, "
                              "DPadDown, DPadLeft, DPadRight, "
                              "LeftShoulder, RightShoulder)"},
        {"action", "wrong number of arguments: usage is 'action NAME [VALUE]'"},
        {"action Op 1 2", "wrong number of arguments: usage is 'action NAME [VALUE]'"},
        {"action Op half", "'half' is not a number: usage is 'action NAME [VALUE]'"},
        {"report now", "wrong number of arguments: usage is 'report'"},
        {"restart 1", "wrong number of arguments: usage is 'restart'"},
        {"pause 1", "wrong number of arguments: usage is 'pause'"},
        {"screenshot", "missing path: usage is 'screenshot PATH'"},
    };
    for (const auto& b : cases) {
        ParsedLine p = parseScriptLine(b.text, 12);
        EXPECT_FALSE(p.command) << b.text;
        ASSERT_TRUE(p.error) << b.text;
        // The line number given to the parser comes back in the prefix, here "script:12: ".
        EXPECT_EQ(p.error->text(), std::string("script:12: ") + b.message) << b.text;
    }
}

TEST(ScriptReader, StreamsCommandsAndStopsAtTheFirstBadLine) {
    std::istringstream in("# setup\nframes 2\r\n\nreport\nfly away\nframes 1\n");
    ScriptReader r(in);
    auto a = r.next();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, CommandKind::Frames);
    EXPECT_EQ(a->line, 2);
    auto b = r.next();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, CommandKind::Report);
    EXPECT_EQ(b->line, 4);
    // An empty result means either the end or an error; error() tells which.
    EXPECT_FALSE(r.next());
    ASSERT_TRUE(r.error());
    EXPECT_EQ(r.error()->text(), "script:5: unknown command 'fly'");
    EXPECT_FALSE(r.next()) << "the reader stays stopped after an error";
}

TEST(ScriptReader, EndsWithoutErrorAtTheEndOfTheScript) {
    // No newline ends this line, yet it must still be read as a command.
    std::istringstream in("frames 1");
    ScriptReader r(in);
    EXPECT_TRUE(r.next());
    EXPECT_FALSE(r.next());
    EXPECT_FALSE(r.error());
}

} // namespace
