#include "scenes/colour_marks.h"

#include <cmath>
#include <memory>
#include <string>

#include "scenes/content.h"
#include "scenes/layout.h"

namespace lb {

namespace {

constexpr int kTagPixels = kColourMarkPixels;
// Two and a half pattern tiles across the tag: enough repeats to read as a pattern, large
// enough that each dot or ring stays clear at the size of a cup.
constexpr float kTilesAcross = 2.5f;
constexpr float kRimShare = 0.07f;  // the dark rim, of the tag's radius

}  // namespace

std::vector<SpriteRef> MakeColourMarkSprites() {
  std::vector<SpriteRef> sprites;
  const Color32 ink = ToColor32(layout::kInk);
  const Color32 paper = ToColor32(layout::kCard);
  const float radius = kTagPixels / 2.0f;
  for (int m = 0; m < kPatternMarkCount; ++m) {
    const auto mark = static_cast<PatternMark>(m);
    auto texture = std::make_shared<Texture>(kTagPixels, kTagPixels, Color32{0, 0, 0, 0});
    for (int y = 0; y < kTagPixels; ++y)
      for (int x = 0; x < kTagPixels; ++x) {
        const float px = static_cast<float>(x) + 0.5f - radius, py = static_cast<float>(y) + 0.5f - radius;
        const float r = std::sqrt(px * px + py * py) / radius;
        if (r > 1) continue;
        const float u = (px / radius + 1) * 0.5f * kTilesAcross, v = (py / radius + 1) * 0.5f * kTilesAcross;
        texture->At(x, y) = r > 1 - kRimShare || PatternInk(mark, u, v) ? ink : paper;
      }
    ++texture->version;
    sprites.push_back(std::make_shared<const Sprite>(
        Sprite{"ColourMark." + std::string(PatternMarkName(mark)), std::move(texture)}));
  }
  return sprites;
}

std::vector<SpriteRef> ColourMarkSprites(const GameContent& content) {
  std::vector<SpriteRef> sprites;
  for (int m = 0; m < kPatternMarkCount; ++m)
    sprites.push_back(content.FindSprite("ColourMark." + std::string(PatternMarkName(static_cast<PatternMark>(m)))));
  return sprites;
}

}  // namespace lb
