// The monkey: a seeded random player for either edition (touches, spins, the mouse, keys, clicks on
// every named control, pauses, restarts and resizes) that checks after every frame what must always
// hold. A broken rule stops the run with its seed and frame, and the same command replays it exactly.
//
//   torvane_monkey [--edition pro|designer] [--seed N] [--frames N] [--plant-fault]
//
// --plant-fault turns the stage to Playing on the intro screen at a random frame, as a faulty stage
// would: the run must then fail, which shows that the checks catch it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backend/headless/InputSynth.h"
#include "backend/headless/Session.h"
#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "presentation/MyAnimate.h"
#include "presentation/MyAnimations.h"
#include "scene/Scenes.h"
#include "stage/MyCube.h"

namespace fs = std::filesystem;
using tv::Vec2;

namespace {

// Each frame advances the game by the same step, about 1/60 of a second, however long it really
// took. Using the real clock here would break the replay of a seed.
constexpr float kDt = 0.016666668f;

struct Options {
    torvane::Edition edition = torvane::Edition::Pro;
    std::uint64_t seed = 1;
    std::int64_t frames = 10000;
    bool plantFault = false;
};

/// The records as the game manager holds them, and the designs as the stage would write them.
struct Records {
    int best = 0, played = 0, diamonds = 0;
    bool shadowsOff = false, rated = false;
    // Empty when designs take no part in a comparison. The defaulted equality also compares this
    // field, so an empty value never equals a present one, and both sides must be filled alike.
    std::optional<std::string> designs;
    bool operator==(const Records&) const = default;
};

std::string describe(const Records& r) {
    std::ostringstream s;
    s << "best " << r.best << ", played " << r.played << ", diamonds " << r.diamonds << ", shadows off "
      << r.shadowsOff << ", rated " << r.rated;
    if (r.designs) s << ", designs of " << r.designs->size() << " bytes";
    return s.str();
}

// Thrown by fail() and caught in main, which adds the seed, the frame and the last actions to the
// text.
struct Failure {
    std::string what;
};

// run() repeats step(), which draws one action. The action feeds its input frame by frame through
// run(input), and that ends each frame with check(). Every choice is drawn from rng_, so adding,
// removing or reordering a single draw changes the rest of the run for a given seed.
class Monkey {
public:
    explicit Monkey(Options o) : o_(o), rng_(o.seed) {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal. The new folder is empty, so each run starts without records.
        char pattern[] = "/tmp/torvane-monkey.XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a data folder");
        dir_ = pattern;
        tv::AppInfo::setDataFolder(dir_);
        tv::Log::setConsoleLevel(tv::LogLevel::Error);
        tv::SessionSetup setup;
        setup.dataFolder = dir_;
        setup.seed = o.seed;
        // The edition is captured by value because the function moves into the session, which
        // outlives the constructor's parameter.
        setup.startScenes = [edition = o.edition] {
            torvane::registerScenes({edition});
            tv::Engine::current().loadSceneNow(torvane::startSceneName());
        };
        session_ = std::make_unique<tv::Session>(std::move(setup));
        session_->start();
        // The draw happens only with the flag, so the flag shifts all later random choices. A
        // replay must therefore repeat --plant-fault, as the failure message does.
        if (o_.plantFault) plantAfter_ = std::uniform_int_distribution<std::int64_t>(300, 3000)(rng_);
    }

    ~Monkey() {
        // The session goes first, so whatever it still writes while closing finds its folder. The
        // error code overload keeps a failed removal from throwing out of the destructor.
        session_.reset();
        tv::AppInfo::setDataFolder({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// Runs until the frame budget is spent; a broken rule throws Failure.
    void run() {
        // The budget is looked at between actions. Only idle() also stops early, so a gesture
        // begun just before the limit runs to its end and may pass it by some frames.
        while (frame_ < o_.frames)
            step();
    }

    std::int64_t frame() const { return frame_; }
    /// What the run did, for its closing line.
    std::string summary() const {
        return std::to_string(rounds_) + " rounds, " + std::to_string(gameOvers_) + " game overs, " +
               std::to_string(restarts_) + " restarts, " + std::to_string(pauses_) + " pauses, " +
               std::to_string(resizes_) + " resizes, " + std::to_string(clicked_.size()) +
               " controls clicked";
    }
    std::string recentActions() const {
        std::string s;
        for (const auto& a : actions_)
            s += "    " + a + "\n";
        return s;
    }

private:
    // --- actions ----------------------------------------------------------------------------------

    void note(std::string action) {
        actions_.push_back("frame " + std::to_string(frame_) + ": " + std::move(action));
        // Keeps the latest 12 actions, oldest first, so a long run doesn't gather its whole
        // history.
        if (actions_.size() > 12) actions_.pop_front();
    }

    // Both ends are included, so callers that pick from a list pass its size minus one and must
    // not pass an empty list.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    float uniformF(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    // Braces evaluate their parts from left to right, so x is drawn before y. In ordinary function
    // arguments the order would be up to the compiler and a seed could play differently.
    Vec2 anywhere() { return {uniformF(0, screenW()), uniformF(0, screenH())}; }
    float screenW() const { return static_cast<float>(session_->setup().width); }
    float screenH() const { return static_cast<float>(session_->setup().height); }

    void step() {
        // The limits below are cumulative out of 1000. A pick of 460 is past 450 and under 800, so
        // it clicks a control: 350 of 1000 picks do that, while restart gets only the last 10.
        const int pick = uniform(0, 999);
        if (pick < 180)
            spin();
        else if (pick < 250)
            tapAnywhere();
        else if (pick < 330)
            swipe();
        else if (pick < 380)
            mouse();
        else if (pick < 450)
            key();
        else if (pick < 800)
            clickControl();
        else if (pick < 920)
            idle(uniform(1, 120));
        else if (pick < 950)
            idle(uniform(600, 2000)); // long enough for a Challenge round to end
        else if (pick < 975)
            pauseAndResume();
        else if (pick < 990)
            resize();
        else
            restart();
    }

    void spin() {
        const Vec2 c{screenW() / 2 + uniformF(-80, 80), screenH() / 2 + uniformF(-80, 80)};
        // The radius goes up to 45% of the shorter side, 144 on a 320 by 480 screen. With a centre
        // up to 80 off the middle, the circle can leave the screen, so touches outside it are
        // played too.
        const float r = uniformF(60, std::min(screenW(), screenH()) * 0.45f);
        // Up to three full turns either way from a random starting angle.
        const float a0 = uniformF(0, 360), a1 = a0 + uniformF(-1080, 1080);
        // Few moves with a wide sweep make big jumps: 1080 degrees in 3 moves is 360 per frame, in
        // 40 moves it is 27.
        const int n = uniform(3, 40);
        note("spin about (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") r " + std::to_string(r) +
             " by " + std::to_string(a1 - a0) + " degrees in " + std::to_string(n) + " moves");
        auto at = [&](int i) {
            // Step i of n on the arc, turned into radians. From 0 to 90 degrees in 3 moves the
            // points lie at 0, 30, 60 and 90, so the last move lands on the end angle.
            const double a = (a0 + (a1 - a0) * i / n) * M_PI / 180;
            return Vec2{c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a))};
        };
        run(hand_.touchDown(at(0)));
        for (int i = 1; i <= n; ++i)
            run(hand_.touchMove(at(i)));
        run(hand_.touchUp());
    }

    void tapAnywhere() {
        const Vec2 p = anywhere();
        note("tap at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        run(hand_.touchDown(p));
        // About half the taps are held for one more frame, so a tap lasts two or three frames.
        if (uniform(0, 1)) run(hand_.idle());
        run(hand_.touchUp());
    }

    void swipe() {
        Vec2 p = anywhere();
        const Vec2 d{uniformF(-400, 400), uniformF(-200, 200)};
        const int n = uniform(2, 20);
        note("swipe from (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") by (" +
             std::to_string(d.x) + ", " + std::to_string(d.y) + ")");
        run(hand_.touchDown(p));
        // Each point is worked out from the start and not from the previous point, so rounding
        // doesn't add up and the last move ends at p + d.
        for (int i = 1; i <= n; ++i)
            run(hand_.touchMove(p + d * (static_cast<float>(i) / static_cast<float>(n))));
        // Up to 12 frames without movement before letting go, so some swipes are released in
        // motion and others after a rest. The count is drawn once, as the loop starts.
        for (int i = uniform(0, 12); i > 0; --i)
            run(hand_.idle());
        run(hand_.touchUp());
    }

    void mouse() {
        const Vec2 p = anywhere(), q = anywhere();
        note("mouse from (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") to (" +
             std::to_string(q.x) + ", " + std::to_string(q.y) + ")");
        run(hand_.mouseDown(p));
        // Zero moves is allowed: the button is then pressed and released at p, and q serves only
        // the note.
        const int n = uniform(0, 10);
        for (int i = 1; i <= n; ++i)
            run(hand_.mouseMove(p + (q - p) * (static_cast<float>(i) / static_cast<float>(n))));
        run(hand_.mouseUp());
    }

    void key() {
        static const char* keys[] = {"Escape", "P",  "Space", "Return", "Left", "Right", "Up",       "Down",
                                     "Tab",    "F1", "F11",   "A",      "S",    "1",     "Backspace"};
        const char* k = keys[uniform(0, static_cast<int>(std::size(keys)) - 1)];
        note(std::string("key ") + k);
        run(hand_.key(k));
    }

    /// Presses and releases one of the controls on screen now (any active button with its centre on the
    /// screen), chosen at random among them.
    void clickControl() {
        // Returns without running a frame, and run() simply draws the next action.
        if (hand_.touching()) return;
        // The rectangles are read below without a frame in between, so the layout is brought up to
        // date first.
        tv::ui::layoutAll();
        std::vector<std::pair<std::string, Vec2>> controls;
        const float w = screenW(), h = screenH();
        for (auto& obj : session_->engine().objects()) {
            // Objects waiting to be destroyed can still be in the list, so they are passed over
            // along with hidden ones and those without a button.
            if (obj->destroyPending() || !obj->activeInHierarchy() || !obj->getComponent<tv::Button>())
                continue;
            auto* rect = obj->getComponent<tv::RectTransform>();
            if (!rect) continue;
            const tv::Vec4 r = rect->screenRect();
            // The rectangle holds x, y, width and height in that order: (100, 200, 80, 40) has its
            // centre at (140, 220).
            const Vec2 centre{r.x + r.z / 2, r.y + r.w / 2};
            // Leaves out buttons without an area and those whose centre is off the screen. Whether
            // something else covers the button is not looked at, so the press may land on another
            // control.
            if (r.z <= 0 || r.w <= 0 || centre.x < 0 || centre.y < 0 || centre.x > w || centre.y > h)
                continue;
            controls.emplace_back(obj->name(), centre);
        }
        // With nothing to click, one frame still passes, so the game can move on to a state that
        // has buttons.
        if (controls.empty()) return idle(1);
        const auto& [name, centre] =
            controls[static_cast<size_t>(uniform(0, static_cast<int>(controls.size()) - 1))];
        note("click " + name);
        // A set of names, so the summary counts different controls: repeated clicks, or two
        // controls with the same name, count once.
        clicked_.insert(name);
        run(hand_.touchDown(centre));
        run(hand_.touchUp());
    }

    void idle(int n) {
        note("wait " + std::to_string(n) + " frames");
        // Long waits stop as soon as the budget is spent. The length was drawn beforehand, so
        // stopping early doesn't change the draws.
        for (int i = 0; i < n && frame_ < o_.frames; ++i)
            run(hand_.idle());
    }

    void pauseAndResume() {
        note("pause");
        ++pauses_;
        session_->engine().pause(true);
        // Pausing saves the records and the designs: the file now holds what the game holds.
        if (hooked_) expectStored(held(true), "after a pause");
        // Up to 30 frames are fed while paused, and the checks run after each of them as usual.
        for (int i = uniform(0, 30); i > 0; --i)
            run(hand_.idle());
        note("resume");
        session_->engine().pause(false);
    }

    void resize() {
        static const std::pair<int, int> sizes[] = {{768, 1024},  {540, 960}, {1080, 2340}, {1280, 720},
                                                    {1920, 1080}, {600, 600}, {320, 480}};
        const auto [w, h] = sizes[uniform(0, static_cast<int>(std::size(sizes)) - 1)];
        ++resizes_;
        note("resize to " + std::to_string(w) + "x" + std::to_string(h));
        session_->setScreenSize(w, h);
        // One frame at the new size, so the checks see it before another action follows.
        run(hand_.idle());
    }

    void restart() {
        note("restart");
        ++restarts_;
        std::optional<Records> before;
        // Taken before the session stops, since the manager and the stage are read directly and
        // won't outlive it. If the game wasn't hooked yet, this stays empty and the next start has
        // nothing to be compared with.
        if (hooked_) before = held(true);
        session_->stop(); // the quit notification saves the records and the designs
        // The input source outlives the session, so a touch still held is let go and doesn't carry
        // over into the next start.
        hand_.release();
        if (before) expectStored(*before, "after quitting");
        expectedAtStart_ = before;
        // An empty reference makes check() hook the new game manager, which then compares what it
        // loaded with expectedAtStart_.
        hooked_.reset();
        session_->start();
        run(hand_.idle());
    }

    // --- frames and checks -------------------------------------------------------------------------

    void run(const tv::InputState& input) {
        // The callback set up in hook() fills this list while the engine runs its frame, so it is
        // emptied first and afterwards holds this frame's changes only.
        changes_.clear();
        MyGameManager* m = hooked_.get();
        // Before the game is hooked, a status other than Playing stands in, which keeps the score
        // comparison out. The pointer m is not used after the frame, because the frame may destroy
        // the manager.
        const MyGameStatus statusBefore = m ? m->myGameStatus : MyGameStatus::PreloadingStart;
        const int scoreBefore = m ? m->myScore : 0;
        session_->engine().frame(kDt, input);
        ++frame_;
        // Zero means nothing is waiting to be planted. Once the frame is reached, plant() is tried
        // after each frame until it finds the intro, and the check right after it sees the result
        // in the same frame.
        if (plantAfter_ > 0 && frame_ >= plantAfter_) plant();
        check(statusBefore, scoreBefore);
    }

    void plant() {
        if (session_->engine().activeSceneName() != "MainScene") return;
        MyCube* cube = MyCube::Instance();
        MyGameManager* m = MyGameManager::Instance();
        if (!cube || !m || m->myGameStatus != MyGameStatus::Intro) return;
        // Only the stage's status changes and the game manager stays at Intro. That is the
        // mismatch check() looks for first.
        cube->myGameStatus = MyCube::MyGameStatus::Playing;
        plantAfter_ = 0;
    }

    [[noreturn]] void fail(const std::string& what) { throw Failure{what}; }

    // Needs a hooked manager, as it reads through hooked_ without a test. Designs are filled in
    // only for the Designer edition and only when the stage has custom ones. Otherwise they stay
    // empty and are left out of the comparison.
    Records held(bool withDesigns) const {
        Records r;
        MyGameManager* m = hooked_.get();
        r.best = m->myBestScore;
        r.played = m->myGamesPlayed;
        r.diamonds = m->myDiamondsCollected;
        r.shadowsOff = m->myShadowsAreOff;
        r.rated = m->myAppWasRated;
        if (withDesigns && o_.edition == torvane::Edition::Designer) {
            MyCube* cube = MyCube::Instance();
            if (cube && cube->mySpinnerProperties_Custom)
                r.designs = MyCube::MySerialize(*cube->mySpinnerProperties_Custom);
        }
        return r;
    }

    /// What a fresh reader of the settings file sees.
    Records stored(bool withDesigns) const {
        // Opens the file anew on each call, so the values come from the disk and not from the
        // running session's store.
        tv::SettingsStore reader(dir_ / "settings.db");
        Records r;
        r.best = reader.getInt(MyGameManager::kBestScoreKey);
        r.played = reader.getInt(MyGameManager::kGamesPlayedKey);
        r.diamonds = reader.getInt(MyGameManager::kDiamondsCollectedKey);
        r.shadowsOff = reader.getInt(MyGameManager::kShadowsOffKey) == 1;
        r.rated = reader.getInt(MyGameManager::kAppWasRatedKey) == 1;
        if (withDesigns) r.designs = reader.getString(MyCube::kCustomSpinnerPropertiesKey);
        return r;
    }

    void expectStored(const Records& expected, const char* when) {
        // Designs are read only if the expected side has them. Otherwise both sides are empty and
        // compare equal on the counters and flags alone.
        const Records found = stored(expected.designs.has_value());
        if (!(found == expected))
            fail(std::string("stored values ") + when + " read back as " + describe(found) + ", written " +
                 describe(expected));
    }

    void hook(MyGameManager* m) {
        // Set before held() is called, which reads through it.
        hooked_ = m;
        const Records loaded = held(true);
        if (expectedAtStart_) {
            Records expected = *expectedAtStart_;
            // If nothing was known about the designs before the restart, the loaded ones are
            // accepted and only the other values are compared.
            if (!expected.designs) expected.designs = loaded.designs;
            if (!(loaded == expected))
                fail("after a restart the game loaded " + describe(loaded) + ", saved " + describe(expected));
        }
        // The expected counts go on from what was loaded, so totals kept across restarts are not
        // taken for errors.
        expectedBest_ = loaded.best;
        expectedPlayed_ = loaded.played;
        tv::Ref<MyGameManager> ref(m);
        m->myDelegate_GameStatusChanged.add([this, ref](MyGameStatus status) {
            // A callback may still fire for a manager that is no longer the hooked one, for
            // instance while a session stops. Its changes must not be counted for the new one.
            if (ref.get() != hooked_.get()) return;
            changes_.push_back(status);
            if (status == MyGameStatus::Playing) ++rounds_;
            if (status != MyGameStatus::GameOver) return;
            ++gameOvers_;
            // Entering GameOver counts the round once, keeps the best Challenge score, and saves.
            MyGameManager::MyCountUp(expectedPlayed_);
            // Other modes leave the best score alone. In Challenge, a best of 11 and a score of 12
            // give 12, while a score of 9 leaves 11.
            if (ref->myGameMode == MyGameMode::Challenge)
                expectedBest_ = std::max(expectedBest_, ref->myScore);
            expectStored(held(false), "at game over");
        });
    }

    static bool finite(float v) { return std::isfinite(v); }

    void expectFinite(float v, const char* what) {
        if (!finite(v)) fail(std::string(what) + " is not finite (" + std::to_string(v) + ")");
    }
    // Looks at all ten numbers of the local transform: three each for position and scale, four for
    // rotation. An empty reference is passed over and is not a failure.
    void expectFinite(const tv::Ref<tv::GameObject>& obj, const char* what) {
        if (!obj) return;
        const tv::Transform& t = obj->transform();
        const tv::Vec3 p = t.localPosition(), s = t.localScale();
        const tv::Quat q = t.localRotation();
        for (float v : {p.x, p.y, p.z, s.x, s.y, s.z, q.x, q.y, q.z, q.w})
            if (!finite(v)) fail(std::string(what) + "'s transform is not finite");
    }

    /// Whether some panel of the screen shows, and whether one of its panels is still sliding.
    static void screenState(const tv::Ref<tv::GameObject>& screen, bool& shown, bool& sliding) {
        shown = sliding = false;
        if (!screen || !screen->activeInHierarchy()) return;
        const MyAnimations* a = screen->getComponent<MyAnimations>();
        // A screen without MyAnimations counts as shown whenever it is active, and never as
        // sliding.
        if (!a) {
            shown = true;
            return;
        }
        // A screen with panels is shown only if at least one of the four is active. An active
        // screen whose panels are all hidden counts as not shown.
        for (const auto* slot : {&a->myTop, &a->myBottom, &a->myLeft, &a->myRight}) {
            if (!*slot || !(*slot)->activeInHierarchy()) continue;
            shown = true;
            if (const MyAnimate* panel = (*slot)->getComponent<MyAnimate>();
                panel && panel->myTask_Move.running())
                sliding = true;
        }
    }

    void checkScreens(MyGameManager& m) {
        // The order here, the order of the names and the numbers given to expected below must
        // agree, since one index serves all three.
        const tv::Ref<tv::GameObject>* screens[] = {&m.myUI_Intro, &m.myUI_Playing, &m.myUI_GameOver,
                                                    &m.myUI_Customize, &m.myUI_Rate};
        static const char* names[] = {"intro", "play", "game over", "customize", "rate"};
        // Stays at -1 for Directions, which matches no index, so none of the five screens may show
        // then.
        int expected = -1;
        switch (m.myGameStatus) {
        case MyGameStatus::PreloadingStart:
        case MyGameStatus::PreloadingEnd:
            // While preloading, no screen is demanded or forbidden.
            return;
        case MyGameStatus::Intro:
            expected = 0;
            break;
        case MyGameStatus::Directions:
            break;
        case MyGameStatus::Playing:
            expected = 1;
            break;
        case MyGameStatus::GameOver:
            expected = 2;
            break;
        case MyGameStatus::Customize:
            expected = 3;
            break;
        case MyGameStatus::RateFromSave:
        case MyGameStatus::RateFromPlay:
            expected = 4;
            break;
        }
        bool shown[5], sliding[5];
        for (int i = 0; i < 5; ++i) {
            screenState(*screens[i], shown[i], sliding[i]);
            // One sliding panel on any screen puts off the verdict for all five, because during a
            // change the old and the new screen may both be visible.
            if (sliding[i]) return; // judged once the slides end
        }
        // Catches both directions. With the game Playing, expected is 1, so a visible intro fails
        // at index 0 and a missing play screen fails at index 1.
        for (int i = 0; i < 5; ++i)
            if (shown[i] != (i == expected))
                fail(std::string("status ") + MyGameStatusName(m.myGameStatus) + " but the " + names[i] +
                     " screen is " + (shown[i] ? "shown" : "not shown"));
    }

    void check(MyGameStatus statusBefore, int scoreBefore) {
        if (session_->engine().activeSceneName() != "MainScene") return;
        MyGameManager* m = MyGameManager::Instance();
        MyCube* cube = MyCube::Instance();
        if (!m || !cube) return;
        // Hooking waits until the manager has left PreloadingStart, because hook() takes its
        // values at that moment as the loaded records.
        if (!hooked_ && m->myGameStatus != MyGameStatus::PreloadingStart) hook(m);
        // Until then hooked_ is empty and differs from m, so none of the rules below are applied.
        if (hooked_.get() != m) return;

        // The rule goes one way only: the game may be Playing while the stage isn't.
        if (cube->myGameStatus == MyCube::MyGameStatus::Playing && m->myGameStatus != MyGameStatus::Playing)
            fail(std::string("the stage is Playing while the game status is ") +
                 MyGameStatusName(m->myGameStatus));

        // Once a value is not a number, sums and products with it stay that way, so testing after
        // each frame reports it near the step that caused it.
        expectFinite(cube->myRotationSpeed, "the rotation speed");
        expectFinite(cube->myRPM, "the RPM");
        expectFinite(cube->mySpinCounter, "the spin counter");
        expectFinite(cube->myTimer, "the timer");
        expectFinite(cube->myTimeValue, "the time left");
        expectFinite(cube->myTimeBeforeStart, "the lead-in time");
        expectFinite(cube->myDrag, "the drag");
        expectFinite(cube->mySliderPosition, "the slider position");
        expectFinite(cube->myHiddenFlipTime, "the flip time");
        expectFinite(cube->myRPM_Needle, "the needle");
        expectFinite(cube->mySpinner, "the spinner");
        expectFinite(cube->mySpinnerContainer, "the spinner container");
        expectFinite(cube->myFlipContainer, "the flip container");
        if (MyInput* input = m->myInput.get()) expectFinite(input->myDeltaAngle, "the swipe angle");

        // A score may fall only across a status change. Comparing the status before and after is
        // not enough, as a round could end and another begin within one frame, so the list of
        // changes must be empty too.
        if (changes_.empty() && statusBefore == MyGameStatus::Playing &&
            m->myGameStatus == MyGameStatus::Playing && m->myScore < scoreBefore)
            fail("the score fell within a round, from " + std::to_string(scoreBefore) + " to " +
                 std::to_string(m->myScore));
        // The expected value moves only in the GameOver callback, so a best score changed at
        // another time, or by another mode, shows up here.
        if (m->myBestScore != expectedBest_)
            fail("the best score is " + std::to_string(m->myBestScore) + ", the best Challenge score " +
                 std::to_string(expectedBest_));
        // Fails both when a game over is counted twice and when it isn't counted.
        if (m->myGamesPlayed != expectedPlayed_)
            fail("rounds played is " + std::to_string(m->myGamesPlayed) + " after " +
                 std::to_string(expectedPlayed_) + " game overs");
        checkScreens(*m);
    }

    Options o_;
    // The generator's sequence is fixed by the C++ standard, but the distributions are not, so a
    // seed replays the same run only with the same standard library.
    std::mt19937_64 rng_;
    fs::path dir_;
    std::unique_ptr<tv::Session> session_;
    tv::headless::InputSynth hand_;
    std::int64_t frame_ = 0;
    std::int64_t plantAfter_ = 0;
    std::deque<std::string> actions_;
    // Empty until check() hooks a manager, and again after a restart.
    tv::Ref<MyGameManager> hooked_;
    std::optional<Records> expectedAtStart_;
    int expectedBest_ = 0, expectedPlayed_ = 0;
    std::vector<MyGameStatus> changes_;
    int rounds_ = 0, gameOvers_ = 0, restarts_ = 0, pauses_ = 0, resizes_ = 0;
    std::set<std::string> clicked_;
};

const char* editionName(torvane::Edition e) {
    return e == torvane::Edition::Designer ? "designer" : "pro";
}

} // namespace

// Exit codes: 0 when the run held, 1 when a rule broke, 2 for a faulty command line.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop doesn't read the value as an
        // option. Without a next argument the program ends here.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "monkey: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--edition") {
            const std::string e = value();
            if (e != "pro" && e != "designer") {
                std::cerr << "monkey: --edition is pro or designer\n";
                return 2;
            }
            o.edition = e == "designer" ? torvane::Edition::Designer : torvane::Edition::Pro;
        } else if (a == "--seed") {
            o.seed = std::stoull(value());
        } else if (a == "--frames") {
            o.frames = std::stoll(value());
        } else if (a == "--plant-fault") {
            o.plantFault = true;
        } else {
            std::cerr
                << "usage: torvane_monkey [--edition pro|designer] [--seed N] [--frames N] [--plant-fault]\n";
            return 2;
        }
    }
    // Created outside the try block, so the handler can still read its frame and last actions.
    Monkey monkey(o);
    try {
        monkey.run();
    } catch (const Failure& f) {
        // The replay command ends at the failing frame and repeats the options that shape the
        // random sequence.
        std::cerr << "monkey: FAILED at frame " << monkey.frame() << " (edition " << editionName(o.edition)
                  << ", seed " << o.seed << "): " << f.what << "\n  last actions:\n"
                  << monkey.recentActions() << "  replay: torvane_monkey --edition " << editionName(o.edition)
                  << " --seed " << o.seed << " --frames " << monkey.frame()
                  << (o.plantFault ? " --plant-fault" : "") << "\n";
        return 1;
    }
    std::cout << "monkey: " << o.frames << " frames of the " << editionName(o.edition)
              << " edition with seed " << o.seed << ": every check held (" << monkey.summary() << ")\n";
    return 0;
}
