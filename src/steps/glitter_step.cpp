#include "steps/glitter_step.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

void GlitterCanMover_Manager::StartLevelPlaying(bool hintActive) {
  showHint = hintActive;
  isPlaying = true;
}

void GlitterCanMover_Manager::StopLevelPlaying() { isPlaying = false; }

void GlitterCanMover_Manager::ChangeGlitterPrefabs(int id) { glitterKind = id; }

}  // namespace lb
