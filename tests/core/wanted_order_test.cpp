// A player who makes exactly the pendant the report says the customer wants (the frame,
// cups of exactly those colours, those decorations, glitter only when wanted, then the UV
// cure and no photo) gets the customer's full rating, on every order of the first days.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/store_keys.h"
#include "platform/game_object.h"
#include "platform/ui.h"
#include "steps/color_cups.h"

namespace lb {
namespace {

struct WantedCase {
  int level;
  std::uint32_t seed;
};

std::string CaseName(const ::testing::TestParamInfo<WantedCase>& info) {
  return "level" + std::to_string(info.param.level) + "_seed" + std::to_string(info.param.seed);
}

class WantedOrderTest : public testing::GameFixture, public ::testing::WithParamInterface<WantedCase> {
 protected:
  nlohmann::json Level() { return session->Report()["level"]; }

  // A selection button scrolled past its bar's edge is brought into the middle by dragging
  // the bar, as a finger does, then tapped.
  void TapInBar(const std::string& button) {
    const float width = static_cast<float>(engine().app().screenWidth());
    for (int drag = 0; drag < 8; ++drag) {
      const Vector2 at = PointOf(button);
      if (at.x > width * 0.25f && at.x < width * 0.75f) break;
      const float towards = at.x > width * 0.5f ? -1.0f : 1.0f;
      const Vector2 from(width * 0.5f - towards * width * 0.15f, at.y);
      engine().input().PointerDown(from);
      Step();
      for (int i = 1; i <= 10; ++i) {
        engine().input().PointerMove(from + Vector2(towards * width * 0.03f * static_cast<float>(i), 0));
        Step();
      }
      engine().input().PointerUp(from + Vector2(towards * width * 0.3f, 0));
      StepSeconds(0.5);
    }
    Tap(button);
  }

  // The cup whose colour, as the player sees it, is the wanted one.
  std::string CupOf(const nlohmann::json& colour) {
    for (int i = 0;; ++i) {
      GameObject* cup = engine().Find("ColorCup" + std::to_string(i));
      if (!cup) break;
      const Color32 c = ToColor32(cup->GetComponent<ColorCupHolder>()->cupColor);
      if (nlohmann::json({c.r, c.g, c.b, c.a}) == colour) return cup->name();
    }
    ADD_FAILURE() << "no cup shows " << colour;
    return "ColorCup0";
  }

  void HoldAt(Vector2 at, double seconds) {
    engine().input().PointerDown(at);
    StepSeconds(seconds);
    engine().input().PointerUp(at);
    Step();
  }

  // Plays the level to its rating, building what wanted says.
  void BuildExactly(const nlohmann::json& wanted) {
    Tap("StartButton");
    StepSeconds(1.5);
    TapInBar("FrameButton" + std::to_string(wanted["frameId"].get<int>()));
    StepSeconds(1);
    PressNext();
    StepSeconds(1);
    Hold("Pendant", 6);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1);

    const Vector2 pendant = PointOf("Pendant");
    const float spread = static_cast<float>(engine().app().screenWidth()) * 0.06f;
    int part = 0;
    for (const nlohmann::json& colour : wanted["colors"]) {
      Tap(CupOf(colour));
      StepSeconds(0.5);
      HoldAt(pendant + Vector2(spread * static_cast<float>(part++ % 2 == 0 ? -1 : 1), 0), 1.5);
      StepSeconds(0.3);
    }
    // With no colour wanted the resin is worked with the clear resin still in the tool: no
    // cup picked, no colour applied.
    if (wanted["colors"].empty()) HoldAt(pendant, 1.5);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1);

    // The decoration step moves on once something is placed: an order that wants none
    // gets the first decoration, which its empty wish still rates in full.
    std::vector<int> decorations = wanted["decorations"].get<std::vector<int>>();
    if (decorations.empty()) decorations.push_back(0);
    part = 0;
    for (int id : decorations) {
      TapInBar("DecorationButton" + std::to_string(id));
      StepSeconds(0.8);
      HoldAt(pendant + Vector2(spread * static_cast<float>(part++ % 2 == 0 ? -1 : 1), 0), 0.6);
      StepSeconds(0.8);
    }
    PressNext();
    StepSeconds(1);

    if (wanted["glitter"].get<bool>()) {
      Tap("GlitterButton0");
      StepSeconds(0.5);
      Hold("Pendant", 2);
    }
    StepSeconds(1);
    PressNext();
    StepSeconds(1);
    Hold("Pendant", 4.5);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1);
    if (UIManager::instance->pickImagePanel && UIManager::instance->pickImagePanel->activeSelf()) {
      Tap("SkipPhotoButton");
      StepSeconds(1);
    }
    StepSeconds(2);
  }
};

TEST_P(WantedOrderTest, BuildingExactlyWhatIsWantedScoresAtLeast95) {
  SeedStore({{std::string(store_keys::kLevel), GetParam().level}});
  Launch(GetParam().seed);
  const nlohmann::json wanted = Level()["wanted"];
  ASSERT_TRUE(wanted.is_object()) << Level();
  BuildExactly(wanted);

  const nlohmann::json level = Level();
  EXPECT_EQ(level["frameId"], wanted["frameId"]);
  EXPECT_EQ(level["colors"], wanted["colors"]);
  if (!wanted["decorations"].empty()) EXPECT_EQ(level["decorations"], wanted["decorations"]);
  EXPECT_EQ(level["glitterUsed"], wanted["glitter"]);
  ASSERT_TRUE(level["rating"].is_number()) << level;
  EXPECT_GE(level["rating"].get<double>(), 95) << level;
}

// Levels 1 to 10 play every order once and a few twice, on the days each first comes up.
INSTANTIATE_TEST_SUITE_P(TenSeeds, WantedOrderTest,
                         ::testing::Values(WantedCase{1, 1}, WantedCase{2, 2}, WantedCase{3, 3}, WantedCase{4, 4},
                                           WantedCase{5, 5}, WantedCase{6, 6}, WantedCase{7, 7}, WantedCase{8, 8},
                                           WantedCase{9, 9}, WantedCase{10, 10}),
                         CaseName);

}  // namespace
}  // namespace lb
