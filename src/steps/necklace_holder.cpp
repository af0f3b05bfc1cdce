#include "steps/necklace_holder.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

void Rotate::Update() { transform().Rotate(degreesPerSecond * engine().time().deltaTime); }

void SelectingNeacklesHolder::StartStepPlaying() {
  isPlaying = true;
  gameObject().SetActive(true);
}

void SelectingNeacklesHolder::OnNeaclesHolderSelectButtonPressed(int id) { holderId = id; }

void SelectingNeacklesHolder::EnableRotation() {
  if (rotate) rotate->SetEnabled(true);
}

void SelectingNeacklesHolder::DisableRotation() {
  if (rotate) rotate->SetEnabled(false);
}

void SelectingNeacklesHolder::RotateForOneRound() {
  DisableRotation();
  DOLocalRotate(engine(), transform(), Vector3(0, 345, 0), 3.0f);
}

}  // namespace lb
