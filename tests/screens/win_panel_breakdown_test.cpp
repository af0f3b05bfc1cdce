// The win panel says what earned the rating: under the percentage a line for the style,
// the frame, each wanted colour, the decorations and the glitter, each with its share in
// whole percent, and the shares add up to the percentage the panel shows.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "common/orders.h"
#include "core/level_manager.h"
#include "core/rating.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

constexpr Color32 kSky{0x4F, 0xB3, 0xFF, 255};
constexpr Color32 kPink{0xFF, 0x6F, 0xA8, 255};
constexpr Color32 kMint{0x5E, 0xE0, 0xB0, 255};
constexpr Color32 kLemon{0xFF, 0xE4, 0x5C, 255};
constexpr Color32 kLilac{0xB4, 0x8C, 0xFF, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

using testing::Order;

// One line as displayed, with the plus and percent signs already stripped from its share.
struct Row {
  std::string label;
  int percent;
};

class WinPanelBreakdownTest : public testing::GameFixture {
 protected:
  WinPanel& panel() { return *UIManager::instance->winPanel; }

  // The panel as the completion flow opens it, for a level rated as `breakdown` says.
  void ShowPanelFor(const RatingBreakdown& breakdown) {
    // The breakdown is handed to the level manager, while the panel itself receives only the
    // percentage. It is set first, so that it is in place when the panel opens.
    LevelManager::instance->lastBreakdown = breakdown;
    UIManager::instance->startGameHolder->SetActive(false);
    panel().gameObject().SetActive(true);
    // The rating is a fraction and the panel wants a percentage: 0.675 becomes 67.5.
    panel().SetProgreesVale(breakdown.rating * 100);
    // The percentage counts up over 1.5 s, so reading it any earlier could give a number still on
    // its way.
    StepSeconds(2);
  }

  // The rows on show, top to bottom and left to right, as the player reads them.
  std::vector<Row> ShownRows() {
    std::vector<Row> rows;
    for (const WinPanel::BreakdownRow& row : panel().breakdownRows) {
      // Rows without an object, or hidden ones, are not part of what the player reads and must not
      // enter the sum.
      if (!row.row || !row.row->activeInHierarchy()) continue;
      const std::string share = row.share->text;
      // The shortest valid share is three characters, such as +5%. The parsing below drops the
      // first and last character, so +12% is read as 12.
      EXPECT_TRUE(share.size() >= 3 && share.front() == '+' && share.back() == '%') << share;
      rows.push_back({row.label->text, std::stoi(share.substr(1, share.size() - 2))});
    }
    return rows;
  }

  // Cuts the trailing percent sign, so 67% is read as 67.
  int ShownPercent() {
    const std::string text = panel().progressText->text;
    return std::stoi(text.substr(0, text.size() - 1));
  }
};

TEST_F(WinPanelBreakdownTest, TheRowsSayWhatEarnedTheRatingAndAddUpToThePercentageShown) {
  struct Case {
    const char* name;
    VariationItem order;
    MadePendant made;
    float style;
    std::vector<std::string> labels;
  };
  // Up to two wanted colours get a row each; three or more fold into one, as in Colours 2 of 3.
  // Decorations count the wanted ones that were used, so extras do not show: with 2 wanted and 2
  // and 4 made the row reads 1 of 1. In the worked example frame 3 misses the wanted 1, Pink is
  // found, Sky is not, and of decorations 4 and 7 only 4 was placed.
  const std::vector<Case> cases = {
      {"everything right: style is what is left of 100", Order(2, {kPink}, {4}, true), {2, {kPink}, {4}, true}, 0.55f,
       {"Style", "Frame right", "Pink found", "Decorations 1 of 1", "Glitter right"}},
      {"the worked example: 67.5 shows as 67", Order(1, {kPink, kSky}, {4, 7}, true), {3, {kPink, kMint}, {4}, true},
       0.40f, {"Style", "Frame wrong", "Pink found", "Sky missing", "Decorations 1 of 2", "Glitter right"}},
      {"nothing wanted", Order(1, {}, {}, false), {0, {}, {9}, true}, 0.35f,
       {"Style", "Frame wrong", "No colour wanted", "Decorations 0 of 0", "Glitter wrong"}},
      {"three colours share one row", Order(0, {kSky, kPink, kMint}, {1, 2, 3}, false),
       {0, {kSky, kMint, kLemon}, {1, 3, 5}, false}, 0.41f,
       {"Style", "Frame right", "Colours 2 of 3", "Decorations 2 of 3", "Glitter right"}},
      {"two colours, one found", Order(3, {kLemon, kLilac}, {2}, false), {3, {kLilac}, {2, 4}, true}, 0.52f,
       {"Style", "Frame right", "Lemon missing", "Lilac found", "Decorations 1 of 1", "Glitter wrong"}},
      {"many colours share one row", Order(0, {kSky, kPink, kMint, kLemon, kLilac, kWhite}, {1}, true),
       {1, {kSky, kLilac}, {}, false}, 0.47f,
       {"Style", "Frame wrong", "Colours 2 of 6", "Decorations 0 of 1", "Glitter wrong"}},
  };
  Launch();
  // All cases share one panel, so its rows must be refreshed every time: the second case shows six
  // rows and the third five, and a leftover sixth would spoil both the labels and the sum.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RatingBreakdown breakdown = RateOrder(c.order, c.made, c.style);
    ShowPanelFor(breakdown);
    const std::vector<Row> rows = ShownRows();
    std::vector<std::string> labels;
    int sum = 0;
    for (const Row& row : rows) {
      labels.push_back(row.label);
      sum += row.percent;
    }
    EXPECT_EQ(labels, c.labels);
    // The sum must match exactly although the shares are fractions. A rating of 67.5 shows as 67,
    // so the whole numbers have to add up to 67 and not 68.
    EXPECT_EQ(sum, ShownPercent()) << "the rows do not add up to the percentage shown";
    EXPECT_EQ(ShownPercent(), static_cast<int>(breakdown.rating * 100));
    // Unfolded, each row is its line's share to within a point.
    if (rows.size() == breakdown.lines.size()) {
      for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_LT(std::fabs(rows[i].percent - breakdown.lines[i].share * 100), 1.0f) << rows[i].label;
    }
  }
}

// Plays a level with taps and holds as a player would, so the breakdown comes from the game's own
// rating instead of a prepared order.
TEST_F(WinPanelBreakdownTest, APlayedLevelShowsTheLinesItsReportGives) {
  Launch();
  Tap("StartButton");
  StepSeconds(2.5);
  PlayToColouring();
  Hold("Pendant", 1.5);
  PressNext();
  StepSeconds(1.5);
  Tap("DecorationButton0");
  StepSeconds(0.5);
  Hold("Pendant", 0.6);
  StepSeconds(0.5);
  PressNext();
  StepSeconds(1.5);
  Tap("GlitterButton1");
  StepSeconds(0.5);
  Hold("Pendant", 2);
  PressNext();
  StepSeconds(1.5);
  Hold("Pendant", 4.5);
  StepSeconds(0.5);
  PressNext();
  while (!panel().gameObject().activeSelf() && engine().time().time < 200) Step();
  StepSeconds(2);

  const nlohmann::json report = session->Report();
  const nlohmann::json& lines = report["level"]["breakdown"];
  const std::vector<Row> rows = ShownRows();
  // This level's rows are expected to match the report's lines one to one; stopping here keeps the
  // loop from indexing past the shorter list.
  ASSERT_EQ(rows.size(), lines.size()) << lines.dump();
  int sum = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].label);
    // The report gives shares and rating in percent already, so nothing is multiplied by 100 here,
    // unlike with RatingBreakdown.
    EXPECT_LT(std::fabs(rows[i].percent - lines[i]["share"].get<double>()), 1.0);
    sum += rows[i].percent;
  }
  EXPECT_EQ(rows.front().label, "Style");
  EXPECT_EQ(sum, ShownPercent());
  EXPECT_EQ(ShownPercent(), static_cast<int>(report["level"]["rating"].get<double>()));
}

}  // namespace
}  // namespace lb
