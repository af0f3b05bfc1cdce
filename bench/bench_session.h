#pragma once
// Where a benchmark's game runs: a data folder of its own under the temp folder, the game's
// options for it, and the offscreen window a drawn benchmark shows it in.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/game_session.h"
#include "platform/desktop/desktop_app.h"

namespace lb::bench {

// The calling thread's CPU time in milliseconds: what a frame costs the main thread,
// whatever the other threads (the rasteriser's, the workers) do meanwhile.
inline double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A fresh, not yet made folder: its name carries the tag, the process and a count, so runs
// side by side never share one.
inline std::filesystem::path FreshFolder(std::string_view tag) {
  static int counter = 0;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("lustrabee-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter++));
  std::filesystem::remove_all(dir);
  return dir;
}

// The game on that data folder with the shipped assets, its log not echoed.
inline SessionOptions SessionIn(const std::filesystem::path& dir) {
  SessionOptions options;
  options.dataDir = dir;
  options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
  options.echoLog = false;
  return options;
}

// The same, sized to the window's view, for a game drawn into it.
inline SessionOptions SessionIn(const std::filesystem::path& dir, DesktopApp& app) {
  SessionOptions options = SessionIn(dir);
  options.screenWidth = app.window().view().width;
  options.screenHeight = app.window().view().height;
  return options;
}

// A phone-sized window on SDL's offscreen driver with sound mixed to nothing; empty, with
// the reason in error, when none can be had.
inline std::unique_ptr<DesktopApp> OpenOffscreenWindow(std::string& error, int width = 540, int height = 960) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  WindowOptions window;
  window.width = width;
  window.height = height;
  return DesktopApp::Open(window, error);
}

// True, with the benchmark skipped and the game's reason given, when the game did not start.
inline bool SkipUnlessStarted(benchmark::State& state, const GameSession& session) {
  if (session.ok()) return false;
  state.SkipWithError(session.error().c_str());
  return true;
}

}  // namespace lb::bench
