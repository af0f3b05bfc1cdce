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
#include <string>
#include <vector>

namespace lb {

class Engine;
struct Texture;

class ScreenCapture {
 public:
  // Fills out with the whole screen as last drawn (rows bottom-up).
  using Reader = std::function<void(Texture& out)>;

  // One capture per engine; installing another replaces it.
  static void Install(const Engine& engine, Reader reader);
  static void Remove(const Engine& engine);
  static bool Available(const Engine& engine);
  // The screen into out, with alpha set opaque; false (out untouched) when the engine has
  // no capture.
  static bool Read(const Engine& engine, Texture& out);
};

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
