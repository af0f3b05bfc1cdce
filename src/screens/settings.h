#pragma once
// The settings panel with its switches (sound effects, music, vibration, colour names), the
// smooth-edges row (multisample anti-aliasing in the window), the exit
// question on the back key, the rating button and a small closable reward card. The
// switches are stored at once on every toggle and re-applied at each scene load by
// RefreshData; the store is the only state that lasts.

#include <string>

#include "core/store_keys.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class CanvasGroup;
class GameObject;
class Image;
class Text;

class SettingsHolder : public Component {
 public:
  Ref<GameObject> buttonsHolder;
  bool isOpen = false;
  Ref<CanvasGroup> cv;
  Ref<Image> volumeStateImage;
  SpriteRef volumeOnS, volumeOffS;
  bool isVolumeOff = false;
  Ref<Image> musicStateImage;
  SpriteRef musicOnS, musicOffS;
  bool ismusicOff = false;
  Ref<Image> vibrateStateImage;
  SpriteRef vibrationOnS, vibrationOffS;
  bool isVibrateOff = false;
  std::string volumeIdMuted{store_keys::kSoundOff};
  std::string musicIDMuted{store_keys::kMusicOff};
  std::string vibrateIdMuted{store_keys::kVibrationOff};
  // The smooth-edges row: a switch whose label reads on or off. Stored like the others (1 is
  // off), applied by RefreshData and at once on a press; a headless run keeps it unused.
  Ref<Text> antiAliasStateText;
  std::string antiAliasOnText = "On", antiAliasOffText = "Off";
  bool isAntiAliasOff = false;
  std::string antiAliasIdOff{store_keys::kAntiAliasOff};

  // The "Colour names" switch: off by default, stored (1 = on) and applied like the others.
  // On, every cup and the order picture carry each colour's name and pattern mark.
  Ref<Text> colourNamesStateText;  // "On" or "Off"
  bool colourNamesOn = false;
  std::string colourNamesId{store_keys::kColourNamesOn};

  // Applies the stored switches; switches stored as on are left alone.
  void RefreshData();
  void OnSettingsButtonPressed();
  void CloseSettings();
  void OnSFXSoundButtonPressed();
  void OnMusicButtonPressed();
  void OnVibrateButtonPressed();
  void OnAntiAliasButtonPressed();
  void OnReloadButtonPressed();
  void OnColourNamesButtonPressed();

 private:
  void Update() override;
  void SetIcon(const Ref<Image>& image, const SpriteRef& sprite);
  void ShowAntiAlias();
  void Store(const std::string& key, int value);
  // Shows or hides the names and marks on the cups and the order picture of this scene.
  void ApplyColourNames();
};

// The exit question, toggled by the back key.
class WaitExitPanel : public Component {
 public:
  Ref<GameObject> exitPanel;
  bool panelOpen = false;

  void OnExitButtonPressed();
  void OnStayButtonPressed();

 private:
  void Update() override;
};

class Rateus_Button : public Component {
 public:
  std::string androidUrl;  // the maker's developer page in the app store (a build setting)
  std::string iosUrl;      // kept for the iOS build; nothing reads it

  void OnButtonPressed();
};

// A reward card that fades out when closed.
class PrizeUIObject : public Component {
 public:
  Ref<CanvasGroup> winPrize;
  Ref<GameObject> closeButton;

  void OnCloseRewardButtonPressed();

 private:
  void OnEnable() override;
  Routine FadeAway();
};

}  // namespace lb
