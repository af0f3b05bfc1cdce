// The colour-names asset: the shipped file read as it stands, and every kind of fault told
// in one line naming the file and the field while the cups still get a name and a mark each,
// never two cups alike.

#include "core/colour_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/game_fixture.h"

namespace lb {
namespace {

// Order matters: parsed entries come back in the order of this list, not the file's, so index 2 is
// the pink cup in every test below that uses these cups.
const std::vector<Color32> kCups = {{0x4F, 0xB3, 0xFF, 255}, {0xFF, 0xFF, 0xFF, 255}, {0xFF, 0x6F, 0xA8, 255}};
// Opens each problem line the parser writes, so the cases below spell out only what follows it and
// ": ".
constexpr const char* kLabel = "assets/colour_names.json";
// The three colours are spelt differently on purpose: six upper-case digits, eight digits with the
// alpha, six lower-case digits. Without the last two digits the alpha is 255, as the cups have it.
constexpr const char* kGood = R"({"colours": [
  {"colour": "#4FB3FF", "name": "Sky", "mark": "dots"},
  {"colour": "#FFFFFFFF", "name": "White", "mark": "stripes"},
  {"colour": "#ff6fa8", "name": "Pink", "mark": "rings"}]})";

// What every cup relies on, whatever the file held.
void ExpectUsable(const ColourNames& names) {
  // Stops here on a wrong count, because the loop below indexes entries by cup.
  ASSERT_EQ(names.entries.size(), kCups.size());
  std::set<std::string> seen;
  std::set<PatternMark> marks;
  for (size_t i = 0; i < kCups.size(); ++i) {
    EXPECT_EQ(names.entries[i].colour, kCups[i]);
    EXPECT_FALSE(names.entries[i].name.empty());
    seen.insert(names.entries[i].name);
    marks.insert(names.entries[i].mark);
  }
  // A set drops duplicates, so with three cups a size of 2 means one name came up twice.
  EXPECT_EQ(seen.size(), kCups.size()) << "two cups share a name";
  EXPECT_EQ(marks.size(), kCups.size()) << "two cups share a mark";
}

TEST(ColourNamesTest, AGoodFileNamesEveryCupAsWritten) {
  const ColourNames names = ParseColourNames(kGood, kLabel, kCups);
  EXPECT_EQ(names.problem, "");
  ExpectUsable(names);
  EXPECT_EQ(names.entries[2].name, "Pink");
  EXPECT_EQ(names.entries[2].mark, PatternMark::rings);
  // Asserted rather than expected, since the next line dereferences the result.
  ASSERT_NE(names.Find(kCups[1]), nullptr);
  EXPECT_EQ(names.Find(kCups[1])->name, "White");
  // The first cup's red, green and blue with alpha 254 instead of 255: one byte off is no match.
  EXPECT_EQ(names.Find({0x4F, 0xB3, 0xFF, 254}), nullptr) << "a colour is found by all four bytes";
}

TEST(ColourNamesTest, AFaultIsOneLineNamingTheFieldAndTheCupsStillGetNamesAndMarks) {
  struct Case {
    const char* name;
    std::string text;
    // Compared as a prefix, so an empty string checks only that some problem was reported under
    // the label.
    std::string problem;   // the start of the line after the label
    std::string pinkName;  // what the third cup is called afterwards
  };
  // These two good entries fill places 0 and 1 in most of the cases, which is why the faults are
  // reported at colours[2].
  const std::string sky = R"({"colour": "#4FB3FF", "name": "Sky", "mark": "dots"})";
  const std::string white = R"({"colour": "#FFFFFF", "name": "White", "mark": "stripes"})";
  // Some cases turn on a detail: "sky" clashes with "Sky" because names are compared without
  // regard to case, "Bubblegum Rose" has 14 characters against a limit of 12, and the unknown
  // field "x" costs the last entry its otherwise good name Rose.
  const std::vector<Case> cases = {
      {"not JSON", "{\"colours\": [", "not valid JSON", "Pink"},
      {"not an object", "[]", "expected an object", "Pink"},
      {"a misspelt list", R"({"colors": []})", "", "Pink"},
      {"a cup left out", "{\"colours\": [" + sky + "," + white + "]}", "colours: no good entry for the cup colour #FF6FA8FF",
       "Pink"},
      {"an unknown mark", "{\"colours\": [" + sky + "," + white +
                              R"(, {"colour": "#FF6FA8", "name": "Rose", "mark": "blobs"}]})",
       "colours[2].mark: \"blobs\" is not a pattern mark", "Pink"},
      {"a mark used twice", "{\"colours\": [" + sky + "," + white +
                                R"(, {"colour": "#FF6FA8", "name": "Rose", "mark": "dots"}]})",
       "colours[2].mark: dots already marks Sky", "Pink"},
      {"a name used twice", "{\"colours\": [" + sky + "," + white +
                                R"(, {"colour": "#FF6FA8", "name": "sky", "mark": "rings"}]})",
       "colours[2].name: \"sky\" names two colours", "Pink"},
      {"a name too long", "{\"colours\": [" + sky + "," + white +
                              R"(, {"colour": "#FF6FA8", "name": "Bubblegum Rose", "mark": "rings"}]})",
       "colours[2].name: \"Bubblegum Rose\" is longer than 12 characters", "Pink"},
      {"a colour no cup has", "{\"colours\": [" + sky + "," + white +
                                  R"(, {"colour": "#123456", "name": "Navy", "mark": "rings"}]})",
       "colours[2].colour: #123456FF is not a colour of the cups", "Pink"},
      {"a cup named twice", "{\"colours\": [" + sky + "," + white + "," + sky + "]}",
       "colours[2].colour: #4FB3FFFF is named a second time", "Pink"},
      {"a later fault after a good cup", "{\"colours\": [" + sky + "," + white +
                                             R"(, {"colour": "#FF6FA8", "name": "Rose", "mark": "rings", "x": 1}]})",
       "colours[2]", "Pink"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColourNames names = ParseColourNames(c.text, kLabel, kCups);
    ASSERT_TRUE(names.problem.starts_with(std::string(kLabel) + ": " + c.problem)) << names.problem;
    EXPECT_EQ(names.problem.find('\n'), std::string::npos);
    ExpectUsable(names);
    // Names such as "Rose" or "sky" from a faulty entry are dropped whole; the cup falls back to
    // the name of its hue.
    EXPECT_EQ(names.entries[2].name, c.pinkName) << "the cup the file got wrong is named by its hue";
  }
  // The good entries before a fault are kept as written.
  const ColourNames kept =
      ParseColourNames("{\"colours\": [" + sky + "," + white + R"(, {"colour": "#FF6FA8"}]})", kLabel, kCups);
  EXPECT_EQ(kept.entries[0].name, "Sky");
  EXPECT_EQ(kept.entries[1].mark, PatternMark::stripes);
  // Sky holds dots and White holds stripes, so rings is the first one left for the cup whose entry
  // has neither name nor mark.
  EXPECT_EQ(kept.entries[2].mark, PatternMark::rings) << "the first mark nobody has";
}

TEST(ColourNamesTest, AMissingFileIsAProblemLineAndTheCupsAreNamedByHue) {
  // The folder exists but is empty, so the fault met first is the missing file.
  const std::filesystem::path folder = testing::FreshTempFolder("names") / "assets";
  std::filesystem::create_directories(folder);
  const ColourNames names = LoadColourNames(folder, kCups);
  EXPECT_TRUE(names.problem.starts_with("assets/colour_names.json: cannot be read")) << names.problem;
  ExpectUsable(names);
  // "Blue" and not the "Sky" of kGood: with no file the name can only come from the hue.
  EXPECT_EQ(names.entries[0].name, "Blue");
  EXPECT_EQ(names.entries[1].name, "White");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next line loads it.
  std::ofstream(folder / "colour_names.json") << kGood;
  EXPECT_EQ(LoadColourNames(folder, kCups).problem, "");
  std::filesystem::remove_all(folder.parent_path());
}

TEST(ColourNamesTest, TheShippedFileNamesEveryCupWithoutAProblem) {
  // Has to match the shipped file both ways: a cup without an entry and an entry without a cup are
  // each a problem. A colour added to or taken from the file needs the same change here.
  const std::vector<Color32> palette = {{0x4F, 0xB3, 0xFF, 255}, {0xFF, 0xFF, 0xFF, 255}, {0xFF, 0x6F, 0xA8, 255},
                                        {0x5E, 0xE0, 0xB0, 255}, {0xFF, 0xE4, 0x5C, 255}, {0xB4, 0x8C, 0xFF, 255},
                                        {0xFF, 0x7F, 0x50, 255}, {0xE8, 0xB8, 0x3A, 255}};
  const ColourNames names = LoadColourNames(LUSTRABEE_SOURCE_ASSETS, palette);
  EXPECT_EQ(names.problem, "");
  ASSERT_EQ(names.entries.size(), palette.size());
}

TEST(ColourNamesTest, NoTwoMarksLookAlike) {
  // Sampled over one tile, each pair of marks differs in a good share of the points, so two
  // cups are told apart by pattern alone.
  constexpr int kSamples = 48;
  // b starts after a, so each pair is compared once and no mark is compared with itself.
  for (int a = 0; a < kPatternMarkCount; ++a)
    for (int b = a + 1; b < kPatternMarkCount; ++b) {
      int differ = 0, inkA = 0;
      for (int y = 0; y < kSamples; ++y)
        for (int x = 0; x < kSamples; ++x) {
          // Samples the middle of each cell: x = 0 gives about 0.01 and x = 47 about 0.99, so no
          // point falls on the tile's edge.
          const float u = (x + 0.5f) / kSamples, v = (y + 0.5f) / kSamples;
          const bool ia = PatternInk(static_cast<PatternMark>(a), u, v);
          differ += ia != PatternInk(static_cast<PatternMark>(b), u, v) ? 1 : 0;
          inkA += ia ? 1 : 0;
        }
      // 48 * 48 is 2304 points, and an eighth is 288, so at least 289 must differ.
      EXPECT_GT(differ, kSamples * kSamples / 8)
          << PatternMarkName(static_cast<PatternMark>(a)) << " and " << PatternMarkName(static_cast<PatternMark>(b));
      // Integer division makes the bound 230. A nearly blank mark could pass the comparison above
      // against a dense one, so ink is checked separately.
      EXPECT_GT(inkA, kSamples * kSamples / 10) << PatternMarkName(static_cast<PatternMark>(a)) << " has little ink";
    }
}

TEST(ColourNamesTest, HueNamesSayWhatTheColourLooksLike) {
  struct Case {
    Color32 colour;
    const char* name;
  };
  // The first seven are cup colours from the shipped palette; the rest cover the greys and red.
  // 128,128,130 is slightly blue yet must be Grey, so a faint tint does not count as a hue. Pink
  // and Red lie close on the colour wheel, at about 336 and 357 degrees, which makes them the pair
  // to watch when a boundary moves.
  for (const Case& c : std::vector<Case>{{{0x4F, 0xB3, 0xFF, 255}, "Blue"}, {{255, 255, 255, 255}, "White"},
                                        {{0xFF, 0x6F, 0xA8, 255}, "Pink"}, {{0x5E, 0xE0, 0xB0, 255}, "Green"},
                                        {{0xFF, 0xE4, 0x5C, 255}, "Yellow"}, {{0xB4, 0x8C, 0xFF, 255}, "Purple"},
                                        {{0xFF, 0x7F, 0x50, 255}, "Orange"}, {{20, 20, 20, 255}, "Black"},
                                        {{128, 128, 130, 255}, "Grey"}, {{200, 20, 30, 255}, "Red"}})
    EXPECT_EQ(HueName(c.colour), c.name) << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
}

}  // namespace
}  // namespace lb
