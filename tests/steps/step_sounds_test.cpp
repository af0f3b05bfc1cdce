// The steps' work sounds in the real game: the pouring loop ends with the pouring step
// however quickly next follows the last pour, and with sound effects switched off in the
// settings no effect plays anywhere in a level (only the music may), the pouring, glitter
// and curing sounds included.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

class StepSoundsTest : public lb::testing::GameFixture {
 protected:
  LevelManager& level() { return *LevelManager::instance; }
  AudioSource& Pour() { return *level().resinStep_Manager->pouringSound; }
  AudioSource& Hum() { return *level().uVStep_Manager->uvSoundsource; }

  // The objects whose sources, the music's aside, play now.
  std::set<std::string> EffectsPlaying() {
    std::set<std::string> playing;
    const AudioSource* music = AudioManagerMain::instance ? AudioManagerMain::instance->musicSource.get() : nullptr;
    for (GameObject* root : engine().RootObjects())
      for (AudioSource* source : root->GetComponentsInChildren<AudioSource>(true))
        if (source != music && source->isPlaying()) playing.insert(source->gameObject().name());
    return playing;
  }

  // Every frame is listened to: every effect heard on any of them is kept in heard.
  void AfterFrame() override {
    for (const std::string& name : EffectsPlaying()) heard.insert(name);
  }

  void StartLevel() {
    StepSeconds(2);
    Tap("StartButton");
    StepSeconds(2);
  }
  void PlayToUv() {
    PlayToColouring();
    Hold("Pendant", 1);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1.5);  // the decoration bar is up
    Tap("DecorationButton0");
    StepSeconds(0.3);
    Hold("Pendant", 0.3);  // lands it
    StepSeconds(0.5);
    PressNext();
    StepSeconds(0.5);
    Tap("GlitterButton0");
    StepSeconds(0.3);
    Hold("Pendant", 1);  // shakes the can
    StepSeconds(0.5);
    PressNext();
    StepSeconds(0.5);
    ASSERT_EQ(level().currentStep, GameSteps::uvPart);
  }
  void SwitchEffectsOff() {
    Tap("SettingsButton");
    StepSeconds(0.5);  // the button bounces before it acts
    Tap("SoundSwitch");
    StepSeconds(0.5);
    ASSERT_TRUE(AudioManagerMain::instance->sfxDisabled);
    ASSERT_EQ(engine().store().GetInt("volumeSId", 0), 1);
  }
  void CloseSettings() {
    Tap("SettingsCloseButton");
    StepSeconds(0.5);
  }

  std::string Heard() const {
    std::string names;
    for (const std::string& name : heard) names += (names.empty() ? "" : ", ") + name;
    return names;
  }

  std::set<std::string> heard;
};

// How soon after the last pour the player's next follows.
struct NextAfterPour {
  const char* name;
  double gapSeconds;  // between lifting the finger and pressing next
};

void PrintTo(const NextAfterPour& c, std::ostream* os) { *os << c.name; }

class PourLoopTest : public StepSoundsTest, public ::testing::WithParamInterface<NextAfterPour> {};

TEST_P(PourLoopTest, ThePourLoopEndsWithTheColouringStep) {
  Launch();
  StartLevel();
  PlayToColouring();
  Hold("Pendant", 1);
  EXPECT_TRUE(Pour().isPlaying()) << "the loop pauses a tenth of a second after the pour";
  StepSeconds(GetParam().gapSeconds);
  PressNext();
  ASSERT_EQ(level().currentStep, GameSteps::puttingDecorations);
  for (int frame = 0; frame < 90; ++frame) {
    Step(1);
    ASSERT_FALSE(Pour().isPlaying()) << "frame " << frame << " after next";
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, PourLoopTest,
                         ::testing::Values(NextAfterPour{"next_at_once", 0}, NextAfterPour{"next_after_50ms", 0.05},
                                           NextAfterPour{"next_after_half_a_second", 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StepSoundsTest, WithEffectsSwitchedOffAWholeLevelPlaysNoEffect) {
  Launch();
  StartLevel();
  SwitchEffectsOff();
  heard.clear();  // the settings button's own pop came before the switch
  CloseSettings();
  PlayToUv();
  Hold("Pendant", 4.5);  // the hum while curing, the end sound on release
  StepSeconds(0.5);
  PressNext();
  StepSeconds(3);  // the finale's "win"
  EXPECT_TRUE(level().glitterCanMover_Manager->IsGliterUsed());
  EXPECT_TRUE(level().uVStep_Manager->done);
  EXPECT_TRUE(heard.empty()) << "heard from " << Heard();
  EXPECT_TRUE(AudioManagerMain::instance->musicSource->isPlaying()) << "the music is not an effect";
}

// A release over the UI leaves the hum on (the step ignores it); switching effects off
// then silences it at once.
TEST_F(StepSoundsTest, SwitchingEffectsOffSilencesAHumLeftOnByAReleaseOverTheUi) {
  Launch();
  StartLevel();
  PlayToUv();
  const Vector2 pendant = PointOf("Pendant");
  const Vector2 button = PointOf("SettingsButton");
  engine().input().PointerDown(pendant);
  StepSeconds(0.5);
  for (int i = 1; i <= 10; ++i) {
    engine().input().PointerMove(pendant + (button - pendant) * (static_cast<float>(i) / 10));
    Step(1);
  }
  engine().input().PointerUp(button);
  Step(2);
  ASSERT_TRUE(Hum().isPlaying());
  SwitchEffectsOff();
  EXPECT_FALSE(Hum().isPlaying());
  heard.clear();
  StepSeconds(1);
  CloseSettings();
  EXPECT_TRUE(heard.empty()) << "heard from " << Heard();
}

}  // namespace
}  // namespace lb
