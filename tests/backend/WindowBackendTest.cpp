// The window backend's translators: SDL events to input, the frame limiter's schedule, the URL opener's
// filter and launcher, and clip conversion for the mixer.
#include <cstdio>
#include <cstring>

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "backend/sdl/DesktopSystem.h"
#include "backend/sdl/EventInput.h"
#include "backend/sdl/FrameLimiter.h"
#include "backend/sdl/MixerAudio.h"
#include "platform/audio.h"

using namespace tv;
using namespace tv::sdl;

namespace {

// Feeds hand-built SDL events to EventInput and checks the InputState it gives, then tests the
// frame limiter, the URL opener, the program launcher and the mixer's conversion and start-up.
// Events passed to handle() gather until frameInput() returns them as one frame. That call also
// ends what lasts a single frame, such as a press or a motion, so calling it and dropping the
// result still moves on by a frame. The limiter runs on a made-up clock and the mixer on SDL's
// dummy driver, so the tests need neither real waiting for frames nor a sound device.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window, 0 to 1 with y down, unlike the
    // mouse's window coordinates.
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The motion is given apart from the position and not worked out from it. `which` is 0 for a real
// mouse; SDL_TOUCH_MOUSEID marks an event that SDL made up from a touch.
SDL_Event mouseMotion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// `repeat` marks the further key-down events that arrive while a key is held.
SDL_Event keyDown(SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Sets the sizes before each test, so a window point (x, y) becomes the pixel (2x, 1920 - 2y).
class EventInputTest : public ::testing::Test {
protected:
    // A 540 x 960 window drawn at twice the pixels (high DPI).
    void SetUp() override { in.setSizes(540, 960, 1080, 1920); }
    // GoogleTest builds a new fixture for each test, so touches, finger ids and the last pointer
    // don't carry over.
    EventInput in;
};

TEST_F(EventInputTest, FingersBecomeTouchesInDrawablePixelsWithTheirPhases) {
    InputState s = in.frameInput();
    EXPECT_TRUE(s.touches.empty());
    EXPECT_FALSE(s.touchSupported);

    in.handle(finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f));
    s = in.frameInput();
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].phase, TouchPhase::Began);
    // 0.25 of 1080 is 270; 0.25 of 1920 from the top is 480, which leaves 1440 from the bottom.
    EXPECT_EQ(s.touches[0].position, (Vec2{270, 1440})) << "y counts up from the bottom";
    // The game sees small ids counted from 0, not SDL's own 77.
    EXPECT_EQ(s.touches[0].fingerId, 0);
    EXPECT_TRUE(s.touchSupported);

    // No event came, yet a finger that stays down is still reported in each frame.
    s = in.frameInput();
    EXPECT_EQ(s.touches[0].phase, TouchPhase::Stationary);

    // Two motions in one frame add up: from (270, 1440) to (540, 960) is (270, -480).
    in.handle(finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f));
    in.handle(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f));
    s = in.frameInput();
    EXPECT_EQ(s.touches[0].phase, TouchPhase::Moved);
    EXPECT_EQ(s.touches[0].position, (Vec2{540, 960}));
    EXPECT_EQ(s.touches[0].deltaPosition, (Vec2{270, -480})) << "the motion of the whole frame";

    in.handle(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    s = in.frameInput();
    EXPECT_EQ(s.touches[0].phase, TouchPhase::Ended);
    // The ended touch was shown for one frame and is now gone.
    s = in.frameInput();
    EXPECT_TRUE(s.touches.empty());
    EXPECT_TRUE(s.touchSupported) << "touch support stays known";
}

TEST_F(EventInputTest, ThePointerUsedLastIsTheOneWhoseEventCameLast) {
    EXPECT_EQ(in.frameInput().lastPointer, PointerKind::Mouse) << "the mouse until a finger touches";
    struct Step {
        std::vector<SDL_Event> events;
        PointerKind last;
    };
    // The steps run in order on one EventInput, so each starts from the pointer the last one left.
    // A frame without events changes nothing, and within a frame the later event wins: a finger's
    // release followed by a mouse motion gives Mouse.
    const Step steps[] = {
        {{finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)}, PointerKind::Touch},
        {{}, PointerKind::Touch},
        {{mouseMotion(10, 10, 1, 1, SDL_TOUCH_MOUSEID)}, PointerKind::Touch}, // made up from the touch
        {{finger(SDL_FINGERUP, 1, 0.5f, 0.5f), mouseMotion(10, 10, 1, 1)}, PointerKind::Mouse},
        {{mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10)}, PointerKind::Mouse},
        {{finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f)}, PointerKind::Touch},
        {{finger(SDL_FINGERMOTION, 2, 0.6f, 0.5f)}, PointerKind::Touch},
        {{mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10)}, PointerKind::Mouse},
        {{keyDown(SDLK_p)}, PointerKind::Mouse}, // keys are no pointer
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        for (const SDL_Event& e : steps[i].events)
            in.handle(e);
        EXPECT_EQ(in.frameInput().lastPointer, steps[i].last) << "step " << i;
    }
}

// The release is held back for a frame, so code that looks once per frame doesn't miss a quick
// tap. The second frame gets no new events and shows only the kept release.
TEST_F(EventInputTest, ATapBetweenTwoFramesShowsItsPressThenItsRelease) {
    in.handle(finger(SDL_FINGERDOWN, 5, 0.1f, 0.9f));
    in.handle(finger(SDL_FINGERUP, 5, 0.1f, 0.9f));
    InputState a = in.frameInput();
    ASSERT_EQ(a.touches.size(), 1u);
    EXPECT_EQ(a.touches[0].phase, TouchPhase::Began);
    InputState b = in.frameInput();
    ASSERT_EQ(b.touches.size(), 1u);
    EXPECT_EQ(b.touches[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(in.frameInput().touches.empty());
}

TEST_F(EventInputTest, SeveralFingersKeepTheirOrderAndGetTheLowestFreeIds) {
    in.handle(finger(SDL_FINGERDOWN, 100, 0.1f, 0.1f));
    in.handle(finger(SDL_FINGERDOWN, 200, 0.2f, 0.2f));
    InputState s = in.frameInput();
    ASSERT_EQ(s.touches.size(), 2u);
    EXPECT_EQ(s.touches[0].fingerId, 0);
    EXPECT_EQ(s.touches[1].fingerId, 1);
    in.handle(finger(SDL_FINGERUP, 100, 0.1f, 0.1f));
    // Reports the end of finger 100, after which its id 0 is free for the next finger.
    in.frameInput();
    in.handle(finger(SDL_FINGERDOWN, 300, 0.3f, 0.3f));
    s = in.frameInput();
    ASSERT_EQ(s.touches.size(), 2u);
    // The order is by age and not by id: finger 200 keeps id 1 and moves to the front, and finger
    // 300 follows with id 0.
    EXPECT_EQ(s.touches[0].fingerId, 1);
    EXPECT_EQ(s.touches[1].fingerId, 0) << "the newest touch is last, with the freed id";
    EXPECT_EQ(s.touches[1].phase, TouchPhase::Began);
}

TEST_F(EventInputTest, TheMouseIsTheMouseAndSynthesizedMouseEventsAreIgnored) {
    in.handle(mouseMotion(10, 20, 3, -4));
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    // Had this made-up event been taken, the mouse would stand at (198, 1722) instead of (20,
    // 1880).
    in.handle(mouseMotion(99, 99, 50, 50, SDL_TOUCH_MOUSEID));
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 99, 99, SDL_TOUCH_MOUSEID));
    InputState s = in.frameInput();
    EXPECT_EQ(s.mousePosition, (Vec2{20, 1880}));
    // The motion (3, -4) is doubled and its y turned round, giving (6, 8).
    EXPECT_EQ(s.mouseDelta, (Vec2{6, 8})) << "scaled to pixels, y up";
    // Index 0 is the left button, 1 the right and 2 the middle.
    EXPECT_TRUE(s.mouseDown[0]);
    EXPECT_TRUE(s.mouseHeld[0]);
    EXPECT_FALSE(s.mouseDown[1]);
    EXPECT_TRUE(s.touches.empty());
    EXPECT_FALSE(s.touchSupported);

    // Down and the motion last one frame, while held goes on until the release.
    s = in.frameInput();
    EXPECT_FALSE(s.mouseDown[0]);
    EXPECT_TRUE(s.mouseHeld[0]);
    EXPECT_EQ(s.mouseDelta, (Vec2{0, 0}));

    in.handle(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 20));
    s = in.frameInput();
    EXPECT_TRUE(s.mouseUp[0]);
    EXPECT_FALSE(s.mouseHeld[0]);
    // The button event carries a position of its own: x went from 10 to 12, so 24 pixels, without
    // a motion event.
    EXPECT_EQ(s.mousePosition, (Vec2{24, 1880}));

    // A click within one frame: down and up together.
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1));
    in.handle(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 1));
    s = in.frameInput();
    // Unlike a tap, a click within one frame shows its press and release together; held tells only
    // how the frame ended.
    EXPECT_TRUE(s.mouseDown[2] && s.mouseUp[2]);
    EXPECT_FALSE(s.mouseHeld[2]);
}

TEST(EventInput, MouseAndFingersLandOnTheSameDrawablePixelsAtEveryContentScale) {
    // The window in points, the drawable in pixels (a high-DPI display, a 1.5 scale, none), and the
    // mapping following a resize: a point of the window and a finger at the same place give one pixel.
    struct Case {
        // ww and wh are the window's size, pw and ph the drawable's.
        int ww, wh, pw, ph;
    };
    // One object goes through all cases, so each setSizes must fully replace the mapping before
    // it.
    EventInput in;
    for (const Case c : {Case{540, 960, 1080, 1920}, Case{1000, 600, 1500, 900}, Case{683, 384, 683, 384},
                         Case{388, 691, 776, 1382}}) {
        in.setSizes(c.ww, c.wh, c.pw, c.ph);
        const std::string where = std::to_string(c.ww) + "x" + std::to_string(c.wh) + " drawn at " +
                                  std::to_string(c.pw) + "x" + std::to_string(c.ph);
        struct Place {
            int x, y;
        };
        // Includes the corners: (0, 0) is the pixel (0, ph) and (ww, wh) is (pw, 0). In the 1000 x
        // 600 window drawn at 1500 x 900, the place (250, 0) is the pixel (375, 900).
        for (const Place p :
             {Place{0, 0}, Place{c.ww / 2, c.wh / 2}, Place{c.ww, c.wh}, Place{c.ww / 4, 0}}) {
            in.handle(mouseMotion(p.x, p.y, 0, 0));
            in.handle(finger(SDL_FINGERDOWN, 5, static_cast<float>(p.x) / static_cast<float>(c.ww),
                             static_cast<float>(p.y) / static_cast<float>(c.wh)));
            const InputState s = in.frameInput();
            ASSERT_EQ(s.touches.size(), 1u) << where;
            const Vec2 expected{static_cast<float>(p.x) * static_cast<float>(c.pw) / static_cast<float>(c.ww),
                                static_cast<float>(c.ph) - static_cast<float>(p.y) *
                                                               static_cast<float>(c.ph) /
                                                               static_cast<float>(c.wh)};
            EXPECT_NEAR(s.mousePosition.x, expected.x, 0.01f) << where << " at " << p.x << "," << p.y;
            EXPECT_NEAR(s.mousePosition.y, expected.y, 0.01f) << where << " at " << p.x << "," << p.y;
            // The tolerance is wider than the mouse's because the position was first rounded to a
            // float fraction of the window and then scaled up again.
            EXPECT_NEAR(s.touches[0].position.x, expected.x, 0.05f) << where;
            EXPECT_NEAR(s.touches[0].position.y, expected.y, 0.05f) << where;
            in.handle(finger(SDL_FINGERUP, 5, 0, 0));
            // The first of these frames reports the release and the second has no touch left, so
            // the next place starts with exactly one.
            in.frameInput();
            in.frameInput();
        }
    }
}

TEST_F(EventInputTest, LosingFocusCancelsTouchesAndReleasesButtons) {
    in.handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    in.handle(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1));
    in.frameInput();
    // Stands for the loss of focus, after which the releases may never arrive. The touch ends as
    // Canceled rather than Ended, and the button gets a release so that it doesn't stay held.
    in.cancelAll();
    InputState s = in.frameInput();
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].phase, TouchPhase::Canceled);
    EXPECT_TRUE(s.mouseUp[0]);
    EXPECT_FALSE(s.mouseHeld[0]);
    EXPECT_TRUE(in.frameInput().touches.empty());
}

TEST_F(EventInputTest, KeysGoDownOnceByName) {
    in.handle(keyDown(SDLK_p));
    in.handle(keyDown(SDLK_ESCAPE));
    in.handle(keyDown(SDLK_q, true));
    // Shift must not appear among the keys below, and neither may Q, whose event was only a
    // repeat.
    in.handle(keyDown(SDLK_LSHIFT));
    // The text typed comes beside the keys, whole and once.
    for (const char* typed : {"p", ":", "\xc3\xa9"}) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        // Keeps the text within SDL's fixed-size array and ends it with a null.
        std::snprintf(t.text.text, sizeof t.text.text, "%s", typed);
        in.handle(t);
    }
    InputState s = in.frameInput();
    EXPECT_EQ(s.keysDown, (std::set<std::string>{"P", "Escape"}));
    EXPECT_EQ(s.text, "p:\xc3\xa9");
    s = in.frameInput();
    EXPECT_TRUE(s.keysDown.empty());
    EXPECT_TRUE(s.text.empty());

    // Letters are named in upper case whatever the keycode's own, both Enter keys share "Return",
    // and a key outside the known ones, such as F13, gives an empty name.
    const std::pair<SDL_Keycode, const char*> names[] = {
        {SDLK_a, "A"},         {SDLK_z, "Z"},           {SDLK_0, "0"},
        {SDLK_9, "9"},         {SDLK_F1, "F1"},         {SDLK_F12, "F12"},
        {SDLK_SPACE, "Space"}, {SDLK_RETURN, "Return"}, {SDLK_KP_ENTER, "Return"},
        {SDLK_LEFT, "Left"},   {SDLK_RIGHT, "Right"},   {SDLK_UP, "Up"},
        {SDLK_DOWN, "Down"},   {SDLK_TAB, "Tab"},       {SDLK_BACKSPACE, "Backspace"},
        {SDLK_F13, ""},
    };
    for (auto& [k, n] : names)
        EXPECT_EQ(keyName(k), n);
}

TEST(FrameLimiter, SleepsMostOfTheRestOfTheFrameAndSpinsTheLastStretch) {
    using namespace std::chrono;
    FrameLimiter::Clock::time_point t{};
    std::vector<FrameLimiter::Clock::duration> sleeps;
    int reads = 0;
    // Each reading moves the clock on by 10 µs and each sleep by its length. If reading didn't
    // move it, the limiter's last stretch of spinning would never end.
    FrameLimiter limiter(
        [&] {
            ++reads;
            return t += microseconds(10);
        },
        [&](FrameLimiter::Clock::duration d) {
            sleeps.push_back(d);
            t += d;
        });
    limiter.wait(50); // the first frame sets the schedule: no wait
    EXPECT_TRUE(sleeps.empty());
    auto start = t;

    t += milliseconds(5); // the frame took 5 ms of its 20
    limiter.wait(50);
    ASSERT_EQ(sleeps.size(), 1u);
    // 50 frames a second give 20 ms each. The frame used 5, and the last 1 ms is left to spinning,
    // since a real sleep may overrun: about 14 ms of sleep.
    EXPECT_NEAR((duration<double, std::milli>(sleeps[0]).count()), 20 - 5 - 1, 0.05);
    EXPECT_GE(t, start + milliseconds(20)) << "it waited until the frame's deadline";
    // 30 µs is three readings of this clock, room for the one that passes the deadline.
    EXPECT_LT(t, start + milliseconds(20) + microseconds(30)) << "and not much longer";
    EXPECT_GT(reads, 5) << "the last stretch is spun";

    // A frame that ran late doesn't wait, and the next frame is measured from then.
    auto late = t + milliseconds(35);
    t = late;
    limiter.wait(50);
    // Still only the sleep from before, so the late frame returned without one.
    EXPECT_EQ(sleeps.size(), 1u);
    limiter.wait(50);
    // The late frame starts the schedule anew. Kept on the old steps of 20 ms from `start`, this
    // wait would end only about 5 ms after `late`, and a slow frame would be followed by short
    // ones.
    EXPECT_GE(t, late + milliseconds(20));
    EXPECT_LT(t, late + milliseconds(21));

    sleeps.clear();
    // A rate of zero or less means no limit.
    limiter.wait(0); // as fast as possible
    limiter.wait(-1);
    EXPECT_TRUE(sleeps.empty());
}

// The scheme may be in either case but must be followed by something, and a space or newline
// anywhere refuses the address.
TEST(DesktopSystem, OnlyWebAddressesAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/page?a=1", true},
        {"HTTP://example.org", true},
        {"http://", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-h", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {"", false},
    };
    for (auto& [url, ok] : cases)
        EXPECT_EQ(isWebURL(url), ok) << url;
    DesktopSystem system;
    // Shows that openURL itself applies the filter and reports the refusal to its caller.
    EXPECT_FALSE(system.openURL("file:///etc/passwd"));
}

TEST(DesktopSystem, SpawnsProgramsWithoutAShellAndReportsThoseThatDontStart) {
    EXPECT_TRUE(spawnDetached({"true"}));
    // The result tells only whether the program started, so an exit status of 3 still counts as
    // true.
    EXPECT_TRUE(spawnDetached({"sh", "-c", "exit 3"})) << "started; its exit status is its own";
    EXPECT_FALSE(spawnDetached({"/nonexistent/torvane-no-such-program"}));
    // An empty list names no program, which is a plain false.
    EXPECT_FALSE(spawnDetached({}));
}

TEST(MixerAudio, ClipsAreConvertedToTheDeviceFormat) {
    AudioClip clip;
    clip.sampleRate = 44100;
    clip.samples = {0.0f, 0.5f, -1.0f, 2.0f};
    auto data = convertClip(clip, AUDIO_S16SYS, 2, 44100);
    // Four mono samples for two channels at 2 bytes each: 16 bytes. The channels alternate, so
    // s[2] and s[3] both come from the sample 0.5.
    ASSERT_EQ(data.size(), 4u * 2 * sizeof(Sint16));
    Sint16 s[8];
    std::memcpy(s, data.data(), sizeof s);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_NEAR(s[2], 16384, 2);
    EXPECT_EQ(s[2], s[3]) << "mono goes to both channels";
    EXPECT_LE(s[4], -32767);
    EXPECT_GE(s[6], 32766) << "samples beyond full scale are limited, not wrapped";

    auto resampled = convertClip(clip, AUDIO_F32SYS, 1, 22050);
    EXPECT_GT(resampled.size(), 0u);
    // At half the rate about two samples are left, but the exact number depends on the converter,
    // so only bounds are checked.
    EXPECT_LT(resampled.size(), 4u * sizeof(float) + 16);
    EXPECT_TRUE(convertClip(AudioClip{}, AUDIO_S16SYS, 2, 44100).empty());

    EXPECT_EQ(mixerVolume(0), 0);
    // The mixer's scale goes from 0 to 128, so 0.5 gives 64; values outside 0 to 1 are limited to
    // its ends.
    EXPECT_EQ(mixerVolume(0.5f), 64);
    EXPECT_EQ(mixerVolume(1), 128);
    EXPECT_EQ(mixerVolume(3), 128);
    EXPECT_EQ(mixerVolume(-1), 0);
}

TEST(MixerAudio, WhatTheSourcesAskBeforeTheOutputOpensStartsWhenItOpens) {
    // Must be set before open(), when the audio driver is chosen.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    auto clip = std::make_shared<AudioClip>();
    clip->name = "tone";
    // Long enough for the sound that doesn't loop to be still playing when the channels are
    // checked.
    clip->samples.assign(44100, 0.25f); // a second
    MixerAudio audio(false);
    audio.play(1, clip, 0.5f, true); // a loop, its volume changed before the output opens
    audio.setVolume(1, 0.25f);
    audio.play(2, clip, 1, false); // a sound still under way
    audio.play(3, clip, 1, false); // one stopped again
    audio.stop(3);
    EXPECT_FALSE(audio.isOpen());
    audio.open();
    ASSERT_TRUE(audio.isOpen());
    // The sources take mixer channels in their order: 1 and 2 play, 3 never asked for one.
    EXPECT_EQ(Mix_Playing(0), 1);
    EXPECT_EQ(Mix_Playing(1), 1);
    // A volume of -1 asks Mix_Volume for the current one without changing it. The later 0.25 must
    // have replaced the 0.5 given to play().
    EXPECT_EQ(Mix_Volume(0, -1), mixerVolume(0.25f));
    EXPECT_EQ(Mix_Volume(1, -1), mixerVolume(1));
    // Channel -1 counts all playing channels, so 2 shows that the stopped source 3 took none.
    EXPECT_EQ(Mix_Playing(-1), 2);
    audio.stop(1);
    // Source 1 was just stopped; if open() started the waiting sources again, its loop would be
    // back on channel 0.
    audio.open(); // once only: nothing starts again
    EXPECT_EQ(Mix_Playing(0), 0);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

} // namespace
