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
class ScreenshotWriter {
 public:
  ScreenshotWriter() = default;
  // Finishes every queued picture first.
  ~ScreenshotWriter();
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Queues the picture (rows bottom-up); returns at once.
  void Write(Texture picture, std::filesystem::path file);
  // Waits until everything queued so far is written. Returns one line per picture that
  // could not be written since the last call, naming the file and the reason.
  std::vector<std::string> Finish();
  int writtenCount() const;

 private:
  struct Job {
    Texture picture;
    std::filesystem::path file;
  };
  void Work();

  mutable std::mutex mutex;
  std::condition_variable wake, done;
  std::deque<Job> jobs;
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

  Window& window() { return *win; }
  GlRenderer& renderer() { return *gl; }
  ScreenshotWriter& screenshots() { return writer; }
  bool closed() const { return windowClosed; }
  // Whether the last frames were paced by the display's vertical blank.
  bool pacedByVsync() const { return win->swapInterval() > 0 && vsyncWorks; }

 private:
  using Clock = std::chrono::steady_clock;
  DesktopApp() = default;
  int DesiredFrameRate() const;
  void ChooseSwapInterval(int desired, int display);

  std::unique_ptr<Window> win;
  std::unique_ptr<GlRenderer> gl;
  ScreenshotWriter writer;
  Engine* engine = nullptr;
  std::vector<WindowEvent> events;
  bool windowClosed = false;
  bool pressInView = false;

  std::optional<Clock::time_point> lastFrameStart;
  Clock::time_point deadline{};
  bool haveDeadline = false;
  // Vertical-blank pacing is checked over the first frames: a swap that never waits
  // (virtual displays do that) leaves the pacing to the sleep.
  bool vsyncWorks = true;
  int vsyncProbeFrames = 0;
  Clock::duration vsyncProbeTime{};  // spent inside the swap while probing
};

}  // namespace lb
