// The baked font: finding the system font, metrics at the bake size, the atlas and its
// orientation, glyph look-up with the '?' stand-in, kerning, and files that are no font.

#include "platform/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace lb {
namespace {

namespace fs = std::filesystem;

constexpr float kBake = 64;

class FontTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto path = Font::FindSystemFont();
    if (!path) return;
    fontPath = new fs::path(*path);
    Log log;
    log.SetEcho(false);
    font = Font::Load(*path, kBake, log).release();
  }
  static void TearDownTestSuite() {
    delete font;
    delete fontPath;
    font = nullptr;
    fontPath = nullptr;
  }
  void SetUp() override {
    if (!font) GTEST_SKIP() << "no system font on this machine";
  }

  static inline Font* font = nullptr;
  static inline fs::path* fontPath = nullptr;
};

// Inked texels in one row of a glyph's rectangle, counted as the Texture counts rows.
int InkInRow(const Texture& atlas, const Glyph& g, int rowFromBottom) {
  int ink = 0;
  for (int x = g.atlasX; x < g.atlasX + g.width; ++x) ink += atlas.At(x, g.atlasY + rowFromBottom).a > 128;
  return ink;
}

TEST_F(FontTest, SystemFontIsDejaVuSans) {
  EXPECT_EQ(fontPath->filename(), "DejaVuSans.ttf");
  EXPECT_TRUE(fs::is_regular_file(*fontPath));
}

TEST_F(FontTest, MetricsAreAtTheBakeSize) {
  EXPECT_FLOAT_EQ(font->bakePixelHeight(), kBake);
  EXPECT_GT(font->ascent(), 0);
  EXPECT_LT(font->descent(), 0);
  // The bake size is the distance from the lowest descender to the highest ascender.
  EXPECT_NEAR(font->ascent() - font->descent(), kBake, 0.01);
  EXPECT_NEAR(font->lineHeight(), font->ascent() - font->descent() + font->lineGap(), 1e-4);

  // Half the bake size gives half the sizes.
  Log log;
  log.SetEcho(false);
  const auto small = Font::Load(*fontPath, kBake / 2, log);
  ASSERT_TRUE(small);
  for (char32_t c : U"MWgi.") {
    if (c == 0) continue;
    EXPECT_NEAR(small->Find(c)->advance, font->Find(c)->advance / 2, 0.5) << static_cast<char>(c);
    EXPECT_NEAR(small->Find(c)->height, font->Find(c)->height / 2.0, 1.5) << static_cast<char>(c);
  }
}

// The ink of every glyph lies inside its own rectangle, and a glyph's top is at the top of
// its rectangle: 'T' has its bar in the highest row, 'L' its foot in the lowest. An atlas
// copied upside down, or rectangles counted from the top, fail here.
TEST_F(FontTest, AtlasHoldsCoverageInAlphaWithRowsBottomUp) {
  const Texture& atlas = font->atlas();
  ASSERT_GT(atlas.width, 0);
  ASSERT_EQ(atlas.pixels.size(), static_cast<size_t>(atlas.width) * atlas.height);
  std::vector<bool> covered(atlas.pixels.size(), false);
  std::vector<char32_t> baked;
  for (char32_t c = 0x20; c <= 0xFF; ++c) baked.push_back(c);
  for (char32_t c : U"–—‘’“”•…€") baked.push_back(c);
  for (char32_t c : baked) {
    const Glyph* g = font->Find(c);
    if (!g) continue;
    ASSERT_GE(g->atlasX, 0);
    ASSERT_GE(g->atlasY, 0);
    ASSERT_LE(g->atlasX + g->width, atlas.width);
    ASSERT_LE(g->atlasY + g->height, atlas.height);
    for (int y = g->atlasY; y < g->atlasY + g->height; ++y)
      for (int x = g->atlasX; x < g->atlasX + g->width; ++x) covered[static_cast<size_t>(y) * atlas.width + x] = true;
  }
  int stray = 0, ink = 0;
  for (size_t i = 0; i < atlas.pixels.size(); ++i) {
    const Color32& p = atlas.pixels[i];
    ASSERT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << "texel " << i;
    ink += p.a > 0;
    stray += p.a > 0 && !covered[i];
  }
  EXPECT_GT(ink, 1000);
  EXPECT_EQ(stray, 0) << "ink outside every glyph rectangle";

  // Third row from the top and from the bottom: the outermost rows are only partly covered.
  const Glyph& t = *font->Find('T');
  const Glyph& l = *font->Find('L');
  EXPECT_GT(InkInRow(atlas, t, t.height - 3), t.width / 2) << "the bar of T is at its top";
  EXPECT_LT(InkInRow(atlas, t, 2), t.width / 2);
  EXPECT_GT(InkInRow(atlas, l, 2), l.width / 2) << "the foot of L is at its bottom";
  EXPECT_LT(InkInRow(atlas, l, l.height - 3), l.width / 2);
}

TEST_F(FontTest, GlyphPlacementAgainstTheBaseline) {
  const Glyph& h = *font->Find('H');
  const Glyph& p = *font->Find('p');
  const Glyph& dot = *font->Find('.');
  const Glyph& quote = *font->Find('\'');
  // A capital stands on the baseline; 'p' hangs below it; the dot sits on it and the
  // apostrophe near the top.
  EXPECT_NEAR(h.yOffset - static_cast<float>(h.height), 0, 1.0);
  EXPECT_LT(p.yOffset - static_cast<float>(p.height), -8);
  EXPECT_LT(dot.yOffset, 12);
  EXPECT_GT(quote.yOffset, 0.6 * font->ascent());
  EXPECT_GT(h.advance, static_cast<float>(h.width));
  EXPECT_GE(h.xOffset, 0);
}

TEST_F(FontTest, FindGivesEachCharacterItsGlyphAndQuestionMarkForTheRest) {
  const Glyph* question = font->Find('?');
  ASSERT_NE(question, nullptr);
  for (char32_t c : {U'A', U'z', U'~', U'é', U'ß', U'ÿ', U'€', U'…', U'’'}) {
    const Glyph* g = font->Find(c);
    ASSERT_NE(g, nullptr) << static_cast<std::uint32_t>(c);
    EXPECT_NE(g, question) << static_cast<std::uint32_t>(c);
  }
  // Characters outside the atlas (or the font) draw as '?'.
  for (char32_t c : {char32_t{0x0100}, char32_t{0x4E2D}, char32_t{0x1F600}, char32_t{0x10FFFF}})
    EXPECT_EQ(font->Find(c), question) << static_cast<std::uint32_t>(c);
  // Control characters draw nothing.
  for (char32_t c : {char32_t{0}, U'\n', U'\t', char32_t{0x1F}, char32_t{0x7F}, char32_t{0x85}, char32_t{0x9F}})
    EXPECT_EQ(font->Find(c), nullptr) << static_cast<std::uint32_t>(c);
  // Blanks take space but no atlas room.
  for (char32_t c : {U' ', char32_t{0xA0}}) {
    const Glyph* blank = font->Find(c);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->width * blank->height, 0);
    EXPECT_GT(blank->advance, 5);
  }
}

TEST_F(FontTest, KerningPullsKnownPairsTogether) {
  EXPECT_LT(font->Kerning('A', 'V'), -1);
  EXPECT_LT(font->Kerning('T', 'o'), -1);
  EXPECT_FLOAT_EQ(font->Kerning('o', 'o'), 0);
  EXPECT_FLOAT_EQ(font->Kerning('\n', 'A'), 0);
  // A character drawn as '?' kerns as '?'.
  EXPECT_FLOAT_EQ(font->Kerning(0x4E2D, 'T'), font->Kerning('?', 'T'));
  EXPECT_FLOAT_EQ(font->Kerning('T', 0x4E2D), font->Kerning('T', '?'));
}

// ---------------------------------------------------------------------------------------
// Files that are not (whole) fonts

class BadFontTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    if (IsSkipped()) return;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(testing::TempDir()) / ("lustrabee_font_" + std::string(test->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path Write(const std::string& name, const std::vector<char>& bytes) const {
    const fs::path file = dir / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  fs::path dir;
};

TEST_F(BadFontTest, EachFailureIsNullAndOneLineNamingTheFile) {
  std::ifstream in(*fontPath, std::ios::binary);
  const std::vector<char> real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(real.size(), 100000u);
  std::mt19937 rng(7);
  std::vector<char> noise(4096);
  for (char& c : noise) c = static_cast<char>(rng());
  // The real header followed by noise: a table directory that points at nothing sensible.
  std::vector<char> headerThenNoise(real.begin(), real.begin() + 12);
  headerThenNoise.insert(headerThenNoise.end(), noise.begin(), noise.end());

  struct Case {
    const char* name;
    fs::path file;
    float bake = kBake;
  };
  const Case cases[] = {
      {"missing file", dir / "absent.ttf"},
      {"empty file", Write("empty.ttf", {})},
      {"random bytes", Write("noise.ttf", noise)},
      {"text file", Write("notes.ttf", {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd', '\n', '!', '!'})},
      {"header then noise", Write("header.ttf", headerThenNoise)},
      {"cut after the directory", Write("cut_small.ttf", std::vector<char>(real.begin(), real.begin() + 600))},
      {"cut in half", Write("cut_half.ttf", std::vector<char>(real.begin(), real.begin() + real.size() / 2))},
      {"a folder", dir},
      {"zero bake size", *fontPath, 0},
      {"negative bake size", *fontPath, -12},
  };
  for (const Case& c : cases) {
    Log log;
    log.SetEcho(false);
    EXPECT_EQ(Font::Load(c.file, c.bake, log), nullptr) << c.name;
    ASSERT_EQ(log.ErrorLines().size(), 1u) << c.name;
    EXPECT_NE(log.ErrorLines()[0].find(c.file.string()), std::string::npos) << c.name << ": " << log.ErrorLines()[0];
  }
}

}  // namespace
}  // namespace lb
