#pragma once
// The vector types the engine and the game share. glm does the arithmetic.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lb {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

// Rotation from Euler angles in degrees, applied z, then x, then y (the usual
// game-engine convention: roll, pitch, yaw about the parent's axes).
Quaternion Euler(float xDeg, float yDeg, float zDeg);
inline Quaternion Euler(const Vector3& deg) { return Euler(deg.x, deg.y, deg.z); }
// Euler angles in degrees, each in [0, 360), of a rotation; inverse of Euler(). Looking
// straight up or down, the roll is folded into the yaw and reported as 0.
Vector3 EulerAngles(const Quaternion& q);

// Normalised linear interpolation between two rotations, taking the short way round.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t);

// NaN clamps to 0, so a bad value from outside cannot spread through volumes and fills.
inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

// a + b held at the ends of the int range instead of wrapping: counters read back from a
// store that someone edited may already sit at a limit.
inline int SaturatingAdd(int a, int b) {
  const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
  return static_cast<int>(
      std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace lb
