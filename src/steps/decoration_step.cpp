#include "steps/decoration_step.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

void DragingItems_Manager::StartStepPlaying(bool hintActive, int /*childID: unused by the step*/) {
  showHint = hintActive;
  isPlaying = true;
}

void DragingItems_Manager::StopStepPlaying() { isPlaying = false; }

void DragingItems_Manager::OnSelectItemButtonPressed(int id) { selectedItem = id; }

void DragingItems_Manager::UpdateTongPrefab(int index) { tongSkin = index; }

}  // namespace lb
