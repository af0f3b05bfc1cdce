#pragma once
// The frame clock. The backend hands the engine each frame's unscaled duration; nothing
// in the game reads a real clock, so a headless run with a fixed frame time replays
// exactly.

#include <cstdint>

namespace lb {

struct Time {
  float deltaTime = 0;           // scaled; inside FixedUpdate it is fixedDeltaTime
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 1.0f / 3.0f;  // a long hitch is not simulated as one giant step
  double time = 0;               // scaled seconds since start
  double unscaledTime = 0;
  double realtimeSinceStartup = 0;
  double fixedTime = 0;
  std::int64_t frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace lb
