#pragma once
// The phone's gallery picker and camera as the game sees them. Every request is
// asynchronous: it returns a permission result at once and its answer (the path of a
// picked or taken file, or an empty path when the player cancelled or nothing could be
// had) reaches the callback on the main thread, from Update, on a frame after the one
// that asked. While a request is open the picker (or the camera) reads as busy.
//
// One NativeGallery serves one engine, attached like the audio system; the application
// calls Update once per frame after the engine's step (an unattached gallery counts its
// Update calls as frames). Two ways to answer:
//   - headless (the default): requests wait until a test or the input script answers the
//     open one with a file path (AnswerPick / AnswerPicture) or a cancel;
//   - from a folder (the desktop): an image or mixed-media pick opens the in-game picker
//     (platform/gallery_picker.h) in the engine's active scene, showing the folder's
//     pictures; the player's tap on one answers with its path, its Cancel button with
//     nothing, and either closes the panel. Unloading the scene under the open panel, or
//     detaching the gallery, cancels the pick. AnswerPick and CancelPick still answer it
//     (a script does) and close the panel. The folder holds pictures only: a video pick
//     is answered with nothing. An unattached gallery has no scene to show the panel in,
//     so its picks wait as headless ones do.
// The camera of the desktop reports itself unavailable: a picture request is answered
// with nothing.
//
// Loading a picked file as a texture (LoadImageAtPath) decodes it on the gallery's worker
// thread (platform/image.h's ImageLoader, shared with the in-game picker's thumbnails), so
// a large photo does not freeze the game; the result reaches the callback from Update on
// a frame after the one that asked. Headless (the default) that is the very next Update,
// which waits for the decode if it must, so a run is the same frame for frame anywhere;
// the window (SetWaitForLoads(false)) hands it over on the first Update after the decode
// is done, and frames go on meanwhile.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/ref.h"

namespace lb {

class Engine;
class GalleryPicker;

// What a request returns at once. Only granted opens the picker; any other result is
// answered with an empty path on a later frame, so the caller always hears back.
enum class NativePermission : std::int32_t { denied = 0, granted = 1, shouldAsk = 2 };
const char* NativePermissionName(NativePermission permission);  // "denied", "granted", "shouldAsk"

// What a file holds, judged by its first bytes (PNG, JPEG, GIF, BMP, WebP images; MP4 and
// QuickTime, WebM/Matroska, AVI videos) and, failing those, by its extension.
enum class NativeMediaType : std::int32_t { image = 1, video = 2, audio = 4, unknown = 0 };
NativeMediaType MediaTypeOfFile(const std::filesystem::path& file);

enum class NativeRequestKind { image, video, mixedMedia, cameraPicture };

// The open request, as a test or the script sees it.
struct NativeRequest {
  NativeRequestKind kind = NativeRequestKind::image;
  std::string title;
  std::string mimeType;  // "image/*", "video/*"; empty for mixed media and the camera
  int maxSize = -1;      // the camera's largest side (-1: as taken)
  bool saveAsJpeg = true;
};

// Receives the file's path, or an empty string when nothing was picked.
using NativeMediaCallback = std::function<void(const std::string& path)>;
// Receives the loaded picture, or no texture and the error line ("Couldn't load texture
// from " + the path) with what went wrong.
using NativeImageCallback = std::function<void(DecodedImage loaded)>;

struct NativeGalleryOptions {
  bool cameraAvailable = true;    // the desktop has none
  bool mixedMediaAvailable = true;
  // Set: gallery picks are answered with the in-game picker over this folder (the desktop).
  std::optional<std::filesystem::path> pictureFolder;
  // How the worker decodes a file (DecodeImageFile unless set): a test holds one back.
  ImageLoader::Decoder decoder;
};

class NativeGallery {
 public:
  explicit NativeGallery(NativeGalleryOptions options = {});
  ~NativeGallery();
  NativeGallery(const NativeGallery&) = delete;
  NativeGallery& operator=(const NativeGallery&) = delete;

  // One gallery per engine; attaching another replaces it. The destructor detaches.
  void Attach(Engine& engine);
  void Detach();
  static NativeGallery* Of(const Engine& engine);

  // --- what the game asks --------------------------------------------------------------
  bool IsMediaPickerBusy() const { return picker.has_value(); }
  bool IsCameraBusy() const { return camera.has_value(); }
  bool DeviceHasCamera() const { return options.cameraAvailable; }
  bool CanSelectMixedMedia() const { return options.mixedMediaAvailable; }

  // A request made while its side is busy is refused: answered with nothing, the open
  // one goes on. The callback may be empty.
  NativePermission GetImageFromGallery(NativeMediaCallback callback, std::string title, std::string mimeType);
  NativePermission GetVideoFromGallery(NativeMediaCallback callback, std::string title, std::string mimeType);
  NativePermission GetMixedMediaFromGallery(NativeMediaCallback callback, std::string title);
  NativePermission TakePicture(NativeMediaCallback callback, int maxSize, bool saveAsJpeg = true);

  // Loads a picture file (a picked or taken one) as a texture whose longer side is at most
  // maxSize (0: as it is), refused over maxPixels, upright. Decoded off the main thread;
  // the callback hears on a later frame, from Update. A load whose requester is destroyed
  // before then (its scene unloaded) is stopped and its callback never runs.
  void LoadImageAtPath(const Object& requester, const std::string& path, int maxSize, std::int64_t maxPixels,
                       NativeImageCallback callback);
  // Whether Update waits for a load that is due (see the top of this file).
  void SetWaitForLoads(bool wait) { loader->SetWaitForResults(wait); }
  bool waitsForLoads() const { return loader->waitsForResults(); }
  // Loads asked for whose callback has not yet run.
  size_t loadsPending() const { return loads.size(); }

  // Once per frame: hands every answer that is due to its callback (callbacks may make
  // new requests; those are answered on a later frame).
  void Update();

  // --- the other side: a test, the script, the headless report -------------------------
  // What the next requests return (granted unless set).
  void SetPermission(NativePermission value) { permission = value; }
  const std::optional<NativeRequest>& PendingPick() const { return picker ? pickerRequest : kNone; }
  const std::optional<NativeRequest>& PendingPicture() const { return camera ? cameraRequest : kNone; }
  // Answers the open gallery pick (false when none waits for an answer) and closes the
  // picker panel showing it, if any. An empty path is a cancel.
  bool AnswerPick(const std::filesystem::path& file);
  bool CancelPick() { return AnswerPick({}); }
  bool AnswerPicture(const std::filesystem::path& file);
  bool CancelPicture() { return AnswerPicture({}); }
  int requestCount() const { return requests; }

 private:
  struct Open {
    NativeMediaCallback callback;
    std::int64_t askedFrame = 0;
    std::optional<std::string> answer;  // set once answered
  };
  struct Refused {
    NativeMediaCallback callback;
    std::int64_t askedFrame = 0;
  };
  struct Loading {
    ImageLoader::Ticket ticket = 0;
    std::int64_t askedFrame = 0;
    std::shared_ptr<Liveness> requester;
    NativeImageCallback callback;
  };

  NativePermission OpenPicker(NativeRequest request, NativeMediaCallback callback);
  std::int64_t Frame() const;
  void ShowFolderPanel();
  // The panel's answer for the pick it was opened for (ignored once that pick is over).
  void PanelAnswered(std::uint64_t pick, const std::string& path);
  void ClosePanel();

  NativeGalleryOptions options;
  Engine* attachedTo = nullptr;
  NativePermission permission = NativePermission::granted;
  std::optional<Open> picker;
  std::optional<Open> camera;
  std::optional<NativeRequest> pickerRequest;
  std::optional<NativeRequest> cameraRequest;
  std::vector<Refused> refused;  // answered with nothing on a later frame
  std::vector<Loading> loads;     // in the order asked
  // Shared with the picker panel, which decodes its thumbnails on it and may outlive this.
  std::shared_ptr<ImageLoader> loader;
  Ref<GalleryPicker> panel;  // the picker on screen for the open pick, in folder mode
  std::uint64_t panelPick = 0;  // counts the panels opened, so a late answer finds its own
  // What a panel's callback holds: reads empty once this gallery is gone.
  std::shared_ptr<NativeGallery*> self = std::make_shared<NativeGallery*>(this);
  int requests = 0;
  std::int64_t updates = 0;
  static inline const std::optional<NativeRequest> kNone{};
};

// The pictures a desktop gallery shows: the regular files of the folder (not its
// subfolders) named .png, .jpg or .jpeg in any case, sorted by file name. Empty when the
// folder is missing or unreadable.
std::vector<std::filesystem::path> ListGalleryPictures(const std::filesystem::path& folder);

// The user's pictures folder by the XDG user-directory rules: $XDG_PICTURES_DIR when it
// is absolute, else the XDG_PICTURES_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs) with $HOME expanded, else ~/Pictures. The lookup reads the
// environment through getEnv (std::getenv unless given), so a test can stay out of the
// home folder. Empty when not even HOME is known.
using EnvLookup = std::function<const char*(const char* name)>;
std::filesystem::path PicturesFolder(const EnvLookup& getEnv = {});

}  // namespace lb
