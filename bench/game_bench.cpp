// Frame cost of the real game scene, and what a scene reload costs, in time and in heap
// allocations. A frame that allocates is a frame that can hitch on a phone, so the
// allocation counts matter as much as the times.
//
// Allocations are counted by the game's own replaced operator new (app/allocation_counter.h),
// on the benchmark's thread: the same count as the report's profile.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/allocation_counter.h"
#include "app/game_session.h"
#include "bench_play.h"
#include "bench_session.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "steps/glitter_step.h"
#include "steps/neacleas_holder.h"
#include "steps/resin_step.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;

// A session at the game scene in a data folder of its own, removed with it.
class BenchSession {
 public:
  BenchSession() {
    dir = lb::bench::FreshFolder("bench");
    session = std::make_unique<lb::GameSession>(lb::bench::SessionIn(dir));
    if (!session->ok()) return;
    session->StartAtGameScene();
    for (int i = 0; i < kWarmUpFrames; ++i) session->Frame(kDt);
  }
  ~BenchSession() {
    session.reset();  // closes the store and the log before their folder goes
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  std::filesystem::path dir;
  std::unique_ptr<lb::GameSession> session;
};

// Allocations per iteration, as a counter that benchmark divides by the iterations itself.
benchmark::Counter PerIteration(std::uint64_t allocations) {
  return benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_GameSceneFrame(benchmark::State& state) {
  BenchSession bench;
  if (lb::bench::SkipUnlessStarted(state, *bench.session)) return;
  lb::GameSession& session = *bench.session;
  const std::uint64_t before = lb::AllocationsOnThisThread();
  for (auto _ : state) session.Frame(kDt);
  state.counters["allocs_per_frame"] = PerIteration(lb::AllocationsOnThisThread() - before);
}
BENCHMARK(BM_GameSceneFrame)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReloadGameScene(benchmark::State& state) {
  BenchSession bench;
  if (lb::bench::SkipUnlessStarted(state, *bench.session)) return;
  lb::GameSession& session = *bench.session;
  const std::uint64_t before = lb::AllocationsOnThisThread();
  for (auto _ : state) {
    session.engine().LoadScene(lb::kGameScene);  // outside a frame: carried out at once
    session.Frame(kDt);
  }
  state.counters["allocs_per_reload"] = PerIteration(lb::AllocationsOnThisThread() - before);
  if (session.engine().activeSceneIndex() != lb::kGameScene) state.SkipWithError("the game scene did not load");
}
BENCHMARK(BM_ReloadGameScene)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

// One frame of pouring with a finger held on the pendant: the touch's ray cast against
// the resin, one brush stamp, the rise and the progress fill. The resin's texture is
// marked changed for the renderer's upload (the window benchmark pays for the upload).
void BM_PouringFrame(benchmark::State& state) {
  BenchSession bench;
  if (lb::bench::SkipUnlessStarted(state, *bench.session)) return;
  lb::GameSession& session = *bench.session;
  const auto frame = [&session] { session.Frame(kDt); };
  if (!lb::bench::HoldFingerOnFullPendant(session, frame)) {
    state.SkipWithError("could not reach the pouring step");
    return;
  }
  const size_t pulsesBefore = session.engine().app().haptics().Requests().size();
  const std::uint64_t before = lb::AllocationsOnThisThread();
  for (auto _ : state) session.Frame(kDt);
  state.counters["allocs_per_frame"] = PerIteration(lb::AllocationsOnThisThread() - before);
  if (!lb::bench::StillPouring(session, pulsesBefore)) state.SkipWithError("the held finger did not pour");
}
BENCHMARK(BM_PouringFrame)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

// A frame of the glitter step with 2,000 flakes at rest on the pendant, the finger up: the
// logic of a pendant heavy with glitter. Each flake is cloned from the first kind's
// templates over the pendant and lands as one touching the draw area does (it leaves the
// simulation and lies on the resin), so the frames time only what resting flakes cost.
void BM_GlitterFrameWith2000RestingFlakes(benchmark::State& state) {
  constexpr int kFlakes = 2000;
  BenchSession bench;
  if (lb::bench::SkipUnlessStarted(state, *bench.session)) return;
  lb::GameSession& session = *bench.session;
  const auto frame = [&session] { session.Frame(kDt); };
  // The committed whole level's way to the glitter step: a frame, a full pour, a colour,
  // a decoration.
  const auto hold = [&](float seconds) {
    const std::optional<lb::Vector2> at = session.ScreenPointOf("Pendant");
    if (!at) return false;
    session.engine().input().PointerDown(*at);
    lb::bench::Wait(seconds, frame);
    session.engine().input().PointerUp(*at);
    lb::bench::Wait(0.6f, frame);
    return true;
  };
  const auto tap = [&](const char* name, float waitAfter) {
    const bool found = lb::bench::Tap(session, name, frame);
    lb::bench::Wait(waitAfter, frame);
    return found;
  };
  const bool reached = tap("StartButton", 2) && tap("FrameButton1", 1) && tap("NextButton", 1) && hold(6) &&
                       tap("NextButton", 1.5f) && tap("ColorCup0", 0.5f) && hold(1.5f) && tap("NextButton", 1.5f) &&
                       tap("DecorationButton0", 0.8f) && hold(0.6f) && tap("NextButton", 1.5f) &&
                       tap("GlitterButton1", 0.5f);
  if (!reached) return state.SkipWithError("could not play to the glitter step");
  lb::LevelManager* level = lb::LevelManager::instance.get();
  lb::GlitterCanMover_Manager* glitter = level ? level->glitterCanMover_Manager.get() : nullptr;
  lb::ResinStep_Manager* resin = level ? level->resinStep_Manager.get() : nullptr;
  lb::NeacleasHolder* pendant = resin ? resin->neacleasHolder.get() : nullptr;
  lb::MeshRenderer* area = pendant ? pendant->drawArea.get() : nullptr;
  if (!glitter || level->currentStep != lb::GameSteps::glitterPutting || !area || glitter->glitterPrefabs.empty() ||
      glitter->glitterPrefabs.front().varientArray.empty())
    return state.SkipWithError("could not reach the glitter step");
  lb::Engine& engine = session.engine();
  const std::vector<lb::PrefabRef>& kinds = glitter->glitterPrefabs.front().varientArray;
  const lb::Vector3 centre = area->transform().position();
  for (int i = 0; i < kFlakes; ++i) {
    const lb::Vector3 at = centre + lb::Vector3(engine.random().Range(-0.4f, 0.4f), 0.05f, engine.random().Range(-0.4f, 0.4f));
    lb::GameObject* flake = engine.Instantiate(kinds[static_cast<size_t>(i) % kinds.size()], at, lb::Quaternion(1, 0, 0, 0));
    if (auto* own = flake->GetComponent<lb::GlitterPrefabs>()) own->OnCollisionEnter(area->gameObject());
    if (i % 100 == 99) frame();
  }
  lb::bench::Wait(1, frame);
  if (area->transform().childCount() < kFlakes) return state.SkipWithError("the flakes did not land");
  const std::uint64_t before = lb::AllocationsOnThisThread();
  for (auto _ : state) session.Frame(kDt);
  state.counters["allocs_per_frame"] = PerIteration(lb::AllocationsOnThisThread() - before);
  state.counters["resting_flakes"] = static_cast<double>(area->transform().childCount());
}
BENCHMARK(BM_GlitterFrameWith2000RestingFlakes)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
