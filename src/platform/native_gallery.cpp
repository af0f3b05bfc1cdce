/*
 * Plays the part of a phone's gallery and camera on the desktop. A request parks its callback in
 * the picker or camera slot, or in the refused list, and an answer is a path stored beside it,
 * empty for a cancel. Answers come from the folder panel, AnswerPick, AnswerPicture or Detach, and
 * Update hands them to the callbacks in a later frame than the request. Picture loads wait in the
 * same way, on tickets from a loader shared with the panel.
 */
#include "platform/native_gallery.h"

#include "platform/engine_slot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/engine.h"
#include "platform/gallery_picker.h"

namespace lb {

namespace {

std::string LowerExtension(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative char values,
  // which non-ASCII names can hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The length test comes first, so a file too short to hold the magic never matches on the zero
// filling of head.
bool StartsWith(const std::array<unsigned char, 16>& head, size_t got, size_t at, const char* magic) {
  const size_t n = std::strlen(magic);
  return got >= at + n && std::memcmp(head.data() + at, magic, n) == 0;
}

}  // namespace

const char* NativePermissionName(NativePermission permission) {
  switch (permission) {
    case NativePermission::denied: return "denied";
    case NativePermission::granted: return "granted";
    case NativePermission::shouldAsk: return "shouldAsk";
  }
  return "unknown";
}

// Content outranks the name: a file with a PNG signature is an image even when it is called
// clip.mp4. A file that cannot be opened leaves got at 0, fails every signature and is judged by
// its extension alone. RIFF is shared by three formats, so the tag at offset 8 decides between
// them.
NativeMediaType MediaTypeOfFile(const std::filesystem::path& file) {
  std::array<unsigned char, 16> head{};
  size_t got = 0;
  if (std::ifstream in(file, std::ios::binary); in) {
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    got = static_cast<size_t>(in.gcount());
  }
  if (StartsWith(head, got, 0, "\x89PNG") || StartsWith(head, got, 0, "\xFF\xD8\xFF") ||
      StartsWith(head, got, 0, "GIF8") || StartsWith(head, got, 0, "BM") ||
      (StartsWith(head, got, 0, "RIFF") && StartsWith(head, got, 8, "WEBP")))
    return NativeMediaType::image;
  if (StartsWith(head, got, 4, "ftyp") || StartsWith(head, got, 0, "\x1A\x45\xDF\xA3") ||
      (StartsWith(head, got, 0, "RIFF") && StartsWith(head, got, 8, "AVI ")))
    return NativeMediaType::video;
  if (StartsWith(head, got, 0, "ID3") || StartsWith(head, got, 0, "OggS") ||
      (StartsWith(head, got, 0, "RIFF") && StartsWith(head, got, 8, "WAVE")))
    return NativeMediaType::audio;
  const std::string ext = LowerExtension(file);
  for (const char* e : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"})
    if (ext == e) return NativeMediaType::image;
  for (const char* e : {".mp4", ".mov", ".m4v", ".webm", ".mkv", ".avi", ".3gp"})
    if (ext == e) return NativeMediaType::video;
  for (const char* e : {".mp3", ".ogg", ".wav", ".m4a", ".flac"})
    if (ext == e) return NativeMediaType::audio;
  return NativeMediaType::unknown;
}

// The loader reads this->options because the parameter of the same name has already been moved
// from; the member must therefore be initialised before loader.
NativeGallery::NativeGallery(NativeGalleryOptions options)
    : options(std::move(options)), loader(std::make_shared<ImageLoader>(this->options.decoder)) {}

NativeGallery::~NativeGallery() {
  Detach();
  // Nobody hears of these any more; the loader stops the one under way when it goes.
  for (const Loading& load : loads) loader->Cancel(load.ticket);
}

void NativeGallery::Attach(Engine& engine) {
  Detach();
  // An engine has one gallery at a time: the previous one is detached first, which also turns its
  // open panel pick into a cancel.
  if (NativeGallery* previous = Of(engine)) previous->Detach();
  EngineSlot<NativeGallery>::Put(engine, *this);
  attachedTo = &engine;
  // The back key cancels the in-game picker, as it leaves a phone's gallery.
  const std::weak_ptr<NativeGallery*> gallery = self;
  // The hook stays behind when the gallery detaches or goes (the engine may be gone by
  // then): it does nothing unless this gallery is still attached to this engine.
  engine.input().SetBackInterceptor([gallery, owner = &engine] {
    const std::shared_ptr<NativeGallery*> alive = gallery.lock();
    return alive && (*alive)->attachedTo == owner && (*alive)->panel && (*alive)->CancelPick();
  });
}

void NativeGallery::Detach() {
  if (!attachedTo) return;
  // The panel was the only way to answer the open pick: without it the pick is a cancel.
  if (panel) {
    ClosePanel();
    if (picker && !picker->answer) picker->answer = std::string();
  }
  EngineSlot<NativeGallery>::Remove(*this);
  attachedTo = nullptr;
}

NativeGallery* NativeGallery::Of(const Engine& engine) { return EngineSlot<NativeGallery>::Of(engine); }

// Unattached (a bare test), each Update counts as a frame.
std::int64_t NativeGallery::Frame() const { return attachedTo ? attachedTo->time().frameCount : updates; }

// Gallery and camera each have one slot, so a pick and a photo can be open together but two picks
// cannot. A request made without permission or while its slot is taken is refused: its callback
// gets an empty path from a later Update. The return value is the permission alone, so it can be
// granted even for a request refused because the slot was busy.
NativePermission NativeGallery::OpenPicker(NativeRequest request, NativeMediaCallback callback) {
  ++requests;
  const bool isCamera = request.kind == NativeRequestKind::cameraPicture;
  std::optional<Open>& side = isCamera ? camera : picker;
  if (permission != NativePermission::granted || side) {
    refused.push_back({std::move(callback), Frame()});
    return permission;
  }
  side = Open{std::move(callback), Frame(), std::nullopt};
  (isCamera ? cameraRequest : pickerRequest) = std::move(request);
  if (isCamera && !options.cameraAvailable) {
    // Even an answer known at once is only stored here, so the callback never runs inside the
    // request call.
    side->answer = std::string();
  } else if (!isCamera && options.pictureFolder) {
    // The desktop's gallery lists pictures only: a video pick finds nothing.
    if (pickerRequest->kind == NativeRequestKind::video)
      side->answer = std::string();
    else
      ShowFolderPanel();
  }
  return permission;
}

void NativeGallery::ShowFolderPanel() {
  // Without an engine there is nowhere to show a panel; the pick stays open until AnswerPick
  // answers it.
  if (!attachedTo) return;
  // Each panel carries its own number, and PanelAnswered drops a reply whose number is no longer
  // current: with panel 2 open, a late reply from panel 1 changes nothing.
  const std::uint64_t pick = ++panelPick;
  const std::weak_ptr<NativeGallery*> gallery = self;
  panel = OpenGalleryPicker(
      *attachedTo, *options.pictureFolder,
      [gallery, pick](const std::string& path) {
        if (const std::shared_ptr<NativeGallery*> alive = gallery.lock()) (*alive)->PanelAnswered(pick, path);
      },
      loader);
}

void NativeGallery::PanelAnswered(std::uint64_t pick, const std::string& path) {
  if (pick != panelPick) return;
  panel.reset();
  if (picker && !picker->answer) picker->answer = path;
}

void NativeGallery::ClosePanel() {
  if (GalleryPicker* open = panel.get()) open->Dismiss();
  panel.reset();
}

NativePermission NativeGallery::GetImageFromGallery(NativeMediaCallback callback, std::string title,
                                                    std::string mimeType) {
  return OpenPicker({NativeRequestKind::image, std::move(title), std::move(mimeType)}, std::move(callback));
}

NativePermission NativeGallery::GetVideoFromGallery(NativeMediaCallback callback, std::string title,
                                                    std::string mimeType) {
  return OpenPicker({NativeRequestKind::video, std::move(title), std::move(mimeType)}, std::move(callback));
}

NativePermission NativeGallery::GetMixedMediaFromGallery(NativeMediaCallback callback, std::string title) {
  return OpenPicker({NativeRequestKind::mixedMedia, std::move(title), {}}, std::move(callback));
}

NativePermission NativeGallery::TakePicture(NativeMediaCallback callback, int maxSize, bool saveAsJpeg) {
  return OpenPicker({NativeRequestKind::cameraPicture, {}, {}, maxSize, saveAsJpeg}, std::move(callback));
}

// Keeps the requester's life token rather than the requester, so Update can tell that it has gone
// without touching the object.
void NativeGallery::LoadImageAtPath(const Object& requester, const std::string& path, int maxSize,
                                    std::int64_t maxPixels, NativeImageCallback callback) {
  loads.push_back({loader->Load(path, maxSize, maxPixels), Frame(), requester.Life(), std::move(callback)});
}

// Returns false when no pick is open or it already has an answer; the first answer stands.
bool NativeGallery::AnswerPick(const std::filesystem::path& file) {
  if (!picker || picker->answer) return false;
  // Stored before the panel closes, so that a reply from the panel would find the pick answered
  // and leave it alone.
  picker->answer = file.string();
  ClosePanel();
  return true;
}

bool NativeGallery::AnswerPicture(const std::filesystem::path& file) {
  if (!camera || camera->answer) return false;
  camera->answer = file.string();
  return true;
}

void NativeGallery::Update() {
  ++updates;
  const std::int64_t now = Frame();
  // Taken out before any callback runs: a callback may ask again, and its new request
  // must wait for a later frame.
  std::vector<std::pair<NativeMediaCallback, std::string>> due;
  for (std::optional<Open>* side : {&picker, &camera}) {
    // A pick asked for in frame 10 is skipped while now is 10, even if answered, and delivered in
    // frame 11 at the earliest.
    if (!*side || !(*side)->answer || (*side)->askedFrame >= now) continue;
    due.emplace_back(std::move((*side)->callback), std::move(*(*side)->answer));
    // Frees the slot before the callbacks run, so a callback can open the next pick straight away
    // without being refused.
    side->reset();
  }
  std::vector<Refused> waiting;
  for (Refused& r : refused) {
    if (r.askedFrame < now)
      due.emplace_back(std::move(r.callback), std::string());
    else
      waiting.push_back(std::move(r));
  }
  refused = std::move(waiting);
  std::vector<std::pair<NativeImageCallback, DecodedImage>> loaded;
  std::vector<Loading> stillLoading;
  for (Loading& load : loads) {
    // A load whose requester has died is cancelled and dropped, and its callback is never called.
    if (!load.requester->alive) {
      loader->Cancel(load.ticket);
      continue;
    }
    std::optional<DecodedImage> result;
    // The loader is not even asked in the frame of the request; an empty result keeps the load for
    // the next Update.
    if (load.askedFrame < now) result = loader->Take(load.ticket);
    if (result)
      loaded.emplace_back(std::move(load.callback), std::move(*result));
    else
      stillLoading.push_back(std::move(load));
  }
  loads = std::move(stillLoading);
  // By now the slots and lists are settled, so callbacks may change them freely. Picks and
  // refusals are answered before loaded pictures, and an empty callback is skipped though its
  // request is used up.
  for (auto& [callback, path] : due)
    if (callback) callback(path);
  for (auto& [callback, picture] : loaded)
    if (callback) callback(std::move(picture));
}

// Looks at the folder itself, not its subfolders. A folder that cannot be opened gives an empty
// list, and an error part-way keeps the pictures found so far; the error_code overloads keep these
// cases from throwing.
std::vector<std::filesystem::path> ListGalleryPictures(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> pictures;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return pictures;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string ext = LowerExtension(it->path());
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") pictures.push_back(it->path());
  }
  // Directory order is unspecified, so sorting makes the list repeatable. Names compare by
  // character code, which puts "B.png" before "a.png".
  std::sort(pictures.begin(), pictures.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  return pictures;
}

// Tries the environment variable, then the user-dirs.dirs file, then Pictures under HOME, and
// returns an empty path when HOME is needed but unset. Relative paths are passed over, since they
// would depend on the working directory.
std::filesystem::path PicturesFolder(const EnvLookup& getEnv) {
  const auto env = [&getEnv](const char* name) -> std::string {
    // An empty getEnv falls back to the process environment; an unset variable reads as an empty
    // string, which no absolute-path test accepts.
    const char* value = getEnv ? getEnv(name) : std::getenv(name);
    return value ? std::string(value) : std::string();
  };
  const std::string home = env("HOME");
  if (const std::filesystem::path direct = env("XDG_PICTURES_DIR"); direct.is_absolute()) return direct;
  std::filesystem::path config = env("XDG_CONFIG_HOME");
  if (!config.is_absolute()) config = home.empty() ? std::filesystem::path() : std::filesystem::path(home) / ".config";
  if (!config.empty()) {
    std::ifstream dirs(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
      const std::string key = "XDG_PICTURES_DIR=";
      // Only a line that begins with the key counts, so one commented out with # is ignored.
      if (line.rfind(key, 0) != 0) continue;
      std::string value = line.substr(key.size());
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (value.rfind("$HOME", 0) == 0) {
        if (home.empty()) continue;
        // With HOME=/home/me, the value "$HOME/Photos" loses its quotes, then the five characters
        // of $HOME, and becomes /home/me/Photos.
        value = home + value.substr(5);
      }
      if (std::filesystem::path(value).is_absolute()) return value;
    }
  }
  if (home.empty()) return {};
  return std::filesystem::path(home) / "Pictures";
}

}  // namespace lb
