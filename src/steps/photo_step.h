#pragma once
// The photo step: the picker behind the pick-image panel's gallery and camera buttons,
// the square crop of what it brings back, and the panel's first-time hint.
//
// A picture travels: button -> CallPickImage -> the platform's gallery or camera (see
// platform/native_gallery.h, reached through the engine) -> a later frame's callback with
// a file path -> decoded at a largest side of defaultSize on the gallery's worker, back a
// frame or more later (dropped if the panel has gone meanwhile) -> cropped to a centred
// square -> LevelManager::NativeGaleeryPickerCallBack, which puts it into the photo frame.
// The picked file is the player's and is treated as hostile: anything that does not
// decode is logged and leaves the panel open.

#include <cstdint>
#include <string>

#include "core/level_manager.h"
#include "platform/component.h"
#include "platform/image.h"
#include "platform/ref.h"
#include "platform/texture.h"

namespace lb {

class Image;
class UIPulsingEffect;

enum class PhotoCaptureType : std::int32_t { gallery = 0, camera = 1 };

// Pictures larger than this many pixels (as their header says) are refused before any
// decoding: no phone photo comes near it, a hostile file might.
inline constexpr std::int64_t kMaxPhotoPixels = 40'000'000;

// The centred square of a picture: the side is the smaller of width and height rounded
// down to an even number, offset by half the spare pixels along the longer axis (integer
// division; rows counted from the bottom, as the texture stores them). A new texture; the
// source is untouched. Empty (0 x 0) for a picture thinner than two pixels.
TextureRef SquareCrop(const Texture& source);

// The image-processing component the retriever crops with.
class ImageEffect : public Component {
 public:
  TextureRef Square(const Texture& source) const { return SquareCrop(source); }
};

class GalleryPhotoRetriver : public Component {
 public:
  int defaultSize = 512;    // largest side, in pixels, a picture is loaded at
  TextureRef texture;       // the last picture loaded, before cropping
  Ref<ImageEffect> imageEffect;  // provides the square crop (the crop itself is used when unset)

  // The panel's gallery and camera buttons. A picker already open refuses the request
  // with "Media is busy" / "Camera is busy"; the open one goes on.
  void CallPickImage(PhotoCaptureType value);
  TextureRef ReturnTexture() const { return texture; }

  // Kept for editor-bound events; nothing in the game calls them.
  // Shows `texture` on a quad 2.5 units in front of the main camera for 5 seconds, then
  // drops both.
  void MakeQuadWithTexture();
  // Picks a video and plays it full screen.
  void PickVideo();
  // Picks an image or a video and logs which it was.
  void PickImageOrVideo();

 private:
  void PickFromGallery();
  void TakePicture();
  // The answer of either picker; the gallery's empty or unreadable answer tells the
  // sequencer (which keeps the panel open), the camera's just ends.
  void OnPicked(const std::string& path, int maxSize, bool fromGallery);
  // The decoded picture of that answer.
  void OnLoaded(const std::string& path, DecodedImage decoded, bool fromGallery);
  Routine DropQuadTexture(TextureRef shown, float after);
};

// On the pick-image panel: the first time ever the panel shows, the hand points at the
// button without the pulse; from then on the button pulses without the hand.
class AddPhotoImage : public Component {
 public:
  Ref<Image> handImage;
  Ref<UIPulsingEffect> uIPulsingEffect;

 private:
  void Awake() override;
};

}  // namespace lb
