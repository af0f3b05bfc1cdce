#pragma once
// A TrueType font baked once into a glyph atlas for the UI's text labels. The atlas holds
// printable ASCII, the Latin-1 supplement and a few typographic marks (curly quotes,
// dashes, the ellipsis, the euro sign); every other character is drawn as '?'.
//
// Sizes are pixels at the bake size; text layout scales them to the label's font size.
// Atlas coordinates follow the Texture: x from the left, y counted in rows from the
// bottom up, so a glyph covers texels [atlasX, atlasX + width) x [atlasY, atlasY + height)
// with atlasY its bottom row, and v = 0 is the bottom of the atlas.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/log.h"
#include "platform/texture.h"

namespace lb {

struct Glyph {
  int atlasX = 0, atlasY = 0, width = 0, height = 0;  // texels; zero size for blanks
  float xOffset = 0;   // from the pen position to the glyph's left edge
  float yOffset = 0;   // from the baseline up to the glyph's top
  float advance = 0;   // pen movement to the next character
};

class Font {
 public:
  // Reads and bakes the font; null and one error line naming the file when the file
  // cannot be read, is not a font, or is cut short. Fonts are trusted system files: the
  // checks catch a wrong or truncated file, not a file crafted to break the rasteriser.
  static std::unique_ptr<Font> Load(const std::filesystem::path& ttf, float bakePixelHeight, Log& log);
  // DejaVu Sans from the usual install folders, else whatever fontconfig's fc-match
  // offers for it; nothing when neither finds a readable font file.
  static std::optional<std::filesystem::path> FindSystemFont();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The glyph of a character; the '?' glyph for one outside the atlas or the font, and
  // null only for control characters (which draw nothing and take no space).
  const Glyph* Find(char32_t c) const;
  // Extra pen movement between a and b (negative pulls them together), at bake size.
  // Characters drawn as '?' kern as '?'.
  float Kerning(char32_t a, char32_t b) const;

  float bakePixelHeight() const { return bakeHeight; }
  float ascent() const { return fontAscent; }    // above the baseline, positive
  float descent() const { return fontDescent; }  // below the baseline, negative
  float lineGap() const { return fontLineGap; }
  // Spacing from one baseline to the next.
  float lineHeight() const { return fontAscent - fontDescent + fontLineGap; }
  // Glyph coverage in the alpha channel, rgb white.
  const Texture& atlas() const { return atlasTexture; }

 private:
  Font() = default;
  int SlotOf(char32_t c) const;  // index into glyphs, -1 for control characters

  float bakeHeight = 0;
  float fontAscent = 0;
  float fontDescent = 0;
  float fontLineGap = 0;
  Texture atlasTexture;
  std::vector<Glyph> glyphs;                       // one per baked character
  std::unordered_map<char32_t, int> slotByChar;    // character -> index into glyphs
  int questionSlot = 0;
  std::unordered_map<std::uint32_t, float> kerns;  // (slotA << 16 | slotB) -> kerning, nonzero only
};

}  // namespace lb
