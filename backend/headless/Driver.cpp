// Running scripts against the game: each input command makes its frames, the others act between frames.
#include "backend/headless/Driver.h"

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <optional>
#include <ostream>

#include "platform/render.h"
#include "platform/ui.h"

namespace tv::headless {

namespace {
std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

/// The shortest text that reads back as `v` ("-1e+30", "7680", "0.016666668").
template <class T> std::string shortest(T v) {
    // 32 characters are enough: the longest shortest form of a double, such as
    // "-1.7976931348623157e+308", has 24.
    char buf[32];
#ifdef __EMSCRIPTEN__
    // The browser build's C++ library has no floating-point to_chars: the fewest %g digits that read back.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        // The comparison is made in T, so a float stops at its own precision: 0.1f is done at
        // "0.1", though its exact value as a double would need many more digits.
        if (static_cast<T>(std::strtod(buf, nullptr)) == v) break;
    }
    return buf;
#else
    // Without a precision argument to_chars writes the fewest digits that read back. It adds no
    // terminating zero, so the string is built from the range up to `end`.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
#endif
}

/// How far off the screen a scripted position or distance may reach, in screen sizes. Further out is no
/// gesture a hand makes, and the game's geometry (lengths, angles) overflows on it.
constexpr double kReachInScreens = 10;
/// Circle angles beyond this many degrees either way are as meaningless (and lose all precision).
constexpr double kMaxCircleDegrees = 1e6;

} // namespace

// Leaves session_ null, which tells start() to make a session of the driver's own.
Driver::Driver(DriverOptions options, DriverHooks hooks, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), hooks_(std::move(hooks)), out_(out), err_(err) {}

// Sets session_ but leaves ownSession_ empty. That pair is how start(), step(), restart() and
// screenshot() recognise a session that belongs to the caller.
Driver::Driver(DriverOptions options, DriverHooks hooks, Session& session, std::ostream& out,
               std::ostream& err)
    : options_(std::move(options)), hooks_(std::move(hooks)), out_(out), err_(err), session_(&session) {}

Driver::~Driver() {
    // The session's engine goes before the renderer it draws with.
    ownSession_.reset();
    renderer_.reset();
}

// Called by begin() and again by restart(). The order matters: the renderer is made first because
// it can fail, then the session, then the devices are handed over, and only then does the game
// start.
bool Driver::start(std::string& error) {
    if (session_ && !ownSession_) {
        // The caller's game: it runs with its own devices.
        session_->start();
        return true;
    }
    if (options_.render) {
        if (!hooks_.makeRenderer) {
            error = "--render: no renderer is available in this build";
            return false;
        }
        // The hook writes its reason into `error`, and the message below puts the option's name in
        // front of it.
        renderer_ = hooks_.makeRenderer(options_.width, options_.height, &error);
        if (!renderer_) {
            error = "--render: the offscreen renderer couldn't start: " + error;
            return false;
        }
    }
    // After a restart the session object is still there and is used again with its first setup;
    // only the renderer is new.
    if (!ownSession_) {
        SessionSetup setup;
        setup.dataFolder = options_.dataFolder;
        setup.seed = options_.seed;
        setup.width = options_.width;
        setup.height = options_.height;
        setup.startScenes = hooks_.startScenes;
        ownSession_ = std::make_unique<Session>(std::move(setup));
        session_ = ownSession_.get();
    }
    // No audio device: sources still keep time and count their plays. No system device: the platform
    // services log and record their requests.
    session_->setDevices(renderer_.get(), nullptr, nullptr);
    session_->start();
    return true;
}

// Each step() that returns nullopt means the script goes on; the first status ends the loop. When
// begin() fails it has already written the message.
int Driver::run(std::istream& script) {
    if (!begin(script)) return kExitFailure;
    for (;;)
        if (auto status = step()) return *status;
}

bool Driver::begin(std::istream& script) {
    std::string error;
    if (!start(error)) {
        err_ << error << '\n';
        return false;
    }
    // The reader is made only once the game has started, so after a failed begin() every step()
    // returns kExitFailure.
    reader_ = std::make_unique<ScriptReader>(script);
    return true;
}

// A command that succeeds returns at once. A failed command, an unreadable script and the normal
// end all go through the same closing steps below, so settling, stopping and the profile happen in
// each case.
std::optional<int> Driver::step() {
    if (!reader_) return kExitFailure;
    std::optional<Failure> failure;
    if (auto c = reader_->next()) {
        failure = execute(*c);
        if (!failure) return std::nullopt;
    } else if (reader_->error()) {
        // next() gives nothing both at the end of the script and on a bad line; error() tells the
        // two apart.
        failure = Failure{kExitScriptError, reader_->error()->text()};
    }
    // Dropping the reader marks the run as over: a further step() returns kExitFailure and doesn't
    // stop the game a second time.
    reader_.reset();
    if (hooks_.settle) hooks_.settle();
    if (ownSession_) session_->stop();
    if (options_.printProfile) printProfile();
    if (failure) {
        err_ << failure->message << '\n';
        return failure->status;
    }
    return kExitOk;
}

// The one place where the engine advances. Every command that takes time ends up here, once per
// frame, with input made by hand_, and the game clock moves by options_.dt whatever the real time.
void Driver::frame(const InputState& input) {
    // The answers of the requests made so far arrive before the frame: a script's run with a server is
    // the same from run to run, whenever the answers came.
    if (hooks_.settle) hooks_.settle();
    Engine& e = session_->engine();
    e.setProfiling(options_.printProfile); // a restart brings a new engine
    e.frame(options_.dt, hooks_.deliverInput ? hooks_.deliverInput(input) : input);
    ++framesRun_;
    if (!options_.printProfile) return;
    auto& p = e.profile();
    // Sums each phase over the whole run, restarts included; printProfile() divides by framesRun_,
    // which covers the same frames.
    for (size_t i = 0; i < p.size(); ++i)
        profileTotal_[i] += p[i];
}

// Looks among all objects of that name and takes the first that passes every test, so a hidden or
// off-screen duplicate doesn't block a usable one.
std::optional<Vec2> Driver::findControl(const std::string& name, bool scrollView, std::string& error) {
    // Brings the layout up to date first, so the rectangles read below match the current state and
    // not an earlier one.
    ui::layoutAll();
    Engine& e = session_->engine();
    // The first object of that name that can take the press; otherwise say why the best one can't.
    enum { None, NotScrollView, NoRect, OffScreen } why = None;
    Vec2 offCentre{0, 0};
    for (auto& o : e.objects()) {
        if (o->name() != name || o->destroyPending() || !o->activeInHierarchy()) continue;
        if (scrollView && !o->getComponent<ScrollRect>()) {
            why = std::max(why, NotScrollView);
            continue;
        }
        auto* rt = o->getComponent<RectTransform>();
        // The rectangle is x, y, width, height. An object without a RectTransform gets an empty
        // one and so counts as having no rectangle.
        Vec4 r = rt ? rt->screenRect() : Vec4{0, 0, 0, 0};
        if (r.z <= 0 || r.w <= 0) {
            why = std::max(why, NoRect);
            continue;
        }
        Vec2 centre{r.x + r.z / 2, r.y + r.w / 2};
        // Only the centre counts, since that is where the finger lands. On a screen 768 wide, a
        // control at x 700 with width 200 has its centre at 800 and is refused, although part of
        // it shows.
        if (centre.x < 0 || centre.y < 0 || centre.x > e.screenWidth() || centre.y > e.screenHeight()) {
            // Keeps the centre of the first off-screen candidate for the message.
            if (why != OffScreen) offCentre = centre;
            why = OffScreen;
            continue;
        }
        return centre;
    }
    switch (why) {
    case None:
        error = std::string("no active ") + (scrollView ? "scroll view" : "on-screen object") + " named " +
                quoted(name);
        break;
    case NotScrollView:
        error = quoted(name) + " is not a scroll view";
        break;
    case NoRect:
        error = quoted(name) + " has no rectangle on screen";
        break;
    case OffScreen:
        error = quoted(name) + " is off screen (its centre is at " + std::to_string(offCentre.x) + ", " +
                std::to_string(offCentre.y) + ")";
        break;
    }
    return std::nullopt;
}

std::optional<std::string> Driver::outOfReach(const Command& c) const {
    // On the default 768 x 1024 screen the limits are 7680 across and 10240 up and down.
    const double w = options_.width * kReachInScreens, h = options_.height * kReachInScreens;
    auto within = [](float v, double limit, const char* what) -> std::optional<std::string> {
        // Asks for "within the limit" rather than "beyond it", so a NaN, which fails every
        // comparison, is refused too.
        if (std::fabs(static_cast<double>(v)) <= limit) return std::nullopt;
        return std::string(what) + " " + shortest(v) + " is out of reach: at most " + shortest(limit) +
               " either way (ten screens)";
    };
    std::optional<std::string> e;
    switch (c.kind) {
    case CommandKind::Down:
    case CommandKind::Move:
    case CommandKind::MouseDown:
    case CommandKind::MouseMove:
        if ((e = within(c.point.x, w, "X")) || (e = within(c.point.y, h, "Y"))) return e;
        break;
    case CommandKind::Circle:
        // The radius has no axis of its own and is measured against the larger of the two limits.
        if ((e = within(c.point.x, w, "CX")) || (e = within(c.point.y, h, "CY")) ||
            (e = within(c.radius, std::max(w, h), "R")))
            return e;
        if (std::fabs(c.angleFrom) > kMaxCircleDegrees || std::fabs(c.angleTo) > kMaxCircleDegrees)
            return "angles go from " + shortest(-kMaxCircleDegrees) + " to " + shortest(kMaxCircleDegrees) +
                   " degrees";
        break;
    case CommandKind::Drag:
        // For a drag the point is the distance from the control's centre, not a place on the
        // screen.
        if ((e = within(c.point.x, w, "DX")) || (e = within(c.point.y, h, "DY"))) return e;
        break;
    case CommandKind::Seconds: {
        const double frames = std::round(c.seconds / static_cast<double>(options_.dt));
        // Keeps the frame count within an int, which the cast in execute() relies on. The rounding
        // there is the same and must stay so: 2 seconds at the default dt give 120 frames in both.
        if (frames > INT_MAX)
            return shortest(c.seconds) + " seconds are more than " + std::to_string(INT_MAX) + " frames of " +
                   shortest(options_.dt) + " s";
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

Driver::Failure Driver::scriptError(const Command& c, const std::string& message) const {
    return Failure{kExitScriptError,
                   ScriptError{c.line, std::string(commandName(c.kind)) + ": " + message}.text()};
}

std::optional<Driver::Failure> Driver::needNoTouch(const Command& c) const {
    if (hand_.touching()) return scriptError(c, "a touch is already down (end it with 'up' first)");
    return std::nullopt;
}

std::optional<Driver::Failure> Driver::needTouch(const Command& c) const {
    if (!hand_.touching()) return scriptError(c, "no touch is down (begin one with 'down X Y' first)");
    return std::nullopt;
}

// Whatever the hand holds stays held in these frames. The input is made anew for each one, because
// the release of a tapped key belongs to the first of them only.
void Driver::idleFrames(int n) {
    for (int i = 0; i < n; ++i)
        frame(hand_.idle());
}

// Takes c.count + 2 frames: one to press at the starting angle, c.count moves, and one to lift at
// the last point.
std::optional<Driver::Failure> Driver::circle(const Command& c) {
    if (auto f = needNoTouch(c)) return f;
    auto at = [&](int i) {
        // Step i lies i/c.count of the way between the angles. From 0 to 360 in 4 steps, step 1 is
        // at 90 degrees, which is (CX, CY + R). An angleTo below angleFrom runs the circle the
        // other way.
        double a = glm::radians(c.angleFrom + (static_cast<double>(c.angleTo) - c.angleFrom) * i / c.count);
        return Vec2{c.point.x + c.radius * static_cast<float>(std::cos(a)),
                    c.point.y + c.radius * static_cast<float>(std::sin(a))};
    };
    frame(hand_.touchDown(at(0)));
    for (int i = 1; i <= c.count; ++i)
        frame(hand_.touchMove(at(i)));
    frame(hand_.touchUp());
    return std::nullopt;
}

std::optional<Driver::Failure> Driver::click(const Command& c) {
    if (auto f = needNoTouch(c)) return f;
    std::string error;
    // The control is looked up before the first frame, so a wrong name fails without moving the
    // game on.
    auto p = findControl(c.name, false, error);
    if (!p) return scriptError(c, error);
    frame(hand_.touchDown(*p));
    frame(hand_.touchUp());
    return std::nullopt;
}

std::optional<Driver::Failure> Driver::drag(const Command& c) {
    if (auto f = needNoTouch(c)) return f;
    std::string error;
    auto p = findControl(c.name, true, error);
    if (!p) return scriptError(c, error);
    frame(hand_.touchDown(*p));
    // Each position is worked out from the starting point, not from the one before, so rounding
    // doesn't add up and the last step lands on the full distance. A DX of 100 in 5 steps gives
    // 20, 40, 60, 80, 100.
    for (int i = 1; i <= c.count; ++i)
        frame(hand_.touchMove(*p + c.point * (static_cast<float>(i) / static_cast<float>(c.count))));
    // The finger holds still for ten frames before it lifts.
    idleFrames(10);
    frame(hand_.touchUp());
    return std::nullopt;
}

std::optional<Driver::Failure> Driver::callAction(const Command& c) {
    Component* target = nullptr;
    session_->engine().forEachComponent(false, [&](Component& comp) {
        // The first match is kept: the callback returns true only while no target has been found.
        if (comp.isActiveAndEnabled() && comp.hasOperation(c.name)) target = &comp;
        return target == nullptr;
    });
    if (!target) return scriptError(c, "no active component has the operation " + quoted(c.name));
    // An action without a value passes 0. No frame runs here.
    target->callOperation(c.name, c.value.value_or(0.0f));
    return std::nullopt;
}

// framesRun_ and the profile sums carry on over a restart.
std::optional<Driver::Failure> Driver::restart() {
    session_->stop();
    // Without this, a finger or key held in the old game would still be down in the first frame of
    // the new one.
    hand_.release();
    if (!ownSession_) {
        session_->start();
        return std::nullopt;
    }
    // The session must let go of the renderer before the next line destroys it, or it would keep a
    // pointer to a dead object.
    session_->setDevices(nullptr, nullptr, nullptr);
    renderer_.reset(); // from scratch: a fresh renderer too
    std::string error;
    // A failure here is the program's and not the script's, hence kExitFailure and no line number.
    if (!start(error)) return Failure{kExitFailure, error};
    return std::nullopt;
}

// Saves the picture last drawn; it runs no frame itself.
std::optional<Driver::Failure> Driver::screenshot(const Command& c) {
    if (!ownSession_) return scriptError(c, "not here: the game runs in a page, whose own screenshot serves");
    if (!options_.render) return scriptError(c, "needs --render (no frames are drawn without it)");
    auto pixels = renderer_->readPixels();
    if (!pixels) return scriptError(c, "no frame has been drawn yet (run a frame first)");
    auto png = encodePNG(*pixels);
    if (png.empty()) return Failure{kExitFailure, "screenshot: the frame couldn't be encoded as PNG"};
    std::ofstream f(c.name, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A file that didn't open skips the write and arrives here as well. The flush matters because
    // the stream buffers: a full disk may show only when the bytes really go out.
    if (!f || !f.flush())
        return Failure{kExitFailure,
                       "screenshot: couldn't write " + quoted(c.name) + ": " + std::strerror(errno)};
    return std::nullopt;
}

std::optional<Driver::Failure> Driver::execute(const Command& c) {
    // Checked before anything runs, so a refused command leaves the game and the hand untouched.
    if (auto why = outOfReach(c)) return scriptError(c, *why);
    switch (c.kind) {
    case CommandKind::Frames:
        idleFrames(c.count);
        break;
    case CommandKind::Seconds:
        idleFrames(static_cast<int>(std::round(c.seconds / static_cast<double>(options_.dt))));
        break;
    case CommandKind::Down:
        if (auto f = needNoTouch(c)) return f;
        frame(hand_.touchDown(c.point));
        break;
    case CommandKind::Move:
        if (auto f = needTouch(c)) return f;
        frame(hand_.touchMove(c.point));
        break;
    case CommandKind::Up:
        if (auto f = needTouch(c)) return f;
        frame(hand_.touchUp());
        break;
    case CommandKind::MouseDown:
        // The mouse button is tracked apart from the touch, so a script may hold both at once.
        if (hand_.mouseHeld())
            return scriptError(c, "the button is already down (release it with 'mouse-up' first)");
        frame(hand_.mouseDown(c.point));
        break;
    case CommandKind::MouseMove:
        frame(hand_.mouseMove(c.point));
        break;
    case CommandKind::MouseUp:
        if (!hand_.mouseHeld()) return scriptError(c, "the button is not down");
        frame(hand_.mouseUp());
        break;
    case CommandKind::Circle:
        return circle(c);
    case CommandKind::Click:
        return click(c);
    case CommandKind::Drag:
        return drag(c);
    case CommandKind::Key:
        // Takes a single frame; the key's release goes out with whichever frame comes next.
        frame(hand_.key(c.name));
        break;
    case CommandKind::KeyDown:
        if (hand_.keyHeld(c.name)) return scriptError(c, quoted(c.name) + " is already held");
        frame(hand_.keyDown(c.name));
        break;
    case CommandKind::KeyUp:
        if (!hand_.keyHeld(c.name))
            return scriptError(c, quoted(c.name) + " is not held (hold it with key-down)");
        frame(hand_.keyUp(c.name));
        break;
    case CommandKind::Wheel:
        frame(hand_.wheel(c.point.y));
        break;
    case CommandKind::Type:
        frame(hand_.type(c.name));
        break;
    case CommandKind::PadAxis:
        frame(hand_.padAxis(c.point));
        break;
    case CommandKind::PadButton:
        // Two frames, so the game sees the button held in one and no longer held in the next.
        frame(hand_.padButtonDown(c.name));
        frame(hand_.padButtonUp(c.name));
        break;
    case CommandKind::Action:
        return callAction(c);
    case CommandKind::Pause:
        session_->engine().pause(true);
        break;
    case CommandKind::Resume:
        session_->engine().pause(false);
        break;
    case CommandKind::Restart:
        return restart();
    case CommandKind::Report:
        // Running no frame, a report has to settle for itself to include answers still under way.
        if (hooks_.settle) hooks_.settle();
        out_ << (hooks_.report ? hooks_.report() : std::string("{}")) << '\n';
        // Flushed at once, so a program reading the output through a pipe gets each report while
        // the script is still running.
        out_.flush();
        break;
    case CommandKind::Screenshot:
        return screenshot(c);
    }
    return std::nullopt;
}

void Driver::printProfile() {
    err_ << "frame profile over " << framesRun_ << " frames (mean ms per frame):";
    double total = 0;
    for (size_t i = 0; i < profileTotal_.size(); ++i) {
        // The sums are in seconds: 0.5 s over 100 frames prints as 5.0000 ms. A run without frames
        // prints zeros instead of dividing by zero.
        double ms = framesRun_ > 0 ? profileTotal_[i] * 1000.0 / static_cast<double>(framesRun_) : 0.0;
        total += ms;
        err_ << ' ' << phaseName(static_cast<Phase>(i)) << ' ' << std::fixed << std::setprecision(4) << ms;
    }
    err_ << " total " << std::fixed << std::setprecision(4) << total << '\n';
    // Fixed notation sticks to a stream, and err_ belongs to the caller.
    err_ << std::defaultfloat;
}

} // namespace tv::headless
