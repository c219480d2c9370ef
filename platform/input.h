// Touch, mouse and key input as it stands in the current frame, and the screen size.
// Screen positions are pixels with the origin at the bottom-left corner, y up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace tv {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// A kind of pointer: a finger on the touch screen, or the mouse.
enum class PointerKind { Mouse, Touch };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0, 0};
    Vec2 deltaPosition{0, 0};
};

class Input {
public:
    /// Touches on the screen this frame, in the order they began (the last has the highest index).
    static int touchCount();
    static Touch touch(int index);
    /// The device has a touch screen that has reported touches.
    static bool touchSupported();
    /// The kind of pointer the player used last: Touch once a finger went down, moved or lifted, Mouse
    /// once the mouse moved or a button went down or up, whichever came later. Mouse until either happens.
    /// On a machine with both, the game follows this one.
    static PointerKind lastPointer();

    static Vec2 mousePosition();
    /// Mouse motion this frame in pixels.
    static Vec2 mouseDelta();
    /// Button 0 is the left button. Went down / is held / went up this frame.
    static bool mouseButtonDown(int button);
    static bool mouseButton(int button);
    static bool mouseButtonUp(int button);

    /// Key went down this frame. Names: "A".."Z", "0".."9", "Escape", "Space", "Return", "Left",
    /// "Right", "Up", "Down", "Tab", "Backspace", "F1".."F12", "[", "]", "-", "=", "Delete".
    static bool keyDown(std::string_view name);
    /// Key is held this frame (it went down this frame or earlier and has not gone up).
    static bool key(std::string_view name);
    /// Key went up this frame.
    static bool keyUp(std::string_view name);
    /// Mouse wheel motion this frame in notches; positive turns away from the player (scrolls up).
    static float mouseWheel();
    /// The text typed this frame, UTF-8 as the keyboard's layout makes it ("a", "A", ":", "é"); empty
    /// when none. Keys that type nothing (Return, Backspace, the arrows) come only as keys.
    static const std::string& inputString();

    /// A game controller is connected.
    static bool gamepadConnected();
    /// The left stick, each axis -1..1, x to the right and y up; (0, 0) without a controller.
    static Vec2 gamepadStick();
    /// Controller button went down this frame / is held. Names: "A", "B", "X", "Y", "Start", "Back",
    /// "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "LeftShoulder", "RightShoulder".
    static bool gamepadButtonDown(std::string_view name);
    static bool gamepadButton(std::string_view name);
};

/// The names the key and controller queries accept, in a stable order (for menus that list them).
const std::vector<std::string>& keyNames();
const std::vector<std::string>& gamepadButtonNames();

class Screen {
public:
    /// Size of the drawing area in pixels.
    static int width();
    static int height();
    /// Refresh rate of the display in Hz (60 when the backend can't tell, and in the driver).
    static int refreshRate();
    /// The frame being made is drawn but not shown: the window goes on showing what it showed (a window
    /// not shown yet stays hidden). For a frame that only readies what later frames draw, behind a cover.
    /// Holds for the current frame only.
    static void keepShowingLastFrame();
};

} // namespace tv
