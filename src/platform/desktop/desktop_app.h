#pragma once
// The desktop backend around one engine: the window and its GL renderer, the mouse as
// the finger and Escape as the back key, the frame clock and pacing, and screenshots
// written on a worker thread.
//
// A frame of the desktop loop, in order:
//   PumpEvents()   the window's events since the last frame go into the engine's input
//   BeginFrame()   how long the last frame took, for Engine::Step
//   engine.Step()  the game's frame; its render hook draws into the back buffer
//   EndFrame()     shows the frame, then waits as the target frame rate asks
//
// Pacing: the frame rate is the engine's targetFrameRate (-1: the display's rate). When
// that is the display's rate or divides it, the swap waits for the display's vertical
// blank; otherwise, or when the driver ignores the swap interval (a virtual display),
// the loop sleeps to the target on a steady clock.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/gl_renderer.h"
#include "platform/desktop/window.h"
#include "platform/texture.h"

namespace lb {

class Engine;

// Encodes pictures as PNG and writes them (atomically) on one worker thread, in order.
// It also copies pictures out of memory the renderer has mapped (a frame read back without
// a stall), making them opaque on the way, so the main thread pays for neither.
class ScreenshotWriter {
 public:
  using Ticket = std::uint64_t;

  ScreenshotWriter() = default;
  // Finishes every queued picture first.
  ~ScreenshotWriter();
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Queues the picture (rows bottom-up); returns at once.
  void Write(Texture picture, std::filesystem::path file);
  // Queues a copy of width x height pixels (rows bottom-up) with every alpha set to 255;
  // with a file, the copy is then written as Write writes. The pixels must stay readable
  // until Copied says they may go.
  Ticket Copy(const Color32* pixels, int width, int height, std::optional<std::filesystem::path> file);
  // Whether that copy is done; a copy without a file is then moved into out, once.
  bool Copied(Ticket ticket, Texture* out = nullptr);
  // Blocks until that copy is done.
  void WaitForCopy(Ticket ticket);
  // Waits until everything queued so far is written. Returns one line per picture that
  // could not be written since the last call, naming the file and the reason.
  std::vector<std::string> Finish();
  int writtenCount() const;

 private:
  struct Job {
    Texture picture;
    std::optional<std::filesystem::path> file;
    const Color32* source = nullptr;  // a copy's pixels, the picture's size
    Ticket ticket = 0;
  };
  void Work();

  mutable std::mutex mutex;
  std::condition_variable wake, done;
  std::deque<Job> jobs;
  std::map<Ticket, Texture> copied;  // copies done, until asked about
  Ticket lastTicket = 0;
  // The copy buffer, kept between screenshots so each does not take 8 MB afresh.
  std::vector<Color32> spare;
  std::vector<std::string> failures;
  int inFlight = 0;  // queued or being written
  int written = 0;
  bool stopping = false;
  std::thread worker;
};

class DesktopApp {
 public:
  // Opens the window and its renderer. Null when no window can be opened (no display, no
  // GL 3.3 core or ES 3.0 context); error then says why in one line.
  static std::unique_ptr<DesktopApp> Open(const WindowOptions& options, std::string& error);
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Binds an engine: platform "desktop", the display's refresh rate, the screen size (the
  // game view's), and drawing from its render hook. Detach (or destroying this) unbinds.
  void Attach(Engine& engine);
  void Detach();

  // Feeds the window's events into the engine's input: the left button is one touch (a
  // press in the bars outside the game view is ignored; a held finger dragged out stays
  // on the view's edge), Escape is the back key; a resized window gives the engine its new
  // screen size. False once the window was closed.
  bool PumpEvents();
  // Real seconds since the previous call, on a steady clock; one frame of the target rate
  // the first time.
  float BeginFrame();
  // Shows the drawn frame and paces the loop.
  void EndFrame();

  // Where a point of the drawable (pixels, origin bottom left) lies in the game view.
  Vector2 ToView(Vector2 drawablePoint) const;

  // The frame just drawn (after the engine's step, before EndFrame), taken without
  // stalling the frame: it is read back into a pixel-pack buffer, copied out and made
  // opaque on the screenshot worker, and `done` hears it on the main thread from a later
  // PumpEvents. With every read-back buffer busy, the frame is read back at once instead.
  // A frame that cannot be read back (a driver that cannot map the buffer) comes as an
  // empty picture. The engine's ScreenCapture is this grab.
  void GrabFrame(std::function<void(Texture)> done);
  // The same, and the worker writes the picture to file as PNG (screenshots().Finish()
  // reports a failure).
  void GrabFrameToFile(std::filesystem::path file);
  size_t grabsPending() const { return grabs.size(); }
  // Readies the grabs for the view just drawn (GlRenderer::PrepareFrameReads), once for a
  // view's size, where a long frame does not show: the game's splash asks for it through
  // ScreenCapture::Prepare, and without it the first grab pays for it. Waits for nothing
  // already grabbed.
  void PrepareGrabs();
  // Waits for every grab, hands the pictures over and frees the buffers.
  void FinishGrabs();

  Window& window() { return *win; }
  GlRenderer& renderer() { return *gl; }
  ScreenshotWriter& screenshots() { return writer; }
  bool closed() const { return windowClosed; }
  // When the last swap returned (before any pacing sleep): the frame was on its way to the
  // screen then.
  std::chrono::steady_clock::time_point lastSwapDone() const { return swapDone; }
  // Whether the last frames were paced by the display's vertical blank.
  bool pacedByVsync() const { return win->swapInterval() > 0 && vsyncWorks; }

 private:
  using Clock = std::chrono::steady_clock;
  DesktopApp() = default;
  int DesiredFrameRate() const;
  void ChooseSwapInterval(int desired, int display);

  struct Grab {
    int read = 0;
    std::optional<ScreenshotWriter::Ticket> copy;  // set once the worker has the pixels
    std::function<void(Texture)> done;
    std::optional<std::filesystem::path> file;
  };
  void StartGrab(Grab grab);
  void PollGrabs(bool wait);

  std::unique_ptr<Window> win;
  std::unique_ptr<GlRenderer> gl;
  ScreenshotWriter writer;
  std::vector<Grab> grabs;  // in the order asked
  Engine* engine = nullptr;
  std::vector<WindowEvent> events;
  bool windowClosed = false;
  bool pressInView = false;

  std::optional<Clock::time_point> lastFrameStart;
  Clock::time_point swapDone{};
  Clock::time_point deadline{};
  bool haveDeadline = false;
  // Vertical-blank pacing is checked over the first frames: a swap that never waits
  // (virtual displays do that) leaves the pacing to the sleep.
  bool vsyncWorks = true;
  int vsyncProbeFrames = 0;
  Clock::duration vsyncProbeTime{};  // spent inside the swap while probing
};

}  // namespace lb
