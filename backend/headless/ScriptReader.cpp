// Reading driver scripts line by line into commands, with a clear message for every line that can't be read.
#include "backend/headless/ScriptReader.h"

#include <cstdlib>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tv::headless {

namespace {

// Turns script text into commands, one line at a time. ScriptReader::next pulls lines from the
// stream and gives each to parseScriptLine, which splits off the first word, looks it up in
// kSyntax and lets an ArgumentReader check and store the rest. The table ties a command's word,
// kind and usage text together, so lookups and error messages share one source. Views into the
// line are used throughout the parsing, while a finished Command owns its text.
struct Syntax {
    const char* word;
    CommandKind kind;
    const char* usage;
};

// A new command needs a row here and a case in ArgumentReader::read. The order of the rows doesn't
// matter as long as words and kinds are unique, since both lookups take the first match.
constexpr Syntax kSyntax[] = {
    {"frames", CommandKind::Frames, "frames N"},
    {"seconds", CommandKind::Seconds, "seconds S"},
    {"down", CommandKind::Down, "down X Y"},
    {"move", CommandKind::Move, "move X Y"},
    {"up", CommandKind::Up, "up"},
    {"mouse-down", CommandKind::MouseDown, "mouse-down X Y"},
    {"mouse-move", CommandKind::MouseMove, "mouse-move X Y"},
    {"mouse-up", CommandKind::MouseUp, "mouse-up"},
    {"circle", CommandKind::Circle, "circle CX CY R A0 A1 N"},
    {"click", CommandKind::Click, "click NAME"},
    {"drag", CommandKind::Drag, "drag NAME DX DY N"},
    {"key", CommandKind::Key, "key NAME"},
    {"key-down", CommandKind::KeyDown, "key-down NAME"},
    {"key-up", CommandKind::KeyUp, "key-up NAME"},
    {"wheel", CommandKind::Wheel, "wheel DY"},
    {"type", CommandKind::Type, "type TEXT"},
    {"pad-axis", CommandKind::PadAxis, "pad-axis X Y"},
    {"pad-button", CommandKind::PadButton, "pad-button NAME"},
    {"action", CommandKind::Action, "action NAME [VALUE]"},
    {"pause", CommandKind::Pause, "pause"},
    {"resume", CommandKind::Resume, "resume"},
    {"restart", CommandKind::Restart, "restart"},
    {"report", CommandKind::Report, "report"},
    {"screenshot", CommandKind::Screenshot, "screenshot PATH"},
};

/// A script word in quotes, for messages.
std::string quoted(std::string_view w) {
    std::string s = "'";
    s += w;
    s += '\'';
    return s;
}

// A carriage return is not a separator: trim() drops it at the ends of a line, but inside a line
// it stays part of a word.
bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (isSpace(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (isSpace(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The words are views into `s`, so they are valid only as long as its text. Runs of spaces and
// tabs count as one gap, and no empty word is returned.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i]))
            ++i;
        size_t b = i;
        while (i < s.size() && !isSpace(s[i]))
            ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

// Accepts a word only if all of it is a number: "12.5" is read, "12px" and a lone "+" are not.
std::optional<double> number(std::string_view w) {
    // from_chars takes no leading plus sign, so one is dropped first: "+12.5" reads as 12.5.
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    double v = 0;
#ifdef __EMSCRIPTEN__
    // The browser build's C++ library reads no floating-point numbers with from_chars: strtod reads the
    // same decimal forms (anything else it would take, such as hex or "inf", is refused first).
    const std::string text(w);
    if (text.empty() || text.find_first_not_of("0123456789.eE-+") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, as after "1.2" in "1.2.3", so the end has
    // to be compared.
    const bool whole = end == text.c_str() + text.size();
    // Puts the result in the form from_chars gives, so that the check below serves both branches.
    const char* p = whole ? w.data() + w.size() : w.data();
    const std::errc ec = whole ? std::errc() : std::errc::invalid_argument;
#else
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
#endif
    // Every number ends up as a float: one that doesn't fit is as unreadable as a word.
    if (ec != std::errc() || p != w.data() + w.size() || !std::isfinite(v) ||
        std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return v;
}

// A fraction stops the reading early and a value beyond int sets an error, so "3.0" and
// "99999999999" both give nullopt.
std::optional<int> wholeNumber(std::string_view w) {
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || p != w.data() + w.size()) return std::nullopt;
    return v;
}

} // namespace

const char* commandName(CommandKind kind) {
    // The reverse of findSyntax; a kind without a row in the table gives "?".
    for (auto& s : kSyntax)
        if (s.kind == kind) return s.word;
    return "?";
}

bool isKeyName(std::string_view n) {
    // The comparison is exact, including upper and lower case.
    for (const auto& k : keyNames())
        if (n == k) return true;
    return false;
}

bool isGamepadButtonName(std::string_view n) {
    for (const auto& b : gamepadButtonNames())
        if (n == b) return true;
    return false;
}

namespace {

/// What can be wrong with a line: its message, or nothing.
using Problem = std::optional<std::string>;

/// Reads the arguments of one command into it, one step for each shape of arguments; each step returns
/// what is wrong with them, quoting the command's usage.
class ArgumentReader {
public:
    // `rest` must be trimmed and its text must outlive the reader, which keeps views into it. The
    // usage text becomes the tail of most messages, as in "'x' is not a number: usage is 'wheel
    // DY'".
    ArgumentReader(std::string_view rest, const Syntax& syntax)
        : rest_(rest), args_(words(rest)), usage_(std::string("usage is '") + syntax.usage + "'") {}

    // May leave `c` partly filled when it returns a problem; parseScriptLine then drops the
    // command.
    Problem read(Command& c) const {
        switch (c.kind) {
        case CommandKind::Frames:
            return readFrameCount(c);
        case CommandKind::Seconds:
            return readSeconds(c);
        case CommandKind::Down:
        case CommandKind::Move:
        case CommandKind::MouseDown:
        case CommandKind::MouseMove:
            return readPoint(c);
        case CommandKind::Up:
        case CommandKind::MouseUp:
        case CommandKind::Pause:
        case CommandKind::Resume:
        case CommandKind::Restart:
        case CommandKind::Report:
            // These commands stand alone, so "up 5" is refused rather than its extra word ignored.
            if (args_.size() != 0) return wrongCount();
            return std::nullopt;
        case CommandKind::Circle:
            return readCircle(c);
        case CommandKind::Click:
        case CommandKind::Screenshot:
        case CommandKind::Type:
            return readRest(c);
        case CommandKind::Drag:
            return readDrag(c);
        case CommandKind::Key:
        case CommandKind::KeyDown:
        case CommandKind::KeyUp:
            return readKey(c);
        case CommandKind::PadButton:
            return readPadButton(c);
        case CommandKind::Wheel:
            return readWheel(c);
        case CommandKind::PadAxis:
            return readStick(c);
        case CommandKind::Action:
            return readAction(c);
        }
        // A kind without a case above would end here and pass with its arguments unread.
        return std::nullopt;
    }

private:
    Problem wrongCount() const { return "wrong number of arguments: " + usage_; }
    Problem notNumber(size_t i) const { return quoted(args_[i]) + " is not a number: " + usage_; }
    // Leaves `v` untouched when the word is not a number. The caller checks the argument count
    // first, as `i` is not checked here.
    bool num(size_t i, double& v) const {
        auto r = number(args_[i]);
        if (!r) return false;
        v = *r;
        return true;
    }
    /// The whole number at `i`, at least `least`; nullopt with `problem` set when it is not one.
    std::optional<int> count(size_t i, int least, Problem& problem) const {
        auto n = wholeNumber(args_[i]);
        if (!n || *n < least) {
            problem = quoted(args_[i]) + " is not a whole number >= " + std::to_string(least) + ": " + usage_;
            return std::nullopt;
        }
        return n;
    }

    Problem readFrameCount(Command& c) const {
        if (args_.size() != 1) return wrongCount();
        Problem problem;
        // Zero is allowed here, while circle and drag ask for at least 1.
        auto n = count(0, 0, problem);
        if (!n) return problem;
        c.count = *n;
        return std::nullopt;
    }

    Problem readSeconds(Command& c) const {
        if (args_.size() != 1) return wrongCount();
        double v = 0;
        if (!num(0, v)) return notNumber(0);
        if (v < 0) return quoted(args_[0]) + " is negative: " + usage_;
        c.seconds = v;
        return std::nullopt;
    }

    Problem readPoint(Command& c) const {
        if (args_.size() != 2) return wrongCount();
        double x = 0, y = 0;
        if (!num(0, x)) return notNumber(0);
        if (!num(1, y)) return notNumber(1);
        // The narrowing can't overflow: number() has already refused what exceeds a float's range.
        c.point = {static_cast<float>(x), static_cast<float>(y)};
        return std::nullopt;
    }

    // "circle 100 200 50 0 90 10" gives the centre (100, 200), radius 50, angles from 0 to 90 and
    // a count of 10. The angles may run either way, and a radius of 0 passes.
    Problem readCircle(Command& c) const {
        if (args_.size() != 6) return wrongCount();
        double v[5];
        // The first five words may have fractions; the sixth, the count, must be whole and is read
        // separately.
        for (size_t i = 0; i < 5; ++i)
            if (!num(i, v[i])) return notNumber(i);
        if (v[2] < 0) return std::string("radius ") + quoted(args_[2]) + " is negative: " + usage_;
        Problem problem;
        auto n = count(5, 1, problem);
        if (!n) return problem;
        c.point = {static_cast<float>(v[0]), static_cast<float>(v[1])};
        c.radius = static_cast<float>(v[2]);
        c.angleFrom = static_cast<float>(v[3]);
        c.angleTo = static_cast<float>(v[4]);
        c.count = *n;
        return std::nullopt;
    }

    /// The rest of the line, inner spaces kept: a control's name or a file's path.
    Problem readRest(Command& c) const {
        // Looks at the text instead of the word list, so a name may hold any number of words. For
        // "click" alone the message is "missing name: usage is 'click NAME'".
        if (rest_.empty())
            return std::string("missing ") +
                   (c.kind == CommandKind::Click  ? "name"
                    : c.kind == CommandKind::Type ? "text"
                                                  : "path") +
                   ": " + usage_;
        c.name = std::string(rest_);
        return std::nullopt;
    }

    // Reads from the end, because the name may contain spaces and even numbers. In "drag Slot 2 10
    // -5 8" there are k = 5 words: DX is word 2 (10), DY is word 3 (-5), N is word 4 (8), and the
    // name ends with word 1, giving "Slot 2".
    Problem readDrag(Command& c) const {
        // At least one word of name and three numbers; this also keeps k - 4 from wrapping around.
        if (args_.size() < 4) return wrongCount();
        size_t k = args_.size();
        double dx = 0, dy = 0;
        if (!num(k - 3, dx)) return notNumber(k - 3);
        if (!num(k - 2, dy)) return notNumber(k - 2);
        Problem problem;
        auto n = count(k - 1, 1, problem);
        if (!n) return problem;
        // The name is the text before the three numbers, inner spaces kept.
        const char* nameEnd = args_[k - 4].data() + args_[k - 4].size();
        // The subtraction is valid because the words are views into rest_ itself, not copies. As
        // rest_ is trimmed, it starts with the name's first character.
        c.name = std::string(rest_.data(), static_cast<size_t>(nameEnd - rest_.data()));
        c.point = {static_cast<float>(dx), static_cast<float>(dy)};
        c.count = *n;
        return std::nullopt;
    }

    Problem readKey(Command& c) const {
        if (args_.size() != 1) return wrongCount();
        if (!isKeyName(args_[0])) return std::string("unknown key ") + quoted(args_[0]);
        c.name = std::string(args_[0]);
        return std::nullopt;
    }

    Problem readPadButton(Command& c) const {
        if (args_.size() != 1) return wrongCount();
        // The names are checked against gamepadButtonNames(), but the message spells them out, so
        // a change to that list has to be made here too.
        if (!isGamepadButtonName(args_[0]))
            return std::string("unknown controller button ") + quoted(args_[0]) +
                   " (A, B, X, Y, Start, Back, DPadUp, DPadDown, DPadLeft, DPadRight, LeftShoulder, "
                   "RightShoulder)";
        c.name = std::string(args_[0]);
        return std::nullopt;
    }

    Problem readWheel(Command& c) const {
        if (args_.size() != 1) return wrongCount();
        double v = 0;
        if (!num(0, v)) return notNumber(0);
        // The wheel's amount goes into y, with x fixed at 0.
        c.point = {0, static_cast<float>(v)};
        return std::nullopt;
    }

    Problem readStick(Command& c) const {
        if (Problem p = readPoint(c)) return p;
        // Each axis is checked by itself, so a full diagonal such as (1, 1) passes.
        if (std::fabs(c.point.x) > 1 || std::fabs(c.point.y) > 1)
            return "the stick's axes go from -1 to 1: " + usage_;
        return std::nullopt;
    }

    Problem readAction(Command& c) const {
        if (args_.size() != 1 && args_.size() != 2) return wrongCount();
        c.name = std::string(args_[0]);
        // Without a second word the value stays empty, so a command without a value can be told
        // from one with the value 0.
        if (args_.size() == 2) {
            double v = 0;
            if (!num(1, v)) return notNumber(1);
            c.value = static_cast<float>(v);
        }
        return std::nullopt;
    }

    // Both this and args_ point into the line being parsed; readDrag relies on their sharing one
    // buffer.
    std::string_view rest_;
    std::vector<std::string_view> args_;
    std::string usage_;
};

/// The command's word and the rest of the line after it, trimmed.
std::pair<std::string_view, std::string_view> splitWord(std::string_view s) {
    size_t wordEnd = 0;
    while (wordEnd < s.size() && !isSpace(s[wordEnd]))
        ++wordEnd;
    return {s.substr(0, wordEnd), trim(s.substr(wordEnd))};
}

// Returns a row of the static table, or nullptr for an unknown word. Case matters, so "Frames" is
// not found.
const Syntax* findSyntax(std::string_view word) {
    for (auto& k : kSyntax)
        if (word == k.word) return &k;
    return nullptr;
}

} // namespace

ParsedLine parseScriptLine(std::string_view text, int line) {
    ParsedLine out;
    std::string_view s = trim(text);
    // Trimming comes first, so an indented comment is skipped too. A `#` further on is ordinary
    // text: "click A # b" names the control "A # b".
    if (s.empty() || s.front() == '#') return out;

    auto [word, rest] = splitWord(s);
    const Syntax* syntax = findSyntax(word);
    if (!syntax) {
        out.error = ScriptError{line, std::string("unknown command ") + quoted(word)};
        return out;
    }
    Command c;
    c.kind = syntax->kind;
    c.line = line;
    if (Problem problem = ArgumentReader(rest, *syntax).read(c)) {
        out.error = ScriptError{line, std::move(*problem)};
        return out;
    }
    out.command = std::move(c);
    return out;
}

std::optional<Command> ScriptReader::next() {
    // The first error is final: later calls return nullopt without reading on.
    if (error_) return std::nullopt;
    std::string text;
    while (std::getline(in_, text)) {
        // Blank and comment lines count as well, so the number in a message matches the script's
        // own line.
        ++line_;
        ParsedLine p = parseScriptLine(text, line_);
        if (p.error) {
            error_ = std::move(p.error);
            return std::nullopt;
        }
        // A blank or comment line has neither command nor error, and the loop goes on to the next
        // one. `text` may be overwritten afterwards, since the command holds its own copy of the
        // name.
        if (p.command) return std::move(p.command);
    }
    return std::nullopt;
}

} // namespace tv::headless
