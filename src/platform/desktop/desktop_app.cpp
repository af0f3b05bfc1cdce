#include "platform/desktop/desktop_app.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/native_gallery.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"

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

ScreenshotWriter::Ticket ScreenshotWriter::Copy(const Color32* pixels, int width, int height,
                                                std::optional<std::filesystem::path> file) {
  Ticket ticket = 0;
  {
    std::lock_guard lock(mutex);
    ticket = ++lastTicket;
    Job job;
    job.picture.width = width;
    job.picture.height = height;
    job.file = std::move(file);
    job.source = pixels;
    job.ticket = ticket;
    jobs.push_back(std::move(job));
    ++inFlight;
    if (!worker.joinable()) worker = std::thread([this] { Work(); });
  }
  wake.notify_one();
  return ticket;
}

bool ScreenshotWriter::Copied(Ticket ticket, Texture* out) {
  std::lock_guard lock(mutex);
  const auto it = copied.find(ticket);
  if (it == copied.end()) return false;
  if (out) *out = std::move(it->second);
  copied.erase(it);
  return true;
}

void ScreenshotWriter::WaitForCopy(Ticket ticket) {
  std::unique_lock lock(mutex);
  done.wait(lock, [this, ticket] { return copied.contains(ticket); });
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
      if (job.source) job.picture.pixels.swap(spare);
    }
    if (job.source) {
      // Out of the mapped buffer in one pass, opaque whatever the framebuffer kept in its
      // alpha channel; then the buffer may go back to the renderer.
      const size_t count = static_cast<size_t>(job.picture.width) * static_cast<size_t>(job.picture.height);
      job.picture.pixels.resize(count);
      Color32* to = job.picture.pixels.data();
      for (size_t i = 0; i < count; ++i) to[i] = {job.source[i].r, job.source[i].g, job.source[i].b, 255};
      ++job.picture.version;
      std::lock_guard lock(mutex);
      if (job.file) {
        copied.emplace(job.ticket, Texture());
      } else {
        copied.emplace(job.ticket, std::move(job.picture));
        --inFlight;
      }
    }
    if (job.source) done.notify_all();
    if (job.source && !job.file) continue;
    const std::vector<std::uint8_t> png = EncodePng(job.picture);
    log.Clear();
    bool ok = !png.empty();
    if (ok) ok = WriteBytesAtomically(*job.file, png, log);
    std::string failure;
    if (!ok) {
      const std::vector<std::string> errors = log.ErrorLines();
      failure =
          errors.empty() ? "cannot encode the screenshot " + job.file->string() + " (empty picture)" : errors.back();
    }
    {
      std::lock_guard lock(mutex);
      // The copy buffer is kept for the next screenshot.
      if (job.source && spare.capacity() < job.picture.pixels.capacity()) spare.swap(job.picture.pixels);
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
  // The font is baked while the window opens, for the view a window of the asked size has
  // when its drawable is as large (a high-density display's is not: the first frame then
  // bakes for its own scale).
  const PixelRect expected = FittedView(options.width, options.height);
  GlRenderer::FontBakedAhead font = GlRenderer::BakeFontAhead(
      std::min(static_cast<float>(expected.width) / Canvas::kReferenceWidth,
               static_cast<float>(expected.height) / Canvas::kReferenceHeight));
  app->win = Window::Open(options, error);
  if (!app->win) return nullptr;
  RendererOptions rendererOptions;
  rendererOptions.gles = app->win->gles();
  app->gl = std::make_unique<GlRenderer>(rendererOptions);
  app->gl->TakeFontBakedAhead(std::move(font));
  return app;
}

DesktopApp::~DesktopApp() {
  Detach();
  FinishGrabs();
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
  // The game's captures take the frame just drawn as a screenshot does, without a stall;
  // there is no system share sheet to open here.
  ScreenCapture::InstallGrabber(
      *engine, [this](ScreenCapture::Delivery deliver) { GrabFrame(std::move(deliver)); }, [this] { PrepareGrabs(); });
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

void DesktopApp::GrabFrame(std::function<void(Texture)> done) {
  Grab grab;
  grab.done = std::move(done);
  StartGrab(std::move(grab));
}

void DesktopApp::GrabFrameToFile(std::filesystem::path file) {
  Grab grab;
  grab.file = std::move(file);
  StartGrab(std::move(grab));
}

void DesktopApp::StartGrab(Grab grab) {
  const std::optional<int> read = gl->StartFrameRead();
  if (!read) {
    // Every buffer is busy (or nothing was drawn): read back now, as before there were any.
    Texture frame;
    gl->ReadFrame(frame);
    if (grab.file)
      writer.Write(std::move(frame), std::move(*grab.file));
    else if (grab.done)
      grab.done(std::move(frame));
    return;
  }
  grab.read = *read;
  grabs.push_back(std::move(grab));
}

void DesktopApp::PollGrabs(bool wait) {
  for (size_t i = 0; i < grabs.size();) {
    Grab& grab = grabs[i];
    if (!grab.copy) {
      const std::optional<GlRenderer::MappedFrame> mapped = gl->MapFrameRead(grab.read, wait);
      if (!mapped && !gl->FrameReadUnderWay(grab.read)) {
        // The driver could not map the buffer: nothing will come, and whoever waits is told.
        std::function<void(Texture)> done = std::move(grab.done);
        if (grab.file && engine)
          engine->log().Error("Screenshot not taken: the frame could not be read back " + grab.file->string());
        grabs.erase(grabs.begin() + static_cast<std::ptrdiff_t>(i));
        if (done) done(Texture());
        continue;
      }
      if (!mapped) {
        ++i;
        continue;
      }
      grab.copy = writer.Copy(mapped->pixels, mapped->width, mapped->height, grab.file);
    }
    Texture picture;
    if (wait) writer.WaitForCopy(*grab.copy);
    if (!writer.Copied(*grab.copy, grab.file ? nullptr : &picture)) {
      ++i;
      continue;
    }
    gl->ReleaseFrameRead(grab.read);
    std::function<void(Texture)> done = std::move(grab.done);
    grabs.erase(grabs.begin() + static_cast<std::ptrdiff_t>(i));
    if (done) done(std::move(picture));
  }
}

void DesktopApp::PrepareGrabs() {
  if (grabs.empty()) gl->PrepareFrameReads();
}

void DesktopApp::FinishGrabs() {
  while (!grabs.empty()) PollGrabs(true);
}

bool DesktopApp::PumpEvents() {
  if (!grabs.empty()) PollGrabs(false);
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
  swapDone = now;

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
