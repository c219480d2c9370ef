// The first window's fit to the display and a remembered window's place on the displays present.
#include "backend/sdl/WindowPlacement.h"

#include <algorithm>

namespace tv::sdl {

namespace {

// Negative or zero w or h means the rectangles are apart or only touch, which counts as 0. The
// product is widened because it may not fit an int.
long long overlapArea(const WindowRect& a, const WindowRect& b) {
    const int w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? static_cast<long long>(w) * h : 0;
}

} // namespace

WindowRect firstWindowIn(const WindowRect& usable) {
    // For a usable area of 1920x1080 at 0,0: h is 972, w is 972 * 9 / 16 = 546 after truncation,
    // and the window lands at 687,54.
    int h = static_cast<int>(static_cast<float>(std::max(usable.h, 1)) * kFirstWindowShare);
    int w = h * kWindowShapeW / kWindowShapeH;
    if (w > usable.w) { // a display on its side, or a very short one
        w = std::max(usable.w, 1);
        h = w * kWindowShapeH / kWindowShapeW;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2, w, h};
}

std::optional<WindowRect> restoredWindow(const WindowRect& saved, const std::vector<WindowRect>& usable) {
    if (usable.empty()) return std::nullopt;
    const WindowRect* best = &usable.front();
    // Starting below zero lets the first display win even without overlap; on a tie the earlier
    // one stays.
    long long bestArea = -1;
    for (const WindowRect& d : usable) {
        const long long a = overlapArea(saved, d);
        if (a > bestArea) {
            bestArea = a;
            best = &d;
        }
    }
    const WindowRect& d = *best;
    WindowRect r = saved;
    // The lower bound shrinks with a display under kMinWindowSide, keeping the clamp's bounds in
    // order. Size is settled before position because the position's upper bound uses it: 500 wide
    // at x 1800 on a 1920 display moves to x 1420.
    r.w = std::clamp(r.w, std::min(kMinWindowSide, d.w), std::max(d.w, 1));
    r.h = std::clamp(r.h, std::min(kMinWindowSide, d.h), std::max(d.h, 1));
    r.x = std::clamp(r.x, d.x, d.x + d.w - r.w);
    r.y = std::clamp(r.y, d.y, d.y + d.h - r.h);
    return r;
}

} // namespace tv::sdl
