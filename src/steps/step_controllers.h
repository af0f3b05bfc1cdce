#pragma once
// The crafting-step controllers as the sequencer drives them. Each holds its own step and
// whether it is playing; its start operation sets isPlaying and its stop operation clears
// it. The touch handling, tools and painting of each step arrive with that step; until
// then these controllers only keep the state above and what the rating reads.

#include <vector>

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/ref.h"

namespace lb {

class MeshRenderer;
class NeacleasHolder;

class SelectingFrame_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::selectingRing;
  bool isPlaying = false;
  bool showHint = false;
  Ref<GameObject> instantiatedPrefab;  // the chosen frame's clone
  int selectedID = -1;

  void StartPlaying(bool hint);
  void OnNeaclesSelectButtonPressed(int id);
  void OnStopStepPlaying();
};

class ResinStep_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::puttingResin;
  bool isPlaying = false;
  bool showHint = false;
  bool colouring = false;
  Ref<NeacleasHolder> neacleasHolder;
  std::vector<Color32> selectedColors;  // every distinct 8-bit colour the player applied
  int toolSkin = 0;

  void StartStepPlaying(NeacleasHolder* holder, bool hintActive);
  void ToResinColorStep();
  void StopPlaying();
  void ChangeBrushColor(const Color& value);
  void UpdateResignToolPrefab(int index);
};

class ColorCubsHolder : public Component {
 public:
  void FAdeOut();
};

class DragingItems_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::puttingDecorations;
  bool isPlaying = false;
  bool showHint = false;
  std::vector<int> dragedItemsIds;  // ids of the decorations placed
  int selectedItem = -1;
  int tongSkin = 0;

  void StartStepPlaying(bool hintActive, int childID);
  void StopStepPlaying();
  void OnSelectItemButtonPressed(int id);
  void UpdateTongPrefab(int index);
};

class GlitterCanMover_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::glitterPutting;
  bool isPlaying = false;
  bool showHint = false;
  bool glitterUsed = false;
  int glitterKind = 0;

  void StartLevelPlaying(bool hintActive);
  void StopLevelPlaying();
  void ChangeGlitterPrefabs(int id);
};

class UVStep_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::uvPart;
  bool isPlaying = false;
  bool showHint = false;
  Ref<MeshRenderer> curing;  // the resin being cured
  int scannerSkin = 0;

  void StartStepPlaying(MeshRenderer* value, bool hintActive);
  void StopPlayingStep();
  void UpdateUvScannerPrefab(int index);
};

// Spins its object at a constant rate while enabled.
class Rotate : public Component {
 public:
  Vector3 degreesPerSecond{0, 90, 0};

 private:
  void Update() override;
};

class SelectingNeacklesHolder : public Component {
 public:
  Ref<Transform> attachPoint;  // where the pendant is hung
  Ref<Rotate> rotate;
  bool isPlaying = false;
  int holderId = 0;

  void StartStepPlaying();
  void OnNeaclesHolderSelectButtonPressed(int id);
  void EnableRotation();
  void DisableRotation();
  // One slow turn of the holder.
  void RotateForOneRound();
  Rotate* GetRotateScript() { return rotate.get(); }
};

// The photo picker behind the pick-image panel's buttons.
class GalleryPhotoRetriver : public Component {};

}  // namespace lb
