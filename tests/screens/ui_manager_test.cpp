#include <gtest/gtest.h>

#include "common/game_fixture.h"
#include "platform/ui.h"
#include "core/level_manager.h"
#include "screens/ui_manager.h"

namespace lb {
namespace {

class UIManagerTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Launch();
  }
  UIManager& ui() { return *UIManager::instance; }
  std::string Markers() {
    std::string out;
    for (const Ref<Image>& marker : ui().stateImages)
      out += marker->sprite == ui().completedSprite ? 'C' : marker->sprite == ui().inStateSprite ? 'I' : '.';
    return out;
  }
  std::string Served() {
    std::string out;
    for (const Ref<Image>& image : ui().customerImages)
      out += !image->gameObject().activeSelf() ? '-' : image->sprite == ui().completeCustomerSprite ? 'S' : 'o';
    return out;
  }
};

TEST_F(UIManagerTest, DayCounterAndServedCustomersByLevel) {
  const struct {
    int level;
    const char* day;
    const char* served;  // S served, o waiting, - hidden
  } cases[] = {{1, "Day 1", "oo-"}, {2, "Day 1", "So-"}, {3, "Day 2", "ooo"},
               {5, "Day 2", "SSo"}, {6, "Day 3", "ooo"}, {10, "Day 4", "Soo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    engine().LoadScene(1);  // a fresh HUD, as every level gets
    ui().ChangeLevelNumber(c.level);
    EXPECT_EQ(ui().dayCountText->text, c.day);
    EXPECT_EQ(Served(), c.served);
  }
}

TEST_F(UIManagerTest, ProgressMarkersAndTheirVibration) {
  const struct {
    int value;
    const char* markers;
  } steps[] = {{0, "I...."}, {1, "CI..."}, {2, "CCI.."}, {3, "CCCI."}, {9, "CCCI."}, {-1, "CCCI."}, {4, "CCCCI"},
               {5, "CCCCC"}};
  size_t vibrations = engine().app().haptics().Requests().size();
  for (const auto& step : steps) {
    SCOPED_TRACE("value " + std::to_string(step.value));
    ui().ChangeProgressState(step.value);
    EXPECT_EQ(Markers(), step.markers);
    EXPECT_EQ(engine().app().haptics().Requests().size(), ++vibrations);  // every value vibrates
    EXPECT_EQ(engine().app().haptics().Requests().back().milliseconds, 25);
  }
}

TEST_F(UIManagerTest, CoinCounterCountsUpAndEndsOnTheTarget) {
  ui().UpdateCoinsText(0);
  EXPECT_EQ(ui().coinsText.front()->text, "0");
  ui().AnimateCoinBar(100, 150, 2.25f);
  std::vector<int> shown;
  for (int frame = 0; frame < 150; ++frame) {
    shown.push_back(std::stoi(ui().coinsText.front()->text));
    Step();
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_GT(shown[20], 100);
  EXPECT_LT(shown[100], 150);
  EXPECT_EQ(shown.back(), 150);
  EXPECT_EQ(ui().currentCoinsAmount, 0);  // the balance itself is not the animation's

  ui().AnimateCoinBar(7, 900, 0);  // nothing to count
  Step();
  EXPECT_EQ(ui().coinsText.front()->text, "150");
}

TEST_F(UIManagerTest, TrackerShowsNoNegativeCounts) {
  ui().SetProgressTrackValues(-3, 0.5f);
  EXPECT_EQ(ui().remainProgressText->text, "0");
  EXPECT_EQ(ui().counterFillImage->fillAmount, 0.5f);
  ui().SetProgessTrackerActive(true);
  EXPECT_TRUE(ui().remainProgressText->gameObject().activeInHierarchy());
  ui().SetProgessTrackerActive(false);
  EXPECT_FALSE(ui().remainProgressText->gameObject().activeInHierarchy());
}

TEST_F(UIManagerTest, NextButtonHidesOnItsOwnPressAndShowsOnlyWhenAsked) {
  ASSERT_FALSE(ui().nextButton->activeSelf());
  ui().ActivateNextButton();
  ASSERT_TRUE(ui().nextButton->activeSelf());
  ui().nextButton->GetComponent<Button>()->Click();
  EXPECT_FALSE(ui().nextButton->activeSelf());
  ui().ChangeNextButtonPos({10, 20});
  EXPECT_TRUE(ui().nextButton->activeSelf());
  EXPECT_EQ(ui().nextButton->GetComponent<RectTransform>()->anchoredPosition, Vector2(10, 20));
}

TEST_F(UIManagerTest, StartButtonMovesTheCameraAndBeginsTheLevel) {
  Step(30);  // past the reference picture's intro
  GameObject* start = engine().Find("StartButton");
  ASSERT_NE(start, nullptr);
  const auto at = session->ScreenPointOf("StartButton");
  ASSERT_TRUE(at);
  engine().input().PointerDown(*at);
  Step();
  engine().input().PointerUp(*at);
  Step();
  EXPECT_FALSE(ui().startGameHolder->activeSelf());
  EXPECT_EQ(engine().store().GetInt("mission"), 1);
  StepSeconds(0.8);
  EXPECT_EQ(Markers(), "I....");
  StepSeconds(0.5);
  CameraRig& rig = *CameraRig::instance;
  EXPECT_LT(glm::length(rig.cameraTrans->position() - rig.gamePlayPos->position()), 1e-3f);
}

}  // namespace
}  // namespace lb
