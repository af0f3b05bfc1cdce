#include "steps/necklace_holder.h"

#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace lb {

void Rotate::Update() {
  const float length = glm::length(axis);
  if (length <= 0) return;
  const float degrees = speed * engine().time().deltaTime;
  transform().SetLocalRotation(transform().localRotation() * glm::angleAxis(degrees * kDeg2Rad, axis / length));
}

void SelectingNeacklesHolder::StartStepPlaying() {
  if (ring) ring->gameObject().SetActive(true);
}

void SelectingNeacklesHolder::OnNeaclesHolderSelectButtonPressed(int id) {
  holderId = id;
  if (holdMaterials.empty() || !holderMesh) {
    engine().log().Debug("No holder material for id " + std::to_string(id));
    return;
  }
  const int count = static_cast<int>(holdMaterials.size());
  // The bar's ids are not negative; the extra count keeps a stray one inside the list.
  const int index = ((id % count) + count) % count;
  holderMesh->material = holdMaterials[static_cast<size_t>(index)];
}

void SelectingNeacklesHolder::EnableRotation() {
  if (engine().routines().IsRunning(spinStart)) return;
  spinStart = StartRoutine(StartSpinAfterWait());
}

Routine SelectingNeacklesHolder::StartSpinAfterWait() {
  co_await Seconds(kSpinStartWait);
  if (rotate) rotate->SetEnabled(true);
}

void SelectingNeacklesHolder::DisableRotation() {
  // The win panel's share stops the necklace for its picture: a spin start still waiting
  // from the finale would set it turning again in the middle of the capture.
  StopRoutine(spinStart);
  if (!rotate) return;
  rotate->SetEnabled(false);
  rotate->transform().SetRotation(Quaternion(1, 0, 0, 0));
}

void SelectingNeacklesHolder::RotateForOneRound() { StartRoutine(TurnOnce()); }

Routine SelectingNeacklesHolder::TurnOnce() {
  co_await Seconds(kOneRoundWait);
  float clock = 0;
  while (clock < kOneRoundSeconds) {
    clock += engine().time().deltaTime;
    if (!rotate) co_return;
    rotate->transform().SetEulerAngles(Vector3(0, kOneRoundDegrees * Clamp01(clock / kOneRoundSeconds), 0));
    co_await NextFrame();
  }
}

Rotate* SelectingNeacklesHolder::GetRotateScript() const {
  return holderMesh ? holderMesh->gameObject().GetComponent<Rotate>() : nullptr;
}

}  // namespace lb
