#pragma once
// The emoji and word reactions over the customer. The particles themselves arrive with the
// reactions; the sequencer's random cheer already reaches this operation.

#include "platform/component.h"
#include "platform/ref.h"

namespace lb {

class EmojiParticles_Manager : public Component {
 public:
  static inline Ref<EmojiParticles_Manager> instance;
  int goodEmojisPlayed = 0;

  void PlayRandomGoodAnimatedEmoji() { ++goodEmojisPlayed; }

 private:
  void Awake() override {
    if (!instance) instance = this;
  }
};

}  // namespace lb
