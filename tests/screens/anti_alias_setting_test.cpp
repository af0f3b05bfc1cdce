// The settings panel's smooth-edges switch as a player uses it: on for a fresh install,
// every press flips it and is on disk at once, and what was stored holds in the next run of
// the game (a new session on the same data folder, with its own engine, as a new process).

#include <gtest/gtest.h>

#include "common/game_fixture.h"
#include "core/store_keys.h"
#include "platform/ui.h"
#include "screens/settings.h"
#include "screens/ui_manager.h"

namespace lb::testing {
namespace {

class AntiAliasSettingTest : public GameFixture {
 protected:
  bool On() { return engine().app().antiAliasing(); }
  std::string Label() { return UIManager::instance->settingsHolder->antiAliasStateText->text; }
  int Stored() const { return StoredInt(std::string(store_keys::kAntiAliasOff), -1); }
  void OpenSettings() {
    Tap("SettingsButton");
    StepSeconds(0.5);
  }
};

TEST_F(AntiAliasSettingTest, AFreshInstallDrawsSmoothEdgesAndSaysSo) {
  Launch();
  OpenSettings();
  EXPECT_TRUE(On());
  EXPECT_EQ(Label(), "On");
  EXPECT_EQ(Stored(), -1) << "nothing is written before the player presses";
}

TEST_F(AntiAliasSettingTest, EachPressFlipsTheSwitchAndIsOnDiskAtOnce) {
  Launch();
  OpenSettings();
  Tap("AntiAliasSwitch");
  EXPECT_FALSE(On());
  EXPECT_EQ(Label(), "Off");
  EXPECT_EQ(Stored(), 1);
  Tap("AntiAliasSwitch");
  EXPECT_TRUE(On());
  EXPECT_EQ(Label(), "On");
  EXPECT_EQ(Stored(), 0);
}

TEST_F(AntiAliasSettingTest, SwitchedOffStaysOffInTheNextRunAndAfterARestart) {
  Launch();
  OpenSettings();
  Tap("AntiAliasSwitch");
  ASSERT_FALSE(On());
  session.reset();

  Launch();
  EXPECT_FALSE(On()) << "applied at start, before the panel is opened";
  OpenSettings();
  EXPECT_EQ(Label(), "Off");
  Tap("SettingsCloseButton");
  StepSeconds(0.5);
  UIManager::instance->settingsHolder->OnReloadButtonPressed();
  StepSeconds(1);
  EXPECT_FALSE(On());
  OpenSettings();
  EXPECT_EQ(Label(), "Off");
  Tap("AntiAliasSwitch");
  EXPECT_TRUE(On());
  session.reset();
  Launch();
  EXPECT_TRUE(On());
}

}  // namespace
}  // namespace lb::testing
