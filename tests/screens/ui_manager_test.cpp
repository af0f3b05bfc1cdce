/*
 * Checks the level HUD and the flow around it in the loaded game scene: counters, progress
 * markers, coin counting, start, completion, restart and the fade to the next customer. Tests act
 * through UIManager calls or screen taps, step the engine's clock, then read back texts, sprites,
 * stored values and analytics events. UIManagerTest launches the game in SetUp, while
 * CompletionTest leaves that to each test, because the store has to be seeded before Launch. A
 * scene reload replaces the UIManager, so ui() looks it up on every call, and a Ref to the old one
 * shows that it went.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>

#include "common/game_fixture.h"
#include "platform/ui.h"
#include "core/level_manager.h"
#include "screens/ui_manager.h"
#include "screens/settings.h"
#include "screens/win_panel.h"
#include "steps/step_controllers.h"
#include "services/audio_manager.h"
#include "core/game_manager.h"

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
  // Hidden is tested before the sprite, so a hidden customer reads as - even if it carries the
  // served sprite.
  std::string Served() {
    std::string out;
    for (const Ref<Image>& image : ui().customerImages)
      out += !image->gameObject().activeSelf() ? '-' : image->sprite == ui().completeCustomerSprite ? 'S' : 'o';
    return out;
  }
};

TEST_F(UIManagerTest, DayCounterAndServedCustomersByLevel) {
  // Day 1 has two customers, which is why its third image is hidden; the later days here show
  // three. Level 5 is the third customer of day 2 (levels 3 to 5), so two are already served: SSo.
  // Level 10 is the second of day 4, which starts at level 9: Soo.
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

TEST_F(UIManagerTest, TheCustomerServedShowsServedWhenTheLevelCompletes) {
  // Completing a level turns exactly one more customer to served: level 5 opens as SSo and ends as
  // SSS. On day 1 the hidden third image stays hidden, so level 2 ends as SS-.
  const struct {
    int level;
    const char* served;  // after the level completes
  } cases[] = {{1, "So-"}, {2, "SS-"}, {3, "Soo"}, {5, "SSS"}, {10, "SSo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    engine().LoadScene(1);
    ui().ChangeLevelNumber(c.level);
    ui().LevelCompleted(80);
    EXPECT_EQ(Served(), c.served);
  }
}

TEST_F(UIManagerTest, ProgressMarkersAndTheirVibration) {
  // The steps run on one HUD without a reset, so each row also depends on the one before. Value n
  // completes the first n markers and puts the next one in progress. The values 9 and -1 lie
  // outside the row and leave CCCI. from value 3 standing; 5 equals the number of markers, so all
  // are complete and none is in progress.
  const struct {
    int value;
    const char* markers;
  } steps[] = {{0, "I...."}, {1, "CI..."}, {2, "CCI.."}, {3, "CCCI."}, {9, "CCCI."}, {-1, "CCCI."}, {4, "CCCCI"},
               {5, "CCCCC"}};
  // Counting starts from what is already recorded, so only requests made by the steps matter. The
  // expected total grows by one per step, which catches both a missing and a doubled vibration.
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
    // The label is read before each step, so shown[20] is the text after 20 frames and the last
    // entry the text after 149, by which time the 2.25 s count must be over.
    shown.push_back(std::stoi(ui().coinsText.front()->text));
    Step();
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  // Together with the check at index 100 this rules out a counter that jumps straight to its
  // target or stays on its start value.
  EXPECT_GT(shown[20], 100);
  EXPECT_LT(shown[100], 150);
  EXPECT_EQ(shown.back(), 150);
  EXPECT_EQ(ui().currentCoinsAmount, 0);  // the balance itself is not the animation's

  ui().AnimateCoinBar(7, 900, 0);  // nothing to count
  Step();
  // With a duration of zero the label keeps the 150 of the count before, showing neither 7 nor
  // 900.
  EXPECT_EQ(ui().coinsText.front()->text, "150");
}

// A balance edited near either end of the integer range still counts between its two ends,
// never showing a wrapped or rounded-past number on the way.
TEST_F(UIManagerTest, CoinCounterStaysBetweenItsEndsAtTheIntLimits) {
  // A float cannot hold these ends: just below 2^31 its values lie 128 apart, so INT_MAX - 82
  // would round to 45 below the start and INT_MAX to one past the int range. In the last case the
  // distance itself, 4294967295, does not fit an int.
  const struct {
    const char* name;
    int from, to;
  } cases[] = {{"top of the range", INT_MAX - 82, INT_MAX},
               {"bottom of the range", INT_MIN, INT_MIN + 82},
               {"the whole range", INT_MIN, INT_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui().AnimateCoinBar(c.from, c.to, 1.0f);
    // Wider than int on purpose: a label beyond the int range is then recorded and fails the
    // checks below, where std::stoi would throw.
    std::vector<long long> shown;
    for (int frame = 0; frame < 70; ++frame) {
      // Stepping comes before reading here. The label still holds the previous case's end, and
      // INT_MAX as the first sample of the second case would break the ascending order.
      Step();
      shown.push_back(std::stoll(ui().coinsText.front()->text));
    }
    // Ascending order plus a bound on the first and the last sample covers every sample between
    // them, so one number out of range anywhere fails.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.front(), c.from);
    EXPECT_LE(shown.back(), c.to);
    EXPECT_EQ(shown.back(), c.to);
  }
}

TEST_F(UIManagerTest, TrackerShowsNoNegativeCounts) {
  // Only the count is clamped, -3 becoming 0; the fill of 0.5 goes through unchanged.
  ui().SetProgressTrackValues(-3, 0.5f);
  EXPECT_EQ(ui().remainProgressText->text, "0");
  EXPECT_EQ(ui().counterFillImage->fillAmount, 0.5f);
  ui().SetProgessTrackerActive(true);
  // activeInHierarchy takes the parents into account, so this holds whichever object above the
  // text the tracker switches.
  EXPECT_TRUE(ui().remainProgressText->gameObject().activeInHierarchy());
  ui().SetProgessTrackerActive(false);
  EXPECT_FALSE(ui().remainProgressText->gameObject().activeInHierarchy());
}

TEST_F(UIManagerTest, NextButtonHidesOnItsOwnPressAndShowsOnlyWhenAsked) {
  // The button has to start hidden, or the activation that follows would prove nothing.
  ASSERT_FALSE(ui().nextButton->activeSelf());
  ui().ActivateNextButton();
  ASSERT_TRUE(ui().nextButton->activeSelf());
  ui().nextButton->GetComponent<Button>()->Click();
  EXPECT_FALSE(ui().nextButton->activeSelf());
  // Moving the button also shows it again, without a second ActivateNextButton.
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
  // Press and release get a frame each, so the input code sees the pointer go down before it comes
  // up.
  engine().input().PointerDown(*at);
  Step();
  engine().input().PointerUp(*at);
  Step();
  EXPECT_FALSE(ui().startGameHolder->activeSelf());
  EXPECT_EQ(engine().store().GetInt("mission"), 1);
  // The level begins a short delay after the press, and only then does the first marker turn to in
  // progress. The camera needs the further half second below to arrive.
  StepSeconds(0.8);
  EXPECT_EQ(Markers(), "I....");
  StepSeconds(0.5);
  CameraRig& rig = *CameraRig::instance;
  EXPECT_LT(glm::length(rig.cameraTrans->position() - rig.gamePlayPos->position()), 1e-3f);
}

// --- Level completion, restart and the way to the next customer --------------------------

class CompletionTest : public testing::GameFixture {
 protected:
  UIManager& ui() { return *UIManager::instance; }
  // Calls the button's operation directly instead of tapping, then waits long enough for the level
  // to have begun.
  void PressStart() {
    ui().OnStartButtonPressed();
    StepSeconds(1.0);
  }
  const std::vector<Analytics::Sent>& Events() { return engine().app().analytics().Events(); }
  // The parameters are cumulative, one entry per mission up to the given one: Entries(2) holds New
  // Customer1 with "Level : 1" and New Customer2 with "Level : 2".
  static Analytics::Parameters Entries(int upTo) {
    Analytics::Parameters out;
    for (int m = 1; m <= upTo; ++m) out["New Customer" + std::to_string(m)] = "Level : " + std::to_string(m);
    return out;
  }
  // Looks at the first entry named win only, and reports false if there is none, so a missing clip
  // fails the test as a silent one does.
  bool WinPlaying() {
    for (const SoundClips& entry : AudioManagerMain::instance->soundClips)
      if (entry.clipName == "win") return entry.audioSource->isPlaying();
    return false;
  }
};

TEST_F(CompletionTest, TheFirstStartCountsMissionOneAndSaysSo) {
  Launch();
  ASSERT_EQ(engine().store().GetInt("mission", 0), 0);
  PressStart();
  EXPECT_EQ(engine().store().GetInt("mission", 0), 1);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].event, AnalyticsEvent::missionStarted);
  EXPECT_EQ(Events()[0].mission, 1);
  EXPECT_EQ(Events()[0].parameters, Entries(1));
  EXPECT_TRUE(engine().log().Contains("..0"));
  EXPECT_TRUE(engine().log().Contains("Analytics: mission started"));
}

TEST_F(CompletionTest, ACompletedLevelAdvancesSendsItsEventsAndOpensTheWinPanelWithTheRating) {
  Launch();
  PressStart();
  const int level = GameManager::instance->currentLevel;
  ui().LevelCompleted(82.5f);
  // At once: the level number advanced and saved, "win" playing, the two events out.
  EXPECT_EQ(StoredInt("levelSaveId", -1), level + 1);
  EXPECT_TRUE(WinPlaying());
  EXPECT_EQ(engine().store().GetInt("mission", 0), 2);
  // The first event comes from PressStart and the other two from the completion. The assertion
  // stops the test before a short list is indexed.
  ASSERT_EQ(Events().size(), 3u);
  EXPECT_EQ(Events()[1].event, AnalyticsEvent::missionComplete);
  // missionComplete still lists one customer and carries no mission number, while levelUp already
  // lists two: the mission counter moves from 1 to 2 between them.
  EXPECT_EQ(Events()[1].parameters, Entries(1));
  EXPECT_FALSE(Events()[1].mission);
  EXPECT_EQ(Events()[2].event, AnalyticsEvent::levelUp);
  EXPECT_EQ(Events()[2].mission, 2);
  EXPECT_EQ(Events()[2].parameters, Entries(2));
  EXPECT_TRUE(engine().log().Contains("mission = 1"));
  EXPECT_EQ(ui().stateImages.back()->sprite, ui().completedSprite);

  WinPanel& panel = *ui().winPanel;
  // Remembered before the panel opens, since the picture is later expected 100 units below
  // wherever it stood.
  const Vector2 referenceAt = ui().refrenceImageTransform->anchoredPosition;
  // Stops just short of the wait's end, to show that the panel does not open early.
  StepSeconds(1.45);
  EXPECT_FALSE(panel.gameObject().activeSelf());
  EXPECT_TRUE(LevelManager::instance->levelHolder->activeSelf());
  // The frame the wait ends in opens the panel; the rating follows one frame later.
  while (!panel.gameObject().activeSelf() && engine().time().time < 10) Step();
  EXPECT_EQ(panel.earnedValue, 0);
  EXPECT_FALSE(LevelManager::instance->levelHolder->activeSelf());
  EXPECT_TRUE(CameraRig::instance->secondryRenderCamera->gameObject().activeSelf());
  EXPECT_FALSE(ui().inGameHolder->activeSelf());
  Step();
  EXPECT_EQ(panel.earnedValue, 82);  // 82.5 reached the panel
  EXPECT_FALSE(ui().matchText->activeSelf());
  EXPECT_EQ(ui().refrenceImageTransform->anchoredPosition, referenceAt + Vector2(0, -100));
}

TEST_F(CompletionTest, TheWinPanelGetsTheRatingClampedToAPercentage) {
  // Values outside 0 to 100 are clamped, and a fraction is cut off rather than rounded: 35.5 gives
  // 35.
  const struct {
    float given;
    int earned;
  } cases[] = {{150, 100}, {-20, 0}, {35.5f, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Launch();
    ui().LevelCompleted(c.given);
    StepSeconds(1.6);
    EXPECT_EQ(ui().winPanel->earnedValue, c.earned);
    // Ends this game before the next round launches its own.
    session.reset();
  }
}

TEST_F(CompletionTest, RestartReloadsTheSameLevelAndReportsTheMissionFailed) {
  SeedStore({{"levelSaveId", 4}, {"mission", 3}});
  Launch();
  PressStart();
  ui().OnRestartButtonPressed();
  Step(2);
  EXPECT_EQ(GameManager::instance->currentLevel, 4);
  EXPECT_EQ(engine().store().GetInt("mission", 0), 3);
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[1].event, AnalyticsEvent::missionFailed);
  // Just the current mission is listed. Entries(3) would hold customers 1 and 2 as well, so it
  // cannot be used here.
  EXPECT_EQ(Events()[1].parameters, (Analytics::Parameters{{"New Customer3", "Level : 3"}}));
  EXPECT_TRUE(UIManager::instance->startGameHolder->activeSelf());  // a fresh load
}

TEST_F(CompletionTest, TheNextLevelFadesToNearlyBlackInHalfASecondThenReloads) {
  Launch();
  PressStart();
  ui().LevelCompleted(70);
  StepSeconds(2);
  Image& fade = *ui().fadeImage;
  // This Ref turns false when the old scene's manager is destroyed, which is how the test sees the
  // reload. The fade reference above dies with the same scene and must not be read after that.
  const Ref<UIManager> before(ui());
  ui().LoadNextLevel();
  Step();
  EXPECT_TRUE(fade.gameObject().activeSelf());
  StepSeconds(0.25);
  // A quarter of a second is half of the fade, so alpha should be near 0.5.
  EXPECT_NEAR(fade.color.a, 0.5f, 0.05f);
  EXPECT_TRUE(before);
  StepSeconds(0.3);
  Step(2);
  EXPECT_FALSE(before) << "the scene reloaded after the fade";
  EXPECT_EQ(GameManager::instance->currentLevel, 2);  // the next customer
}

TEST_F(CompletionTest, AFadeBackFromBlackHidesTheImageWhenDone) {
  Launch();
  Image& fade = *ui().fadeImage;
  // This call darkens the screen, and FadeOut below clears it again. FadeOut is a routine, so it
  // has to be handed to StartRoutine to run.
  ui().FadeINCall();
  StepSeconds(0.6);
  EXPECT_GT(fade.color.a, 0.95f);
  EXPECT_LT(fade.color.a, 1.0f);  // the loop ends just before full black
  EXPECT_TRUE(fade.gameObject().activeSelf());
  ui().StartRoutine(ui().FadeOut());
  StepSeconds(0.6);
  EXPECT_FALSE(fade.gameObject().activeSelf());
}


// --- restart once the level is complete ----------------------------------------------------

// The level is done and its number advanced: the way on is the win panel's reward, so the
// restart arrow and the settings' reload do nothing until the next level loads.
struct RestartPress {
  const char* name;
  float afterFinale;  // seconds from the finale to the press
  enum class How { restartArrow, settingsReload, restartOperation, reloadOperation } how;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RestartPress; failures then print the name instead of raw bytes.
void PrintTo(const RestartPress& c, std::ostream* out) { *out << c.name; }

// WithParamInterface is used because CompletionTest already derives from testing::Test, and
// TestWithParam would bring in a second copy of that base.
class RestartAfterCompletionTest : public CompletionTest, public ::testing::WithParamInterface<RestartPress> {
 protected:
  // Plays a frame without a photo frame through every step to the finale.
  void PlayToFinale() {
    Launch();
    Step(30);  // past the reference picture's intro
    Tap("StartButton");
    StepSeconds(0.8);
    LevelManager& level = *LevelManager::instance;
    testing::PutFrameInPlace(*session, 0);
    for (int press = 0; press < 6; ++press) level.OnNextButtonPressed();  // the last one runs the finale
    ASSERT_GE(ui().completedPercent, 35);
  }
  // The arrow lives in the level HUD, hidden until play begins.
  Button& RestartArrow() { return *engine().FindIncludingInactive("RestartButton")->GetComponent<Button>(); }
  int Sent(AnalyticsEvent event) {
    return static_cast<int>(std::count_if(Events().begin(), Events().end(),
                                          [event](const Analytics::Sent& sent) { return sent.event == event; }));
  }
};

TEST_P(RestartAfterCompletionTest, DoesNothingUntilTheNextLevelLoads) {
  PlayToFinale();
  EXPECT_FALSE(RestartArrow().interactable);  // shown as not pressable
  // The Ref and the load count back each other up: one shows that the old manager survived, the
  // other that no load took place.
  const Ref<UIManager> scene(ui());
  const int loads = engine().sceneLoadCount();
  StepSeconds(GetParam().afterFinale);
  // The taps go through the disabled button and the settings panel, while the two operations call
  // the handlers directly. So the handlers must refuse by themselves and not rely on the button
  // being greyed out.
  switch (GetParam().how) {
    case RestartPress::How::restartArrow: Tap("RestartButton"); break;
    case RestartPress::How::settingsReload:
      Tap("SettingsButton");
      Tap("ReloadButton");
      Tap("SettingsButton");
      break;
    case RestartPress::How::restartOperation: ui().OnRestartButtonPressed(); break;
    case RestartPress::How::reloadOperation: ui().settingsHolder->OnReloadButtonPressed(); break;
  }
  Step(2);
  EXPECT_TRUE(scene) << "the scene reloaded";
  EXPECT_EQ(engine().sceneLoadCount(), loads);
  EXPECT_EQ(Sent(AnalyticsEvent::missionFailed), 0);

  // The reward is still there to take, and then the next customer comes with it.
  const int earned = static_cast<int>(ui().completedPercent);
  while (!ui().winPanel->gameObject().activeSelf() && engine().time().time < 30) Step();
  StepSeconds(0.2);
  Tap("CollectButton");
  // Covers the coin count and payment, about 2.5 s, and the half-second fade that ends in the
  // reload.
  StepSeconds(3.2);
  EXPECT_EQ(engine().sceneLoadCount(), loads + 1);
  EXPECT_EQ(GameManager::instance->currentLevel, 2);
  EXPECT_EQ(StoredInt("coinSaveId", -1), earned);
  EXPECT_EQ(Sent(AnalyticsEvent::missionFailed), 0);
  EXPECT_EQ(Sent(AnalyticsEvent::levelUp), 1);
  EXPECT_TRUE(RestartArrow().interactable) << "the new level can be restarted";
}

// The lambda turns each name into part of the test's name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    FinaleAndWait, RestartAfterCompletionTest,
    ::testing::Values(RestartPress{"arrow_in_the_finale", 0.1f, RestartPress::How::restartArrow},
                      RestartPress{"arrow_before_the_win_panel", 1.2f, RestartPress::How::restartArrow},
                      RestartPress{"settings_reload_in_the_finale", 0.1f, RestartPress::How::settingsReload},
                      RestartPress{"settings_reload_before_the_win_panel", 0.8f, RestartPress::How::settingsReload},
                      RestartPress{"restart_operation_on_the_win_panel", 2.0f, RestartPress::How::restartOperation},
                      RestartPress{"reload_operation_on_the_win_panel", 2.0f, RestartPress::How::reloadOperation}),
    [](const ::testing::TestParamInfo<RestartPress>& info) { return std::string(info.param.name); });

// The counterpart to the suite above: in the middle of a level the same arrow must reload, keep
// level 3 and report the failure.
TEST_F(CompletionTest, TheRestartArrowWorksWhileTheLevelIsPlayed) {
  SeedStore({{"levelSaveId", 3}});
  Launch();
  Step(30);
  Tap("StartButton");
  StepSeconds(1);
  EXPECT_TRUE(engine().Find("RestartButton")->GetComponent<Button>()->interactable);
  const int loads = engine().sceneLoadCount();
  Tap("RestartButton");
  Step();
  EXPECT_EQ(engine().sceneLoadCount(), loads + 1);
  EXPECT_EQ(GameManager::instance->currentLevel, 3);
  EXPECT_EQ(Events().back().event, AnalyticsEvent::missionFailed);
}

}  // namespace
}  // namespace lb
