// Each crafting step says in a few words what it wants while hints are on, through the
// hint hand's caption, and says nothing once hints are off.

#include <gtest/gtest.h>

#include <string>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "customer/swipe_hint.h"
#include "platform/ui.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

class StepInstructionsTest : public testing::GameFixture {
 protected:
  void LaunchAtLevel(int level) {
    SeedStore({{"levelSaveId", level}});
    Launch();
  }
  // The caption as the player reads it: empty while it does not show.
  std::string Caption() {
    const SwipeHintImage& hand = *SwipeHintImage::instance;
    if (!hand.hintHolder || !hand.hintHolder->activeInHierarchy() || !hand.hintText) return "";
    return hand.hintText->text;
  }
};

TEST_F(StepInstructionsTest, EveryStepSaysWhatToDoOnTheHintLevels) {
  LaunchAtLevel(1);
  EXPECT_EQ(Caption(), "") << "nothing to do on the start screen";
  Tap("StartButton");
  StepSeconds(1);
  EXPECT_EQ(Caption(), "Pick a frame");
  Tap("FrameButton1");
  StepSeconds(0.5);
  PressNext();
  StepSeconds(1);
  EXPECT_EQ(Caption(), "Hold to pour");
  Hold("Pendant", 6);
  StepSeconds(0.5);
  PressNext();
  StepSeconds(1);
  EXPECT_EQ(Caption(), "Tap a colour, then paint");
  Tap("ColorCup0");
  Hold("Pendant", 1.5);
  PressNext();
  StepSeconds(1.5);
  EXPECT_EQ(Caption(), "Drop a decoration");
  Tap("DecorationButton0");
  StepSeconds(0.5);
  Hold("Pendant", 0.6);
  StepSeconds(0.5);
  PressNext();
  StepSeconds(1.5);
  EXPECT_EQ(Caption(), "Shake the glitter");
  Tap("GlitterButton1");
  StepSeconds(0.5);
  Hold("Pendant", 2);
  PressNext();
  StepSeconds(1.5);
  EXPECT_EQ(Caption(), "Hold to cure");
  Hold("Pendant", 4.5);
  StepSeconds(0.5);
  PressNext();
  StepSeconds(1);
  EXPECT_EQ(Caption(), "") << "the finale asks for nothing";
  while (!UIManager::instance->winPanel->gameObject().activeSelf() && engine().time().time < 200) Step();
  StepSeconds(0.5);
  EXPECT_EQ(Caption(), "") << "nor does the win panel";
}

TEST_F(StepInstructionsTest, NoWordsOnceHintsAreOff) {
  LaunchAtLevel(4);
  Tap("StartButton");
  StepSeconds(1);
  EXPECT_EQ(Caption(), "");
  Tap("FrameButton1");
  StepSeconds(0.5);
  PressNext();
  StepSeconds(1);
  EXPECT_EQ(Caption(), "");
}

}  // namespace
}  // namespace lb
