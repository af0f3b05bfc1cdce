// The HUD's panels in the real game scene: the back key's exit question over every screen,
// the settings gear where it is drawn, the restart button's own icon and the progress
// tracker's count.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "platform/ui.h"
#include "screens/settings.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

using testing::GameFixture;

class HudTest : public GameFixture {
 public:
  // The screens' openers below are the player's presses.
  using GameFixture::StepSeconds;
  using GameFixture::Tap;

 protected:
  UIManager& ui() { return *UIManager::instance; }

  void PressBack() {
    engine().input().PressBack();
    Step();
  }
  bool Shows(const char* name) { return engine().Find(name) != nullptr; }
  int LastVibration() {
    const auto& requests = engine().app().haptics().Requests();
    return requests.empty() ? 0 : requests.back().milliseconds;
  }
  // Counts the clicks a button takes from now on.
  std::shared_ptr<int> CountClicks(const std::string& name) {
    auto clicks = std::make_shared<int>(0);
    GameObject* object = engine().Find(name);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    EXPECT_NE(button, nullptr) << name;
    if (button) button->AddListener([clicks] { ++*clicks; });
    return clicks;
  }
};

// --- The exit question over every screen ------------------------------------------------

struct ScreenCase {
  const char* name;
  std::function<void(HudTest&)> open;
  // A button of that screen, left where the player sees it once the back key is pressed.
  const char* buttonUnder;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ExitQuestionTest : public HudTest, public ::testing::WithParamInterface<ScreenCase> {};

const ScreenCase kScreens[] = {
    {"StartScreen", [](HudTest&) {}, "StartButton"},
    {"Shop", [](HudTest& t) { t.Tap("ShopButton"); }, "ShopCloseButton"},
    // The back key closes the daily rewards and the settings as it opens the question:
    // what lies under it is the start screen's button that opens them again.
    {"DailyRewards", [](HudTest& t) { t.Tap("DailyRewardButton"); },
     "DailyRewardButton"},
    {"Settings", [](HudTest& t) { t.Tap("SettingsButton"); }, "SettingsButton"},
    {"Level",
     [](HudTest& t) {
       t.Tap("StartButton");
       t.StepSeconds(1.0);
     },
     "RestartButton"},
    {"WinPanel",
     [](HudTest&) {
       UIManager& ui = *UIManager::instance;
       ui.startGameHolder->SetActive(false);
       ui.winPanel->gameObject().SetActive(true);
       ui.winPanel->SetProgreesVale(80);
     },
     "CollectButton"},
    {"EndScreen",
     [](HudTest&) {
       UIManager::instance->startGameHolder->SetActive(false);
       UIManager::instance->ShowEndScreenShare();
     },
     "PhotoButton"},
};

TEST_P(ExitQuestionTest, ShowsOverTheScreenTakesEveryPressAndAnswersStayAndQuit) {
  Launch();
  GetParam().open(*this);
  StepSeconds(0.5);
  ASSERT_FALSE(Shows("ExitStayButton"));
  const int loads = engine().sceneLoadCount();

  PressBack();
  StepSeconds(0.5);  // whatever the back key closed has faded out
  ASSERT_TRUE(Shows("ExitStayButton"));
  // The question is the topmost thing at its buttons.
  for (const char* answer : {"ExitStayButton", "ExitQuitButton"}) {
    GameObject* top = EventSystem::current->RaycastTop(*session->ScreenPointOf(answer));
    ASSERT_NE(top, nullptr) << answer;
    EXPECT_EQ(top->GetComponentInParent<Button>(), engine().Find(answer)->GetComponent<Button>()) << answer;
  }

  // Nothing under it reacts.
  const auto clicks = CountClicks(GetParam().buttonUnder);
  Tap(GetParam().buttonUnder);
  StepSeconds(0.5);
  EXPECT_EQ(*clicks, 0) << GetParam().buttonUnder << " took a press under the question";
  EXPECT_TRUE(Shows("ExitStayButton"));

  Tap("ExitStayButton");
  EXPECT_FALSE(Shows("ExitStayButton"));
  EXPECT_EQ(LastVibration(), 30);
  EXPECT_FALSE(engine().app().QuitRequested());

  PressBack();
  ASSERT_TRUE(Shows("ExitQuitButton"));
  Tap("ExitQuitButton");
  EXPECT_TRUE(engine().app().QuitRequested());
  EXPECT_EQ(engine().sceneLoadCount(), loads) << "nothing under the question reloaded the level";
}

INSTANTIATE_TEST_SUITE_P(Screens, ExitQuestionTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// A colour cup takes its taps through its collider, not a button: under the question it
// stays untouched too.
TEST_F(HudTest, AColourCupUnderTheQuestionKeepsItsColour) {
  Launch();
  Tap("StartButton");
  StepSeconds(1.0);
  Tap("FrameButton1");
  StepSeconds(0.5);
  Tap("NextButton");
  StepSeconds(0.5);
  Hold("Pendant", 4.0);
  Tap("NextButton");
  StepSeconds(0.5);
  LevelManager& level = *LevelManager::instance;
  ASSERT_EQ(level.currentStep, GameSteps::coloringResin);
  const auto& picked = level.resinStep_Manager->selectedColors;
  const size_t before = picked.size();

  PressBack();
  Tap("ColorCup0");
  StepSeconds(0.5);
  EXPECT_EQ(picked.size(), before);
  Tap("ExitStayButton");
  Tap("ColorCup0");
  StepSeconds(0.5);
  EXPECT_EQ(picked.size(), before + 1) << "the cup takes a tap again once the question is gone";
}

// --- Dialogs over the start screen --------------------------------------------------------

// Each dialog dims the whole screen behind it: a press in a corner, far from its card, lands
// on a dark, see-through shade.
TEST_F(HudTest, EveryDialogDimsTheScreenBehindIt) {
  // The button that opens each one, or the back key for the exit question.
  const struct {
    const char* name;
    const char* button;
  } dialogs[] = {{"settings", "SettingsButton"},
                 {"shop", "ShopButton"},
                 {"daily calendar", "DailyRewardButton"},
                 {"exit question", nullptr}};
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    Launch();
    if (dialog.button)
      Tap(dialog.button);
    else
      engine().input().PressBack();
    StepSeconds(0.5);
    const Vector2 corner(10, 10);
    GameObject* top = EventSystem::current->RaycastTop(corner);
    ASSERT_NE(top, nullptr);
    const Image* shade = top->GetComponent<Image>();
    ASSERT_NE(shade, nullptr) << top->name();
    const float luma = 0.3f * shade->color.r + 0.6f * shade->color.g + 0.1f * shade->color.b;
    EXPECT_LT(luma, 0.4f) << top->name() << " is not a dim shade";
    EXPECT_GE(shade->color.a * GroupAlpha(*top), 0.3f) << top->name();
    EXPECT_LT(shade->color.a, 0.9f) << top->name() << " hides the screen instead of dimming it";
    session.reset();
  }
}

// --- The settings gear -------------------------------------------------------------------

TEST_F(HudTest, TheGearOpensTheSettingsOnTheStartScreenAndInTheLevel) {
  Launch();
  SettingsHolder& settings = *ui().settingsHolder;
  for (bool inLevel : {false, true}) {
    SCOPED_TRACE(inLevel ? "in the level" : "on the start screen");
    if (inLevel) {
      Tap("StartButton");
      StepSeconds(1.0);
    }
    ASSERT_TRUE(Shows("SettingsButton"));
    Tap("SettingsButton");
    EXPECT_TRUE(settings.isOpen);
    ASSERT_TRUE(Shows("SoundSwitch"));
    const bool wasOff = settings.isVolumeOff;
    Tap("SoundSwitch");
    EXPECT_NE(settings.isVolumeOff, wasOff) << "the switch takes the press over the screen";
    Tap("SettingsButton");
    EXPECT_FALSE(settings.isOpen);
  }
  EXPECT_TRUE(ui().inGameholder->activeSelf()) << "the level started, the gear's presses went no further";
}

// --- The restart button ------------------------------------------------------------------

TEST_F(HudTest, RestartHasAnIconOfItsOwnAndRestartsTheLevel) {
  Launch();
  Tap("StartButton");
  StepSeconds(1.0);
  GameObject* restart = engine().Find("RestartButton");
  ASSERT_NE(restart, nullptr);
  const SpriteRef icon = restart->GetComponent<Image>()->sprite;
  ASSERT_TRUE(icon && icon->texture);
  for (const char* other : {"Icon.Next", "Icon.Gear"}) {
    const SpriteRef sprite = session->content().FindSprite(other);
    EXPECT_NE(icon->name, sprite->name);
    EXPECT_TRUE(icon->texture->pixels != sprite->texture->pixels) << "drawn like " << other;
  }
  const int loads = engine().sceneLoadCount();
  Tap("RestartButton");
  StepSeconds(0.5);
  EXPECT_EQ(engine().sceneLoadCount(), loads + 1);
}

// Restart, the settings' close, next and the shop's back each say what they do by their
// own picture: no two of them drawn alike.
TEST_F(HudTest, RestartCloseNextAndBackHaveDistinctIcons) {
  Launch();
  const char* buttons[] = {"RestartButton", "SettingsCloseButton", "NextButton", "ShopCloseButton",
                           "DailyRewardCloseButton"};
  std::vector<SpriteRef> icons;
  for (const char* name : buttons) {
    GameObject* object = engine().FindIncludingInactive(name);
    ASSERT_NE(object, nullptr) << name;
    // The picture is the button's own, or a decal on it (the next button's label sits on one).
    const Image* image = object->GetComponent<Image>();
    ASSERT_TRUE(image && image->sprite && image->sprite->texture) << name;
    icons.push_back(image->sprite);
  }
  // Nothing that closes or goes back wears the arrow that moves on.
  const SpriteRef nextArrow = session->content().FindSprite("Icon.Next");
  for (size_t i = 0; i < icons.size(); ++i)
    EXPECT_TRUE(icons[i]->texture->pixels != nextArrow->texture->pixels) << buttons[i] << " wears the next arrow";
  for (size_t a = 0; a < icons.size(); ++a)
    for (size_t b = a + 1; b < icons.size(); ++b) {
      if (std::string(buttons[a]) == "SettingsCloseButton" && std::string(buttons[b]) == "DailyRewardCloseButton")
        continue;  // both close a panel with the same cross
      EXPECT_TRUE(icons[a]->texture->pixels != icons[b]->texture->pixels)
          << buttons[a] << " is drawn like " << buttons[b];
    }
}

// --- The progress tracker's count ---------------------------------------------------------

// The count above the bar says in whole percent how far the bar has come.
TEST_F(HudTest, TheTrackerCountFollowsThePouringAndTheCuring) {
  Launch();
  Tap("StartButton");
  StepSeconds(1.0);
  Tap("FrameButton1");
  StepSeconds(0.5);
  Tap("NextButton");
  StepSeconds(0.5);
  Text& count = *ui().remainProgressText;
  const Image& fill = *ui().counterFillImage;
  const auto percent = [&fill] {
    return std::to_string(static_cast<int>(std::clamp(fill.fillAmount, 0.0f, 1.0f) * 100)) + "%";
  };
  EXPECT_EQ(count.text, "0%");

  Hold("Pendant", 1.0);  // part of the pendant filled
  ASSERT_GT(fill.fillAmount, 0.05f);
  ASSERT_LT(fill.fillAmount, 0.95f);
  EXPECT_EQ(count.text, percent());
  Hold("Pendant", 4.0);  // full
  EXPECT_EQ(count.text, "100%");

  // Colouring, decorations and glitter pass; the curing starts the count again.
  LevelManager& level = *LevelManager::instance;
  while (level.currentStep != GameSteps::uvPart) {
    ui().ActivateNextButton();
    Tap("NextButton");
    StepSeconds(0.5);
  }
  EXPECT_EQ(count.text, "0%");
  Hold("Pendant", 1.0);
  ASSERT_GT(fill.fillAmount, 0.05f);
  ASSERT_LT(fill.fillAmount, 0.95f);
  EXPECT_EQ(count.text, percent());
}

}  // namespace
}  // namespace lb
