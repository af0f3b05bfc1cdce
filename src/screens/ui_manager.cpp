#include "screens/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "core/level_manager.h"
#include "core/store_keys.h"
#include "customer/reference_image.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/native_gallery.h"
#include "platform/ui.h"
#include "screens/settings.h"
#include "screens/win_panel.h"
#include "services/audio_manager.h"
#include "steps/photo_step.h"

namespace lb {

namespace {
constexpr int kProgressVibrationMs = 25;
constexpr int kMarkerCount = 5;
constexpr float kNoAdUnfoldSeconds = 0.3f;
constexpr float kNoAdShowSeconds = 0.5f;
constexpr float kStartWaitSeconds = 0.75f;
constexpr float kWinPanelDelaySeconds = 1.5f;
// The longest the panel waits on top of that for the finished necklace to be seen whole:
// a necklace that never comes into view must not keep the player from the rewards.
constexpr float kNecklaceWaitLimitSeconds = 5;
constexpr float kReferenceDropOnWin = -100;  // the reference picture makes room for the panel
constexpr float kFadeSeconds = 0.5f;

void SetSprite(const Ref<Image>& image, const SpriteRef& sprite) {
  if (image) image->sprite = sprite;
}

// The rating as the win panel takes it: a percentage, a rating that is not a number as none.
float PanelPercent(float progressValue) {
  return std::isnan(progressValue) ? 0.0f : std::clamp(progressValue, 0.0f, 100.0f);
}
}  // namespace

void UIManager::Awake() {
  if (instance) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  registered = true;
}

void UIManager::Start() {
  if (!registered) return;
  parameters.clear();
  if (settingsHolder) settingsHolder->RefreshData();
}

void UIManager::ShowOnCoinLabels(int value) {
  const std::string text = std::to_string(value);
  for (const Ref<Text>& label : coinsText)
    if (label) label->text = text;
}

void UIManager::UpdateCoinsText(int value) {
  currentCoinsAmount = value;
  ShowOnCoinLabels(value);
}

void UIManager::AnimateCoinBar(int current, int target, float time) { StartRoutine(AnimateCoins(current, target, time)); }

Routine UIManager::AnimateCoins(int current, int target, float time) {
  float elapsed = 0;
  while (elapsed < time) {
    elapsed += engine().time().deltaTime;
    const float t = Clamp01(elapsed / time);
    // In double, every int and every difference of two is exact, so a balance near either end
    // of the range counts between its ends instead of rounding past them.
    const double shown = static_cast<double>(current) + (static_cast<double>(target) - current) * t;
    ShowOnCoinLabels(static_cast<int>(shown));
    co_await NextFrame();
  }
}

void UIManager::ChangeLevelNumber(int value) {
  auto serve = [this](int count) {
    for (int i = 0; i < count && i < static_cast<int>(customerImages.size()); ++i)
      SetSprite(customerImages[static_cast<size_t>(i)], completeCustomerSprite);
  };
  auto showDay = [this](int day) {
    if (dayCountText) dayCountText->text = "Day " + std::to_string(day);
  };
  if (value <= 2) {
    // Levels below 1 never reach here from the game; they read as the first day too.
    showDay(1);
    serve(value - 1);
    currentCustomerIndex = std::max(0, value - 1);
    if (customerImages.size() > 2 && customerImages[2]) customerImages[2]->gameObject().SetActive(false);
  } else if (value == 3) {
    showDay(2);
    currentCustomerIndex = 0;
  } else {
    const int q = (value - 3) / 3;
    showDay(q + 2);
    serve((value - 3) - 3 * q);
    currentCustomerIndex = (value - 3) - 3 * q;
  }
}

void UIManager::HideFirstLevelUI() {
  for (const Ref<GameObject>& object : firstLevelHideComponents)
    if (object) object->SetActive(false);
}

void UIManager::ChangeRefrenceImage(const SpriteRef& value) {
  if (refrenceImage && refrenceImage->refImage) refrenceImage->refImage->sprite = value;
}

void UIManager::ChangeProgressState(int value) {
  engine().app().haptics().Vibrate(kProgressVibrationMs);
  // Five markers are a scene requirement; a shorter list is skipped rather than overrun.
  auto marker = [this](int index) -> Ref<Image> {
    return index < static_cast<int>(stateImages.size()) ? stateImages[static_cast<size_t>(index)] : Ref<Image>();
  };
  if (value == 0) {
    SetSprite(marker(0), inStateSprite);
  } else if (value >= 1 && value < kMarkerCount) {
    SetSprite(marker(value - 1), completedSprite);
    SetSprite(marker(value), inStateSprite);
  } else if (value == kMarkerCount) {
    SetSprite(marker(kMarkerCount - 1), completedSprite);
  }
}

void UIManager::SetProgessTrackerActive(bool state) {
  if (remainProgressText && remainProgressText->transform().parent())
    remainProgressText->transform().parent()->gameObject().SetActive(state);
}

void UIManager::SetProgressTrackValues(int remainCount, float fillValue) {
  if (remainProgressText) remainProgressText->text = std::to_string(std::max(remainCount, 0));
  if (counterFillImage) counterFillImage->fillAmount = fillValue;
}

void UIManager::SetProressFillValue(float fillValue) {
  if (counterFillImage) counterFillImage->fillAmount = fillValue;
  // The count over the bar says the same in whole percent; the curing's fill runs on past
  // full while the lamp stays on, the count stops at 100.
  if (remainProgressText) {
    const float shown = std::isnan(fillValue) ? 0.0f : std::clamp(fillValue, 0.0f, 1.0f);
    remainProgressText->text = std::to_string(static_cast<int>(shown * 100)) + "%";
  }
}

void UIManager::SetProgressValue(float value) {
  if (sliderImage) sliderImage->fillAmount = value;
}

void UIManager::ActivateNextButton() {
  if (nextButton) nextButton->SetActive(true);
}

void UIManager::ActivateNextButton(const Vector2& newPos) { ChangeNextButtonPos(newPos); }

void UIManager::ChangeNextButtonPos(const Vector2& newPos) {
  if (!nextButton) return;
  nextButton->SetActive(true);
  if (auto* rect = nextButton->GetComponent<RectTransform>()) rect->anchoredPosition = newPos;
}

void UIManager::ShowSecondHandHolder(const Vector2& newPos) {
  if (!secondHandHolder) return;
  secondHandHolder->SetActive(true);
  if (auto* rect = secondHandHolder->GetComponent<RectTransform>()) rect->anchoredPosition = newPos;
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

void UIManager::ShowNoAdAvailbeText() { StartRoutine(NoAdAvailble()); }

Routine UIManager::NoAdAvailble() {
  if (!noAdText) co_return;
  Ref<Transform> notice = noAdText;
  notice->gameObject().SetActive(true);
  float elapsed = 0;
  while (elapsed < kNoAdUnfoldSeconds) {
    const float t = Clamp01(elapsed / kNoAdUnfoldSeconds);
    if (notice) notice->SetLocalScale({1, t, t});
    elapsed += engine().time().deltaTime;
    co_await NextFrame();
  }
  co_await Seconds(kNoAdShowSeconds);
  if (notice) notice->gameObject().SetActive(false);
}

void UIManager::OnStartButtonPressed() {
  engine().app().haptics().Vibrate(25);
  if (startGameHolder) startGameHolder->SetActive(false);
  StartRoutine(WaitStart());
  if (!canvas) canvas = gameObject().GetComponent<Canvas>();
  PersistentStore& store = engine().store();
  const int stored = store.GetInt(store_keys::kMission, 0);
  engine().log().Debug(".." + std::to_string(stored));
  // Written now and saved with the next save of the store, as the mission counter always was.
  if (stored <= 0) store.SetInt(store_keys::kMission, 1);
  const int mission = store.GetInt(store_keys::kMission, 1);
  AddMissionParameter(mission);
  engine().log().Debug(std::to_string(mission));
  engine().app().analytics().MissionStarted(mission, parameters);
  engine().log().Debug("Analytics: mission started");
}

void UIManager::AddMissionParameter(int mission) {
  const std::string number = std::to_string(mission);
  // Each key once: a second entry under the same key would not replace the first.
  parameters.emplace("New Customer" + number, "Level : " + number);
}

Routine UIManager::WaitStart() {
  if (CameraRig* rig = CameraRig::instance.get()) rig->MoveCameraToPlayPos();
  co_await Seconds(kStartWaitSeconds);
  if (inGameholder) inGameholder->SetActive(true);
  if (LevelManager* level = LevelManager::instance.get()) level->StartPlaying();
}

void UIManager::OnRestartButtonPressed() {
  if (!RestartAllowed()) return;
  // A reload asked for outside a frame happens at once and takes this manager with it, so
  // what the event needs is taken first.
  Engine& game = engine();
  const Analytics::Parameters sent = parameters;
  if (GameManager* manager = GameManager::instance.get()) manager->OnRestartLevel();
  game.app().analytics().MissionFailed(sent);
  game.log().Debug("Analytics: mission failed");
}

void UIManager::OnLevelSelectionButtonPressed() {
  if (levelSelectionHolder) levelSelectionHolder->SetActive(true);
}

void UIManager::ShowEndScreenShare() {
  if (screenShareEndPanel) screenShareEndPanel->SetActive(true);
}

void UIManager::PickImageButtonPressedCamera() {
  if (LevelManager* level = LevelManager::instance.get(); level && level->galleryPhotoRetriver)
    level->galleryPhotoRetriver->CallPickImage(PhotoCaptureType::camera);
}

void UIManager::PickImageButtonPressedGallery() {
  if (LevelManager* level = LevelManager::instance.get(); level && level->galleryPhotoRetriver)
    level->galleryPhotoRetriver->CallPickImage(PhotoCaptureType::gallery);
}

void UIManager::OnSkipAddingImagePressed() {
  LevelManager* level = LevelManager::instance.get();
  // After a picture ended the level there is nothing to skip, and its photo stays shown.
  if (level && !level->WaitingForPhoto()) return;
  DisablepickImagePanel();
  if (level) {
    level->OnNextButtonPressed();
    level->DisablePhotoFrame();
  }
}

void UIManager::PrivacyPolicy() { engine().app().OpenURL(privacyPolicyUrl); }

void UIManager::LevelCompleted(float progressValue) {
  completedPercent = progressValue;
  levelComplete = true;
  for (const Ref<Button>& button : restartButtons)
    if (button) button->interactable = false;
  ChangeProgressState(kMarkerCount);
  // The customer just served shows as served at once: the tracker would otherwise keep
  // them waiting until the next level loads.
  if (currentCustomerIndex >= 0 && currentCustomerIndex < static_cast<int>(customerImages.size()))
    SetSprite(customerImages[static_cast<size_t>(currentCustomerIndex)], completeCustomerSprite);
  // The game manager's day and last-customer flags stay as they were until the next load,
  // so the win panel still sees the day of the level just finished. The coins the panel
  // will pay (at least: the normal reward) are owed from now, in the level's own commit.
  if (GameManager* game = GameManager::instance.get())
    game->LevelCompleted(static_cast<int>(PanelPercent(progressValue)));
  StartRoutine(LevelCompletedWait(progressValue));
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play("win");

  PersistentStore& store = engine().store();
  const int mission = store.GetInt(store_keys::kMission, 0);
  engine().log().Debug("mission = " + std::to_string(mission));
  engine().app().analytics().MissionComplete(parameters);
  engine().log().Debug("Analytics: mission complete");
  // Saved with the store's next save (the win panel's coin award), as it always was.
  const int next = SaturatingAdd(mission, 1);
  store.SetInt(store_keys::kMission, next);
  AddMissionParameter(next);
  engine().app().analytics().LevelUp(next, parameters);
  engine().log().Debug("Analytics: level up");
}

Routine UIManager::LevelCompletedWait(float progressValue) {
  co_await Seconds(kWinPanelDelaySeconds);
  // The panel covers the workshop, so after a finale it waits until the player has seen
  // the finished necklace whole on its stand for a moment: the flight and the camera's
  // glide take most of the wait above.
  float waited = 0;
  while (NecklaceStillToBeSeen()) {
    if (waited >= kNecklaceWaitLimitSeconds) {
      engine().log().Debug("The necklace was never seen whole: the win panel opens all the same");
      break;
    }
    waited += engine().time().deltaTime;
    co_await NextFrame();
  }
  if (winPanel) winPanel->gameObject().SetActive(true);
  if (CameraRig* rig = CameraRig::instance.get(); rig && rig->secondryRenderCamera)
    rig->secondryRenderCamera->gameObject().SetActive(true);
  if (LevelManager* level = LevelManager::instance.get()) level->DisableWorld();
  if (inGameHolder) inGameHolder->SetActive(false);
  co_await NextFrame();
  if (winPanel) winPanel->SetProgreesVale(PanelPercent(progressValue));
  if (matchText) matchText->SetActive(false);
  if (refrenceImageTransform) refrenceImageTransform->anchoredPosition += Vector2(0, kReferenceDropOnWin);
}

bool UIManager::NecklaceStillToBeSeen() const {
  const LevelManager* level = LevelManager::instance.get();
  return level && level->levelEnded && !level->necklaceSeen;
}

void UIManager::FadeINCall() { StartRoutine(FadeIN()); }

Routine UIManager::FadeIN() {
  if (fadeImage) fadeImage->gameObject().SetActive(true);
  float elapsed = 0;
  // The loop ends once half a second has passed, before it would set full black: the
  // image stays up just short of opaque until the reload replaces it.
  while (elapsed < kFadeSeconds) {
    if (fadeImage) fadeImage->color = Color{0, 0, 0, std::min(1.0f, elapsed / kFadeSeconds)};
    elapsed += engine().time().deltaTime;
    co_await NextFrame();
  }
}

Routine UIManager::FadeOut() {
  float elapsed = 0;
  while (elapsed < kFadeSeconds) {
    if (fadeImage) fadeImage->color = Color{0, 0, 0, 1 - std::min(1.0f, elapsed / kFadeSeconds)};
    elapsed += engine().time().deltaTime;
    co_await NextFrame();
  }
  if (fadeImage) fadeImage->gameObject().SetActive(false);
}

void UIManager::LoadNextLevel() { StartRoutine(LoadNextLevelRotine()); }

Routine UIManager::LoadNextLevelRotine() {
  co_await FadeIN();
  if (GameManager* game = GameManager::instance.get()) game->OnRestartLevel();
}

void PickImagePanelButtons::OnEnable() {
  const NativeGallery* gallery = NativeGallery::Of(engine());
  const bool camera = !gallery || gallery->DeviceHasCamera();
  if (cameraButton) cameraButton->SetActive(camera);
  if (RectTransform* rect = galleryButton.get()) {
    const float x = camera ? galleryAnchorX : aloneAnchorX;
    rect->anchorMin.x = rect->anchorMax.x = x;
  }
}

}  // namespace lb
