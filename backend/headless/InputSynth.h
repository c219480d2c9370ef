// Makes the input of one frame at a time as a player's finger, mouse and keyboard would: a touch that
// began, moved, stood still or ended; the left button going down, held, going up; keys going down.
#pragma once

#include <set>
#include <string>

#include "engine/Engine.h"

namespace tv::headless {

class InputSynth {
public:
    bool touching() const { return touching_; }
    bool mouseHeld() const { return mouseHeld_; }
    Vec2 touchPosition() const { return touchPos_; }

    // Each call returns the input of one frame and moves the hand on.
    /// A touch begins at `p` (the caller makes sure none is down).
    InputState touchDown(Vec2 p);
    /// The touch moves to `p` (Moved, or Stationary when it didn't move).
    InputState touchMove(Vec2 p);
    /// The touch ends where it is; the next frame has no touch.
    InputState touchUp();
    /// The cursor is placed at `p` and the left button goes down.
    InputState mouseDown(Vec2 p);
    InputState mouseMove(Vec2 p);
    InputState mouseUp();
    /// Key `name` goes down in this frame and up in the next (a tap).
    InputState key(const std::string& name);
    /// Key `name` goes down and stays held until keyUp.
    InputState keyDown(const std::string& name);
    InputState keyUp(const std::string& name);
    /// The wheel turns by `notches` in this frame.
    InputState wheel(float notches);
    /// `text` is typed in this frame.
    InputState type(const std::string& text);
    /// The controller's left stick moves to `stick` and stays there.
    InputState padAxis(Vec2 stick);
    /// Controller button `name` goes down (held this frame), and goes up in padButtonUp.
    InputState padButtonDown(const std::string& name);
    InputState padButtonUp(const std::string& name);
    bool keyHeld(const std::string& name) const { return keysHeld_.count(name) != 0; }
    /// Nothing new: a held finger is stationary, a held button stays held.
    InputState idle();

    /// Lets go of everything without a frame (a restart); touch support and the pointer used last stay
    /// known.
    void release();

private:
    InputState base();
    bool touching_ = false;
    bool touchSupported_ = false;
    PointerKind lastPointer_ = PointerKind::Mouse;
    Vec2 touchPos_{0, 0};
    bool mouseHeld_ = false;
    Vec2 mousePos_{0, 0};
    std::set<std::string> keysHeld_;
    std::set<std::string> keysUpNext_; ///< taps: they go up in the next frame
    bool gamepad_ = false;
    Vec2 stick_{0, 0};
    std::set<std::string> padHeld_;
};

} // namespace tv::headless
