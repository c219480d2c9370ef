// Colour conversion, rotations in the z-x-y Euler convention, smoothing and random numbers.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/math.h"

namespace tv {

// Converts colours between RGB and HSV, builds and takes apart rotations, eases values towards a
// target and draws random numbers. Angles are in degrees at the interface and radians inside,
// while hue is a fraction of a full turn. euler and eulerAngles share one rotation order and must
// change together. Apart from the random generators and the velocity that smoothDamp's caller
// keeps between steps, the functions hold no state.
Color Color::fromHSV(float h, float s, float v) {
    h = h - std::floor(h);
    float hh = h * 6.0f;
    // For a tiny negative hue, h - floor(h) can round to exactly 1, giving 6 here; the remainder
    // brings it back to sector 0. A hue of 0.5 gives sector 3 with f = 0, which is cyan at full s
    // and v.
    int i = static_cast<int>(std::floor(hh)) % 6;
    float f = hh - std::floor(hh);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0:
        return {v, t, p, 1};
    case 1:
        return {q, v, p, 1};
    case 2:
        return {p, v, t, 1};
    case 3:
        return {p, q, v, 1};
    case 4:
        return {t, p, v, 1};
    default:
        return {v, p, q, 1};
    }
}

void Color::toHSV(float& h, float& s, float& v) const {
    float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    float d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    // Greys have no hue; returning 0 also avoids dividing by zero below.
    if (d <= 0) {
        h = 0;
        return;
    }
    // Adding 6 keeps hues between magenta and red positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, so h
    // is about 0.917.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6.0f : 0.0f);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
}

namespace math {

float pingPong(float t, float length) {
    if (length <= 0) return 0;
    float period = length * 2;
    // Position within one there-and-back period, also for negative t. With length 3, t = 4 gives m
    // = 4 and the result 3 - |4 - 3| = 2.
    float m = t - std::floor(t / period) * period;
    return length - std::fabs(m - length);
}

double roundHalfEven(double v) {
    return std::nearbyint(v);
} // default rounding mode: to nearest, ties to even

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x), the decay of a critically damped spring. From 0 to 10 at rest, with
    // smoothTime 1 and dt 0.1, x is 0.2, k about 0.819 and the result about 0.17.
    float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    // Limiting the offset caps the speed, so the step aims at a nearer target; originalTo keeps
    // the real one for the overshoot test.
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    float output = target + (change + temp) * k;
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = dt > 0 ? (output - originalTo) / dt : 0;
    }
    return output;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& targetIn, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - targetIn;
    Vec3 originalTo = targetIn;
    float maxChange = maxSpeed * smoothTime;
    float len = glm::length(change);
    // The limit applies to the length, not to each axis, so the direction of travel is kept.
    if (std::isfinite(maxChange) && len > maxChange && len > 0) change = change / len * maxChange;
    Vec3 target = current - change;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    Vec3 output = target + (change + temp) * k;
    // A positive product means the step went past the target, so it stops there and drops its
    // velocity.
    if (glm::dot(originalTo - current, output - originalTo) > 0) {
        output = originalTo;
        velocity = Vec3{0, 0, 0};
    }
    return output;
}

Quat angleAxis(float degrees, const Vec3& axis) {
    float l = glm::length(axis);
    if (l <= 0) return Quat{1, 0, 0, 0};
    return glm::angleAxis(degrees * kDeg2Rad, axis / l);
}

Quat euler(const Vec3& d) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3{1, 0, 0});
    Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3{0, 1, 0});
    Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3{0, 0, 1});
    return qy * qx * qz;
}

static float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to keep
    // the range half open.
    if (a >= 360.0f) a = 0;
    return a;
}

Vec3 eulerAngles(const Quat& qIn) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; R = Ry * Rx * Rz.
    float r12 = m[2][1];
    // In this order the element equals -sin(x). The clamp keeps rounding from pushing asin out of
    // its domain.
    float sx = std::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x near 90 or -90 degrees, y and z turn about the same axis. The whole turn goes to
        // y, so the angles may differ from those given to euler though the rotation matches.
        z = 0;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, clamp01(t));
}

Quat nlerp(const Quat& a, const Quat& bIn, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; flipping the sign blends along the shorter way.
    Quat b = glm::dot(a, bIn) < 0 ? -bIn : bIn;
    return glm::normalize(
        Quat{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    float l = glm::length(forward);
    if (l <= 0) return Quat{1, 0, 0, 0};
    Vec3 f = forward / l;
    Vec3 r = glm::cross(up, f);
    // An up vector parallel to forward gives no sideways axis, so the x axis stands in for it.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3{1, 0, 0}, f);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Vec3& a, const Vec3& b) {
    float d = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (d < 1e-15f) return 0;
    float c = std::clamp(glm::dot(a, b) / d, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

} // namespace math

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(engine_);
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // The distribution excludes its upper bound, so the bound moves up by one float step to make
    // maxInclusive reachable.
    std::uniform_real_distribution<float> dist(
        minInclusive, std::nextafter(maxInclusive, std::numeric_limits<float>::max()));
    float v = dist(engine_);
    return v > maxInclusive ? maxInclusive : v;
}

Random& Random::global() {
    static Random r(1);
    return r;
}

} // namespace tv
