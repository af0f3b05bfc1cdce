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

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;

// A session at the game scene in a data folder of its own, removed with it.
class BenchSession {
 public:
  BenchSession() {
    static int counter = 0;
    dir = std::filesystem::temp_directory_path() /
          ("lustrabee-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    lb::SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    session = std::make_unique<lb::GameSession>(options);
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
  if (!bench.session->ok()) {
    state.SkipWithError(bench.session->error().c_str());
    return;
  }
  lb::GameSession& session = *bench.session;
  const std::uint64_t before = lb::AllocationsOnThisThread();
  for (auto _ : state) session.Frame(kDt);
  state.counters["allocs_per_frame"] = PerIteration(lb::AllocationsOnThisThread() - before);
}
BENCHMARK(BM_GameSceneFrame)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReloadGameScene(benchmark::State& state) {
  BenchSession bench;
  if (!bench.session->ok()) {
    state.SkipWithError(bench.session->error().c_str());
    return;
  }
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
  if (!bench.session->ok()) {
    state.SkipWithError(bench.session->error().c_str());
    return;
  }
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

}  // namespace

BENCHMARK_MAIN();
