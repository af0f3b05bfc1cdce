#pragma once
// The game scene's screen-space UI: start screen, HUD, panels and the fade. The widgets,
// markers and animations arrive with the HUD; for now UIManager keeps what it was last
// told and switches the few objects the sequencer depends on.

#include <vector>

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class GameObject;
class Text;

class UIManager : public Component {
 public:
  static inline Ref<UIManager> instance;

  std::vector<Ref<Text>> coinsText;
  Ref<GameObject> startGameHolder;  // the start screen
  Ref<GameObject> inGameholder;     // the in-level HUD shown when play begins
  Ref<GameObject> nextButton;
  Ref<GameObject> pickImagePanel;
  std::vector<Ref<GameObject>> takePhotoComponents;
  std::vector<Ref<GameObject>> firstLevelHideComponents;

  int currentCoinsAmount = 0;
  int levelNumber = 0;
  int progressState = -1;   // the last step marker state asked for
  SpriteRef referenceSprite;
  float completedPercent = -1;  // what LevelCompleted received

  void UpdateCoinsText(int value);
  void ChangeLevelNumber(int value) { levelNumber = value; }
  void HideFirstLevelUI();
  void ChangeRefrenceImage(const SpriteRef& sprite) { referenceSprite = sprite; }
  void ChangeProgressState(int value) { progressState = value; }
  void EnablePickImagePanel();
  void DisablepickImagePanel();
  void SetTakePhotoComponenetsState(bool value);
  void LevelCompleted(float progressValue) { completedPercent = progressValue; }
  void ActivateNextButton();

  // The start screen's button: hides the start screen, moves the camera to the play
  // position and begins the level 0.75 s later.
  void OnStartButtonPressed();

 private:
  void Awake() override;
  Routine WaitStart();
};

}  // namespace lb
