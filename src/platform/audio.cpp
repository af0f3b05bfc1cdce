/*
 * Turns calls on audio sources into voices on an output device and keeps those voices in step with
 * the fields of their sources. A source looks up the system attached to its engine; the system has
 * the device start a voice and stores the returned id beside the source's liveness token. Update
 * then sends on changed settings, moves the device forward and drops finished voices, in that
 * order. The null device stands in for real output by advancing positions with plain arithmetic.
 * Voice ids mean something only to the device that issued them, so changing devices ends all
 * voices first.
 */
#include "platform/audio.h"

#include "platform/engine_slot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/math.h"

namespace lb {

namespace {

// NaN needs its own test because std::clamp returns it unchanged, every comparison with it being
// false. Other values are bounded: 0 becomes 0.05 and 20 becomes 8.
float ClampPitch(float value) { return std::isnan(value) ? 1.0f : std::clamp(value, kMinPitch, kMaxPitch); }

}  // namespace

// --- NullAudioDevice -------------------------------------------------------------------

VoiceId NullAudioDevice::Start(const AudioClipRef& clip, const VoiceSettings& settings) {
  // Refusing clips without samples or a sample rate also guarantees a length above zero, which the
  // fmod in Update divides by.
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return kNoVoice;
  Voice voice;
  voice.id = nextId++;
  voice.clip = clip;
  voice.settings = settings;
  voices.push_back(std::move(voice));
  ++starts;
  return voices.back().id;
}

// The pointer leads into the vector, so it holds only until a voice is added or erased.
NullAudioDevice::Voice* NullAudioDevice::FindVoice(VoiceId voice) {
  auto found = std::find_if(voices.begin(), voices.end(), [voice](const Voice& v) { return v.id == voice; });
  return found == voices.end() ? nullptr : &*found;
}

const NullAudioDevice::Voice* NullAudioDevice::Find(VoiceId voice) const {
  return const_cast<NullAudioDevice*>(this)->FindVoice(voice);
}

void NullAudioDevice::Stop(VoiceId voice) {
  std::erase_if(voices, [voice](const Voice& v) { return v.id == voice; });
}

void NullAudioDevice::Pause(VoiceId voice) {
  if (Voice* v = FindVoice(voice)) v->paused = true;
}

void NullAudioDevice::Resume(VoiceId voice) {
  if (Voice* v = FindVoice(voice)) v->paused = false;
}

void NullAudioDevice::SetGain(VoiceId voice, float gain) {
  if (Voice* v = FindVoice(voice)) v->settings.gain = gain;
}

void NullAudioDevice::SetPitch(VoiceId voice, float pitch) {
  if (Voice* v = FindVoice(voice)) v->settings.pitch = pitch;
}

void NullAudioDevice::SetLoop(VoiceId voice, bool loop) {
  if (Voice* v = FindVoice(voice)) v->settings.loop = loop;
}

VoiceState NullAudioDevice::State(VoiceId voice) const {
  const Voice* v = Find(voice);
  if (!v) return VoiceState::stopped;
  return v->paused ? VoiceState::paused : VoiceState::playing;
}

void NullAudioDevice::Update(float deltaSeconds) {
  if (deltaSeconds <= 0) return;
  for (Voice& v : voices) {
    if (v.paused) continue;
    // Pitch scales the time step: half a second at pitch 2 moves the voice one second into its
    // clip.
    v.position += static_cast<double>(deltaSeconds) * v.settings.pitch;
    const double length = v.clip->length();
    // The remainder keeps the overshoot, so a loop does not drift: in a 2 second clip, position
    // 2.3 becomes 0.3.
    if (v.settings.loop) v.position = std::fmod(v.position, length);
  }
  std::erase_if(voices, [](const Voice& v) { return !v.settings.loop && v.position >= v.clip->length(); });
}

// --- AudioSystem -----------------------------------------------------------------------

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device)
    : output(device ? std::move(device) : std::make_unique<NullAudioDevice>()) {}

AudioSystem::~AudioSystem() {
  Detach();
  StopEverything();
}

void AudioSystem::Attach(Engine& engine) {
  Detach();
  // Going through the previous system's own Detach also clears its attachedTo, so when it is
  // destroyed later it leaves this engine's slot alone.
  if (AudioSystem* previous = Of(engine)) previous->Detach();
  EngineSlot<AudioSystem>::Put(engine, *this);
  attachedTo = &engine;
}

void AudioSystem::Detach() {
  if (!attachedTo) return;
  EngineSlot<AudioSystem>::Remove(*this);
  attachedTo = nullptr;
}

AudioSystem* AudioSystem::Of(const Engine& engine) { return EngineSlot<AudioSystem>::Of(engine); }

// Voices are stopped while the old device still exists, since their ids cannot be used on the next
// one. The listener volume is then sent again because the new device has not been told it.
void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
  StopEverything();
  output = device ? std::move(device) : std::make_unique<NullAudioDevice>();
  output->SetListenerGain(listener);
}

void AudioSystem::SetListenerVolume(float volume) {
  listener = Clamp01(volume);
  output->SetListenerGain(listener);
}

float AudioSystem::groupGain(int group) const {
  return group >= 0 && group < kMixerGroupCount ? groupGains[static_cast<size_t>(group)] : 0.0f;
}

void AudioSystem::SetGroupGain(int group, float gain) {
  if (group < 0 || group >= kMixerGroupCount) return;
  groupGains[static_cast<size_t>(group)] = Clamp01(gain);
  // Applied at once, so a muted group goes silent without waiting for the next Update.
  for (Voice& voice : voices) Apply(voice);
}

// Combines the source's fields with what is particular to one voice. The three gains multiply:
// volume 0.5, scale 0.5 and group gain 1 give 0.25. A group outside the valid range contributes 0
// and so silences the voice. Mute only zeroes the gain, leaving the voice to advance and end as
// usual.
VoiceSettings AudioSystem::SettingsFor(const AudioSource& source, const Voice& voice) const {
  VoiceSettings settings;
  const float gain = Clamp01(source.volume) * Clamp01(voice.volumeScale) * groupGain(source.mixerGroup);
  settings.gain = source.mute ? 0.0f : gain;
  settings.pitch = ClampPitch(source.pitch);
  settings.loop = !voice.oneShot && source.loop;
  return settings;
}

// Compares the wanted settings with those last sent and calls the device only for differences. The
// liveness check has to come before the owner is dereferenced, because the raw pointer may outlast
// the source.
void AudioSystem::Apply(Voice& voice) {
  if (!voice.ownerLife || !voice.ownerLife->alive) return;
  const VoiceSettings wanted = SettingsFor(*voice.owner, voice);
  if (wanted.gain != voice.applied.gain) output->SetGain(voice.id, wanted.gain);
  if (wanted.pitch != voice.applied.pitch) output->SetPitch(voice.id, wanted.pitch);
  if (wanted.loop != voice.applied.loop) output->SetLoop(voice.id, wanted.loop);
  voice.applied = wanted;
}

void AudioSystem::Update(float deltaSeconds) {
  for (Voice& voice : voices) {
    if (voice.ownerLife && voice.ownerLife->alive) {
      Apply(voice);
    } else {
      // The source went without a chance to stop its sounds (freed with its engine, say).
      output->Stop(voice.id);
      // Marks the voice for the sweep below; erasing it here would invalidate the running loop.
      voice.id = kNoVoice;
    }
  }
  // The device moves on before the sweep, so a voice that ends during this frame is forgotten in
  // the same call.
  output->Update(deltaSeconds);
  std::erase_if(voices, [this](const Voice& voice) {
    return voice.id == kNoVoice || output->State(voice.id) == VoiceState::stopped;
  });
}

bool AudioSystem::BelongsTo(const Voice& voice, const AudioSource& source) {
  // By liveness token rather than address: a new source may be made where a freed one was.
  return voice.ownerLife == source.Life();
}

// Replaces the source's main voice and leaves its one-shots alone. The old voice is stopped before
// the clip is checked, so playing with no clip set still silences the previous one.
void AudioSystem::PlayMain(const AudioSource& source) {
  std::erase_if(voices, [this, &source](const Voice& voice) {
    if (!BelongsTo(voice, source) || voice.oneShot) return false;
    output->Stop(voice.id);
    return true;
  });
  if (!source.clip) return;
  Voice voice;
  voice.owner = &source;
  voice.ownerLife = source.Life();
  // Settings are worked out before the start, so the first moment of sound already has the right
  // gain and pitch.
  voice.applied = SettingsFor(source, voice);
  voice.id = output->Start(source.clip, voice.applied);
  // A refused start leaves no entry behind, so the table holds only ids the device gave out.
  if (voice.id != kNoVoice) voices.push_back(std::move(voice));
}

void AudioSystem::PlayOneShot(const AudioSource& source, const AudioClipRef& clip, float volumeScale) {
  if (!clip) return;
  Voice voice;
  voice.owner = &source;
  voice.ownerLife = source.Life();
  voice.volumeScale = volumeScale;
  // Must be set, like volumeScale, before SettingsFor reads it; otherwise a looping source would
  // make its one-shot loop as well.
  voice.oneShot = true;
  voice.applied = SettingsFor(source, voice);
  voice.id = output->Start(clip, voice.applied);
  if (voice.id != kNoVoice) voices.push_back(std::move(voice));
}

void AudioSystem::PauseAll(const AudioSource& source) {
  for (const Voice& voice : voices)
    if (BelongsTo(voice, source)) output->Pause(voice.id);
}

void AudioSystem::ResumeAll(const AudioSource& source) {
  for (const Voice& voice : voices)
    if (BelongsTo(voice, source) && output->State(voice.id) == VoiceState::paused) output->Resume(voice.id);
}

void AudioSystem::StopAll(const AudioSource& source) {
  std::erase_if(voices, [this, &source](const Voice& voice) {
    if (!BelongsTo(voice, source)) return false;
    output->Stop(voice.id);
    return true;
  });
}

// Asks the device instead of trusting the table, since a voice that has ended stays listed until
// the next Update.
bool AudioSystem::AnyPlaying(const AudioSource& source) const {
  return std::any_of(voices.begin(), voices.end(), [this, &source](const Voice& voice) {
    return BelongsTo(voice, source) && output->State(voice.id) == VoiceState::playing;
  });
}

void AudioSystem::StopEverything() {
  for (const Voice& voice : voices) output->Stop(voice.id);
  voices.clear();
}

// --- AudioSource -----------------------------------------------------------------------

AudioSystem* AudioSource::System() const { return AudioSystem::Of(engine()); }

// Resuming comes first so that paused one-shots carry on; PlayMain then stops the old main voice,
// resumed or not, and starts the clip afresh.
void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  AudioSystem* system = System();
  if (!system) return;
  system->ResumeAll(*this);
  system->PlayMain(*this);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) return;
  if (AudioSystem* system = System()) system->PlayOneShot(*this, oneShot, volumeScale);
}

// Needs no enabled check, unlike UnPause: disabling the source has already stopped its voices,
// which leaves nothing to hold.
void AudioSource::Pause() {
  if (AudioSystem* system = System()) system->PauseAll(*this);
}

void AudioSource::UnPause() {
  if (!isActiveAndEnabled()) return;
  if (AudioSystem* system = System()) system->ResumeAll(*this);
}

void AudioSource::Stop() {
  if (AudioSystem* system = System()) system->StopAll(*this);
}

bool AudioSource::isPlaying() const {
  const AudioSystem* system = System();
  return system && system->AnyPlaying(*this);
}

void AudioSource::OnEnable() {
  // Play tests isActiveAndEnabled itself, so this relies on the source already counting as enabled
  // when OnEnable runs.
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

// Stopping again after OnDisable does no harm, as no voices of this source are left to match.
void AudioSource::OnDestroy() { Stop(); }

// --- AudioListener ---------------------------------------------------------------------

float AudioListener::volume(const Engine& engine) {
  const AudioSystem* system = AudioSystem::Of(engine);
  return system ? system->listenerVolume() : 1.0f;
}

void AudioListener::SetVolume(Engine& engine, float value) {
  if (AudioSystem* system = AudioSystem::Of(engine)) system->SetListenerVolume(value);
}

}  // namespace lb
