#include "steps/glitter_step.h"

#include <algorithm>
#include <string>

#include "customer/swipe_hint.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "services/object_pool.h"
#include "steps/neacleas_holder.h"
#include "steps/resin_step.h"

namespace lb {

namespace {

constexpr int kShakeVibrationMs = 25;
constexpr float kShakeReach = 0.05f;  // the shaking part's local y swings this far each way
constexpr float kNextButtonDelay = 0.5f;
constexpr float kHintMoveTime = 0.29f;
constexpr int kBurstPoolTag = 0;
const Vector3 kCastAbove{0, 2, 0};
const Vector3 kFlakeEuler{90, 0, 0};

// 0 at a, 1 at b, clamped; 0 when the two are equal.
float InverseLerp(float a, float b, float value) { return a == b ? 0.0f : Clamp01((value - a) / (b - a)); }

// Transform::SetParent keeps the world scale axis by axis of the new parent, which is
// right only for a child turned like its parent. A flake lies turned a quarter about x in
// the resin, whose thickness is a flattened y scale, and would come out stretched along
// z. The parent's stretch is measured along each of the flake's own axes instead.
void KeepWorldSize(Transform& child, const Vector3& worldScale) {
  const Transform* parent = child.parent();
  if (!parent) return;
  const Vector3 parentScale = parent->lossyScale();
  Vector3 local(1.0f);
  for (int axis = 0; axis < 3; ++axis) {
    Vector3 own(0.0f);
    own[axis] = 1;
    const float stretch = glm::length(parentScale * (child.localRotation() * own));
    local[axis] = stretch > 0 ? worldScale[axis] / stretch : worldScale[axis];
  }
  child.SetLocalScale(local);
}

}  // namespace

// --- GlitterPrefabs -------------------------------------------------------------------------

void GlitterPrefabs::Touched(GameObject& other) {
  if (landed) return;
  if (other.tag() == kDrawAreaTag) {
    landed = true;
    if (auto* body = gameObject().GetComponent<Rigidbody>()) engine().Destroy(body);
    if (auto* shape = gameObject().GetComponent<Collider>()) shape->SetEnabled(false);
    Transform& flake = transform();
    const Vector3 worldScale = flake.lossyScale();
    flake.SetParent(&other.transform(), true);
    KeepWorldSize(flake, worldScale);
    Vector3 local = flake.localPosition();
    local.y = 0;
    flake.SetLocalPosition(local);
  } else if (other.tag() == kEndTag) {
    if (GlitterCanHolder* can = spareOf.get())
      can->TakeBack(*this);
    else
      engine().Destroy(&gameObject());
  }
}

// --- GlitterCanHolder -----------------------------------------------------------------------

void GlitterCanHolder::Update() {
  if (!startThrowing) return;
  const float dt = engine().time().deltaTime;

  currentTime += moveUp ? dt : -dt;
  if (moveUp && currentTime >= moveTime) {
    engine().app().haptics().Vibrate(kShakeVibrationMs);
    moveUp = false;
  } else if (!moveUp && currentTime < 0) {
    engine().app().haptics().Vibrate(kShakeVibrationMs);
    moveUp = true;
  }

  if (cupHolder) {
    const float t = moveTime > 0 ? std::clamp(currentTime / moveTime, 0.0f, 1.0f) : 0.0f;
    const float u = t * t * (3 - 2 * t);
    Vector3 local = cupHolder->localPosition();
    local.y = std::clamp(kShakeReach * u - kShakeReach * (1 - u), -kShakeReach, kShakeReach);
    cupHolder->SetLocalPosition(local);
  }

  // The timer restarts from 0 rather than carrying the overshoot, so the rate is a little
  // under one flake per spawnTime.
  currentSpawnTime += dt;
  if (currentSpawnTime >= spawnTime) {
    currentSpawnTime = 0;
    SpawnFlake();
  }
}

void GlitterCanHolder::SpawnFlake() {
  if (glittersPrefabs.empty() || !boxCollider) return;
  const Bounds box = boxCollider->bounds();
  Random& random = engine().random();
  const Vector3 low = box.min(), high = box.max();
  const Vector3 at(random.Range(low.x, high.x), random.Range(low.y, high.y), random.Range(low.z, high.z));
  const PrefabRef& prefab = glittersPrefabs[static_cast<size_t>(random.Range(0, static_cast<int>(glittersPrefabs.size())))];
  const auto spare =
      std::find_if(spares.begin(), spares.end(), [&prefab](const Spare& s) { return s.prefab == prefab && s.flake; });
  GameObject* flake = nullptr;
  if (spare != spares.end()) {
    flake = spare->flake.get();
    spares.erase(spare);
    Transform& placed = flake->transform();
    placed.SetParent(transform().parent(), false);
    placed.SetAsLastSibling();  // where a new clone would be
    placed.SetPosition(at);
    placed.SetRotation(Euler(kFlakeEuler));
    flake->SetActive(true);
  } else {
    flake = engine().Instantiate(prefab, at, Euler(kFlakeEuler), transform().parent());
  }
  if (auto* own = flake ? flake->GetComponent<GlitterPrefabs>() : nullptr) own->spareOf = Ref<GlitterCanHolder>(*this);
}

void GlitterCanHolder::ChangeGlitterPrefabs(const std::vector<PrefabRef>& prefabs) {
  glittersPrefabs = prefabs;
  for (const PrefabRef& prefab : glittersPrefabs) BuildSpares(prefab);
}

void GlitterCanHolder::BuildSpares(const PrefabRef& prefab) {
  if (!prefab) return;
  std::erase_if(spares, [](const Spare& s) { return !s.flake; });
  spares.reserve(spares.size() + kSparesPerTemplate);
  if (PhysicsWorld* world = PhysicsWorld::Of(engine())) world->Reserve(kSparesPerTemplate);
  int have = static_cast<int>(std::count_if(spares.begin(), spares.end(), [&](const Spare& s) { return s.prefab == prefab; }));
  for (; have < kSparesPerTemplate; ++have) {
    // Built where the can sheds and switched off at once: its body and collider have been
    // through the physics world, which keeps what they need for the next time.
    GameObject* flake = engine().Instantiate(prefab, transform().position(), Euler(kFlakeEuler), transform().parent());
    if (!flake) return;
    flake->SetActive(false);
    spares.push_back({prefab, Ref<GameObject>(*flake)});
  }
}

void GlitterCanHolder::TakeBack(GlitterPrefabs& flake) {
  GameObject& object = flake.gameObject();
  if (!object.prefab()) {
    engine().Destroy(&object);
    return;
  }
  object.SetActive(false);
  spares.push_back({object.prefab(), Ref<GameObject>(object)});
}

// --- GlitterCanMover_Manager ------------------------------------------------------------------

void GlitterCanMover_Manager::Start() { mainCamera = Camera::Main(engine()); }

void GlitterCanMover_Manager::StartLevelPlaying(bool hintActive) {
  showHint = hintActive;
  isPlaying = true;
  canHolder = glitterCanHolder ? &glitterCanHolder->transform() : nullptr;
  if (canHolder) canStartPos = canHolder->position();
  nextButtonWait = StartRoutine(WaitToActivateNextButton());
  if (showHint && SwipeHintImage::instance)
    SwipeHintImage::instance->SwipeBetweenPoints({{-100, 200}, {100, 75}, {-100, -75}, {100, -200}}, kHintMoveTime);
  if (!mainCamera) mainCamera = Camera::Main(engine());
  // The point two units above the can is taken as a depth, not a place: the finger's
  // world point lies that far in front of the camera, wherever the can is.
  if (mainCamera && canHolder)
    castDistance = glm::length(mainCamera->transform().position() - (canStartPos + kCastAbove));
}

Routine GlitterCanMover_Manager::WaitToActivateNextButton() {
  co_await Seconds(kNextButtonDelay);
  if (UIManager::instance) UIManager::instance->ActivateNextButton();
}

void GlitterCanMover_Manager::ChangeGlitterPrefabs(int id) {
  glitterKind = id;
  if (!glitterCanHolder) return;
  glitterCanHolder->gameObject().SetActive(true);
  if (id >= 0 && id < static_cast<int>(glitterPrefabs.size())) {
    glitterCanHolder->ChangeGlitterPrefabs(glitterPrefabs[static_cast<size_t>(id)].varientArray);
    MakeRoomOnThePendant();
    if (MyObjectPool::instance)
      MyObjectPool::instance->SpawnParticleFromPool(kBurstPoolTag, glitterCanHolder->transform().position());
  } else {
    engine().log().Debug("Glitter kind " + std::to_string(id) + " not found; the first kind is used");
    if (!glitterPrefabs.empty()) glitterCanHolder->ChangeGlitterPrefabs(glitterPrefabs.front().varientArray);
    MakeRoomOnThePendant();
  }
}

void GlitterCanMover_Manager::MakeRoomOnThePendant() {
  // Flakes that land become children of the draw area: room for every spare now, at the
  // press, so a landing while the finger shakes the can never grows the list.
  // The pendant of this level, as the resin step was handed it.
  const LevelManager* level = LevelManager::instance.get();
  const ResinStep_Manager* resin = level ? level->resinStep_Manager.get() : nullptr;
  const NeacleasHolder* pendant = resin ? resin->neacleasHolder.get() : nullptr;
  MeshRenderer* area = pendant ? pendant->drawArea.get() : nullptr;
  if (!area || !glitterCanHolder) return;
  Transform& landing = area->transform();
  landing.ReserveChildren(landing.childCount() + glitterCanHolder->SpareCount());
}

void GlitterCanMover_Manager::StopLevelPlaying() {
  isPlaying = false;
  StopRoutine(nextButtonWait);
  if (glitterCanHolder) glitterCanHolder->gameObject().SetActive(false);
  if (showHint) {
    showHint = false;
    if (SwipeHintImage::instance) SwipeHintImage::instance->EndMovment();
  }
}

void GlitterCanMover_Manager::Update() {
  if (!isPlaying || !glitterCanHolder || !glitterCanHolder->gameObject().activeInHierarchy()) return;
  // Under the exit question the scene hears no finger; a shake going when it opens ends
  // as on a release.
  const Touch* first = engine().input().SceneTouch();
  if (!first) return;
  touch = *first;
  const auto overUi = [&] {
    return EventSystem::current && EventSystem::current->IsPointerOverGameObject(touch.fingerId);
  };
  switch (touch.phase) {
    case TouchPhase::began:
      if (!overUi()) {
        isMousePressed = true;
        MousePressed();
      }
      break;
    case TouchPhase::moved:
    case TouchPhase::stationary:
      if (isMousePressed && !overUi()) MoveCan();
      break;
    case TouchPhase::ended:
    case TouchPhase::canceled: MouseReleased(); break;
  }
}

void GlitterCanMover_Manager::MoveCan() {
  if (!mainCamera) return;
  newPos = mainCamera->ScreenToWorldPoint(Vector3(touch.position.x, touch.position.y, castDistance)) + offset;
  Transform& can = glitterCanHolder->transform();
  can.SetPosition(newPos);
  can.SetEulerAngles(TiltAt(newPos));
}

Vector3 GlitterCanMover_Manager::TiltAt(const Vector3& position) const {
  const float c = InverseLerp(xyRanges.z, xyRanges.w, position.z);
  const float d = InverseLerp(xyRanges.y, xyRanges.x, position.x);
  return {150 + 60 * c, 0, -25 + 50 * d};
}

void GlitterCanMover_Manager::MousePressed() {
  if (glitterEnter && AudioManagerMain::SoundEffectsOn()) glitterEnter->Play();
  engine().app().haptics().Vibrate(kShakeVibrationMs);
  if (glitterCanHolder) glitterCanHolder->startThrowing = true;
  if (showHint) {
    showHint = false;
    if (SwipeHintImage::instance) SwipeHintImage::instance->EndMovment();
  }
}

void GlitterCanMover_Manager::MouseReleased() {
  engine().app().haptics().Vibrate(kShakeVibrationMs);
  if (glitterCanHolder && glitterCanHolder->startThrowing) glitterUsed = true;
  if (glitterCanHolder) glitterCanHolder->startThrowing = false;
  isMousePressed = false;
}

}  // namespace lb
