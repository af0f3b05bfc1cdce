// The coin effects: the spawner's coins appear at even intervals, scatter for a second,
// then arc to the counter while shrinking, each vibrating as it takes off; the burst ends
// by hiding its own object, and a second enable runs a second burst. The path burst's
// icons leave at even intervals along a curve from one rectangle to the other (or back),
// each gone a moment after it lands, and the callback fires as the last one leaves.

#include "effects/coin_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefab.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "screens/end_screen.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CoinEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::BuildScope scope(engine);
    GameObject* canvasObject = engine.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    canvas = canvasObject->AddComponent<RectTransform>();
    canvas->Stretch();
    from = Rectangle("From", {100, 100});
    to = Rectangle("To", {900, 1700});
    layer = Rectangle("Layer", {540, 960});
    layer->Stretch();
  }
  RectTransform* Rectangle(const char* name, Vector2 at) {
    GameObject* object = engine.CreateObject(name, &canvas->transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = Vector2(0.0f);
    rect->anchoredPosition = at;
    rect->sizeDelta = {80, 80};
    return rect;
  }
  void Seconds(double seconds) {
    const double end = engine.time().time + seconds;
    while (engine.time().time < end - 1e-6) engine.Step(kFrame);
  }
  std::vector<GameObject*> Children(const char* name) {
    std::vector<GameObject*> out;
    Transform& parent = layer->transform();
    for (int i = 0; i < parent.childCount(); ++i)
      if (parent.GetChild(i)->gameObject().name() == name) out.push_back(&parent.GetChild(i)->gameObject());
    return out;
  }

  Engine engine{EngineOptions{.echoLog = false}};
  RectTransform* canvas = nullptr;
  RectTransform* from = nullptr;
  RectTransform* to = nullptr;
  RectTransform* layer = nullptr;
};

class SpawnerTest : public CoinEffectsTest {
 protected:
  void SetUp() override {
    CoinEffectsTest::SetUp();
    Engine::BuildScope scope(engine);
    GameObject* object = engine.CreateObject("Spawner", &canvas->transform());
    spawner = object->AddComponent<CoinsCollectSpawner>();
    spawner->pointStart = from;
    spawner->pointEnd = to;
    spawner->parent = layer->transform();
    spawner->numberOfCoins = 5;
    spawner->TimeSpwaning = 1;
    spawner->TimeFlying = 0.8f;
    spawner->SpawnDistance = 60;
    spawner->JumpPower = 150;
    spawner->coin = MakePrefab("Coin", [](GameObject& root) {
      root.AddComponent<RectTransform>()->sizeDelta = {40, 40};
      root.AddComponent<Image>();
      root.AddComponent<Spawner>();
      root.AddComponent<DestroyMeAfter>();
    });
    object->SetActive(false);
  }
  CoinsCollectSpawner* spawner = nullptr;
};

TEST_F(SpawnerTest, CoinsAppearEvenlyScatterThenArcToTheEndShrinkingAndTheBurstHidesItself) {
  const double start = engine.time().time;
  const auto until = [&](double t) {
    while (engine.time().time < start + t - 1e-6) engine.Step(kFrame);
  };
  spawner->gameObject().SetActive(true);
  EXPECT_EQ(Children("Coin").size(), 1u);  // the first at once
  until(0.21);
  EXPECT_EQ(Children("Coin").size(), 2u);  // then one every 0.2 s
  until(0.81);
  ASSERT_EQ(Children("Coin").size(), 5u);

  Ref<GameObject> first(*Children("Coin").front());
  // Near the end of its second of scatter the first coin is within the square around the
  // start rectangle's centre (100, 100), and nothing has buzzed yet.
  until(0.95);
  const Vector2 scattered = CanvasPointOf(*first->GetComponent<RectTransform>());
  EXPECT_LE(std::abs(scattered.x - 100), 60.5f);
  EXPECT_LE(std::abs(scattered.y - 100), 60.5f);
  EXPECT_TRUE(engine.app().haptics().Requests().empty());
  until(1.1);
  // Each coin buzzes as it takes off, a second after it appeared.
  ASSERT_EQ(engine.app().haptics().Requests().size(), 1u);
  EXPECT_EQ(engine.app().haptics().Requests().back().milliseconds, 25);
  // Midway the arc lifts it above the straight line to the end.
  until(1.45);
  const Vector2 mid = CanvasPointOf(*first->GetComponent<RectTransform>());
  const float along = (mid.x - scattered.x) / (900 - scattered.x);
  const float lineY = scattered.y + (1700 - scattered.y) * along;
  EXPECT_GT(mid.y, lineY + 20);
  EXPECT_LT(first->transform().localScale().x, 1.0f);
  until(1.85);  // its life, the flight and the spawning time, is over
  EXPECT_FALSE(first);
  until(2.25);
  EXPECT_TRUE(spawner->gameObject().activeSelf());
  until(2.35);
  EXPECT_FALSE(spawner->gameObject().activeSelf());  // 1 + 0.8 + 0.5 s after the enable
  until(4);
  EXPECT_TRUE(Children("Coin").empty());
  EXPECT_EQ(engine.app().haptics().Requests().size(), 5u);
}

TEST_F(SpawnerTest, EnablingAgainMidBurstStartsASecondBurstThatTheFirstTimerCutsShort) {
  spawner->gameObject().SetActive(true);
  Seconds(0.5);
  spawner->gameObject().SetActive(false);  // off and on: a new burst
  spawner->gameObject().SetActive(true);
  Seconds(0.01);
  EXPECT_GE(Children("Coin").size(), 4u);  // three of the first and the second's first
  Seconds(2.4);
  EXPECT_FALSE(spawner->gameObject().activeSelf());
}

class PathBurstTest : public CoinEffectsTest {
 protected:
  UICollectableItemData Data() {
    UICollectableItemData data;
    data.from = from;
    data.to = to;
    data.parent = layer->transform();
    data.time = 1;
    data.numberOfSpawns = 4;
    return data;
  }
  Vector2 PlaceOf(GameObject* icon) { return CanvasPointOf(*icon->GetComponent<RectTransform>()); }
};

TEST_F(PathBurstTest, IconsLeaveEvenlyFollowTheCurveAndGoSoonAfterLanding) {
  int ended = 0;
  UICollectableItemData data = Data();
  data.path = {{100, 1700}};  // up the left edge first
  data.callback = [&ended] { ++ended; };
  auto burst = std::make_shared<UICollectableItem>(engine);
  burst->AnimateThis(data);
  burst.reset();  // the burst keeps itself going
  ASSERT_EQ(Children("CoinIcon").size(), 1u);
  GameObject* first = Children("CoinIcon").front();
  EXPECT_LT(glm::length(PlaceOf(first) - Vector2(100, 100)), 1.0f);
  Ref<GameObject> firstRef(*first);
  Seconds(0.26);
  EXPECT_EQ(Children("CoinIcon").size(), 2u);  // a quarter of the time apart
  // The curve bends through the left edge: early on the icon is well left of the line.
  const Vector2 early = PlaceOf(first);
  const float lineX = 100 + (900 - 100) * (early.y - 100) / (1700 - 100);
  EXPECT_LT(early.x, lineX - 50);
  EXPECT_EQ(ended, 0);
  Seconds(0.5);
  EXPECT_EQ(ended, 1);  // the last has left
  EXPECT_EQ(Children("CoinIcon").size(), 4u);
  Seconds(0.25);  // the first has landed
  EXPECT_LT(glm::length(PlaceOf(first) - Vector2(900, 1700)), 1.0f);
  Seconds(0.12);
  EXPECT_FALSE(firstRef);
  Seconds(1.5);
  EXPECT_TRUE(Children("CoinIcon").empty());
}

TEST_F(PathBurstTest, ReversedAndPathlessBurstsRunTheStraightCurveBackwards) {
  UICollectableItemData data = Data();
  data.reverse = true;
  data.numberOfSpawns = 1;
  int ended = 0;
  data.callback = [&ended] { ++ended; };
  auto burst = std::make_shared<UICollectableItem>(engine);
  burst->AnimateThis(data);
  EXPECT_EQ(ended, 1);  // one icon: the callback as it leaves
  GameObject* icon = Children("CoinIcon").front();
  EXPECT_LT(glm::length(PlaceOf(icon) - Vector2(900, 1700)), 1.0f);
  Seconds(0.4);
  const Vector2 mid = PlaceOf(icon);
  // With no points between, the curve through the two ends is the straight line.
  const float lineX = 900 + (100 - 900) * (mid.y - 1700) / (100 - 1700);
  EXPECT_NEAR(mid.x, lineX, 2.0f);
  Seconds(0.65);
  EXPECT_LT(glm::length(PlaceOf(icon) - Vector2(100, 100)), 1.0f);
}

TEST_F(PathBurstTest, TheComponentPlaysAgainOnEveryEnable) {
  GameObject* object = engine.CreateObject("Collect", &canvas->transform());
  object->SetActive(false);
  auto* collect = object->AddComponent<CollectCoins>();
  collect->coins = Data();
  collect->coins.numberOfSpawns = 2;
  object->SetActive(true);
  Seconds(0.6);
  EXPECT_EQ(Children("CoinIcon").size(), 2u);
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_EQ(Children("CoinIcon").size(), 3u);
  EXPECT_TRUE(object->activeSelf());
}

// --- The bursts of the real game ----------------------------------------------------------

struct SceneBurst {
  const char* name;
  // Plays the burst and returns its spawner.
  std::function<CoinsCollectSpawner*(testing::GameFixture&)> play;
  const char* counter;  // the coin icon the coins fly to
};

void PrintTo(const SceneBurst& burst, std::ostream* out) { *out << burst.name; }

class SceneBurstTest : public testing::GameFixture, public ::testing::WithParamInterface<SceneBurst> {
 public:
  using GameFixture::Step;
  using GameFixture::Tap;
};

CoinsCollectSpawner* SpawnerOn(const Ref<GameObject>& burst) {
  return burst ? burst->GetComponent<CoinsCollectSpawner>() : nullptr;
}

ScreenShareEndPanel& EndScreen() {
  return *UIManager::instance->screenShareEndPanel->GetComponent<ScreenShareEndPanel>();
}

const SceneBurst kSceneBursts[] = {
    {"WinPanelCollect",
     [](testing::GameFixture& f) {
       auto& test = static_cast<SceneBurstTest&>(f);
       UIManager& ui = *UIManager::instance;
       ui.startGameHolder->SetActive(false);
       ui.winPanel->gameObject().SetActive(true);
       ui.winPanel->SetProgreesVale(90);
       test.Step();
       test.Tap("CollectButton");
       return SpawnerOn(ui.winPanel->collectCoins);
     },
     "WinCoinsText/CoinIcon"},
    {"EndScreenNext",
     [](testing::GameFixture&) {
       UIManager::instance->ShowEndScreenShare();
       EndScreen().collectCoins->SetActive(true);
       return SpawnerOn(EndScreen().collectCoins);
     },
     "EndCoinsHolder/EndCoinIcon"},
    {"EndScreenShareBonus",
     [](testing::GameFixture&) {
       UIManager::instance->ShowEndScreenShare();
       EndScreen().shareBonusCoins->SetActive(true);
       return SpawnerOn(EndScreen().shareBonusCoins);
     },
     "EndCoinsHolder/EndCoinIcon"},
};

// Every coin of the burst lands on the coin counter, shrunk to nothing, before it goes.
TEST_P(SceneBurstTest, EveryCoinReachesTheCounterBeforeItGoes) {
  Launch();
  const SceneBurst& burst = GetParam();
  // The win panel reloads the scene once the coins are paid; the spawner goes with it.
  const Ref<CoinsCollectSpawner> spawner(burst.play(*this));
  ASSERT_TRUE(spawner);
  ASSERT_TRUE(spawner->parent);
  const size_t expected = static_cast<size_t>(spawner->numberOfCoins);
  GameObject* counter = engine().FindIncludingInactive(burst.counter);
  ASSERT_NE(counter, nullptr) << burst.counter;
  const Vector2 goal = CanvasPointOf(*counter->GetComponent<RectTransform>());

  struct Seen {
    Ref<GameObject> coin;
    Vector2 at{0.0f};
    float scale = 1;
  };
  std::vector<Seen> coins;
  for (int frame = 0; frame < 5 * 60; ++frame) {
    if (spawner && spawner->parent) {
      Transform& layer = *spawner->parent;
      for (int i = 0; i < layer.childCount(); ++i) {
        GameObject& coin = layer.GetChild(i)->gameObject();
        const auto known = [&coin](const Seen& seen) { return seen.coin.get() == &coin; };
        if (coin.name() == "Coin" && std::none_of(coins.begin(), coins.end(), known)) coins.push_back({coin});
      }
    }
    for (Seen& seen : coins) {
      if (!seen.coin || !seen.coin->activeInHierarchy()) continue;
      seen.at = CanvasPointOf(*seen.coin->GetComponent<RectTransform>());
      seen.scale = seen.coin->transform().localScale().x;
    }
    Step();
  }
  ASSERT_EQ(coins.size(), expected);
  int index = 0;
  for (const Seen& seen : coins) {
    SCOPED_TRACE("coin " + std::to_string(index++));
    EXPECT_FALSE(seen.coin) << "the burst is long over";
    EXPECT_LE(glm::length(seen.at - goal), 3.0f) << "last seen at " << seen.at.x << ", " << seen.at.y;
    EXPECT_LE(seen.scale, 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(Scene, SceneBurstTest, ::testing::ValuesIn(kSceneBursts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
