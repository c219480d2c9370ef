// The one-pointer input model and the round record document.
#include "engine/RoundRecord.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/input.h"

namespace tv {

using Kind = InputEvent::Kind;

namespace {

/// Keys or controller buttons: each press of the frame, a press for a name held that the model did not
/// see go down, then a release for each name pressed before that `up` lists (when there is such a list)
/// or that is no longer held.
void pressesAndReleases(const std::set<std::string>& carried, const std::set<std::string>& down,
                        const std::set<std::string>& held, const std::set<std::string>* up, Kind press,
                        Kind release, std::vector<InputEvent>& ev) {
    // Starting from the names carried over makes the last loop release them too: carried {A}, down
    // {B}, held {B} gives a press of B, then a release of A.
    std::set<std::string> pressed = carried;
    for (const auto& n : down) {
        // A name listed as down gives a press even when it was already carried, so a second press
        // of a held key is kept.
        ev.push_back(InputEvent{press, {0, 0}, n});
        pressed.insert(n);
    }
    // insert(n).second is true only for a name neither carried nor just pressed, so this loop
    // never repeats a press sent above.
    for (const auto& n : held)
        if (pressed.insert(n).second) ev.push_back(InputEvent{press, {0, 0}, n});
    // By now pressed is the union of carried, down and held. A tap that began and ended within the
    // frame is in down but not in held, so it gives its press above and its release here.
    for (const auto& n : pressed)
        if ((up && up->count(n)) || !held.count(n)) ev.push_back(InputEvent{release, {0, 0}, n});
}

} // namespace

// Works out the events by comparing raw with carry_, which stays as the previous frame left it
// until apply runs at the end. Frames therefore have to be passed in order, each exactly once.
InputState InputModel::follow(const InputState& raw, std::vector<InputEvent>* events) {
    std::vector<InputEvent> touchEvents, mouseEvents;
    std::vector<InputEvent>* into = &touchEvents;
    auto add = [&](Kind k, Vec2 p = {0, 0}) { into->push_back(InputEvent{k, p, {}}); };

    // The latest finger stands for the touch screen.
    if (!raw.touches.empty()) {
        // Only the last entry of the list is looked at; other fingers produce no events at all.
        const Touch& t = raw.touches.back();
        switch (t.phase) {
        case TouchPhase::Began:
            add(Kind::Down, t.position);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // A finger already on the screen whose start was not seen enters as a Down, since
            // apply ignores a Move while no finger is held. A held finger that stays put needs no
            // event, because apply rebuilds it from carry_.
            if (!carry_.touchHeld)
                add(Kind::Down, t.position);
            else if (t.position != carry_.touch)
                add(Kind::Move, t.position);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            // The end of a touch the model never held is dropped, so no Up comes without a Down.
            if (carry_.touchHeld) {
                // Up and Cancel carry no position, so a final change of place has to go ahead as a
                // Move or it would be lost.
                if (t.position != carry_.touch) add(Kind::Move, t.position);
                add(t.phase == TouchPhase::Ended ? Kind::Up : Kind::Cancel);
            }
            break;
        }
    } else if (carry_.touchHeld) {
        // The touch list became empty while a finger was held: the touch is closed with an Up at
        // its last known position.
        add(Kind::Up);
    }

    // The left button; a press keeps the cursor's motion of its frame only when there was some.
    into = &mouseEvents;
    // This copy follows the button through the events chosen below, while carry_ still holds the
    // state before the frame.
    bool held = carry_.mouseHeld;
    const Vec2 p = raw.mousePosition;
    if (raw.mouseDown[0]) {
        if (held) add(Kind::MouseUp); // the release was missed
        // MouseDown moves the cursor in apply without adding to the frame's delta, so a jump with
        // no reported motion stays out of it. From (10,10) to a press at (50,10): with a zero raw
        // delta mouseDelta stays (0,0), otherwise the MouseMove sent first makes it (40,0).
        if (raw.mouseDelta != Vec2{0, 0} && p != carry_.mouse) add(Kind::MouseMove, p);
        add(Kind::MouseDown, p);
        held = true;
    } else if (p != carry_.mouse) {
        // Without a press a change of position alone is enough for a motion, whatever
        // raw.mouseDelta says.
        add(Kind::MouseMove, p);
    }
    // The local flag already includes a press of this frame, so a quick click gives MouseDown and
    // then MouseUp in the same frame.
    if (held && (raw.mouseUp[0] || !raw.mouseHeld[0])) {
        add(Kind::MouseUp);
    } else if (!held && raw.mouseHeld[0]) {
        add(Kind::MouseDown, p); // the press was missed
    }

    // The pointer used last is the kind of the frame's last pointer event: a pointer that became the last
    // one without moving says so with a motion to where it is.
    if (raw.lastPointer == PointerKind::Mouse && mouseEvents.empty() &&
        carry_.lastPointer != PointerKind::Mouse)
        mouseEvents.push_back(InputEvent{Kind::MouseMove, p, {}});
    // The Move goes to the position the finger already has, so it adds a zero delta; its one
    // effect is that apply marks touch as the last pointer.
    if (raw.lastPointer == PointerKind::Touch && touchEvents.empty() &&
        carry_.lastPointer != PointerKind::Touch && carry_.touchHeld)
        touchEvents.push_back(InputEvent{Kind::Move, carry_.touch, {}});
    std::vector<InputEvent> ev;
    // apply sets lastPointer anew at each pointer event, so the group placed last decides it.
    // Events keep their order within each group.
    const bool touchLast = raw.lastPointer == PointerKind::Touch;
    for (auto* part :
         touchLast ? std::array{&mouseEvents, &touchEvents} : std::array{&touchEvents, &mouseEvents})
        ev.insert(ev.end(), part->begin(), part->end());
    // Keys, the wheel and the text typed.
    auto push = [&](Kind k, std::string name = {}, Vec2 at = {0, 0}) {
        // The name is moved into the event; kinds without a name or a position leave the defaults.
        ev.push_back(InputEvent{k, at, std::move(name)});
    };
    // Keys also pass their list of releases, so a key reported as both released and held still
    // gets its KeyUp.
    pressesAndReleases(carry_.keysHeld, raw.keysDown, raw.keysHeld, &raw.keysUp, Kind::Key, Kind::KeyUp, ev);
    // The notches travel in y, which is where apply and the record's writer look for them.
    if (raw.wheel != 0) push(Kind::Wheel, {}, {0, raw.wheel});
    if (!raw.text.empty()) push(Kind::Text, raw.text);

    // The controller: connected or not, the stick where it is, then its buttons as the keys.
    if (raw.gamepadConnected != carry_.padConnected)
        push(raw.gamepadConnected ? Kind::PadConnect : Kind::PadDisconnect);
    // The event holds the stick's absolute position rather than a change, and it is sent only when
    // that position differs from the carried one.
    if (raw.gamepadStick != carry_.stick) push(Kind::PadStick, {}, raw.gamepadStick);
    // No list of releases is passed for buttons: a release is found only by the name no longer
    // being in gamepadHeld.
    pressesAndReleases(carry_.padHeld, raw.gamepadDown, raw.gamepadHeld, nullptr, Kind::PadDown, Kind::PadUp,
                       ev);

    // The result is rebuilt from the events instead of returning raw, so whatever the events can't
    // express never reaches the game. This call also brings carry_ up to date for the next frame.
    InputState out = apply(ev);
    // The list is moved out only after apply has read it; a null pointer simply drops the events.
    if (events) *events = std::move(ev);
    return out;
}

// Builds one frame's input from carry_ and the events, in order, and leaves in carry_ what lasts
// beyond the frame. An empty list is still a frame: held keys, buttons and a held finger are
// reported again, with no new presses and no motion.
InputState InputModel::apply(const std::vector<InputEvent>& events) {
    InputState s;
    std::optional<Touch> touch;
    // A finger held from before is there even without events, standing still with a zero delta,
    // until an event below changes it.
    if (carry_.touchHeld) touch = Touch{0, TouchPhase::Stationary, carry_.touch, {0, 0}};
    Vec2 mouseDelta{0, 0};
    // These two mark that a press or a release happened at some point in the frame; whether the
    // button is held at the end is kept in carry_.
    bool down = false, up = false;
    for (const auto& e : events) {
        // The pointer is noted before the event is handled, so even an event the switch then
        // ignores, such as an Up with no finger held, counts as use of that pointer.
        if (e.kind == Kind::Down || e.kind == Kind::Move || e.kind == Kind::Up || e.kind == Kind::Cancel)
            carry_.lastPointer = PointerKind::Touch;
        else if (e.kind == Kind::MouseDown || e.kind == Kind::MouseMove || e.kind == Kind::MouseUp)
            carry_.lastPointer = PointerKind::Mouse;
        switch (e.kind) {
        case Kind::Down:
            // A new Down replaces the frame's touch entirely, so at most one touch is reported and
            // its delta starts again from zero.
            touch = Touch{0, TouchPhase::Began, e.point, {0, 0}};
            carry_.touchHeld = true;
            carry_.touch = e.point;
            carry_.touchScreen = true;
            break;
        case Kind::Move:
            // After an Up in the same frame touch still has a value but touchHeld is false, so a
            // late Move can't change a finished touch.
            if (!touch || !carry_.touchHeld) break;
            // The steps add up to the net motion: from (10,10) to (15,10) and then (12,10) gives a
            // delta of (2,0). carry_.touch has to be updated after this line, as it is the start
            // of the step.
            touch->deltaPosition += e.point - carry_.touch;
            touch->position = e.point;
            // A touch that began in this frame stays Began however far it moves, so the game does
            // not miss its start. For an older touch the phase follows the net delta: a finger
            // that returns to where it was counts as Stationary.
            if (touch->phase != TouchPhase::Began)
                touch->phase =
                    touch->deltaPosition != Vec2{0, 0} ? TouchPhase::Moved : TouchPhase::Stationary;
            carry_.touch = e.point;
            break;
        case Kind::Up:
        case Kind::Cancel:
            if (!touch || !carry_.touchHeld) break;
            // The touch stays in the frame's input with its final phase. With touchHeld cleared,
            // the next call no longer creates it, so the end is reported for one frame only.
            touch->phase = e.kind == Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            carry_.touchHeld = false;
            break;
        case Kind::MouseDown:
            // The cursor is placed at the press without touching mouseDelta; follow relies on this
            // when it leaves out the motion before a press.
            carry_.mouse = e.point;
            carry_.mouseHeld = true;
            down = true;
            break;
        case Kind::MouseMove:
            // The step is measured from the carried position, so this must run before that
            // position is overwritten.
            mouseDelta += e.point - carry_.mouse;
            carry_.mouse = e.point;
            break;
        case Kind::MouseUp:
            // A release with no button held reports nothing, so mouseUp is set only when a press
            // came before it.
            if (!carry_.mouseHeld) break;
            carry_.mouseHeld = false;
            up = true;
            break;
        case Kind::Key:
            s.keysDown.insert(e.key);
            carry_.keysHeld.insert(e.key);
            break;
        case Kind::KeyUp:
            // erase returns 0 for a key that was not held, so keysUp lists only keys that really
            // went from held to released.
            if (carry_.keysHeld.erase(e.key)) s.keysUp.insert(e.key);
            break;
        case Kind::Wheel:
            // Several wheel events in one frame add up, and opposite turns cancel out.
            s.wheel += e.point.y;
            break;
        case Kind::Text:
            // Pieces of text are joined in the order of their events.
            s.text += e.key;
            break;
        case Kind::PadConnect:
            carry_.padConnected = true;
            break;
        case Kind::PadDisconnect:
            carry_.padConnected = false;
            break;
        case Kind::PadStick:
            carry_.stick = e.point;
            break;
        case Kind::PadDown:
            s.gamepadDown.insert(e.key);
            carry_.padHeld.insert(e.key);
            break;
        case Kind::PadUp:
            // The input gets no list of released buttons; a release shows only as the name missing
            // from gamepadHeld.
            carry_.padHeld.erase(e.key);
            break;
        case Kind::AppPause:
        case Kind::AppResume:
        case Kind::Resize:
            break;
        }
    }
    // A key that went down and up within the frame counts as held in it, as the backends report it.
    s.keysHeld = carry_.keysHeld;
    // The extra names go into this frame's copy only. carry_.keysHeld no longer has a tapped key,
    // so it is gone from the next frame.
    for (const auto& k : s.keysDown)
        s.keysHeld.insert(k);
    s.gamepadConnected = carry_.padConnected;
    s.gamepadStick = carry_.stick;
    s.gamepadHeld = carry_.padHeld;
    if (touch) s.touches.push_back(*touch);
    // Once a Down has set this flag, no event clears it; only reset can.
    s.touchSupported = carry_.touchScreen;
    s.lastPointer = carry_.lastPointer;
    s.mousePosition = carry_.mouse;
    s.mouseDelta = mouseDelta;
    // Only the left button, index 0, is filled in; the others keep the defaults of InputState.
    s.mouseDown[0] = down;
    s.mouseUp[0] = up;
    // After a click within one frame mouseDown and mouseUp are both true while this is false.
    s.mouseHeld[0] = carry_.mouseHeld;
    return s;
}

// --- the document ---------------------------------------------------------------------------------

namespace {

using nlohmann::json;

// These strings are the event names in the document. writeRecord puts them out and readRecord
// finds a kind by comparing against them, so renaming one makes existing records that use it
// unreadable, and two kinds must not share a name.
const char* eventName(Kind k) {
    switch (k) {
    case Kind::Down:
        return "down";
    case Kind::Move:
        return "move";
    case Kind::Up:
        return "up";
    case Kind::Cancel:
        return "cancel";
    case Kind::MouseDown:
        return "mouse-down";
    case Kind::MouseMove:
        return "mouse-move";
    case Kind::MouseUp:
        return "mouse-up";
    case Kind::Key:
        return "key";
    case Kind::KeyUp:
        return "key-up";
    case Kind::Wheel:
        return "wheel";
    case Kind::PadConnect:
        return "pad-connect";
    case Kind::PadDisconnect:
        return "pad-disconnect";
    case Kind::PadStick:
        return "pad-stick";
    case Kind::PadDown:
        return "pad-down";
    case Kind::PadUp:
        return "pad-up";
    case Kind::AppPause:
        return "app-pause";
    case Kind::AppResume:
        return "app-resume";
    case Kind::Resize:
        return "size";
    case Kind::Text:
        return "text";
    }
    // Reached only for a value that is none of the listed kinds.
    return "?";
}

// Kinds stored as a name followed by two decimal numbers. Up, Cancel and MouseUp are absent
// because they happen at the last known position; Resize also has two values, but they are whole
// numbers and are handled on their own.
bool hasPoint(Kind k) {
    return k == Kind::Down || k == Kind::Move || k == Kind::MouseDown || k == Kind::MouseMove ||
           k == Kind::PadStick;
}

// Kept apart from the button names because the reader checks each group against a different list.
bool hasKeyName(Kind k) {
    return k == Kind::Key || k == Kind::KeyUp;
}

bool hasButtonName(Kind k) {
    return k == Kind::PadDown || k == Kind::PadUp;
}

// The reader searches this table to turn a name into a kind. A new kind has to be added here as
// well as in eventName, or records holding it can be written but are refused as an unknown event.
constexpr Kind kAllKinds[] = {Kind::Down,      Kind::Move,      Kind::Up,         Kind::Cancel,
                              Kind::MouseDown, Kind::MouseMove, Kind::MouseUp,    Kind::Key,
                              Kind::KeyUp,     Kind::Wheel,     Kind::PadConnect, Kind::PadDisconnect,
                              Kind::PadStick,  Kind::PadDown,   Kind::PadUp,      Kind::AppPause,
                              Kind::AppResume, Kind::Resize,    Kind::Text};

/// A float as the double with the shortest decimal form that reads back as the same float (the exact
/// double when that one would not).
double number(float f) {
    // Without this, 0.1f would be written as 0.10000000149011612; its shortest form "0.1" gives
    // the double 0.1, which still converts back to 0.1f.
    char buf[32];
#ifdef __EMSCRIPTEN__
    // The browser build's C++ library has no floating-point to_chars: the fewest %g digits that read back
    // (the same digits: the nearest decimal of that length).
    for (int digits = 1; digits <= 9; ++digits) {
        // Nine significant digits are enough to tell any two floats apart, so a finite value
        // returns from within the loop. One third as a float fails with 7 digits (0.3333333) and
        // succeeds with 8 (0.33333334).
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        const double d = std::strtod(buf, nullptr);
        if (static_cast<float>(d) == f) return d;
    }
#else
    // to_chars without a format picks the shortest text that reads back, and it writes no
    // terminating zero, which is why a string is built from buf and end for strtod.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec == std::errc()) {
        const double d = std::strtod(std::string(buf, end).c_str(), nullptr);
        // The text is read as a double and then narrowed, which rounds twice, so the result is
        // compared before it is used.
        if (static_cast<float>(d) == f) return d;
    }
#endif
    // NaN ends up here, since it never compares equal to itself.
    return static_cast<double>(f);
}

json point(Vec2 p) {
    return json::array({number(p.x), number(p.y)});
}

// Thrown by the checks below and turned into a failed result at the end of readRecord. It does not
// derive from std::exception, so it needs a catch clause of its own.
struct Refusal {
    RecordError kind;
    std::string message;
};

// It never returns, so the code after a failed check can rely on the check having passed.
[[noreturn]] void refuse(RecordError kind, std::string message) {
    throw Refusal{kind, std::move(message)};
}

/// Screen positions beyond any screen are refused rather than carried through the game's arithmetic.
constexpr double kMaxCoordinate = 100000;

// Shared by points and stick axes. The limit applies to the size of the number and is inclusive,
// and it is tested before narrowing to float.
float coordinate(const json& v, const std::string& where) {
    if (!v.is_number()) refuse(RecordError::Malformed, where + " is not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
        refuse(RecordError::Malformed, where + " is out of range");
    return static_cast<float>(d);
}

// The size is checked before v[0] and v[1] are read; a longer array is refused too, not cut short.
Vec2 readPoint(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2) refuse(RecordError::Malformed, where + " is not [X, Y]");
    return {coordinate(v[0], where), coordinate(v[1], where)};
}

// Returns a reference into the document, so the parsed JSON must outlive its use. For fields that
// have to be there; optional ones are looked up with find in readRecord.
const json& member(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) refuse(RecordError::Malformed, std::string("\"") + key + "\" is missing");
    return *it;
}

// The length is counted in bytes, not characters.
std::string text(const json& v, const std::string& where, std::size_t maxLength = 64) {
    if (!v.is_string()) refuse(RecordError::Malformed, where + " is not a string");
    auto s = v.get<std::string>();
    if (s.size() > maxLength) refuse(RecordError::Malformed, where + " is too long");
    return s;
}

// Only JSON integers pass: 5 is accepted, 5.0 is not. The limits are inclusive and hi must not be
// negative, because it is compared as an unsigned value below.
std::int64_t integer(const json& v, const std::string& where, std::int64_t lo, std::int64_t hi) {
    if (!v.is_number_integer()) refuse(RecordError::Malformed, where + " is not a whole number");
    // This has to come before the signed conversion: 18446744073709551615 would turn into -1,
    // which fits a range that allows negative numbers, such as that of the settings.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
        refuse(RecordError::Malformed, where + " is out of range");
    const auto n = v.get<std::int64_t>();
    if (n < lo || n > hi) refuse(RecordError::Malformed, where + " is out of range");
    return n;
}

// The name must match an entry of the platform's list exactly.
bool keyNameOk(const std::string& k) {
    const auto& names = keyNames();
    return std::find(names.begin(), names.end(), k) != names.end();
}

bool buttonNameOk(const std::string& b) {
    const auto& names = gamepadButtonNames();
    return std::find(names.begin(), names.end(), b) != names.end();
}

/// A controller stick's axis: -1..1.
float stickAxis(const json& v, const std::string& where) {
    // The range is tested on the float, after narrowing: 1.00000001 becomes exactly 1 and is
    // accepted.
    const float a = coordinate(v, where);
    if (a < -1 || a > 1) refuse(RecordError::Malformed, where + ": the stick is beyond -1..1");
    return a;
}

/// The most settings a record holds, and a setting's key or text: 1..48 printable ASCII characters.
constexpr std::size_t kMaxSettings = 64;
// Bytes of 0x80 and above are refused whether char is signed or not: they are either negative,
// thus below 0x20, or above 0x7e.
bool printableName(const std::string& s) {
    if (s.empty() || s.size() > 48) return false;
    for (char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

/// Text typed in one frame: 1..256 bytes, no control characters.
bool typedTextOk(const std::string& s) {
    if (s.empty() || s.size() > 256) return false;
    // The unsigned type matters here: bytes of multi-byte UTF-8 characters are 0x80 or more and
    // must pass, while as signed values they would fall below 0x20.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

/// The most wheel notches in one frame.
constexpr double kMaxWheel = 1000;

// A set is walked in sorted order, so the same names give the same list.
json names(const std::set<std::string>& set) {
    json a = json::array();
    for (const auto& n : set)
        a.push_back(n);
    return a;
}

// The caller passes the check for its kind of name. One unknown name refuses the whole list, and a
// repeated name is kept once.
std::set<std::string> readNames(const json& v, const std::string& where, bool (*ok)(const std::string&)) {
    if (!v.is_array()) refuse(RecordError::Malformed, where + " is not a list");
    std::set<std::string> out;
    for (const auto& n : v) {
        if (!n.is_string() || !ok(n.get<std::string>()))
            refuse(RecordError::Malformed, where + " holds an unknown name");
        out.insert(n.get<std::string>());
    }
    return out;
}

} // namespace

// Defaults are left out where the reader fills them in again. Nothing is checked here, so the
// ranges are for the caller to keep: readRecord refuses a value beyond its limits.
std::string writeRecord(const RoundRecord& r) {
    json j;
    j["format"] = r.format;
    j["rules"] = r.rules;
    j["edition"] = r.edition;
    // The JSON type tells the two cases apart for the reader: a string is a catalogue name, an
    // object is a design.
    if (r.catalogueSpinner) {
        j["spinner"] = r.spinnerName;
    } else {
        j["spinner"] = {{"myName", r.spinnerName},
                        {"myName_Shape", r.shape},
                        {"myName_Color_Main", r.colorMain},
                        {"myName_Color_Thumb", r.colorThumb},
                        {"myName_Color_Weights", r.colorWeights}};
    }
    j["size"] = json::array({r.width, r.height});
    j["seed"] = r.seed;
    j["score"] = r.score;
    j["diamonds"] = r.diamonds;
    j["play"] = r.play;
    // Left out at 1, which is what RoundRecord starts with when the reader finds no such field.
    if (r.timeScale != 1) j["timeScale"] = static_cast<double>(r.timeScale);
    json start = json::object();
    if (r.start.touchScreen) start["touchScreen"] = true;
    // The presence of "touch" is itself the sign of a held finger. The position is not written
    // otherwise, as the input model reads it only while a finger is held.
    if (r.start.touchHeld) start["touch"] = point(r.start.touch);
    start["mouse"] = point(r.start.mouse);
    if (r.start.mouseHeld) start["button"] = true;
    if (r.start.lastPointer == PointerKind::Touch) start["pointer"] = "touch";
    if (!r.start.keysHeld.empty()) start["keys"] = names(r.start.keysHeld);
    // If any part of the controller's state differs from its default, all three members are
    // written, because the reader requires each of them once "pad" is there.
    if (r.start.padConnected || r.start.stick != Vec2{0, 0} || !r.start.padHeld.empty())
        start["pad"] = {{"connected", r.start.padConnected},
                        {"stick", point(r.start.stick)},
                        {"buttons", names(r.start.padHeld)}};
    j["start"] = std::move(start);
    if (!r.settings.empty()) {
        json settings = json::object();
        // The value's JSON type stands for isText, so no flag is stored. The key names the member,
        // so of two settings with the same key the later one wins.
        for (const auto& s : r.settings)
            settings[s.key] = s.isText ? json(s.text) : json(s.number);
        j["settings"] = std::move(settings);
    }
    json frames = json::array();
    for (const auto& f : r.frames) {
        json events = json::array();
        for (const auto& e : f.events) {
            // An event is a list of its name and then its values, for example ["key-up", NAME] or
            // ["wheel", -1.0]; the reader expects exactly this number of values for each kind.
            json ev = json::array({eventName(e.kind)});
            if (hasPoint(e.kind)) {
                ev.push_back(number(e.point.x));
                ev.push_back(number(e.point.y));
            } else if (hasKeyName(e.kind) || hasButtonName(e.kind) || e.kind == Kind::Text) {
                ev.push_back(e.key);
            } else if (e.kind == Kind::Wheel) {
                ev.push_back(number(e.point.y));
            } else if (e.kind == Kind::Resize) {
                // Written as integers because the reader refuses 800.0 as a size.
                ev.push_back(static_cast<int>(e.point.x));
                ev.push_back(static_cast<int>(e.point.y));
            }
            events.push_back(std::move(ev));
        }
        // "events" is added only when there are some, so a quiet frame is just its length.
        json frame = {{"dt", number(f.dt)}};
        if (!events.empty()) frame["events"] = std::move(events);
        frames.push_back(std::move(frame));
    }
    j["frames"] = std::move(frames);
    return j.dump();
}

// Any check may throw, from the helpers or from the body, and the handlers at the end turn that
// into an empty result through fail. Both kind and message may be null; message is left alone on
// success.
std::optional<RoundRecord> readRecord(std::string_view textIn, const RecordLimits& limits, RecordError* kind,
                                      std::string* message) {
    auto fail = [&](RecordError k, std::string m) -> std::optional<RoundRecord> {
        if (kind) *kind = k;
        if (message) *message = std::move(m);
        return std::nullopt;
    };
    // The last argument turns off exceptions, so bad JSON comes back as a discarded value, which
    // is tested before anything else is done with it.
    json j = json::parse(textIn.begin(), textIn.end(), nullptr, false);
    if (j.is_discarded()) return fail(RecordError::Malformed, "not JSON");
    try {
        if (!j.is_object()) refuse(RecordError::Malformed, "not a JSON object");
        RoundRecord r;
        r.format = static_cast<int>(integer(member(j, "format"), "\"format\"", 0, 1 << 30));
        // Tested before any other field, so a document of another format is reported as
        // UnknownFormat and not as malformed because its layout differs.
        if (r.format != RoundRecord::kFormat)
            refuse(RecordError::UnknownFormat, "unknown format " + std::to_string(r.format));
        r.rules = static_cast<int>(integer(member(j, "rules"), "\"rules\"", 0, 1 << 30));
        r.edition = text(member(j, "edition"), "\"edition\"");
        const json& spinner = member(j, "spinner");
        if (spinner.is_string()) {
            r.catalogueSpinner = true;
            r.spinnerName = text(spinner, "\"spinner\"");
        } else if (spinner.is_object()) {
            r.catalogueSpinner = false;
            auto field = [&](const char* k) {
                // A missing part of a design becomes an empty string, while one that is there but
                // is not a string is refused.
                auto it = spinner.find(k);
                return it == spinner.end() ? std::string() : text(*it, std::string("spinner \"") + k + "\"");
            };
            r.spinnerName = field("myName");
            r.shape = field("myName_Shape");
            r.colorMain = field("myName_Color_Main");
            r.colorThumb = field("myName_Color_Thumb");
            r.colorWeights = field("myName_Color_Weights");
        } else {
            refuse(RecordError::Malformed, "\"spinner\" is neither a name nor a design");
        }
        const json& size = member(j, "size");
        if (!size.is_array() || size.size() != 2) refuse(RecordError::Malformed, "\"size\" is not [W, H]");
        r.width = static_cast<int>(integer(size[0], "\"size\"", 1, 16384));
        r.height = static_cast<int>(integer(size[1], "\"size\"", 1, 16384));
        const json& seed = member(j, "seed");
        // Non-negative integers are held as unsigned, so the second test catches negative ones
        // before they could wrap around. The whole unsigned 64-bit range is allowed, which is why
        // integer() with its signed limits is not used.
        if (!seed.is_number_integer() ||
            (seed.is_number_integer() && !seed.is_number_unsigned() && seed.get<std::int64_t>() < 0))
            refuse(RecordError::Malformed, "\"seed\" is not a whole number of 0 or more");
        r.seed = seed.get<std::uint64_t>();
        r.score = integer(member(j, "score"), "\"score\"", 0, 1LL << 40);
        // This and the next two fields are optional; without them r keeps the values RoundRecord
        // starts with.
        if (auto it = j.find("diamonds"); it != j.end())
            r.diamonds = integer(*it, "\"diamonds\"", 0, 1LL << 40);
        if (auto it = j.find("play"); it != j.end()) {
            r.play = text(*it, "\"play\"");
            if (r.play != "input" && r.play != "before")
                refuse(RecordError::Malformed, "\"play\" is neither \"input\" nor \"before\"");
        }
        if (auto it = j.find("timeScale"); it != j.end()) {
            if (!it->is_number()) refuse(RecordError::Malformed, "\"timeScale\" is not a number");
            const double s = it->get<double>();
            if (s != 0 && s != 1) refuse(RecordError::Malformed, "\"timeScale\" is neither 0 nor 1");
            r.timeScale = static_cast<float>(s);
        }
        if (auto it = j.find("start"); it != j.end()) {
            if (!it->is_object()) refuse(RecordError::Malformed, "\"start\" is not an object");
            auto flag = [&](const char* k) {
                // A missing flag counts as false; one with another type is refused.
                auto f = it->find(k);
                if (f == it->end()) return false;
                if (!f->is_boolean())
                    refuse(RecordError::Malformed, std::string("start \"") + k + "\" is not true or false");
                return f->get<bool>();
            };
            r.start.touchScreen = flag("touchScreen");
            r.start.mouseHeld = flag("button");
            if (auto t = it->find("touch"); t != it->end()) {
                // Set after the flags were read, so a held finger implies a touch screen even if
                // "touchScreen" is missing or false.
                r.start.touchHeld = true;
                r.start.touch = readPoint(*t, "start \"touch\"");
                r.start.touchScreen = true;
            }
            if (auto m = it->find("mouse"); m != it->end()) r.start.mouse = readPoint(*m, "start \"mouse\"");
            if (auto p = it->find("pointer"); p != it->end()) {
                // This local string hides the parameter of the same name, within this block only.
                const std::string kind = text(*p, "start \"pointer\"");
                if (kind != "touch" && kind != "mouse")
                    refuse(RecordError::Malformed, "start \"pointer\" is neither \"touch\" nor \"mouse\"");
                r.start.lastPointer = kind == "touch" ? PointerKind::Touch : PointerKind::Mouse;
            }
            // Keys held at the start matter to the replay: apply reports a KeyUp only for a key it
            // knows to be held.
            if (auto k = it->find("keys"); k != it->end())
                r.start.keysHeld = readNames(*k, "start \"keys\"", keyNameOk);
            if (auto pad = it->find("pad"); pad != it->end()) {
                if (!pad->is_object()) refuse(RecordError::Malformed, "start \"pad\" is not an object");
                const json& connected = member(*pad, "connected");
                if (!connected.is_boolean())
                    refuse(RecordError::Malformed, "start pad \"connected\" is not true or false");
                r.start.padConnected = connected.get<bool>();
                const json& stick = member(*pad, "stick");
                // Not read with readPoint, as that would allow coordinates far beyond a stick's
                // -1..1.
                if (!stick.is_array() || stick.size() != 2)
                    refuse(RecordError::Malformed, "start pad \"stick\" is not [X, Y]");
                r.start.stick = {stickAxis(stick[0], "start pad"), stickAxis(stick[1], "start pad")};
                r.start.padHeld = readNames(member(*pad, "buttons"), "start pad \"buttons\"", buttonNameOk);
            }
        }
        if (auto it = j.find("settings"); it != j.end()) {
            if (!it->is_object()) refuse(RecordError::Malformed, "\"settings\" is not an object");
            if (it->size() > kMaxSettings) refuse(RecordError::Malformed, "\"settings\" holds too many");
            // The object's members come sorted by key, so r.settings may be in another order than
            // the writer was given.
            for (const auto& [key, value] : it->items()) {
                if (!printableName(key))
                    refuse(RecordError::Malformed, "a setting's key is not a short name");
                rounds::Setting s;
                s.key = key;
                if (value.is_string()) {
                    s.isText = true;
                    s.text = value.get<std::string>();
                    if (!printableName(s.text))
                        refuse(RecordError::Malformed, "setting \"" + key + "\" is not a short name");
                } else {
                    // Whatever is not a string has to be a whole number in the 32-bit range; true,
                    // null and 1.5 are refused by integer().
                    s.number = integer(value, "setting \"" + key + "\"", INT32_MIN, INT32_MAX);
                }
                r.settings.push_back(std::move(s));
            }
        }
        const json& frames = member(j, "frames");
        if (!frames.is_array()) refuse(RecordError::Malformed, "\"frames\" is not a list");
        if (frames.empty()) refuse(RecordError::Malformed, "\"frames\" is empty");
        // Exactly maxFrames frames are still accepted. Testing before the reserve and the loop
        // keeps an overlong list from being worked through, and TooLong lets the caller tell it
        // from a broken document.
        if (frames.size() > limits.maxFrames)
            refuse(RecordError::TooLong, std::to_string(frames.size()) + " frames, more than the " +
                                             std::to_string(limits.maxFrames) + " a round may have");
        r.frames.reserve(frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const json& f = frames[i];
            // Frames are counted from 0 in the messages.
            const std::string where = "frame " + std::to_string(i);
            if (!f.is_object()) refuse(RecordError::Malformed, where + " is not an object");
            RoundFrame frame;
            const json& dt = member(f, "dt");
            if (!dt.is_number()) refuse(RecordError::Malformed, where + ": \"dt\" is not a number");
            const double d = dt.get<double>();
            // Zero and negative lengths are refused, while maxDt itself is allowed.
            if (!std::isfinite(d) || d <= 0 || d > limits.maxDt)
                refuse(RecordError::Malformed, where + ": \"dt\" is out of range");
            frame.dt = static_cast<float>(d);
            if (auto ev = f.find("events"); ev != f.end()) {
                if (!ev->is_array()) refuse(RecordError::Malformed, where + ": \"events\" is not a list");
                // Too many events in a frame count as Malformed; TooLong is used for the number of
                // frames alone.
                if (ev->size() > limits.maxEventsPerFrame)
                    refuse(RecordError::Malformed, where + ": too many events");
                for (const json& e : *ev) {
                    if (!e.is_array() || e.empty() || !e[0].is_string())
                        refuse(RecordError::Malformed, where + ": an event is not [NAME, ...]");
                    const auto name = e[0].get<std::string>();
                    InputEvent out;
                    bool known = false;
                    // The names differ from one another, so at most one kind matches.
                    for (Kind k : kAllKinds)
                        if (name == eventName(k)) {
                            out.kind = k;
                            known = true;
                        }
                    // The name comes from the document and may have any length, so only its first
                    // 32 bytes go into the message.
                    if (!known)
                        refuse(RecordError::Malformed,
                               where + ": unknown event \"" + name.substr(0, 32) + "\"");
                    if (hasPoint(out.kind)) {
                        // The sizes tested from here on include the name itself: 3 stands for the
                        // name, X and Y.
                        if (e.size() != 3)
                            refuse(RecordError::Malformed, where + ": \"" + name + "\" needs X and Y");
                        out.point = out.kind == Kind::PadStick
                                        ? Vec2{stickAxis(e[1], where), stickAxis(e[2], where)}
                                        : Vec2{coordinate(e[1], where), coordinate(e[2], where)};
                    } else if (hasKeyName(out.kind)) {
                        if (e.size() != 2 || !e[1].is_string() || !keyNameOk(e[1].get<std::string>()))
                            refuse(RecordError::Malformed, where + ": \"" + name + "\" needs a key name");
                        out.key = e[1].get<std::string>();
                    } else if (hasButtonName(out.kind)) {
                        if (e.size() != 2 || !e[1].is_string() || !buttonNameOk(e[1].get<std::string>()))
                            refuse(RecordError::Malformed, where + ": \"" + name + "\" needs a button name");
                        out.key = e[1].get<std::string>();
                    } else if (out.kind == Kind::Text) {
                        if (e.size() != 2 || !e[1].is_string() || !typedTextOk(e[1].get<std::string>()))
                            refuse(RecordError::Malformed, where + ": \"text\" needs the text typed");
                        out.key = e[1].get<std::string>();
                    } else if (out.kind == Kind::Resize) {
                        if (e.size() != 3) refuse(RecordError::Malformed, where + ": \"size\" needs W and H");
                        // Whole numbers up to 16384 fit a float exactly, so the size returns
                        // unchanged when it is written again.
                        out.point = {static_cast<float>(integer(e[1], where + ": \"size\"", 1, 16384)),
                                     static_cast<float>(integer(e[2], where + ": \"size\"", 1, 16384))};
                    } else if (out.kind == Kind::Wheel) {
                        // The type is tested first because get<double> throws on a value that is
                        // not a number. Negative notches are allowed, down to -kMaxWheel.
                        if (e.size() != 2 || !e[1].is_number() || !std::isfinite(e[1].get<double>()) ||
                            std::fabs(e[1].get<double>()) > kMaxWheel)
                            refuse(RecordError::Malformed, where + ": \"wheel\" needs a number of notches");
                        out.point = {0, static_cast<float>(e[1].get<double>())};
                    } else if (e.size() != 1) {
                        // What remains are the kinds made of a name alone, such as "up" or
                        // "pad-connect"; extra values are refused rather than ignored.
                        refuse(RecordError::Malformed, where + ": \"" + name + "\" takes no values");
                    }
                    frame.events.push_back(std::move(out));
                }
            }
            r.frames.push_back(std::move(frame));
        }
        // Set only once every frame has passed, so None always comes with a record.
        if (kind) *kind = RecordError::None;
        return r;
    } catch (const Refusal& e) {
        return fail(e.kind, e.message);
    } catch (const json::exception& e) {
        // Errors thrown by the JSON library while values are read are reported as a malformed
        // record instead of leaving the function.
        return fail(RecordError::Malformed, e.what());
    }
}

} // namespace tv
