#pragma once
// The UV curing step: the scanner cures the resin.
// The sequencer starts and stops it; its own touch handling and tools arrive with the step.

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace lb {

class NeacleasHolder;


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

}  // namespace lb
