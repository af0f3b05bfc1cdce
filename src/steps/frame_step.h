#pragma once
// The frame selection step: the bar of frames, the chosen frame's clone and its id.
// The sequencer starts and stops it; its own touch handling and tools arrive with the step.

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace lb {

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

}  // namespace lb
