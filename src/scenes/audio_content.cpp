/*
 * Builds one object holding two audio sources, a looping one for music and one for effects, and
 * hands both to the manager component along with a clip entry for each row of the effect table.
 */
#include "scenes/audio_content.h"

#include "platform/engine.h"
#include "scenes/sound_synth.h"
#include "services/audio_manager.h"

namespace lb {

namespace {
// Per-effect volumes: the coin and win sounds sit a little forward.
struct EffectVolume {
  std::string_view name;
  float volume;
};
constexpr EffectVolume kEffectVolumes[] = {{"button", 0.8f}, {"pop", 0.8f}, {"coin", 1.0f},
                                           {"win", 1.0f},    {"shine", 0.9f}, {"photo", 0.9f}};
constexpr float kMusicVolume = 0.45f;
}  // namespace

void BuildAudioManager(Engine& engine, const std::vector<AudioClipRef>& sounds) {
  GameObject* object = engine.CreateObject("AudioManager");
  auto* effects = object->AddComponent<AudioSource>();
  auto* music = object->AddComponent<AudioSource>();
  music->clip = FindSound(sounds, kMusicSoundName);
  music->loop = true;
  music->playOnAwake = true;
  music->volume = kMusicVolume;
  music->mixerGroup = kMusicGroup;
  auto* manager = object->AddComponent<AudioManagerMain>();
  manager->effectsSource = effects;
  manager->musicSource = music;
  // The name both finds the clip and labels the entry, so a new effect needs a row whose name
  // matches its sound.
  for (const EffectVolume& effect : kEffectVolumes)
    manager->soundClips.push_back({FindSound(sounds, effect.name), std::string(effect.name), effect.volume, {}});
}

}  // namespace lb
