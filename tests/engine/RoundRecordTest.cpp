// The one-pointer input model and the round record document.
#include <gtest/gtest.h>

#include "engine/RoundRecord.h"

namespace {

using tv::InputModel;
using tv::InputState;
using tv::Touch;
using tv::TouchPhase;

// Builds one frame of touch input. The other fields keep their defaults, so touches({}) still
// differs from a default InputState: it says the screen takes touches and that a touch was the
// last pointer.
InputState touches(std::vector<Touch> t) {
    InputState s;
    s.touchSupported = true;
    s.lastPointer = tv::PointerKind::Touch;
    s.touches = std::move(t);
    return s;
}

// Compares two frames field by field, so that a failure names the field and the frame. A touch's
// finger number is left out; its phase, position and delta are compared.
void expectSame(const InputState& a, const InputState& b, size_t frame) {
    // The loop below indexes both lists by a's count, so unequal sizes must stop here. ASSERT
    // leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(a.touches.size(), b.touches.size()) << "frame " << frame;
    for (size_t i = 0; i < a.touches.size(); ++i) {
        EXPECT_EQ(a.touches[i].phase, b.touches[i].phase) << "frame " << frame;
        EXPECT_EQ(a.touches[i].position, b.touches[i].position) << "frame " << frame;
        EXPECT_EQ(a.touches[i].deltaPosition, b.touches[i].deltaPosition) << "frame " << frame;
    }
    EXPECT_EQ(a.touchSupported, b.touchSupported) << "frame " << frame;
    EXPECT_EQ(a.lastPointer, b.lastPointer) << "frame " << frame;
    EXPECT_EQ(a.mousePosition, b.mousePosition) << "frame " << frame;
    EXPECT_EQ(a.mouseDelta, b.mouseDelta) << "frame " << frame;
    EXPECT_EQ(a.mouseDown, b.mouseDown) << "frame " << frame;
    EXPECT_EQ(a.mouseHeld, b.mouseHeld) << "frame " << frame;
    EXPECT_EQ(a.mouseUp, b.mouseUp) << "frame " << frame;
    EXPECT_EQ(a.keysDown, b.keysDown) << "frame " << frame;
    EXPECT_EQ(a.keysHeld, b.keysHeld) << "frame " << frame;
    EXPECT_EQ(a.keysUp, b.keysUp) << "frame " << frame;
    EXPECT_EQ(a.text, b.text) << "frame " << frame;
    EXPECT_EQ(a.wheel, b.wheel) << "frame " << frame;
    EXPECT_EQ(a.gamepadConnected, b.gamepadConnected) << "frame " << frame;
    EXPECT_EQ(a.gamepadStick, b.gamepadStick) << "frame " << frame;
    EXPECT_EQ(a.gamepadDown, b.gamepadDown) << "frame " << frame;
    EXPECT_EQ(a.gamepadHeld, b.gamepadHeld) << "frame " << frame;
}

// Three models run side by side. game follows the raw frames and writes events, replay is given
// nothing but those events, and again follows what game returned. All three must agree in every
// frame. The models carry state from one frame to the next, so the raw frames form one story and
// their order matters: moving or dropping one changes what the later ones test.
TEST(InputModel, WhatTheGameSawIsWhatTheEventsReplayAndFollowingItAgainChangesNothing) {
    std::vector<InputState> raw;
    raw.push_back({});
    raw.push_back(touches({{3, TouchPhase::Began, {10, 20}, {0, 0}}}));
    raw.push_back(touches({{3, TouchPhase::Moved, {15, 22}, {5, 2}}}));
    raw.push_back(touches({{3, TouchPhase::Stationary, {15, 22}, {0, 0}}}));
    // A second finger joins: the latest one stands for the touch; then the first lifts.
    raw.push_back(
        touches({{3, TouchPhase::Stationary, {15, 22}, {0, 0}}, {4, TouchPhase::Began, {90, 90}, {0, 0}}}));
    // Finger 3 lifts while finger 4 moves in the same frame, so the end of one touch must not be
    // taken for the end of the one being followed.
    raw.push_back(
        touches({{3, TouchPhase::Ended, {15, 22}, {0, 0}}, {4, TouchPhase::Moved, {95, 91}, {5, 1}}}));
    // The finger moves and lifts in one frame: (95, 91) plus the delta (4, 2) gives (99, 93), a
    // position no earlier frame held.
    raw.push_back(touches({{4, TouchPhase::Ended, {99, 93}, {4, 2}}}));
    raw.push_back(touches({})); // a touch that vanished without ending
    InputState click;
    click.mousePosition = {40, 50};
    click.mouseDelta = {40, 50};
    click.mouseDown[0] = true;
    click.mouseUp[0] = true; // pressed and released within one frame
    raw.push_back(click);
    InputState held = click;
    // Clearing both edges leaves only the held flag, just after a frame in which the button went
    // up. The model has to cope with a hold that has no press of its own.
    held.mouseDown[0] = held.mouseUp[0] = false;
    held.mouseHeld[0] = true; // a press the events missed
    held.mouseDelta = {0, 0};
    raw.push_back(held);
    InputState key;
    key.mousePosition = {41, 52};
    // These keys go down without being listed as held, unlike Space further on, where both sets
    // are filled.
    key.keysDown = {"P", "Escape"};
    // The colon, the slash and a character outside ASCII must come through the events unchanged.
    key.text = "p:/é";
    raw.push_back(key);
    // A finger while the mouse moves in the same frame, the finger last; then the mouse becomes the last
    // pointer without moving.
    InputState both = touches({{5, TouchPhase::Began, {7, 8}, {0, 0}}});
    both.mousePosition = {60, 61};
    both.mouseDelta = {19, 9};
    raw.push_back(both);
    InputState still = touches({{5, TouchPhase::Stationary, {7, 8}, {0, 0}}});
    still.mousePosition = {60, 61};
    still.lastPointer = tv::PointerKind::Mouse;
    raw.push_back(still);
    // Keys held across frames, a press and release within one frame, a held key the model never saw go
    // down, the wheel, and a controller: connected, its stick turning, a button held and let go.
    InputState space;
    space.keysDown = {"Space"};
    space.keysHeld = {"Space"};
    raw.push_back(space);
    InputState spaceHeld;
    // Left appears as held without ever being in keysDown. Space was seen going down one frame
    // earlier, so the two take different paths through the model.
    spaceHeld.keysHeld = {"Space", "Left"};
    spaceHeld.wheel = -2;
    raw.push_back(spaceHeld);
    InputState tap;
    tap.keysDown = {"Up"};
    // Up is pressed and released here and never counts as held, while Space ends a hold that began
    // two frames before. Left stays held alongside them.
    tap.keysUp = {"Up", "Space"};
    tap.keysHeld = {"Left"};
    raw.push_back(tap);
    // Left was held in the frame before and is simply missing here, with no entry in keysUp.
    InputState pad;
    pad.gamepadConnected = true;
    pad.gamepadStick = {0.5f, -1};
    pad.gamepadDown = {"A"};
    pad.gamepadHeld = {"A"};
    raw.push_back(pad);
    InputState padHeld = pad;
    padHeld.gamepadDown.clear();
    // A stays held, now without its down edge, and Start is held without having been pressed.
    padHeld.gamepadHeld = {"A", "Start"};
    padHeld.gamepadStick = {-0.25f, 0.75f};
    raw.push_back(padHeld);
    // A default frame straight after one with A and Start held: the controller goes away with
    // buttons down and its stick off centre.
    InputState padGone;
    raw.push_back(padGone);

    // These live outside the loop because each frame is read against what the model kept from the
    // frames before.
    InputModel game, replay, again;
    for (size_t i = 0; i < raw.size(); ++i) {
        std::vector<tv::InputEvent> events, events2;
        const InputState seen = game.follow(raw[i], &events);
        // What steers the game survives the model: presses, holds, releases, the wheel and the stick.
        // (A key held that the model never saw go down goes down in the frame it is first seen.)
        for (const auto& k : raw[i].keysDown)
            EXPECT_TRUE(seen.keysDown.count(k)) << k << " in frame " << i;
        // The reverse of the check above: the model may not invent a press. Left in frame 14
        // passes through the keysHeld half of the condition.
        for (const auto& k : seen.keysDown)
            EXPECT_TRUE(raw[i].keysDown.count(k) || raw[i].keysHeld.count(k)) << k << " in frame " << i;
        // Checked in this direction only: the model may report more keys as held than the raw
        // frame lists, but may not lose one.
        for (const auto& k : raw[i].keysHeld)
            EXPECT_TRUE(seen.keysHeld.count(k)) << k << " in frame " << i;
        EXPECT_EQ(seen.wheel, raw[i].wheel) << "frame " << i;
        EXPECT_EQ(seen.text, raw[i].text) << "frame " << i;
        EXPECT_EQ(seen.gamepadConnected, raw[i].gamepadConnected) << "frame " << i;
        EXPECT_EQ(seen.gamepadStick, raw[i].gamepadStick) << "frame " << i;
        // The sum is 1 in frame 16, where A goes down, and in frame 17, where Start is held; in
        // the other frames it is 0.
        EXPECT_EQ(seen.gamepadDown.count("A") + seen.gamepadHeld.count("Start"),
                  raw[i].gamepadDown.count("A") + raw[i].gamepadHeld.count("Start"))
            << "frame " << i;
        // replay sees only the events, so whatever game returned must be derivable from them and
        // the state carried so far.
        expectSame(seen, replay.apply(events), i);
        const InputState seenAgain = again.follow(seen, &events2);
        // Following an already modelled frame has to give the very same events, not merely the
        // same picture.
        EXPECT_EQ(events, events2) << "frame " << i;
        expectSame(seen, seenAgain, i);
    }
    // The carried state is compared too, since a difference there might show only in a later
    // frame.
    EXPECT_EQ(game.carry(), replay.carry());
}

// The record both document tests start from. Its values are also search text: the refusal cases
// look for pieces such as "seed":7, "dt":0.25 or "UI Scale":130 in the written form, so changing a
// value here means changing the matching case.
tv::RoundRecord sample() {
    tv::RoundRecord r;
    r.rules = 1;
    r.edition = "designer";
    // With false the spinner is written as an object holding the design, which the case that looks
    // for "spinner":{ relies on.
    r.catalogueSpinner = false;
    r.spinnerName = "Custom 1";
    r.shape = "Gear";
    r.colorMain = "Blue";
    r.colorThumb = "Green";
    r.colorWeights = "Gold";
    r.width = 540;
    r.height = 960;
    r.seed = 7;
    r.score = 12;
    r.diamonds = 0;
    r.play = "before";
    r.start.touchScreen = true;
    r.start.touchHeld = true;
    r.start.touch = {1.25f, 2.5f};
    r.start.lastPointer = tv::PointerKind::Touch;
    // The times and the 0.1 and 1e-7 coordinates have no exact short decimal form, so they show
    // whether the writer keeps enough digits to give back the same float. The second frame holds
    // five events, which also checks that their order is kept.
    r.frames = {
        {0.016666668f, {{tv::InputEvent::Kind::Move, {0.1f, 1e-7f}, {}}, {tv::InputEvent::Kind::Up, {}, {}}}},
        {0.0083333f,
         {{tv::InputEvent::Kind::AppPause, {}, {}},
          {tv::InputEvent::Kind::AppResume, {}, {}},
          {tv::InputEvent::Kind::Resize, {960, 540}, {}},
          {tv::InputEvent::Kind::Text, {}, "http://h:1/é"},
          {tv::InputEvent::Kind::Key, {}, "P"}}},
        {0.25f,
         {{tv::InputEvent::Kind::KeyUp, {}, "Space"},
          {tv::InputEvent::Kind::Wheel, {0, -1.5f}, {}},
          {tv::InputEvent::Kind::PadConnect, {}, {}},
          {tv::InputEvent::Kind::PadStick, {0.3f, -1}, {}},
          {tv::InputEvent::Kind::PadDown, {}, "DPadLeft"},
          {tv::InputEvent::Kind::PadUp, {}, "A"}}}};
    // Space and the controller's A are held from the start, and the last frame releases both. The
    // bracket is a key name that is also JSON punctuation, so it must stay inside its string.
    r.start.keysHeld = {"Space", "["};
    r.start.padConnected = true;
    r.start.stick = {0.125f, 0.5f};
    r.start.padHeld = {"A"};
    // In key order, as a JSON object reads back.
    r.settings = {{"Key Pause", true, 0, "Q"}, {"UI Scale", false, 130, {}}};
    return r;
}

// Writes, reads and writes again. Equal texts cover the fields not compared one by one, but a
// field the writer left out would go unnoticed that way, so the checks below also compare parts of
// the record directly.
TEST(RoundRecord, WritesAndReadsBackEveryFieldExactly) {
    const tv::RoundRecord r = sample();
    tv::RecordError kind;
    std::string message;
    auto back = tv::readRecord(tv::writeRecord(r), {}, &kind, &message);
    ASSERT_TRUE(back) << message;
    EXPECT_EQ(tv::writeRecord(*back), tv::writeRecord(r));
    EXPECT_EQ(back->start, r.start);
    EXPECT_EQ(back->settings, r.settings);
    ASSERT_EQ(back->frames.size(), 3u);
    EXPECT_EQ(back->frames[1].events, r.frames[1].events);
    // Exact equality is meant, not a near check: a time step that differs in its last bit fails.
    EXPECT_EQ(back->frames[0].dt, 0.016666668f);
    EXPECT_EQ(back->frames[1].dt, 0.0083333f);
    EXPECT_EQ(back->frames[0].events, r.frames[0].events);
    EXPECT_EQ(back->frames[2].events, r.frames[2].events);
    EXPECT_EQ(back->play, "before");
    EXPECT_FALSE(back->catalogueSpinner);
    EXPECT_EQ(back->shape, "Gear");
}

// Each edited case makes one change to a valid record, so the refusal can come only from that
// change.
TEST(RoundRecord, RefusesWhatIsNotARecordSayingWhy) {
    const std::string good = tv::writeRecord(sample());
    // Replaces the first occurrence only. If the text is not found the check fails here and names
    // it; the unchanged record that comes back would then be accepted by the reader and fail its
    // case as well.
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case {
        // Some edits put a wrong value under the real key and hand the old content to a spare one:
        // "settings":{ becomes "settings":7,"x":{, which keeps the braces balanced, so the text is
        // still JSON and the refusal is about the value. A score of 1e3 is refused although it
        // equals 1000, because of how it is written.
        std::string text;
        tv::RecordError kind;
        // A part of the message, not the whole of it. Frames in messages count from 0, so "frame
        // 2" is the third one, whose dt is 0.25.
        std::string says;
    } cases[] = {
        {"", tv::RecordError::Malformed, "not JSON"},
        {"[1, 2]", tv::RecordError::Malformed, "not a JSON object"},
        {edit("\"format\":1", "\"format\":2"), tv::RecordError::UnknownFormat, "unknown format 2"},
        {edit("\"format\":1", "\"format\":\"1\""), tv::RecordError::Malformed,
         "\"format\" is not a whole number"},
        {edit("\"dt\":0.25", "\"dt\":0"), tv::RecordError::Malformed, "frame 2: \"dt\" is out of range"},
        {edit("\"dt\":0.25", "\"dt\":1"), tv::RecordError::Malformed, "frame 2: \"dt\" is out of range"},
        {edit("[\"key\",\"P\"]", "[\"key\",\"P;drop\"]"), tv::RecordError::Malformed, "needs a key name"},
        {edit("[\"up\"]", "[\"up\",1]"), tv::RecordError::Malformed, "takes no values"},
        {edit("[\"pad-stick\",0.3", "[\"pad-stick\",1.5"), tv::RecordError::Malformed, "beyond -1..1"},
        {edit("[\"pad-down\",\"DPadLeft\"]", "[\"pad-down\",\"Z\"]"), tv::RecordError::Malformed,
         "needs a button name"},
        {edit("[\"wheel\",-1.5]", "[\"wheel\",1e9]"), tv::RecordError::Malformed, "number of notches"},
        {edit("[\"key-up\",\"Space\"]", "[\"key-up\"]"), tv::RecordError::Malformed, "needs a key name"},
        {edit("\"buttons\":[\"A\"]", "\"buttons\":[\"Q\"]"), tv::RecordError::Malformed, "unknown name"},
        {edit("[\"text\",\"http", "[\"text\",\"\\n"), tv::RecordError::Malformed, "needs the text typed"},
        {edit("[\"size\",960,540]", "[\"size\",960,0]"), tv::RecordError::Malformed, "out of range"},
        {edit("[\"size\",960,540]", "[\"size\",960]"), tv::RecordError::Malformed, "needs W and H"},
        {edit("[\"app-pause\"]", "[\"app-pause\",1]"), tv::RecordError::Malformed, "takes no values"},
        {edit("\"UI Scale\":130", "\"UI Scale\":1.5"), tv::RecordError::Malformed,
         "setting \"UI Scale\" is not a whole number"},
        {edit("\"UI Scale\":130", "\"UI Scale\":[130]"), tv::RecordError::Malformed,
         "setting \"UI Scale\" is not a whole number"},
        {edit("\"Key Pause\":\"Q\"", "\"Key Pause\":\"\\u0007\""), tv::RecordError::Malformed,
         "is not a short name"},
        {edit("\"settings\":{", "\"settings\":7,\"x\":{"), tv::RecordError::Malformed,
         "\"settings\" is not an object"},
        {edit("[\"up\"]", "[\"move\",1e9,0]"), tv::RecordError::Malformed, "out of range"},
        {edit("\"seed\":7", "\"seed\":-7"), tv::RecordError::Malformed, "\"seed\""},
        {edit("\"score\":12", "\"score\":1e3"), tv::RecordError::Malformed,
         "\"score\" is not a whole number"},
        {edit("\"size\":[540,960]", "\"size\":[540]"), tv::RecordError::Malformed, "\"size\" is not [W, H]"},
        {edit("\"spinner\":{", "\"spinner\":7,\"x\":{"), tv::RecordError::Malformed,
         "neither a name nor a design"},
        {edit("\"frames\":[", "\"frames\":[],\"x\":["), tv::RecordError::Malformed, "\"frames\" is empty"},
    };
    for (const auto& c : cases) {
        // Starts as None, so a reader that refuses without setting the kind fails the comparison
        // below.
        tv::RecordError kind = tv::RecordError::None;
        std::string message;
        EXPECT_FALSE(tv::readRecord(c.text, {}, &kind, &message)) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // The sample has three frames and is otherwise valid, so a limit of two is the only ground for
    // refusing it. This gives TooLong, not Malformed.
    tv::RecordLimits tight;
    tight.maxFrames = 2;
    tv::RecordError kind = tv::RecordError::None;
    std::string message;
    EXPECT_FALSE(tv::readRecord(good, tight, &kind, &message));
    EXPECT_EQ(kind, tv::RecordError::TooLong);
    EXPECT_EQ(message, "3 frames, more than the 2 a round may have");
}

TEST(RoundRecord, TheEngineRecordsPausesAndResizesBeforeTheFrameTheyPreceded) {
    tv::Engine engine;
    engine.setModelInput(true);
    engine.setScreenSize(540, 960);
    const tv::InputState none;
    // This frame runs before beginRecording and is not in the record: five calls of frame give
    // four recorded frames.
    engine.frame(0.02f, none);
    engine.beginRecording();
    engine.frame(0.02f, none);
    // Neither call is a frame of its own; both are stored at the head of the next one. The pause
    // is called first, yet the expected list has the resize first, so the order within a frame is
    // not the order of the calls.
    engine.pause(true);
    engine.setScreenSize(960, 540);
    engine.frame(0.02f, none);
    engine.pause(false);
    tv::InputState key;
    key.keysDown = key.keysHeld = {"P"};
    engine.frame(0.02f, key);
    // The input is empty and has no keysUp entry. The KeyUp expected for this frame comes from P
    // having been held in the one before.
    engine.frame(0.02f, none);
    const auto r = engine.finishRecording();
    ASSERT_TRUE(r);
    // The size is the one in force when recording began; the later change to 960 x 540 appears
    // only as an event.
    EXPECT_EQ(r->width, 540);
    using K = tv::InputEvent::Kind;
    const std::vector<std::vector<tv::InputEvent>> expected = {
        {},
        {{K::Resize, {960, 540}, {}}, {K::AppPause, {}, {}}},
        {{K::AppResume, {}, {}}, {K::Key, {}, "P"}},
        {{K::KeyUp, {}, "P"}},
    };
    ASSERT_EQ(r->frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r->frames[i].events, expected[i]) << "frame " << i;
}

} // namespace
