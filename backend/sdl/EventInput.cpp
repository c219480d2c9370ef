// SDL events to the engine's input state.
#include "backend/sdl/EventInput.h"

#include <algorithm>

namespace tv::sdl {

// Letters and digits are worked out by offset, which relies on SDL giving each group consecutive
// codes: SDLK_a + 2 gives 'A' + 2, so "C". Letters are upper case whether or not Shift is down. An
// empty result makes handle() ignore the key.
std::string keyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    // The function keys F1 to F12 are consecutive too, so F5 is 1 + 4 and gives "F5". Higher
    // function keys fall through to the switch and get no name.
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        std::string name = "F";
        name += std::to_string(1 + (k - SDLK_F1));
        return name;
    }
    switch (k) {
    case SDLK_ESCAPE:
        return "Escape";
    case SDLK_SPACE:
        return "Space";
    // Both Enter keys give one name, so the game can't tell them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return "Return";
    case SDLK_LEFT:
        return "Left";
    case SDLK_RIGHT:
        return "Right";
    case SDLK_UP:
        return "Up";
    case SDLK_DOWN:
        return "Down";
    case SDLK_TAB:
        return "Tab";
    case SDLK_BACKSPACE:
        return "Backspace";
    case SDLK_LEFTBRACKET:
        return "[";
    case SDLK_RIGHTBRACKET:
        return "]";
    case SDLK_MINUS:
        return "-";
    case SDLK_EQUALS:
        return "=";
    case SDLK_DELETE:
        return "Delete";
    default:
        return {};
    }
}

// The names carry no controller number: the buttons of all controllers go into the same sets.
std::string gamepadButtonName(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return "A";
    case SDL_CONTROLLER_BUTTON_B:
        return "B";
    case SDL_CONTROLLER_BUTTON_X:
        return "X";
    case SDL_CONTROLLER_BUTTON_Y:
        return "Y";
    case SDL_CONTROLLER_BUTTON_START:
        return "Start";
    case SDL_CONTROLLER_BUTTON_BACK:
        return "Back";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "DPadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "DPadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "DPadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "DPadRight";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "LeftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "RightShoulder";
    default:
        return {};
    }
}

// Controllers unplugged earlier were closed and erased in handle(), so each one is closed once.
// This must run before SDL_Quit, which is why runWindowApp keeps its input in an inner scope.
EventInput::~EventInput() {
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
}

void EventInput::setSizes(int windowW, int windowH, int drawableW, int drawableH) {
    // A window 800 wide with a drawable 1600 wide gives a scale of 2. A size of zero or less gives
    // 1, which avoids dividing by zero.
    scaleX_ = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;
    scaleY_ = windowH > 0 ? static_cast<float>(drawableH) / static_cast<float>(windowH) : 1.0f;
    drawableW_ = drawableW;
    drawableH_ = drawableH;
}

// SDL counts y from the top, the engine from the bottom. With a drawable 1200 high and a scale of
// 2, a y of 100 becomes 1200 - 200 = 1000.
Vec2 EventInput::toPixels(float x, float y) const {
    return {x * scaleX_, static_cast<float>(drawableH_) - y * scaleY_};
}

// The pointer leads into fingers_, so it holds only until that vector grows or loses an entry.
EventInput::Finger* EventInput::find(SDL_FingerID id) {
    // The live finger with this id (one that ended in this frame may share it with a new press).
    for (auto& f : fingers_)
        if (f.sdlId == id && !f.ended) return &f;
    return nullptr;
}

// Gives the smallest number not in the list: with 0 and 2 taken, it is 1. An ended finger keeps
// its number until frameInput() drops it, so a new press in the same frame can't be mistaken for
// it.
int EventInput::freeFingerId() const {
    for (int id = 0;; ++id)
        if (std::none_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.fingerId == id; }))
            return id;
}

void EventInput::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        touchSupported_ = true;
        lastPointer_ = PointerKind::Touch;
        // Touch coordinates are fractions of the window: scale by the drawable size, y up.
        Vec2 p{e.tfinger.x * static_cast<float>(drawableW_),
               (1.0f - e.tfinger.y) * static_cast<float>(drawableH_)};
        Finger* f = find(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
            if (f) break; // a repeated press of a finger already down
            // Both positions start at the press, so the first movement is measured from there. The
            // new finger's number is chosen before it joins the list.
            fingers_.push_back({e.tfinger.fingerId, freeFingerId(), p, p});
        } else if (f) {
            // Motion or a lift for an unknown finger is dropped. A lift also updates the position,
            // so the last stretch counts. The entry stays in the list, since frameInput() has yet
            // to report the end.
            f->position = p;
            if (e.type == SDL_FINGERUP) f->ended = true;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        // Without this test, one touch would count as a finger and as the mouse as well.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        lastPointer_ = PointerKind::Mouse;
        mouse_ = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        // Adds up over the frame's events: at a scale of 2, steps of 3 and 4 give 14. Only the
        // sign of y turns here, as a distance has no origin to shift.
        mouseDelta_ +=
            Vec2{static_cast<float>(e.motion.xrel) * scaleX_, -static_cast<float>(e.motion.yrel) * scaleY_};
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // The engine's order is left 0, right 1, middle 2, which isn't SDL's. Other buttons give
        // -1 and are dropped, so b always fits the three-element arrays.
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                       : -1;
        if (b < 0) break;
        lastPointer_ = PointerKind::Mouse;
        mouse_ = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            // The press is kept apart from the held state, so a click that starts and ends between
            // two frames still shows as both down and up.
            down_[b] = true;
            held_[b] = true;
        } else if (held_[b]) {
            // Counts only for a button that was held. After cancelAll() has released it, the real
            // release that arrives later isn't reported again.
            up_[b] = true;
            held_[b] = false;
        }
        break;
    }
    case SDL_KEYDOWN:
        // Key repeats would otherwise show up as new presses in every frame the key is held.
        if (e.key.repeat) break;
        if (auto n = keyName(e.key.keysym.sym); !n.empty()) {
            keys_.insert(n);
            keysHeld_.insert(n);
        }
        break;
    case SDL_TEXTINPUT:
        // An event's text is taken or dropped as a whole, so the limit never cuts a character in
        // two.
        if (text_.size() < kMaxTextPerFrame) text_ += e.text.text;
        break;
    case SDL_KEYUP:
        // The erase tells whether the key was held, so a key already released by cancelAll() isn't
        // reported twice.
        if (auto n = keyName(e.key.keysym.sym); !n.empty() && keysHeld_.erase(n)) keysUp_.insert(n);
        break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float dy = static_cast<float>(e.wheel.y);
        // A flipped wheel reports the opposite sign; turning it back gives wheel_ one meaning on
        // every system.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        wheel_ += dy;
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, but in the removal event it is the instance id. The map
        // is keyed by the instance id so that the removal finds its controller.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
            pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            // All controllers share the stick and the held buttons. Once the last is gone, no
            // event would come to release them, so they are reset here.
            if (pads_.empty()) {
                stick_ = {0, 0};
                padHeld_.clear();
            }
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (auto n = gamepadButtonName(e.cbutton.button); !n.empty()) {
            padDown_.insert(n);
            padHeld_.insert(n);
        }
        break;
    case SDL_CONTROLLERBUTTONUP:
        // Controller buttons have no set of releases: the name just leaves the held ones.
        if (auto n = gamepadButtonName(e.cbutton.button); !n.empty()) padHeld_.erase(n);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        // SDL's axes run -32768..32767 with y down; the engine's stick is -1..1 with y up.
        const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        // An event carries one axis, so the other coordinate keeps its last value. Axes other than
        // the left stick's are ignored.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_.x = v;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_.y = -v;
        break;
    }
    default:
        break;
    }
}

// Nothing is reported from here: the ends and releases are only recorded, and the next
// frameInput() passes them on.
void EventInput::cancelAll() {
    for (auto& f : fingers_)
        if (!f.ended) {
            f.ended = true;
            f.canceled = true;
        }
    for (size_t b = 0; b < 3; ++b)
        if (held_[b]) {
            held_[b] = false;
            up_[b] = true;
        }
    for (const auto& k : keysHeld_)
        keysUp_.insert(k);
    keysHeld_.clear();
    padHeld_.clear();
    stick_ = {0, 0};
}

// Builds the frame's state, then clears what belongs to one frame (presses, releases, text, wheel,
// mouse movement). Held buttons, the mouse position and the stick carry over, so a second call
// with no events between reports no new presses.
InputState EventInput::frameInput() {
    InputState s;
    s.touchSupported = touchSupported_;
    s.lastPointer = lastPointer_;
    for (auto& f : fingers_) {
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.position;
        if (f.began) {
            // A finger that came and went between two frames still shows its press first.
            t.phase = TouchPhase::Began;
        } else if (f.ended) {
            t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            t.deltaPosition = f.position - f.frameStart;
        } else if (f.position != f.frameStart) {
            t.phase = TouchPhase::Moved;
            t.deltaPosition = f.position - f.frameStart;
        } else {
            t.phase = TouchPhase::Stationary;
        }
        s.touches.push_back(t);
    }
    // Must come before `began` is cleared. A tap that fell between two frames has both flags set:
    // this call reports Began and keeps it, the next reports its end and drops it.
    fingers_.erase(
        std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.ended && !f.began; }),
        fingers_.end());
    // The next frame's movement is measured from the position just reported.
    for (auto& f : fingers_) {
        f.began = false;
        f.frameStart = f.position;
    }

    s.mousePosition = mouse_;
    s.mouseDelta = mouseDelta_;
    s.mouseDown = down_;
    s.mouseHeld = held_;
    s.mouseUp = up_;
    s.keysDown = std::move(keys_);
    s.keysHeld = keysHeld_;
    s.keysUp = std::move(keysUp_);
    s.wheel = wheel_;
    s.text = std::move(text_);
    text_.clear();
    s.gamepadConnected = !pads_.empty();
    s.gamepadStick = stick_;
    s.gamepadDown = std::move(padDown_);
    s.gamepadHeld = padHeld_;
    // A moved-from container may hold anything, so the moved sets are cleared before they are used
    // again.
    keysUp_.clear();
    padDown_.clear();
    wheel_ = 0;
    mouseDelta_ = {0, 0};
    down_ = {};
    up_ = {};
    keys_.clear();
    return s;
}

} // namespace tv::sdl
