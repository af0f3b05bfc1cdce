// What the item buttons' pictures cost: the flat pictures and the rig made while the game
// scene is built (against a reload that finds them made), and in the window the frames
// after the build whose renders draw the pictures, a sheet of a few per frame.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "app/game_session.h"
#include "bench_session.h"
#include "platform/desktop/desktop_app.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "scenes/content.h"
#include "scenes/item_pictures.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Forgets the run's pictures, so the next build of the scene makes them again.
void ForgetPictures(lb::GameSession& session, const std::function<void()>& frame) {
  lb::Engine& engine = session.engine();
  if (lb::GameObject* holder = engine.FindIncludingInactive("ItemPictures")) engine.Destroy(holder);
  frame();
}

// A headless game scene in a data folder of its own.
struct HeadlessGame {
  HeadlessGame() {
    dir = lb::bench::FreshFolder("pictures-bench");
    session = std::make_unique<lb::GameSession>(lb::bench::SessionIn(dir));
    if (session->ok()) {
      session->StartAtGameScene();
      for (int i = 0; i < 10; ++i) session->Frame(kDt);
    }
  }
  ~HeadlessGame() {
    session.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
  std::unique_ptr<lb::GameSession> session;
};

// Both runs of a pictures benchmark: with the pictures made (make 0) and to make (make 1).
void MakingAndFindingPictures(benchmark::internal::Benchmark* bench) {
  bench->ArgName("make")
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.5)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

// The game scene's build with every picture to make (range 1) or with the run's pictures
// already made (range 0).
void BM_GameSceneBuildWithPictures(benchmark::State& state) {
  HeadlessGame game;
  if (lb::bench::SkipUnlessStarted(state, *game.session)) return;
  lb::GameSession& session = *game.session;
  const bool makeThem = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (makeThem) ForgetPictures(session, [&] { session.Frame(kDt); });
    state.ResumeTiming();
    session.engine().LoadScene(lb::kGameScene);
    state.PauseTiming();
    session.Frame(kDt);  // the pass, which finds no GPU here
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GameSceneBuildWithPictures)->Apply(MakingAndFindingPictures);

double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// In the window: the first frames after the scene's build, whose renders draw the sheets of
// every picture (a few pictures per frame) and whose ends copy the pictures out of them
// (range 1), against the same frames of a build that finds the pictures made (range 0).
// The counters: the worst of those frames (wall and main-thread CPU) and the worst GPU pass
// (drawing and reading back the sheet, on the main thread).
void BM_FramesAfterTheBuild(benchmark::State& state) {
  std::string error;
  std::unique_ptr<lb::DesktopApp> app = lb::bench::OpenOffscreenWindow(error);
  if (!app) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::filesystem::path dir = lb::bench::FreshFolder("pictures-window-bench");
  auto session = std::make_unique<lb::GameSession>(lb::bench::SessionIn(dir, *app));
  if (lb::bench::SkipUnlessStarted(state, *session)) return;
  app->Attach(session->engine());
  session->StartAtGameScene();
  const auto frame = [&] {
    session->Frame(kDt);
    glFinish();
    app->window().SwapBuffers();
  };
  for (int i = 0; i < 60; ++i) frame();
  constexpr int kFramesAfter = 20;  // every pass is over by then
  const bool makeThem = state.range(0) != 0;
  double worstWall = 0, worstCpu = 0, worstPass = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (makeThem) ForgetPictures(*session, frame);
    session->engine().LoadScene(lb::kGameScene);
    state.ResumeTiming();
    for (int i = 0; i < kFramesAfter; ++i) {
      const auto wall = std::chrono::steady_clock::now();
      const double cpu = ThreadCpuMilliseconds();
      frame();
      worstCpu = std::max(worstCpu, ThreadCpuMilliseconds() - cpu);
      worstWall = std::max(
          worstWall, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count());
      worstPass = std::max(worstPass, app->renderer().stats().targetMilliseconds);
    }
  }
  const lb::ItemPictures& pictures = lb::ItemPicturesOf(session->engine());
  state.counters["passes"] = pictures.passes();
  state.counters["worst_frame_wall_ms"] = worstWall;
  state.counters["worst_frame_cpu_ms"] = worstCpu;
  state.counters["worst_target_ms"] = worstPass;
  app->Detach();
  session.reset();
  app.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_FramesAfterTheBuild)->Apply(MakingAndFindingPictures);

}  // namespace
