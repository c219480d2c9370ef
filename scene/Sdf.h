// Signed distances of plane shapes (negative inside), and the ways to combine them: the procedural
// models take their outlines from these, the icons their pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/math.h"

namespace torvane::sdf {

using Field = std::function<float(tv::Vec2)>;

constexpr float kPi = 3.14159265358979f;

inline tv::Vec2 polar(float radius, float degrees) {
    const float a = degrees * tv::math::kDeg2Rad;
    return {radius * std::cos(a), radius * std::sin(a)};
}

inline tv::Vec2 rotate(tv::Vec2 p, float degrees) {
    const float a = degrees * tv::math::kDeg2Rad, c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

inline float circle(tv::Vec2 p, tv::Vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

/// A box of half extents `half` about `centre`, its corners rounded by `round`.
inline float box(tv::Vec2 p, tv::Vec2 centre, tv::Vec2 half, float round = 0) {
    const tv::Vec2 q = glm::abs(p - centre) - half + tv::Vec2{round, round};
    return glm::length(glm::max(q, tv::Vec2{0, 0})) + std::min(std::max(q.x, q.y), 0.0f) - round;
}

/// A stroke of half width `radius` from a to b with round ends.
inline float segment(tv::Vec2 p, tv::Vec2 a, tv::Vec2 b, float radius) {
    const tv::Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

/// The hull of two circles: radius `ra` about a and `rb` about b (a tapered arm with round ends).
inline float taperedSegment(tv::Vec2 p, tv::Vec2 a, tv::Vec2 b, float ra, float rb) {
    const tv::Vec2 ba = b - a;
    const float h = glm::length(ba);
    const tv::Vec2 along = ba / h, across{-along.y, along.x};
    const tv::Vec2 q{std::fabs(glm::dot(p - a, across)), glm::dot(p - a, along)};
    const float s = (ra - rb) / h, c = std::sqrt(std::max(0.0f, 1 - s * s));
    const float k = glm::dot(q, tv::Vec2{-s, c});
    if (k < 0) return glm::length(q) - ra;
    if (k > c * h) return glm::length(q - tv::Vec2{0, h}) - rb;
    return glm::dot(q, tv::Vec2{c, s}) - ra;
}

/// A closed polygon (either winding).
inline float polygon(tv::Vec2 p, const std::vector<tv::Vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float sign = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const tv::Vec2 e = v[j] - v[i], w = p - v[i];
        const tv::Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

/// The corners of a regular polygon of `n` sides whose corners lie at `radius`, the first at `phase`.
inline std::vector<tv::Vec2> regular(int n, float radius, float phase = 90) {
    std::vector<tv::Vec2> out;
    for (int k = 0; k < n; ++k)
        out.push_back(polar(radius, phase + 360.0f * static_cast<float>(k) / static_cast<float>(n)));
    return out;
}

/// A ring of mean radius `radius` and half width `half` about `centre`, only the part within
/// `spanDegrees` / 2 of direction `towardDegrees` (360: the whole ring), with round ends.
inline float arc(tv::Vec2 p, tv::Vec2 centre, float radius, float half, float towardDegrees,
                 float spanDegrees) {
    const tv::Vec2 q = rotate(p - centre, -towardDegrees);
    const float a = std::atan2(q.y, q.x) * tv::math::kRad2Deg;
    if (std::fabs(a) <= spanDegrees / 2) return std::fabs(glm::length(q) - radius) - half;
    const float end = spanDegrees / 2;
    const float ends = std::min(glm::length(q - polar(radius, end)), glm::length(q - polar(radius, -end)));
    return ends - half;
}

/// Union with a rounded join `k` wide (0: the plain union).
inline float smoothUnion(float a, float b, float k) {
    if (k <= 0) return std::min(a, b);
    const float h = std::max(k - std::fabs(a - b), 0.0f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

/// `a` less `b`, the cut edge rounded `k` wide.
inline float smoothSubtract(float a, float b, float k) {
    return -smoothUnion(-a, b, k);
}

inline float subtract(float a, float b) {
    return std::max(a, -b);
}

inline float intersect(float a, float b) {
    return std::max(a, b);
}

} // namespace torvane::sdf
