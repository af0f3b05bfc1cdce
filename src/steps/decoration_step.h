#pragma once
// The decoration step: the player picks a decoration from the decoration bar, a copy pops
// into a pair of tongs that follow the finger at a fixed height, and lifting the finger
// drops a ray straight down from the tongs' tips. When it lands on the pendant the
// decoration is handed over to what was hit, slides down onto it, its id is recorded once
// for the rating, and a fresh copy of the same decoration pops into the tongs, so from the
// first choice on the tongs always hold one.
//
// The held copy hangs at the tongs' attach point; the tongs' look is a skin chosen in the
// shop, whose jaws close on the first decoration taken and stay closed.

#include <vector>

#include "core/level_manager.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/tween.h"

namespace lb {

class EventSystem;
class GameObject;
class ScrollViewHolder;
class Transform;

// A decoration's identity for the rating, on each decoration template; compared with the
// ids the customer wants.
class DragItemID : public Component {
 public:
  int id = 0;
};

// The skin marker on each tong template: names the skin's two jaws.
class TongPrefab : public Component {
 public:
  Ref<Transform> rightPart;
  Ref<Transform> leftPart;
};

// The tongs that follow the finger. The jaws come from the current skin.
class Tong_DraggingItem : public Component {
 public:
  Ref<Transform> attachPoint;  // where a held decoration sits
  Ref<Transform> rightPart;
  Ref<Transform> leftPart;

  // Closes the jaws on a decoration: each turns 2.5 degrees about y towards the other.
  void HasItemEffect();
  // Opens the jaws again. The game never opens them once a decoration was taken.
  void NormalPosition();
};

class DragingItems_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::puttingDecorations;
  bool isPlaying = false;  // input is read only while true

  // Set by the scene.
  Ref<ScrollViewHolder> scrollViewHolder;    // the decoration bar, shown while the step plays
  std::vector<PrefabRef> decorationPrefabs;  // by the id the bar's buttons send
  Ref<Tong_DraggingItem> tong;
  Ref<GameObject> boxHolder;    // its first child is where the tutorial hand points
  Ref<EventSystem> eventSystem;  // for the pointer-over-UI test
  std::vector<PrefabRef> tongObjectsPrefabs;  // tong skins in the shop's order
  Ref<GameObject> tongPrefab;                 // the clone of the current skin
  int targetLayer = kAllLayers;               // layers a decoration can land on
  Vector3 offset{0.0f};         // added to the finger's world point; its y has no effect
  Vector3 rotationOffset{0.0f};  // the tongs' world Euler angles while the step runs
  float attachTime = 0.5f;      // seconds of the slide onto the landing object

  Ref<Camera> mainCamera;
  float castDistance = 0;  // depth in front of the camera of the finger's world point
  RaycastHit hit;          // the last landing ray's hit
  Vector3 newPos{0.0f};    // the finger's world point plus offset
  Vector3 tongStartPos{0.0f};  // where the tongs were at the start; its y is their height
  bool hasItem = false;        // a decoration was chosen at least once
  Ref<Transform> hitItem;      // the decoration held in the tongs
  bool tongHintShown = false;  // the tutorial hand started once this level
  std::vector<int> dragedItemsIds;  // ids of the landed decorations, each once, in order
  bool showHint = false;
  int selectedItem = -1;  // index into decorationPrefabs of the chosen decoration; -1 none
  int tongSkin = 0;       // the skin index last asked for

  // The step begins: the tongs keep their height from here on and turn to rotationOffset,
  // and the bar shows. A false hintActive leaves showHint as it was; childID is unused.
  void StartStepPlaying(bool hintActive, int childID);
  // A bar button: the held decoration (if any) is destroyed and a copy of decoration id
  // pops into the tongs, which show. With hints on, the first choice of the level starts
  // the hand a second later.
  void OnSelectItemButtonPressed(int id);
  // The step ends: the tongs hide with whatever they hold, the next button shows and the
  // bar hides. Landed decorations stay where they are, a slide still under way finished at
  // once, and a hand still waiting to start never starts.
  void StopStepPlaying();
  // Replaces the tongs' look with skin `index` and takes its jaws.
  void UpdateTongPrefab(int index);
  const std::vector<int>& GetDragedIDs() const { return dragedItemsIds; }
  // Shrinks the box from scale 0.8 to nothing over 0.75 s, then hides it. Nothing in the
  // game starts it.
  Routine HideBoxOfItems();

  // The per-frame pointer handling, public for tests. pos is a screen point in pixels.
  void MousePressed(Vector3 pos);
  void MouseDown(Vector3 pos);
  void MouseUp(Vector3 pos);
  // Whether any UI element takes rays at the first touch (or at the pointer without one).
  bool IsPointerOverUIObject() const;

 private:
  void Start() override;
  void Update() override;
  // Puts a new copy of the chosen decoration into the tongs; nothing while none is chosen.
  void SpawnNewItem();
  // After a second, while hints are still on, the hand swipes from the tongs to child id
  // of the box.
  Routine WaitSecond(int id);
  // Keeps a pop-in or landing slide so the end of the step can finish it.
  void Own(Tween tween);

  RoutineHandle tongHint;           // WaitSecond while it waits
  std::vector<Tween> movingItems;  // pop-ins and slides of this step, finished ones dropped
};

}  // namespace lb
