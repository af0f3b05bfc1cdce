#include "platform/desktop/desktop_app.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/native_gallery.h"
#include "platform/share_sheet.h"

namespace lb {

namespace {

// Frames over which a swap interval is checked to really wait for the display.
constexpr int kVsyncProbeFrames = 30;
// A swap that waits for the display blocks for a good part of a period on average (the
// frames here are short); one that blocks less than this fraction does not wait.
constexpr double kVsyncBlockedFraction = 0.15;

}  // namespace

ScreenshotWriter::~ScreenshotWriter() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
}

void ScreenshotWriter::Write(Texture picture, std::filesystem::path file) {
  {
    std::lock_guard lock(mutex);
    jobs.push_back({std::move(picture), std::move(file)});
    ++inFlight;
    if (!worker.joinable()) worker = std::thread([this] { Work(); });
  }
  wake.notify_one();
}

std::vector<std::string> ScreenshotWriter::Finish() {
  std::unique_lock lock(mutex);
  done.wait(lock, [this] { return inFlight == 0; });
  std::vector<std::string> out;
  out.swap(failures);
  return out;
}

int ScreenshotWriter::writtenCount() const {
  std::lock_guard lock(mutex);
  return written;
}

void ScreenshotWriter::Work() {
  // The worker's own log: the engine's log belongs to the main thread.
  Log log;
  log.SetEcho(false);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stopping || !jobs.empty(); });
      if (jobs.empty()) return;  // stopping, and nothing left to write
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    const std::vector<std::uint8_t> png = EncodePng(job.picture);
    log.Clear();
    bool ok = !png.empty();
    if (ok) ok = WriteBytesAtomically(job.file, png, log);
    std::string failure;
    if (!ok) {
      const std::vector<std::string> errors = log.ErrorLines();
      failure =
          errors.empty() ? "cannot encode the screenshot " + job.file.string() + " (empty picture)" : errors.back();
    }
    {
      std::lock_guard lock(mutex);
      if (ok)
        ++written;
      else
        failures.push_back(std::move(failure));
      --inFlight;
    }
    done.notify_all();
  }
}

std::unique_ptr<DesktopApp> DesktopApp::Open(const WindowOptions& options, std::string& error) {
  std::unique_ptr<DesktopApp> app(new DesktopApp());
  app->win = Window::Open(options, error);
  if (!app->win) return nullptr;
  RendererOptions rendererOptions;
  rendererOptions.gles = app->win->gles();
  app->gl = std::make_unique<GlRenderer>(rendererOptions);
  return app;
}

DesktopApp::~DesktopApp() {
  Detach();
  writer.Finish();
  // The renderer's GL objects go while the window's context still exists.
  gl.reset();
  win.reset();
}

void DesktopApp::Attach(Engine& target) {
  Detach();
  engine = &target;
  AppServices& app = engine->app();
  app.SetPlatform("desktop");
  app.SetDisplayRefreshRate(win->displayRefreshRate());
  const PixelRect view = win->view();
  if (view.width > 0 && view.height > 0) app.SetScreenSize(view.width, view.height);
  engine->onRender = [this] { gl->Render(*engine, win->view(), win->drawableWidth(), win->drawableHeight()); };
  // Sharing reads back the frame just drawn; there is no system share sheet to open here.
  ScreenCapture::Install(*engine, [this](Texture& out) { gl->ReadFrame(out); });
  if (ShareSheet* sheet = ShareSheet::Of(*engine)) sheet->SetDesktop(true);
  // Frames here take real time: a picked photo arrives when its decode is done, not on a
  // fixed frame that would wait for it.
  if (NativeGallery* gallery = NativeGallery::Of(*engine)) gallery->SetWaitForLoads(false);
  engine->log().Debug("Desktop: OpenGL " + win->Description());
}

void DesktopApp::Detach() {
  if (!engine) return;
  engine->onRender = nullptr;
  ScreenCapture::Remove(*engine);
  engine = nullptr;
}

Vector2 DesktopApp::ToView(Vector2 drawablePoint) const {
  const PixelRect view = win->view();
  return drawablePoint - Vector2(static_cast<float>(view.x), static_cast<float>(view.y));
}

bool DesktopApp::PumpEvents() {
  events.clear();
  win->PollEvents(events);
  const PixelRect view = win->view();
  const Vector2 viewSize(static_cast<float>(view.width), static_cast<float>(view.height));
  for (const WindowEvent& event : events) {
    const Vector2 at = ToView(event.position);
    const bool inside = at.x >= 0 && at.y >= 0 && at.x <= viewSize.x && at.y <= viewSize.y;
    const Vector2 clamped = glm::clamp(at, Vector2(0.0f), viewSize);
    switch (event.kind) {
      case WindowEvent::Kind::pointerDown:
        pressInView = inside;
        if (inside && engine) engine->input().PointerDown(at);
        break;
      case WindowEvent::Kind::pointerMove:
        if (pressInView && engine) engine->input().PointerMove(clamped);
        break;
      case WindowEvent::Kind::pointerUp:
        if (pressInView && engine) engine->input().PointerUp(clamped);
        pressInView = false;
        break;
      case WindowEvent::Kind::back:
        if (engine) engine->input().PressBack();
        break;
      case WindowEvent::Kind::quit: windowClosed = true; break;
      case WindowEvent::Kind::resized:
        // A minimised window has no view; the game keeps its last screen size meanwhile.
        if (engine && view.width > 0 && view.height > 0) {
          engine->app().SetScreenSize(view.width, view.height);
          // The window may have moved to another display.
          engine->app().SetDisplayRefreshRate(win->displayRefreshRate());
        }
        break;
    }
  }
  return !windowClosed;
}

int DesktopApp::DesiredFrameRate() const {
  const int display = engine ? engine->app().refreshRate() : 60;
  const int target = engine ? engine->app().targetFrameRate() : -1;
  return target > 0 ? target : display;
}

float DesktopApp::BeginFrame() {
  const Clock::time_point now = Clock::now();
  float seconds = 1.0f / static_cast<float>(std::max(1, DesiredFrameRate()));
  if (lastFrameStart) seconds = std::chrono::duration<float>(now - *lastFrameStart).count();
  lastFrameStart = now;
  return seconds;
}

void DesktopApp::ChooseSwapInterval(int desired, int display) {
  // Wait for every n-th blank when the target divides the display's rate; otherwise no
  // waiting at the swap, and the sleep below keeps the rate.
  int interval = 0;
  if (vsyncWorks && desired > 0 && display > 0) {
    if (desired >= display)
      interval = 1;
    else if (display % desired == 0)
      interval = display / desired;
  }
  if (interval != win->swapInterval() && !win->SetSwapInterval(interval)) {
    if (interval > 0) vsyncWorks = false;
    win->SetSwapInterval(0);
  }
}

void DesktopApp::EndFrame() {
  const int display = engine ? engine->app().refreshRate() : 60;
  const int desired = std::max(1, DesiredFrameRate());
  ChooseSwapInterval(desired, display);
  const Clock::time_point swapStart = Clock::now();
  win->SwapBuffers();
  const Clock::time_point now = Clock::now();

  // While the probe runs the loop also sleeps, so a swap that does not wait cannot run
  // away meanwhile; a swap that does wait spends a good part of each frame blocked.
  const bool probing = win->swapInterval() > 0 && vsyncWorks && vsyncProbeFrames < kVsyncProbeFrames;
  if (probing) {
    vsyncProbeTime += now - swapStart;
    if (++vsyncProbeFrames == kVsyncProbeFrames) {
      const double average = std::chrono::duration<double>(vsyncProbeTime).count() / kVsyncProbeFrames;
      const double period = static_cast<double>(win->swapInterval()) / display;
      if (average < period * kVsyncBlockedFraction) {
        vsyncWorks = false;
        win->SetSwapInterval(0);
      }
    }
  }
  if (pacedByVsync() && !probing) {
    haveDeadline = false;
    return;
  }

  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / desired));
  // Deadlines follow each other a period apart, so the rate does not drift; after a long
  // frame the schedule starts again instead of rushing to catch up.
  deadline = haveDeadline ? deadline + period : lastFrameStart.value_or(now) + period;
  if (deadline < now - period) deadline = now;
  haveDeadline = true;
  std::this_thread::sleep_until(deadline);
}

}  // namespace lb
