#pragma once
// The game scene's screen-space UI: the start screen, the in-level HUD (coin counter, day
// counter with the day's customers, step markers, next button, progress tracker, photo
// choice), and the hooks of the end-of-level screens. The steps, the sequencer and the
// economy never touch the widgets themselves; they call the operations below.

#include <map>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class Button;
class Canvas;
class GameObject;
class Image;
class RectTransform;
class RefrenceImage;
class SettingsHolder;
class Text;
class Transform;
class WinPanel;

class UIManager : public Component {
 public:
  static inline Ref<UIManager> instance;

  std::vector<Ref<Text>> coinsText;  // every label showing the coin count
  Ref<GameObject> startGameHolder;   // the start screen
  Ref<GameObject> inGameholder;      // the in-level HUD shown when play begins
  std::vector<Ref<Image>> customerImages;  // the day's customers, left to right; three
  SpriteRef completeCustomerSprite;
  Ref<Text> dayCountText;
  std::vector<Ref<GameObject>> firstLevelHideComponents;
  std::vector<Ref<GameObject>> takePhotoComponents;
  Ref<SettingsHolder> settingsHolder;
  Ref<RefrenceImage> refrenceImage;
  Ref<GameObject> inGameHolder;  // hidden when the win panel shows (not inGameholder)
  Ref<GameObject> secondHandHolder;
  PrefabRef lockDayPrefab;
  PrefabRef newLabelPrefab;
  Ref<Canvas> canvas;
  Ref<Image> sliderImage;
  std::vector<Ref<Image>> stateImages;  // the five step markers
  SpriteRef inStateSprite;
  SpriteRef completedSprite;
  Ref<Image> counterFillImage;
  Ref<Text> remainProgressText;  // its parent is the progress tracker group
  Ref<GameObject> nextButton;
  Ref<Image> fadeImage;
  Ref<GameObject> matchText;
  Ref<RectTransform> refrenceImageTransform;
  Ref<GameObject> screenShareEndPanel;
  Ref<GameObject> levelSelectionHolder;
  Ref<Transform> noAdText;
  Ref<GameObject> pickImagePanel;
  // The buttons that restart the level (the restart arrow, the settings' reload): greyed
  // out once the level is complete.
  std::vector<Ref<Button>> restartButtons;
  int currentCoinsAmount = 0;
  std::map<std::string, std::string> parameters;  // analytics parameters of this load

  void UpdateCoinsText(int value);
  void AnimateCoinBar(int current, int target, float time);
  // Counts the labels from current to target over time seconds; the balance itself is
  // left to UpdateCoinsText.
  Routine AnimateCoins(int current, int target, float time);
  void ChangeLevelNumber(int value);
  void HideFirstLevelUI();
  void ChangeRefrenceImage(const SpriteRef& value);
  void ChangeProgressState(int value);
  void SetProgessTrackerActive(bool state);
  void SetProgressTrackValues(int remainCount, float fillValue);
  // Fills the tracker's bar and shows the fill as a whole percentage (0 to 100) in its count.
  void SetProressFillValue(float fillValue);
  void SetProgressValue(float value);
  void ActivateNextButton();
  void ActivateNextButton(const Vector2& newPos);
  void ChangeNextButtonPos(const Vector2& newPos);
  void ShowSecondHandHolder(const Vector2& newPos);
  void EnablePickImagePanel();
  void DisablepickImagePanel();
  void SetTakePhotoComponenetsState(bool value);
  void ShowNoAdAvailbeText();

  // Level start and completion. The start button: hides the start screen, moves the camera
  // to the play position and begins the level 0.75 s later.
  void OnStartButtonPressed();
  // Reloads the level as it was (the stored level number is unchanged). Not once the level
  // is complete: its number has advanced, so a reload would skip the reward.
  void OnRestartButtonPressed();
  bool RestartAllowed() const { return !levelComplete; }
  // The pick-image panel's buttons: the photo comes from the camera or the gallery, or the
  // level finishes without one.
  void PickImageButtonPressedCamera();
  void PickImageButtonPressedGallery();
  void OnSkipAddingImagePressed();
  // Opens the privacy-policy page (a build setting) in the browser.
  void PrivacyPolicy();
  std::string privacyPolicyUrl;
  // The level is done, rated progressValue percent: the last step is marked, the level
  // number advances (saved at once), "win" plays, the mission events go out, and 1.5 s
  // later (after a finale: once the finished necklace has also been seen whole on its
  // stand for 1.5 s) the win panel takes over the screen and receives the rating a frame
  // after.
  void LevelCompleted(float progressValue);
  float completedPercent = -1;  // the rating LevelCompleted was given, -1 before
  bool levelComplete = false;   // LevelCompleted has run in this load
  int currentCustomerIndex = -1;  // this level's customer among customerImages, once known
  Ref<WinPanel> winPanel;
  // A level-selection button opens its holder; the end screen shows on demand.
  void OnLevelSelectionButtonPressed();
  void ShowEndScreenShare();
  // Fades to black over half a second (FadeIN) or back from it (FadeOut), on fadeImage.
  void FadeINCall();
  Routine FadeIN();
  Routine FadeOut();
  // The way to the next customer: fade to black, then reload the game scene (the level
  // number was advanced at completion). LoadNextLevel starts the sequence on this manager.
  void LoadNextLevel();
  Routine LoadNextLevelRotine();
  // The daily rewards tell the HUD when a reward is ready and after a claim; the HUD shows
  // nothing for either.
  void ShowDailyRewardReady() {}
  void DailyRewardNotReady() {}

 private:
  void Awake() override;
  void Start() override;
  Routine WaitStart();
  Routine LevelCompletedWait(float progressValue);
  bool NecklaceStillToBeSeen() const;
  void AddMissionParameter(int mission);
  Routine NoAdAvailble();
  void ShowOnCoinLabels(int value);
  bool registered = false;
};

// The pick-image panel offers the camera only where the device has one (the desktop has
// none): without it the camera button is hidden and the gallery button takes the middle.
// Decided each time the panel shows.
class PickImagePanelButtons : public Component {
 public:
  Ref<RectTransform> galleryButton;
  Ref<GameObject> cameraButton;
  float galleryAnchorX = 0.3f;  // where the gallery stands beside the camera
  float aloneAnchorX = 0.5f;    // and where it stands alone

 private:
  void OnEnable() override;
};

}  // namespace lb
