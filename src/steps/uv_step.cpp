#include "steps/uv_step.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

void UVStep_Manager::StartStepPlaying(MeshRenderer* value, bool hintActive) {
  curing = value;
  showHint = hintActive;
  isPlaying = true;
}

void UVStep_Manager::StopPlayingStep() { isPlaying = false; }

void UVStep_Manager::UpdateUvScannerPrefab(int index) { scannerSkin = index; }

}  // namespace lb
