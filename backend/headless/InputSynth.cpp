// Per-frame input of the scripted hand.
#include "backend/headless/InputSynth.h"

namespace tv::headless {

// Builds a frame's input from what is held now. It also hands out the pending key releases, so it
// must be called exactly once per frame; the other methods change the state before or after it to
// decide what this frame shows.
InputState InputSynth::base() {
    InputState s;
    s.touchSupported = touchSupported_;
    s.lastPointer = lastPointer_;
    s.mousePosition = mousePos_;
    s.mouseHeld[0] = mouseHeld_;
    if (touching_) s.touches.push_back({0, TouchPhase::Stationary, touchPos_, {0, 0}});
    s.keysHeld = keysHeld_;
    s.keysUp = std::move(keysUpNext_);
    // A moved-from set has no guaranteed content, so it is emptied explicitly.
    keysUpNext_.clear();
    s.gamepadConnected = gamepad_;
    s.gamepadStick = stick_;
    s.gamepadHeld = padHeld_;
    return s;
}

InputState InputSynth::touchDown(Vec2 p) {
    touching_ = true;
    touchSupported_ = true;
    lastPointer_ = PointerKind::Touch;
    touchPos_ = p;
    // touching_ is already true, so base() has put in the touch whose phase is changed next.
    InputState s = base();
    s.touches.back().phase = TouchPhase::Began;
    return s;
}

InputState InputSynth::touchMove(Vec2 p) {
    // Taken before touchPos_ is overwritten: from (10, 10) to (15, 10) the delta is (5, 0).
    Vec2 delta = p - touchPos_;
    touchPos_ = p;
    lastPointer_ = PointerKind::Touch;
    InputState s = base();
    if (delta != Vec2{0, 0}) {
        s.touches.back().phase = TouchPhase::Moved;
        s.touches.back().deltaPosition = delta;
    }
    return s;
}

InputState InputSynth::touchUp() {
    lastPointer_ = PointerKind::Touch;
    // base() runs while touching_ is still true, so this frame carries the touch as Ended. A touch
    // must be down, or touches would be empty.
    InputState s = base();
    s.touches.back().phase = TouchPhase::Ended;
    touching_ = false;
    return s;
}

InputState InputSynth::mouseDown(Vec2 p) {
    mousePos_ = p;
    mouseHeld_ = true;
    lastPointer_ = PointerKind::Mouse;
    InputState s = base();
    s.mouseDown[0] = true;
    return s;
}

InputState InputSynth::mouseMove(Vec2 p) {
    Vec2 delta = p - mousePos_;
    mousePos_ = p;
    lastPointer_ = PointerKind::Mouse;
    InputState s = base();
    s.mouseDelta = delta;
    return s;
}

InputState InputSynth::mouseUp() {
    mouseHeld_ = false;
    lastPointer_ = PointerKind::Mouse;
    InputState s = base();
    s.mouseUp[0] = true;
    return s;
}

InputState InputSynth::key(const std::string& name) {
    InputState s = base();
    s.keysDown.insert(name);
    // A tap shows as held in this frame only, and its release is queued for the next. A key
    // already held by keyDown() stays held and gets no release.
    if (!keysHeld_.count(name)) {
        s.keysHeld.insert(name);
        keysUpNext_.insert(name);
    }
    return s;
}

InputState InputSynth::keyDown(const std::string& name) {
    const bool wasHeld = keysHeld_.count(name) != 0;
    keysHeld_.insert(name);
    InputState s = base();
    // Repeating keyDown() on a held key reports no second press.
    if (!wasHeld) s.keysDown.insert(name);
    return s;
}

InputState InputSynth::keyUp(const std::string& name) {
    const bool wasHeld = keysHeld_.erase(name) != 0;
    InputState s = base();
    if (wasHeld) s.keysUp.insert(name);
    return s;
}

InputState InputSynth::wheel(float notches) {
    InputState s = base();
    s.wheel = notches;
    return s;
}

InputState InputSynth::type(const std::string& text) {
    InputState s = base();
    s.text = text;
    return s;
}

InputState InputSynth::padAxis(Vec2 stick) {
    gamepad_ = true;
    stick_ = stick;
    return base();
}

InputState InputSynth::padButtonDown(const std::string& name) {
    gamepad_ = true;
    InputState s = base();
    s.gamepadDown.insert(name);
    s.gamepadHeld.insert(name);
    return s;
}

InputState InputSynth::padButtonUp(const std::string& name) {
    padHeld_.erase(name);
    return base();
}

InputState InputSynth::idle() {
    return base();
}

void InputSynth::release() {
    touching_ = false;
    mouseHeld_ = false;
    keysHeld_.clear();
    // Drops the release of a last tap too, so it can't reach the restarted game.
    keysUpNext_.clear();
    stick_ = {0, 0};
    padHeld_.clear();
}

} // namespace tv::headless
