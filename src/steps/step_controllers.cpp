/*
 * Gives the step controllers the entry points that start and stop them and take the player's
 * picks. Starting a step raises isPlaying, and the start calls that receive a hint flag keep it;
 * stopping lowers isPlaying again. Picks and skin changes are stored as plain indices without a
 * range check, and starting a step does not reset them, so an earlier pick survives a restart.
 */
#include "steps/step_controllers.h"

#include "platform/engine.h"
#include "platform/tween.h"
#include "steps/neacleas_holder.h"

namespace lb {

void SelectingFrame_Manager::StartPlaying(bool hint) {
  isPlaying = true;
  showHint = hint;
}

// A pick made while the step is not playing is dropped, so selectedID keeps its last value.
void SelectingFrame_Manager::OnNeaclesSelectButtonPressed(int id) {
  if (!isPlaying) return;
  selectedID = id;
}

void SelectingFrame_Manager::OnStopStepPlaying() { isPlaying = false; }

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
  // The linear search keeps the colours in the order they were first applied: red, blue, red
  // leaves two entries, red first.
  if (std::find(selectedColors.begin(), selectedColors.end(), bytes) == selectedColors.end())
    selectedColors.push_back(bytes);
}

void ResinStep_Manager::UpdateResignToolPrefab(int index) { toolSkin = index; }

void ColorCubsHolder::FAdeOut() {}

void DragingItems_Manager::StartStepPlaying(bool hintActive, int /*childID: unused by the step*/) {
  showHint = hintActive;
  isPlaying = true;
}

void DragingItems_Manager::StopStepPlaying() { isPlaying = false; }

void DragingItems_Manager::OnSelectItemButtonPressed(int id) { selectedItem = id; }

void DragingItems_Manager::UpdateTongPrefab(int index) { tongSkin = index; }

void GlitterCanMover_Manager::StartLevelPlaying(bool hintActive) {
  showHint = hintActive;
  isPlaying = true;
}

void GlitterCanMover_Manager::StopLevelPlaying() { isPlaying = false; }

void GlitterCanMover_Manager::ChangeGlitterPrefabs(int id) { glitterKind = id; }

void UVStep_Manager::StartStepPlaying(MeshRenderer* value, bool hintActive) {
  curing = value;
  showHint = hintActive;
  isPlaying = true;
}

void UVStep_Manager::StopPlayingStep() { isPlaying = false; }

void UVStep_Manager::UpdateUvScannerPrefab(int index) { scannerSkin = index; }

// Scaling by the frame time keeps the speed independent of the frame rate: 90 degrees per second
// over a 0.02 s frame turns 1.8 degrees.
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

// The continuous spin goes off first so that it does not run alongside the three-second tween. It
// stays off afterwards until EnableRotation is called.
void SelectingNeacklesHolder::RotateForOneRound() {
  DisableRotation();
  DOLocalRotate(engine(), transform(), Vector3(0, 345, 0), 3.0f);
}

}  // namespace lb
