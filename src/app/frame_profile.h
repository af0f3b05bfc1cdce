#pragma once
// What each frame of a run cost, by what the screen was showing: the start screen, each
// crafting step, the finale and the win panel. A frame is measured on the main thread, in
// CPU time (a wait for the display costs nothing) and in heap allocations; with a window,
// the renderer's draw calls and texture uploads too.
//
// Steady frames are those at least 60 frames into their phase and 3 from a press or a
// release: a step's first frames build what it shows and a touch may start things, but
// after that a frame that allocates is a frame that can hitch on a phone.
//
// `--profile` puts Report() into the run's report as `profile`.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lb {

class Engine;

class FrameProfile {
 public:
  // What a frame's time covers: the game's logic (a headless run) or the whole frame,
  // drawing and showing included (the window).
  enum class Measures { logic, frame };
  explicit FrameProfile(Measures measures) : measures(measures) {}

  // Around each frame, on the thread that runs it. EndFrame reads the phase from the game
  // as the frame left it.
  void BeginFrame();
  void EndFrame(Engine& engine, int drawCalls = 0, int textureUploads = 0);

  static constexpr int kSteadyAfterPhaseFrames = 60;
  // A scene's load is the frame that builds it and the next, which starts every component
  // in it: it happens behind the splash or the fade to black, and is its own phase,
  // "sceneLoad", rather than the first frames of the screen it brings up.
  static constexpr int kSceneLoadFrames = 2;
  static constexpr int kSteadyAfterTouchFrames = 3;

  // {"measures": "logic" or "frame", "phases": [...]}, one phase in the order each was
  // first seen: {"phase", "frames", "cpuMs": {median, p99, max}, "allocations": {median,
  // max}, "steadyFrames", "steadyAllocations": {median, max}, "drawCalls", "textureUploads"}
  nlohmann::json Report() const;

 private:
  struct Phase {
    const char* name;
    std::vector<double> cpuMs;
    std::vector<std::uint32_t> allocations;
    std::vector<std::uint32_t> steadyAllocations;
    int drawCalls = 0;       // the most in one frame
    int textureUploads = 0;  // the most in one frame
  };

  Phase& PhaseNamed(const char* name);

  Measures measures;
  std::vector<Phase> phases;
  const char* currentPhase = nullptr;
  std::int64_t framesInPhase = 0;
  std::int64_t framesSinceTouch = kSteadyAfterTouchFrames;
  std::int64_t cpuStartNs = 0;
  std::uint64_t allocationsAtStart = 0;
  int scenesLoaded = 0;
  std::int64_t framesSinceLoad = kSceneLoadFrames;
};

// Whether the splash shows: its scene, or its cover over the game scene's first frames.
bool SplashShows(const Engine& engine);
// The phase a game shows: "splash" (the splash's cover included), "startScreen", a step's name (as the report's level
// step), "finale" once the level has ended, "winPanel" while the win panel shows. The
// profile adds "sceneLoad" of its own.
const char* ProfilePhase(const Engine& engine);

}  // namespace lb
