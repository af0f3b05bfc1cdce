#include "steps/resin_step.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

void ResinStep_Manager::StartStepPlaying(NeacleasHolder* holder, bool hintActive) {
  neacleasHolder = holder;
  showHint = hintActive;
  isPlaying = true;
  colouring = false;
}

void ResinStep_Manager::ToResinColorStep() {
  gameStep = GameSteps::coloringResin;
  colouring = true;
}

void ResinStep_Manager::StopPlaying() { isPlaying = false; }

void ResinStep_Manager::ChangeBrushColor(const Color& value) {
  // The rating compares 8-bit colours, so two floats that round to the same bytes are one
  // colour.
  const Color32 bytes = ToColor32(value);
  if (std::find(selectedColors.begin(), selectedColors.end(), bytes) == selectedColors.end())
    selectedColors.push_back(bytes);
}

void ResinStep_Manager::UpdateResignToolPrefab(int index) { toolSkin = index; }

void ColorCubsHolder::FAdeOut() {}

}  // namespace lb
