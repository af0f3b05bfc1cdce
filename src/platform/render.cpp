/*
 * Play stamps the engine's time, and isPlaying works out the burst's state from it when asked.
 */
#include "platform/render.h"

#include "platform/engine.h"

namespace lb {

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  playedAt = engine().time().time;
  stopped = false;
  ++plays;
}

void ParticleSystem::Stop() { stopped = true; }

bool ParticleSystem::isPlaying() const {
  // Played at 2 with lifetime 1, it reads false from 3 on.
  return !stopped && playedAt >= 0 && engine().time().time < playedAt + lifetime;
}

}  // namespace lb
