#pragma once
// Camera effects. The zoom's press-and-release behaviour arrives with the camera effects;
// the sequencer already asks it to move to its end position at the finale.

#include "platform/component.h"
#include "platform/ref.h"

namespace lb {

class CameraZoomEffect : public Component {
 public:
  static inline Ref<CameraZoomEffect> instance;
  bool atEndPosition = false;

  void MoveEndPos() { atEndPosition = true; }

 private:
  void Awake() override {
    if (!instance) instance = this;
  }
};

}  // namespace lb
