// The first window's fit to the display and a remembered window's place on the displays present.
#include "backend/sdl/WindowPlacement.h"

#include <algorithm>
#include <climits>

namespace tv::sdl {

namespace {

// The overlap runs from the larger left or top edge to the smaller right or bottom edge. Both
// sides must be positive: two negative ones would multiply to a positive area for rectangles apart
// on both axes. Widening w first keeps the product from overflowing int.
long long overlapArea(const WindowRect& a, const WindowRect& b) {
    const int w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? static_cast<long long>(w) * h : 0;
}

} // namespace

WindowRect firstWindowIn(const WindowRect& usable) {
    // The height leads and the width follows from it: a usable area of 1920 x 1000 at 0,0 gives
    // 506 x 900 at 707,50.
    int h = static_cast<int>(static_cast<float>(std::max(usable.h, 1)) * kFirstWindowShare);
    int w = h * kWindowShapeW / kWindowShapeH;
    // Here the width leads instead: 400 x 1000 would ask for 506 across, so the window becomes 400
    // x 711.
    if (w > usable.w) { // a display on its side, or a very short one
        w = std::max(usable.w, 1);
        h = w * kWindowShapeH / kWindowShapeW;
    }
    // The integer divisions can round a side down to 0 on a tiny area.
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2, w, h};
}

std::optional<WindowRect> restoredWindow(const WindowRect& saved, const std::vector<WindowRect>& usable) {
    if (usable.empty()) return std::nullopt;
    const WindowRect* best = &usable.front();
    // Below any real overlap, so the first display sets it to at least 0, and 0 after the loop
    // means that no display is touched. On equal areas the earlier display stays.
    long long bestArea = -1;
    for (const WindowRect& d : usable) {
        const long long a = overlapArea(saved, d);
        if (a > bestArea) {
            bestArea = a;
            best = &d;
        }
    }
    if (bestArea == 0) {
        // On no display (one that has gone, or a place far off): the nearest one.
        auto distance = [&](const WindowRect& d) {
            const long long cx = saved.x + saved.w / 2, cy = saved.y + saved.h / 2;
            // Per axis, 0 while the window's centre lies within the display, else the gap to the
            // nearer edge: a centre at 2500 is 580 from a display spanning 0 to 1920. Squared
            // distances are enough for comparing.
            const long long dx = std::max({d.x - cx, 0LL, cx - (d.x + d.w)});
            const long long dy = std::max({d.y - cy, 0LL, cy - (d.y + d.h)});
            return dx * dx + dy * dy;
        };
        for (const WindowRect& d : usable)
            if (distance(d) < distance(*best)) best = &d;
    }
    const WindowRect& d = *best;
    WindowRect r = saved;
    // The lower bound gives way on a display narrower than kMinWindowSide, since std::clamp needs
    // its bounds in order. The size is settled before the position, whose upper bounds depend on
    // it.
    r.w = std::clamp(r.w, std::min(kMinWindowSide, d.w), std::max(d.w, 1));
    r.h = std::clamp(r.h, std::min(kMinWindowSide, d.h), std::max(d.h, 1));
    r.x = std::clamp(r.x, d.x, d.x + d.w - r.w);
    r.y = std::clamp(r.y, d.y, d.y + d.h - r.h);
    return r;
}

std::optional<WindowRect> openingWindow(int askedW, int askedH, const std::optional<WindowRect>& remembered,
                                        const std::vector<WindowRect>& usable) {
    if (usable.empty()) return std::nullopt;
    const WindowRect& first = usable.front();
    if (askedW > 0 && askedH > 0) {
        const WindowRect centred{first.x + (first.w - askedW) / 2, first.y + (first.h - askedH) / 2, askedW,
                                 askedH};
        // Passing only the first display keeps the window there. The minimum side applies too: 100
        // x 100 opens as 160 x 160 where the display has room.
        return restoredWindow(centred, {first});
    }
    if (remembered) return restoredWindow(*remembered, usable);
    return firstWindowIn(first);
}

WindowRect keepFrameInside(const WindowRect& window, const WindowBorders& b, const WindowRect& usable) {
    WindowRect r = window;
    const int roomW = std::max(usable.w - b.left - b.right, 1);
    const int roomH = std::max(usable.h - b.top - b.bottom, 1);
    // One factor serves both sides: 450 x 1600 with room for 800 in height is halved to 225 x 800.
    // The clamps below absorb rounding and keep each side at least 1.
    if (r.w > roomW || r.h > roomH) {
        // Shrink in the window's own shape until both sides fit.
        const double k = std::min(static_cast<double>(roomW) / std::max(r.w, 1),
                                  static_cast<double>(roomH) / std::max(r.h, 1));
        r.w = std::clamp(static_cast<int>(r.w * k), 1, roomW);
        r.h = std::clamp(static_cast<int>(r.h * k), 1, roomH);
    }
    r.x = std::clamp(r.x, usable.x + b.left, usable.x + usable.w - b.right - r.w);
    r.y = std::clamp(r.y, usable.y + b.top, usable.y + usable.h - b.bottom - r.h);
    return r;
}

std::optional<WindowMemory> readWindowMemory(const SettingsStore& store) {
    constexpr int kAbsent = INT_MIN; // also what getInt gives for a value of another type
    const int x = store.getInt(windowKeys::kX, kAbsent), y = store.getInt(windowKeys::kY, kAbsent);
    const int w = store.getInt(windowKeys::kWidth, kAbsent), h = store.getInt(windowKeys::kHeight, kAbsent);
    // Negative positions are valid, as on a display left of the first, so only the sentinel marks
    // them absent; for the size the sign test catches it as well.
    if (x == kAbsent || y == kAbsent || w <= 0 || h <= 0) return std::nullopt;
    return WindowMemory{{x, y, w, h}, store.getInt(windowKeys::kFullscreen, 0) != 0};
}

void writeWindowMemory(SettingsStore& store, const WindowMemory& m) {
    store.setInt(windowKeys::kX, m.rect.x);
    store.setInt(windowKeys::kY, m.rect.y);
    store.setInt(windowKeys::kWidth, m.rect.w);
    store.setInt(windowKeys::kHeight, m.rect.h);
    store.setInt(windowKeys::kFullscreen, m.fullscreen ? 1 : 0);
}

} // namespace tv::sdl
