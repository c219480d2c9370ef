// Maths for the game: GLM vectors and quaternions, RGBA colours with HSV conversion, interpolation,
// critically damped smoothing, ping-pong and a seeded uniform random source.
#pragma once

#include <cstdint>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tv {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// An RGBA colour, each component 0..1 (components above 1 are allowed for emission).
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    /// Colour of hue h (0..1, wraps), saturation s and value v (0..1); alpha 1.
    static Color fromHSV(float h, float s, float v);
    /// Hue, saturation and value (each 0..1) of this colour; alpha is ignored.
    void toHSV(float& h, float& s, float& v) const;

    Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    bool operator==(const Color&) const = default;
    Vec4 vec() const { return {r, g, b, a}; }
};

namespace math {

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

inline float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
/// a + (b - a) * t with t limited to 0..1.
inline float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}
inline Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
/// Value that moves from 0 to length and back as t grows (period 2 * length).
float pingPong(float t, float length);
/// Rounds to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);

/// Critically damped smoothing of `current` toward `target` over `dt` seconds with smoothing time
/// `smoothTime` (seconds; 0 reaches the target within the step) and optional speed limit; `velocity`
/// carries the state between calls.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = INFINITY);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed = INFINITY);

/// Rotation from Euler angles in degrees, applied z first, then x, then y.
Quat euler(const Vec3& degrees);
inline Quat euler(float x, float y, float z) {
    return euler(Vec3{x, y, z});
}
/// Euler angles (degrees, each in 0..360) of a rotation, in the same z, x, y convention.
Vec3 eulerAngles(const Quat& q);
/// Rotation of `degrees` about `axis` (normalised here).
Quat angleAxis(float degrees, const Vec3& axis);
/// Spherical blend of two rotations, t limited to 0..1.
Quat slerp(const Quat& a, const Quat& b, float t);
/// Normalised linear blend of two rotations, t limited to 0..1 (cheaper, close to slerp).
Quat nlerp(const Quat& a, const Quat& b, float t);
/// Rotation whose forward (+z) looks along `forward` with `up` as near up (+y) as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = {0, 1, 0});
/// Unsigned angle between two vectors in degrees (0..180); 0 if either is zero.
float angleBetween(const Vec3& a, const Vec3& b);

} // namespace math

/// Seeded uniform random numbers; the game's random draws go through `Random::global()`.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    /// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// Float in the closed range [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    /// Float in [0, 1].
    float value() { return range(0.0f, 1.0f); }
    void seed(std::uint64_t s) { engine_.seed(s); }

    /// The shared source, seeded by the driver (`--seed`) or the window app at start.
    static Random& global();

private:
    std::mt19937_64 engine_;
};

} // namespace tv
