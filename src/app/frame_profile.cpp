/*
 * Measures what each frame costs the calling thread and sorts the costs by what the game was
 * showing. BeginFrame notes the thread's CPU clock and allocation count; EndFrame takes the
 * differences, works out the phase from the game's state and adds the samples to it; Report sums
 * each phase up. Both counters belong to one thread, so the two calls must come in pairs on the
 * same one.
 */
#include "app/frame_profile.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/allocation_counter.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {

namespace {

// CPU time stands still while the thread sleeps. The seconds are widened to 64 bits before the
// multiplication, so that it cannot overflow a narrower time type.
std::int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The value at or below which the given fraction of the samples lie (nearest rank).
template <class T>
T Quantile(std::vector<T> samples, double fraction) {
  // The samples come by value because they are sorted. Of 10 samples, 0.5 gives rank 5, the fifth
  // smallest, with no averaging, and 0.99 gives rank 10. No samples give zero, so a steady median
  // of 0 has to be read beside steadyFrames.
  if (samples.empty()) return T{};
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<size_t>(std::max(1.0, std::ceil(fraction * static_cast<double>(samples.size()))));
  return samples[std::min(rank, samples.size()) - 1];
}

double Rounded(double ms) { return std::round(ms * 10000.0) / 10000.0; }

bool TouchedThisFrame(const Input& input) {
  if (input.GetMouseButtonDown(0) || input.GetMouseButtonUp(0)) return true;
  for (int i = 0; i < input.touchCount(); ++i) {
    const TouchPhase phase = input.GetTouch(i).phase;
    if (phase == TouchPhase::began || phase == TouchPhase::ended || phase == TouchPhase::canceled) return true;
  }
  return false;
}

}  // namespace

bool SplashShows(const Engine& engine) {
  return engine.FirstRoot([](const GameObject& root) { return root.GetComponent<SplashScene>() != nullptr; });
}

// The first match wins, as several can hold at once: a win panel over an ended level is
// "winPanel", not "finale".
const char* ProfilePhase(const Engine& engine) {
  const LevelManager* level = LevelManager::instance.get();
  const UIManager* ui = UIManager::instance.get();
  if (!level || !ui || SplashShows(engine)) return "splash";
  if (ui->winPanel && ui->winPanel->gameObject().activeInHierarchy()) return "winPanel";
  if (level->levelEnded) return "finale";
  if (ui->startGameHolder && ui->startGameHolder->activeInHierarchy()) return "startScreen";
  return GameStepName(level->currentStep);
}

void FrameProfile::BeginFrame() {
  allocationsAtStart = AllocationsOnThisThread();
  cpuStartNs = ThreadCpuNs();
}

void FrameProfile::EndFrame(Engine& engine, int drawCalls, int textureUploads) {
  // Both counters are read before any bookkeeping, so the profile's own allocations are not
  // charged to the frame.
  const std::int64_t cpuNs = ThreadCpuNs() - cpuStartNs;
  const auto allocations = static_cast<std::uint32_t>(AllocationsOnThisThread() - allocationsAtStart);

  if (engine.sceneLoadCount() != scenesLoaded) {
    scenesLoaded = engine.sceneLoadCount();
    framesSinceLoad = 0;
  }
  // After a load the counter reads 0, then 1, which gives two "sceneLoad" frames; at 2 the game's
  // own phase takes over.
  const char* name = framesSinceLoad++ < kSceneLoadFrames ? "sceneLoad" : ProfilePhase(engine);
  if (!currentPhase || std::strcmp(name, currentPhase) != 0) {
    currentPhase = name;
    framesInPhase = 0;
  }
  ++framesInPhase;
  framesSinceTouch = TouchedThisFrame(engine.input()) ? 0 : framesSinceTouch + 1;

  Phase& phase = PhaseNamed(name);
  phase.cpuMs.push_back(static_cast<double>(cpuNs) / 1e6);
  phase.allocations.push_back(allocations);
  // The frame numbered 61 of its phase is 60 frames into it.
  if (framesInPhase > kSteadyAfterPhaseFrames && framesSinceTouch >= kSteadyAfterTouchFrames)
    phase.steadyAllocations.push_back(allocations);
  phase.drawCalls = std::max(phase.drawCalls, drawCalls);
  phase.textureUploads = std::max(phase.textureUploads, textureUploads);
}

// The name's pointer is kept, not its text, so a name must outlive the profile. The reference
// returned holds until another phase is added, which may move the vector.
FrameProfile::Phase& FrameProfile::PhaseNamed(const char* name) {
  for (Phase& phase : phases)
    if (std::strcmp(phase.name, name) == 0) return phase;
  phases.push_back(Phase{name, {}, {}, {}});
  return phases.back();
}

nlohmann::json FrameProfile::Report() const {
  using nlohmann::json;
  json list = json::array();
  for (const Phase& phase : phases) {
    json entry;
    entry["phase"] = phase.name;
    entry["frames"] = phase.cpuMs.size();
    entry["cpuMs"] = {{"median", Rounded(Quantile(phase.cpuMs, 0.5))},
                      {"p99", Rounded(Quantile(phase.cpuMs, 0.99))},
                      {"max", Rounded(Quantile(phase.cpuMs, 1.0))}};
    entry["allocations"] = {{"median", Quantile(phase.allocations, 0.5)}, {"max", Quantile(phase.allocations, 1.0)}};
    entry["steadyFrames"] = phase.steadyAllocations.size();
    entry["steadyAllocations"] = {{"median", Quantile(phase.steadyAllocations, 0.5)},
                                  {"max", Quantile(phase.steadyAllocations, 1.0)}};
    entry["drawCalls"] = phase.drawCalls;
    entry["textureUploads"] = phase.textureUploads;
    list.push_back(entry);
  }
  return {{"measures", measures == Measures::logic ? "logic" : "frame"}, {"phases", list}};
}

}  // namespace lb
