#pragma once
// Text layout for the UI's labels: UTF-8 text placed as glyph quads in a label's box, the
// way the renderer draws it and tests measure it. A pure function of the font and the
// label, so it runs the same with and without a window.
//
// The rules: a label's fontSize is its line's height in canvas units (glyphs are scaled by
// fontSize / the font's bake size); lines break at '\n' and, when wrapping, at the spaces
// between words so no line is wider than the box; a single word wider than the box is
// broken where it overflows; each line is aligned on its own; the block of lines is
// centred vertically in the box (and overflows it evenly when too tall). Spaces at a wrap
// disappear, leading spaces and spaces between words stay. Bytes that are not valid UTF-8
// and characters outside the font become '?'; tabs count as spaces, '\r' and other control
// characters are dropped.

#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/ui.h"

namespace lb {

struct PlacedGlyph {
  Rect quad;  // canvas units, origin bottom left like every canvas rectangle
  Rect uv;    // 0..1 of the atlas, v = 0 at its bottom row
  char32_t character = 0;  // the character it stands for ('?' for bytes that are not UTF-8)
  int line = 0;            // index into TextLayout::lineWidths
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // only the characters that leave ink (no blanks)
  std::vector<float> lineWidths;    // canvas units, trailing spaces left out; none for empty text
  Vector2 size{0.0f};               // the widest line by the height of the block of lines
};

TextLayout LayoutText(const Font& font, std::string_view utf8, float fontSize, Text::Alignment alignment,
                      const Rect& box, bool wrap = true);
// The same into a layout kept by the caller: its lists and this thread's working buffers are
// reused, so laying out again a label that moves or counts up takes nothing from the heap
// once they have grown to its size.
void LayoutText(const Font& font, std::string_view utf8, float fontSize, Text::Alignment alignment, const Rect& box,
                bool wrap, TextLayout& out);

// Code points of UTF-8 text. Each maximal invalid sequence (a stray continuation byte, a
// truncated, overlong or surrogate sequence, a value past U+10FFFF) becomes one '?'.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace lb
