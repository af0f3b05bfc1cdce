// What the game's own captures cost the main thread in the window: the win panel's share,
// the end screen's photo and the end screen's share, each from its press until what it
// made is on screen (the photo's preview shown, the share handed to the sheet) and one
// frame after. Every frame's main-thread CPU (CLOCK_THREAD_CPUTIME_ID around the events,
// the game's frame with its drawing, and the swap) less the median of the same screen's
// frames without a capture: the capture's share of that frame. Reported: the most any one
// frame paid (the budget is per frame), the whole capture's sum, and the frames it took.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/game_session.h"
#include "bench_session.h"
#include "platform/desktop/desktop_app.h"
#include "platform/share_sheet.h"
#include "screens/end_screen.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 100;    // the start screen is up and every upload is done
constexpr int kSettleFrames = 60;     // a panel's own animations are over
constexpr int kBaselineFrames = 31;   // the screen without a capture, for its median
constexpr int kMostFrames = 600;      // a capture that never ends stops the benchmark here

using lb::bench::ThreadCpuMs;

// The game scene in an offscreen window of the size asked, in a data folder of its own.
struct CaptureBenchSession {
  CaptureBenchSession(int width, int height) {
    app = lb::bench::OpenOffscreenWindow(error, width, height);
    if (!app) return;
    dir = lb::bench::FreshFolder("capture-bench");
    session = std::make_unique<lb::GameSession>(lb::bench::SessionIn(dir, *app));
    if (!session->ok()) {
      error = session->error();
      return;
    }
    app->Attach(session->engine());
    session->StartAtGameScene();
    Frames(kWarmUpFrames);
    // The game readies its grabs behind the splash, which this session skips.
    app->PrepareGrabs();
  }
  ~CaptureBenchSession() {
    if (app) {
      app->FinishGrabs();
      app->Detach();
    }
    session.reset();
    app.reset();
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  bool ok() const { return app && session && session->ok(); }

  // One frame as the game's loop runs it; its main-thread CPU in milliseconds.
  double Frame() {
    const double cpu = ThreadCpuMs();
    app->PumpEvents();
    session->Frame(kDt);
    app->window().SwapBuffers();
    return ThreadCpuMs() - cpu;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  double MedianFrame() {
    std::vector<double> frames;
    for (int i = 0; i < kBaselineFrames; ++i) frames.push_back(Frame());
    std::nth_element(frames.begin(), frames.begin() + kBaselineFrames / 2, frames.end());
    return frames[kBaselineFrames / 2];
  }

  lb::UIManager& ui() { return *lb::UIManager::instance; }
  lb::WinPanel& winPanel() { return *ui().winPanel; }
  lb::ScreenShareEndPanel& endScreen() {
    return *ui().screenShareEndPanel->GetComponent<lb::ScreenShareEndPanel>();
  }
  size_t Shares() { return lb::ShareSheet::Of(session->engine())->Requests().size(); }

  void ShowWinPanel() {
    ui().startGameHolder->SetActive(false);
    winPanel().gameObject().SetActive(true);
    winPanel().SetProgreesVale(70);
    Frames(kSettleFrames);
  }
  void ShowEndScreen() {
    ui().startGameHolder->SetActive(false);
    ui().ShowEndScreenShare();
    Frames(kSettleFrames);
  }
  // The end screen back at its framing UI, as a new opening shows it.
  void BackToFraming() {
    lb::ScreenShareEndPanel& panel = endScreen();
    panel.previrwUIHolder->SetActive(true);
    panel.screenRect->gameObject().SetActive(true);
    panel.finalUIHolder->SetActive(false);
    Frames(20);
  }

  std::string error;
  std::unique_ptr<lb::DesktopApp> app;
  std::filesystem::path dir;
  std::unique_ptr<lb::GameSession> session;
};

struct CaptureCost {
  double worstFrameMs = 0;  // the most one frame paid for the capture
  double sumMs = 0;
  int frames = 0;
};

// Presses, then steps until done() and one frame more; each frame less the baseline.
CaptureCost Measure(CaptureBenchSession& bench, double baselineMs, const std::function<void()>& press,
                    const std::function<bool()>& done) {
  CaptureCost cost;
  const double cpu = ThreadCpuMs();
  press();
  double pressMs = ThreadCpuMs() - cpu;  // the press is part of its frame
  bool finished = false;
  for (int frame = 0; frame < kMostFrames; ++frame) {
    const double extra = std::max(0.0, bench.Frame() + pressMs - baselineMs);
    pressMs = 0;
    cost.worstFrameMs = std::max(cost.worstFrameMs, extra);
    cost.sumMs += extra;
    ++cost.frames;
    if (finished) break;
    finished = done();
  }
  return cost;
}

void Report(benchmark::State& state, const std::vector<CaptureCost>& costs) {
  std::vector<double> worst, sums, frames;
  for (const CaptureCost& cost : costs) {
    worst.push_back(cost.worstFrameMs);
    sums.push_back(cost.sumMs);
    frames.push_back(cost.frames);
  }
  const auto median = [](std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
  };
  state.counters["worst_frame_ms"] = median(worst);
  state.counters["worst_frame_max_ms"] = *std::max_element(worst.begin(), worst.end());
  state.counters["sum_ms"] = median(sums);
  state.counters["frames"] = median(frames);
}

// range(0), range(1): the window's size.
void BM_WinPanelShare(benchmark::State& state) {
  CaptureBenchSession bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  bench.ShowWinPanel();
  // The first grab's one-time set-up is the splash's; here the first share pays it.
  bench.winPanel().OnShareScreen();
  bench.Frames(kSettleFrames);
  const double baseline = bench.MedianFrame();
  std::vector<CaptureCost> costs;
  for (auto _ : state) {
    const size_t before = bench.Shares();
    costs.push_back(Measure(
        bench, baseline, [&] { bench.winPanel().OnShareScreen(); }, [&] { return bench.Shares() > before; }));
    state.PauseTiming();
    bench.Frames(20);
    state.ResumeTiming();
  }
  state.counters["baseline_frame_ms"] = baseline;
  Report(state, costs);
}

void BM_EndScreenPhoto(benchmark::State& state) {
  CaptureBenchSession bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  bench.ShowEndScreen();
  const double baseline = bench.MedianFrame();
  std::vector<CaptureCost> costs;
  for (auto _ : state) {
    lb::ScreenShareEndPanel& panel = bench.endScreen();
    const lb::Texture* before = panel.t.get();
    // Over once the preview shows the new photo (the final UI comes up a moment later).
    costs.push_back(Measure(
        bench, baseline, [&] { panel.OnScreenShootButtonPressed(); },
        [&] {
          return panel.t && panel.t.get() != before && panel.finalUIHolder->activeSelf() &&
                 panel.previewImage->sprite && panel.previewImage->sprite->texture == panel.t;
        }));
    state.PauseTiming();
    bench.BackToFraming();
    state.ResumeTiming();
  }
  state.counters["baseline_frame_ms"] = baseline;
  Report(state, costs);
}

void BM_EndScreenShare(benchmark::State& state) {
  CaptureBenchSession bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  bench.ShowEndScreen();
  bench.endScreen().OnScreenShootButtonPressed();
  bench.Frames(kSettleFrames);
  const double baseline = bench.MedianFrame();
  std::vector<CaptureCost> costs;
  for (auto _ : state) {
    lb::ScreenShareEndPanel& panel = bench.endScreen();
    const size_t before = bench.Shares();
    // Over once the sheet has the file and the panel is back as it was.
    costs.push_back(Measure(
        bench, baseline, [&] { panel.OnShareScreenButton(); },
        [&] { return bench.Shares() > before && panel.buttonsHolder->activeSelf(); }));
    state.PauseTiming();
    bench.Frames(20);
    state.ResumeTiming();
  }
  state.counters["baseline_frame_ms"] = baseline;
  Report(state, costs);
}

#define LB_CAPTURE_BENCH(name)                                                                              \
  BENCHMARK(name)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->Iterations(6)

LB_CAPTURE_BENCH(BM_WinPanelShare);
LB_CAPTURE_BENCH(BM_EndScreenPhoto);
LB_CAPTURE_BENCH(BM_EndScreenShare);

}  // namespace
