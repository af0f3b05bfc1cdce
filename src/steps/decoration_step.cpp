/*
 * Turns bar choices and pointer input into decorations that hang from the tongs and are then
 * parented to whatever the drop ray hits. StartStepPlaying has to run first, since it records the
 * height and the camera depth that MouseDown places the tongs with. A choice fills hitItem through
 * SpawnNewItem; Update passes the pointer on to the mouse methods, and a hit in MouseUp empties
 * hitItem and refills it. Pop-ins and slides wait in movingItems so that StopStepPlaying can
 * complete them.
 */
#include "steps/decoration_step.h"

#include <algorithm>
#include <optional>
#include <string>

#include "customer/swipe_hint.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/transform.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "services/object_pool.h"
#include "steps/frame_step.h"

namespace lb {

namespace {

constexpr float kJawClosedDegrees = 2.5f;
constexpr float kDropRayLength = 10;
constexpr float kPopInTime = 0.3f;
constexpr int kPressVibrationMs = 25;
constexpr int kBurstPoolTag = 0;
constexpr float kHintDelay = 1;
constexpr float kBoxShownScale = 0.8f;
constexpr float kBoxHideTime = 0.75f;

}  // namespace

// --- Tong_DraggingItem --------------------------------------------------------------------

void Tong_DraggingItem::HasItemEffect() {
  // These are absolute angles, not increments, so running this again for each new copy does not
  // close the jaws any further.
  if (rightPart) rightPart->SetLocalEulerAngles({0, -kJawClosedDegrees, 0});
  if (leftPart) leftPart->SetLocalEulerAngles({0, kJawClosedDegrees, 0});
}

void Tong_DraggingItem::NormalPosition() {
  if (rightPart) rightPart->SetLocalEulerAngles({0, 0, 0});
  if (leftPart) leftPart->SetLocalEulerAngles({0, 0, 0});
}

// --- DragingItems_Manager ---------------------------------------------------------------

void DragingItems_Manager::Start() { mainCamera = Camera::Main(engine()); }

void DragingItems_Manager::StartStepPlaying(bool hintActive, int /*childID: the step has no use for it*/) {
  isPlaying = true;
  if (tong) tongStartPos = tong->transform().position();
  if (hintActive) showHint = true;
  if (tong) tong->transform().SetEulerAngles(rotationOffset);
  if (scrollViewHolder) scrollViewHolder->gameObject().SetActive(true);
  // A step started before the first frame still needs the camera for its depth.
  if (!mainCamera) mainCamera = Camera::Main(engine());
  // The depth is the straight distance from the camera to a point one unit above the tongs. With
  // the camera at (0, 10, 0) and the tongs at (0, 2, 0) that point is (0, 3, 0) and the depth 7.
  if (mainCamera && tong)
    castDistance = glm::length(tong->transform().position() + Vector3(0, 1, 0) - mainCamera->transform().position());
}

void DragingItems_Manager::OnSelectItemButtonPressed(int id) {
  selectedItem = id;
  // Records that a choice was made, not that a copy exists: an id out of range leaves hitItem
  // empty, so MouseUp has to test hitItem as well.
  hasItem = true;
  if (hitItem) engine().Destroy(&hitItem->gameObject());
  hitItem = nullptr;
  if (showHint && !tongHintShown) {
    tongHintShown = true;
    tongHint = StartRoutine(WaitSecond(0));
  }
  if (tong) tong->gameObject().SetActive(true);
  SpawnNewItem();
}

void DragingItems_Manager::SpawnNewItem() {
  if (selectedItem == -1) return;
  if (selectedItem < 0 || selectedItem >= static_cast<int>(decorationPrefabs.size())) {
    engine().log().Debug("Decoration " + std::to_string(selectedItem) + " not Found");
    return;
  }
  GameObject* clone = engine().Instantiate(decorationPrefabs[static_cast<size_t>(selectedItem)]);
  Transform& item = clone->transform();
  hitItem = item;
  if (tong && tong->attachPoint) item.SetParent(tong->attachPoint.get(), true);
  item.SetLocalPosition(Vector3(0.0f));
  // Read after the parenting and before the zeroing, so the pop-in ends at the size the copy has
  // under the attach point. Read one line later it would be zero and the copy would never grow.
  const Vector3 scale = item.localScale();
  item.SetLocalScale(Vector3(0.0f));
  Own(DOScale(engine(), item, scale, kPopInTime));
  if (tong) tong->HasItemEffect();
  if (MyObjectPool::instance) MyObjectPool::instance->SpawnParticleFromPool(kBurstPoolTag, item.position());
}

Routine DragingItems_Manager::WaitSecond(int id) {
  co_await Seconds(kHintDelay);
  // Checked after the wait, not before it, because the hint can be switched off or the objects can
  // go during that second.
  if (!showHint || !SwipeHintImage::instance || !tong || !boxHolder) co_return;
  if (id < 0 || id >= boxHolder->transform().childCount()) co_return;
  SwipeHintImage::instance->SwipeFromTo(tong->transform().position(),
                                        boxHolder->transform().GetChild(id)->position());
}

Routine DragingItems_Manager::HideBoxOfItems() {
  if (!boxHolder) co_return;
  Ref<GameObject> box = boxHolder;
  float t = 0;
  while (true) {
    if (!box) co_return;
    // The first pass has t = 0 and sets the full 0.8; at 0.375 s shown is 0.5 and the scale 0.4.
    // The loop is left only after scale 0 has been set, so the box is already invisible when it is
    // deactivated.
    const float shown = std::clamp(t / kBoxHideTime, 0.0f, 1.0f);
    box->transform().SetLocalScale(Vector3(kBoxShownScale - kBoxShownScale * shown));
    if (shown >= 1) break;
    co_await NextFrame();
    t += engine().time().deltaTime;
  }
  box->SetActive(false);
}

bool DragingItems_Manager::IsPointerOverUIObject() const {
  // Without an event system nothing counts as UI, so holds and releases all go through.
  if (!eventSystem) return false;
  const Input& input = engine().input();
  const Vector2 at = input.touchCount() > 0 ? input.GetTouch(0).position : input.mousePosition();
  return eventSystem->RaycastTop(at) != nullptr;
}

void DragingItems_Manager::Update() {
  if (!isPlaying) return;
  const Input& input = engine().input();
  // Under the exit question the tongs stay where they are, and a finger held when it opens
  // drops nothing when it lifts: a landing is a placing the player never finished.
  if (input.SceneInputBlocked()) return;
  const Vector2 pointer = input.mousePosition();
  const Vector3 pos(pointer.x, pointer.y, 0);
  if (input.GetMouseButtonDown(0)) {
    const bool overUi = EventSystem::current && EventSystem::current->IsPointerOverGameObject();
    if (!overUi) MousePressed(pos);
  }
  // The move comes before the release, so when both fall in one frame the drop ray starts from the
  // place the tongs have just moved to. A release over UI drops nothing.
  if (input.GetMouseButton(0) && !IsPointerOverUIObject()) MouseDown(pos);
  if (input.GetMouseButtonUp(0) && !IsPointerOverUIObject()) MouseUp(pos);
}

void DragingItems_Manager::MousePressed(Vector3 /*pos*/) { engine().app().haptics().Vibrate(kPressVibrationMs); }

void DragingItems_Manager::MouseDown(Vector3 pos) {
  if (!mainCamera) return;
  // castDistance serves as the depth of the screen point. Only x and z of the result reach the
  // tongs.
  newPos = mainCamera->ScreenToWorldPoint(Vector3(pos.x, pos.y, castDistance)) + offset;
  if (!tong) return;
  // The tongs glide in the horizontal plane at their start height.
  tong->transform().SetPosition(Vector3(newPos.x, tongStartPos.y, newPos.z));
  tong->transform().SetEulerAngles(rotationOffset);
}

void DragingItems_Manager::MouseUp(Vector3 /*pos*/) {
  engine().app().haptics().Vibrate(kPressVibrationMs);
  if (hasItem) {
    PhysicsWorld* world = PhysicsWorld::Of(engine());
    std::optional<RaycastHit> found;
    // The ray starts at the attach point, so what counts is where the decoration hangs, not what
    // lies under the finger.
    if (world && tong && tong->attachPoint)
      found = world->Raycast({tong->attachPoint->position(), Vector3(0, -1, 0)}, kDropRayLength, targetLayer);
    // A miss leaves the copy in the tongs, ready for the next release.
    if (found) {
      hit = *found;
      Transform* target = hit.collider ? &hit.collider->transform() : nullptr;
      if (hitItem && target) {
        Transform& item = *hitItem;
        // Handed over before the slide starts, so the decoration no longer follows the tongs when
        // they move on.
        item.SetParent(target, true);
        // It settles at the height of the landing object's origin, not of the hit point.
        const Vector3 at = item.position();
        // Only the height changes: an item at (1, 3, 2) over a target whose origin is at y 0.5
        // slides to (1, 0.5, 2).
        Own(DOMove(engine(), item, Vector3(at.x, target->position().y, at.z), attachTime));
        if (UIManager::instance) UIManager::instance->ActivateNextButton();
        // A decoration without a DragItemID still lands but is not recorded.
        if (const auto* itemId = item.gameObject().GetComponent<DragItemID>())
          if (std::find(dragedItemsIds.begin(), dragedItemsIds.end(), itemId->id) == dragedItemsIds.end())
            dragedItemsIds.push_back(itemId->id);
        if (AudioManagerMain::instance) AudioManagerMain::instance->Play("pop");
        // Let go before the refill: OnSelectItemButtonPressed destroys whatever hitItem holds, and
        // a landed decoration has to survive the next choice.
        hitItem = nullptr;
        SpawnNewItem();
      }
    }
    if (SwipeHintImage::instance) SwipeHintImage::instance->StopHand();
  }
  if (tong) {
    Vector3 at = tong->transform().position();
    at.y = tongStartPos.y;
    tong->transform().SetPosition(at);
  }
}

void DragingItems_Manager::Own(Tween tween) {
  // Finished tweens are dropped on each add, so the list does not grow with every decoration
  // placed.
  std::erase_if(movingItems, [](const Tween& t) { return !t.IsActive(); });
  movingItems.push_back(std::move(tween));
}

void DragingItems_Manager::StopStepPlaying() {
  isPlaying = false;
  // A hand that started after the next press would swipe over the glitter step's own.
  StopRoutine(tongHint);
  // A decoration still sliding lands now, so it sits on the pendant before the glitter falls.
  for (Tween& tween : movingItems) tween.Kill(true);
  movingItems.clear();
  if (tong) tong->gameObject().SetActive(false);
  if (UIManager::instance) UIManager::instance->ActivateNextButton();
  if (scrollViewHolder) scrollViewHolder->gameObject().SetActive(false);
}

void DragingItems_Manager::UpdateTongPrefab(int index) {
  tongSkin = index;
  // Refused before the old look goes, so the tongs never leave the level.
  if (!tong || index < 0 || index >= static_cast<int>(tongObjectsPrefabs.size())) {
    engine().log().Debug("Tong skin " + std::to_string(index) + " not Found");
    return;
  }
  if (tongPrefab) engine().Destroy(tongPrefab.get());
  GameObject* clone = engine().Instantiate(tongObjectsPrefabs[static_cast<size_t>(index)], &tong->transform());
  tongPrefab = clone;
  auto* marker = clone->GetComponentInChildren<TongPrefab>(true);
  // A skin without a marker clears both jaws instead of keeping those of the skin just destroyed;
  // the jaw methods then skip them.
  tong->rightPart = marker ? marker->rightPart.get() : nullptr;
  tong->leftPart = marker ? marker->leftPart.get() : nullptr;
}

}  // namespace lb
