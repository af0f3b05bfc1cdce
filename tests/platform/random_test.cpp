// The seeded generator: integer ranges are half-open, float ranges closed, and a seed
// replays the same sequence on every standard library.

#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace lb {
namespace {

// Draws long runs from generators with fixed seeds and checks their bounds, their spread and the
// exact repetition of their sequences. The two range tables feed parameterised tests, whose case
// names become part of the test names. The last tests compare whole sequences and pinned numbers,
// so there the order and kind of the draws matter as much as the seed.
constexpr int kDraws = 20000;

struct IntRangeCase {
  const char* name;
  int min, max;
};
// Found by the test library through argument lookup, so a failing case is shown by name and not as
// raw bytes.
void PrintTo(const IntRangeCase& c, std::ostream* os) { *os << c.name; }

class IntRangeTest : public testing::TestWithParam<IntRangeCase> {};

TEST_P(IntRangeTest, StaysInsideAndReachesBothEnds) {
  const IntRangeCase& c = GetParam();
  Random random(7);
  // Ordered by value, so the first and last keys are the lowest and highest draws.
  std::map<int, int> counts;
  for (int i = 0; i < kDraws; ++i) {
    const int v = random.Range(c.min, c.max);
    // Fatal, so a broken range stops at its first bad value instead of reporting thousands.
    ASSERT_GE(v, c.min);
    ASSERT_LT(v, c.max) << "the upper end is exclusive";
    ++counts[v];
  }
  const long span = static_cast<long>(c.max) - c.min;
  // Only a narrow range can be expected to show every value; 20000 draws cannot cover two million.
  if (span <= 10) {
    EXPECT_EQ(counts.begin()->first, c.min);
    EXPECT_EQ(counts.rbegin()->first, c.max - 1);
    EXPECT_EQ(static_cast<long>(counts.size()), span);
    // Even spread: every value within a fifth of its share.
    const double share = static_cast<double>(kDraws) / static_cast<double>(span);
    // For the dice the share is 20000 / 6, about 3333, so each count may be off by some 667.
    for (const auto& [value, count] : counts) EXPECT_NEAR(count, share, share / 5) << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, IntRangeTest,
                         testing::Values(IntRangeCase{"single", 3, 4}, IntRangeCase{"dice", 1, 7},
                                         IntRangeCase{"negative", -5, 0}, IntRangeCase{"acrossZero", -3, 3},
                                         IntRangeCase{"wide", -1000000, 1000000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomTest, EmptyIntRangeGivesItsMinimum) {
  Random random(3);
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 2), 5);
  // The widest range does not overflow.
  const int v = random.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // The span here is 4294967295, which does not fit in an int.
  EXPECT_LT(v, std::numeric_limits<int>::max());
}

struct FloatRangeCase {
  const char* name;
  float min, max;
};
void PrintTo(const FloatRangeCase& c, std::ostream* os) { *os << c.name; }

class FloatRangeTest : public testing::TestWithParam<FloatRangeCase> {};

TEST_P(FloatRangeTest, NeverLeavesTheClosedRange) {
  const FloatRangeCase& c = GetParam();
  Random random(11);
  // Start at the opposite ends, so the first draw replaces both.
  float lowest = c.max, highest = c.min;
  for (int i = 0; i < kDraws; ++i) {
    const float v = random.Range(c.min, c.max);
    // Written as one condition that a NaN also fails.
    ASSERT_TRUE(v >= c.min && v <= c.max) << v;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  // Both ends are approached: the draws cover all but a sliver of the range.
  const double width = static_cast<double>(c.max) - c.min;
  // Worked out in double, because the width of the huge range, 6e38, is more than a float can
  // hold.
  EXPECT_LT(static_cast<double>(lowest) - c.min, width * 1e-3);
  // In the tiny range neighbouring floats are about 1.2e-7 apart, more than a thousandth of its
  // width, so there both ends must actually be drawn.
  EXPECT_LT(c.max - static_cast<double>(highest), width * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Ranges, FloatRangeTest,
                         testing::Values(FloatRangeCase{"rating", 0.35f, 0.55f}, FloatRangeCase{"unit", 0, 1},
                                         FloatRangeCase{"negative", -3, -1}, FloatRangeCase{"tiny", 1, 1.0001f},
                                         FloatRangeCase{"huge", -3e38f, 3e38f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomTest, ValueStaysWithinZeroAndOne) {
  Random random(5);
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float v = random.Value();
    ASSERT_TRUE(v >= 0 && v <= 1) << v;
    sum += v;
  }
  // The mean of so many even draws strays by about 0.002, so 0.01 leaves a wide margin.
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, SameSeedSameSequence) {
  // Mixes the three kinds of draw, so they must also keep in step with each other. A double holds
  // each of them exactly.
  auto draw = [](Random& r) {
    std::vector<double> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(r.Range(0, 1000));
      out.push_back(r.Range(-1.0f, 1.0f));
      out.push_back(r.Value());
    }
    return out;
  };
  Random a(42), b(42), c(43);
  const auto first = draw(a);
  EXPECT_EQ(first, draw(b));
  EXPECT_NE(first, draw(c));
  // This generator is already 150 draws on, so a match shows that seeding resets its whole state.
  a.Seed(42);
  EXPECT_EQ(draw(a), first) << "reseeding starts the sequence again";

  // The engine's generator is seeded from its options.
  Engine engine{EngineOptions{.seed = 42, .echoLog = false}};
  // Also shows that building an engine uses up no draws.
  EXPECT_EQ(draw(engine.random()), first);
}

TEST(RandomTest, SequenceIsTheSameOnEveryPlatform) {
  // Saved games and recorded runs replay only if these never change.
  Random random(1234);
  std::vector<int> ints;
  // All the numbers below come from one generator, so adding, removing or reordering a draw shifts
  // those after it.
  for (int i = 0; i < 5; ++i) ints.push_back(random.Range(0, 100));
  EXPECT_EQ(ints, (std::vector<int>{75, 71, 6, 65, 16}));
  const float floats[] = {1.06055927f, 1.9267931f, 1.8567996f};
  for (float expected : floats) EXPECT_NEAR(random.Range(-2.0f, 3.0f), expected, 1e-6f);
  const float values[] = {0.779975832f, 0.860669792f, 0.272592604f};
  for (float expected : values) EXPECT_NEAR(random.Value(), expected, 1e-6f);
}

}  // namespace
}  // namespace lb
