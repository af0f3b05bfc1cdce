// The gallery of past creations: how long the start screen's Gallery takes to open with a
// thousand pieces (headless, taking the thumbnails' decodes when ready, as the window does),
// and the main thread's longest frame around the finale's picture in the window (SDL's
// offscreen driver, Mesa's software rasteriser), from the finale's press to the piece's
// commit and a little after.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "app/game_session.h"
#include "bench_play.h"
#include "bench_session.h"
#include "core/level_manager.h"
#include "platform/desktop/desktop_app.h"
#include "platform/image.h"
#include "platform/store.h"
#include "screens/gallery.h"
#include "steps/step_controllers.h"

namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kPieces = 1000;

// A fresh data folder with its data folder made, ready for a seeded store and gallery.
fs::path FreshDataFolder(const char* tag) {
  const fs::path dir = lb::bench::FreshFolder(tag);
  fs::create_directories(dir / "data");
  return dir;
}

using lb::bench::ThreadCpuMs;

// A thousand pieces as a long-played game leaves them: 512 x 512 pictures and their entries.
void SeedThousandPieces(const fs::path& dataDir) {
  const fs::path folder = dataDir / "data" / lb::PieceGallery::kFolderName;
  fs::create_directories(folder);
  lb::Texture picture(512, 512, {255, 248, 242, 255});
  for (int y = 96; y < 416; ++y)
    for (int x = 96; x < 416; ++x) picture.At(x, y) = {static_cast<std::uint8_t>(x / 2), 90, static_cast<std::uint8_t>(y / 2), 255};
  const std::vector<std::uint8_t> png = lb::EncodePng(picture);
  lb::Log log;
  log.SetEcho(false);
  auto store = lb::PersistentStore::Open(dataDir / "data" / "store.db", log);
  for (int id = 0; id < kPieces; ++id) {
    lb::GalleryPiece piece;
    piece.id = id;
    piece.date = "2026-12-26";
    piece.level = id + 1;
    piece.orderColours = {{200, 40, 90, 255}, {20, 140, 200, 255}};
    piece.orderDecorations = {1, 2};
    piece.made.frameId = 1;
    piece.made.colours = piece.orderColours;
    piece.made.decorationIds = {1, 2};
    piece.rating = 80;
    piece.breakdown = {{lb::RatingLine::Kind::style, 0.4f}, {lb::RatingLine::Kind::frame, 0.2f, true}};
    piece.coins = 80;
    std::ofstream(folder / piece.FileName(), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    store->SetString(std::string(lb::PieceGallery::kPieceKeyPrefix) + std::to_string(id), lb::PieceJson(piece));
  }
  store->SetInt(lb::PieceGallery::kNextIdKey, kPieces);
  store->Save();
}

// Each opening in a game just launched: the index is read, checked against the folder and
// laid out, the grid's first frame is drawn and its thumbnails are asked for. Timed from
// the press on the button to the end of the grid's first frame.
void BM_GalleryOpensWithAThousandPieces(benchmark::State& state) {
  const fs::path seeded = FreshDataFolder("gallery-bench");
  SeedThousandPieces(seeded);
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshDataFolder("gallery-bench-run");
    fs::copy(seeded / "data", dir / "data", fs::copy_options::recursive);
    auto session = std::make_unique<lb::GameSession>(lb::bench::SessionIn(dir));
    session->pieces().SetWaitForWork(false);
    session->StartAtGameScene();
    for (int i = 0; i < 30; ++i) session->Frame(kDt);
    state.ResumeTiming();

    const bool opened = lb::bench::Tap(*session, "StartGalleryButton", [&] { session->Frame(kDt); });
    session->Frame(kDt);

    state.PauseTiming();
    if (!opened || session->pieces().Count() != kPieces) state.SkipWithError("the gallery did not open on its pieces");
    session.reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  fs::remove_all(seeded);
}
BENCHMARK(BM_GalleryOpensWithAThousandPieces)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The window: the finale's press and every frame after it until the piece is committed and
// a second more; the counter is the longest frame's main-thread CPU.
void BM_LongestWindowFrameAroundTheFinalePicture(benchmark::State& state) {
  double longest = 0, finaleFrame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    std::unique_ptr<lb::DesktopApp> app = lb::bench::OpenOffscreenWindow(error);
    if (!app) {
      state.SkipWithError(error.c_str());
      return;
    }
    const fs::path dir = FreshDataFolder("gallery-bench-window");
    auto session = std::make_unique<lb::GameSession>(lb::bench::SessionIn(dir, *app));
    app->Attach(session->engine());
    session->StartAtGameScene();
    auto frame = [&] {
      session->Frame(kDt);
      glFinish();
      app->window().SwapBuffers();
    };
    for (int i = 0; i < 150; ++i) frame();
    lb::bench::Tap(*session, "StartButton", frame);
    lb::bench::Wait(1, frame);
    lb::LevelManager& level = *lb::LevelManager::instance;
    lb::SelectingFrame_Manager& frameStep = *level.selectingFrame_Manager;
    frameStep.instantiatedPrefab =
        session->engine().Instantiate(session->content().frameTemplates[1], frameStep.instantiteHolder.get());
    frameStep.selectedID = 1;
    for (int press = 0; press < 5; ++press) {
      level.OnNextButtonPressed();
      lb::bench::Wait(0.5f, frame);
    }
    state.ResumeTiming();

    double worst = 0;
    double start = ThreadCpuMs();
    level.OnNextButtonPressed();  // the finale
    frame();
    finaleFrame = ThreadCpuMs() - start;
    worst = finaleFrame;
    for (int i = 0; i < 90; ++i) {
      start = ThreadCpuMs();
      frame();
      worst = std::max(worst, ThreadCpuMs() - start);
    }
    longest = std::max(longest, worst);

    state.PauseTiming();
    if (session->pieces().Count() != 1) state.SkipWithError("the finale kept no piece");
    app->Detach();
    session.reset();
    app.reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["longest_frame_cpu_ms"] = longest;
  state.counters["finale_frame_cpu_ms"] = finaleFrame;
}
BENCHMARK(BM_LongestWindowFrameAroundTheFinalePicture)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace
