#pragma once
// Coins flying to the coin counter when coins are paid. Two self-contained effects, each
// started by activating the object that carries it; neither touches the balance (the
// payer goes through the game manager).
//   - CoinsCollectSpawner: coins cloned from a template scatter from a start point, then
//     jump one by one to an end point, spinning and shrinking; the spawner deactivates its
//     own object when the burst is over.
//   - CollectCoins: icons made on the fly follow a curve from one rectangle to another,
//     launched at even intervals; it stays active and plays again on every enable.
//
// The coins are UI elements, so every point here is in canvas units (the canvas's bottom
// left at the origin): the rectangles' centres, the scatter, the arc's height and the
// path's intermediate points. A coin or icon is placed in its parent by that point.

#include <functional>
#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class Engine;
class RectTransform;
class Transform;

// Where a rectangle's centre is, in its canvas's units.
Vector2 CanvasPointOf(const RectTransform& rect);
// Puts a UI element so that its pivot lies at a canvas point, whatever its parent's place
// (its anchors are set to its parent's bottom left).
void PlaceAtCanvasPoint(RectTransform& rect, Vector2 canvasPoint);

// Each coin scatters this long before it flies. A coin's life (TimeFlying + TimeSpwaning)
// outlasts its scatter and flight only when TimeSpwaning exceeds this, so a burst whose
// coins should reach the end point spawns over a longer time.
inline constexpr float kCoinScatterSeconds = 1;

class CoinsCollectSpawner : public Component {
 public:
  // The first spawner made; its coins read their settings from it.
  static inline Ref<CoinsCollectSpawner> instance;

  Ref<RectTransform> pointStart;  // where coins appear
  Ref<RectTransform> pointEnd;    // where they fly to
  Ref<Transform> parent;          // under which the coins are placed; not the spawner's own
                                  // object, whose deactivation would hide the coins in flight
  float _scaleStart = 1;          // not read
  int numberOfCoins = 10;
  float TimeSpwaning = 1;         // seconds over which all the coins appear
  float TimeFlying = 1;           // seconds of each coin's flight to the end
  float SpawnDistance = 120;      // half-width of the scatter square
  bool RandSpeed = false;         // each coin spins at its own random speed
  float speedOfCoinRotation = 15;  // degrees per second
  float JumpPower = 0.1f;         // height of the flight's arc
  int numberOfJumps = 1;
  PrefabRef coin;                 // carries a Spawner and a DestroyMeAfter
  Vector2 posStart{0.0f};         // the start point when the burst began
  int coinCounter = 0;            // coins still to appear
  float outCounter = 0;           // the burst's coins

 private:
  void Awake() override;
  void OnEnable() override;
  void Transform_pickup();
  Routine DeactivateAfter(float seconds);
  // Clones of the coin made at the enable (the press that pays), hidden under the spawner's
  // own object, so the burst's later coins appear without building anything mid-panel.
  void BuildSpareCoins();
  std::vector<Ref<GameObject>> spareCoins;
};

// On each coin: scatters for a second, then jumps to the spawner's end point while it
// shrinks, spinning all along.
class Spawner : public Component {
 public:
  float speed = 15;  // degrees per second about z
  float Time2 = 1;   // seconds of the flight
  float JumpPower = 0.1f;
  int numberOfJumps = 1;
  Vector2 PointEnd{0.0f};  // canvas point
  Vector3 euler{0.0f};     // the rotation being applied

 private:
  void Start() override;
  Routine Spin();
  Routine FlyAfterScatter();
};

// On each coin: destroys it once the burst it belongs to is over.
class DestroyMeAfter : public Component {
 private:
  void Start() override;
};

// One path burst's settings, as an editor would fill them in.
struct UICollectableItemData {
  SpriteRef icon;
  Ref<RectTransform> from;
  Ref<RectTransform> to;
  Ref<Transform> parent;
  std::vector<Vector2> path;  // canvas points passed between the ends; may be empty
  float time = 1;             // seconds of each flight, and over which the icons leave
  int numberOfSpawns = 5;
  bool reverse = false;       // from and to swapped
  std::function<void()> callback;  // once the last icon has left
};

// One burst of icons along a curve. It lives as long as its pending launches and flights
// (held by them), so a caller may let go of it at once.
class UICollectableItem : public std::enable_shared_from_this<UICollectableItem> {
 public:
  explicit UICollectableItem(Engine& engine) : engine(&engine) {}
  void AnimateThis(const UICollectableItemData& data);

  SpriteRef objectIcon;
  Ref<RectTransform> pointStart, pointEnd;
  int objectSpawnAmount = 0;
  float timeSpawning = 0;
  int objectCounter = 0;
  Ref<Transform> _parent;
  float outCounter = 0;
  std::vector<Vector3> pathPoints;  // canvas points, z 0
  std::function<void()> animationEnded;

 private:
  void PickUp();
  Engine* engine;
};

class CollectCoins : public Component {
 public:
  UICollectableItemData coins;

 private:
  void OnEnable() override;
};

}  // namespace lb
