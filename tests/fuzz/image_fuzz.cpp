// A picked photo: any bytes as the picture file, decoded as the photo step decodes it (the
// largest side 512, the photo pixel limit).
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "platform/image.h"
#include "steps/photo_step.h"

namespace lb::fuzz {

namespace {
constexpr int kLargestSide = 512;  // GalleryPhotoRetriver's defaultSize
}

int FuzzImage(const std::uint8_t* data, std::size_t size) {
  const DecodedImage image = DecodeImageBytes({data, size}, "fuzz.jpg", kLargestSide, kMaxPhotoPixels);
  FUZZ_CHECK((image.texture != nullptr) == image.error.empty(), image.error);
  if (!image.texture) {
    FUZZ_CHECK(image.error == "Couldn't load texture from fuzz.jpg", image.error);
    return 0;
  }
  const Texture& texture = *image.texture;
  FUZZ_CHECK(texture.width > 0 && texture.height > 0, "an empty picture");
  FUZZ_CHECK(std::max(texture.width, texture.height) <= kLargestSide, "larger than asked for");
  FUZZ_CHECK(texture.pixels.size() == static_cast<size_t>(texture.width) * texture.height, "pixels do not fit the size");
  return 0;
}

}  // namespace lb::fuzz
