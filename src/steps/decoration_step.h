#pragma once
// The decoration step: tongs pick decorations from the box and place them on the resin.
// The sequencer starts and stops it; its own touch handling and tools arrive with the step.

#include <vector>

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace lb {

class NeacleasHolder;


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

}  // namespace lb
