#pragma once
// The necklace holder of the finale and the constant spin it uses. The sequencer shows
// the holder's ring when the UV step ends, flies the finished pendant onto attachPoint,
// routes the selection bar's taps here to pick the holder's material, and then turns the
// holder: once, slowly, when a photo went into the frame, else a spin that runs until
// DisableRotation (the win panel stops and restarts it around its screenshot).

#include <vector>

#include "core/level_manager.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"

namespace lb {

// Spins its object about its own local axis, speed degrees per second of game time, every
// frame while enabled.
class Rotate : public Component {
 public:
  Vector3 axis{0, 1, 0};
  float speed = 10;

 private:
  void Update() override;
};

class SelectingNeacklesHolder : public Component {
 public:
  static constexpr float kSpinStartWait = 1.6f;    // from EnableRotation to the spin
  static constexpr float kOneRoundWait = 2;        // from RotateForOneRound to the turn
  static constexpr float kOneRoundSeconds = 3.5f;  // length of the single turn
  static constexpr float kOneRoundDegrees = 345;   // it stops short of a full circle

  GameSteps gameStep = GameSteps::neaclesHolder;
  bool isPlaying = false;  // the holder reads no input, so it never plays
  Ref<MeshRenderer> holderMesh;  // the holder's visible mesh; the selection bar picks its material
  Ref<Transform> ring;           // shown when the UV step ends
  Ref<Rotate> rotate;            // the spin of the holder's mesh; disabled until the finale
  std::vector<Material> holdMaterials;
  Ref<Transform> attachPoint;  // where the pendant is hung
  int holderId = 0;            // the last material id the selection bar sent

  void StartStepPlaying();
  // Material id modulo the number of materials, so any id of the bar maps to one.
  void OnNeaclesHolderSelectButtonPressed(int id);
  // Starts the spin kSpinStartWait seconds from now; while a start is pending, a second
  // call leaves it as it is.
  void EnableRotation();
  // Stops the spin and sets the spinning object straight (world rotation identity) at once.
  // A spin start still pending is dropped: the latest of the two calls wins.
  void DisableRotation();
  // After kOneRoundWait seconds, turns the spinning object from 0 to kOneRoundDegrees
  // about the world's up axis in kOneRoundSeconds, and leaves it there.
  void RotateForOneRound();
  // The spin on the object of holderMesh (the end screen pauses it); null without one.
  Rotate* GetRotateScript() const;

 private:
  Routine StartSpinAfterWait();
  Routine TurnOnce();
  RoutineHandle spinStart;
};

}  // namespace lb
