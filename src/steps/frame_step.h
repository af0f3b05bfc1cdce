#pragma once
// The frame selection step, and the selection bar the later steps reuse.
//
// SelectingFrame_Manager places the frame the player taps on the workbench: the first tap
// of a level shows the next button, every later tap replaces the clone. ScrollViewHolder
// is one selection bar (the content that scrolls, the selection highlight, the peek that
// shows the bar scrolls, the close animation); NeaclesSelectButton is an item button in a
// bar: it hands its id to the sequencer, which routes it to whichever step is playing, and
// it carries the lock by day and the "new" marker until its first tap.

#include <cstdint>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class GameObject;
class Image;
class RectTransform;
class Transform;

// How a selection button or a colour cup is locked.
enum class ItemLockState : std::int32_t { none = 0, days = 1, coins = 2 };

class ScrollViewHolder : public Component {
 public:
  Ref<RectTransform> contentHolder;  // the scrolled content holding the buttons
  SpriteRef SelectSprite;            // the selected button's look
  SpriteRef unlockedSprite;          // an unlocked, unselected button's look
  // Prefix of the store keys of this bar's "new" markers: the key of a button is this
  // followed by the button's id, holding 1 once the button was first tapped.
  std::string categoryID;
  Ref<Image> currentImage;  // the selected button's image
  bool isTouched = false;   // the player touched the bar; the peek stops for good
  RoutineHandle anim;       // the running peek

  // Moves the highlight from the previous selection to img.
  void OnSelectButtonPressed(Image& img);
  // The bar's touch event: freezes the peek where it stands, for good.
  void StopAnim();
  // The bar's own next button: the sequencer's next step, then the close animation.
  void OnNextButtonPressed();
  // Fades the bar out (its CanvasGroubAlphaAnim, the object stays up) while its height
  // shrinks to nothing over 0.35 s.
  void CloseHolder();
  // Content width = number of its children x 155 + 75; the height is kept.
  void ResizecontentHolder();
  SpriteRef GetUnlockedSprite() const { return unlockedSprite; }

 private:
  // The peek starts before the bar's first frame.
  void Start() override;
  // Content out to x = -30 and back over a second each, a rest of 1.25 s, again, until
  // the bar is touched.
  Routine Peek();
  Routine SlideContent(float fromX, float toX);
  Routine Close();
};

class NeaclesSelectButton : public Component {
 public:
  int id = 0;  // handed to the sequencer
  // The bar the button sits in: its sprites and categoryID serve the lock and marker
  // checks, so it must be set for none and days buttons.
  Ref<ScrollViewHolder> holder;
  ItemLockState itemLockState = ItemLockState::none;
  // For days: the day that must be completed first. requirmentCount 2 stays locked on days
  // 1 and 2 and unlocks from day 3 on.
  int requirmentCount = 0;
  bool isLocked = false;   // computed for none and days, as authored for coins
  // The cloned "new" marker: on a days button from the level it opens, until it has been
  // seen for a level or chosen. A button free from the start is never new.
  Ref<GameObject> newLabel;
  bool skipLabel = false;    // a none button that never gets the marker (none never does now)

  // The button's click; nothing while locked.
  void OnButtonPressed();
  // The store key of this button's marker.
  std::string NewItemKey() const;

 private:
  // Binds OnButtonPressed to the click of the Button on this object, so a scene never
  // binds it a second time.
  void Awake() override;
  // The lock and marker are decided once, before the first frame, for the whole level.
  void Start() override;
  void ShowLockBadge();
  void CheckNewItem();
};

class SelectingFrame_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::selectingRing;
  bool isPlaying = false;
  Ref<ScrollViewHolder> scrollViewHolder;  // the frame bar
  Ref<Transform> instantiteHolder;         // parent of the chosen frame on the workbench
  // The frame templates by frame id. Each carries a NeacleasHolder and, as its second
  // child, the object with the resin's mesh renderer.
  std::vector<PrefabRef> neckleasesPrefabs;
  Ref<GameObject> instantiatedPrefab;  // the chosen frame's clone, read by the sequencer
  int selectedID = -1;                 // the chosen frame id, rated against the order
  bool showHint = false;               // the tutorial hand shows for this step

  // The step begins: with hint, the hand swipes left and right 150 units above the bar.
  void StartPlaying(bool hint);
  // Places frame id (replacing an earlier choice); the first choice shows the next button
  // and ends the hand.
  void OnNeaclesSelectButtonPressed(int id);
  // The step ends: the bar goes away.
  void OnStopStepPlaying();
  GameObject* GetInstantiatedObject() const { return instantiatedPrefab.get(); }
  int GetSelectedID() const { return selectedID; }
};

// A rectangle's local position's y as a transform reports it: its pivot relative to its
// parent's pivot (a canvas's pivot is its centre), in layout units.
float LocalPositionY(const RectTransform& rect);

}  // namespace lb
