/*
 * Checks the sound, music and vibration switches, opening and closing the settings, the exit
 * question, and the bounded record of haptics requests. Most tests run on a small scene built in
 * code: they call the button handlers or press the back key, advance fixed frames, and then read
 * sprites, stored values, the music source and the haptics requests. A second load stands in for a
 * restart, which shows whether a switch was really stored or only held by the panel.
 */
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/settings.h"
#include "services/audio_manager.h"

namespace lb {
namespace {

// A panel, an exit question and an audio manager, rebuilt by every load of scene 0 the way
// the game scene rebuilds them; the store and the engine's haptics flag carry over.
class SettingsTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  // All members exist by the time the body runs, so Build can use the sprites and clips declared
  // further down. Scene 0 must be registered before Load asks for it.
  SettingsTest() : engine(Options()) {
    audio.Attach(engine);
    engine.RegisterScene(0, "Settings", [this](Engine& e) { Build(e); });
    Load();
  }
  // Static because it is called from the initialiser list, before the engine exists.
  static EngineOptions Options() {
    EngineOptions options;
    options.echoLog = false;
    return options;
  }

  // Runs during every load of scene 0 and points settings and exit at the new components, so a
  // component pointer copied before a Load belongs to the earlier scene.
  void Build(Engine& e) {
    GameObject* audioObject = e.CreateObject("AudioManager");
    auto* music = audioObject->AddComponent<AudioSource>();
    music->clip = musicClip;
    music->loop = true;
    music->playOnAwake = true;
    auto* manager = audioObject->AddComponent<AudioManagerMain>();
    manager->musicSource = music;
    manager->effectsSource = audioObject->AddComponent<AudioSource>();
    manager->soundClips = {{popClip, "pop", 1, {}}};

    GameObject* panelRoot = e.CreateObject("Settings");
    settings = panelRoot->AddComponent<SettingsHolder>();
    GameObject* buttons = e.CreateObject("Buttons", &panelRoot->transform());
    buttons->SetActive(false);
    settings->buttonsHolder = buttons;
    settings->cv = buttons->AddComponent<CanvasGroup>();
    // Only the first element spells out std::pair; the list's type is deduced from it and the
    // other braces convert to it. Each pair carries the address of a settings field, which the
    // loop fills with a new Image.
    for (auto [image, name] : {std::pair{&settings->volumeStateImage, "Sound"}, {&settings->musicStateImage, "Music"},
                               {&settings->vibrateStateImage, "Vibration"}})
      *image = e.CreateObject(name, &buttons->transform())->AddComponent<Image>();
    settings->volumeOnS = on;
    settings->volumeOffS = off;
    settings->musicOnS = on;
    settings->musicOffS = off;
    settings->vibrationOnS = on;
    settings->vibrationOffS = off;

    exit = e.CreateObject("Exit")->AddComponent<WaitExitPanel>();
    exit->exitPanel = e.CreateObject("ExitPanel");
    exit->exitPanel->SetActive(false);
  }

  void Load() {
    // Build has run by the time this returns, so settings already points at the new panel on the
    // next line.
    engine.LoadScene(0);
    settings->RefreshData();  // as the HUD does before the first frame
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // The audio system is advanced separately, by the same time step and after the engine, so
      // both clocks stay together.
      engine.Step(kDt);
      audio.Update(kDt);
    }
  }
  std::vector<std::pair<int, bool>> Vibrations() const {
    std::vector<std::pair<int, bool>> out;
    // The cast lets a const method reach the haptics; nothing is changed. Copying into plain pairs
    // lets a test compare the whole list at once, refused requests included.
    for (const auto& r : const_cast<Engine&>(engine).app().haptics().Requests()) out.push_back({r.milliseconds, r.performed});
    return out;
  }

  // Shared pointers compare by address, and every Build reuses these two, so sprite checks stay
  // valid after a reload.
  SpriteRef on = std::make_shared<const Sprite>(Sprite{"on", nullptr});
  SpriteRef off = std::make_shared<const Sprite>(Sprite{"off", nullptr});
  AudioClipRef musicClip = std::make_shared<const AudioClip>(AudioClip{"music", 1000, std::vector<float>(5000, 0.1f)});
  AudioClipRef popClip = std::make_shared<const AudioClip>(AudioClip{"pop", 1000, std::vector<float>(200, 0.1f)});
  // Declared before the engine, so it is destroyed after the engine and the audio sources in it.
  AudioSystem audio;
  Engine engine;
  SettingsHolder* settings = nullptr;
  WaitExitPanel* exit = nullptr;
};

TEST_F(SettingsTest, AFreshInstallShowsEverySwitchOn) {
  EXPECT_EQ(settings->volumeStateImage->sprite, on);
  EXPECT_EQ(settings->musicStateImage->sprite, on);
  EXPECT_EQ(settings->vibrateStateImage->sprite, on);
  EXPECT_FALSE(settings->isVolumeOff || settings->ismusicOff || settings->isVibrateOff);
  EXPECT_TRUE(engine.store().Entries().empty());
  EXPECT_TRUE(AudioManagerMain::instance->musicSource->isPlaying());
}

TEST_F(SettingsTest, SwitchesAreStoredAndReappliedAfterAReload) {
  settings->OnSFXSoundButtonPressed();
  settings->OnMusicButtonPressed();
  // The stored value means "off": 1 is switched off, 0 is on.
  EXPECT_EQ(engine.store().GetInt("volumeSId"), 1);
  EXPECT_EQ(engine.store().GetInt("musicSId"), 1);
  EXPECT_EQ(engine.store().PendingChanges(), 0u);  // saved at once
  Step();
  EXPECT_FALSE(AudioManagerMain::instance->musicSource->isPlaying());

  Load();
  EXPECT_TRUE(settings->isVolumeOff);
  EXPECT_TRUE(settings->ismusicOff);
  EXPECT_EQ(settings->musicStateImage->sprite, off);
  EXPECT_EQ(settings->vibrateStateImage->sprite, on);
  EXPECT_TRUE(AudioManagerMain::instance->sfxDisabled);
  // The rebuilt source has playOnAwake set, so its silence shows that the stored switch wins over
  // it.
  EXPECT_FALSE(AudioManagerMain::instance->musicSource->isPlaying());

  settings->OnMusicButtonPressed();
  Step();
  EXPECT_EQ(engine.store().GetInt("musicSId"), 0);
  EXPECT_TRUE(AudioManagerMain::instance->musicSource->isPlaying());
}

TEST_F(SettingsTest, VibrationOffSilencesEveryLaterVibrationAcrossLoads) {
  settings->OnVibrateButtonPressed();
  EXPECT_EQ(engine.store().GetInt("vibrateSId"), 1);
  engine.app().haptics().Vibrate(25);
  Load();
  settings->OnSettingsButtonPressed();
  settings->CloseSettings();  // asks for 25 ms
  // Vibrations lists only what was performed, while Requests also keeps what was refused. Both 25
  // ms requests, the direct one and the one from closing, are refused; the press that switched
  // vibration off left no entry, and switching it on again performs 20 and 30.
  EXPECT_TRUE(engine.app().Vibrations().empty());
  settings->OnVibrateButtonPressed();
  EXPECT_EQ(engine.app().Vibrations(), (std::vector<int>{20, 30}));
  const auto requests = Vibrations();
  EXPECT_EQ(requests, (std::vector<std::pair<int, bool>>{{25, false}, {25, false}, {20, true}, {30, true}}));
}

// Pouring asks for a pulse every frame: the records keep the newest ones, in order, and
// count what they let go, instead of growing for as long as the game runs.
TEST(HapticsRecordTest, KeepsTheNewestRequestsInOrderAndCountsTheRest) {
  AppServices app;
  Haptics& haptics = app.haptics();
  constexpr size_t kept = RecentRecord<int>::kKeptEntries;
  // Enough to overflow the record whatever its limit. With a limit of 100, 205 requests numbered 0
  // to 204 go in; if 100 stay, Dropped must say 105 and the last entry must be 204.
  const size_t total = kept * 2 + 5;
  for (size_t i = 0; i < total; ++i) haptics.Vibrate(static_cast<int>(i));
  const auto& requests = haptics.Requests();
  ASSERT_FALSE(requests.empty());
  // An upper bound only: the record may hold fewer than its limit, as long as held and dropped add
  // up to the total.
  EXPECT_LE(requests.size(), kept);
  EXPECT_EQ(requests.size() + haptics.Dropped(), total);
  EXPECT_EQ(requests.back().milliseconds, static_cast<int>(total - 1));
  for (size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].milliseconds, requests[i - 1].milliseconds + 1);
  EXPECT_EQ(app.Vibrations().size(), requests.size());
  EXPECT_EQ(app.Vibrations().back(), static_cast<int>(total - 1));
}

TEST_F(SettingsTest, StoredValuesOtherThanOneCountAsOn) {
  engine.store().SetInt("musicSId", 7);
  engine.store().Save();
  Load();
  EXPECT_FALSE(settings->ismusicOff);
  EXPECT_EQ(engine.store().GetInt("musicSId"), 7);  // not rewritten
}

TEST_F(SettingsTest, OpenCloseAndTheBackKey) {
  settings->OnSettingsButtonPressed();
  EXPECT_TRUE(settings->isOpen);
  EXPECT_TRUE(settings->buttonsHolder->activeSelf());
  settings->OnSettingsButtonPressed();  // closes at once
  EXPECT_FALSE(settings->buttonsHolder->activeSelf());
  EXPECT_TRUE(engine.app().haptics().Requests().empty());

  settings->OnSettingsButtonPressed();
  // No frame has run since opening, so the alpha is set by hand to give the fade its full way
  // down.
  settings->cv->alpha = 1;
  engine.input().PressBack();
  Step();
  EXPECT_FALSE(settings->isOpen);
  EXPECT_FALSE(settings->cv->interactable);
  EXPECT_TRUE(exit->panelOpen);  // the exit question listens on the same key
  EXPECT_TRUE(exit->exitPanel->activeSelf());
  EXPECT_TRUE(settings->buttonsHolder->activeSelf());  // fading
  // 0.25 s at 60 frames a second is 15 frames; the extra one covers a division that lands just
  // below 15 and is cut to 14.
  Step(static_cast<int>(0.25f / kDt) + 1);
  EXPECT_FALSE(settings->buttonsHolder->activeSelf());
  EXPECT_NEAR(settings->cv->alpha, 0, 1e-6f);

  engine.input().PressBack();  // settings closed: only the exit question toggles
  Step();
  EXPECT_FALSE(exit->panelOpen);
  EXPECT_FALSE(exit->exitPanel->activeSelf());
  settings->CloseSettings();  // not open: no sound, no vibration
  // The one request comes from the first back press; the second back press and the call above add
  // none.
  EXPECT_EQ(engine.app().haptics().Requests().size(), 1u);
}

TEST_F(SettingsTest, StayAndExitAnswers) {
  engine.input().PressBack();
  Step();
  exit->OnStayButtonPressed();
  EXPECT_FALSE(exit->panelOpen);
  EXPECT_FALSE(exit->exitPanel->activeSelf());
  EXPECT_EQ(engine.app().Vibrations().back(), 30);
  // The question is already closed here, so the quit request does not depend on the panel being
  // open.
  exit->OnExitButtonPressed();
  EXPECT_TRUE(engine.app().QuitRequested());
}

}  // namespace
}  // namespace lb
