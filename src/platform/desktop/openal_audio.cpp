/*
 * Plays clips through a fixed pool of OpenAL sources and hands callers voice ids instead of the
 * sources themselves. Start converts a clip to a cached buffer, takes a free source and tags its
 * slot with a fresh id; the other voice calls look that id up and do nothing when it is gone.
 * Update returns ended sources to the pool, and Start can also take over one that ended since. The
 * functions at the end make a context current before they build the device object, because its
 * constructor already issues AL calls.
 */
#include "platform/desktop/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lb {

namespace {

class OpenAlDevice final : public AudioDevice {
 public:
  OpenAlDevice(ALCdevice* device, ALCcontext* context) : device(device), context(context) {
    std::array<ALuint, kOpenAlVoices> ids{};
    alGenSources(kOpenAlVoices, ids.data());
    if (alGetError() != AL_NO_ERROR) return;  // no voices: every Start gives kNoVoice
    for (ALuint id : ids) {
      // Every sound sits on the listener, so OpenAL's distance model leaves it alone.
      alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(id, AL_POSITION, 0, 0, 0);
      alSourcef(id, AL_ROLLOFF_FACTOR, 0);
      slots.push_back({id, kNoVoice});
    }
  }

  ~OpenAlDevice() override {
    // Sources go first, since OpenAL refuses to delete a buffer that a source still holds. The
    // context goes after both, as the AL calls need it current.
    for (Slot& slot : slots) {
      alSourceStop(slot.source);
      alSourcei(slot.source, AL_BUFFER, 0);
      alDeleteSources(1, &slot.source);
    }
    for (auto& [clip, cached] : buffers) alDeleteBuffers(1, &cached.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  VoiceId Start(const AudioClipRef& clip, const VoiceSettings& settings) override {
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return kNoVoice;
    // The upload comes before the search for a source, so a clip is cached even when the pool is
    // full and this start is dropped.
    const ALuint buffer = BufferFor(clip);
    if (!buffer) return kNoVoice;
    Slot* slot = FreeSlot();
    if (!slot) return kNoVoice;
    alSourceStop(slot->source);
    alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(slot->source, AL_GAIN, settings.gain);
    alSourcef(slot->source, AL_PITCH, settings.pitch);
    alSourcei(slot->source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(slot->source);
    // Overwriting the id cuts off the slot's earlier voice: Find no longer matches it, so a late
    // Stop for an ended sound cannot silence the new one.
    slot->voice = nextId++;
    return slot->voice;
  }

  void Stop(VoiceId voice) override {
    if (Slot* slot = Find(voice)) Release(*slot);
  }
  void Pause(VoiceId voice) override {
    if (Slot* slot = Find(voice)) alSourcePause(slot->source);
  }
  void Resume(VoiceId voice) override {
    // alSourcePlay would restart a playing source from its beginning and replay an ended one, so
    // only a paused source is touched.
    if (Slot* slot = Find(voice); slot && SourceState(*slot) == AL_PAUSED) alSourcePlay(slot->source);
  }
  void SetGain(VoiceId voice, float gain) override {
    if (Slot* slot = Find(voice)) alSourcef(slot->source, AL_GAIN, gain);
  }
  void SetPitch(VoiceId voice, float pitch) override {
    if (Slot* slot = Find(voice)) alSourcef(slot->source, AL_PITCH, pitch);
  }
  void SetLoop(VoiceId voice, bool loop) override {
    if (Slot* slot = Find(voice)) alSourcei(slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }

  VoiceState State(VoiceId voice) const override {
    // Find changes nothing; the cast only satisfies its non-const signature. An id whose slot was
    // released or reused reads as stopped, just like a sound that has ended.
    const Slot* slot = const_cast<OpenAlDevice*>(this)->Find(voice);
    if (!slot) return VoiceState::stopped;
    switch (SourceState(*slot)) {
      case AL_PLAYING: return VoiceState::playing;
      case AL_PAUSED: return VoiceState::paused;
      default: return VoiceState::stopped;
    }
  }

  void SetListenerGain(float gain) override { alListenerf(AL_GAIN, gain); }

  // Paused and looping sources do not report AL_STOPPED, so they keep their slots; a pool full of
  // them makes Start return kNoVoice.
  void Update(float) override {
    for (Slot& slot : slots)
      if (slot.voice != kNoVoice && SourceState(slot) == AL_STOPPED) Release(slot);
  }

  std::string name() const override {
    const ALCchar* specifier = alcGetString(device, ALC_DEVICE_SPECIFIER);
    return std::string("OpenAL Soft: ") + (specifier ? specifier : "default");
  }

 private:
  struct Slot {
    ALuint source;
    VoiceId voice;  // kNoVoice when free
  };
  struct CachedBuffer {
    AudioClipRef clip;  // held so the address cannot come back as another clip
    ALuint buffer;
  };

  static ALint SourceState(const Slot& slot) {
    ALint state = AL_STOPPED;
    alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    return state;
  }

  Slot* Find(VoiceId voice) {
    // Free slots carry kNoVoice too, so without this check the search would return one of them as
    // if it were a voice.
    if (voice == kNoVoice) return nullptr;
    auto found = std::find_if(slots.begin(), slots.end(), [voice](const Slot& s) { return s.voice == voice; });
    return found == slots.end() ? nullptr : &*found;
  }

  // A free source, or one whose sound ended since the last Update.
  Slot* FreeSlot() {
    for (Slot& slot : slots)
      if (slot.voice == kNoVoice) return &slot;
    for (Slot& slot : slots)
      if (SourceState(slot) == AL_STOPPED) return &slot;
    return nullptr;
  }

  void Release(Slot& slot) {
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);  // a buffer still attached could not be deleted
    slot.voice = kNoVoice;
  }

  ALuint BufferFor(const AudioClipRef& clip) {
    if (auto found = buffers.find(clip.get()); found != buffers.end()) return found->second.buffer;
    std::vector<std::int16_t> pcm(clip->samples.size());
    std::transform(clip->samples.begin(), clip->samples.end(), pcm.begin(), [](float s) {
      // Clamping first keeps loud samples within 16 bits: 1.5 becomes 1.0 and then 32767. 0.5
      // gives 16383.5, which lround takes to 16384.
      return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    ALuint buffer = 0;
    // OpenAL keeps the first error until it is read, so an old one is cleared here; otherwise the
    // check below would blame this upload for it.
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
      // If only the upload failed, the buffer name exists and must be given back. Nothing is
      // cached, so a later Start of the clip tries again.
      if (alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers.emplace(clip.get(), CachedBuffer{clip, buffer});
    return buffer;
  }

  ALCdevice* device;
  ALCcontext* context;
  std::vector<Slot> slots;
  std::unordered_map<const AudioClip*, CachedBuffer> buffers;
  VoiceId nextId = 1;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenOpenAlDevice() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    // The context belongs to the device, so it is destroyed before the device is closed.
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  alGetError();
  return std::make_unique<OpenAlDevice>(device, context);
}

std::unique_ptr<AudioDevice> OpenDesktopAudioDevice() {
  if (auto device = OpenOpenAlDevice()) return device;
  return std::make_unique<NullAudioDevice>();
}

}  // namespace lb
