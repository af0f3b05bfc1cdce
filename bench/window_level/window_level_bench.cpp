// What a whole played level costs in the window, screen by screen: the committed
// whole-level script played in the real window (SDL's offscreen driver, so Mesa's software
// renderer here) at a fixed 1/60 s of game time per frame, each frame timed on the main
// thread's CPU clock and on the wall clock from the script's feed to the swap, with the
// renderer's draw calls.
//
//   lustrabee_window_bench [--window WxH] [--script FILE] [--seconds S] [--json FILE]
//                          [--anti-aliasing on|off] [--detail]
//
// The level played is the second of day 1 (a headless run of the same script plays the
// first into a fresh data folder), so the win panel leads to the day's prize panel. Frames
// are not paced: the wall time is the frame's own work (game, drawing and the software
// rasteriser's threads, which the swap waits for), never a wait for the display. The table
// gives, per screen: frames, median and 90th percentile of main-thread CPU and wall time per
// frame, and the most draw calls in one frame. Shadows are always on; anti-aliasing (the
// settings switch) is on unless --anti-aliasing off, to measure what it costs. --detail adds
// to each frame listed over the budget where its time went: the drawing's share of it and the
// renderer's counts (draw calls, uploads, cameras drawn into textures).

#include <epoxy/gl.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/allocation_counter.h"
#include "app/frame_profile.h"
#include "app/game_session.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/openal_audio.h"
#include "platform/image.h"
#include "platform/headless/input_script.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr double kLevelOneSeconds = 40;  // the script's level and its reward, headless

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The screen a frame showed, as a player would name it: the splash until the game scene is
// loaded and its first frames, drawn under the splash, are over.
std::string ScreenOf(const lb::Engine& engine) {
  const lb::UIManager* ui = lb::UIManager::instance.get();
  const lb::LevelManager* level = lb::LevelManager::instance.get();
  if (!ui || !level || lb::SplashShows(engine)) return "splash";
  if (ui->winPanel && ui->winPanel->gameObject().activeInHierarchy()) {
    const lb::WinPanel& panel = *ui->winPanel;
    return panel.prizePanel && panel.prizePanel->activeInHierarchy() ? "prize panel" : "win panel";
  }
  if (ui->startGameHolder && ui->startGameHolder->activeInHierarchy()) return "start screen";
  switch (level->currentStep) {
    case lb::GameSteps::selectingRing: return "frame";
    case lb::GameSteps::puttingResin: return "pour";
    case lb::GameSteps::coloringResin: return "colour";
    case lb::GameSteps::puttingDecorations: return "decorations";
    case lb::GameSteps::glitterPutting: return "glitter";
    case lb::GameSteps::uvPart: return "cure";
    case lb::GameSteps::pickImage: return "photo";
    case lb::GameSteps::neaclesHolder: return "finale";
  }
  return "other";
}

struct Screen {
  int order = 0;  // first seen
  std::vector<double> cpu, wall;
  int maxDrawCalls = 0;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[at];
}

// The script played into the data folder without a window, as the level before.
bool PlayLevelOneHeadless(const std::filesystem::path& data, const std::filesystem::path& scriptFile) {
  lb::InputScriptResult loaded = lb::InputScript::Load(scriptFile);
  if (!loaded.script) {
    std::fprintf(stderr, "window bench: %s\n", loaded.error.c_str());
    return false;
  }
  lb::SessionOptions options;
  options.dataDir = data;
  options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
  options.echoLog = false;
  lb::GameSession session(options);
  if (!session.ok()) {
    std::fprintf(stderr, "window bench: %s\n", session.error().c_str());
    return false;
  }
  session.Start();
  const lb::TargetResolver resolve = [&session](std::string_view name) { return session.ScreenPointOf(name); };
  while (session.engine().time().time < kLevelOneSeconds) {
    loaded.script->Feed(session.engine(), kDt, resolve);
    if (loaded.script->Failed()) {
      std::fprintf(stderr, "window bench: level 1: %s\n", loaded.script->Error().c_str());
      return false;
    }
    session.Frame(kDt);
  }
  return true;
}

// A phone's gallery stand-in: count photos of 1200 x 900, each its own colours, so every
// thumbnail and the picked photo are decoded for real.
bool MakeGallery(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    lb::Texture photo(1200, 900);
    for (int y = 0; y < photo.height; ++y)
      for (int x = 0; x < photo.width; ++x)
        photo.At(x, y) = {static_cast<std::uint8_t>(x * 255 / photo.width), static_cast<std::uint8_t>(y * 255 / photo.height),
                          static_cast<std::uint8_t>(i * 37), 255};
    char name[32];
    std::snprintf(name, sizeof name, "photo_%02d.png", i);
    const std::vector<std::uint8_t> png = lb::EncodePng(photo);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) return false;
  }
  return true;
}

// A frame over the budget after the splash, as the summary lists it.
struct SlowFrame {
  std::int64_t frame;
  std::string screen;
  double cpu;
  std::uint64_t allocations;
  double renderCpu;  // of cpu, the renderer's
  lb::GlRenderer::Stats stats;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Per-screen frame cost of a whole played level in the window"};
  std::string windowSize = "540x960";
  std::string scriptFile = std::string(LUSTRABEE_SOURCE_DIR) + "/tests/scripts/whole_level.json";
  double seconds = 39;
  std::string jsonFile;
  cli.add_option("--window", windowSize, "window size WxH");
  cli.add_option("--script", scriptFile, "the input script to play");
  cli.add_option("--seconds", seconds, "game time to play");
  cli.add_option("--json", jsonFile, "also write the figures as JSON");
  // As a phone plays it: a gallery to pick from, sound through the device, the network on
  // (with no server to reach, the time requests fail and back off as they would offline).
  int galleryPictures = 0;
  bool soundAndNetwork = false;
  double budgetMs = 8.3;
  std::string levelOneScript = std::string(LUSTRABEE_SOURCE_DIR) + "/tests/scripts/whole_level.json";
  cli.add_option("--level-one-script", levelOneScript, "the script of the level played headless first");
  cli.add_option("--gallery-pictures", galleryPictures, "photos in a fake gallery the picker shows (0: none)")
      ->check(CLI::Range(0, 1000));
  cli.add_flag("--sound-and-network", soundAndNetwork, "open the sound device and let the game reach the network");
  cli.add_option("--budget", budgetMs, "main-thread CPU per frame; the frames over it after the splash are listed");
  std::string antiAliasing = "on";
  cli.add_option("--anti-aliasing", antiAliasing, "multisampled frames, as the settings switch sets them")
      ->check(CLI::IsMember({"on", "off"}));
  bool detail = false;
  cli.add_flag("--detail", detail, "say where each frame over the budget went: drawing, uploads, render targets");
  CLI11_PARSE(cli, argc, argv);

  lb::WindowOptions window;
  if (std::sscanf(windowSize.c_str(), "%dx%d", &window.width, &window.height) != 2 || window.width <= 0 ||
      window.height <= 0) {
    std::fprintf(stderr, "window bench: --window takes WxH, not %s\n", windowSize.c_str());
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);

  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("lustrabee-window-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{data};
  if (!PlayLevelOneHeadless(data, levelOneScript)) return 1;

  lb::InputScriptResult loaded = lb::InputScript::Load(scriptFile);
  if (!loaded.script) return 2;
  std::string error;
  std::unique_ptr<lb::DesktopApp> app = lb::DesktopApp::Open(window, error);
  if (!app) {
    std::fprintf(stderr, "window bench: no window: %s\n", error.c_str());
    return 1;
  }
  lb::SessionOptions options;
  options.dataDir = data;
  options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
  options.echoLog = false;
  options.screenWidth = app->window().view().width;
  options.screenHeight = app->window().view().height;
  if (galleryPictures > 0) {
    const std::filesystem::path gallery = data / "gallery";
    if (!MakeGallery(gallery, galleryPictures)) {
      std::fprintf(stderr, "window bench: cannot write the gallery's photos in %s\n", gallery.c_str());
      return 1;
    }
    options.gallery.pictureFolder = gallery;
    options.gallery.cameraAvailable = false;
  }
  options.network = soundAndNetwork;
  auto session = std::make_unique<lb::GameSession>(options);
  if (!session->ok()) {
    std::fprintf(stderr, "window bench: %s\n", session->error().c_str());
    return 1;
  }
  if (soundAndNetwork) session->audio().SetDevice(lb::OpenDesktopAudioDevice());
  app->Attach(session->engine());
  // The drawing's own share of each frame's CPU time, wrapped round the renderer's call.
  double renderCpu = 0;
  {
    std::function<void()> draw = std::move(session->engine().onRender);
    session->engine().onRender = [draw = std::move(draw), &renderCpu] {
      const double start = ThreadCpuMs();
      draw();
      renderCpu += ThreadCpuMs() - start;
    };
  }
  session->Start();
  session->engine().app().SetAntiAliasing(antiAliasing == "on");
  const lb::TargetResolver resolve = [&session](std::string_view name) { return session->ScreenPointOf(name); };

  std::map<std::string, Screen> screens;
  std::vector<SlowFrame> slow, behindSplash;
  int level = 0;
  while (session->engine().time().time < seconds) {
    app->PumpEvents();
    const std::uint64_t allocations0 = lb::AllocationsOnThisThread();
    const double cpu0 = ThreadCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    renderCpu = 0;
    loaded.script->Feed(session->engine(), kDt, resolve);
    if (loaded.script->Failed()) {
      std::fprintf(stderr, "window bench: %s\n", loaded.script->Error().c_str());
      app->Detach();
      return 1;
    }
    session->Frame(kDt);
    glFinish();
    app->window().SwapBuffers();
    const double cpu = ThreadCpuMs() - cpu0;
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    const std::uint64_t allocations = lb::AllocationsOnThisThread() - allocations0;
    const std::string name = ScreenOf(session->engine());
    if (cpu > budgetMs) {
      // The splash's own frames, and behind it the game scene's build and first frames, are
      // the budget's one exception: listed apart, so the cost of the load stays in sight.
      SlowFrame frame{session->engine().time().frameCount, name, cpu, allocations, renderCpu, app->renderer().stats()};
      (name == "splash" ? behindSplash : slow).push_back(std::move(frame));
    }
    if (name == "start screen")
      if (const lb::GameManager* game = lb::GameManager::instance.get()) level = game->GetCurrentLevel();
    Screen& screen = screens[name];
    if (screen.cpu.empty()) screen.order = static_cast<int>(screens.size());
    screen.cpu.push_back(cpu);
    screen.wall.push_back(wall);
    screen.maxDrawCalls = std::max(screen.maxDrawCalls, app->renderer().stats().drawCalls);
  }
  app->Detach();

  std::vector<std::pair<std::string, const Screen*>> ordered;
  for (const auto& [name, screen] : screens) ordered.emplace_back(name, &screen);
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
  std::printf("window %s, level %d, %s, %g s of game time at 1/60 s per frame, anti-aliasing %s (%d samples)\n",
              windowSize.c_str(), level, std::filesystem::path(scriptFile).filename().c_str(), seconds,
              antiAliasing.c_str(), app->renderer().frameSamples());
  std::printf("%-14s %7s %14s %14s %14s %14s %11s\n", "screen", "frames", "cpu median ms", "cpu p90 ms",
              "wall median ms", "wall p90 ms", "draw calls");
  nlohmann::json report = nlohmann::json::array();
  for (const auto& [name, screen] : ordered) {
    const double cpuMedian = Percentile(screen->cpu, 0.5), wallMedian = Percentile(screen->wall, 0.5);
    const double cpuP90 = Percentile(screen->cpu, 0.9), wallP90 = Percentile(screen->wall, 0.9);
    std::printf("%-14s %7zu %14.2f %14.2f %14.2f %14.2f %11d\n", name.c_str(), screen->cpu.size(), cpuMedian, cpuP90,
                wallMedian, wallP90, screen->maxDrawCalls);
    report.push_back({{"screen", name},
                      {"frames", screen->cpu.size()},
                      {"cpuMedianMs", cpuMedian},
                      {"cpuP90Ms", cpuP90},
                      {"wallMedianMs", wallMedian},
                      {"wallP90Ms", wallP90},
                      {"maxDrawCalls", screen->maxDrawCalls}});
  }
  std::printf("frames over %.1f ms of main-thread CPU after the splash: %zu\n", budgetMs, slow.size());
  const auto printDetail = [detail](const SlowFrame& frame) {
    if (!detail) return;
    const lb::GlRenderer::Stats& s = frame.stats;
    std::printf("      drawing %.2f ms; %d draw calls, %d texture and %d mesh uploads, %d static merges, "
                "%d cameras into textures (%.2f ms)\n",
                frame.renderCpu, s.drawCalls, s.textureUploads, s.meshUploads, s.staticMerges, s.targetRenders,
                s.targetMilliseconds);
  };
  for (const SlowFrame& frame : slow) {
    std::printf("  frame %lld (%s): %.2f ms, %llu allocations\n", static_cast<long long>(frame.frame),
                frame.screen.c_str(), frame.cpu, static_cast<unsigned long long>(frame.allocations));
    printDetail(frame);
  }
  std::printf("frames of the splash over %.1f ms (the game scene built and started behind it): %zu\n", budgetMs,
              behindSplash.size());
  for (const SlowFrame& frame : behindSplash) {
    std::printf("  frame %lld: %.2f ms, %llu allocations\n", static_cast<long long>(frame.frame), frame.cpu,
                static_cast<unsigned long long>(frame.allocations));
    printDetail(frame);
  }
  if (!jsonFile.empty()) std::ofstream(jsonFile) << report.dump(2) << '\n';
  return 0;
}
