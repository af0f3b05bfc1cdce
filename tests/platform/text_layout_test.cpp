// Text layout with the real system font: alignment, scaling to the font size, wrapping by
// words, over-long words, explicit newlines, vertical centring, UTF-8 and empty text.

#include "platform/text_layout.h"

#include "app/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lb {
namespace {

// Fonts are loaded at this pixel size, so laying out at kBake gives a scale of 1 and glyph metrics
// can be compared unscaled. At any other size the expected metrics are multiplied by fontSize /
// kBake: size 32 halves them, 96 makes them 1.5 times as large.
constexpr float kBake = 64;
constexpr float kEps = 1e-3f;

class TextLayoutTest : public testing::Test {
 protected:
  // gtest runs this once for each suite, and the fixtures derived from this class inherit it.
  // Loading the font here saves loading it again for each test. With no font path it returns early
  // and font stays null, which SetUp turns into skipped tests.
  static void SetUpTestSuite() {
    const auto path = Font::FindSystemFont();
    if (!path) return;
    Log log;
    log.SetEcho(false);
    // release() hands the loaded font over to the raw static pointer, so from here on
    // TearDownTestSuite is what frees it.
    font = Font::Load(*path, kBake, log).release();
  }
  static void TearDownTestSuite() {
    delete font;
    // The next suite sharing this base must start from null. Otherwise, if its own set-up found no
    // font, SetUp would see a dangling pointer and let the tests run.
    font = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, which is why the tests can dereference
    // font without checking it.
    if (!font) GTEST_SKIP() << "no system font on this machine";
  }

  // The width of one unwrapped line, as layout measures it.
  static float Width(const std::string& text, float fontSize = kBake) {
    // With wrapping off, spaces cannot break the line, and left alignment in a huge box leaves the
    // width unaffected. Text with newlines would report just its first line. Text that gives no
    // lines counts as 0 wide, which the zero-width wrapping case relies on.
    const TextLayout one = LayoutText(*font, text, fontSize, Text::Alignment::left, {{0, 0}, {1e6f, 100}}, false);
    return one.lineWidths.empty() ? 0 : one.lineWidths[0];
  }

  // The inked characters of each line, spaces left out (they leave no ink).
  static std::vector<std::u32string> InkByLine(const TextLayout& layout) {
    // Sized from lineWidths rather than from the glyphs, so a blank line still gets an empty
    // entry. at() throws if a glyph names a line that has no width.
    std::vector<std::u32string> lines(layout.lineWidths.size());
    for (const PlacedGlyph& g : layout.glyphs) lines.at(static_cast<size_t>(g.line)).push_back(g.character);
    return lines;
  }

  // One pointer shared by this fixture and those derived from it; inline lets it be defined inside
  // the class.
  static inline Font* font = nullptr;
};

// ---------------------------------------------------------------------------------------
// Alignment and size

struct AlignCase {
  const char* name;
  Text::Alignment alignment;
  float fontSize;
  Rect box;
  // Off in the cases that must overflow: there the line has to stay whole and stick out of the
  // box.
  bool wrap = true;
};

class AlignmentTest : public TextLayoutTest, public testing::WithParamInterface<AlignCase> {};

// The pen starts at the box's left edge, at the middle less half the line, or at the right
// edge less the line; glyph quads sit at the pen plus the glyph's bearing, scaled.
TEST_P(AlignmentTest, LineStartsWhereTheAlignmentPutsIt) {
  const AlignCase& c = GetParam();
  const std::string text = "Hello";
  const TextLayout layout = LayoutText(*font, text, c.fontSize, c.alignment, c.box, c.wrap);
  const float scale = c.fontSize / kBake;
  ASSERT_EQ(layout.lineWidths.size(), 1u);
  // One glyph for each letter, since "Hello" has no spaces. This also makes front() and back()
  // below valid.
  ASSERT_EQ(layout.glyphs.size(), text.size());
  const float width = layout.lineWidths[0];
  EXPECT_NEAR(width, Width(text) * scale, 1e-2) << "widths scale with the font size";
  EXPECT_NEAR(layout.size.x, width, kEps);

  float start = c.box.min.x;
  if (c.alignment == Text::Alignment::center) start += (c.box.size.x - width) / 2;
  if (c.alignment == Text::Alignment::right) start += c.box.size.x - width;
  const PlacedGlyph& first = layout.glyphs.front();
  EXPECT_EQ(first.character, U'H');
  EXPECT_NEAR(first.quad.min.x, start + font->Find('H')->xOffset * scale, 1e-2);
  const Glyph& o = *font->Find('o');
  const PlacedGlyph& last = layout.glyphs.back();
  // Taking off the bearing gives the pen position before the last letter, and adding its advance
  // gives the pen after it. That must equal start + width, so the measured width and the placed
  // glyphs have to agree, kerning between the letters included.
  EXPECT_NEAR(last.quad.min.x - o.xOffset * scale + o.advance * scale, start + width, 1e-2)
      << "the last glyph's advance ends the line";
  EXPECT_NEAR(last.quad.size.x, static_cast<float>(o.width) * scale, kEps);
  EXPECT_NEAR(last.quad.size.y, static_cast<float>(o.height) * scale, kEps);
}

// Boxes away from the origin show that the box's own position is added, and the sizes 32, 48 and
// 96 exercise scales of 0.5, 0.75 and 1.5. The two 60-wide boxes turn wrapping off so that the
// word overflows.
INSTANTIATE_TEST_SUITE_P(
    Alignments, AlignmentTest,
    testing::Values(AlignCase{"left", Text::Alignment::left, 64, {{0, 0}, {1000, 200}}},
                    AlignCase{"center", Text::Alignment::center, 64, {{0, 0}, {1000, 200}}},
                    AlignCase{"right", Text::Alignment::right, 64, {{0, 0}, {1000, 200}}},
                    AlignCase{"left_offset_box_small_font", Text::Alignment::left, 32, {{-300, 40}, {500, 80}}},
                    AlignCase{"center_offset_box_large_font", Text::Alignment::center, 96, {{250, -90}, {700, 10}}},
                    AlignCase{"right_unwrapped_overflows_left", Text::Alignment::right, 48, {{100, 100}, {60, 60}}, false},
                    AlignCase{"center_unwrapped_overflows_both", Text::Alignment::center, 48, {{100, 100}, {60, 60}}, false}),
    [](const testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST_F(TextLayoutTest, EachLineIsAlignedOnItsOwn) {
  const Rect box{{10, 0}, {900, 400}};
  const TextLayout layout = LayoutText(*font, "a\nwide line\nmid", 64, Text::Alignment::right, box);
  ASSERT_EQ(layout.lineWidths.size(), 3u);
  std::vector<const PlacedGlyph*> lastOfLine(3, nullptr);
  // Later glyphs overwrite earlier ones, so each slot ends up with the last glyph of its line.
  // This needs glyphs stored in reading order. The pointers stay valid because layout is const and
  // outlives them.
  for (const PlacedGlyph& g : layout.glyphs) lastOfLine.at(static_cast<size_t>(g.line)) = &g;
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_NE(lastOfLine[k], nullptr);
    // The pen after each line's last letter is at the right edge.
    const Glyph& glyph = *font->Find(lastOfLine[k]->character);
    // The font size is kBake, so the metrics need no scaling. The box runs from 10 to 910, and the
    // three lines must end at 910 although their widths differ.
    EXPECT_NEAR(lastOfLine[k]->quad.min.x + glyph.advance - glyph.xOffset, box.max().x, 1e-2) << "line " << k;
  }
  EXPECT_NEAR(layout.size.x, std::max({layout.lineWidths[0], layout.lineWidths[1], layout.lineWidths[2]}), kEps);
}

TEST_F(TextLayoutTest, KerningMovesTheFollowingGlyph) {
  const float plain = font->Find('A')->advance + font->Find('V')->advance;
  const float kern = font->Kerning('A', 'V');
  // Without a negative kerning pair the checks below would pass even if layout ignored kerning, so
  // the font has to provide one for A and V.
  ASSERT_LT(kern, 0);
  EXPECT_NEAR(Width("AV"), plain + kern, 1e-3);
  const TextLayout layout = LayoutText(*font, "AV", kBake, Text::Alignment::left, {{0, 0}, {500, 100}});
  ASSERT_EQ(layout.glyphs.size(), 2u);
  // The box starts at x = 0, so the pen before V is A's advance plus the kerning. V's own bearing
  // then places its quad.
  EXPECT_NEAR(layout.glyphs[1].quad.min.x, font->Find('A')->advance + kern + font->Find('V')->xOffset, 1e-3);
}

// ---------------------------------------------------------------------------------------
// Vertical centring

struct CentreCase {
  const char* name;
  const char* text;
  // The count after both newlines and wrapping, so "H H H" in a box 1 wide expects 3.
  size_t lines;
  float fontSize;
  Rect box;
};

class CentringTest : public TextLayoutTest, public testing::WithParamInterface<CentreCase> {};

TEST_P(CentringTest, BlockOfLinesIsCentredInTheBox) {
  const CentreCase& c = GetParam();
  const TextLayout layout = LayoutText(*font, c.text, c.fontSize, Text::Alignment::left, c.box);
  const float scale = c.fontSize / kBake;
  ASSERT_EQ(layout.lineWidths.size(), c.lines);
  const float lineHeight = font->lineHeight() * scale;
  // The first line takes ascent - descent, descent being negative below the baseline, and each
  // further line adds one line height. With no line gap, three lines at size 64 make 64 + 2 * 64 =
  // 192.
  const float block = (font->ascent() - font->descent()) * scale + static_cast<float>(c.lines - 1) * lineHeight;
  EXPECT_NEAR(layout.size.y, block, 1e-3);
  // fontSize is the line's height for this font (it has no extra line gap).
  EXPECT_NEAR(lineHeight, c.fontSize, 1e-2);

  // y grows upwards, so the top is above the centre and baselines step down from it. Two lines at
  // size 30 make a block of 60; in the box from 700 to 720 it runs from 740 down to 680, sticking
  // out equally at both ends.
  const float top = c.box.center().y + block / 2;
  for (const PlacedGlyph& g : layout.glyphs) {
    if (g.character != U'H') continue;
    const float baseline = top - font->ascent() * scale - static_cast<float>(g.line) * lineHeight;
    // 'H' stands on the baseline.
    EXPECT_NEAR(g.quad.max().y - font->Find('H')->yOffset * scale, baseline, 1e-2) << "line " << g.line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CentringTest,
    testing::Values(CentreCase{"one_line", "H", 1, 64, {{0, 0}, {400, 200}}},
                    CentreCase{"three_lines", "H\nH\nH", 3, 64, {{0, 0}, {400, 200}}},
                    CentreCase{"taller_than_the_box", "H\nH", 2, 30, {{-50, 700}, {400, 20}}},
                    CentreCase{"wrapped_one_word_a_line", "H H H", 3, 80, {{0, -300}, {1, 900}}}),
    [](const testing::TestParamInfo<CentreCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Wrapping and newlines

struct WrapCase {
  const char* name;
  std::string text;
  std::string fitsExactly;  // the box is this wide (plus slack)...
  // A little positive slack keeps a width that should fit from failing on rounding, while -0.5
  // makes the box just too narrow for the text.
  float slack;
  bool wrap;
  std::vector<std::string> lines;  // ...and these are the lines, spaces included
};

class WrapTest : public TextLayoutTest, public testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, LinesBreakAsExpected) {
  const WrapCase& c = GetParam();
  // The box width comes from the font itself, so the cases hold without fixed pixel widths for a
  // particular system font.
  const Rect box{{0, 0}, {Width(c.fitsExactly) + c.slack, 500}};
  const TextLayout layout = LayoutText(*font, c.text, kBake, Text::Alignment::left, box, c.wrap);
  ASSERT_EQ(layout.lineWidths.size(), c.lines.size()) << c.name;
  const auto ink = InkByLine(layout);
  for (size_t k = 0; k < c.lines.size(); ++k) {
    std::u32string expected;
    for (char ch : c.lines[k])
      if (ch != ' ') expected.push_back(static_cast<unsigned char>(ch));
    EXPECT_EQ(ink[k], expected) << c.name << ", line " << k;
    // Comparing with the width of the expected text also checks the spaces, which leave no ink:
    // those inside a line count, and those dropped at a wrap do not.
    EXPECT_NEAR(layout.lineWidths[k], Width(c.lines[k]), 1e-2) << c.name << ", line " << k;
    // A line holding a space was joined from pieces that fitted, so it must be within the box. A
    // line without one may be a single character wider than the box, as in the zero-width case,
    // where each character still gets its own line.
    if (c.wrap && c.lines[k].find(' ') != std::string::npos) {
      EXPECT_LE(layout.lineWidths[k], box.size.x + 1e-3) << c.name << ", line " << k;
    }
  }
}

// A word too long for the box starts on a line of its own and is cut by characters; its remainder
// can then share a line with the next word, so "hi abcdefghij ok" ends in "ij ok". Spaces at a
// wrap belong to neither line, while leading spaces and those between words on one line are kept.
// A final newline opens one more, empty line, and "\r" before "\n" leaves no trace.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    testing::Values(
        WrapCase{"fits_exactly", "one two three", "one two", 0, true, {"one two", "three"}},
        WrapCase{"just_too_narrow", "one two three", "one two", -0.5f, true, {"one", "two", "three"}},
        WrapCase{"everything_fits", "one two three", "one two three", 0, true, {"one two three"}},
        WrapCase{"no_wrap", "one two three", "one", 0, false, {"one two three"}},
        WrapCase{"long_word_broken", "abcdefghij", "abcd", 0.5f, true, {"abcd", "efgh", "ij"}},
        WrapCase{"long_word_after_short", "hi abcdefghij ok", "abcd", 0.5f, true, {"hi", "abcd", "efgh", "ij ok"}},
        WrapCase{"spaces_vanish_at_wrap", "one     two", "one", 1, true, {"one", "two"}},
        WrapCase{"spaces_between_words_stay", "a  b", "a  b", 0, true, {"a  b"}},
        WrapCase{"leading_spaces_stay", "  ab", "  ab", 0, true, {"  ab"}},
        WrapCase{"trailing_spaces_not_measured", "ab   ", "ab", 0, true, {"ab"}},
        WrapCase{"newlines", "a\nb\n\nc", "wide box here", 0, true, {"a", "b", "", "c"}},
        WrapCase{"newline_at_end", "a\n", "wide box here", 0, false, {"a", ""}},
        WrapCase{"crlf", "a\r\nb", "wide box here", 0, true, {"a", "b"}},
        WrapCase{"tab_is_a_space", "a\tb", "a", 1, true, {"a", "b"}},
        WrapCase{"newline_and_wrap", "one two\nthree four", "three", 1, true, {"one", "two", "three", "four"}},
        WrapCase{"zero_width_box_one_char_a_line", "abc", "", 0, true, {"a", "b", "c"}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Text encoding and empty text

TEST_F(TextLayoutTest, DecodeUtf8ReplacesEachInvalidSequenceWithOneQuestionMark) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
  };
  // A cut-off but valid prefix such as E2 82 counts as one sequence. A lead byte followed by a
  // byte it does not permit is replaced alone, and the leftover continuation bytes are then
  // replaced one by one: E0 80 AF gives three marks because E0 needs A0 to BF next. Literals such
  // as "\x80" "b" are split because a hex escape would otherwise swallow the following hex digit.
  const Case cases[] = {
      {"ascii", "Ab1", U"Ab1"},
      {"two byte", "caf\xC3\xA9", U"café"},
      {"three byte", "\xE2\x82\xAC" "5", U"€5"},
      {"four byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"stray continuation", "a\x80" "b", U"a?b"},
      {"invalid lead", "a\xFF\xFE" "b", U"a??b"},
      {"truncated at end", "a\xE2\x82", U"a?"},
      {"truncated before ascii", "\xC3" "a", U"?a"},
      {"overlong slash", "\xC0\xAF", U"??"},
      {"overlong three byte", "\xE0\x80\xAF", U"???"},
      {"surrogate", "\xED\xA0\x80", U"???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"????"},
      {"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.name;
}

TEST_F(TextLayoutTest, AccentsDrawTheirOwnGlyphAndUnknownsDrawQuestionMarks) {
  const TextLayout layout =
      LayoutText(*font, "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xFF", kBake, Text::Alignment::left, {{0, 0}, {900, 100}});
  ASSERT_EQ(layout.glyphs.size(), 4u);
  const Texture& atlas = font->atlas();
  // Texture coordinates are fractions of the atlas, so multiplying by its width and height gives
  // back the glyph's rectangle in texels. Comparing that with the glyph's atlas entry shows which
  // picture was drawn, whatever character the placed glyph reports.
  auto expectUv = [&](const PlacedGlyph& placed, char32_t drawnAs) {
    const Glyph& g = *font->Find(drawnAs);
    EXPECT_NEAR(placed.uv.min.x * static_cast<float>(atlas.width), static_cast<float>(g.atlasX), 1e-3);
    EXPECT_NEAR(placed.uv.min.y * static_cast<float>(atlas.height), static_cast<float>(g.atlasY), 1e-3);
    EXPECT_NEAR(placed.uv.size.x * static_cast<float>(atlas.width), static_cast<float>(g.width), 1e-3);
    EXPECT_NEAR(placed.uv.size.y * static_cast<float>(atlas.height), static_cast<float>(g.height), 1e-3);
  };
  EXPECT_EQ(layout.glyphs[0].character, U'é');
  expectUv(layout.glyphs[0], U'é');
  EXPECT_EQ(layout.glyphs[1].character, U'€');
  expectUv(layout.glyphs[1], U'€');
  // The placed glyph keeps the character from the text even though a question mark is drawn for
  // it. The stray byte below differs: decoding has already turned it into '?'.
  EXPECT_EQ(layout.glyphs[2].character, U'中');  // not in the atlas
  expectUv(layout.glyphs[2], U'?');
  EXPECT_EQ(layout.glyphs[3].character, U'?');  // not UTF-8
  expectUv(layout.glyphs[3], U'?');
  EXPECT_NEAR(layout.lineWidths[0], Width("\xC3\xA9\xE2\x82\xAC??"), 1e-3);
}

TEST_F(TextLayoutTest, EmptyTextHasNoLinesAndNoSize) {
  // The second string holds nothing but control characters, which are dropped, so it must behave
  // just like the empty one.
  for (const char* text : {"", "\x01\x02\r"}) {
    const TextLayout layout = LayoutText(*font, text, 48, Text::Alignment::center, {{0, 0}, {300, 300}});
    EXPECT_TRUE(layout.glyphs.empty()) << text;
    EXPECT_TRUE(layout.lineWidths.empty()) << text;
    EXPECT_EQ(layout.size, Vector2(0.0f)) << text;
  }
  // Blanks make a line with no ink; a zero font size makes nothing at all.
  const TextLayout blanks = LayoutText(*font, "   ", 48, Text::Alignment::center, {{0, 0}, {300, 300}});
  EXPECT_TRUE(blanks.glyphs.empty());
  ASSERT_EQ(blanks.lineWidths.size(), 1u);
  // Trailing spaces are not measured, and here the whole line is trailing spaces, so it exists
  // with a width of 0.
  EXPECT_FLOAT_EQ(blanks.lineWidths[0], 0);
  EXPECT_TRUE(LayoutText(*font, "abc", 0, Text::Alignment::center, {{0, 0}, {300, 300}}).glyphs.empty());
}

// A label that slides with its bar or counts up every frame is laid out again every frame:
// into a kept layout that costs nothing from the heap, and it places the glyphs exactly as
// laying it out afresh does.
TEST_F(TextLayoutTest, LayingOutAgainIntoAKeptLayoutAllocatesNothing) {
  TextLayout kept;
  // Even frames show a percentage on one line and odd ones a two-line label, so kept must shrink
  // and grow again without leaving old glyphs or widths behind. The box moves by half a unit a
  // frame to make the positions change as well.
  const auto frame = [&](int i) {
    const std::string label = std::to_string(i % 101) + "%";
    const Rect box{{static_cast<float>(i) * 0.5f, 40}, {300, 120}};
    LayoutText(*font, i % 2 ? "Hexagon\nDay 4" : label, 48, Text::Alignment::center, box, true, kept);
    const TextLayout fresh = LayoutText(*font, i % 2 ? "Hexagon\nDay 4" : label, 48, Text::Alignment::center, box);
    ASSERT_EQ(kept.glyphs.size(), fresh.glyphs.size());
    for (size_t g = 0; g < fresh.glyphs.size(); ++g) {
      EXPECT_EQ(kept.glyphs[g].quad.min, fresh.glyphs[g].quad.min);
      EXPECT_EQ(kept.glyphs[g].character, fresh.glyphs[g].character);
    }
    EXPECT_EQ(kept.lineWidths, fresh.lineWidths);
    EXPECT_EQ(kept.size, fresh.size);
  };
  // These frames let the buffers in kept grow to full size before counting starts. "Hexagon\nDay
  // 4" has 11 inked glyphs on two lines, more than the longest label, "100%", needs.
  for (int i = 0; i < 4; ++i) frame(i);
  std::uint64_t allocations = 0;
  for (int i = 4; i < 200; ++i) {
    const std::string label = std::to_string(i % 101) + "%";
    const Rect box{{static_cast<float>(i) * 0.5f, 40}, {300, 120}};
    // Read after label and box are built, so their cost is not counted. The string made by the
    // conditional in the call is counted, but its 13 characters at most fit the small-string
    // buffer of the common standard libraries. A longer text here could add allocations unrelated
    // to layout.
    const std::uint64_t before = AllocationsOnThisThread();
    LayoutText(*font, i % 2 ? "Hexagon\nDay 4" : label, 48, Text::Alignment::center, box, true, kept);
    allocations += AllocationsOnThisThread() - before;
  }
  EXPECT_EQ(allocations, 0u);
  // The counted loop compares nothing, so one more checked frame shows that kept still matches a
  // fresh layout after the long run of reuse.
  frame(200);
}

}  // namespace
}  // namespace lb
