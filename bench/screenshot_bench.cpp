// What a 1080 x 1920 screenshot costs the main thread in the window: the frame grabbed
// without a stall (copied on the GPU into a texture, read from it into a pixel-pack buffer
// once that is done, mapped when the read is, copied out, made opaque, encoded and written
// on the screenshot worker; the grabs readied once beforehand, that cost reported apart) against the plain read-back
// into client memory. Main-thread CPU time (CLOCK_THREAD_CPUTIME_ID) of the calls a frame
// makes for the screenshot, summed over the frames until the worker has the pixels; the
// encoding and writing are the worker's and are waited for untimed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/game_session.h"
#include "platform/desktop/desktop_app.h"

#include "bench_session.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 150;  // the start screen is up and every upload is done

using lb::bench::ThreadCpuMs;

// The game's start screen in an offscreen 1080 x 1920 window, in a data folder of its own.
struct ScreenshotBenchSession {
  ScreenshotBenchSession() {
    app = lb::bench::OpenOffscreenWindow(error, 1080, 1920);
    if (!app) return;
    dir = lb::bench::FreshFolder("screenshot-bench");
    const lb::SessionOptions options = lb::bench::SessionIn(dir);
    session = std::make_unique<lb::GameSession>(options);
    if (!session->ok()) {
      error = session->error();
      return;
    }
    app->Attach(session->engine());
    session->StartAtGameScene();
    for (int i = 0; i < kWarmUpFrames; ++i) Frame();
  }
  ~ScreenshotBenchSession() {
    if (app) app->Detach();
    session.reset();
    app.reset();
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  bool ok() const { return app && session && session->ok(); }
  void Frame() {
    app->PumpEvents();
    session->Frame(kDt);
    app->window().SwapBuffers();
  }

  std::string error;
  std::unique_ptr<lb::DesktopApp> app;
  std::filesystem::path dir;
  std::unique_ptr<lb::GameSession> session;
};

void BM_ScreenshotMainThread1080x1920(benchmark::State& state) {
  ScreenshotBenchSession bench;
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  const bool grabbed = state.range(0) != 0;
  const std::filesystem::path file = bench.dir / "shot.png";
  // As `--screenshot` does once the first frame is shown; reported on its own.
  double prepareMs = 0;
  if (grabbed) {
    const double cpu = ThreadCpuMs();
    bench.app->PrepareGrabs();
    prepareMs = ThreadCpuMs() - cpu;
  }
  double mainMs = 0;
  int framesToHandOver = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.session->Frame(kDt);  // drawn, not yet swapped: the back buffer holds it
    state.ResumeTiming();
    double cpu = ThreadCpuMs();
    if (grabbed) {
      bench.app->GrabFrameToFile(file);
    } else {
      lb::Texture frame;
      bench.app->renderer().ReadFrame(frame);
      bench.app->screenshots().Write(std::move(frame), file);
    }
    mainMs += ThreadCpuMs() - cpu;
    state.PauseTiming();
    bench.app->window().SwapBuffers();
    // The frames after it, each with its share of the screenshot (the poll in PumpEvents).
    while (bench.app->grabsPending() > 0) {
      ++framesToHandOver;
      cpu = ThreadCpuMs();
      bench.app->PumpEvents();
      mainMs += ThreadCpuMs() - cpu;
      bench.session->Frame(kDt);
      bench.app->window().SwapBuffers();
    }
    bench.app->screenshots().Finish();  // the worker's encoding, untimed
    state.ResumeTiming();
  }
  state.counters["main_thread_ms"] = mainMs / static_cast<double>(state.iterations());
  state.counters["prepare_ms"] = prepareMs;
  state.counters["frames_to_hand_over"] =
      static_cast<double>(framesToHandOver) / static_cast<double>(state.iterations());
}
// 1: grabbed (copied on the GPU, then through the pixel-pack buffer); 0: the plain
// read-back, for comparison.
BENCHMARK(BM_ScreenshotMainThread1080x1920)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
