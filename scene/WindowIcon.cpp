// The window icon, painted from the Standard model's outline: its body shaded by the outline's slope,
// its three weights and its cap as light rings.
#include "scene/WindowIcon.h"

#include <algorithm>
#include <cmath>

#include "scene/Models.h"
#include "scene/Sdf.h"

namespace torvane {

std::shared_ptr<tv::Texture2D> windowIcon(int size) {
    auto tex = std::make_shared<tv::Texture2D>(size, size);
    tex->name = "Window Icon";
    const sdf::Field body = models::bodyShape("Standard");
    // Model units per pixel: the spinner (about 4.5 across) fills most of the square.
    const float unit = 5.6f / static_cast<float>(size);
    auto cover = [unit](float d) { return std::clamp(0.5f - d / unit, 0.0f, 1.0f); };
    auto over = [](tv::Color top, float a, tv::Color under) {
        return tv::Color{top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
                         top.b * a + under.b * (1 - a), a + under.a * (1 - a)};
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const tv::Vec2 p{(static_cast<float>(x) + 0.5f) * unit - 2.8f,
                             (static_cast<float>(y) + 0.5f) * unit - 2.8f};
            // The sky tile.
            const float tile = sdf::box(p, {0, 0}, {2.75f, 2.75f}, 0.7f);
            const float t = (p.y + 2.8f) / 5.6f;
            tv::Color c =
                tv::math::lerp(tv::Color{0.64f, 0.82f, 0.96f, 1}, tv::Color{0.16f, 0.34f, 0.7f, 1}, t);
            c.a = cover(tile);
            // The body, a little lighter toward its upper-left rim as if lit from there.
            const tv::Vec2 q = p + tv::Vec2{0, 0.12f};
            const float d = body(q);
            const float rim = std::clamp(1 + d / 0.35f, 0.0f, 1.0f); // 1 at the outline, 0 inside
            const float lit = std::clamp(0.5f - 0.5f * (q.x - q.y) / 3, 0.0f, 1.0f);
            const tv::Color black{0.07f + 0.2f * rim * lit, 0.07f + 0.2f * rim * lit,
                                  0.09f + 0.22f * rim * lit, 1};
            c = over(black, cover(d), c);
            // Weights and the cap: light rings.
            for (int k = 0; k <= 3; ++k) {
                const tv::Vec2 centre =
                    k < 3 ? sdf::polar(1.5f, 90 + 120.0f * static_cast<float>(k)) : tv::Vec2{0, 0};
                const float ringD = std::fabs(sdf::circle(q, centre, 0.42f)) - 0.1f;
                c = over({0.78f, 0.8f, 0.86f, 1}, cover(ringD), c);
            }
            tex->setPixel(x, y, c);
        }
    return tex;
}

} // namespace torvane
