#pragma once
// CPU-side images and the sprites cut from them. The desktop renderer uploads a texture
// when its version changes; the headless backend only keeps the pixels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/color.h"

namespace lb {

struct Texture {
  int width = 0;
  int height = 0;
  std::vector<Color32> pixels;  // rows from the bottom up, as GL reads them
  std::uint64_t version = 0;    // bumped by whoever changes the pixels

  Texture() = default;
  Texture(int w, int h, Color32 fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  Color32& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Color32& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;  // may be empty until the content generator draws it
};

using SpriteRef = std::shared_ptr<const Sprite>;
using TextureRef = std::shared_ptr<Texture>;

}  // namespace lb
