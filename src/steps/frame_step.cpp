#include "steps/frame_step.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

void SelectingFrame_Manager::StartPlaying(bool hint) {
  isPlaying = true;
  showHint = hint;
}

void SelectingFrame_Manager::OnNeaclesSelectButtonPressed(int id) {
  if (!isPlaying) return;
  selectedID = id;
}

void SelectingFrame_Manager::OnStopStepPlaying() { isPlaying = false; }

}  // namespace lb
