#pragma once
// Sharing a picture out of the game: the screen capture that reads back the frame just
// drawn, and the phone's share sheet that hands a file with a subject and a text to
// another app.
//
// Screen capture. Only a backend that draws has a frame to read, so the desktop installs a
// capture when it attaches to an engine and removes it when it detaches; the headless
// backend installs none, and the game then goes without the picture (it never makes up a
// fake one). The capture is opaque RGB: alpha reads 255 everywhere.
//
// A capture is asked for at the end of a frame, once that frame is drawn, and answers in a
// PendingCapture that its asker holds (a local of the routine that waits for it). Reading a
// frame back at once would stop the main thread until the GPU (on a software renderer, the
// rasteriser's threads) is done with it, and encoding a PNG takes tens of milliseconds; so
// the backend hands the frame over on a later frame, and the engine's capture worker makes
// it opaque, cuts the area asked for, and encodes and writes the file. A backend that reads
// at once (the tests' captures) goes the same way: only the arrival is sooner, and a look
// at its PendingCapture waits for the worker, so a run of fixed frames sees the answer on
// the frame it asks.
//
// Whoever lets go of a PendingCapture (a routine stopped, a panel closed, the scene
// unloaded) drops the capture: a frame that arrives for it later is thrown away and its
// file is not written. Nothing the backend or the worker holds points at the asker.
//
// Share sheet. One sheet serves one engine, attached like the photo gallery. It knows the
// application's temporary cache folder, where shared pictures are written. It records
// every request (tests and the headless report read them) and answers each one before
// Share returns, on the caller's (main) thread:
//   - headless (the default): the answer is unknown with no target app;
//   - desktop: there is no system sheet to open, so the file's path goes to the debug log
//     ("Share sheet: " + path) and the answer is unknown with no target app.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/texture.h"
#include "platform/time.h"

namespace lb {

class Engine;

// What is made of a captured frame, on the capture worker.
struct CaptureRequest {
  // A part of the screen in pixels, origin bottom left; pixels of it off the screen read
  // clear (alpha 0). Empty (width 0): the whole screen.
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Area area;
  std::filesystem::path file;  // written as PNG (atomically) when not empty
  bool keepPicture = false;    // the picture comes back to the asker
  bool keepPng = false;        // and its PNG, encoded once for the file and a later save
};

// The answer to one capture, held by whoever waits for it; move-only. Dropping it drops the
// capture (see above).
class PendingCapture {
 public:
  struct State;

  PendingCapture() = default;  // nothing asked: done, nothing captured
  explicit PendingCapture(std::shared_ptr<State> state);
  PendingCapture(PendingCapture&&) noexcept = default;
  PendingCapture& operator=(PendingCapture&&) noexcept = default;
  PendingCapture(const PendingCapture&) = delete;
  PendingCapture& operator=(const PendingCapture&) = delete;
  ~PendingCapture();

  // True once the capture is over: the frame arrived and the worker made what was asked,
  // or no frame will come (no capture on this platform, a frame that could not be read).
  // For a capture that read the frame at once, this waits for the worker.
  bool Done();
  // Once Done: whether a frame was captured; whether the file is in place, and if not,
  // why (one line, for the error log).
  bool captured() const;
  bool written() const;
  std::string writeError() const;
  // Once Done, with keepPicture: the picture (rows bottom-up), handed over once; with
  // keepPng, its PNG the same way.
  Texture TakePicture();
  std::vector<std::uint8_t> TakePng();

 private:
  std::shared_ptr<State> state;
};

class ScreenCapture {
 public:
  // Fills out with the whole screen as last drawn (rows bottom-up), at once.
  using Reader = std::function<void(Texture& out)>;
  // Takes a frame: called once with it (rows bottom-up, any alpha), on the main thread, at
  // once or on a later frame; with an empty texture when the frame could not be read.
  using Delivery = std::function<void(Texture frame)>;
  // Asked for the frame just drawn; hands it to deliver when it has it. deliver may be
  // called after the asker has gone, or after the capture was removed: it then drops it.
  using Grabber = std::function<void(Delivery deliver)>;

  // One capture per engine; installing another replaces it. A reader answers at once, a
  // grabber later; prepare (which may be empty) readies a grabber's first grab.
  static void Install(const Engine& engine, Reader reader);
  static void InstallGrabber(const Engine& engine, Grabber grabber, std::function<void()> prepare = {});
  // Finishes the files already being written, drops what has not arrived.
  static void Remove(const Engine& engine);
  static bool Available(const Engine& engine);
  // Readies the first grab where a long frame does not show (the splash): a grabber's
  // first grab otherwise pays for its one-time set-up. Nothing without a grabber.
  static void Prepare(const Engine& engine);
  // Asks for the frame just drawn (call it after the frame's drawing: at its end); without
  // a capture the answer is done at once with nothing captured.
  static PendingCapture Request(const Engine& engine, CaptureRequest request);

  // How long an asker waits for its capture before it goes on without one: a backend whose
  // frames never come must not hold a panel half hidden.
  static constexpr float kWaitSeconds = 2.0f;
};

// Waits frame by frame until the capture is done, or kWaitSeconds of real time have passed;
// with the capture done already (one read at once), it does not wait at all.
Routine WaitForCapture(PendingCapture& capture, const Time& time);

// A capture of the whole screen to share, written as fileName in the share sheet's cache
// folder; none where the platform has no capture or no sheet (why, in the debug log).
std::optional<CaptureRequest> SharedCaptureRequest(Engine& engine, const std::string& fileName);
// Once WaitForCapture is over, for a capture written to a file to share: whether the file is
// in place; if not, why goes to the engine's log.
bool SharedCaptureWritten(Engine& engine, PendingCapture& capture);

// What the sheet reports back: whether the player shared, and to which app if known.
enum class ShareResult : std::int32_t { unknown = 0, shared = 1, notShared = 2 };
const char* ShareResultName(ShareResult result);  // "Unknown", "Shared", "NotShared"

struct ShareRequest {
  std::filesystem::path file;
  std::string subject;
  std::string text;
};

// Receives the result and the chosen app (empty when not known).
using ShareCallback = std::function<void(ShareResult result, const std::string& target)>;

struct ShareSheetOptions {
  std::filesystem::path cacheFolder;  // the application's temporary cache folder
  bool desktop = false;               // logs the shared file instead of opening a sheet
};

class ShareSheet {
 public:
  explicit ShareSheet(ShareSheetOptions options = {});
  ~ShareSheet();
  ShareSheet(const ShareSheet&) = delete;
  ShareSheet& operator=(const ShareSheet&) = delete;

  // One sheet per engine; attaching another replaces it. The destructor detaches.
  void Attach(Engine& engine);
  void Detach();
  static ShareSheet* Of(const Engine& engine);

  const std::filesystem::path& cacheFolder() const { return options.cacheFolder; }
  // The desktop switches an attached sheet to its way of answering.
  void SetDesktop(bool value) { options.desktop = value; }
  bool desktop() const { return options.desktop; }

  // Opens the sheet with the request; the callback (which may be empty) hears the answer.
  void Share(ShareRequest request, const ShareCallback& callback);

  const std::vector<ShareRequest>& Requests() const { return requests; }

 private:
  ShareSheetOptions options;
  Engine* attachedTo = nullptr;
  std::vector<ShareRequest> requests;
};

}  // namespace lb
