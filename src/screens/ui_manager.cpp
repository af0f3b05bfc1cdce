#include "screens/ui_manager.h"

#include "platform/game_object.h"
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

}  // namespace lb
