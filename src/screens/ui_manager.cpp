#include "screens/ui_manager.h"

#include "core/level_manager.h"
#include "core/store_keys.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace lb {

void UIManager::Awake() {
  if (instance) return;  // a second copy stays unregistered
  instance = this;
}

void UIManager::UpdateCoinsText(int value) {
  currentCoinsAmount = value;
  for (const Ref<Text>& label : coinsText)
    if (label) label->text = std::to_string(value);
}

void UIManager::HideFirstLevelUI() {
  for (const Ref<GameObject>& object : firstLevelHideComponents)
    if (object) object->SetActive(false);
}

void UIManager::EnablePickImagePanel() {
  if (pickImagePanel) pickImagePanel->SetActive(true);
}

void UIManager::DisablepickImagePanel() {
  if (pickImagePanel) pickImagePanel->SetActive(false);
}

void UIManager::SetTakePhotoComponenetsState(bool value) {
  for (const Ref<GameObject>& object : takePhotoComponents)
    if (object) object->SetActive(value);
}

void UIManager::ActivateNextButton() {
  if (nextButton) nextButton->SetActive(true);
}

void UIManager::OnStartButtonPressed() {
  engine().app().haptics().Vibrate(25);
  if (startGameHolder) startGameHolder->SetActive(false);
  StartRoutine(WaitStart());
  PersistentStore& store = engine().store();
  const int stored = store.GetInt(store_keys::kMission, 0);
  engine().log().Debug(".." + std::to_string(stored));
  // Written now, saved with the next save of the store, as the mission counter always was.
  if (stored <= 0) store.SetInt(store_keys::kMission, 1);
}

Routine UIManager::WaitStart() {
  if (CameraRig* rig = CameraRig::instance.get()) rig->MoveCameraToPlayPos();
  co_await Seconds(0.75f);
  if (inGameholder) inGameholder->SetActive(true);
  if (LevelManager* level = LevelManager::instance.get()) level->StartPlaying();
}

}  // namespace lb
