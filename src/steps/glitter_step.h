#pragma once
// The glitter step: the can is shaken over the pendant.
// The sequencer starts and stops it; its own touch handling and tools arrive with the step.

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace lb {

class NeacleasHolder;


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

}  // namespace lb
