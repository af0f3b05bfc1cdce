#pragma once
// The game in a window: `lustrabee` without --headless. The same session, input scripts
// and report as a headless run, with real frame times, the GL renderer, the mouse and the
// keyboard, and PNG screenshots of chosen moments.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_session.h"
#include "platform/desktop/window.h"

namespace lb {

// "T:PATH": the frame drawn at game time T seconds, written to PATH as PNG.
struct ScreenshotRequest {
  double time = 0;
  std::filesystem::path file;
};

// Nothing, with error set, for text that is not "T:PATH" with T a non-negative number.
std::optional<ScreenshotRequest> ParseScreenshotRequest(std::string_view text, std::string& error);

struct DesktopRunOptions {
  SessionOptions session;  // its screen size is replaced by the game view's
  WindowOptions window;
  std::optional<double> seconds;  // game time to run; until the window closes when not given
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> report;
  std::vector<ScreenshotRequest> screenshots;
  // Set: the session's input is written there as a script that a headless run replays.
  // The game then steps a fixed kRecordedFrameTime per frame and decodes a picked photo in
  // the frame it is asked for, as a headless run does, so the replay sees every event and
  // picture on the same frame.
  std::optional<std::filesystem::path> record;
  // Adds `profile` to the report: each whole frame in main-thread CPU time, allocations,
  // draw calls and texture uploads, by phase.
  bool profile = false;
  // When main began: the start's stages and its first swap are timed from here (the log's
  // "Start: first frame shown after ..." line, and `start` in a --profile report).
  std::chrono::steady_clock::time_point launched = std::chrono::steady_clock::now();
};

inline constexpr float kRecordedFrameTime = 1.0f / 60.0f;

// Opens the window and plays until the window closes, the game quits or the game time
// runs out; then writes the report. Exit statuses as for RunHeadless: kExitBadInput also
// when no window can be opened (the message says why and how to run without one).
// Screenshots are taken after drawing the first frame whose game time reaches theirs, and
// all are written before this returns; one that cannot be written is reported and makes
// the status kExitBadInput.
int RunDesktop(const DesktopRunOptions& options);

}  // namespace lb
