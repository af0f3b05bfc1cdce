#pragma once
// Sounds by name. The clips, the music and the switches arrive with the audio manager;
// for now it keeps the names it was asked to play, in order.

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"

namespace lb {

class AudioManagerMain : public Component {
 public:
  static inline Ref<AudioManagerMain> instance;
  std::vector<std::string> played;

  void Play(const std::string& name) { played.push_back(name); }

 private:
  void Awake() override {
    if (!instance) instance = this;
  }
};

}  // namespace lb
