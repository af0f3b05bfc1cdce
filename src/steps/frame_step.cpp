/*
 * Drives the selection bar, its buttons and the frame picked from it. A press on an unlocked
 * button passes its id to LevelManager and its image to ScrollViewHolder, which swaps the
 * selection sprites; SelectingFrame_Manager replaces the standing frame when it is given an id.
 * Buttons settle their lock in Start from the current day, and whether an item's new marker was
 * already shown is kept in the persistent store. The bar peeks sideways until it is touched and
 * collapses vertically when closed.
 */
#include "steps/frame_step.h"

#include <algorithm>

#include "core/game_manager.h"
#include "customer/swipe_hint.h"
#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/neacleas_holder.h"

namespace lb {

namespace {

constexpr float kPeekShift = -30;         // how far the content peeks out, layout units
constexpr float kPeekSlideSeconds = 1;    // each way
constexpr float kPeekRestSeconds = 1.25f;
constexpr float kCloseSeconds = 0.35f;
constexpr float kButtonCellWidth = 155;   // content width per button
constexpr float kContentPadding = 75;
constexpr int kSelectVibrationMs = 30;
constexpr float kLockedOpacity = 0.6f;
constexpr float kHintAboveBar = 150;

// Where a rectangle's pivot sits in its parent's layout, and the parent's own pivot.
Vector2 PivotPoint(const RectTransform& rect) {
  // The pivot is a fraction of the size, so a rectangle with its minimum at (10, 20), size 100 by
  // 40 and pivot (0.5, 0.5) gives (60, 40).
  const Rect r = rect.UnscaledRect();
  return r.min + r.size * rect.pivot;
}

RectTransform* ParentRect(const Component& component) {
  const Transform* parent = component.transform().parent();
  return parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

// A rectangle put at local position (0, 0, 0): its pivot on its parent's pivot, whatever
// its anchors.
void PlaceAtParentPivot(RectTransform& rect) {
  rect.transform().SetLocalPosition(Vector3(0.0f));
  const RectTransform* parent = ParentRect(rect);
  if (!parent) return;
  // Shifts by the gap between the two pivots, so the starting position does not matter: a parent
  // pivot at (50, 50) and an own pivot at (80, 20) give a shift of (-30, 30).
  rect.anchoredPosition += PivotPoint(*parent) - PivotPoint(rect);
}

}  // namespace

float LocalPositionY(const RectTransform& rect) {
  const RectTransform* parent = ParentRect(rect);
  // Height measured from the parent's pivot: an own pivot at 40 under a parent pivot at 100 gives
  // -60.
  return PivotPoint(rect).y - (parent ? PivotPoint(*parent).y : 0.0f);
}

// ---------------------------------------------------------------------------------------
// ScrollViewHolder

void ScrollViewHolder::Start() { anim = StartRoutine(Peek()); }

Routine ScrollViewHolder::Peek() {
  // The flag is read only between rounds of about 3.25 s (1 out, 1 back, 1.25 at rest), so
  // StopAnim stops the routine as well as setting it.
  while (!isTouched) {
    co_await SlideContent(0, kPeekShift);
    co_await SlideContent(kPeekShift, 0);
    co_await Seconds(kPeekRestSeconds);
  }
}

Routine ScrollViewHolder::SlideContent(float fromX, float toX) {
  float clock = 0;
  while (clock <= kPeekSlideSeconds) {
    clock += engine().time().deltaTime;
    // Tested on each pass, because the content can go away while the routine waits for the next
    // frame.
    if (!contentHolder) co_return;
    contentHolder->anchoredPosition.x = Lerp(fromX, toX, std::clamp(clock / kPeekSlideSeconds, 0.0f, 1.0f));
    co_await NextFrame();
  }
}

void ScrollViewHolder::StopAnim() {
  // Set even when no routine runs yet: after a touch that comes before Start, Peek ends without a
  // single slide.
  isTouched = true;
  if (anim) StopRoutine(anim);
}

void ScrollViewHolder::OnSelectButtonPressed(Image& img) {
  // The old button is reset before the new one is marked, so pressing the same button twice leaves
  // it showing as selected.
  if (Image* previous = currentImage.get()) previous->sprite = unlockedSprite;
  currentImage = img;
  img.sprite = SelectSprite;
}

void ScrollViewHolder::OnNextButtonPressed() {
  if (LevelManager* level = LevelManager::instance.get()) level->OnNextButtonPressed();
  CloseHolder();
}

void ScrollViewHolder::CloseHolder() { StartRoutine(Close()); }

Routine ScrollViewHolder::Close() {
  if (auto* fade = gameObject().GetComponent<CanvasGroubAlphaAnim>()) fade->FadeOut(false);
  float clock = 0;
  while (clock < kCloseSeconds) {
    clock += engine().time().deltaTime;
    // Only y shrinks, so the bar folds flat at full width: after 0.175 s the y scale is 0.5.
    transform().SetLocalScale(Vector3(1, 1 - std::clamp(clock / kCloseSeconds, 0.0f, 1.0f), 1));
    co_await NextFrame();
  }
}

void ScrollViewHolder::ResizecontentHolder() {
  if (!contentHolder) return;
  const int count = contentHolder->transform().childCount();
  // Four buttons give 4 * 155 + 75 = 695.
  contentHolder->sizeDelta.x = static_cast<float>(count) * kButtonCellWidth + kContentPadding;
}

// ---------------------------------------------------------------------------------------
// NeaclesSelectButton

void NeaclesSelectButton::Awake() {
  Button* button = gameObject().GetComponent<Button>();
  if (!button) {
    engine().log().Error("A selection button has no Button: " + gameObject().Path());
    return;
  }
  // The listener holds a reference it can test, not a bare this, so a click that arrives after the
  // component is gone does nothing.
  Ref<NeaclesSelectButton> self(*this);
  button->AddListener([self] {
    if (self) self->OnButtonPressed();
  });
}

std::string NeaclesSelectButton::NewItemKey() const {
  // Category "a" and id 3 give "a3". Changing either one makes a new key, and an item already seen
  // then counts as new again.
  return (holder ? holder->categoryID : std::string()) + std::to_string(id);
}

void NeaclesSelectButton::Start() {
  Image* image = gameObject().GetComponent<Image>();
  const auto unlock = [&] {
    isLocked = false;
    if (image && holder) image->sprite = holder->unlockedSprite;
  };
  switch (itemLockState) {
    case ItemLockState::days: {
      const int currentDay = GameManager::instance ? GameManager::instance->currentDay : 1;
      // With requirmentCount 2 the button is locked on days 1 and 2 and opens on day 3. Without a
      // GameManager the day counts as 1.
      if (requirmentCount >= currentDay) {
        isLocked = true;
      } else {
        // Once a day unlocks it, the marker shows whatever skipLabel says.
        unlock();
        CheckNewItem();
      }
      break;
    }
    case ItemLockState::none:
      // Free from the first play: nothing about it is new, so a first play badges nothing.
      unlock();
      break;
    case ItemLockState::coins:
      break;  // no unlocking rule: isLocked stays as authored
  }
  if (isLocked) ShowLockBadge();
}

void NeaclesSelectButton::ShowLockBadge() {
  // Disabling and dimming do not depend on the badge, so a locked button looks and acts locked
  // even when there is no badge template.
  if (Button* button = gameObject().GetComponent<Button>()) button->interactable = false;
  const UIManager* ui = UIManager::instance.get();
  if (ui && ui->lockDayPrefab) {
    GameObject* badge = engine().Instantiate(ui->lockDayPrefab, &transform());
    if (badge) {
      // The day it opens, the one after the day that must be completed: a lock that said
      // "Day 1" on day 1 read as a promise the game did not keep.
      if (Text* label = badge->GetComponentInChildren<Text>(true))
        label->text =
            "Day " + std::to_string(itemLockState == ItemLockState::days ? requirmentCount + 1 : requirmentCount);
      badge->SetActive(true);
      if (auto* rect = badge->GetComponent<RectTransform>())
        PlaceAtParentPivot(*rect);
      else
        badge->transform().SetLocalPosition(Vector3(0.0f));
    }
  }
  gameObject().AddComponent<CanvasGroup>()->alpha = kLockedOpacity;
}

void NeaclesSelectButton::CheckNewItem() {
  if (engine().store().GetInt(NewItemKey(), 0) != 0) return;
  const UIManager* ui = UIManager::instance.get();
  // Leaves before the store is written, so an item whose marker could not be shown is still new
  // next time.
  if (!ui || !ui->newLabelPrefab) return;
  newLabel = engine().Instantiate(ui->newLabelPrefab, &transform());
  // Seen now: the marker stays for this level (until chosen) and is gone from the next.
  PersistentStore& store = engine().store();
  store.SetInt(NewItemKey(), 1);
  store.Save();
}

void NeaclesSelectButton::OnButtonPressed() {
  if (isLocked) return;
  engine().app().haptics().Vibrate(kSelectVibrationMs);
  if (LevelManager* level = LevelManager::instance.get()) level->OnNeaclesSelectButtonPressed(id);
  if (holder)
    if (Image* image = gameObject().GetComponent<Image>()) holder->OnSelectButtonPressed(*image);
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play("pop");
  if (GameObject* marker = newLabel.get()) {
    PersistentStore& store = engine().store();
    store.SetInt(NewItemKey(), 1);
    store.Save();
    marker->SetActive(false);
    // With the reference dropped, a second press finds no marker and does not write to the store
    // again.
    newLabel.reset();
  }
}

// ---------------------------------------------------------------------------------------
// SelectingFrame_Manager

void SelectingFrame_Manager::StartPlaying(bool hint) {
  isPlaying = true;
  showHint = hint;
  if (!hint) return;
  SwipeHintImage* hand = SwipeHintImage::instance.get();
  const RectTransform* bar =
      scrollViewHolder ? scrollViewHolder->gameObject().GetComponent<RectTransform>() : nullptr;
  // The hand swipes 150 units above the bar's pivot: a bar at -400 puts it at -250.
  if (hand && bar) hand->SwipeLeftRight(LocalPositionY(*bar) + kHintAboveBar);
}

void SelectingFrame_Manager::OnNeaclesSelectButtonPressed(int id) {
  // A standing frame is replaced without touching the next button; the button is activated only
  // when there is no frame to replace.
  if (GameObject* previous = instantiatedPrefab.get()) {
    engine().Destroy(previous);  // gone at the end of the frame
  } else if (UIManager* ui = UIManager::instance.get()) {
    ui->ActivateNextButton();  // the level's first choice
  }
  // Cleared before the lookup, so an id without a template does not leave a reference to the frame
  // being destroyed.
  instantiatedPrefab.reset();
  if (id >= 0 && id < static_cast<int>(neckleasesPrefabs.size()) && neckleasesPrefabs[static_cast<size_t>(id)]) {
    instantiatedPrefab = engine().Instantiate(neckleasesPrefabs[static_cast<size_t>(id)], instantiteHolder.get());
  } else {
    engine().log().Error("No frame template for frame id " + std::to_string(id));
  }
  selectedID = id;
  // The first choice ends the hand, and clearing the flag keeps later choices from ending it
  // again.
  if (showHint) {
    if (SwipeHintImage* hand = SwipeHintImage::instance.get()) hand->EndMovment();
    showHint = false;
  }
}

void SelectingFrame_Manager::OnStopStepPlaying() {
  isPlaying = false;
  // Only the bar goes; the chosen frame stays in the scene.
  if (scrollViewHolder) scrollViewHolder->gameObject().SetActive(false);
}

}  // namespace lb
