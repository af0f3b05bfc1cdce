/*
 * Finds sounds by name and plays them on two kinds of source: one made for each entry of
 * soundClips and clipsRandom, and a shared effects source whose clip is swapped before it plays.
 * Awake has to run first, since it creates the per-entry sources; an entry whose source is null is
 * passed over in silence. Music is not looked up by name: it is switched by enabling or disabling
 * its own source.
 */
#include "services/audio_manager.h"

#include "platform/engine.h"

namespace lb {

void AudioManagerMain::Awake() {
  // A second manager leaves before adding any source, so the instance and its lists stay with the
  // first.
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  for (SoundClips& entry : soundClips) {
    auto* source = gameObject().AddComponent<AudioSource>();
    source->clip = entry.clip;
    source->volume = entry.Volume;
    entry.audioSource = source;
  }
  // No clip is set here, because PlayRandomized picks one for each play.
  for (ClipsRandom& entry : clipsRandom) {
    auto* source = gameObject().AddComponent<AudioSource>();
    source->volume = entry.Volume;
    entry.audioSource = source;
  }
}

// The first entry with the name wins, so a later duplicate is never reached. The pointer leads
// into the vector itself and holds only until that list is resized.
template <class Entry>
Entry* AudioManagerMain::Lookup(std::vector<Entry>& entries, std::string_view name) {
  for (Entry& entry : entries)
    if (entry.clipName == name) return &entry;
  return nullptr;
}

void AudioManagerMain::NotFound(std::string_view name) {
  engine().log().Debug("Sound " + std::string(name) + " not Found");
}

void AudioManagerMain::Play(std::string_view name) {
  // Tested before the lookup, so an unknown name is not logged while effects are off.
  if (sfxDisabled) return;
  SoundClips* entry = Lookup(soundClips, name);
  if (!entry) return NotFound(name);
  if (entry->audioSource) entry->audioSource->Play();
}

void AudioManagerMain::PlaySingleclips(std::string_view name) {
  if (sfxDisabled) return;
  SingleClips* entry = Lookup(singleClips, name);
  if (!entry) return NotFound(name);
  if (!effectsSource) return;
  effectsSource->clip = entry->clip;
  effectsSource->Play();
}

void AudioManagerMain::PlayRandomized(std::string_view name) {
  if (sfxDisabled) return;
  ClipsRandom* entry = Lookup(clipsRandom, name);
  if (!entry) return NotFound(name);
  if (entry->clips.empty() || !entry->audioSource) return;
  // The index is used unchecked and relies on Range leaving out its upper bound: three clips give
  // 0, 1 or 2.
  const int index = engine().random().Range(0, static_cast<int>(entry->clips.size()));
  entry->audioSource->clip = entry->clips[static_cast<size_t>(index)];
  entry->audioSource->Play();
}

void AudioManagerMain::PlaySingle(const AudioClipRef& clip) {
  if (sfxDisabled || !effectsSource) return;
  effectsSource->PlayOneShot(clip);
}

void AudioManagerMain::RandomizeSFX(const std::vector<AudioClipRef>& clips) {
  if (clips.empty() || !effectsSource) return;
  const int index = engine().random().Range(0, static_cast<int>(clips.size()));
  const float pitch = engine().random().Range(lowPitchRange, highPitchRange);
  effectsSource->pitch = pitch;
  effectsSource->clip = clips[static_cast<size_t>(index)];
  effectsSource->Play();
}

// Works with effects switched off too, so a sound begun before the switch can still be ended.
void AudioManagerMain::StopSound(std::string_view name) {
  SoundClips* entry = Lookup(soundClips, name);
  if (!entry) return NotFound(name);
  if (entry->audioSource) entry->audioSource->Stop();
}

void AudioManagerMain::StopPlayedAudio() {
  for (ClipsRandom& entry : clipsRandom)
    if (entry.audioSource) entry.audioSource->Stop();
  for (SoundClips& entry : soundClips)
    if (entry.audioSource) entry.audioSource->Stop();
}

bool AudioManagerMain::EffectSourceIsPlaying() const { return effectsSource && effectsSource->isPlaying(); }

void AudioManagerMain::PlayMainMusic() {
  if (musicSource) musicSource->SetEnabled(true);
}

void AudioManagerMain::StopMainMusic() {
  if (musicSource) musicSource->SetEnabled(false);
}

// Only this method keeps musicMuted in step with the music; calling PlayMainMusic or StopMainMusic
// directly leaves the flag as it was.
void AudioManagerMain::MusicButtonPressed() {
  Play("button");
  if (musicMuted) {
    musicMuted = false;
    PlayMainMusic();
  } else {
    musicMuted = true;
    StopMainMusic();
  }
}

void AudioManagerMain::SetLowMixer() {
  if (musicSource) musicSource->mixerGroup = lowMixer;
}

void AudioManagerMain::SetnormalMixer() {
  if (musicSource) musicSource->mixerGroup = normalMixer;
}

void AudioManagerMain::DisableAudioLisner() { AudioListener::SetVolume(engine(), 0); }

void AudioManagerMain::EnableAudioLisner() { AudioListener::SetVolume(engine(), 1); }

}  // namespace lb
