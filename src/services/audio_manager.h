#pragma once
// The one place the game plays its short sounds by name and switches the music and the
// sound effects. It survives scene loads, so the music runs on while levels reload; the
// copy each reload brings destroys itself. The settings panel stores the player's choices
// and calls the switches here; the manager itself keeps them only in memory.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/ref.h"

namespace lb {

// A named sound with its own source, so different names overlap and the same name restarts.
struct SoundClips {
  AudioClipRef clip;
  std::string clipName;
  float Volume = 1;
  Ref<AudioSource> audioSource;  // made when the manager is created
};

// A named clip played through the shared effects source.
struct SingleClips {
  AudioClipRef clip;
  std::string clipName;
};

// A named group of interchangeable clips with its own source. Never empty.
struct ClipsRandom {
  std::vector<AudioClipRef> clips;
  std::string clipName;
  float Volume = 1;
  Ref<AudioSource> audioSource;  // made when the manager is created
};

class AudioManagerMain : public Component {
 public:
  static inline Ref<AudioManagerMain> instance;

  bool musicMuted = false;
  std::vector<SingleClips> singleClips;
  std::vector<SoundClips> soundClips;
  std::vector<ClipsRandom> clipsRandom;
  Ref<AudioSource> effectsSource;  // does not loop, does not start by itself
  Ref<AudioSource> musicSource;    // loops, starts whenever it becomes enabled
  float lowPitchRange = 0.95f;
  float highPitchRange = 1.05f;
  int normalMixer = kMusicGroup;
  int lowMixer = kMusicGroup;
  bool sfxDisabled = false;

  void Play(std::string_view name);
  void PlaySingleclips(std::string_view name);
  void PlayRandomized(std::string_view name);
  void PlaySingle(const AudioClipRef& clip);
  void RandomizeSFX(const std::vector<AudioClipRef>& clips);
  void StopSound(std::string_view name);
  void StopPlayedAudio();
  bool EffectSourceIsPlaying() const;
  void DisableSFX() { sfxDisabled = true; }
  void EnableSFX() { sfxDisabled = false; }
  // Whether sound effects may sound now (true with no manager). The steps' work sounds
  // (pouring, glitter, the UV hum) play on sources of their own and ask this first, so the
  // settings' switch silences them with the rest.
  static bool SoundEffectsOn() { return !instance || !instance->sfxDisabled; }
  void PlayMainMusic();
  void StopMainMusic();
  void MusicButtonPressed();
  void SetLowMixer();
  void SetnormalMixer();
  void DisableAudioLisner();
  void EnableAudioLisner();

 private:
  void Awake() override;
  void NotFound(std::string_view name);
  template <class Entry>
  static Entry* Lookup(std::vector<Entry>& entries, std::string_view name);
};

}  // namespace lb
