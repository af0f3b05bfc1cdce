/*
 * Carries the player's stored switches over to audio, haptics, anti-aliasing and the colour
 * labels, and runs the settings panel, exit question, rating button and reward card. RefreshData
 * reads the store and applies what it finds; each switch handler flips its flag, applies the
 * change and writes the key, so the next RefreshData arrives at the same state. A missing key
 * reads as 0, which means on for sound, music, vibration and anti-aliasing but off for colour
 * names.
 */
#include "screens/settings.h"

#include "core/game_manager.h"
#include "core/level_manager.h"
#include "customer/order_picture.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/color_cups.h"

namespace lb {

namespace {
constexpr float kCloseFadeSeconds = 0.25f;
constexpr float kPrizeFadeSeconds = 0.75f;
constexpr int kCloseVibrationMs = 25;
constexpr int kSwitchOnVibrationMs = 20;
constexpr int kAfterSwitchOnVibrationMs = 30;
constexpr int kStayVibrationMs = 30;
constexpr int kRateVibrationMs = 35;

// Null when the scene has no audio manager. Callers check it, and the flag, icon and stored value
// change even without one.
AudioManagerMain* Audio() { return AudioManagerMain::instance.get(); }
}  // namespace

void SettingsHolder::SetIcon(const Ref<Image>& image, const SpriteRef& sprite) {
  if (image) image->sprite = sprite;
}

void SettingsHolder::Store(const std::string& key, int value) {
  engine().store().SetInt(key, value);
  engine().store().Save();
}

// The off branches only ever set a flag to true. A switch stored as on relies on the flag still
// having its initial false, and merely gets its icon.
void SettingsHolder::RefreshData() {
  PersistentStore& store = engine().store();
  if (store.GetInt(volumeIdMuted, 0) == 1) {
    isVolumeOff = true;
    if (AudioManagerMain* audio = Audio()) audio->DisableSFX();
    SetIcon(volumeStateImage, volumeOffS);
  } else {
    SetIcon(volumeStateImage, volumeOnS);
  }
  if (store.GetInt(musicIDMuted, 0) == 1) {
    ismusicOff = true;
    if (AudioManagerMain* audio = Audio()) audio->StopMainMusic();
    SetIcon(musicStateImage, musicOffS);
  } else {
    SetIcon(musicStateImage, musicOnS);
  }
  if (store.GetInt(vibrateIdMuted, 0) == 1) {
    isVibrateOff = true;
    engine().app().haptics().SwitchOff();
    SetIcon(vibrateStateImage, vibrationOffS);
  } else {
    SetIcon(vibrateStateImage, vibrationOnS);
  }
  // Assigned and applied in both directions, unlike the switches above, so the cups and the order
  // picture are told the state even when it is off.
  colourNamesOn = store.GetInt(colourNamesId, 0) == 1;
  ApplyColourNames();
  if (store.GetInt(antiAliasIdOff, 0) == 1) {
    isAntiAliasOff = true;
    engine().app().SetAntiAliasing(false);
  }
  ShowAntiAlias();
}

void SettingsHolder::ShowAntiAlias() {
  if (antiAliasStateText) antiAliasStateText->text = isAntiAliasOff ? antiAliasOffText : antiAliasOnText;
}

void SettingsHolder::OnAntiAliasButtonPressed() {
  isAntiAliasOff = !isAntiAliasOff;
  engine().app().SetAntiAliasing(!isAntiAliasOff);
  ShowAntiAlias();
  Store(antiAliasIdOff, isAntiAliasOff ? 1 : 0);
}

void SettingsHolder::OnColourNamesButtonPressed() {
  colourNamesOn = !colourNamesOn;
  Store(colourNamesId, colourNamesOn ? 1 : 0);
  ApplyColourNames();
}

void SettingsHolder::ApplyColourNames() {
  if (colourNamesStateText) colourNamesStateText->text = colourNamesOn ? "On" : "Off";
  // The two managers are looked up separately, because either may be absent or lack its part. The
  // label above is set regardless.
  if (LevelManager* level = LevelManager::instance.get(); level && level->colorCubs)
    level->colorCubs->ShowColourNames(colourNamesOn);
  if (GameManager* game = GameManager::instance.get(); game && game->orderPicture)
    game->orderPicture->ShowColourNames(colourNamesOn);
}

void SettingsHolder::OnSFXSoundButtonPressed() {
  if (isVolumeOff) {
    SetIcon(volumeStateImage, volumeOnS);
    isVolumeOff = false;
    if (AudioManagerMain* audio = Audio()) audio->EnableSFX();
    Store(volumeIdMuted, 0);
  } else {
    SetIcon(volumeStateImage, volumeOffS);
    isVolumeOff = true;
    if (AudioManagerMain* audio = Audio()) audio->DisableSFX();
    Store(volumeIdMuted, 1);
  }
}

void SettingsHolder::OnMusicButtonPressed() {
  if (ismusicOff) {
    SetIcon(musicStateImage, musicOnS);
    ismusicOff = false;
    if (AudioManagerMain* audio = Audio()) audio->PlayMainMusic();
    Store(musicIDMuted, 0);
  } else {
    SetIcon(musicStateImage, musicOffS);
    ismusicOff = true;
    if (AudioManagerMain* audio = Audio()) audio->StopMainMusic();
    Store(musicIDMuted, 1);
  }
}

void SettingsHolder::OnVibrateButtonPressed() {
  Haptics& haptics = engine().app().haptics();
  if (isVibrateOff) {
    SetIcon(vibrateStateImage, vibrationOnS);
    isVibrateOff = false;
    // Switched on before the pulse is asked for, so that the player feels the new state. The off
    // branch asks for no pulse.
    haptics.SwitchOn();
    haptics.Vibrate(kSwitchOnVibrationMs);
    Store(vibrateIdMuted, 0);
    haptics.Vibrate(kAfterSwitchOnVibrationMs);
  } else {
    SetIcon(vibrateStateImage, vibrationOffS);
    isVibrateOff = true;
    haptics.SwitchOff();
    Store(vibrateIdMuted, 1);
  }
}

void SettingsHolder::OnReloadButtonPressed() {
  // A completed level has already advanced: reloading now would skip its reward.
  if (UIManager* ui = UIManager::instance.get(); ui && !ui->RestartAllowed()) return;
  if (GameManager* game = GameManager::instance.get()) game->OnRestartLevel();
}

void SettingsHolder::OnSettingsButtonPressed() {
  if (AudioManagerMain* audio = Audio()) audio->Play("pop");
  // Closing with the settings button hides the panel at once; the fade belongs to CloseSettings.
  if (isOpen) {
    isOpen = false;
    if (buttonsHolder) buttonsHolder->SetActive(false);
  } else {
    isOpen = true;
    if (buttonsHolder) buttonsHolder->SetActive(true);
    if (cv) {
      // CloseSettings turns both of these off, and without restoring them a reopened panel would
      // take no presses.
      cv->interactable = true;
      cv->blocksRaycasts = true;
    }
  }
}

void SettingsHolder::CloseSettings() {
  // A second call while the panel is already closing does nothing, so the sound, vibration and
  // fade are not repeated.
  if (!isOpen) return;
  engine().app().haptics().Vibrate(kCloseVibrationMs);
  isOpen = false;
  if (AudioManagerMain* audio = Audio()) audio->Play("pop");
  // Without a canvas group there is nothing to fade, so the buttons are hidden straight away.
  if (!cv) {
    if (buttonsHolder) buttonsHolder->SetActive(false);
    return;
  }
  cv->interactable = false;
  // The backdrop fading out lets presses through to the screen it uncovers.
  cv->blocksRaycasts = false;
  // The callback keeps its own reference instead of this component, and checks it again when the
  // fade ends, as the holder may be gone by then.
  Ref<GameObject> holder = buttonsHolder;
  DOFade(engine(), *cv, 0, kCloseFadeSeconds).OnComplete([holder] {
    if (holder) holder->SetActive(false);
  });
}

void SettingsHolder::Update() {
  if (isOpen && engine().input().BackPressed()) CloseSettings();
}

void WaitExitPanel::Update() {
  if (!engine().input().BackPressed()) return;
  panelOpen = !panelOpen;
  if (exitPanel) exitPanel->SetActive(panelOpen);
}

void WaitExitPanel::OnExitButtonPressed() { engine().app().Quit(); }

void WaitExitPanel::OnStayButtonPressed() {
  engine().app().haptics().Vibrate(kStayVibrationMs);
  if (exitPanel) exitPanel->SetActive(false);
  // Kept in step with the panel. Left true, the next back press would flip it to false and the
  // question would not appear.
  panelOpen = false;
}

void Rateus_Button::OnButtonPressed() {
  engine().app().haptics().Vibrate(kRateVibrationMs);
  engine().app().OpenURL(androidUrl);
}

void PrizeUIObject::OnEnable() {
  // FadeAway hides the button, so a card shown again needs it back.
  if (closeButton) closeButton->SetActive(true);
}

void PrizeUIObject::OnCloseRewardButtonPressed() {
  // Stops further presses on the card before the fade starts, so that a second routine is not
  // begun over the first.
  if (winPrize) winPrize->interactable = false;
  StartRoutine(FadeAway());
}

Routine PrizeUIObject::FadeAway() {
  if (closeButton) closeButton->SetActive(false);
  float elapsed = 0;
  while (elapsed < kPrizeFadeSeconds) {
    elapsed += engine().time().deltaTime;
    // Alpha falls in a straight line: 0.3 seconds into the 0.75 it is 0.6. The clamp makes the
    // last step, which usually overshoots, end on exactly 0. The card is checked on each pass
    // because it can go away between frames.
    if (winPrize) winPrize->alpha = 1 - Clamp01(elapsed / kPrizeFadeSeconds);
    co_await NextFrame();
  }
  if (winPrize) winPrize->gameObject().SetActive(false);
}

}  // namespace lb
