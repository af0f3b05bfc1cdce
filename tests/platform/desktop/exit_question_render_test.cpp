// The back key's exit question as the window draws it over each screen of the game: its
// answers look the same over every one of them, as they do over the level, with nothing
// drawn over them. Each picture is kept in the artefact folder.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/desktop/game_window_fixture.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

using testing::GlFlavour;
using testing::Near;

class ExitQuestionRenderTest : public testing::GameWindowTest {
 protected:
  // The answers' colours, read where the buttons are filled (away from their labels).
  std::pair<Color32, Color32> Answers(const Texture& picture) {
    const auto filled = [&](const char* name) {
      const Rect rect = ScreenRectOf(name);
      return AtPoint(picture, rect.min + rect.size * Vector2(0.08f, 0.5f));
    };
    return {filled("ExitStayButton"), filled("ExitQuitButton")};
  }
  static void ShowWinPanel() {
    UIManager& ui = *UIManager::instance;
    ui.startGameHolder->SetActive(false);
    ui.winPanel->gameObject().SetActive(true);
    ui.winPanel->SetProgreesVale(80);
  }
};

INSTANTIATE_TEST_SUITE_P(Contexts, ExitQuestionRenderTest, ::testing::Values(GlFlavour::core),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(ExitQuestionRenderTest, TheAnswersAreDrawnOverEveryScreenAsOverTheLevel) {
  struct Screen {
    const char* name;
    std::function<void()> open;
    std::function<void()> close;  // after Stay
  };
  const auto tap = [this](const char* name) { return [this, name] { Tap(name); }; };
  const auto none = [] {};
  // The level goes first: the answers' colours there are the reference.
  const Screen screens[] = {
      {"level", tap("StartButton"), none},
      {"win_panel", [] { ShowWinPanel(); }, none},
      {"end_screen", [] { UIManager::instance->ShowEndScreenShare(); }, none},
  };
  const Screen startScreens[] = {
      {"start_screen", none, none},
      {"shop", tap("ShopButton"), tap("ShopCloseButton")},
      {"daily_rewards", tap("DailyRewardButton"), none},  // the back key closes it
      {"settings", tap("SettingsButton"), none},          // and the settings
  };

  StepTo(2.0);
  ASSERT_EQ(session->engine().activeSceneIndex(), kGameScene);
  std::pair<Color32, Color32> reference;
  const auto ask = [&](const Screen& screen, bool isReference) {
    SCOPED_TRACE(screen.name);
    screen.open();
    StepFor(1.0);
    session->engine().input().PressBack();
    // Half way through the closing fade of a panel the back key closes.
    const Texture picture = PictureAt(session->engine().time().time + 0.12, "exit_question_over_" + std::string(screen.name));
    ASSERT_NE(session->engine().Find("ExitStayButton"), nullptr);
    const auto answers = Answers(picture);
    if (isReference) {
      reference = answers;
    } else {
      EXPECT_TRUE(Near(answers.first, reference.first, 6)) << "Stay drawn over or under something";
      EXPECT_TRUE(Near(answers.second, reference.second, 6)) << "Quit drawn over or under something";
    }
    Tap("ExitStayButton");
    EXPECT_EQ(session->engine().Find("ExitStayButton"), nullptr);
    screen.close();
    StepFor(0.5);
  };
  // The start screen's panels are seen after the level, from a restarted level's start screen.
  for (size_t i = 0; i < std::size(screens); ++i) ask(screens[i], i == 0);
  UIManager::instance->OnRestartButtonPressed();
  StepFor(1.0);
  for (const Screen& screen : startScreens) ask(screen, false);
}

}  // namespace
}  // namespace lb
