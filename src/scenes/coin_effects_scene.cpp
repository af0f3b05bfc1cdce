#include "scenes/coin_effects_scene.h"

#include "effects/coin_effects.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefab.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/scene_helpers.h"

namespace lb {

namespace {

constexpr std::string_view kCoinSprite = "Icon.Coin";
const Vector2 kCoinSize{90, 90};
constexpr int kCoins = 12;
// A coin lives the flight and the spawning time from its birth, and scatters before it
// flies: spawning for longer than the scatter keeps each coin until it lands on the counter.
// The last coin lands about 2.6 s after the press, as the win panel starts its fade.
constexpr float kSpawnSeconds = 1.1f;
constexpr float kFlightSeconds = 0.6f;
static_assert(kSpawnSeconds >= kCoinScatterSeconds + 0.1f, "coins would vanish before they land");
constexpr float kScatter = 140;  // canvas units either way
constexpr float kArc = 260;      // canvas units above the straight flight
constexpr float kSpin = 180;     // degrees per second

}  // namespace

GameObject* BuildCoinBurst(Engine& engine, const GameContent& content, GameObject& parent, RectTransform& from,
                           RectTransform& to) {
  RectTransform* rect = scene::UiChild(engine, "CollectCoins", &parent, {0.5f, 0.5f}, {0, 0}, {0, 0});
  rect->Stretch();
  // The coins fly in a layer beside the spawner: the spawner hides its own object when its
  // time is up, and the last coins may still be landing then.
  RectTransform* layer = scene::UiChild(engine, "CollectCoinsLayer", &parent, {0.5f, 0.5f}, {0, 0}, {0, 0});
  layer->Stretch();
  auto* spawner = rect->gameObject().AddComponent<CoinsCollectSpawner>();
  spawner->pointStart = from;
  spawner->pointEnd = to;
  spawner->parent = layer->transform();
  spawner->numberOfCoins = kCoins;
  spawner->TimeSpwaning = kSpawnSeconds;
  spawner->TimeFlying = kFlightSeconds;
  spawner->SpawnDistance = kScatter;
  spawner->JumpPower = kArc;
  spawner->RandSpeed = true;
  spawner->speedOfCoinRotation = kSpin;
  const SpriteRef sprite = content.FindSprite(kCoinSprite);
  spawner->coin = MakePrefab("Coin", [sprite](GameObject& root) {
    root.AddComponent<RectTransform>()->sizeDelta = kCoinSize;
    auto* image = root.AddComponent<Image>();
    image->sprite = sprite;
    image->preserveAspect = true;
    image->raycastTarget = false;
    root.AddComponent<Spawner>();
    root.AddComponent<DestroyMeAfter>();
  });
  rect->gameObject().SetActive(false);
  return &rect->gameObject();
}

}  // namespace lb
