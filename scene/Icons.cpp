// The button icons: each a union of plane shapes in the square [-1, 1]², painted with a one-pixel
// smooth edge.
#include "scene/Icons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "scene/Sdf.h"

namespace torvane::icons {
namespace {

using namespace sdf;
using tv::Vec2;

/// The disc's alpha on a round button (MyButton shows the picture as it is by day).
constexpr float kDiscAlpha = 0.3f;
/// The icon's size on a round button, as a share of the disc.
constexpr float kIconOnDisc = 0.64f;
// Side lengths of the square pictures. On a round button the icon itself covers 0.64 * 128, about
// 82 pixels.
constexpr int kIconPixels = 96, kRoundPixels = 128;

// Distance scaled from the unit circle: the sign is exact, but the size is too small along the
// longer radius, so the painted edge is softer there. For radii 0.48 and 0.13 the value grows at
// the long tip at 0.13 / 0.48, about 0.27 of the true rate. Both radii must be above zero.
float ellipse(Vec2 p, Vec2 centre, Vec2 radii) {
    const Vec2 q = (p - centre) / radii;
    return (glm::length(q) - 1) * std::min(radii.x, radii.y);
}

// The cone starts at x = -0.32, inside the body, so the two join without a seam; taking 0.02 off
// the distance swells the outline by that much and rounds its corners.
float speaker(Vec2 p) {
    const float body = box(p, {-0.4f, 0}, {0.14f, 0.19f}, 0.03f);
    const float cone = polygon(p, {{-0.32f, 0.19f}, {0.02f, 0.48f}, {0.02f, -0.48f}, {-0.32f, -0.19f}});
    return std::min(body, cone) - 0.02f;
}

/// A slash across an icon: a gap cut round it and the stroke itself.
float slashed(float icon, Vec2 p) {
    const Vec2 a{-0.62f, 0.62f}, b{0.62f, -0.62f};
    // The gap is cut before the stroke is added; the other way round the cut would remove the
    // stroke too.
    return std::min(subtract(icon, segment(p, a, b, 0.17f)), segment(p, a, b, 0.07f));
}

// The ball ends at y = -0.14 and the shade begins at -0.35, so they stay two separate shapes even
// when slashed() cuts across them.
float shadowBall(Vec2 p) {
    const float ball = circle(p, {-0.08f, 0.2f}, 0.34f);
    const float shade = ellipse(p, {0.16f, -0.48f}, {0.48f, 0.13f});
    return std::min(ball, shade);
}

// Ten corners 36 degrees apart alternate between `outer` and `inner`, beginning with a point
// straight up. The final 0.03 rounds the points and adds to their reach: 0.66 gives about 0.69.
float star(Vec2 p, float outer, float inner) {
    std::vector<Vec2> v;
    for (int k = 0; k < 10; ++k)
        v.push_back(polar(k % 2 ? inner : outer, 90 + 36.0f * static_cast<float>(k)));
    return polygon(p, v) - 0.03f;
}

} // namespace

// A new icon needs an entry here, one at its enum position in nameOf() and a case in distance().
const std::vector<Icon>& all() {
    static const std::vector<Icon> icons = {
        Icon::Play,       Icon::Endless,     Icon::Home,    Icon::End,     Icon::Retry,    Icon::Continue,
        Icon::Help,       Icon::Facebook,    Icon::Twitter, Icon::SoundOn, Icon::SoundOff, Icon::ShadowsOn,
        Icon::ShadowsOff, Icon::Leaderboard, Icon::Rate,    Icon::Share,   Icon::Design,   Icon::Random,
        Icon::Check,      Icon::Settings,    Icon::Stats,   Icon::Pause,
    };
    return icons;
}

// The enum value is the index, so the table must keep the enum's order: SoundOff is 10 and finds
// "Sound Off". The names also become part of the sprites' names and `bakedAs` keys, so renaming
// one changes those as well.
std::string nameOf(Icon icon) {
    static const char* names[] = {
        "Play",    "Endless",  "Home",      "End",        "Retry",       "Continue",    "Help", "Facebook",
        "Twitter", "Sound On", "Sound Off", "Shadows On", "Shadows Off", "Leaderboard", "Rate", "Share",
        "Design",  "Random",   "Check",     "Settings",   "Stats",       "Pause"};
    return names[static_cast<int>(icon)];
}

// std::min joins shapes, subtract() cuts the second out of the first, and a trailing "- r" grows a
// shape by r with rounded corners. y points up. Results must stay in units of the square, because
// paint() turns them into pixel coverage.
float distance(Icon icon, float x, float y) {
    const Vec2 p{x, y};
    switch (icon) {
    case Icon::Play:
        // The triangle reaches further right than left so that its centroid, x = -0.04, lies near
        // the middle of the button.
        return polygon(p, {{-0.34f, -0.52f}, {0.56f, 0}, {-0.34f, 0.52f}}) - 0.06f;
    case Icon::Endless:
        return std::min(arc(p, {-0.32f, 0}, 0.26f, 0.085f, 0, 360),
                        arc(p, {0.32f, 0}, 0.26f, 0.085f, 0, 360));
    case Icon::Home: {
        const float roof = polygon(p, {{-0.64f, 0.02f}, {0, 0.6f}, {0.64f, 0.02f}}) - 0.02f;
        const float walls = box(p, {0, -0.28f}, {0.42f, 0.32f}, 0.03f);
        return subtract(std::min(roof, walls), box(p, {0, -0.42f}, {0.12f, 0.2f}));
    }
    case Icon::End:
        return box(p, {0, 0}, {0.4f, 0.4f}, 0.09f);
    case Icon::Retry: {
        // The last two numbers are the middle angle and the sweep: -55 with 290 runs from -200 to
        // 90 degrees, leaving a 70 degree opening after the arrow.
        const float ring = arc(p, {0, 0}, 0.44f, 0.09f, -55, 290);
        const Vec2 end = polar(0.44f, 90); // the arc's end at the top, the arrow pointing to the right
        const float head =
            polygon(p, {end + Vec2{-0.02f, 0.22f}, end + Vec2{0.28f, 0}, end + Vec2{-0.02f, -0.22f}});
        return std::min(ring, head);
    }
    case Icon::Continue:
        return std::min({segment(p, {-0.52f, 0}, {0.38f, 0}, 0.09f),
                         segment(p, {0.12f, 0.36f}, {0.5f, 0}, 0.09f),
                         segment(p, {0.12f, -0.36f}, {0.5f, 0}, 0.09f)});
    case Icon::Help: {
        const Vec2 c{0, 0.2f};
        const float hook = arc(p, c, 0.28f, 0.1f, 55, 250);
        // The hook spans 55 plus and minus 125 degrees, so -70 is its lower end. The stem starts
        // at that very point, about (0.10, -0.06); a change to the arc's angles must be repeated
        // here.
        const Vec2 end = c + polar(0.28f, -70);
        const float stem = std::min(segment(p, end, {0.02f, -0.12f}, 0.1f),
                                    segment(p, {0.02f, -0.12f}, {0.02f, -0.2f}, 0.1f));
        return std::min({hook, stem, circle(p, {0.02f, -0.52f}, 0.12f)});
    }
    case Icon::Facebook: {
        const float stem = segment(p, {0.02f, -0.64f}, {0.02f, 0.22f}, 0.12f);
        // The arc's leftmost point, 0.34 - 0.32 = 0.02, falls on the stem's top end, so hook and
        // stem run into each other.
        const float hook = arc(p, {0.34f, 0.22f}, 0.32f, 0.12f, 150, 120);
        const float bar = segment(p, {-0.26f, -0.02f}, {0.34f, -0.02f}, 0.1f);
        return std::min({stem, hook, bar});
    }
    case Icon::Twitter: {
        // A small bird: round body and head, a tail behind, a beak in front, the wing cut in.
        float bird = smoothUnion(circle(p, {-0.02f, -0.08f}, 0.4f), circle(p, {0.3f, 0.26f}, 0.21f), 0.2f);
        bird = std::min(bird, polygon(p, {{-0.3f, 0.12f}, {-0.78f, 0.42f}, {-0.6f, -0.02f}}) - 0.02f);
        bird = std::min(bird, polygon(p, {{0.44f, 0.36f}, {0.68f, 0.34f}, {0.46f, 0.2f}}));
        // The wing is cut last so that the notch goes through the body and the root of the tail
        // alike.
        return subtract(bird, circle(p, {-0.26f, 0.42f}, 0.3f));
    }
    case Icon::SoundOn:
        return std::min(
            {speaker(p), arc(p, {0.04f, 0}, 0.3f, 0.065f, 0, 80), arc(p, {0.04f, 0}, 0.54f, 0.065f, 0, 80)});
    case Icon::SoundOff:
        return std::min({speaker(p), segment(p, {0.22f, 0.2f}, {0.58f, -0.2f}, 0.075f),
                         segment(p, {0.22f, -0.2f}, {0.58f, 0.2f}, 0.075f)});
    case Icon::ShadowsOn:
        return shadowBall(p);
    case Icon::ShadowsOff:
        return slashed(shadowBall(p), p);
    case Icon::Leaderboard: {
        // Centre minus half height is -0.56 for each step, which keeps them on one floor; to
        // change a height, move the centre by the same amount.
        const float steps = std::min({box(p, {-0.42f, -0.34f}, {0.17f, 0.22f}, 0.03f),
                                      box(p, {0, -0.2f}, {0.17f, 0.36f}, 0.03f),
                                      box(p, {0.42f, -0.42f}, {0.17f, 0.14f}, 0.03f)});
        return std::min(steps, star(p - Vec2{0, 0.4f}, 0.2f, 0.09f));
    }
    case Icon::Rate:
        return star(p, 0.66f, 0.28f);
    case Icon::Share: {
        const Vec2 a{0.36f, 0.4f}, b{0.36f, -0.4f}, c{-0.38f, 0};
        return std::min({circle(p, a, 0.16f), circle(p, b, 0.16f), circle(p, c, 0.16f),
                         segment(p, a, c, 0.055f), segment(p, b, c, 0.055f)});
    }
    case Icon::Design: {
        // A pencil lying along the rising diagonal, its point at the lower left.
        const Vec2 q = rotate(p, -45);
        const float body = box(q, {0.16f, 0}, {0.4f, 0.13f}, 0.02f);
        // The point's base at x = -0.3 stops short of the body's end near -0.24, and that gap
        // shows as a line between wood and tip.
        const float point = polygon(q, {{-0.3f, 0.13f}, {-0.3f, -0.13f}, {-0.62f, 0}});
        return subtract(std::min(body, point), box(q, {0.4f, 0}, {0.025f, 0.2f}));
    }
    case Icon::Random: {
        // Starts far outside every shape, so the first pip replaces it. The joined pips are then
        // cut out of the die and show as holes.
        float pips = 1e9f;
        for (Vec2 c :
             {Vec2{-0.22f, 0.22f}, Vec2{0.22f, -0.22f}, Vec2{0, 0}, Vec2{0.22f, 0.22f}, Vec2{-0.22f, -0.22f}})
            pips = std::min(pips, circle(p, c, 0.09f));
        return subtract(box(p, {0, 0}, {0.48f, 0.48f}, 0.13f), pips);
    }
    case Icon::Check:
        return std::min(segment(p, {-0.48f, 0.02f}, {-0.14f, -0.34f}, 0.1f),
                        segment(p, {-0.14f, -0.34f}, {0.52f, 0.38f}, 0.1f));
    case Icon::Settings: {
        // A gear: a ring with eight teeth round a hole.
        float gear = circle(p, {0, 0}, 0.42f);
        for (int i = 0; i < 8; ++i) {
            // The half step of 22.5 degrees puts gaps, not teeth, on the axes. Each tooth starts
            // at 0.36, inside the disc of 0.42, so it is attached.
            const float a = 22.5f + 45.0f * static_cast<float>(i);
            gear = std::min(gear, segment(p, polar(0.36f, a), polar(0.58f, a), 0.1f));
        }
        return subtract(gear, circle(p, {0, 0}, 0.17f));
    }
    // The bars share a bottom at y = -0.54, centre minus half height, just above the base line.
    case Icon::Stats:
        // Three bars rising from a base line.
        return std::min({box(p, {-0.4f, -0.34f}, {0.12f, 0.2f}, 0.03f),
                         box(p, {0, -0.18f}, {0.12f, 0.36f}, 0.03f),
                         box(p, {0.4f, -0.02f}, {0.12f, 0.52f}, 0.03f), box(p, {0, -0.6f}, {0.6f, 0.045f})});
    case Icon::Pause:
        return std::min(box(p, {-0.22f, 0}, {0.11f, 0.46f}, 0.04f),
                        box(p, {0.22f, 0}, {0.11f, 0.46f}, 0.04f));
    }
    // A value without a case counts as far outside, so it paints no icon.
    return 1;
}

namespace {

std::shared_ptr<tv::Sprite> sprite(const std::string& name, std::shared_ptr<tv::Texture2D> tex) {
    auto s = std::make_shared<tv::Sprite>();
    s->texture = std::move(tex);
    s->name = name;
    return s;
}

/// Paints `icon` scaled by `scale` (1: the square fills the picture) over a disc of alpha `discAlpha`;
/// `bakedAs` names the picture the build paints ahead of time.
std::shared_ptr<tv::Texture2D> paint(Icon icon, int pixels, float scale, float discAlpha,
                                     const std::string& bakedAs) {
    // The painter captures by copy, so it does not depend on this call's arguments staying alive.
    auto tex = std::make_shared<tv::Texture2D>(pixels, pixels, [=](tv::Texture2D& pic) {
        const float unit = 2.0f / static_cast<float>(pixels); // picture units per pixel
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x) {
                // Samples pixel centres, which keeps the picture symmetric: with 96 pixels they
                // run from about -0.99 to 0.99.
                const float u = (static_cast<float>(x) + 0.5f) * unit - 1,
                            v = (static_cast<float>(y) + 0.5f) * unit - 1;
                // Dividing the point by `scale` shrinks the icon; multiplying the result brings
                // the distance back to picture units. Without that, the smooth edge at 0.64 would
                // be 0.64 of a pixel wide. `scale` must not be zero.
                const float d = distance(icon, u / scale, v / scale) * scale;
                // Coverage is one half on the outline, full half a pixel inside and zero half a
                // pixel outside.
                const float shape = std::clamp(0.5f - d / unit, 0.0f, 1.0f);
                // The disc's radius is one pixel short of the border, so its smooth edge fits
                // inside the picture instead of being clipped.
                const float disc =
                    discAlpha * std::clamp(0.5f - (std::sqrt(u * u + v * v) - 1 + unit) / unit, 0.0f, 1.0f);
                // The icon lies over the disc: with the disc at 0.3, an icon coverage of 0.5 gives
                // 0.5 + 0.3 * 0.5 = 0.65. Colour stays white even at zero alpha, so blended edges
                // pick up no dark fringe.
                pic.setPixel(x, y, {1, 1, 1, shape + disc * (1 - shape)});
            }
    });
    // Both pictures of an icon share this name; `bakedAs` tells them apart, as in "Icon Play" and
    // "Round Play".
    tex->name = nameOf(icon);
    tex->bakedAs = bakedAs;
    return tex;
}

} // namespace

std::shared_ptr<tv::Sprite> icon(Icon which) {
    static std::map<Icon, std::shared_ptr<tv::Sprite>> cache;
    // A first request inserts an empty pointer, which is filled below through the reference. Later
    // callers get the same sprite, so a change to it shows wherever the icon is used.
    auto& s = cache[which];
    if (!s) {
        const std::string name = "Icon " + nameOf(which);
        s = sprite(name, paint(which, kIconPixels, 1, 0, name));
    }
    return s;
}

std::shared_ptr<tv::Sprite> swipeHint() {
    static std::shared_ptr<tv::Sprite> s = [] {
        constexpr int n = 384;
        auto tex = std::make_shared<tv::Texture2D>(n, n, [](tv::Texture2D& pic) {
            const float unit = 2.0f / n;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const Vec2 p{(static_cast<float>(x) + 0.5f) * unit - 1,
                                 (static_cast<float>(y) + 0.5f) * unit - 1};
                    // Three arcs round the middle, each ending in an arrowhead that points on round.
                    float d = 1e9f;
                    for (int k = 0; k < 3; ++k) {
                        // For k = 0 the arc runs from 20 to 100 degrees and the head from 98 to
                        // 116; the two degrees of overlap close the joint, and the next arc starts
                        // at 140.
                        const float start = 120.0f * static_cast<float>(k) + 20;
                        d = std::min(d, arc(p, {0, 0}, 0.86f, 0.035f, start + 40, 80));
                        const Vec2 tip = polar(0.86f, start + 96), back = polar(0.86f, start + 78);
                        // Points outward from the middle, so the head's base lies across the ring;
                        // it reaches 0.86 + 0.09 = 0.95, still inside the picture.
                        const Vec2 side = glm::normalize(tip) * 0.09f;
                        d = std::min(d, polygon(p, {tip, back + side, back - side}));
                    }
                    pic.setPixel(x, y, {1, 1, 1, std::clamp(0.5f - d / unit, 0.0f, 1.0f)});
                }
        });
        tex->name = "Swipe Hint";
        tex->bakedAs = tex->name;
        return sprite("Swipe Hint", tex);
    }();
    return s;
}

// Keeps its own cache, apart from that of icon(), since the same key stands for a different
// picture here.
std::shared_ptr<tv::Sprite> roundButton(Icon which) {
    static std::map<Icon, std::shared_ptr<tv::Sprite>> cache;
    auto& s = cache[which];
    if (!s) {
        const std::string name = "Round " + nameOf(which);
        s = sprite(name, paint(which, kRoundPixels, kIconOnDisc, kDiscAlpha, name));
    }
    return s;
}

} // namespace torvane::icons
