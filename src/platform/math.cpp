/*
 * Converts between Euler angles and quaternions and blends rotations; EulerAngles relies on the
 * exact product order that Euler uses, so the two must change together.
 */
#include "platform/math.h"

#include <cmath>

namespace lb {

Quaternion Euler(float xDeg, float yDeg, float zDeg) {
  const Quaternion qx = glm::angleAxis(xDeg * kDeg2Rad, Vector3(1, 0, 0));
  const Quaternion qy = glm::angleAxis(yDeg * kDeg2Rad, Vector3(0, 1, 0));
  const Quaternion qz = glm::angleAxis(zDeg * kDeg2Rad, Vector3(0, 0, 1));
  return qy * qx * qz;
}

Vector3 EulerAngles(const Quaternion& q) {
  // Inverse of qy * qx * qz: pitch comes from the rotated forward axis.
  const glm::mat3 m = glm::mat3_cast(q);
  const float sinX = -m[2][1];
  float x, y, z;
  // Beyond about 89.2 degrees of pitch, yaw and roll turn about nearly the same axis, so only
  // their combination can be recovered.
  if (std::fabs(sinX) > 0.9999f) {
    x = std::copysign(90.0f * kDeg2Rad, sinX);
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  } else {
    x = std::asin(sinX);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  }
  auto wrap = [](float rad) {
    float deg = rad * kRad2Deg;
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    // A hair below zero comes back from the addition as exactly 360.
    return deg >= 360.0f ? 0.0f : deg;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion target = b;
  // q and -q are the same rotation; a negative dot means the blend would otherwise go the long way
  // round.
  if (glm::dot(a, b) < 0.0f) target = -b;
  const Quaternion mixed(a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t,
                         a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t);
  return glm::normalize(mixed);
}

}  // namespace lb
