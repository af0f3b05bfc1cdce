/*
 * Turns a UTF-8 label into placed glyph quads. The bytes are decoded and cleaned, each stretch
 * between newlines is broken into lines, and each line is then measured, aligned and placed.
 * Breaking works in the font's bake pixels and only the last stage scales to canvas units. Lines
 * are index ranges into the cleaned text, so that text must stay unchanged until the last glyph is
 * placed.
 */
#include "platform/text_layout.h"

#include <algorithm>
#include <cmath>

namespace lb {

namespace {

// Lines that measure exactly the box width still fit, despite float sums.
constexpr float kFitSlack = 1e-3f;

struct Line {
  size_t begin = 0, end = 0;  // characters of the cleaned text
};

// '\n' stays, tabs become spaces, other control characters go.
void Clean(std::u32string& text) {
  // Compacts in place: kept never passes the character being read, so no unread character is
  // overwritten.
  size_t kept = 0;
  for (char32_t c : text) {
    if (c == U'\t') c = U' ';
    if (c == U'\n' || !(c < 0x20 || (c >= 0x7F && c <= 0x9F))) text[kept++] = c;
  }
  text.resize(kept);
}

void DecodeUtf8Into(std::string_view utf8, std::u32string& out);

// Pen movement over chars [begin, end) at bake size, with kerning between neighbours.
float Measure(const Font& font, const std::u32string& chars, size_t begin, size_t end) {
  float pen = 0;
  for (size_t i = begin; i < end; ++i) {
    pen += font.Find(chars[i])->advance;
    // Kerning applies only inside the range, so a line's first character is not pulled towards the
    // end of the line before.
    if (i > begin) pen += font.Kerning(chars[i - 1], chars[i]);
  }
  return pen;
}

// Greedy breaking of one paragraph [begin, end) into lines no wider than limit (bake px).
void BreakParagraph(const Font& font, const std::u32string& chars, size_t begin, size_t end, bool wrap,
                    float limit, std::vector<Line>& lines) {
  // With advances of 10, no kerning and a limit of 35, "ab cd" reaches 30 after the space, and c
  // would make 40. The line ends at wordEnd 2, the space is skipped and "cd" starts at 3.
  size_t start = begin;
  do {
    float pen = 0;
    size_t wordEnd = std::u32string::npos;  // where the last word followed by a space ends
    bool seenWord = false;
    size_t j = start;
    for (; j < end; ++j) {
      const char32_t c = chars[j];
      const float step = font.Find(c)->advance + (j > start ? font.Kerning(chars[j - 1], c) : 0.0f);
      // Only the first space after a word marks a break, so wordEnd leaves out the whole run of
      // spaces. Leading spaces mark none. seenWord also implies j > start, which keeps chars[j -
      // 1] inside this line.
      if (c == U' ') {
        // Spaces hang past the edge; they never force a break.
        if (seenWord && chars[j - 1] != U' ') wordEnd = j;
      } else {
        if (wrap && j > start && pen + step > limit + kFitSlack) break;
        seenWord = true;
      }
      pen += step;
    }
    if (j == end) {
      lines.push_back({start, end});
      return;
    }
    if (wordEnd != std::u32string::npos) {
      lines.push_back({start, wordEnd});
      // The scan stopped at a character that is not a space, so this skip ends before the
      // paragraph does and another line follows.
      start = wordEnd;
      while (start < end && chars[start] == U' ') ++start;
    } else {
      // One word wider than the box: break it where it overflows (always after at least
      // one character, so every line makes progress).
      lines.push_back({start, j});
      start = j;
    }
  } while (start < end);
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  DecodeUtf8Into(utf8, out);
  return out;
}

namespace {

// Each pass consumes at least one byte and adds one code point, so the byte count is enough to
// reserve. For E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC.
void DecodeUtf8Into(std::string_view utf8, std::u32string& out) {
  out.clear();
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(utf8[i++]);
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    int need = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the next byte
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      // 80 to C1 and F5 to FF cannot start a sequence; each such byte gives its own '?'.
      out.push_back(U'?');
      continue;
    }
    bool ok = true;
    for (int k = 0; k < need; ++k) {
      const auto b = i < n ? static_cast<unsigned char>(utf8[i]) : 0;
      // E2 82 41 gives '?' and then 'A', because i still points at 41. Text that ends in
      // mid-sequence also gives one '?'.
      if (i >= n || b < low || b > high) {
        ok = false;  // the byte that broke the sequence starts the next one
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      ++i;
      // The narrowed range holds only for the byte right after the lead.
      low = 0x80;
      high = 0xBF;
    }
    out.push_back(ok ? cp : U'?');
  }
}

}  // namespace

TextLayout LayoutText(const Font& font, std::string_view utf8, float fontSize, Text::Alignment alignment,
                      const Rect& box, bool wrap) {
  TextLayout layout;
  LayoutText(font, utf8, fontSize, alignment, box, wrap, layout);
  return layout;
}

void LayoutText(const Font& font, std::string_view utf8, float fontSize, Text::Alignment alignment, const Rect& box,
                bool wrap, TextLayout& layout) {
  layout.glyphs.clear();
  layout.lineWidths.clear();
  layout.size = Vector2(0.0f);
  // Written as a negation so that NaN is refused too. The bake height is a divisor below. On this
  // return the layout is already empty, with size zero.
  if (!(fontSize > 0) || !std::isfinite(fontSize) || font.bakePixelHeight() <= 0) return;
  thread_local std::u32string chars;
  thread_local std::vector<Line> lines;
  DecodeUtf8Into(utf8, chars);
  Clean(chars);
  if (chars.empty()) return;

  const float scale = fontSize / font.bakePixelHeight();
  // The box width goes into bake pixels once, instead of scaling every advance: size 24 on a 48
  // bake gives scale 0.5, so a box 200 wide has limit 400.
  const float limit = std::max(0.0f, box.size.x) / scale;
  lines.clear();
  // A newline at the very end still opens a last, empty line: "a\n" gives {0, 1} and {2, 2}.
  for (size_t begin = 0;;) {
    const size_t newline = chars.find(U'\n', begin);
    const size_t end = newline == std::u32string::npos ? chars.size() : newline;
    if (begin == end)
      lines.push_back({begin, end});
    else
      BreakParagraph(font, chars, begin, end, wrap, limit, lines);
    if (newline == std::u32string::npos) break;
    begin = newline + 1;
  }

  const float lineHeight = font.lineHeight() * scale;
  // With ascent 40, descent -10, line height 60 and scale 0.5, three lines take 25 + 2 * 30 = 85.
  // There is at least one line here, so size() - 1 cannot wrap around.
  const float blockHeight = (font.ascent() - font.descent()) * scale + static_cast<float>(lines.size() - 1) * lineHeight;
  const float top = box.min.y + box.size.y * 0.5f + blockHeight * 0.5f;
  const Texture& atlas = font.atlas();
  const Vector2 texel(1.0f / static_cast<float>(std::max(1, atlas.width)),
                      1.0f / static_cast<float>(std::max(1, atlas.height)));

  float widest = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    // Trailing spaces are cut before measuring, so they do not shift centred or right-aligned
    // lines.
    size_t end = lines[k].end;
    while (end > lines[k].begin && chars[end - 1] == U' ') --end;
    const float width = Measure(font, chars, lines[k].begin, end) * scale;
    layout.lineWidths.push_back(width);
    widest = std::max(widest, width);

    float x = box.min.x;
    if (alignment == Text::Alignment::center) x += (box.size.x - width) * 0.5f;
    if (alignment == Text::Alignment::right) x += box.size.x - width;
    // Canvas y grows upwards, so later lines subtract more.
    const float baseline = top - font.ascent() * scale - static_cast<float>(k) * lineHeight;
    float pen = 0;
    for (size_t i = lines[k].begin; i < end; ++i) {
      // Advances and kerning add up as in Measure, so the drawn line ends at the width used to
      // align it.
      if (i > lines[k].begin) pen += font.Kerning(chars[i - 1], chars[i]);
      const Glyph& g = *font.Find(chars[i]);
      if (g.width > 0 && g.height > 0) {
        PlacedGlyph placed;
        const Vector2 size(static_cast<float>(g.width) * scale, static_cast<float>(g.height) * scale);
        // yOffset leads from the baseline to the glyph's top edge; taking off the height gives the
        // bottom left corner the quad needs.
        placed.quad = {Vector2(x + (pen + g.xOffset) * scale, baseline + g.yOffset * scale - size.y), size};
        placed.uv = {Vector2(static_cast<float>(g.atlasX), static_cast<float>(g.atlasY)) * texel,
                     Vector2(static_cast<float>(g.width), static_cast<float>(g.height)) * texel};
        placed.character = chars[i];
        placed.line = static_cast<int>(k);
        layout.glyphs.push_back(placed);
      }
      // Blank glyphs get no quad but still move the pen.
      pen += g.advance;
    }
  }
  layout.size = Vector2(widest, blockHeight);
}

}  // namespace lb
