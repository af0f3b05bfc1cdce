#pragma once
// The game scene's state holder and the splash scene.
//
// GameManager reads the coin balance and the level number from the store each time the
// game scene loads, derives the day, whether this is the day's last customer and which
// order the customer brings, sets the frame rate, and before the first frame fills the
// HUD, switches hints on for the first levels, and lays out the box of decorations. It
// owns the two writes on that state: adding coins and advancing the level.
//
// A finished level's coins are owed from the finale (stored with the level's advance) until
// the win panel pays them; a load that finds them still owed (the game ended in between)
// pays them first, the normal amount, and says so in one line.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/level_data.h"
#include "core/store_keys.h"
#include "platform/component.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace lb {

class OrderPicture;
class PersistentStore;
class Text;
class Transform;

// The box the player takes decorations from.
class BoxOfObjectsHolder : public Component {
 public:
  std::vector<Ref<Transform>> instantiatePoints;  // one per compartment
  std::vector<PrefabRef> itemsPrefabs;            // indexed by an order's mainShapesID

  // Lays out each listed decoration kind in its compartment as three scattered copies.
  void PrepareItems(const std::vector<std::int32_t>& items);
};

class GameManager : public Component {
 public:
  static inline Ref<GameManager> instance;

  std::shared_ptr<const NeackleasVariationData> neackleasVariationData;
  std::shared_ptr<const RequestInGameData> requestInGameData;
  Ref<BoxOfObjectsHolder> boxHolder;
  // Makes the HUD's picture from the current order. Without one the HUD shows an authored
  // picture of the day (GetSelectedSprite).
  Ref<OrderPicture> orderPicture;
  int showHintToLevel = 3;

  int currentCoinAmount = 0;
  int currentLevel = 1;
  int currentPrefabIndex = 0;
  std::string coinSaveID{store_keys::kCoins};
  std::string levelSaveId{store_keys::kLevel};
  std::string pendingRewardSaveId{store_keys::kPendingReward};
  int currentDay = 1;
  bool isLastClientOfDay = false;

  const VariationItem& GetVariationData() const;
  // An authored picture for the current day: one of the last entry unlocked by today.
  SpriteRef GetSelectedSprite();
  // The HUD's reference picture: the current order's own, or an authored one without an
  // order picture in the scene.
  SpriteRef GetReferenceSprite();
  void InstantiateGamePrefab();
  // value may be negative (spending); no lower bound is applied here. The balance stops at
  // the ends of the int range rather than wrapping round.
  void AddCoinsAmount(int value);
  // The same change of balance (stored key and HUD) without the save: for a caller that
  // writes what the coins pay for and then saves once, so both reach the disk together.
  void AddCoinsAmountUnsaved(int value);
  // Advances and saves the level number (held at the int range's top); the running level
  // is not reloaded.
  void LevelCompleted();
  // The same for a level whose win panel will pay reward coins: the reward is stored as owed
  // in the commit that advances the level, so a game that ends before the payment finds it
  // at the next start (see Awake) instead of losing it.
  void LevelCompleted(int reward);
  // The win panel's payment: adds value coins and clears what the level owed, in one commit.
  void CollectLevelReward(int value);
  // The level's commit can wait for what must join it (the gallery's piece, once its picture
  // is on disk): while held, LevelCompleted advances the level in memory only, and
  // ReleaseLevelCommit writes the advance, the owed reward and what `joining` writes in one
  // commit. A scene that goes while the commit is held commits the level without them.
  void HoldLevelCommit() { levelCommitHeld = true; }
  void ReleaseLevelCommit(const std::function<void(PersistentStore&)>& joining);
  // What is ready before the level completes joins its commit without holding it.
  void JoinLevelCommit(std::function<void(PersistentStore&)> joining) { joiningCommit = std::move(joining); }
  bool levelCommitDue() const { return commitDue; }
  void OnRestartLevel();
  void CheckIsLastClient(int value);

  int GetCurrentLevel() const { return currentLevel; }
  int GetCurrentDay() const { return currentDay; }
  int GetCoinsAmount() const { return currentCoinAmount; }
  bool CheckIslastClient() const { return isLastClientOfDay; }

  // The day a level belongs to (day 1 has levels 1 and 2, later days three each).
  static int DayOfLevel(int level);
  static bool IsLastClientOfDay(int level);
  // A 30 Hz or 50 Hz display still runs at 60; faster displays run at their own rate.
  static int FrameRateFor(int refreshRate);

 private:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Pays what a finished level still owed when the last game ended, in one commit.
  void PayOwedLevelReward();
  void CommitLevel(const std::function<void(PersistentStore&)>& joining);
  bool registered = false;
  bool levelCommitHeld = false;
  bool commitDue = false;  // the level advanced in memory, not yet in the store
  int owedReward = 0;
  std::function<void(PersistentStore&)> joiningCommit;
};

// Scene 0: shows the version, then loads the game scene. Its object survives that load and
// lies over the game scene's first frames, which start every component and draw everything
// for the first time (the GPU's first uploads and program builds), so that slow work shows
// as a moment more of the splash rather than as a hitch of the start screen; then it goes.
class SplashScene : public Component {
 public:
  Ref<Text> versionNumber;
  float showSeconds = 0.75f;
  int coverFrames = 2;  // of the game scene, drawn under the splash

 private:
  void Start() override;
  Routine ShowThenLoad();
  Routine LoadGameScene();
  // The first share or photo would otherwise stop its frame for the screen capture's
  // one-time set-up (tens of milliseconds on a software renderer); the splash takes it.
  Routine ReadyCaptures();
};

}  // namespace lb
