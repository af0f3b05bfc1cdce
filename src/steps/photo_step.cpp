/*
 * Gets a picture from the platform, decodes it and gives the level manager a square copy; a quad
 * preview and pickers for video and mixed media sit beside this. Gallery and camera requests join
 * in OnPicked and end in OnLoaded. Frames can pass before each, so both ask the level whether it
 * still waits for a photo. Picker callbacks hold a Ref and test it, because the component may be
 * gone when an answer comes. OnLoaded stores the uncropped picture in `texture`, which the quad
 * shows and later clears. The hint at the end shares no state with the picker and keeps its one
 * flag in the persistent store.
 */
#include "steps/photo_step.h"

#include <algorithm>
#include <memory>

#include "effects/ui_animations.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/mesh.h"
#include "platform/native_gallery.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/transform.h"
#include "platform/ui.h"

namespace lb {

namespace {

// A non-zero value under this key means the first-time hint was shown; a changed key would show it
// again to players who have already seen it.
constexpr const char* kFirstImageKey = "FirstImagetime";
constexpr float kQuadDistance = 2.5f;
constexpr float kQuadSeconds = 5;
constexpr const char* kFallbackShader = "Legacy Shaders/Diffuse";

// A unit quad in the XY plane whose face looks down -z, so turning its forward axis to
// the camera's forward shows the face to the camera.
MeshRef MakeQuadMesh() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Quad";
  mesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  mesh->normals.assign(4, Vector3(0, 0, -1));
  // Listed in the same corner order as the positions. Texture rows count from the bottom, so v = 0
  // on the lower edge keeps the picture upright.
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// The renderer draws every named shader with its one lit program; a material without a
// shader name is the one it cannot draw.
bool ShaderSupported(const std::string& shader) { return !shader.empty(); }

}  // namespace

// For 641 x 480 the side is 480 and x0 is 80. For 301 x 301 the side is 300 and both offsets stay
// 0, so the last row and column are dropped.
TextureRef SquareCrop(const Texture& source) {
  const int side = std::min(source.width, source.height) / 2 * 2;
  auto square = std::make_shared<Texture>(side, side);
  // A width or height of 1 gives a side of 0. Returning here keeps the copy below from addressing
  // pixels that do not exist, and OnLoaded reads the zero width as a failure.
  if (side <= 0) {
    square->width = square->height = 0;
    return square;
  }
  int x0 = 0;
  int y0 = 0;
  if (source.width > source.height)
    x0 = (source.width - side) / 2;
  else if (source.height > source.width)
    y0 = (source.height - side) / 2;
  for (int y = 0; y < side; ++y) {
    const Color32* row = &source.At(x0, y0 + y);
    std::copy(row, row + side, &square->At(0, y));
  }
  square->version = 1;
  return square;
}

// --- GalleryPhotoRetriver --------------------------------------------------------------

void GalleryPhotoRetriver::CallPickImage(PhotoCaptureType value) {
  switch (value) {
    case PhotoCaptureType::gallery: PickFromGallery(); break;
    case PhotoCaptureType::camera: TakePicture(); break;
  }
}

void GalleryPhotoRetriver::PickFromGallery() {
  NativeGallery* gallery = NativeGallery::Of(engine());
  if (!gallery) {
    engine().log().Debug("No media picker on this platform");
    return;
  }
  if (gallery->IsMediaPickerBusy()) {
    engine().log().Debug("Media is busy");
    return;
  }
  // Copied into the callback, so changing defaultSize while the picker is open does not affect
  // this pick.
  const int maxSize = defaultSize;
  Ref<GalleryPhotoRetriver> self(this);
  // The returned permission is just logged; the outcome of the pick comes through the callback,
  // where an empty path means no picture.
  const NativePermission permission = gallery->GetImageFromGallery(
      [self, maxSize](const std::string& path) {
        if (GalleryPhotoRetriver* retriever = self.get()) retriever->OnPicked(path, maxSize, true);
      },
      "", "image/*");
  engine().log().Debug(std::string("Permission result: ") + NativePermissionName(permission));
}

void GalleryPhotoRetriver::TakePicture() {
  NativeGallery* gallery = NativeGallery::Of(engine());
  if (!gallery) {
    engine().log().Debug("No camera on this platform");
    return;
  }
  if (gallery->IsCameraBusy()) {
    engine().log().Debug("Camera is busy");
    return;
  }
  const int maxSize = defaultSize;
  Ref<GalleryPhotoRetriver> self(this);
  // The size limit goes to the camera as well as to the later decode. The false given to OnPicked
  // makes an empty or unreadable shot end without telling the level.
  const NativePermission permission = gallery->TakePicture(
      [self, maxSize](const std::string& path) {
        if (GalleryPhotoRetriver* retriever = self.get()) retriever->OnPicked(path, maxSize, false);
      },
      maxSize, true);
  engine().log().Debug(std::string("Permission result: ") + NativePermissionName(permission));
}

void GalleryPhotoRetriver::OnPicked(const std::string& path, int maxSize, bool fromGallery) {
  engine().log().Debug("Image path: " + path);
  // May be null: the picture is then still decoded and kept in `texture`, with no level to tell.
  LevelManager* level = LevelManager::instance.get();
  if (path.empty()) {
    if (fromGallery && level) level->NoPickImageSelected();
    return;
  }
  // The step this pick was asked for is over: no need to read the file.
  if (level && !level->WaitingForPhoto()) {
    engine().log().Debug(kLatePictureLine);
    return;
  }
  // Decoded on the gallery's worker, so a large photo does not freeze the game; the
  // picture comes back on a later frame, and not at all once this picker is gone.
  Ref<GalleryPhotoRetriver> self(this);
  auto loaded = [self, path, fromGallery](DecodedImage decoded) {
    if (GalleryPhotoRetriver* retriever = self.get()) retriever->OnLoaded(path, std::move(decoded), fromGallery);
  };
  // Without a gallery the decode runs right here, under the same size and pixel limits, and
  // OnLoaded is called before OnPicked returns.
  if (NativeGallery* gallery = NativeGallery::Of(engine()))
    gallery->LoadImageAtPath(*this, path, maxSize, kMaxPhotoPixels, std::move(loaded));
  else
    loaded(DecodeImageFile(path, maxSize, kMaxPhotoPixels));
}

void GalleryPhotoRetriver::OnLoaded(const std::string& path, DecodedImage decoded, bool fromGallery) {
  // The player skipped while the picture decoded: the level has finished without a photo,
  // and a second finale would pay and advance it twice.
  LevelManager* level = LevelManager::instance.get();
  if (level && !level->WaitingForPhoto()) {
    engine().log().Debug(kLatePictureLine);
    return;
  }
  TextureRef square;
  // A failed decode leaves `square` null, so it meets the too-thin picture in the one check below.
  if (decoded.texture) square = imageEffect ? imageEffect->Square(*decoded.texture) : SquareCrop(*decoded.texture);
  // A picture under two pixels thin has no square to show: as good as unreadable.
  if (!square || square->width == 0) {
    engine().log().Debug("Couldn't load texture from " + path);
    if (fromGallery && level) level->NoPickImageSelected();
    return;
  }
  // Set after the checks, so a failed pick leaves the earlier picture in place.
  texture = decoded.texture;
  if (level) level->NativeGaleeryPickerCallBack(square);
}

void GalleryPhotoRetriver::MakeQuadWithTexture() {
  Camera* camera = Camera::Main(engine());
  if (!camera || !texture || texture->width <= 0) return;
  GameObject* quad = engine().CreateObject("Quad");
  const Transform& eye = camera->transform();
  // The camera's position and rotation are read once, so the quad stays put if the camera moves
  // on.
  quad->transform().SetPosition(eye.position() + eye.forward() * kQuadDistance);
  quad->transform().SetRotation(eye.rotation());
  // The width stays one unit and the height follows the picture: 512 x 384 gives 0.75.
  quad->transform().SetLocalScale(
      Vector3(1, static_cast<float>(texture->height) / static_cast<float>(texture->width), 1));
  auto* renderer = quad->AddComponent<MeshRenderer>();
  renderer->meshName = "Quad";
  renderer->mesh = MakeQuadMesh();
  if (!ShaderSupported(renderer->material.shader)) renderer->material.shader = kFallbackShader;
  renderer->material.mainTexture = texture;
  engine().Destroy(quad, kQuadSeconds);
  StartRoutine(DropQuadTexture(texture, kQuadSeconds));
}

// `shown` is held by value, which keeps the texture alive through the wait; a new texture
// therefore cannot take its address and pass the comparison by chance.
Routine GalleryPhotoRetriver::DropQuadTexture(TextureRef shown, float after) {
  co_await Seconds(after);
  // A newer pick since then is not the texture the quad showed.
  if (texture == shown) texture.reset();
}

void GalleryPhotoRetriver::PickVideo() {
  NativeGallery* gallery = NativeGallery::Of(engine());
  if (!gallery) return;
  Ref<GalleryPhotoRetriver> self(this);
  const NativePermission permission = gallery->GetVideoFromGallery(
      [self](const std::string& path) {
        GalleryPhotoRetriver* retriever = self.get();
        if (!retriever) return;
        retriever->engine().log().Debug("Video path: " + path);
        if (!path.empty()) retriever->engine().app().PlayFullScreenVideo("file://" + path);
      },
      "Select a video", "video/*");
  engine().log().Debug(std::string("Permission result: ") + NativePermissionName(permission));
}

void GalleryPhotoRetriver::PickImageOrVideo() {
  NativeGallery* gallery = NativeGallery::Of(engine());
  if (!gallery || !gallery->CanSelectMixedMedia()) return;
  Ref<GalleryPhotoRetriver> self(this);
  const NativePermission permission = gallery->GetMixedMediaFromGallery(
      [self](const std::string& path) {
        GalleryPhotoRetriver* retriever = self.get();
        if (!retriever) return;
        Log& log = retriever->engine().log();
        log.Debug("Media path: " + path);
        if (path.empty()) return;
        // The answer goes to the log and no further: neither `texture` nor the level is touched.
        switch (MediaTypeOfFile(path)) {
          case NativeMediaType::video: log.Debug("Picked video"); break;
          case NativeMediaType::image: log.Debug("Picked image"); break;
          default: log.Debug("Probably picked something else"); break;
        }
      },
      "Select an image or video");
  engine().log().Debug(std::string("Permission result: ") + NativePermissionName(permission));
}

// --- AddPhotoImage ---------------------------------------------------------------------

void AddPhotoImage::Awake() {
  PersistentStore& store = engine().store();
  if (store.GetInt(kFirstImageKey, 0) != 0) {
    if (handImage) handImage->SetEnabled(false);
    return;
  }
  if (uIPulsingEffect) uIPulsingEffect->SetEnabled(false);
  // Marked as soon as the panel wakes, whether or not the player goes on to pick, and saved at
  // once so the mark does not depend on a later save.
  store.SetInt(kFirstImageKey, 1);
  store.Save();
}

}  // namespace lb
