#pragma once
// The sound model the game sets: clips, audio sources on scene objects, the listener's
// global volume and the mixer groups the settings mute. Behind it sits an AudioDevice —
// OpenAL on the desktop, the null device in headless runs and tests — owned by an
// AudioSystem that the application updates once per frame.
//
// A source plays through the AudioSystem attached to its engine. Without one it keeps its
// fields, plays nothing and never reads as playing, so a scene can be built anywhere.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"

namespace lb {

class Engine;
struct Liveness;

// A mono sound. Clips are shared read-only once made: a device uploads a clip the first
// time it plays and keeps that copy.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  // -1..1

  float length() const {  // seconds
    return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
  }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// Mixer output groups. Each has its own gain, so the settings can silence the music or
// the effects without touching a single source.
inline constexpr int kEffectsGroup = 0;
inline constexpr int kMusicGroup = 1;
inline constexpr int kMixerGroupCount = 4;  // groups 2 and 3 are free for content

// Pitch is kept in the range every device accepts (OpenAL refuses zero and below).
inline constexpr float kMinPitch = 0.05f;
inline constexpr float kMaxPitch = 8.0f;

// ---------------------------------------------------------------------------------------
// The device: voices, each one clip playing from its start with its own gain, pitch and
// loop flag. Ids are never reused by one device; an unknown or ended id reads as stopped
// and every call on it does nothing.

using VoiceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;

enum class VoiceState { stopped, playing, paused };

struct VoiceSettings {
  float gain = 1;   // 0..1, the listener's gain comes on top
  float pitch = 1;  // playback speed: 2 plays an octave up in half the time
  bool loop = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Starts the clip from its beginning. kNoVoice for an empty clip or when every voice
  // the device has is busy.
  virtual VoiceId Start(const AudioClipRef& clip, const VoiceSettings& settings) = 0;
  // Ends the voice at once; its id reads as stopped from then on.
  virtual void Stop(VoiceId voice) = 0;
  // A paused voice keeps its place in the clip until it is resumed.
  virtual void Pause(VoiceId voice) = 0;
  virtual void Resume(VoiceId voice) = 0;
  virtual void SetGain(VoiceId voice, float gain) = 0;
  virtual void SetPitch(VoiceId voice, float pitch) = 0;
  virtual void SetLoop(VoiceId voice, bool loop) = 0;
  virtual VoiceState State(VoiceId voice) const = 0;
  bool IsPlaying(VoiceId voice) const { return State(voice) == VoiceState::playing; }
  // Scales everything the device plays, 0..1.
  virtual void SetListenerGain(float gain) = 0;
  // Once per frame with the frame's seconds: the null device moves its voices on by that
  // much; a real device, which keeps its own time, reclaims the voices that ended.
  virtual void Update(float deltaSeconds) = 0;
  // "null", "OpenAL Soft" ...: for the log line that says where sound goes.
  virtual std::string name() const = 0;
};

// Plays nothing and keeps everything: each voice's settings and its place in the clip,
// which moves on by the frame's seconds times the pitch; a voice that does not loop ends
// once it has played its clip's length. Headless runs and tests use it.
class NullAudioDevice final : public AudioDevice {
 public:
  VoiceId Start(const AudioClipRef& clip, const VoiceSettings& settings) override;
  void Stop(VoiceId voice) override;
  void Pause(VoiceId voice) override;
  void Resume(VoiceId voice) override;
  void SetGain(VoiceId voice, float gain) override;
  void SetPitch(VoiceId voice, float pitch) override;
  void SetLoop(VoiceId voice, bool loop) override;
  VoiceState State(VoiceId voice) const override;
  void SetListenerGain(float gain) override { listener = gain; }
  void Update(float deltaSeconds) override;
  std::string name() const override { return "null"; }

  // What the device holds, for tests and the headless report.
  struct Voice {
    VoiceId id = kNoVoice;
    AudioClipRef clip;
    VoiceSettings settings;
    bool paused = false;
    double position = 0;  // seconds into the clip
  };
  const std::vector<Voice>& Voices() const { return voices; }  // live ones, oldest first
  const Voice* Find(VoiceId voice) const;
  float listenerGain() const { return listener; }
  int startCount() const { return starts; }  // voices started since the device was made

 private:
  Voice* FindVoice(VoiceId voice);

  std::vector<Voice> voices;
  VoiceId nextId = 1;
  float listener = 1;
  int starts = 0;
};

class AudioSource;

// ---------------------------------------------------------------------------------------
// Owns the device and every voice the sources started. The application makes one per
// engine, attaches it, and calls Update once per frame after the engine's step.
class AudioSystem {
 public:
  // The null device when none is given.
  explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Sources on this engine play through this system from now on (one system per engine;
  // attaching another replaces it). The destructor detaches.
  void Attach(Engine& engine);
  void Detach();
  // The system attached to the engine, or null.
  static AudioSystem* Of(const Engine& engine);

  AudioDevice& device() { return *output; }
  const AudioDevice& device() const { return *output; }
  // Moves to another device (the desktop opens OpenAL after the engine is made). What was
  // playing on the old one ends.
  void SetDevice(std::unique_ptr<AudioDevice> device);

  // The listener's volume scales everything, music included. Clamped to 0..1.
  float listenerVolume() const { return listener; }
  void SetListenerVolume(float volume);
  // A mixer group's gain, 0..1 (1 unless set). Unknown groups read as 0 and ignore sets.
  float groupGain(int group) const;
  void SetGroupGain(int group, float gain);

  // Once per frame with the frame's unscaled seconds (sound runs in real time, whatever
  // the time scale): takes each source's current volume, mute, pitch, loop and group gain
  // to its voices, moves the device on, and forgets the voices that ended or whose source
  // was destroyed.
  void Update(float deltaSeconds);

  // How many voices are sounding or paused (tests and the report).
  int VoiceCount() const { return static_cast<int>(voices.size()); }

 private:
  friend class AudioSource;

  struct Voice {
    VoiceId id = kNoVoice;
    const AudioSource* owner = nullptr;
    std::shared_ptr<Liveness> ownerLife;  // the owner is only read while this says alive
    float volumeScale = 1;
    bool oneShot = false;
    VoiceSettings applied;
  };

  // What AudioSource asks for.
  void PlayMain(const AudioSource& source);
  void PlayOneShot(const AudioSource& source, const AudioClipRef& clip, float volumeScale);
  void PauseAll(const AudioSource& source);
  void ResumeAll(const AudioSource& source);
  void StopAll(const AudioSource& source);
  bool AnyPlaying(const AudioSource& source) const;
  static bool BelongsTo(const Voice& voice, const AudioSource& source);

  VoiceSettings SettingsFor(const AudioSource& source, const Voice& voice) const;
  void Apply(Voice& voice);
  void StopEverything();

  std::unique_ptr<AudioDevice> output;
  const Engine* attachedTo = nullptr;
  std::vector<Voice> voices;
  float listener = 1;
  std::array<float, kMixerGroupCount> groupGains{1, 1, 1, 1};
};

// ---------------------------------------------------------------------------------------
// A sound on a scene object. Plays only while it is active and enabled: disabling it (or
// its object) stops it, enabling it again starts the clip over when playOnAwake is set.
// Field changes reach the sound at the next AudioSystem::Update.
class AudioSource : public Component {
 public:
  AudioClipRef clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // kept within kMinPitch..kMaxPitch
  bool loop = false;
  bool mute = false;  // silent, but plays on (and reads as playing)
  bool playOnAwake = false;  // starts the clip each time the source becomes enabled
  int mixerGroup = kEffectsGroup;

  // Plays the clip from its beginning, cutting off what the clip was playing (one-shots
  // play on) and ending a pause.
  void Play();
  // Plays the clip once more over whatever the source plays, at volume times volumeScale
  // and the source's pitch, never looping.
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);
  // Holds the clip and every one-shot where they are; UnPause carries on from there.
  void Pause();
  void UnPause();
  // Ends the clip and every one-shot.
  void Stop();
  // Something of this source is sounding (paused voices do not count).
  bool isPlaying() const;

 private:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  AudioSystem* System() const;
};

// The ear of the scene (the main camera carries one). Its volume is global to the engine:
// it scales everything played, music included.
class AudioListener : public Component {
 public:
  // 1 when the engine has no audio system.
  static float volume(const Engine& engine);
  static void SetVolume(Engine& engine, float value);  // clamped to 0..1
};

}  // namespace lb
