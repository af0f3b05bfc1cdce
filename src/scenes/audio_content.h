#pragma once
// The game scene's audio manager as an editor would set it up: one named entry per effect
// sound, the shared effects source and the looping music source.

#include <vector>

#include "platform/audio.h"

namespace lb {

class Engine;

// Adds the "AudioManager" object (it survives scene loads; a reload's copy destroys itself).
void BuildAudioManager(Engine& engine, const std::vector<AudioClipRef>& sounds);

}  // namespace lb
