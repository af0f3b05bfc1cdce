// What drawing costs on the desktop backend, offscreen (SDL's offscreen driver; here that
// is Mesa's software rasteriser, so the times are CPU times and an upper bound for a GPU):
// a frame of the game scene's start screen at the default window size and at the 1080 x
// 1920 reference size, with its draw calls; a frame with 2,000 glitter flakes resting on
// the pendant; the game scene's first frame after the splash; and reading a 1080 x 1920
// frame back and encoding it as PNG, as a screenshot does.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/game_session.h"
#include "bench_play.h"
#include "bench_session.h"
#include "platform/desktop/desktop_app.h"
#include "platform/image.h"
#include "platform/painting.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "scenes/content.h"
#include "steps/glitter_step.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 150;  // the start screen is up and every upload is done

using lb::bench::ThreadCpuMs;

// The game scene in an offscreen window of the given size, in a data folder of its own:
// straight into the game scene, warmed up, or from the splash, as the game starts.
class RenderBenchSession {
 public:
  enum class Begin { warmGameScene, splash };
  RenderBenchSession(int width, int height, Begin begin = Begin::warmGameScene) {
    app = lb::bench::OpenOffscreenWindow(error, width, height);
    if (!app) return;
    dir = lb::bench::FreshFolder("render-bench");
    session = std::make_unique<lb::GameSession>(lb::bench::SessionIn(dir, *app));
    if (!session->ok()) {
      error = session->error();
      return;
    }
    app->Attach(session->engine());
    if (begin == Begin::splash) {
      session->Start();
      return;
    }
    session->StartAtGameScene();
    for (int i = 0; i < kWarmUpFrames; ++i) Frame();
  }
  ~RenderBenchSession() {
    if (app) app->Detach();
    session.reset();
    app.reset();
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  RenderBenchSession(const RenderBenchSession&) = delete;
  RenderBenchSession& operator=(const RenderBenchSession&) = delete;

  bool ok() const { return app && session && session->ok(); }
  // One whole frame: the game's step with its drawing, finished and shown.
  void Frame() {
    session->Frame(kDt);
    glFinish();
    app->window().SwapBuffers();
  }

  std::string error;
  std::unique_ptr<lb::DesktopApp> app;
  std::filesystem::path dir;
  std::unique_ptr<lb::GameSession> session;
};

void BM_StartScreenFrame(benchmark::State& state) {
  RenderBenchSession bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  for (auto _ : state) bench.Frame();
  const lb::GlRenderer::Stats& stats = bench.app->renderer().stats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["world_draw_calls"] = stats.worldDrawCalls;
  state.counters["ui_draw_calls"] = stats.uiDrawCalls;
  state.counters["ui_quads"] = stats.uiQuads;
}
BENCHMARK(BM_StartScreenFrame)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A frame of pouring in the window: the headless pouring frame plus drawing the workbench
// and uploading the resin's changed texture.
void BM_PouringWindowFrame(benchmark::State& state) {
  RenderBenchSession bench(540, 960);
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  lb::GameSession& session = *bench.session;
  if (!lb::bench::HoldFingerOnFullPendant(session, [&bench] { bench.Frame(); })) {
    state.SkipWithError("could not reach the pouring step");
    return;
  }
  lb::GameObject* resin = session.engine().Find("Pendant");
  lb::PaintableSurface* surface = resin ? resin->GetComponent<lb::PaintableSurface>() : nullptr;
  if (!surface) {
    state.SkipWithError("the pendant has no paintable surface");
    return;
  }
  const size_t pulsesBefore = session.engine().app().haptics().Requests().size();
  for (auto _ : state) {
    // A full pendant takes the white pour without a visible change, and an unchanged
    // surface is not uploaded: wipe it, untimed, so every frame pays for its upload.
    state.PauseTiming();
    surface->Clear(lb::Color{0, 0, 0, 0});
    state.ResumeTiming();
    bench.Frame();
  }
  if (!lb::bench::StillPouring(session, pulsesBefore)) state.SkipWithError("the held finger did not pour");
  const lb::GlRenderer::Stats& stats = bench.app->renderer().stats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["texture_uploads"] = stats.textureUploads;  // the resin's, every frame
}
BENCHMARK(BM_PouringWindowFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// 2,000 glitter flakes lying on the pendant, as a long shake leaves them, in the play
// camera's view of the frame step: a whole frame's main-thread CPU (the game, the drawing
// and the software rasteriser's vertex work), and its draw calls.
constexpr int kRestingFlakes = 2000;

bool LayFlakesOnPendant(lb::GameSession& session, int count) {
  lb::Engine& engine = session.engine();
  lb::GameObject* pendant = engine.Find("Pendant");
  lb::GameObject* steps = engine.Find("GlitterStep");
  const auto* glitter = steps ? steps->GetComponent<lb::GlitterCanMover_Manager>() : nullptr;
  if (!pendant || !glitter || glitter->glitterPrefabs.empty()) return false;
  const auto* surface = pendant->GetComponent<lb::MeshRenderer>();
  if (!surface || !surface->mesh) return false;
  lb::Vector3 low, high;
  surface->mesh->Bounds(low, high);
  lb::Random random(7);
  for (int i = 0; i < count; ++i) {
    const auto& kind = glitter->glitterPrefabs[static_cast<size_t>(i) % glitter->glitterPrefabs.size()];
    const lb::PrefabRef& look = kind.varientArray[static_cast<size_t>(i) % kind.varientArray.size()];
    lb::GameObject* flake = engine.Instantiate(look, &pendant->transform());
    // Landed: out of the simulation, lying in the draw area's plane.
    if (auto* body = flake->GetComponent<lb::Rigidbody>()) engine.Destroy(body);
    if (auto* box = flake->GetComponent<lb::Collider>()) box->SetEnabled(false);
    flake->transform().SetLocalPosition(
        {random.Range(low.x * 0.8f, high.x * 0.8f), 0, random.Range(low.z * 0.8f, high.z * 0.8f)});
    flake->transform().SetLocalEulerAngles({0, random.Range(0.0f, 360.0f), 0});
  }
  return true;
}

void BM_RestingFlakesFrame(benchmark::State& state) {
  RenderBenchSession bench(540, 960);
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  lb::GameSession& session = *bench.session;
  const auto frame = [&bench] { bench.Frame(); };
  if (!lb::bench::Tap(session, "StartButton", frame)) return state.SkipWithError("no start button");
  lb::bench::Wait(2, frame);
  if (!lb::bench::Tap(session, "FrameButton1", frame)) return state.SkipWithError("no frame button");
  lb::bench::Wait(1, frame);
  if (!LayFlakesOnPendant(session, kRestingFlakes)) return state.SkipWithError("no pendant or no glitter");
  lb::bench::Wait(1, frame);
  double cpu = 0;
  for (auto _ : state) {
    const double start = ThreadCpuMs();
    bench.Frame();
    cpu += ThreadCpuMs() - start;
  }
  const lb::GlRenderer::Stats& stats = bench.app->renderer().stats();
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["world_draw_calls"] = stats.worldDrawCalls;
}
BENCHMARK(BM_RestingFlakesFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// The game scene's first frame in a fresh window, after the splash: its main-thread CPU
// (the scene's first Start calls and its first drawing), and what that frame uploaded.
// One fresh window per iteration, so each pays what the game's start pays.
void BM_GameSceneFirstFrame(benchmark::State& state) {
  int meshUploads = 0, textureUploads = 0;
  for (auto _ : state) {
    RenderBenchSession bench(540, 960, RenderBenchSession::Begin::splash);
    if (!bench.ok()) {
      state.SkipWithError(bench.error.c_str());
      return;
    }
    lb::Engine& engine = bench.session->engine();
    for (int i = 0; i < 600 && engine.activeSceneIndex() != lb::kGameScene; ++i) bench.Frame();
    if (engine.activeSceneIndex() != lb::kGameScene) {
      state.SkipWithError("the splash did not hand over to the game scene");
      return;
    }
    const double start = ThreadCpuMs();
    bench.Frame();
    state.SetIterationTime((ThreadCpuMs() - start) / 1e3);  // the time column is this CPU time
    meshUploads = bench.app->renderer().stats().meshUploads;
    textureUploads = bench.app->renderer().stats().textureUploads;
  }
  state.counters["mesh_uploads"] = meshUploads;
  state.counters["texture_uploads"] = textureUploads;
}
BENCHMARK(BM_GameSceneFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

// A screenshot's cost on the main thread (the read-back) and on the worker (the encoding).
void BM_ReadBackAndEncodePng1080x1920(benchmark::State& state) {
  RenderBenchSession bench(1080, 1920);
  if (!bench.ok()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  bench.session->Frame(kDt);  // drawn, not yet swapped: the back buffer holds it
  using Clock = std::chrono::steady_clock;
  Clock::duration readBack{}, encode{}, reference{};
  lb::Texture frame;
  size_t bytes = 0, referenceBytes = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    bench.app->renderer().ReadFrame(frame);
    const Clock::time_point read = Clock::now();
    const std::vector<std::uint8_t> png = lb::EncodePng(frame);
    const Clock::time_point encoded = Clock::now();
    // libpng as it comes (level 6, its own filter choice) on the same frame, for the ratio.
    const std::vector<std::uint8_t> usual = lb::EncodePng(frame, {.compressionLevel = 6, .adaptiveFilters = true});
    reference += Clock::now() - encoded;
    encode += encoded - read;
    readBack += read - start;
    bytes = png.size();
    referenceBytes = usual.size();
    benchmark::DoNotOptimize(png.data());
    benchmark::DoNotOptimize(usual.data());
  }
  const auto perIteration = [&state](Clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
  };
  state.counters["readback_ms"] = perIteration(readBack);
  state.counters["encode_ms"] = perIteration(encode);
  state.counters["png_kib"] = static_cast<double>(bytes) / 1024.0;
  state.counters["libpng6_ms"] = perIteration(reference);
  state.counters["libpng6_kib"] = static_cast<double>(referenceBytes) / 1024.0;
  state.counters["speedup"] = std::chrono::duration<double>(reference).count() /
                              std::max(1e-12, std::chrono::duration<double>(encode).count());
}
BENCHMARK(BM_ReadBackAndEncodePng1080x1920)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
