#pragma once
// The coin bursts' scene objects: an inactive spawner whose activation sends coins from a
// rectangle to the coin counter.

namespace lb {

class Engine;
class GameObject;
class RectTransform;
struct GameContent;

// Builds "CollectCoins" under `parent`: a CoinsCollectSpawner from `from` to `to` whose coins
// (the "Icon.Coin" sprite) fly in "CollectCoinsLayer", built beside it to cover `parent`,
// which should cover the screen so they draw over the panel. Inactive: activating it plays
// one burst.
GameObject* BuildCoinBurst(Engine& engine, const GameContent& content, GameObject& parent, RectTransform& from,
                           RectTransform& to);

}  // namespace lb
