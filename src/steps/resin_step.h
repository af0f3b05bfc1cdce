#pragma once
// The resin steps: pouring resin into the pendant, then colouring it from the colour cups.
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

}  // namespace lb
