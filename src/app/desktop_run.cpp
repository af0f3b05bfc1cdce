/*
 * Plays one game session in a window, from command-line options to exit status. The session is
 * built on a worker thread while the main thread opens the window; the two are then joined and
 * attached, and the main thread runs the loop. A pass of the loop takes events, feeds the input
 * script, steps the session, copies out the screenshots that are due and swaps. Once the loop
 * ends, the screenshots are finished first, then the recorder stops, the window lets go of the
 * engine, and the report is written from the session, which is still alive.
 */
#include "app/desktop_run.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>

#include "app/frame_profile.h"
#include "app/start_timeline.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/openal_audio.h"
#include "app/recording.h"
#include "platform/headless/input_script.h"

namespace lb {

namespace {

// Game times are sums of float frame times: a frame meant to reach T may fall short by
// rounding.
constexpr double kTimeTolerance = 1e-6;

}  // namespace

std::optional<ScreenshotRequest> ParseScreenshotRequest(std::string_view text, std::string& error) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
    error = "a screenshot is TIME:PATH (game seconds, then the PNG file), not \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  const std::string_view number = text.substr(0, colon);
  double time = 0;
  // from_chars takes no leading space or plus sign and ignores the locale. It stops quietly at the
  // first character it cannot use, so the check on end is what refuses "2s". It does parse "inf"
  // and "nan", which isfinite then refuses.
  const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), time);
  if (fault != std::errc() || end != number.data() + number.size() || !std::isfinite(time) || time < 0) {
    error = "a screenshot's time must be a number of seconds >= 0, not \"" + std::string(number) + "\"";
    return std::nullopt;
  }
  return ScreenshotRequest{time, std::filesystem::path(std::string(text.substr(colon + 1)))};
}

int RunDesktop(const DesktopRunOptions& options) {
  std::optional<InputScript> script;
  if (options.script) {
    InputScriptResult loaded = InputScript::Load(*options.script);
    if (!loaded.script) {
      std::fprintf(stderr, "lustrabee: %s\n", loaded.error.c_str());
      return kExitBadInput;
    }
    script = std::move(loaded.script);
  }

  StartTimeline start(options.launched);
  start.Mark("options");
  // The session (the generated content, the data assets, the store) and the sound device
  // are made on a worker while this thread opens the window: neither needs the other, and
  // each takes about as long as the other. The screen size is the view's, given when the
  // window attaches.
  std::future<std::unique_ptr<GameSession>> building =
      std::async(std::launch::async, [sessionOptions = options.session] {
        auto made = std::make_unique<GameSession>(sessionOptions);
        // A session that failed left its constructor before its audio system was made, so there is
        // nothing to give a device to.
        if (made->ok()) made->audio().SetDevice(OpenDesktopAudioDevice());
        return made;
      });
  std::string error;
  std::unique_ptr<DesktopApp> desktop = DesktopApp::Open(options.window, error);
  if (!desktop) {
    std::fprintf(stderr,
                 "lustrabee: cannot open the game window: %s. Run with --headless to play without one, or set "
                 "SDL_VIDEODRIVER=offscreen to draw without a display.\n",
                 error.c_str());
    // Leaving here still waits for the worker, because the destructor of a future from std::async
    // blocks until its task has ended.
    return kExitBadInput;
  }
  start.Mark("window");

  // The worker has its own copy of the options. This one, with the view's size filled in, goes
  // into a recording's header.
  SessionOptions sessionOptions = options.session;
  const PixelRect view = desktop->window().view();
  sessionOptions.screenWidth = view.width;
  sessionOptions.screenHeight = view.height;
  // get() blocks until the worker is done. The session is declared after the window and so is
  // destroyed before it, which is why every way out after Attach calls Detach first.
  const std::unique_ptr<GameSession> built = building.get();
  GameSession& session = *built;
  if (!session.ok()) {
    std::fprintf(stderr, "lustrabee: %s\n", session.error().c_str());
    return kExitBadInput;
  }
  start.Mark("session");
  Engine& engine = session.engine();
  desktop->Attach(engine);

  std::vector<ScreenshotRequest> shots = options.screenshots;
  // Sorted by time, the requests can be served by one index that moves forward. Requests for the
  // same time keep the order they were given in.
  std::stable_sort(shots.begin(), shots.end(),
                   [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
  size_t nextShot = 0;
  nlohmann::json shotReport = nlohmann::json::array();

  std::unique_ptr<InputRecorder> recorder;
  if (options.record) {
    std::string recordError;
    // The header is taken before Start, while the store still holds what the session began with; a
    // replay restores that before its own first scene.
    recorder = InputRecorder::Create(
        *options.record, RecordingHeader(sessionOptions, kRecordedFrameTime, engine.store()), recordError);
    if (!recorder) {
      std::fprintf(stderr, "lustrabee: %s\n", recordError.c_str());
      desktop->Detach();
      return kExitBadInput;
    }
    recorder->Listen(engine.input(), engine.app());
    if (script)
      script->SetAnswerObserver(
          [&recorder](ScriptAction::Kind kind, const std::string& file) { recorder->Answer(kind, file); });
    session.gallery().SetWaitForLoads(true);
  }

  session.Start();
  start.Mark("splash");
  int status = kExitOk;
  const TargetResolver resolve = [&session](std::string_view name) { return session.ScreenPointOf(name); };
  FrameProfile profile(FrameProfile::Measures::frame);
  while (!engine.app().QuitRequested()) {
    // With seconds at 0.5, a time of 0.4999995 ends the run instead of adding one more frame.
    if (options.seconds && engine.time().time >= *options.seconds - kTimeTolerance) break;
    // Begun before the events are pumped, so that handling them is part of the frame's cost. A
    // frame left by a break is not counted, since samples are stored in EndFrame.
    if (options.profile) profile.BeginFrame();
    if (!desktop->PumpEvents()) break;
    const float measured = desktop->BeginFrame();
    const float dt = recorder ? kRecordedFrameTime : measured;
    if (script) {
      script->Feed(engine, dt, resolve);
      if (script->Failed()) {
        engine.log().Error(script->Error());
        status = kExitScriptFailed;
        break;
      }
    }
    session.Frame(dt);
    start.Mark("first frame");
    if (recorder) RecordFrame(*recorder, engine);
    // Read back before the swap: the back buffer holds the frame just drawn.
    for (; nextShot < shots.size() && shots[nextShot].time <= engine.time().time + kTimeTolerance; ++nextShot) {
      // One frame may serve several requests: with frames at 0.50 and 0.52, shots asked for at
      // 0.505 and 0.51 both get the later one. "t" is the time asked for, "at" the time of the
      // frame.
      shotReport.push_back(
          {{"t", shots[nextShot].time}, {"at", engine.time().time}, {"file", shots[nextShot].file.string()}});
      desktop->GrabFrameToFile(shots[nextShot].file);
    }
    desktop->EndFrame();
    if (!start.shown()) {
      start.FirstSwap(desktop->lastSwapDone());
      engine.log().Debug(start.LogLine());
      // Once the first frame is up, so that the start is not held up and each shot then
      // costs only its copies.
      if (nextShot < shots.size()) desktop->PrepareGrabs();
    }
    if (options.profile) {
      const GlRenderer::Stats& drawn = desktop->renderer().stats();
      profile.EndFrame(engine, drawn.drawCalls, drawn.textureUploads);
    }
  }
  for (; nextShot < shots.size(); ++nextShot)
    std::fprintf(stderr, "lustrabee: no screenshot at %g s: the run ended at %g s of game time\n", shots[nextShot].time,
                 engine.time().time);
  desktop->FinishGrabs();
  // Failures are logged before the report is built, so they appear among its errors. A script's
  // failure keeps its own status.
  for (const std::string& failure : desktop->screenshots().Finish()) {
    std::fprintf(stderr, "lustrabee: %s\n", failure.c_str());
    engine.log().Error(failure);
    if (status == kExitOk) status = kExitBadInput;
  }

  if (recorder) recorder->Stop();
  desktop->Detach();  // the session goes first; nothing may draw it after this

  if (options.report) {
    nlohmann::json report = session.Report();
    report["screenshots"] = shotReport;
    report["frames"] = engine.time().frameCount;
    if (options.profile) {
      report["profile"] = profile.Report();
      report["start"] = start.Report();
    }
    std::ofstream out(*options.report, std::ios::binary | std::ios::trunc);
    out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';  // as a headless run
    if (!out) {
      std::fprintf(stderr, "lustrabee: cannot write the report to %s\n", options.report->c_str());
      return kExitBadInput;
    }
  }
  return status;
}

}  // namespace lb
