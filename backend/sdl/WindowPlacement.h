// Where the window opens: the first window fitted to the display, and the last window's place and size
// restored onto the displays present. Plain rectangles in the desktop's screen coordinates, so that
// the rules are tested without a display.
#pragma once

#include <optional>
#include <vector>

namespace tv::sdl {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

/// The window's shape: 9 wide to 16 high.
constexpr int kWindowShapeW = 9, kWindowShapeH = 16;
/// The first window takes at most this share of the usable height.
constexpr float kFirstWindowShare = 0.9f;
/// A restored window keeps at least this much of itself on a display, and at least this size.
constexpr int kMinWindowSide = 160;

/// The first window on a display whose usable area (without panels and docks) is `usable`: 9:16, as
/// high as 90 % of the usable height allows (narrower where the usable width is short), centred.
WindowRect firstWindowIn(const WindowRect& usable);

/// A window last seen at `saved` placed back on the displays present (their usable areas): on the
/// display it overlaps most (else the first), no larger than that display's usable area and moved
/// inside it. Nothing when no display is known.
std::optional<WindowRect> restoredWindow(const WindowRect& saved, const std::vector<WindowRect>& usable);

/// The settings store's keys of the last window: its place and size in screen coordinates and whether
/// it was full screen.
namespace windowKeys {
inline constexpr const char* kX = "Window X";
inline constexpr const char* kY = "Window Y";
inline constexpr const char* kWidth = "Window Width";
inline constexpr const char* kHeight = "Window Height";
inline constexpr const char* kFullscreen = "Window Fullscreen";
} // namespace windowKeys

} // namespace tv::sdl
