// The fixed-step driver on a small probe scene: the input each command makes, controls found by name
// through the UI, operations, notifications, restarts on the same store, reports and screenshots.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "backend/headless/Driver.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "platform/ui.h"

using namespace tv;
using namespace tv::headless;

namespace {

/// What the game saw in one frame.
struct Seen {
    int frame;
    // In the order of `Input::touch`; empty in a frame without a touch.
    std::vector<Touch> touches;
    bool touchSupported;
    PointerKind lastPointer;
    Vec2 mouse, mouseDelta;
    bool mouseDown, mouseHeld, mouseUp;
    bool keyP;
};

// Collects what the probe scene's components notice. It lives outside the engine because a
// script's `restart` starts a fresh one, and the counts have to run on across it.
struct Record {
    std::vector<Seen> frames;
    std::vector<float> taps;
    std::vector<bool> pauses;
    int quits = 0;
    int dragBegins = 0, dragEnds = 0;
    Vec2 dragTotal{0, 0};
};
// Shared by the tests of this program. `SetUp` clears it, and a test that plays several scripts
// clears it again where it counts per script.
Record gLog;

class Probe : public Component {
public:
    Probe() {
        // The scene's buttons and the script's `action Tap` both end up here, so `taps` counts
        // either route.
        bindOperation("Tap", [](Component&, float v) { gLog.taps.push_back(v); });
    }

protected:
    void awake() override {
        // Counts scene starts in the store. The flush puts the count in the file, where the engine
        // after a restart, or a later run on the same folder, finds it.
        Settings::setInt("Starts", Settings::getInt("Starts") + 1);
        Settings::flush();
    }
    void update() override {
        // Filled by position, so a field added to `Seen` needs its value at the same place here.
        // The touch list starts empty and is filled by the loop below.
        Seen s{Time::frameCount(),        {},
               Input::touchSupported(),   Input::lastPointer(),
               Input::mousePosition(),    Input::mouseDelta(),
               Input::mouseButtonDown(0), Input::mouseButton(0),
               Input::mouseButtonUp(0),   Input::keyDown("P")};
        for (int i = 0; i < Input::touchCount(); ++i)
            s.touches.push_back(Input::touch(i));
        gLog.frames.push_back(s);
    }
    void onApplicationPause(bool p) override { gLog.pauses.push_back(p); }
    void onApplicationQuit() override { ++gLog.quits; }
};

/// Listens to drags on the scroll view's object.
class DragRecorder : public Component, public PointerHandler {
public:
    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent&) override { ++gLog.dragBegins; }
    void onDrag(const PointerEvent& e) override { gLog.dragTotal += e.delta; }
    void onEndDrag(const PointerEvent&) override { ++gLog.dragEnds; }
};

/// A canvas (768 x 1024 on a 768 x 1024 screen: one pixel per unit) with a button "Btn" at
/// (484, 512) in screen pixels, a hidden button "Hidden", a scroll view "Scroller" and the probe.
void buildProbeScene() {
    // The probe comes first because the buttons are bound to it.
    auto& manager = GameObject::create("Manager");
    auto& probe = manager.addComponent<Probe>();

    auto& canvas = GameObject::create("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    // Anchors to the canvas centre (384, 512) and takes `pos` as the offset from it, y upwards:
    // "Btn" at (100, 0) lands on (484, 512), "Scroller" at (0, -300) on (384, 212). The tests
    // expect touches at exactly these points.
    auto addRect = [&](const char* name, Vec2 size, Vec2 pos) -> GameObject& {
        auto& g = GameObject::create(name);
        g.transform().setParent(&canvas.transform(), false);
        g.addComponent<RectTransform>().setAnchored({0.5f, 0.5f}, size, pos);
        g.addComponent<Image>();
        return g;
    };
    addRect("Btn", {200, 100}, {100, 0}).addComponent<Button>().bind(probe, "Tap");
    auto& hidden = addRect("Hidden", {200, 100}, {-200, 300});
    hidden.addComponent<Button>().bind(probe, "Tap");
    // It has a bound button like "Btn", so being inactive is what makes a click on it fail.
    hidden.setActive(false);
    auto& scroller = addRect("Scroller", {600, 200}, {0, -300});
    auto& content = GameObject::create("Content");
    content.transform().setParent(&scroller.transform(), false);
    auto& crt = content.addComponent<RectTransform>();
    // 2000 wide in a view of 600, so there is something to scroll sideways.
    crt.setAnchored({0, 0.5f}, {2000, 200});
    auto& sr = scroller.addComponent<ScrollRect>();
    sr.content = &crt;
    scroller.addComponent<DragRecorder>();
}

struct Outcome {
    int status;
    std::string out, err;
};

// Plays a script on the probe scene in a folder made for the test. Runs within one test share that
// folder, so the count of starts goes on from one `run` to the next.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog = Record{};
        dir_ = std::filesystem::temp_directory_path() /
               ("torvane-driver-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    Outcome run(const std::string& script, DriverOptions options = {}, DriverHooks hooks = {}) {
        // Data folder and start scene are set here whatever the caller passed; a report hook of
        // the caller's is kept.
        options.dataFolder = dir_;
        hooks.startScenes = [] {
            scene::registerScene("Probe", buildProbeScene);
            Engine::current().loadSceneNow("Probe");
        };
        if (!hooks.report)
            hooks.report = [] {
                // Frame counter and stored starts, enough to tell a fresh engine (frame 0 again)
                // from a fresh store (starts 1 again).
                return "{\"frame\": " + std::to_string(Time::frameCount()) +
                       ", \"starts\": " + std::to_string(Settings::getInt("Starts")) + "}";
            };
        std::ostringstream out, err;
        std::istringstream in(script);
        Driver d(options, hooks, out, err);
        int status = d.run(in);
        // Read before the driver goes out of scope, for tests that check how many frames a script
        // took.
        framesRun_ = d.framesRun();
        return {status, out.str(), err.str()};
    }

    std::filesystem::path dir_;
    std::int64_t framesRun_ = 0;
};

TEST_F(DriverTest, RunsFramesAndPrintsOneReportLine) {
    Outcome r = run("frames 3\nreport\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"frame\": 3, \"starts\": 1}\n");
    EXPECT_EQ(gLog.quits, 1) << "the app quits at the end of the script";
}

// At 0.02 s a frame, 0.05 s is 2.5 frames and rounds up to 3, 0.049 s is 2.45 and rounds down to
// 2, and 0 s runs none.
TEST_F(DriverTest, SecondsRunTheRoundedNumberOfFrames) {
    DriverOptions o;
    o.dt = 0.02f;
    run("seconds 0.05\nseconds 0.049\nseconds 0\n", o);
    EXPECT_EQ(framesRun_, 3 + 2);
}

TEST_F(DriverTest, TouchCommandsMakeTouchesWithTheirPhases) {
    Outcome r = run("frames 1\ndown 5 6\nframes 2\nmove 9 6\nmove 9 6\nup\nframes 1\n"
                    "circle 100 200 50 0 90 2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // One term per command, in script order: down, move and up take a frame apiece, and the circle
    // takes 4, for its press, two moves and release.
    ASSERT_EQ(gLog.frames.size(), 1u + 1 + 2 + 1 + 1 + 1 + 1 + 4);
    auto& f = gLog.frames;
    EXPECT_TRUE(f[0].touches.empty());
    EXPECT_FALSE(f[0].touchSupported) << "no touch was reported yet";

    // Positions get a small tolerance because the circle's points come from trigonometry; deltas
    // must match exactly.
    auto expectTouch = [](const Seen& s, TouchPhase phase, Vec2 pos, Vec2 delta) {
        ASSERT_EQ(s.touches.size(), 1u) << "frame " << s.frame;
        EXPECT_EQ(s.touches[0].phase, phase) << "frame " << s.frame;
        EXPECT_NEAR(s.touches[0].position.x, pos.x, 1e-3) << "frame " << s.frame;
        EXPECT_NEAR(s.touches[0].position.y, pos.y, 1e-3) << "frame " << s.frame;
        EXPECT_EQ(s.touches[0].deltaPosition, delta) << "frame " << s.frame;
        EXPECT_EQ(s.touches[0].fingerId, 0);
        EXPECT_TRUE(s.touchSupported);
    };
    expectTouch(f[1], TouchPhase::Began, {5, 6}, {0, 0});
    expectTouch(f[2], TouchPhase::Stationary, {5, 6}, {0, 0});
    expectTouch(f[3], TouchPhase::Stationary, {5, 6}, {0, 0});
    // From (5, 6) to (9, 6), hence a delta of (4, 0).
    expectTouch(f[4], TouchPhase::Moved, {9, 6}, {4, 0});
    expectTouch(f[5], TouchPhase::Stationary, {9, 6}, {0, 0}); // a move to where it is moves nothing
    expectTouch(f[6], TouchPhase::Ended, {9, 6}, {0, 0});
    EXPECT_TRUE(f[7].touches.empty()) << "the frame after 'up' has no touch";
    EXPECT_TRUE(f[7].touchSupported) << "touch support stays known";

    // circle: down at A0, N moves in equal steps to A1, up where the last move ended.
    const float h = 50 * std::sqrt(0.5f);
    // Centre (100, 200), radius 50: angle 0 is (150, 200). Two steps to 90 degrees pass 45 degrees
    // at about (135.36, 235.36) and end at (100, 250), so angles turn from +x towards +y.
    expectTouch(f[8], TouchPhase::Began, {150, 200}, {0, 0});
    // The expected delta is the difference of the recorded positions, as it is compared without
    // tolerance.
    expectTouch(f[9], TouchPhase::Moved, {100 + h, 200 + h}, f[9].touches[0].position - Vec2{150, 200});
    expectTouch(f[10], TouchPhase::Moved, {100, 250}, f[10].touches[0].position - f[9].touches[0].position);
    expectTouch(f[11], TouchPhase::Ended, {100, 250}, {0, 0});
    for (auto& s : f)
        EXPECT_FALSE(s.mouseDown || s.mouseHeld || s.mouseUp);
}

TEST_F(DriverTest, MouseAndKeyCommandsSetTheMouseAndKeys) {
    Outcome r =
        run("mouse-down 10 20\nmouse-move 15 18\nframes 1\nmouse-up\nframes 1\nmouse-move 30 30\nkey P\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The five mouse and key commands take a frame each, plus two from `frames 1`; the rows below
    // are those seven frames.
    ASSERT_EQ(gLog.frames.size(), 7u);
    struct Row {
        Vec2 pos, delta;
        bool down, held, up, p;
    };
    const Row want[] = {
        {{10, 20}, {0, 0}, true, true, false, false},     // the cursor is placed, then pressed
        {{15, 18}, {5, -2}, false, true, false, false},   //
        {{15, 18}, {0, 0}, false, true, false, false},    // held still
        {{15, 18}, {0, 0}, false, false, true, false},    // released
        {{15, 18}, {0, 0}, false, false, false, false},   //
        {{30, 30}, {15, 12}, false, false, false, false}, // hovering
        {{30, 30}, {0, 0}, false, false, false, true},    // key P this frame only
    };
    for (size_t i = 0; i < 7; ++i) {
        const Seen& s = gLog.frames[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.mouse, want[i].pos);
        EXPECT_EQ(s.mouseDelta, want[i].delta);
        EXPECT_EQ(s.mouseDown, want[i].down);
        EXPECT_EQ(s.mouseHeld, want[i].held);
        EXPECT_EQ(s.mouseUp, want[i].up);
        EXPECT_EQ(s.keyP, want[i].p);
        EXPECT_TRUE(s.touches.empty());
        // The mouse must not make the game believe the device has touch.
        EXPECT_FALSE(s.touchSupported);
    }
}

TEST_F(DriverTest, ThePointerUsedLastFollowsTheHand) {
    Outcome r = run("frames 1\nclick Btn\nmouse-move 10 10\nframes 1\nmouse-down 10 10\ndown 1 1\n"
                    "mouse-up\nmove 2 2\nup\nkey P\nrestart\nframes 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    using P = PointerKind;
    // Frame by frame: the mouse before any input, the two touch frames of the click, the mouse for
    // its move, the idle frame and its press, then touch, mouse and two touches as the hands
    // alternate. The last two show that neither a key nor a restart changes the pointer used last.
    const std::vector<P> want = {P::Mouse, P::Touch, P::Touch, P::Mouse, P::Mouse, P::Mouse,
                                 P::Touch, P::Mouse, P::Touch, P::Touch, P::Touch, P::Touch};
    ASSERT_EQ(gLog.frames.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(gLog.frames[i].lastPointer, want[i]) << "frame " << i;
}

TEST_F(DriverTest, ClickPressesAndReleasesOnTheControlThroughTheUi) {
    Outcome r = run("frames 1\nclick Btn\nframes 1\nclick Btn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(gLog.taps.size(), 2u);
    // One idle frame, two for the click, and the same again: a click is a press in one frame and a
    // release in the next.
    ASSERT_EQ(gLog.frames.size(), 6u);
    // The press is a touch at the centre of the button's screen rectangle.
    ASSERT_EQ(gLog.frames[1].touches.size(), 1u);
    EXPECT_EQ(gLog.frames[1].touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(gLog.frames[1].touches[0].position, (Vec2{484, 512}));
    EXPECT_EQ(gLog.frames[2].touches[0].phase, TouchPhase::Ended);
}

TEST_F(DriverTest, DragPressesOnTheScrollViewMovesInStepsHoldsAndReleases) {
    Outcome r = run("drag Scroller -120 0 4\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Frame 0 presses at the view's centre, frames 1 to 4 move, 5 to 14 hold still and 15
    // releases: 4 steps plus 12 frames.
    EXPECT_EQ(framesRun_, 4 + 12);
    EXPECT_EQ(gLog.dragBegins, 1);
    EXPECT_EQ(gLog.dragEnds, 1);
    EXPECT_EQ(gLog.frames[0].touches[0].position, (Vec2{384, 212}));
    // The whole distance is covered after the fourth step: 384 - 120 = 264.
    EXPECT_EQ(gLog.frames[4].touches[0].position, (Vec2{264, 212}));
    // The last held frame: the finger rests before it lifts, so the release doesn't follow
    // straight on a move.
    EXPECT_EQ(gLog.frames[14].touches[0].phase, TouchPhase::Stationary);
    EXPECT_EQ(gLog.frames[15].touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(gLog.frames[15].touches[0].position, (Vec2{264, 212}));
}

TEST_F(DriverTest, ControlNamesThatArentThereStopTheRun) {
    struct Case {
        const char* script;
        const char* message;
    };
    // A script error names the script line, then the command. `click` and `drag` press with the
    // same single touch as `down`, which is why a click is refused while a touch is held.
    const Case cases[] = {
        {"frames 1\nclick Nope\nreport\n", "script:2: click: no active on-screen object named 'Nope'\n"},
        {"click Hidden\n", "script:1: click: no active on-screen object named 'Hidden'\n"},
        {"click Manager\n", "script:1: click: 'Manager' has no rectangle on screen\n"},
        {"drag Btn 10 0 2\n", "script:1: drag: 'Btn' is not a scroll view\n"},
        {"drag Nope 10 0 2\n", "script:1: drag: no active scroll view named 'Nope'\n"},
        {"action Nope\n", "script:1: action: no active component has the operation 'Nope'\n"},
        {"up\n", "script:1: up: no touch is down (begin one with 'down X Y' first)\n"},
        {"down 1 1\ndown 2 2\n", "script:2: down: a touch is already down (end it with 'up' first)\n"},
        {"down 1 1\nclick Btn\n", "script:2: click: a touch is already down (end it with 'up' first)\n"},
        {"mouse-up\n", "script:1: mouse-up: the button is not down\n"},
        {"screenshot a.png\n", "script:1: screenshot: needs --render (no frames are drawn without it)\n"},
        {"report\nframes x\nreport\n", "script:2: 'x' is not a whole number >= 0: usage is 'frames N'\n"},
    };
    for (const auto& c : cases) {
        // Quits are expected to be 1 per script, so the log starts over for each.
        gLog = Record{};
        Outcome r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, c.message) << c.script;
        EXPECT_EQ(gLog.quits, 1) << "the app still quits in order: " << c.script;
    }
    Outcome r = run("report\nframes x\nreport\n");
    // Compares just the front of the line: the number of starts after it has grown with the runs
    // above, which used the same store.
    EXPECT_EQ(r.out.substr(0, 13), "{\"frame\": 0, ");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1)
        << "commands before the bad line ran, none after it";
}

TEST_F(DriverTest, NumbersBeyondTenScreensOrTheFrameCountStopTheRun) {
    // A 768 x 1024 screen: positions and distances reach 7680 across and 10240 up or down.
    struct Case {
        const char* script;
        const char* message; ///< empty: the line runs
    };
    // The first script sits exactly on the limits and must run, so they are inclusive. A radius
    // may reach the larger of the two, 10240. The `seconds` case is about frames: 3.4e38 s at 1/60
    // s a frame is far beyond the largest 32-bit int.
    const Case cases[] = {
        {"down 7680 -10240\nmove -7680 10240\nup\n", ""},
        {"down 1 1\nmove -1e30 3e38\n",
         "script:2: move: X -1e+30 is out of reach: at most 7680 either way (ten screens)"},
        {"down 1 10240.5\n",
         "script:1: down: Y 10240.5 is out of reach: at most 10240 either way (ten screens)"},
        {"mouse-down 7681 0\n",
         "script:1: mouse-down: X 7681 is out of reach: at most 7680 either way (ten screens)"},
        {"mouse-move 0 -3e38\n",
         "script:1: mouse-move: Y -3e+38 is out of reach: at most 10240 either way (ten screens)"},
        {"circle 384 512 10241 0 360 4\n",
         "script:1: circle: R 10241 is out of reach: at most 10240 either way (ten screens)"},
        {"circle 384 -1e20 10 0 360 4\n",
         "script:1: circle: CY -1e+20 is out of reach: at most 10240 either way (ten screens)"},
        {"circle 384 512 90 0 2e6 4\n", "script:1: circle: angles go from -1e+06 to 1e+06 degrees"},
        {"drag Scroller 0 -1e9 3\n",
         "script:1: drag: DY -1e+09 is out of reach: at most 10240 either way (ten screens)"},
        {"seconds 3.4e38\n",
         "script:1: seconds: 3.4e+38 seconds are more than 2147483647 frames of 0.016666668 s"},
    };
    for (const auto& c : cases) {
        gLog = Record{};
        Outcome r = run(c.script);
        if (!*c.message) {
            EXPECT_EQ(r.status, 0) << c.script << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, std::string(c.message) + "\n") << c.script;
        // The lines before the bad one take a frame each, so the frames run equal the number of
        // lines minus one: "down" then a bad "move" gives 2 - 1 = 1.
        EXPECT_EQ(framesRun_, std::count(c.script, c.script + std::strlen(c.script), '\n') - 1)
            << "the bad line runs no frame: " << c.script;
    }
}

TEST_F(DriverTest, ActionCallsTheOperationOfTheFirstActiveComponent) {
    Outcome r = run("action Tap\naction Tap 0.25\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Without a number the operation gets 0.
    EXPECT_EQ(gLog.taps, (std::vector<float>{0, 0.25f}));
    EXPECT_EQ(framesRun_, 0) << "actions take no frame";
}

TEST_F(DriverTest, PauseResumeAndRestartNotifyTheGame) {
    Outcome r = run("frames 2\npause\nresume\nrestart\nframes 1\nreport\nrestart\nreport\n");
    // Starts run 1, 2, 3 over the two restarts. The first report comes one frame after the second
    // start, the other straight after the third, so it shows frame 0.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(gLog.pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(gLog.quits, 3) << "two restarts and the end";
    // A fresh engine each time (the frame counter starts again) on the same store, whose file keeps what
    // the game flushed.
    EXPECT_EQ(r.out, "{\"frame\": 1, \"starts\": 2}\n{\"frame\": 0, \"starts\": 3}\n");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "settings.db"));
    // A new driver on the same folder goes on with the fourth start, so the count comes from the
    // file and not from memory.
    Outcome again = run("report\n");
    EXPECT_EQ(again.out, "{\"frame\": 0, \"starts\": 4}\n");
}

TEST_F(DriverTest, RestartLetsGoOfAHeldTouchAndKeepsTouchSupport) {
    // The second `down` would be refused as "already down" if the restart kept the first touch.
    Outcome r = run("down 1 1\nrestart\nframes 1\ndown 2 2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(gLog.frames.size(), 3u);
    EXPECT_TRUE(gLog.frames[1].touches.empty());
    EXPECT_TRUE(gLog.frames[1].touchSupported);
    // A new press, not a continuation of the one from before the restart.
    EXPECT_EQ(gLog.frames[2].touches[0].phase, TouchPhase::Began);
}

/// Draws nothing; every frame it "draws" is a solid colour, so the screenshot can be checked.
class FakeRenderer : public RenderDevice {
public:
    FakeRenderer(int w, int h) : w_(w), h_(h) {}
    void render(Engine&) override {
        // A new texture per frame, so one handed out earlier by `readPixels` isn't drawn over.
        last_ = std::make_shared<Texture2D>(w_, h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                last_->setPixel(x, y, Color{1, 0, 0, 1});
    }
    // Null until the first `render`.
    std::shared_ptr<Texture2D> readPixels() override { return last_; }

private:
    int w_, h_;
    std::shared_ptr<Texture2D> last_;
};

TEST_F(DriverTest, ScreenshotWritesTheLastDrawnFrameAsPng) {
    DriverOptions o;
    o.render = true;
    o.width = 8;
    o.height = 4;
    DriverHooks h;
    // Stands in for the real offscreen renderer, so the test needs no graphics device.
    h.makeRenderer = [](int w, int hgt, std::string*) { return std::make_unique<FakeRenderer>(w, hgt); };
    auto shot = dir_ / "shot.png";

    Outcome early = run("screenshot " + shot.string() + "\n", o, h);
    // Status 2 marks a mistake in the script, here a screenshot before any frame.
    EXPECT_EQ(early.status, 2);
    EXPECT_EQ(early.err, "script:1: screenshot: no frame has been drawn yet (run a frame first)\n");

    Outcome r = run("frames 1\nscreenshot " + shot.string() + "\n", o, h);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    // The eight bytes that open a PNG file; the pixels themselves aren't compared.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    Outcome bad = run("frames 1\nscreenshot " + (dir_ / "no/such/folder/x.png").string() + "\n", o, h);
    // Status 1, not 2: the script is in order but the file couldn't be written, as its folder
    // doesn't exist.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("screenshot: couldn't write"), std::string::npos) << bad.err;

    DriverHooks failing;
    failing.makeRenderer = [](int, int, std::string* e) {
        *e = "no GPU";
        // A null renderer with the reason in `*e` is how the factory reports failure; the run then
        // ends with status 1 and a message without a script line.
        return std::unique_ptr<RenderDevice>();
    };
    Outcome noGpu = run("frames 1\n", o, failing);
    EXPECT_EQ(noGpu.status, 1);
    EXPECT_EQ(noGpu.err, "--render: the offscreen renderer couldn't start: no GPU\n");
}

TEST_F(DriverTest, RunsAreDeterministic) {
    auto once = [&] {
        gLog = Record{};
        DriverHooks h;
        // Leaves out the stored starts, which grow from run to run on the shared folder and would
        // make the two outputs differ.
        h.report = [] {
            return std::to_string(Random::global().range(0, 1000000)) + " " + std::to_string(Time::time());
        };
        DriverOptions o;
        o.seed = 42;
        return run("frames 5\nreport\nrestart\nreport\n", o, h).out;
    };
    std::string a = once();
    EXPECT_EQ(a, once());
    // The restart seeds the random source again: the same draw follows.
    auto nl = a.find('\n');
    // Compares the text before the blank in both lines, which is the random draw. The times after
    // it differ, as the first report follows five frames and the second none.
    EXPECT_EQ(a.substr(0, a.find(' ')), a.substr(nl + 1, a.find(' ', nl) - nl - 1));
}

} // namespace
