// Turns SDL's touch, mouse and key events into the engine's per-frame input: touches with their phases
// in drawable pixels (origin bottom-left), the mouse without the events SDL makes up from touches, and
// key names.
#pragma once

#include <SDL2/SDL.h> // by path: users of this header need not know the SDL include folder

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace tv::sdl {

/// The engine's name of a key ("A", "7", "Escape", "F5"...), or empty for keys the game doesn't name.
std::string keyName(SDL_Keycode key);

/// The engine's name of a controller button ("A", "DPadUp"...), or empty for buttons it doesn't name.
std::string gamepadButtonName(Uint8 button);

class EventInput {
public:
    EventInput() = default;
    EventInput(const EventInput&) = delete;
    EventInput& operator=(const EventInput&) = delete;
    /// Closes the controllers it opened.
    ~EventInput();

    /// The window's size in screen coordinates and its drawable size in pixels (they differ on high-DPI
    /// screens); event coordinates are scaled from the first to the second.
    void setSizes(int windowW, int windowH, int drawableW, int drawableH);

    /// Takes one event; events that aren't input are ignored. Controllers are opened as they are added
    /// (SDL's game controller subsystem must be running for their events to come).
    void handle(const SDL_Event& e);
    /// Everything pressed goes away (focus lost): touches end as cancelled, held buttons are released.
    void cancelAll();

    /// The input of the frame about to run, from the events since the previous call.
    InputState frameInput();

private:
    struct Finger {
        SDL_FingerID sdlId;
        int fingerId;
        Vec2 position;
        Vec2 frameStart; ///< where it was when the last frame's input was made
        bool began = true;
        bool ended = false;
        bool canceled = false;
    };
    Vec2 toPixels(float x, float y) const;
    Finger* find(SDL_FingerID id);
    int freeFingerId() const;

    float scaleX_ = 1, scaleY_ = 1;
    int drawableW_ = 0, drawableH_ = 0;
    std::vector<Finger> fingers_;
    bool touchSupported_ = false;
    PointerKind lastPointer_ = PointerKind::Mouse;
    Vec2 mouse_{0, 0};
    Vec2 mouseDelta_{0, 0};
    std::array<bool, 3> down_{}, held_{}, up_{};
    std::set<std::string> keys_;
    std::set<std::string> keysHeld_, keysUp_;
    float wheel_ = 0;
    /// Text typed since the last frame (a frame takes at most kMaxTextPerFrame bytes).
    std::string text_;
    static constexpr std::size_t kMaxTextPerFrame = 256;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    Vec2 stick_{0, 0};
    std::set<std::string> padDown_, padHeld_;
};

} // namespace tv::sdl
