// Round replays: the game from its start, the record's frames, and the verdict.
#include "backend/headless/Replay.h"

#include "backend/headless/Session.h"
#include "platform/settings.h"

namespace tv::headless {

namespace {

// Replays a recorded round in an engine of its own and compares the outcome with what the record
// claims. replayText turns JSON text into a record and hands it to replayRound, which checks the
// record, opens a memory-only store, starts a Session and feeds it the frames one by one. The
// game's status, score and diamonds are read through the hooks. An empty code in the result means
// that nothing has gone wrong so far; acceptance is derived from it at the end, so a refusal has
// to set one.
constexpr float kIntroDt = 1.0f / 60.0f;
/// Frames allowed for the game to reach its intro screen, and frames it then rests there before Play.
constexpr int kMaxStartFrames = 600;
constexpr int kIntroRestFrames = 60;

// For text that never became a record: the claimed score, the score and the frame count stay 0.
ReplayResult refused(std::string code, std::string reason) {
    ReplayResult r;
    r.code = std::move(code);
    r.reason = std::move(reason);
    return r;
}

} // namespace

ReplayResult replayRound(const RoundRecord& record, const ReplayHooks& hooks, const ReplayOptions& options) {
    ReplayResult out;
    out.claimed = record.score;
    // Returns a copy of `out`, so a refusal made here keeps the claimed score. If the session is
    // already running, its destructor stops it.
    auto fail = [&](std::string code, std::string reason) {
        out.code = std::move(code);
        out.reason = std::move(reason);
        return out;
    };
    if (record.rules != hooks.rules)
        return fail("unknown-rules", "unknown rules version " + std::to_string(record.rules) +
                                         " (this build plays " + std::to_string(hooks.rules) + ")");
    if (!hooks.knowsEdition(record.edition))
        return fail("malformed", "unknown edition \"" + record.edition.substr(0, 32) + "\"");
    if (record.frames.empty()) return fail("malformed", "the record has no frames");

    SessionSetup setup;
    setup.seed = record.seed;
    setup.width = record.width;
    setup.height = record.height;
    // Called as the last step of session.start(); `record` and `hooks`, held by reference, outlive
    // the session.
    setup.startScenes = [&] { hooks.startScenes(record.edition); };
    Session session(std::move(setup));
    session.setDevices(options.renderer, nullptr, nullptr);
    // The player's settings that steer play, in the (memory-only) store before the game reads it.
    session.openStore();
    for (const auto& s : record.settings) {
        // Without a settingAllowed hook, a record that carries any setting is refused.
        if (!hooks.settingAllowed || !hooks.settingAllowed(s.key))
            return fail("malformed", "setting \"" + s.key + "\" is not one a round keeps");
        if (s.isText)
            Settings::setString(s.key, s.text);
        else
            Settings::setInt(s.key, static_cast<int>(s.number));
    }
    session.start();
    Engine& engine = session.engine();
    const InputState idle;

    int n = 0;
    // At most 600 frames of 1/60 s, ten seconds of game time; none run if the intro is already
    // showing.
    while (hooks.status() != "Intro" && n++ < kMaxStartFrames)
        engine.frame(kIntroDt, idle);
    if (hooks.status() != "Intro") return fail("not-started", "the game didn't reach its intro");
    for (int i = 0; i < kIntroRestFrames; ++i)
        engine.frame(kIntroDt, idle);
    std::string error;
    if (!hooks.selectSpinner(record, error)) return fail("unknown-spinner", error);
    engine.frame(kIntroDt, idle);

    // The record's input, decoded from the state it began with; the engine's own model follows it.
    engine.setTimeScale(record.timeScale);
    InputModel decoder;
    decoder.reset(record.start);
    // Reset after the warm-up, so that its idle frames don't change the state the round begins
    // with.
    engine.inputModel().reset(record.start);
    // The balance need not start at zero, so the round's diamonds are the difference from here.
    const std::int64_t diamondsBefore = hooks.diamonds();
    if (record.play == "before")
        hooks.pressPlay();
    else
        engine.atEndOfPhase(Phase::Input, hooks.pressPlay);

    // Can't wrap around: a record without frames was refused above.
    const std::size_t last = record.frames.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const RoundFrame& f = record.frames[i];
        // The game paused or running again, and the screen's size, before the frame, as they were when
        // the round was played.
        for (const auto& e : f.events)
            if (e.kind == InputEvent::Kind::AppPause || e.kind == InputEvent::Kind::AppResume)
                engine.pause(e.kind == InputEvent::Kind::AppPause);
            else if (e.kind == InputEvent::Kind::Resize)
                engine.setScreenSize(static_cast<int>(e.point.x), static_cast<int>(e.point.y));
        // The decoder gets the whole event list, including the pause and resize events handled
        // above.
        engine.frame(f.dt, decoder.apply(f.events));
        // Counted before the callback, so a stopped replay includes the frame it stopped after.
        out.frames = static_cast<std::int64_t>(i) + 1;
        if (options.onFrame && !options.onFrame(i, f.dt, hooks.speed())) {
            out.code = "stopped";
            out.reason = "the replay was stopped";
            break;
        }
        const std::string status = hooks.status();
        // Play was pressed before or during this frame, so the round must be running by its end.
        // One that is already over counts as not started too.
        if (i == 0 && (status != "Playing" || !hooks.challenge())) {
            out.code = "not-started";
            out.reason = "the first frame didn't start a Challenge round";
            break;
        }
        // In a record of 100 frames, Game Over at i = 41 is refused as "frame 42 of 100"; at i =
        // 99 the code stays empty and the score decides.
        if (status == "GameOver") {
            if (i != last) {
                out.code = "ends-early";
                out.reason = "the round ends in frame " + std::to_string(i + 1) + " of " +
                             std::to_string(last + 1) + ", before the record does";
            }
            break;
        }
        if (status != "Playing") {
            out.code = "ends-early";
            out.reason = "the round is left in frame " + std::to_string(i + 1) + " without a Game Over";
            break;
        }
        if (i == last) {
            out.code = "ends-late";
            out.reason = "the record ends before the round does";
        }
    }
    // Read before stop(), which frees the engine. A replay that broke off in the loop gets these
    // values too.
    out.score = hooks.score();
    out.diamonds = hooks.diamonds() - diamondsBefore;
    // Compared only when the loop found nothing wrong, so the first reason is kept.
    if (out.code.empty() && out.score != record.score) {
        out.code = "score-differs";
        out.reason = "the round scores " + std::to_string(out.score) + ", the record claims " +
                     std::to_string(record.score);
    }
    out.accepted = out.code.empty();
    session.stop();
    return out;
}

ReplayResult replayText(std::string_view text, const ReplayHooks& hooks, const RecordLimits& limits,
                        const ReplayOptions& options) {
    RecordError kind = RecordError::None;
    std::string message;
    auto record = readRecord(text, limits, &kind, &message);
    if (!record) {
        switch (kind) {
        case RecordError::TooLong:
            return refused("too-long", "record too long: " + message);
        case RecordError::UnknownFormat:
            return refused("malformed", message);
        default:
            return refused("malformed", "malformed record: " + message);
        }
    }
    return replayRound(*record, hooks, options);
}

} // namespace tv::headless
