#include "platform/random.h"

namespace lb {

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t draw;
  do {
    draw = engine();
  } while (draw >= limit);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

namespace {
// A draw scaled to [0, 1], both ends included.
double UnitDraw(std::mt19937& engine) { return static_cast<double>(engine()) / 4294967295.0; }
}  // namespace

float Random::Value() { return static_cast<float>(UnitDraw(engine)); }

float Random::Range(float minInclusive, float maxInclusive) {
  // In double, so that the width of a range as wide as the float type cannot overflow.
  const double lo = minInclusive, hi = maxInclusive;
  const float v = static_cast<float>(lo + (hi - lo) * UnitDraw(engine));
  // Rounding must not step outside the closed range.
  if (minInclusive <= maxInclusive) return v < minInclusive ? minInclusive : (v > maxInclusive ? maxInclusive : v);
  return v;
}

}  // namespace lb
