/*
 * Flies coins and icons across a canvas: positions are measured as canvas points and written back
 * through PlaceAtCanvasPoint, which converts them to the parent's units. The spawner burst
 * launches its coins one by one from a stock built on enable. Spawner and DestroyMeAfter copy
 * their timings from the registered CoinsCollectSpawner when they start, so it must exist by then
 * for its settings to apply. The path burst launches an icon, then books the next launch as a
 * tween completion that holds a shared pointer to the burst.
 */
#include "effects/coin_effects.h"

#include <cmath>
#include <numbers>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/random.h"
#include "platform/routines.h"
#include "platform/transform.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace lb {

namespace {

constexpr float kScatterSeconds = kCoinScatterSeconds;
constexpr float kDeactivateMargin = 0.5f;  // after the last coin's flight
constexpr float kIconLinger = 0.1f;        // an icon stays this long on arrival
constexpr int kCoinVibrationMs = 25;

RectTransform* RectOf(Transform* transform) {
  return transform ? transform->gameObject().GetComponent<RectTransform>() : nullptr;
}

// A UI element's position in its canvas, tweened through this mapping.
// Its functions keep their captures inside: a burst's coins start these while the panel is
// otherwise at rest.
void TweenCanvasPoint(Engine& engine, RectTransform& rect, float duration, InlineFunction<Vector2(float), 48> at,
                      Ease ease, TweenCallback done) {
  // The reference is tested at each step, because the element may be destroyed while its tween
  // still runs.
  Ref<RectTransform> ref(rect);
  Tween tween = engine.tweens().To(rect, duration, [ref, at] {
    return [ref, at](float e) {
      if (ref) PlaceAtCanvasPoint(*ref, at(e));
    };
  });
  tween.SetEase(ease);
  if (done) tween.OnComplete(std::move(done));
}

}  // namespace

Vector2 CanvasPointOf(const RectTransform& rect) { return rect.CanvasRect().center(); }

void PlaceAtCanvasPoint(RectTransform& rect, Vector2 canvasPoint) {
  // With both anchors in the parent's lower left corner, the anchored position counts from that
  // corner, as the conversion below assumes.
  rect.anchorMin = rect.anchorMax = Vector2(0.0f);
  const RectTransform* parent = RectOf(rect.transform().parent());
  if (!parent) {
    rect.anchoredPosition = canvasPoint;
    return;
  }
  // The parent's own units may be scaled against the canvas's.
  const Rect placed = parent->CanvasRect();
  const Rect own = parent->UnscaledRect();
  // A parent with no width or height on the canvas gets scale 1 on that axis, which avoids a
  // division by zero.
  const Vector2 scale(placed.size.x > 0 ? own.size.x / placed.size.x : 1.0f,
                      placed.size.y > 0 ? own.size.y / placed.size.y : 1.0f);
  // For a parent that starts at (100, 50) and covers 200 x 100 canvas units but measures 400 x 200
  // of its own, the scale is 2 and canvas point (150, 100) becomes (100, 100).
  rect.anchoredPosition = (canvasPoint - placed.min) * scale;
}

// --- The spawner burst ------------------------------------------------------------------

void CoinsCollectSpawner::Awake() {
  if (!instance) instance = this;
}

// The counters, the start point and the spare coins must be ready before Transform_pickup, which
// launches the first coin at once.
void CoinsCollectSpawner::OnEnable() {
  coinCounter = numberOfCoins;
  outCounter = static_cast<float>(numberOfCoins);
  posStart = pointStart ? CanvasPointOf(*pointStart) : Vector2(0.0f);
  BuildSpareCoins();
  Transform_pickup();
  // Every enable has its own timer: enabling again mid-burst ends the object with the
  // earlier timer, as the burst always did.
  StartRoutine(DeactivateAfter(TimeSpwaning + TimeFlying + kDeactivateMargin));
}

Routine CoinsCollectSpawner::DeactivateAfter(float seconds) {
  co_await Seconds(seconds);
  gameObject().SetActive(false);
}

void CoinsCollectSpawner::BuildSpareCoins() {
  // Dead references go first so that the size counts usable coins: with ten wanted and three left,
  // seven are made.
  std::erase_if(spareCoins, [](const Ref<GameObject>& spare) { return !spare; });
  if (!coin) return;
  // A negative count would turn into a huge size in the cast.
  spareCoins.reserve(static_cast<size_t>(std::max(numberOfCoins, 0)));
  // Each coin moves under the parent as it appears: its list of children grows now.
  if (parent) parent->ReserveChildren(parent->childCount() + numberOfCoins);
  while (static_cast<int>(spareCoins.size()) < numberOfCoins) {
    GameObject* spare = engine().Instantiate(coin, &transform());
    spare->SetActive(false);
    spareCoins.push_back(Ref<GameObject>(*spare));
  }
}

// Launches one coin and books the next call itself, until coinCounter reaches zero.
void CoinsCollectSpawner::Transform_pickup() {
  if (coinCounter <= 0 || !coin) return;
  GameObject* clone = nullptr;
  // Spares destroyed since they were built are skipped; if none is left, a new coin is
  // instantiated below.
  while (!clone && !spareCoins.empty()) {
    clone = spareCoins.back().get();
    spareCoins.pop_back();
  }
  if (clone) {
    clone->transform().SetParent(parent.get(), false);
    clone->transform().SetAsLastSibling();
    clone->SetActive(true);
  } else {
    clone = engine().Instantiate(coin, parent.get());
  }
  Transform& t = clone->transform();
  t.SetLocalRotation(Quaternion(1, 0, 0, 0));
  t.SetLocalScale(Vector3(1.0f));
  if (RectTransform* rect = clone->GetComponent<RectTransform>()) {
    PlaceAtCanvasPoint(*rect, posStart);
    Random& random = engine().random();
    // The start is read again for each coin, so coins launched later scatter from where the
    // rectangle is now. posStart serves when it is gone.
    const Vector2 from = pointStart ? CanvasPointOf(*pointStart) : posStart;
    const Vector2 to = from + Vector2(random.Range(-SpawnDistance, SpawnDistance), random.Range(-SpawnDistance, SpawnDistance));
    TweenCanvasPoint(engine(), *rect, kScatterSeconds, [from, to](float e) { return from + (to - from) * e; },
                     Ease::outQuad, {});
  }
  --coinCounter;
  // outCounter keeps the full count, so the spacing stays even: ten coins over 1 s leave 0.1 s
  // apart, the last at 0.9 s.
  if (coinCounter > 0) Invoke(&CoinsCollectSpawner::Transform_pickup, TimeSpwaning / outCounter);
}

void Spawner::Start() {
  CoinsCollectSpawner* source = CoinsCollectSpawner::instance.get();
  if (source) {
    speed = source->speedOfCoinRotation;
    JumpPower = source->JumpPower;
    numberOfJumps = source->numberOfJumps;
    // A setting of 200 gives a speed between -200 and 200, so coins turn either way.
    if (source->RandSpeed) speed = engine().random().Range(-speed, speed);
    if (source->pointEnd) PointEnd = CanvasPointOf(*source->pointEnd);
    Time2 = source->TimeFlying;
  }
  StartRoutine(Spin());
  StartRoutine(FlyAfterScatter());
}

Routine Spawner::Spin() {
  for (;;) {
    co_await EndOfFrame();
    // The angle builds up in euler and is not read back from the transform.
    euler.z += speed * engine().time().deltaTime;
    transform().SetLocalEulerAngles(euler);
  }
}

Routine Spawner::FlyAfterScatter() {
  // Waits out the scatter so that two tweens do not write the position at once; the flight then
  // starts from wherever the coin landed.
  co_await Seconds(kScatterSeconds);
  RectTransform* rect = gameObject().GetComponent<RectTransform>();
  if (!rect) co_return;
  const Vector2 from = CanvasPointOf(*rect);
  const Vector2 to = PointEnd;
  const float height = JumpPower;
  const int jumps = std::max(1, numberOfJumps);
  // Arcs of the given height, one per jump, landing on the end point.
  TweenCanvasPoint(engine(), *rect, Time2,
                   [from, to, height, jumps](float e) {
                     // With two jumps, e = 0.25 gives phase 0.5 and the full height, and e = 0.5
                     // gives phase 1 and height 0, a touch on the straight line between the ends.
                     // At e = 1 the height is pinned to 0.
                     const float phase = e * static_cast<float>(jumps);
                     const float local = e >= 1 ? 0 : phase - std::floor(phase);
                     return from + (to - from) * e + Vector2(0, 4 * height * local * (1 - local));
                   },
                   Ease::outQuad, {});
  // Shrinks over the same time as the flight, so the coin vanishes as it arrives. The vibration
  // below comes at take-off.
  DOScale(engine(), transform(), 0.0f, Time2);
  engine().app().haptics().Vibrate(kCoinVibrationMs);
}

void DestroyMeAfter::Start() {
  const CoinsCollectSpawner* source = CoinsCollectSpawner::instance.get();
  const float life = source ? source->TimeFlying + source->TimeSpwaning : kScatterSeconds;
  engine().Destroy(&gameObject(), life);
}

// --- The path burst ----------------------------------------------------------------------

void UICollectableItem::AnimateThis(const UICollectableItemData& data) {
  // Reversing swaps just the two ends; data.path keeps its order, so it must be listed in the
  // direction of flight.
  pointStart = data.reverse ? data.to : data.from;
  pointEnd = data.reverse ? data.from : data.to;
  objectIcon = data.icon;
  pathPoints.clear();
  // Read once, now: the ends do not follow rectangles that move later.
  const auto push = [this](Vector2 p) { pathPoints.emplace_back(p.x, p.y, 0.0f); };
  if (pointStart) push(CanvasPointOf(*pointStart));
  for (const Vector2& p : data.path) push(p);
  if (pointEnd) push(CanvasPointOf(*pointEnd));
  timeSpawning = data.time;
  _parent = data.parent;
  objectSpawnAmount = objectCounter = data.numberOfSpawns;
  outCounter = static_cast<float>(data.numberOfSpawns);
  animationEnded = data.callback;
  // The first icon leaves within this call, so for a burst of one the callback runs before
  // AnimateThis returns.
  PickUp();
}

void UICollectableItem::PickUp() {
  // A burst with no parent, icons or points stops here without calling animationEnded.
  if (!_parent || objectCounter <= 0 || pathPoints.empty()) return;
  GameObject* icon = engine->CreateObject("CoinIcon", _parent.get());
  auto* rect = icon->AddComponent<RectTransform>();
  auto* image = icon->AddComponent<Image>();
  image->sprite = objectIcon;
  image->preserveAspect = true;
  image->raycastTarget = false;
  icon->transform().SetLocalScale(Vector3(1.0f));
  PlaceAtCanvasPoint(*rect, Vector2(pathPoints.front()));
  // The tween gets its own copy of the points, since it can outlast this burst or see it refilled.
  const std::vector<Vector3> points = pathPoints;
  Engine* owner = engine;
  Ref<GameObject> flying(*icon);
  TweenCanvasPoint(*engine, *rect, timeSpawning,
                   [points](float e) { return Vector2(PathPoint(points, e, PathType::catmullRom)); }, Ease::outCubic,
                   [owner, flying] {
                     if (flying) owner->Destroy(flying.get(), kIconLinger);
                   });

  --objectCounter;
  if (objectCounter <= 0) {
    // Called when the last icon is launched, while that icon still has its whole flight ahead.
    if (animationEnded) animationEnded();
    return;
  }
  // The next launch waits on a delay held by the parent: the burst ends with it.
  std::shared_ptr<UICollectableItem> self = weak_from_this().lock();
  // The copy is taken after the counter went down, so it carries on with the icons that remain.
  if (!self) self = std::make_shared<UICollectableItem>(*this);  // a burst made on the stack goes on as a copy
  // The value itself is unused; the tween is just a delay. timeSpawning sets both flight and
  // spacing: five icons at 1 s leave every 0.2 s, and the last lands at about 1.8 s.
  engine->tweens()
      .Value(*_parent, 0, 1, timeSpawning / outCounter, [](float) {})
      .SetEase(Ease::linear)
      .OnComplete([self] { self->PickUp(); });
}

void CollectCoins::OnEnable() {
  // Shared ownership lets the burst outlive this call: the pending delay holds it until the last
  // launch.
  auto burst = std::make_shared<UICollectableItem>(engine());
  burst->AnimateThis(coins);
}

}  // namespace lb
