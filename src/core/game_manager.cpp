#include "core/game_manager.h"

#include <algorithm>

#include "core/level_manager.h"
#include "customer/order_picture.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"

namespace lb {

void BoxOfObjectsHolder::PrepareItems(const std::vector<std::int32_t>& items) {
  Engine& e = engine();
  for (size_t i = 0; i < items.size(); ++i) {
    // The data loader guarantees both indices; a hand-built box that breaks them is a
    // scene set-up fault, logged and skipped rather than read out of bounds.
    const int kind = items[i];
    if (i >= instantiatePoints.size() || kind < 0 || static_cast<size_t>(kind) >= itemsPrefabs.size() ||
        !instantiatePoints[i]) {
      e.log().Error("Box of decorations has no place for item " + std::to_string(i) + " (kind " +
                    std::to_string(kind) + ")");
      continue;
    }
    for (int copy = 0; copy < 3; ++copy) {
      GameObject* clone = e.Instantiate(itemsPrefabs[static_cast<size_t>(kind)], instantiatePoints[i].get());
      if (!clone) continue;
      Random& random = e.random();
      const float x = random.Range(-0.15f, 0.15f);
      const float y = random.Range(-0.01f, 0.01f);
      const float z = random.Range(-0.3f, 0.3f);
      Transform& t = clone->transform();
      t.SetLocalPosition(t.localPosition() + Vector3(x, y, z));
    }
  }
}

int GameManager::DayOfLevel(int level) {
  // The division is done in single precision, as the day counter always has been.
  const int day = static_cast<int>(static_cast<float>(level) / 3.0f) + 1;
  return std::max(day, 1);
}

bool GameManager::IsLastClientOfDay(int level) { return level == 2 || (level - 2) % 3 == 0; }

int GameManager::FrameRateFor(int refreshRate) { return std::max(refreshRate, 60); }

void GameManager::Awake() {
  if (instance) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  registered = true;

  PersistentStore& store = engine().store();
  currentCoinAmount = store.GetInt(coinSaveID, store_keys::kCoinsDefault);
  PayOwedLevelReward();
  currentLevel = store.GetInt(levelSaveId, store_keys::kLevelDefault);
  if (currentLevel < 1) {
    // Only an edited store holds one; the first level is the nearest one that exists.
    engine().log().Debug("Stored level below 1, playing level 1: " + std::to_string(currentLevel));
    currentLevel = 1;
  }
  const int orders = neackleasVariationData ? static_cast<int>(neackleasVariationData->neackleasVariationDatas.size()) : 0;
  currentPrefabIndex = orders > 0 ? currentLevel % orders : 0;
  currentDay = DayOfLevel(currentLevel);
  CheckIsLastClient(currentLevel);
  engine().app().SetTargetFrameRate(FrameRateFor(engine().app().refreshRate()));
}

void GameManager::Start() {
  if (!registered) return;
  if (UIManager* ui = UIManager::instance.get()) {
    ui->UpdateCoinsText(currentCoinAmount);
    ui->ChangeLevelNumber(currentLevel);
  }
  if (currentLevel <= showHintToLevel)
    if (LevelManager* level = LevelManager::instance.get()) level->showHint = true;
  if (currentLevel <= 1)
    if (UIManager* ui = UIManager::instance.get()) ui->HideFirstLevelUI();
  InstantiateGamePrefab();
}

const VariationItem& GameManager::GetVariationData() const {
  return neackleasVariationData->neackleasVariationDatas[static_cast<size_t>(currentPrefabIndex)];
}

SpriteRef GameManager::GetSelectedSprite() {
  if (!requestInGameData || requestInGameData->data.empty()) return nullptr;
  const auto& data = requestInGameData->data;
  const RequestData* chosen = &data.front();
  for (auto it = data.rbegin(); it != data.rend(); ++it)
    if (it->level <= currentDay) {
      chosen = &*it;
      break;
    }
  if (chosen->sprites.empty()) return nullptr;
  const int index = engine().random().Range(0, static_cast<int>(chosen->sprites.size()));
  return chosen->sprites[static_cast<size_t>(index)];
}

SpriteRef GameManager::GetReferenceSprite() {
  // "Match the picture!" is rated against the order, so the picture is made from the order;
  // a picture drawn from the day's authored ones could show another pendant.
  if (orderPicture && neackleasVariationData && !neackleasVariationData->neackleasVariationDatas.empty())
    if (SpriteRef made = orderPicture->Show(GetVariationData())) return made;
  return GetSelectedSprite();
}

void GameManager::InstantiateGamePrefab() {
  SpriteRef sprite = GetReferenceSprite();
  if (UIManager* ui = UIManager::instance.get()) ui->ChangeRefrenceImage(sprite);
  if (boxHolder && neackleasVariationData) boxHolder->PrepareItems(GetVariationData().mainShapesID);
}

void GameManager::AddCoinsAmount(int value) {
  AddCoinsAmountUnsaved(value);
  engine().store().Save();
}

void GameManager::AddCoinsAmountUnsaved(int value) {
  currentCoinAmount = SaturatingAdd(currentCoinAmount, value);
  engine().store().SetInt(coinSaveID, currentCoinAmount);
  if (UIManager* ui = UIManager::instance.get()) ui->UpdateCoinsText(currentCoinAmount);
}

void GameManager::LevelCompleted() { LevelCompleted(0); }

void GameManager::LevelCompleted(int reward) {
  currentLevel = SaturatingAdd(currentLevel, 1);
  owedReward = reward;
  commitDue = true;
  if (!levelCommitHeld) CommitLevel({});
}

void GameManager::ReleaseLevelCommit(const std::function<void(PersistentStore&)>& joining) {
  levelCommitHeld = false;
  if (commitDue) {
    CommitLevel(joining);
  } else if (joining) {
    joining(engine().store());
    engine().store().Save();
  }
}

void GameManager::CommitLevel(const std::function<void(PersistentStore&)>& joining) {
  PersistentStore& store = engine().store();
  if (owedReward > 0) store.SetInt(pendingRewardSaveId, owedReward);
  store.SetInt(levelSaveId, currentLevel);
  if (joiningCommit) joiningCommit(store);
  joiningCommit = nullptr;
  if (joining) joining(store);
  commitDue = false;
  owedReward = 0;
  store.Save();
}

void GameManager::OnDestroy() {
  // Whatever was to join it, the level's own progress is never left behind with the scene.
  if (registered && commitDue) CommitLevel({});
}

void GameManager::CollectLevelReward(int value) {
  // Paid before the level's held commit went out: the advance goes with the payment, and the
  // reward is no longer owed.
  if (commitDue) {
    engine().store().SetInt(levelSaveId, currentLevel);
    commitDue = false;
    owedReward = 0;
  }
  AddCoinsAmountUnsaved(value);
  engine().store().DeleteKey(pendingRewardSaveId);
  engine().store().Save();
}

void GameManager::PayOwedLevelReward() {
  PersistentStore& store = engine().store();
  if (!store.HasKey(pendingRewardSaveId)) return;
  // A value of another type, or below zero, comes only from an edited store: nothing owed.
  const int owed = std::max(store.GetInt(pendingRewardSaveId, 0), 0);
  currentCoinAmount = SaturatingAdd(currentCoinAmount, owed);
  store.SetInt(coinSaveID, currentCoinAmount);
  store.DeleteKey(pendingRewardSaveId);
  store.Save();
  if (owed > 0) engine().log().Debug("Level reward paid at start: " + std::to_string(owed));
}

void GameManager::OnRestartLevel() { engine().LoadScene(1); }

void GameManager::CheckIsLastClient(int value) {
  if (IsLastClientOfDay(value)) isLastClientOfDay = true;
}

void SplashScene::Start() {
  StartRoutine(ShowThenLoad());
  StartRoutine(ReadyCaptures());
}

Routine SplashScene::ReadyCaptures() {
  // Once the first frame is on screen, so the start is not held up by it.
  co_await NextFrame();
  co_await EndOfFrame();
  ScreenCapture::Prepare(engine());
}

Routine SplashScene::ShowThenLoad() {
  if (versionNumber) versionNumber->text = "v" + engine().app().version();
  co_await Seconds(showSeconds);
  StartRoutine(LoadGameScene());
}

Routine SplashScene::LoadGameScene() {
  engine().DontDestroyOnLoad(&gameObject());
  std::shared_ptr<AsyncOperation> loading = engine().LoadSceneAsync(1);
  while (!loading->isDone) co_await NextFrame();
  // Resumed first in the game scene's first frame, after its Start and Update and before its
  // render: each wait keeps the splash over one more of its frames.
  for (int frame = 0; frame < coverFrames; ++frame) co_await NextFrame();
  engine().Destroy(&gameObject());
}

}  // namespace lb
