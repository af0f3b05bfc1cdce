// What a headless frame of the colouring step costs once the player has painted: the
// resin's colour flow is most of it while it runs, so these frames show whether it runs
// only while the paint can still move.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/game_session.h"
#include "bench_play.h"

namespace {

using lb::bench::kDt;

class ColouringSession {
 public:
  ColouringSession() {
    dir = std::filesystem::temp_directory_path() / ("lustrabee-colouring-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    lb::SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    session = std::make_unique<lb::GameSession>(options);
    if (!session->ok()) return;
    session->StartAtGameScene();
    lb::bench::Wait(2, frame());
  }
  ~ColouringSession() {
    session.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  ColouringSession(const ColouringSession&) = delete;
  ColouringSession& operator=(const ColouringSession&) = delete;

  std::function<void()> frame() {
    return [this] { session->Frame(kDt); };
  }

  // Poured full, on to the colouring, a cup picked and a second of scribbling on the
  // pendant with the finger still down at the end. False when a step could not be reached.
  bool PaintInColouring() {
    lb::GameSession& s = *session;
    if (!lb::bench::HoldFingerOnFullPendant(s, frame())) return false;
    const std::optional<lb::Vector2> pendant = s.ScreenPointOf("Pendant");
    s.engine().input().PointerUp(*pendant);
    lb::bench::Wait(0.5f, frame());
    if (!lb::bench::Tap(s, "NextButton", frame())) return false;
    lb::bench::Wait(1, frame());
    if (!lb::bench::Tap(s, "ColorCup2", frame())) return false;
    lb::bench::Wait(0.6f, frame());
    s.engine().input().PointerDown(*pendant);
    for (int i = 0; i < 60; ++i) {
      s.engine().input().PointerMove(*pendant + lb::Vector2(static_cast<float>(i % 20) * 6 - 60, 0));
      session->Frame(kDt);
    }
    return true;
  }

  std::filesystem::path dir;
  std::unique_ptr<lb::GameSession> session;
};

// The colouring step a few seconds after the last stroke, the finger up: what every
// frame costs from here to the end of the level while the flow keeps running.
void BM_ColouringFrameAfterPainting(benchmark::State& state) {
  ColouringSession bench;
  if (!bench.session || !bench.session->ok() || !bench.PaintInColouring()) {
    state.SkipWithError("could not reach the colouring step");
    return;
  }
  lb::GameSession& session = *bench.session;
  session.engine().input().PointerUp(*session.ScreenPointOf("Pendant"));
  lb::bench::Wait(4, bench.frame());
  for (auto _ : state) session.Frame(kDt);
}
BENCHMARK(BM_ColouringFrameAfterPainting)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

// A colouring frame with the finger held on the pendant: one stroke a frame, the fresh
// paint flowing.
void BM_ColouringFrameWhilePainting(benchmark::State& state) {
  ColouringSession bench;
  if (!bench.session || !bench.session->ok() || !bench.PaintInColouring()) {
    state.SkipWithError("could not reach the colouring step");
    return;
  }
  lb::GameSession& session = *bench.session;
  const lb::Vector2 pendant = *session.ScreenPointOf("Pendant");
  int i = 0;
  for (auto _ : state) {
    session.engine().input().PointerMove(pendant + lb::Vector2(static_cast<float>(i++ % 40) * 3 - 60, 0));
    session.Frame(kDt);
  }
}
BENCHMARK(BM_ColouringFrameWhilePainting)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
