#pragma once
// Colours as the game speaks of them: four floats from 0 to 1, and the 8-bit form that
// the rating compares.

#include <cmath>
#include <cstdint>

namespace lb {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  friend bool operator==(const Color&, const Color&) = default;
};

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  friend bool operator==(const Color32&, const Color32&) = default;
};

// Scales a channel to 0..255 and rounds half to even, clamping outside values, so
// 0.999 and 1.0 both become 255 and 0.5 becomes 128 (127.5 rounds to the even 128).
inline std::uint8_t ToByte(float channel) {
  const float scaled = std::fmin(std::fmax(channel, 0.0f), 1.0f) * 255.0f;
  return static_cast<std::uint8_t>(std::nearbyint(scaled));
}

inline Color32 ToColor32(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

inline Color ToColor(const Color32& c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace lb
