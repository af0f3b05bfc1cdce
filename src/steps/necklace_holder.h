#pragma once
// The necklace holder the finished pendant hangs on, and the constant spin it uses.
// The sequencer starts and stops it; its own touch handling and tools arrive with the step.

#include "core/level_manager.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace lb {

class NeacleasHolder;


class Rotate : public Component {
 public:
  Vector3 degreesPerSecond{0, 90, 0};

 private:
  void Update() override;
};


class SelectingNeacklesHolder : public Component {
 public:
  Ref<Transform> attachPoint;  // where the pendant is hung
  Ref<Rotate> rotate;
  bool isPlaying = false;
  int holderId = 0;

  void StartStepPlaying();
  void OnNeaclesHolderSelectButtonPressed(int id);
  void EnableRotation();
  void DisableRotation();
  // One slow turn of the holder.
  void RotateForOneRound();
  Rotate* GetRotateScript() { return rotate.get(); }
};

}  // namespace lb
