#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/game_fixture.h"
#include "common/held_capture.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "customer/reference_image.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

using testing::GameFixture;

struct CalendarRow {
  int level;
  int day;
  bool lastOfDay;
  bool hints;
};

class GameManagerTest : public GameFixture {
 protected:
  // A session started as the game starts, at the splash (Launch goes on to the game scene).
  void StartAtTheSplash() {
    SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    session = std::make_unique<GameSession>(options);
    session->Start();
  }
};

TEST_F(GameManagerTest, CalendarOfTheFirstNineLevels) {
  const CalendarRow rows[] = {
      {1, 1, false, true}, {2, 1, true, true},   {3, 2, false, true},  {4, 2, false, false}, {5, 2, true, false},
      {6, 3, false, false}, {7, 3, false, false}, {8, 3, true, false}, {9, 4, false, false},
  };
  for (const CalendarRow& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    SeedStore({{"levelSaveId", row.level}});
    Launch();
    GameManager* game = GameManager::instance.get();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->currentLevel, row.level);
    EXPECT_EQ(game->currentDay, row.day);
    EXPECT_EQ(game->isLastClientOfDay, row.lastOfDay);
    EXPECT_EQ(LevelManager::instance->showHint, row.hints);
    EXPECT_EQ(GameManager::DayOfLevel(row.level), row.day);
    session.reset();
  }
}

TEST_F(GameManagerTest, FirstRunStartsFromDefaults) {
  Launch();
  GameManager* game = GameManager::instance.get();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->currentCoinAmount, 0);
  EXPECT_EQ(game->currentLevel, 1);
  EXPECT_EQ(game->currentDay, 1);
  EXPECT_FALSE(game->isLastClientOfDay);
  EXPECT_TRUE(LevelManager::instance->showHint);
  // Level 1 plays order 1, not order 0, when there are several orders.
  EXPECT_EQ(game->currentPrefabIndex, 1);
  // The first level hides part of the HUD.
  EXPECT_FALSE(engine().FindIncludingInactive("DayCounter")->activeSelf());
  EXPECT_EQ(UIManager::instance->dayCountText->text, "Day 1");
  ASSERT_TRUE(UIManager::instance->refrenceImage);
  EXPECT_NE(UIManager::instance->refrenceImage->refImage->sprite, nullptr);
  // Nothing is written at creation.
  EXPECT_TRUE(engine().store().Entries().empty());
}

TEST_F(GameManagerTest, OrderIndexIsTheLevelModuloTheNumberOfOrders) {
  Launch();
  const int orders = static_cast<int>(session->data()->neackleasVariationData.neackleasVariationDatas.size());
  ASSERT_GE(orders, 6);
  session.reset();
  for (int level : {1, 2, orders - 1, orders, orders + 1, 2 * orders}) {
    SCOPED_TRACE("level " + std::to_string(level));
    SeedStore({{"levelSaveId", level}});
    Launch();
    EXPECT_EQ(GameManager::instance->currentPrefabIndex, level % orders);
    EXPECT_EQ(&GameManager::instance->GetVariationData(),
              &session->data()->neackleasVariationData.neackleasVariationDatas[static_cast<size_t>(level % orders)]);
    session.reset();
  }
}

TEST_F(GameManagerTest, ReferencePictureComesFromTheLastEntryUnlockedByTheDay) {
  Launch();
  GameManager* game = GameManager::instance.get();
  auto requests = std::make_shared<RequestInGameData>();
  auto sprite = [](const char* name) { return std::make_shared<const Sprite>(Sprite{name, nullptr}); };
  const SpriteRef a1 = sprite("a1"), a2 = sprite("a2"), b1 = sprite("b1"), c1 = sprite("c1"), c2 = sprite("c2");
  requests->data = {{1, {a1, a2}}, {3, {b1}}, {6, {c1, c2}}};
  game->requestInGameData = requests;
  const struct {
    int day;
    std::set<SpriteRef> allowed;
  } cases[] = {{0, {a1, a2}}, {1, {a1, a2}}, {2, {a1, a2}}, {3, {b1}}, {5, {b1}}, {6, {c1, c2}}, {40, {c1, c2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("day " + std::to_string(c.day));
    game->currentDay = c.day;
    std::set<SpriteRef> seen;
    for (int i = 0; i < 64; ++i) seen.insert(game->GetSelectedSprite());
    EXPECT_EQ(seen, c.allowed);  // every picture of the entry comes up, and no other
  }
}

TEST_F(GameManagerTest, SpendingCoinsStoresAndShowsTheNewBalance) {
  SeedStore({{"coinSaveId", 500}});
  Launch();
  GameManager::instance->AddCoinsAmount(-120);
  EXPECT_EQ(GameManager::instance->currentCoinAmount, 380);
  EXPECT_EQ(UIManager::instance->coinsText.front()->text, "380");
  EXPECT_EQ(StoredInt("coinSaveId", -1), 380);
  // No lower bound: callers check the balance before spending.
  GameManager::instance->AddCoinsAmount(-400);
  EXPECT_EQ(StoredInt("coinSaveId", 0), -20);
}

TEST_F(GameManagerTest, CoinsAndLevelSurviveAReloadAndAProcessRestart) {
  Launch();
  GameManager::instance->AddCoinsAmount(75);
  GameManager::instance->LevelCompleted();
  GameManager::instance->OnRestartLevel();
  Step(2);
  EXPECT_EQ(GameManager::instance->currentCoinAmount, 75);
  EXPECT_EQ(GameManager::instance->currentLevel, 2);
  session.reset();  // the process ends
  Launch();
  EXPECT_EQ(GameManager::instance->currentCoinAmount, 75);
  EXPECT_EQ(GameManager::instance->currentLevel, 2);
  EXPECT_TRUE(GameManager::instance->isLastClientOfDay);
}

TEST_F(GameManagerTest, LevelCompletedAdvancesTheStoredLevelOnly) {
  SeedStore({{"levelSaveId", 4}});
  Launch();
  GameManager* game = GameManager::instance.get();
  game->LevelCompleted();
  EXPECT_EQ(game->currentLevel, 5);
  EXPECT_EQ(StoredInt("levelSaveId", -1), 5);
  EXPECT_EQ(game->currentDay, 2);
  EXPECT_FALSE(game->isLastClientOfDay);
  EXPECT_EQ(engine().sceneLoadCount(), 1);  // nothing reloaded
}

TEST_F(GameManagerTest, RestartReloadsTheStoredLevelAndTheSingletonsReRegister) {
  SeedStore({{"levelSaveId", 4}});
  Launch();
  Ref<GameManager> first = GameManager::instance;
  Ref<LevelManager> firstLevel = LevelManager::instance;
  first->LevelCompleted();
  first->OnRestartLevel();
  Step(2);
  EXPECT_FALSE(first);  // destroyed with its scene
  ASSERT_TRUE(GameManager::instance);
  EXPECT_NE(GameManager::instance.get(), first.get());
  EXPECT_TRUE(LevelManager::instance);
  EXPECT_FALSE(firstLevel);
  EXPECT_EQ(GameManager::instance->currentLevel, 5);
}

TEST_F(GameManagerTest, ASecondGameManagerInTheSceneDestroysItself) {
  Launch();
  Ref<GameManager> registered = GameManager::instance;
  GameObject* extra = engine().CreateObject("ExtraManager");
  auto* copy = extra->AddComponent<GameManager>();
  Ref<GameManager> copyRef(copy);
  Step();
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(GameManager::instance.get(), registered.get());
}

TEST_F(GameManagerTest, FrameRateIsTheRefreshRateButAtLeastSixty) {
  for (const auto& [hz, fps] : {std::pair{30, 60}, {50, 60}, {60, 60}, {90, 90}, {120, 120}}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    Launch(1, hz);
    EXPECT_EQ(engine().app().targetFrameRate(), fps);
    session.reset();
  }
}

TEST_F(GameManagerTest, BoxHoldsThreeScatteredCopiesOfEachOrderedKind) {
  Launch();
  const VariationItem& order = GameManager::instance->GetVariationData();
  BoxOfObjectsHolder* box = GameManager::instance->boxHolder.get();
  ASSERT_NE(box, nullptr);
  for (size_t i = 0; i < box->instantiatePoints.size(); ++i) {
    const Transform& point = *box->instantiatePoints[i];
    if (i >= order.mainShapesID.size()) {
      EXPECT_EQ(point.childCount(), 0);
      continue;
    }
    ASSERT_EQ(point.childCount(), 3) << "point " << i;
    const std::string expected = box->itemsPrefabs[static_cast<size_t>(order.mainShapesID[i])]->name;
    for (int c = 0; c < 3; ++c) {
      const Transform& clone = *point.GetChild(c);
      EXPECT_EQ(clone.gameObject().name(), expected);
      const Vector3 offset = clone.localPosition();  // the templates sit at the point itself
      EXPECT_LE(std::abs(offset.x), 0.15f);
      EXPECT_LE(std::abs(offset.y), 0.01f);
      EXPECT_LE(std::abs(offset.z), 0.3f);
    }
    EXPECT_NE(point.GetChild(0)->localPosition(), point.GetChild(1)->localPosition());
  }
}

TEST_F(GameManagerTest, SplashShowsTheVersionThenLoadsTheGameSceneAsynchronously) {
  StartAtTheSplash();
  Step();
  EXPECT_EQ(engine().activeSceneIndex(), 0);
  EXPECT_EQ(engine().Find("VersionLabel")->GetComponent<Text>()->text, std::string("v") + LUSTRABEE_VERSION);
  // 0.75 s is 45 frames; the load is asked for then and carried out on a later frame.
  Step(44);
  EXPECT_EQ(engine().activeSceneIndex(), 0);
  Step(1);
  EXPECT_EQ(engine().activeSceneIndex(), 0);
  Step(2);
  EXPECT_EQ(engine().activeSceneIndex(), 1);
  EXPECT_TRUE(GameManager::instance);
}

// The splash survives the load and lies over the game scene's first two frames, on top of
// every canvas, while the game scene starts under it as ever; the third frame is the game's.
TEST_F(GameManagerTest, SplashLiesOverTheGameScenesFirstTwoFramesThenGoes) {
  StartAtTheSplash();
  for (int frame = 0; frame < 120 && engine().activeSceneIndex() != 1; ++frame) Step();
  ASSERT_EQ(engine().activeSceneIndex(), 1);
  ASSERT_TRUE(GameManager::instance);
  for (int frame = 1; frame <= 2; ++frame) {
    Step();
    SCOPED_TRACE("the game scene's frame " + std::to_string(frame));
    const GameObject* splash = engine().Find("SplashCanvas");
    ASSERT_TRUE(splash);
    const int order = splash->GetComponent<Canvas>()->sortingOrder;
    for (GameObject* root : engine().RootObjects())
      if (root != splash)
        for (const Canvas* canvas : root->GetComponentsInChildren<Canvas>(true))
          EXPECT_GT(order, canvas->sortingOrder) << canvas->gameObject().name();
    EXPECT_TRUE(engine().Find("StartButton")) << "the start screen is up under the splash";
  }
  Step();
  EXPECT_FALSE(engine().Find("SplashCanvas"));
  EXPECT_FALSE(engine().FindIncludingInactive("VersionLabel"));
  EXPECT_TRUE(engine().Find("StartButton"));
}

// The screen capture's one-time set-up is the splash's: once, after the first frame is on
// screen (not holding the start up), so no frame of the game pays it at its first share.
TEST_F(GameManagerTest, TheSplashReadiesTheScreenCaptureOnceAfterItsFirstFrame) {
  StartAtTheSplash();
  testing::HeldCapture grab(engine(), [] { return Texture(); });
  Step();
  EXPECT_EQ(grab.prepared, 0) << "the first frame is shown first";
  Step();
  EXPECT_EQ(grab.prepared, 1);
  EXPECT_EQ(engine().activeSceneIndex(), 0);
  for (int frame = 0; frame < 120 && engine().Find("SplashCanvas"); ++frame) Step();
  StepSeconds(1);
  EXPECT_EQ(grab.prepared, 1);
  EXPECT_EQ(grab.asked, 0);
}

// A store edited by hand (or left by a foreign tool), and what one finished level makes of
// it: the level that plays, what is stored and shown afterwards, and the one line that tells.
struct EditedStore {
  const char* name;
  std::vector<std::pair<std::string, int>> ints;
  std::optional<std::pair<std::string, std::string>> text;  // a key holding a string
  std::optional<std::pair<std::string, float>> real;        // a key holding a real number
  int levelPlayed;
  int coinsAfter;  // after the level's 82 coins are collected
  int levelAfter;
  int missionAfter;  // the analytics mission counter: the start makes it 1, the finish one more
  const char* logged;  // a line that must appear exactly once, or null for none
};

void PrintTo(const EditedStore& c, std::ostream* out) { *out << c.name; }

constexpr int kEarned = 82;  // the rating the finale hands over, paid in coins

const EditedStore kEditedStores[] = {
    {"LevelAtTheIntLimit", {{"levelSaveId", INT_MAX}, {"coinSaveId", 500}}, {}, {},
     INT_MAX, 500 + kEarned, INT_MAX, 2, nullptr},
    {"CoinsNearTheIntLimit", {{"levelSaveId", 4}, {"coinSaveId", INT_MAX - 10}}, {}, {},
     4, INT_MAX, 5, 2, nullptr},
    {"EverythingAtTheIntLimit",
     {{"levelSaveId", INT_MAX}, {"coinSaveId", INT_MAX}, {"mission", INT_MAX}}, {}, {},
     INT_MAX, INT_MAX, INT_MAX, INT_MAX, nullptr},
    {"LevelZero", {{"levelSaveId", 0}, {"coinSaveId", 40}}, {}, {},
     1, 40 + kEarned, 2, 2, "Stored level below 1, playing level 1: 0"},
    {"LevelAtTheIntFloor", {{"levelSaveId", INT_MIN}}, {}, {},
     1, kEarned, 2, 2, "Stored level below 1, playing level 1: -2147483648"},
    {"LevelHeldAsAString", {{"coinSaveId", 10}}, std::pair<std::string, std::string>{"levelSaveId", "12"}, {},
     1, 10 + kEarned, 2, 2, "Store entry 'levelSaveId' holds a string, not an integer; it is ignored"},
    {"CoinsHeldAsARealNumber", {{"levelSaveId", 7}}, {}, std::pair<std::string, float>{"coinSaveId", 350.5f},
     7, kEarned, 8, 2, "Store entry 'coinSaveId' holds a real number, not an integer; it is ignored"},
    {"MissionHeldAsAString", {{"levelSaveId", 3}}, std::pair<std::string, std::string>{"mission", "4"}, {},
     3, kEarned, 4, 2, "Store entry 'mission' holds a string, not an integer; it is ignored"},
    // A level's reward the last game ended owing, paid before this level's own.
    {"RewardOwedByAnEndedGame", {{"levelSaveId", 3}, {"coinSaveId", 10}, {"pendingRewardSaveId", 60}}, {}, {},
     3, 10 + 60 + kEarned, 4, 2, "Level reward paid at start: 60"},
    {"OwedRewardBelowZero", {{"coinSaveId", 10}, {"pendingRewardSaveId", -60}}, {}, {},
     1, 10 + kEarned, 2, 2, nullptr},
    {"OwedRewardHeldAsAString", {{"coinSaveId", 10}}, std::pair<std::string, std::string>{"pendingRewardSaveId", "60"}, {},
     1, 10 + kEarned, 2, 2, "Store entry 'pendingRewardSaveId' holds a string, not an integer; it is ignored"},
};

class EditedStoreTest : public GameFixture, public ::testing::WithParamInterface<EditedStore> {
 protected:
  void Seed(const EditedStore& c) {
    SeedStore(c.ints);
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(StorePath(), log);
    if (c.text) store->SetString(c.text->first, c.text->second);
    if (c.real) store->SetFloat(c.real->first, c.real->second);
    ASSERT_TRUE(store->Save());
  }

  // One level as the player finishes it: start, the finale's rating, the win panel's
  // collect button, the fade and the reload into the next customer.
  void FinishOneLevel() {
    Tap("StartButton");
    StepSeconds(1.0);
    UIManager::instance->LevelCompleted(static_cast<float>(kEarned));
    WinPanel& panel = *UIManager::instance->winPanel;
    for (int frame = 0; frame < 300 && !panel.gameObject().activeSelf(); ++frame) Step();
    Step();  // the rating reaches the panel
    const int loads = engine().sceneLoadCount();
    Tap("CollectButton");
    for (int frame = 0; frame < 600 && engine().sceneLoadCount() == loads; ++frame) Step();
    ASSERT_EQ(engine().sceneLoadCount(), loads + 1) << "the next customer's level loaded";
    Step();
  }

  int Lines(const std::string& text) {
    int count = 0;
    for (const Log::Line& line : engine().log().Lines()) count += line.text == text ? 1 : 0;
    return count;
  }

  void ExpectGameAfterTheLevel(const EditedStore& c) {
    ASSERT_TRUE(GameManager::instance);
    EXPECT_EQ(GameManager::instance->currentLevel, c.levelAfter);
    EXPECT_EQ(GameManager::instance->currentCoinAmount, c.coinsAfter);
    EXPECT_EQ(UIManager::instance->coinsText.front()->text, std::to_string(c.coinsAfter));
  }
};

TEST_P(EditedStoreTest, OneLevelPlaysAndLeavesUsableNumbers) {
  const EditedStore& c = GetParam();
  Seed(c);
  Launch();
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(GameManager::instance->currentLevel, c.levelPlayed);
  EXPECT_EQ(GameManager::instance->currentDay, GameManager::DayOfLevel(c.levelPlayed));

  FinishOneLevel();
  ExpectGameAfterTheLevel(c);
  EXPECT_EQ(StoredInt("coinSaveId", -1), c.coinsAfter);
  EXPECT_EQ(StoredInt("levelSaveId", -1), c.levelAfter);
  EXPECT_EQ(StoredInt("mission", -1), c.missionAfter);
  if (c.logged) {
    EXPECT_EQ(Lines(c.logged), 1) << c.logged;
  }

  session.reset();  // the process ends; the next one reads the disk
  Launch();
  ExpectGameAfterTheLevel(c);
  if (c.logged) {
    EXPECT_EQ(Lines(c.logged), 0) << "the level rewrote the value: " << c.logged;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, EditedStoreTest, ::testing::ValuesIn(kEditedStores),
                         [](const ::testing::TestParamInfo<EditedStore>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lb
