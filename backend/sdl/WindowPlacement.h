// Where the window opens: the first window fitted to the display, and the last window's place and size
// restored onto the displays present. Plain rectangles in the desktop's screen coordinates, so that
// the rules are tested without a display.
#pragma once

#include <optional>
#include <vector>

#include "platform/settings.h"

namespace tv::sdl {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

/// The window's decorations (title bar, frame) around its inside, in screen coordinates.
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

/// The window's shape: 9 wide to 16 high.
constexpr int kWindowShapeW = 9, kWindowShapeH = 16;
/// The first window takes at most this share of the usable height.
constexpr float kFirstWindowShare = 0.9f;
/// The smallest window side, in screen coordinates: a restored window is at least this large.
constexpr int kMinWindowSide = 160;

/// The first window on a display whose usable area (without panels and docks) is `usable`: 9:16, as
/// high as 90 % of the usable height allows (narrower where the usable width is short), centred.
WindowRect firstWindowIn(const WindowRect& usable);

/// A window last seen at `saved` placed back on the displays present (their usable areas): on the
/// display it overlaps most (on none: the nearest), no larger than that display's usable area and at
/// least kMinWindowSide, moved inside it. Nothing when no display is known.
std::optional<WindowRect> restoredWindow(const WindowRect& saved, const std::vector<WindowRect>& usable);

/// The window at start: `askedW` x `askedH` (the player's size, when both are positive) centred on the
/// first display and no larger than its usable area; else the `remembered` window put back on the
/// displays present; else the first window fitted to the first display. Nothing when no display is
/// known (the window system places a window of the asked, remembered or a 540 x 960 size).
std::optional<WindowRect> openingWindow(int askedW, int askedH, const std::optional<WindowRect>& remembered,
                                        const std::vector<WindowRect>& usable);

/// The inside `window` moved (and, where its frame is taller or wider than `usable`, shrunk in its own
/// shape) so that the whole frame, decorations included, lies inside `usable`: the title bar is never
/// above the screen nor the bottom of the window under a panel. A window that fits stays where it is.
WindowRect keepFrameInside(const WindowRect& window, const WindowBorders& borders, const WindowRect& usable);

/// The settings store's keys of the last window: its place and size in screen coordinates and whether
/// it was full screen.
namespace windowKeys {
inline constexpr const char* kX = "Window X";
inline constexpr const char* kY = "Window Y";
inline constexpr const char* kWidth = "Window Width";
inline constexpr const char* kHeight = "Window Height";
inline constexpr const char* kFullscreen = "Window Fullscreen";
} // namespace windowKeys

/// The last window as the store keeps it: its place and size as a window (full screen or not), and
/// whether it was full screen.
struct WindowMemory {
    WindowRect rect;
    bool fullscreen = false;
};

/// The last window from the store; nothing unless its place and size are all there as integers and the
/// size is positive (a store from before the window was remembered, or damaged values).
std::optional<WindowMemory> readWindowMemory(const SettingsStore& store);
/// Writes the window's keys; the store's next flush keeps them.
void writeWindowMemory(SettingsStore& store, const WindowMemory& memory);

} // namespace tv::sdl
