#include "screens/win_panel.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/level_data.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/math.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "screens/end_screen.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/necklace_holder.h"

namespace lb {

namespace {

constexpr int kSecondStarAt = 26;
constexpr int kThirdStarAt = 66;

std::string Percent(float value) { return std::to_string(static_cast<int>(value)) + "%"; }

SelectingNeacklesHolder* NecklaceHolder() {
  LevelManager* level = LevelManager::instance.get();
  return level ? level->selectingNeacklesHolder.get() : nullptr;
}

}  // namespace

void WinPanel::Awake() {
  if (!instance) instance = this;
}

void WinPanel::PlaySound(const char* name) {
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play(name);
}

void WinPanel::SetProgreesVale(float value) {
  earnedValue = static_cast<int>(value);  // toward zero: 25.9 pays 25
  if (earnedCoinsText) earnedCoinsText->text = std::to_string(earnedValue);
  if (doubleEarnText) doubleEarnText->text = std::to_string(2 * earnedValue);
  // The stars light as the counting percentage passes them (see AnimProgressValue), so a
  // player never sees three stars over "12%".
  StartRoutine(AnimProgressValue(value));
}

void WinPanel::LightStarsUpTo(int shownPercent) {
  // Unearned stars keep the sprite the scene gave them.
  const int reached = std::min(shownPercent, earnedValue);
  starsImages[0]->sprite = completeStarSprite;
  if (reached >= kSecondStarAt) starsImages[1]->sprite = completeStarSprite;
  if (reached >= kThirdStarAt) starsImages[2]->sprite = completeStarSprite;
}

Routine WinPanel::AnimProgressValue(float value) {
  co_await NextFrame();
  float elapsed = 0;
  while (elapsed < kProgressSeconds) {
    elapsed += engine().time().deltaTime;
    const float k = std::clamp(elapsed / kProgressSeconds, 0.0f, 1.0f);
    if (progressText) progressText->text = Percent(k * value);
    if (progresssSlider) progresssSlider->fillAmount = k * value / 100;
    LightStarsUpTo(static_cast<int>(k * value));
    co_await NextFrame();
  }
  if (progressText) progressText->text = Percent(value);
  if (progresssSlider) progresssSlider->fillAmount = value / 100;
  LightStarsUpTo(earnedValue);
}

bool WinPanel::TakeReward() {
  if (rewardTaken) return false;
  rewardTaken = true;
  SwitchOffButtons(buttonsHolders.get());
  if (photoButtonHolder) photoButtonHolder->SetActive(true);
  return true;
}

void WinPanel::SwitchOffButtons(GameObject* holder) {
  if (!holder) return;
  for (Button* button : holder->GetComponentsInChildren<Button>(true)) button->interactable = false;
}

void WinPanel::OnNextLevelButtonPressed() {
  if (!TakeReward()) return;
  rewardButtonsPutAway = true;
  if (buttonsHolders) buttonsHolders->SetActive(false);
  if (collectCoins) collectCoins->SetActive(true);
  PlaySound("coin");
  StartRoutine(LoadNextLevelWait());
}

Routine WinPanel::LoadNextLevelWait() {
  if (GameManager* game = GameManager::instance.get(); game && UIManager::instance) {
    const int current = game->currentCoinAmount;
    UIManager::instance->AnimateCoinBar(current, SaturatingAdd(current, earnedValue), kCoinCountSeconds);
  }
  co_await Seconds(kPayoutDelay);
  GameManager* game = GameManager::instance.get();
  if (game) game->CollectLevelReward(earnedValue);
  // The game manager still holds the day of the level just finished: nothing recomputes
  // it before the reload.
  unlockedSprites = lockedItemsData && game ? lockedItemsData->GetSpriteForLevel(game->currentDay)
                                            : std::vector<SpriteRef>{};
  if (game && game->isLastClientOfDay && !unlockedSprites.empty()) {
    ShowUnlockItem();
    if (prizePanel) prizePanel->SetActive(true);
    PlaySound("shine");
  } else {
    ShowAdAndLoad();
  }
}

void WinPanel::OnUnlockItemButton() {
  // Only the prize panel on show moves through the prizes, and only until the fade begins.
  if (movingOn || !prizePanel || !prizePanel->activeInHierarchy() || unlockedSprites.empty()) return;
  ++currentUnlockCount;
  if (currentUnlockCount >= static_cast<int>(unlockedSprites.size())) {
    ShowAdAndLoad();
    return;
  }
  ShowUnlockItem();
  PlaySound("shine");
}

void WinPanel::ShowUnlockItem() {
  if (unlockItem) engine().Destroy(unlockItem.get());
  GameObject* item = engine().Instantiate(prizePrefab, prizesContent.get());
  unlockItem = item;
  const SpriteRef& prize = unlockedSprites[static_cast<size_t>(currentUnlockCount)];
  item->transform().GetChild(0)->gameObject().GetComponent<Image>()->sprite = prize;
  item->SetActive(true);
  // What the player was shown, for a bot's report.
  engine().log().Debug("Prize shown: " + (prize ? prize->name : std::string("(none)")));
}

void WinPanel::OnDoubleCoinsButtonPressed() {
  if (!TakeReward()) return;
  PlaySound("coin");
  if (ScreenShareEndPanel* endScreen = ScreenShareEndPanel::ins.get()) endScreen->OnNextLevelButtonPressed();
  StartRoutine(LoadNextLevelWait1());
}

Routine WinPanel::LoadNextLevelWait1() {
  co_await Seconds(kPayoutDelay);
  if (GameManager* game = GameManager::instance.get()) game->CollectLevelReward(2 * earnedValue);
  ShowAdAndLoad();
}

void WinPanel::ShowAdAndLoad() {
  if (movingOn) return;
  if (EndScreenOpen()) {
    loadAfterEndScreen = true;
    return;
  }
  movingOn = true;
  SwitchOffButtons(prizePanel.get());
  if (UIManager* ui = UIManager::instance.get()) ui->LoadNextLevel();
}

bool WinPanel::EndScreenOpen() {
  const ScreenShareEndPanel* endScreen = ScreenShareEndPanel::OfScene();
  return endScreen && endScreen->IsOpen();
}

void WinPanel::OnPhotoButtonPressed() {
  if (!rewardTaken || movingOn) return;
  if (ScreenShareEndPanel* endScreen = ScreenShareEndPanel::OfScene()) endScreen->OpenForFinishedPiece();
}

void WinPanel::OnEndScreenClosed() {
  if (!loadAfterEndScreen) return;
  loadAfterEndScreen = false;
  ShowAdAndLoad();
}

void WinPanel::OnShareScreen() { StartRoutine(TakeScreenshotAndShare()); }

Routine WinPanel::TakeScreenshotAndShare() {
  for (const Ref<GameObject>& item : shareHideItems)
    if (item) item->SetActive(false);
  if (shareItemHolder) shareItemHolder->SetLocalScale(Vector3(kShareScale));
  if (SelectingNeacklesHolder* holder = NecklaceHolder()) holder->DisableRotation();

  // The frame after next is the first drawn without the hidden items; read it once drawn.
  co_await NextFrame();
  co_await EndOfFrame();

  Engine& host = engine();
  Texture picture;
  ShareSheet* sheet = ShareSheet::Of(host);
  if (!ScreenCapture::Read(host, picture)) {
    host.log().Debug("Share: no screen capture on this platform");
  } else if (!sheet) {
    host.log().Debug("Share: no share sheet on this platform");
  } else {
    const std::filesystem::path file = sheet->cacheFolder() / kShareFileName;
    const std::vector<std::uint8_t> png = EncodePng(picture);
    picture = Texture();  // the capture is not needed past the encoding
    if (WriteBytesAtomically(file, png, host.log())) {
      Ref<WinPanel> self(*this);
      sheet->Share({file, kShareSubject, kShareText + shareLink},
                   [self](ShareResult result, const std::string& target) {
                     if (self)
                       self->engine().log().Debug(std::string("Share result: ") + ShareResultName(result) +
                                                  ", selected app: " + target);
                   });
    }
  }

  // Back to the panel as it was, without waiting for the sheet; the reward buttons that the
  // normal reward put away stay away.
  for (const Ref<GameObject>& item : shareHideItems)
    if (item && !(rewardButtonsPutAway && item == buttonsHolders) && !(!rewardTaken && item == photoButtonHolder))
      item->SetActive(true);
  if (shareItemHolder) shareItemHolder->SetLocalScale(Vector3(1.0f));
  if (SelectingNeacklesHolder* holder = NecklaceHolder()) holder->EnableRotation();
}

}  // namespace lb
