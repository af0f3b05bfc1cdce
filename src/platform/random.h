#pragma once
// The engine's one seeded random generator. The distributions are written out here rather
// than taken from <random>, whose distributions differ between standard libraries, so a
// seed replays the same game everywhere.

#include <cstdint>
#include <random>

namespace lb {

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : engine(seed) {}
  void Seed(std::uint32_t seed) { engine.seed(seed); }

  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range
  // is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive], both ends reachable.
  float Range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1].
  float Value();

 private:
  std::mt19937 engine;
};

}  // namespace lb
