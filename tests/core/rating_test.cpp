/*
 * Checks the rating as plain functions, with no game running: RateOrder compares an order with a
 * made pendant and a given style, and returns the rating with one line for each thing that earned
 * or missed a share. WholePercents then turns those shares into whole numbers for display. The
 * tests hold both to the same rule, that the lines add up exactly to the total shown.
 */
#include "core/rating.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/orders.h"

namespace lb {
namespace {

constexpr Color32 kPink{255, 105, 180, 255};
constexpr Color32 kBlue{79, 179, 255, 255};
constexpr Color32 kMint{152, 255, 204, 255};

using testing::Order;

using Kind = RatingLine::Kind;

// One expected line, with its share as a fraction of 1. The colour and the counts a line may carry
// are checked in the next test.
struct Expected {
  Kind kind;
  float share;
  bool met;
};

TEST(RatingBreakdownTest, TheLinesSayWhatEarnedTheRatingAndAddUpToIt) {
  struct Case {
    std::string name;
    VariationItem order;
    MadePendant made;
    // Passed in rather than drawn, so each expected rating is an exact sum.
    float style;
    float rating;
    std::vector<Expected> lines;  // in order: style, frame, colours, decorations, glitter
  };
  // When the sum passes 1, the excess comes off the style line: 0.5 + 0.3 + 0.2 + 0.25 + 0.05 =
  // 1.3 leaves style 0.2. Each wanted colour has its own line with an equal part of the weight,
  // while decorations share one line that counts as met only when all were found, even if it
  // earned something.
  const std::vector<Case> cases = {
      {"everything right: the sum of 1.4 is held to 100 %, and style shows what is left",
       Order(2, {kPink}, {4}, true), {2, {kPink}, {4}, true}, 0.55f, 1.0f,
       {{Kind::style, 0.15f, true}, {Kind::frame, 0.3f, true}, {Kind::colour, 0.25f, true},
        {Kind::decorations, 0.25f, true}, {Kind::glitter, 0.05f, true}}},
      {"the worked example: one of two colours, one of two decorations with one placed, glitter",
       Order(1, {kPink, kBlue}, {4, 7}, true), {3, {kPink, kMint}, {4}, true}, 0.40f, 0.675f,
       {{Kind::style, 0.40f, true}, {Kind::frame, 0.0f, false}, {Kind::colour, 0.125f, true},
        {Kind::colour, 0.0f, false}, {Kind::decorations, 0.1f, false}, {Kind::glitter, 0.05f, true}}},
      {"wrong frame, no colours wanted or applied, a decoration nobody asked for, glitter unwanted",
       Order(1, {}, {}, false), {0, {}, {9}, true}, 0.35f, 0.80f,
       {{Kind::style, 0.35f, true}, {Kind::frame, 0.0f, false}, {Kind::noColours, 0.25f, true},
        {Kind::decorations, 0.2f, true}, {Kind::glitter, 0.0f, false}}},
      {"no colours wanted but two applied: the lighter weight",
       Order(1, {}, {5}, false), {1, {kPink, kBlue}, {5}, false}, 0.5f, 1.0f,
       {{Kind::style, 0.2f, true}, {Kind::frame, 0.3f, true}, {Kind::noColours, 0.2f, true},
        {Kind::decorations, 0.25f, true}, {Kind::glitter, 0.05f, true}}},
      {"a colour wanted twice counts twice; nothing else right",
       Order(1, {kBlue, kBlue}, {3}, true), {-1, {kBlue}, {}, false}, 0.45f, 0.65f,
       {{Kind::style, 0.45f, true}, {Kind::frame, 0.0f, false}, {Kind::colour, 0.1f, true},
        {Kind::colour, 0.1f, true}, {Kind::decorations, 0.0f, false}, {Kind::glitter, 0.0f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RatingBreakdown breakdown = RateOrder(c.order, c.made, c.style);
    EXPECT_NEAR(breakdown.rating, c.rating, 1e-6f);
    const double sum = std::accumulate(breakdown.lines.begin(), breakdown.lines.end(), 0.0,
                                       [](double total, const RatingLine& line) { return total + line.share; });
    EXPECT_NEAR(sum, breakdown.rating, 1e-6);
    // Must hold before the loop below indexes both lists.
    ASSERT_EQ(breakdown.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "line " << i);
      EXPECT_EQ(breakdown.lines[i].kind, c.lines[i].kind);
      EXPECT_NEAR(breakdown.lines[i].share, c.lines[i].share, 1e-6f);
      EXPECT_EQ(breakdown.lines[i].met, c.lines[i].met);
    }
  }
}

TEST(RatingBreakdownTest, ColourLinesNameTheWantedColourAndDecorationsCountFoundOutOfWanted) {
  // Decorations match in any order: 8 and 4 are found, 7 is missing and 2 earns nothing. Both
  // lists hold three, so the weight is 0.25.
  const RatingBreakdown breakdown =
      RateOrder(Order(1, {kPink, kBlue}, {4, 7, 8}, false), {1, {kBlue}, {8, 4, 2}, false}, 0.4f);
  ASSERT_EQ(breakdown.lines.size(), 6u);
  EXPECT_EQ(breakdown.lines[2].colour, kPink);
  EXPECT_FALSE(breakdown.lines[2].met);
  EXPECT_EQ(breakdown.lines[3].colour, kBlue);
  EXPECT_TRUE(breakdown.lines[3].met);
  EXPECT_EQ(breakdown.lines[4].found, 2);
  EXPECT_EQ(breakdown.lines[4].wanted, 3);
  EXPECT_NEAR(breakdown.lines[4].share, 2.0f / 3.0f * 0.25f, 1e-6f);
}

TEST(RatingBreakdownTest, WholePercentsAddUpToThePercentageShownAndStayWithinAPointOfEachShare) {
  struct Case {
    std::string name;
    RatingBreakdown breakdown;
  };
  // Chosen for shares that do not fall on whole percents: in "sevenths" each colour found is worth
  // 0.2 / 7, about 2.86 %.
  const std::vector<Case> cases = {
      {"the worked example", RateOrder(Order(1, {kPink, kBlue}, {4, 7}, true), {3, {kPink, kMint}, {4}, true}, 0.40f)},
      {"thirds", RateOrder(Order(0, {kPink, kBlue, kMint}, {1, 2, 3}, false), {0, {kPink, kMint}, {1, 3, 5}, false},
                           0.413f)},
      {"a perfect piece", RateOrder(Order(2, {kPink}, {4}, true), {2, {kPink}, {4}, true}, 0.55f)},
      {"sevenths", RateOrder(Order(1, {kPink, kBlue, kMint, kPink, kBlue, kMint, kPink}, {}, true),
                             {1, {kPink}, {2}, false}, 0.5f)},
      {"the lowest style", RateOrder(Order(1, {}, {}, false), {0, {}, {9}, true}, 0.35f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cut off, not rounded: 67.5 is shown as 67. The shares 40, 12.5, 10 and 5 must then come out
    // as whole numbers with that sum, such as 40, 12, 10 and 5.
    const int shown = static_cast<int>(c.breakdown.rating * 100);
    const std::vector<int> whole = WholePercents(c.breakdown, shown);
    ASSERT_EQ(whole.size(), c.breakdown.lines.size());
    EXPECT_EQ(std::accumulate(whole.begin(), whole.end(), 0), shown);
    // Less than one point away means a share may only go to a neighbouring whole number: 12.5 may
    // become 12 or 13, and the correction cannot be piled onto one line.
    for (size_t i = 0; i < whole.size(); ++i)
      EXPECT_LT(std::fabs(whole[i] - c.breakdown.lines[i].share * 100), 1.0f) << "line " << i;
  }
}

}  // namespace
}  // namespace lb
