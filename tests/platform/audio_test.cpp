// Sound: sources playing through the null device over game time, the synthesised clips,
// and OpenAL really mixing a clip into its wave writer.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/desktop/openal_audio.h"
#include "platform/engine.h"
#include "scenes/sound_synth.h"

// The process environment, which POSIX leaves to the program to declare. It has to stand outside
// the namespaces, or it would name a different variable.
extern char** environ;

namespace lb {
namespace {

// One frame is 10 samples of a TestClip at pitch 1. The tests check a few frames before and after
// an expected end, so rounding of the summed time does not matter.
constexpr float kDt = 0.01f;

// A clip of the given length at 1000 samples a second, so lengths are exact.
AudioClipRef TestClip(float seconds) {
  // The length is rounded, not cut, so a float such as 0.3 gives exactly 300 samples.
  auto clip = std::make_shared<AudioClip>();
  clip->name = "test";
  clip->sampleRate = 1000;
  clip->samples.assign(static_cast<size_t>(std::lround(seconds * 1000)), 0.5f);
  return clip;
}

// An engine with an audio system on the null device, where time passes only through Run or Update.
// Tests act on a source and then compare what it reports with the voices the device holds.
class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() { audio.Attach(engine); }

  // Frames of game time, each the engine's step and then the audio system's, as the
  // application runs them.
  void Run(double seconds) {
    // Rounds to whole frames, so Run(0.97) is 97 of them although kDt is not exactly 0.01 as a
    // float.
    for (int frames = static_cast<int>(std::lround(seconds / kDt)); frames > 0; --frames) {
      engine.Step(kDt);
      audio.Update(kDt);
    }
  }

  // Gives the source a clip but does not start it.
  AudioSource* MakeSource(AudioClipRef clip, const std::string& name = "Sound") {
    auto* source = engine.CreateObject(name)->AddComponent<AudioSource>();
    source->clip = std::move(clip);
    return source;
  }

  // The cast is unchecked: it holds because the fixture's system starts on a null device and the
  // one test that swaps it installs another null device.
  NullAudioDevice& device() { return static_cast<NullAudioDevice&>(audio.device()); }
  // The device's voice for the source's only sound.
  const NullAudioDevice::Voice& OnlyVoice() {
    // Returned when there is no voice, so the test fails on the count above instead of reading the
    // front of an empty list.
    static const NullAudioDevice::Voice none;
    EXPECT_EQ(device().Voices().size(), 1u);
    return device().Voices().empty() ? none : device().Voices().front();
  }

  Engine engine{EngineOptions{.echoLog = false}};
  // Declared after the engine and so destroyed before it, while the engine it is attached to still
  // exists.
  AudioSystem audio;
};

struct PitchCase {
  float pitch;
  double playsFor;  // seconds of game time for a 1 s clip
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << "pitch " << c.pitch << " plays " << c.playsFor << " s"; }

class AudioPitchTest : public AudioSourceTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(AudioPitchTest, AClipPlaysItsLengthDividedByThePitch) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  source->pitch = GetParam().pitch;
  source->Play();
  // Stops three frames short of the expected end, and the next run goes three frames past it. At
  // pitch 2 that checks for sound at 0.47 s and silence at 0.53 s.
  Run(GetParam().playsFor - 0.03);
  EXPECT_TRUE(source->isPlaying());
  Run(0.06);
  EXPECT_FALSE(source->isPlaying());
  // An ended sound must also leave the system's own list, not merely stop being reported as
  // playing.
  EXPECT_EQ(audio.VoiceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pitches, AudioPitchTest,
                         ::testing::Values(PitchCase{1.0f, 1.0}, PitchCase{2.0f, 0.5}, PitchCase{0.5f, 2.0},
                                           // Zero and below are held at the lowest pitch devices take.
                                           PitchCase{0.0f, 1.0 / kMinPitch}, PitchCase{-3.0f, 1.0 / kMinPitch}));

TEST_F(AudioSourceTest, APitchChangeMidwayChangesWhatIsLeft) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  source->Play();
  // Half the clip is left here. At pitch 2 it takes 0.25 s, so it still sounds after 0.22 s and is
  // over after 0.28 s; at the old pitch it would need 0.5 s.
  Run(0.5);
  source->pitch = 2;  // the remaining half second now takes a quarter
  Run(0.22);
  EXPECT_TRUE(source->isPlaying());
  Run(0.06);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapOnOneSourceAndPlayRestartsOnlyTheClip) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  const AudioClipRef shot = TestClip(0.5f);
  source->Play();
  source->PlayOneShot(shot);
  Run(0.3);
  source->PlayOneShot(shot);
  // The clip and two one-shots: a second one-shot of the same clip does not replace the first.
  ASSERT_EQ(device().Voices().size(), 3u);

  source->Play();  // the clip from its start; both one-shots play on
  ASSERT_EQ(device().Voices().size(), 3u);
  const auto& voices = device().Voices();
  // No frame has run since the restart, so the voices at position 0 are the restarted clip and the
  // second one-shot, both begun at 0.3 s. The first one-shot must not have been rewound.
  EXPECT_EQ(std::count_if(voices.begin(), voices.end(), [](const auto& v) { return v.position == 0.0; }), 2);

  // Now at 0.55 s: the first one-shot ended at 0.5. The second ends at 0.8 and the restarted clip
  // at 1.3, which the next runs pass at 0.85 and 1.35.
  Run(0.25);  // the first one-shot has ended
  EXPECT_EQ(device().Voices().size(), 2u);
  Run(0.3);  // so has the second
  EXPECT_EQ(device().Voices().size(), 1u);
  EXPECT_TRUE(source->isPlaying());
  Run(0.5);  // and the restarted clip
  EXPECT_FALSE(source->isPlaying());
  // Two calls of Play and two one-shots; the restart counts as a start of its own.
  EXPECT_EQ(device().startCount(), 4);
}

TEST_F(AudioSourceTest, ALoopPlaysUntilTheLoopIsTurnedOffAndThenRunsToItsEnd) {
  AudioSource* source = MakeSource(TestClip(0.3f));
  source->loop = true;
  source->Play();
  Run(2.0);
  EXPECT_TRUE(source->isPlaying());
  // After 2 s of a 0.3 s clip the position must have wrapped round instead of growing with the
  // time played.
  EXPECT_LT(OnlyVoice().position, 0.3);
  // The voice is not cut off: it plays out the current pass, which has at most 0.3 s left, so 0.34
  // s is always enough.
  source->loop = false;
  Run(0.34);
  EXPECT_FALSE(source->isPlaying());

  // One-shots never loop, whatever the source says.
  source->loop = true;
  // The clip has ended, so isPlaying now depends on this one-shot alone.
  source->PlayOneShot(TestClip(0.3f));
  Run(0.34);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsEverySoundWhereItIsAndUnPauseCarriesOn) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  source->Play();
  source->PlayOneShot(TestClip(0.5f));
  Run(0.4);
  source->Pause();
  // A paused source does not count as playing, though its voices stay on the device.
  EXPECT_FALSE(source->isPlaying());
  // Longer than both sounds, so any that ran on during the pause would have ended and be missing
  // from the count.
  Run(5.0);
  ASSERT_EQ(device().Voices().size(), 2u);
  for (const auto& voice : device().Voices()) EXPECT_NEAR(voice.position, 0.4, 1e-6);

  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  Run(0.14);  // the one-shot had 0.1 s left
  EXPECT_EQ(device().Voices().size(), 1u);
  // The clip has now played 0.96 s of its 1 s in total, and the last run takes it to 1.02 s.
  Run(0.42);  // the clip had 0.6 s left
  EXPECT_TRUE(source->isPlaying());
  Run(0.06);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayAfterAPauseStartsTheClipOver) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  source->Play();
  Run(0.6);
  source->Pause();
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // No frame runs between the calls, so a clip that merely carried on would show 0.6 here.
  EXPECT_EQ(OnlyVoice().position, 0.0);
}

TEST_F(AudioSourceTest, StopEndsTheClipAndEveryOneShotOfThatSourceOnly) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  AudioSource* other = MakeSource(TestClip(1.0f), "Other");
  source->Play();
  source->PlayOneShot(TestClip(1.0f));
  source->PlayOneShot(TestClip(1.0f));
  other->Play();
  // Three voices of this source end together, which leaves one voice in both the device and the
  // system.
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(other->isPlaying());
  EXPECT_EQ(device().Voices().size(), 1u);
  EXPECT_EQ(audio.VoiceCount(), 1);
}

struct SilencingCase {
  const char* name;
  // Takes the engine as well because destroying an object or a component is a call on the engine.
  std::function<void(Engine&, AudioSource&)> silence;
  bool gone;  // the source no longer exists afterwards
};

void PrintTo(const SilencingCase& c, std::ostream* os) { *os << c.name; }

class AudioSilencingTest : public AudioSourceTest, public ::testing::WithParamInterface<SilencingCase> {};

TEST_P(AudioSilencingTest, ASourceThatIsNotActiveAndEnabledFallsSilentAndStaysSo) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  // A looping clip cannot end by itself, so only the silencing can account for its voice being
  // gone.
  source->loop = true;
  source->Play();
  source->PlayOneShot(TestClip(1.0f));
  GetParam().silence(engine, *source);
  // A single frame, in which the engine's step and the audio update must drop both voices.
  Run(kDt);
  EXPECT_EQ(device().Voices().size(), 0u);
  EXPECT_EQ(audio.VoiceCount(), 0);
  // After a destroying case source points to a dead component, so nothing below may touch it.
  if (GetParam().gone) return;

  source->Play();
  source->PlayOneShot(TestClip(1.0f));
  source->UnPause();
  EXPECT_FALSE(source->isPlaying());
  // Only the two sounds from before the silencing were ever started; Play, PlayOneShot and UnPause
  // added none.
  EXPECT_EQ(device().startCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AudioSilencingTest,
    ::testing::Values(
        SilencingCase{"disabled", [](Engine&, AudioSource& s) { s.SetEnabled(false); }, false},
        SilencingCase{"objectInactive", [](Engine&, AudioSource& s) { s.gameObject().SetActive(false); }, false},
        SilencingCase{"objectDestroyed", [](Engine& e, AudioSource& s) { e.Destroy(&s.gameObject()); }, true},
        SilencingCase{"componentDestroyed", [](Engine& e, AudioSource& s) { e.Destroy(&s); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, ASourceDisabledFromTheStartNeverPlays) {
  AudioSource* source = MakeSource(TestClip(1.0f));
  source->SetEnabled(false);
  source->Play();
  source->PlayOneShot(TestClip(1.0f));
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(device().startCount(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipFromItsBeginningEachTimeTheSourceIsEnabled) {
  GameObject* object = engine.CreateObject("Music");
  AudioSource* music = nullptr;
  {
    // Holds back the component's start until the block closes. Without it playOnAwake would be
    // looked at during AddComponent, before the clip and the flag are set.
    Engine::BuildScope build(engine);
    music = object->AddComponent<AudioSource>();
    music->clip = TestClip(10.0f);
    music->loop = true;
    music->playOnAwake = true;
  }
  EXPECT_TRUE(music->isPlaying());
  Run(0.5);
  music->SetEnabled(false);
  EXPECT_FALSE(music->isPlaying());
  music->SetEnabled(true);
  EXPECT_TRUE(music->isPlaying());
  // The clip was 0.5 s in when the source was disabled. A position of 0 on a single voice shows a
  // fresh start, with the old voice gone rather than resumed.
  EXPECT_EQ(OnlyVoice().position, 0.0);
  EXPECT_TRUE(OnlyVoice().settings.loop);
}

struct GainCase {
  float volume;
  bool mute;
  int group;
  float groupGain;
  float oneShotScale;  // below 0: the clip itself, not a one-shot
  float expected;
};

void PrintTo(const GainCase& c, std::ostream* os) {
  *os << "volume " << c.volume << (c.mute ? " muted" : "") << ", group " << c.group << " at " << c.groupGain
      << ", one-shot scale " << c.oneShotScale;
}

class AudioGainTest : public AudioSourceTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(AudioGainTest, AVoiceSoundsAtVolumeTimesGroupGainTimesTheOneShotScale) {
  const GainCase& c = GetParam();
  AudioSource* source = MakeSource(TestClip(1.0f));
  source->mixerGroup = c.group;
  audio.SetGroupGain(c.group, c.groupGain);
  source->volume = c.volume;
  source->mute = c.mute;
  // A negative scale is only the mark for playing the clip itself, so this table cannot hold a
  // one-shot with a negative scale.
  if (c.oneShotScale < 0)
    source->Play();
  else
    source->PlayOneShot(TestClip(1.0f), c.oneShotScale);
  // Read without an update in between, so the gain must be right from the moment the sound starts.
  EXPECT_FLOAT_EQ(OnlyVoice().settings.gain, c.expected);
  EXPECT_TRUE(source->isPlaying());  // muted sounds still play
}

// Volume 0.5 in a group at 0.5 gives 0.25, and so does a one-shot at volume 0.5 and scale 0.5.
// Volume 3 with scale 2 comes out as 1, not 6.
INSTANTIATE_TEST_SUITE_P(Cases, AudioGainTest,
                         ::testing::Values(GainCase{1.0f, false, kEffectsGroup, 1.0f, -1, 1.0f},
                                           GainCase{0.5f, false, kMusicGroup, 0.5f, -1, 0.25f},
                                           GainCase{0.8f, true, kEffectsGroup, 1.0f, -1, 0.0f},
                                           GainCase{0.5f, false, kEffectsGroup, 1.0f, 0.5f, 0.25f},
                                           GainCase{1.0f, false, kMusicGroup, 0.0f, 1.0f, 0.0f},
                                           // Out-of-range values are held to 0..1.
                                           GainCase{3.0f, false, kEffectsGroup, 1.0f, 2.0f, 1.0f},
                                           GainCase{-1.0f, false, kEffectsGroup, 1.0f, -1, 0.0f}));

TEST_F(AudioSourceTest, FieldChangesReachThePlayingSoundAtTheNextUpdate) {
  AudioSource* source = MakeSource(TestClip(5.0f));
  source->Play();
  source->volume = 0.3f;
  source->pitch = 1.5f;
  // The fields are plain data, so the device still has the old value until the next update carries
  // them over.
  EXPECT_FLOAT_EQ(OnlyVoice().settings.gain, 1.0f);
  // An update of no length passes the fields on without moving the sounds forward.
  audio.Update(0);
  EXPECT_FLOAT_EQ(OnlyVoice().settings.gain, 0.3f);
  EXPECT_FLOAT_EQ(OnlyVoice().settings.pitch, 1.5f);
  source->mute = true;
  audio.Update(0);
  EXPECT_FLOAT_EQ(OnlyVoice().settings.gain, 0.0f);
}

TEST_F(AudioSourceTest, AGroupGainChangesOnlyThatGroupsSoundsAndAtOnce) {
  AudioSource* effect = MakeSource(TestClip(5.0f), "Effect");
  AudioSource* music = MakeSource(TestClip(5.0f), "Music");
  music->mixerGroup = kMusicGroup;
  effect->Play();
  music->Play();
  audio.SetGroupGain(kMusicGroup, 0);
  // The voices are listed in the order they were started: the effect first, then the music. No
  // update has run, so the group's gain reached the device directly.
  EXPECT_FLOAT_EQ(device().Voices()[0].settings.gain, 1.0f);
  EXPECT_FLOAT_EQ(device().Voices()[1].settings.gain, 0.0f);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FLOAT_EQ(audio.groupGain(kMusicGroup), 0.0f);
  EXPECT_FLOAT_EQ(audio.groupGain(kMixerGroupCount), 0.0f);  // no such group
}

TEST_F(AudioSourceTest, TheListenerVolumeIsGlobalAndHeldToZeroToOne) {
  AudioListener::SetVolume(engine, 0);
  EXPECT_FLOAT_EQ(device().listenerGain(), 0.0f);
  EXPECT_FLOAT_EQ(AudioListener::volume(engine), 0.0f);
  AudioListener::SetVolume(engine, 4);
  EXPECT_FLOAT_EQ(AudioListener::volume(engine), 1.0f);
  AudioListener::SetVolume(engine, 0.25f);
  // A new device takes the volume over.
  audio.SetDevice(std::make_unique<NullAudioDevice>());
  EXPECT_FLOAT_EQ(device().listenerGain(), 0.25f);
}

TEST(AudioSystemTest, WithoutASystemSourcesKeepTheirFieldsAndStayQuiet) {
  Engine engine{EngineOptions{.echoLog = false}};
  auto* source = engine.CreateObject("Sound")->AddComponent<AudioSource>();
  source->clip = TestClip(1.0f);
  source->Play();
  source->PlayOneShot(source->clip);
  EXPECT_FALSE(source->isPlaying());
  // Without a system there is nowhere to keep the volume: the call changes nothing, and the volume
  // reads as the full 1.
  AudioListener::SetVolume(engine, 0);
  EXPECT_FLOAT_EQ(AudioListener::volume(engine), 1.0f);

  // A system attached later is used from then on, and leaves with its destruction.
  {
    // Destroyed at the end of the block while the engine and the source live on. It must take
    // itself off the engine, or the later isPlaying would go through a dangling pointer.
    AudioSystem audio;
    audio.Attach(engine);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
  }
  EXPECT_EQ(AudioSystem::Of(engine), nullptr);
  EXPECT_FALSE(source->isPlaying());
}

TEST(AudioSystemTest, SoundsEndWithTheEngineThatOwnsTheirSources) {
  AudioSystem audio;
  // Kept in a pointer so that it can be destroyed while the audio system lives on, the reverse of
  // the fixture's order.
  auto engine = std::make_unique<Engine>(EngineOptions{.echoLog = false});
  audio.Attach(*engine);
  auto* source = engine->CreateObject("Sound")->AddComponent<AudioSource>();
  source->clip = TestClip(1.0f);
  source->loop = true;
  source->Play();
  engine.reset();
  // The source is gone by now, so the update must work without reading it; the loop makes sure its
  // sound did not simply run out.
  audio.Update(kDt);
  EXPECT_EQ(audio.VoiceCount(), 0);
  EXPECT_TRUE(static_cast<NullAudioDevice&>(audio.device()).Voices().empty());
}

TEST(AudioSystemTest, OneSystemPerEngine) {
  Engine engine{EngineOptions{.echoLog = false}};
  AudioSystem first;
  AudioSystem second;
  first.Attach(engine);
  second.Attach(engine);
  EXPECT_EQ(AudioSystem::Of(engine), &second);
  // Detaching has to check that the engine still refers to this system, or it would remove the
  // second one.
  first.Detach();  // no longer attached: changes nothing
  EXPECT_EQ(AudioSystem::Of(engine), &second);
}

// --- The synthesised sounds ----------------------------------------------------------------

std::vector<std::string_view> AllSoundNames() {
  std::vector<std::string_view> names(kEffectSoundNames.begin(), kEffectSoundNames.end());
  names.insert(names.end(), kWorkSoundNames.begin(), kWorkSoundNames.end());
  names.push_back(kMusicSoundName);
  return names;
}

bool Loops(std::string_view name) {
  return std::find(kLoopingSoundNames.begin(), kLoopingSoundNames.end(), name) != kLoopingSoundNames.end();
}

// The sounds are made once for all the tests here, which only read them.
class SoundSynthTest : public ::testing::Test {
 protected:
  // Held by pointer so that the clips exist only between the suite's set-up and tear-down, not
  // from program start to exit.
  static void SetUpTestSuite() { sounds = new std::vector<AudioClipRef>(SynthesiseSounds()); }
  static void TearDownTestSuite() {
    delete sounds;
    sounds = nullptr;
  }
  static std::vector<AudioClipRef>* sounds;
};
std::vector<AudioClipRef>* SoundSynthTest::sounds = nullptr;

TEST_F(SoundSynthTest, EveryNamedSoundIsThereOnceAudibleAndUnclipped) {
  // Together with the check below that each name occurs once, equal counts rule out a sound
  // missing from the name lists.
  ASSERT_EQ(sounds->size(), AllSoundNames().size());
  for (std::string_view name : AllSoundNames()) {
    SCOPED_TRACE(std::string(name));
    const AudioClipRef clip = FindSound(*sounds, name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(std::count_if(sounds->begin(), sounds->end(), [&](const auto& s) { return s->name == name; }), 1);
    EXPECT_EQ(clip->sampleRate, name == kMusicSoundName ? kMusicSampleRate : kSynthSampleRate);
    const auto& s = clip->samples;
    // Also keeps the division by the size and the reads of the first and last sample below valid.
    ASSERT_GT(s.size(), 1000u);
    double energy = 0;
    float peak = 0;
    for (float x : s) {
      // Checked first because a NaN would slip past the peak: std::max keeps the old value when
      // the comparison is false.
      ASSERT_TRUE(std::isfinite(x));
      energy += static_cast<double>(x) * x;
      peak = std::max(peak, std::abs(x));
    }
    // The root mean square, so one loud sample in an otherwise silent clip is not enough; the peak
    // is tested separately.
    EXPECT_GT(std::sqrt(energy / static_cast<double>(s.size())), 0.02) << "too quiet";
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 1.0f);
    if (!Loops(name)) {
      // A one-shot starts and ends on silence, so it never clicks on or off.
      EXPECT_LT(std::abs(s.front()), 0.01f);
      EXPECT_LT(std::abs(s.back()), 0.001f);
      EXPECT_LT(clip->length(), 2.0f);
    }
  }
  EXPECT_EQ(FindSound(*sounds, "Pop"), nullptr);  // names are exact
  EXPECT_EQ(FindSound(*sounds, "nothing"), nullptr);
}

TEST_F(SoundSynthTest, LoopsJoinWithoutAClick) {
  for (std::string_view name : kLoopingSoundNames) {
    SCOPED_TRACE(std::string(name));
    const AudioClipRef clip = FindSound(*sounds, name);
    ASSERT_TRUE(clip);
    const auto& s = clip->samples;
    // The step from the last sample back to the first must look like any other step in
    // the clip: no bigger than all but the largest hundredth of them.
    std::vector<float> steps(s.size() - 1);
    for (size_t i = 0; i + 1 < s.size(); ++i) steps[i] = std::abs(s[i + 1] - s[i]);
    // A partial sort is enough here: it puts the right value at this index with nothing smaller
    // behind it. For 1000 steps that is index 990, so the largest few do not set the limit.
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 99 / 100), steps.end());
    const float usualLargest = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(s.front() - s.back()), usualLargest);
    // Nor may the loop fade in or out at its ends: it is as loud there as elsewhere.
    auto rms = [&](size_t from, size_t count) {
      double e = 0;
      for (size_t i = from; i < from + count; ++i) e += static_cast<double>(s[i]) * s[i];
      return std::sqrt(e / static_cast<double>(count));
    };
    // A twentieth of the clip at each end, which must reach at least a fifth of the whole clip's
    // loudness.
    const size_t window = s.size() / 20;
    EXPECT_GT(rms(s.size() - window, window), 0.2 * rms(0, s.size()));
    EXPECT_GT(rms(0, window), 0.2 * rms(0, s.size()));
  }
  const AudioClipRef music = FindSound(*sounds, kMusicSoundName);
  EXPECT_GE(music->length(), 20.0f);
  EXPECT_LE(music->length(), 40.0f);
}

TEST_F(SoundSynthTest, EveryRunMakesTheSameSamples) {
  const std::vector<AudioClipRef> again = SynthesiseSounds();
  ASSERT_EQ(again.size(), sounds->size());
  // The samples are compared exactly, without a tolerance, so unseeded randomness or state left
  // from the first run would show.
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i]->samples, (*sounds)[i]->samples) << again[i]->name;
}

// --- OpenAL --------------------------------------------------------------------------------
//
// OpenAL Soft reads its settings once per process, at its first call, so each case runs in
// a fresh copy of this test program with the settings in its environment: the child is
// the disabled test below, and the parent checks what it left behind.

// A fresh folder under the system's temporary folder, removed again with the guard.
struct TempFolder {
  TempFolder() {
    // Sets apart folders made in one process, as the process id does for test programs running
    // side by side.
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("lustrabee-openal-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have been killed and left its folder behind.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  // Two copies would share one folder, and the first to go would delete it under the other.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path path;
};

std::string ReadText(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty text, which ReadWave then turns down as too short.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the child case with OpenAL Soft's wave writer as its only backend, configured by
// configText; returns its exit status (output in dir/child.log).
int RunOpenAlChild(const std::filesystem::path& dir, const std::string& configText, const std::string& expect) {
  const auto config = dir / "alsoft.conf";
  // The unnamed stream closes at the end of this statement, so the settings are on disk before the
  // child starts.
  std::ofstream(config) << configText;
  std::vector<std::string> env;
  // Copies the parent's environment, leaving out names by prefix. The numbers are the prefix
  // lengths, 7, 6 and 23, and must change along with the text.
  for (char** e = environ; *e; ++e)
    // The parent's own OpenAL settings and test-report options stay out of the child.
    if (std::strncmp(*e, "ALSOFT_", 7) != 0 && std::strncmp(*e, "GTEST_", 6) != 0 &&
        std::strncmp(*e, "LUSTRABEE_OPENAL_CHILD=", 23) != 0)
      env.emplace_back(*e);
  env.push_back("ALSOFT_DRIVERS=wave");
  env.push_back("ALSOFT_CONF=" + config.string());
  env.push_back("LUSTRABEE_OPENAL_CHILD=" + expect);
  // Points into the strings of env, so it is filled only once env is complete: a later push_back
  // could move them. The list ends with a null pointer, as posix_spawn requires.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // On Linux this link leads to the running program, whatever the working directory or the name it
  // was started by.
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  // Has to match the child test at the end exactly, and the flag after it is needed because gtest
  // skips tests named DISABLED_.
  std::string filter = "--gtest_filter=OpenAlChild.DISABLED_Run";
  std::string alsoDisabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> argv = {program.data(), filter.data(), alsoDisabled.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = (dir / "child.log").string();
  // The order counts: standard output is opened on the log first and standard error then copied
  // from it. Reversed, errors would go to the parent's output.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error code directly. A child that could not start and one ended by a
  // signal both come back as -1, so a crash is never taken for status 0.
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct WaveFile {
  int channels = 0;
  int sampleRate = 0;
  std::vector<std::int16_t> samples;  // interleaved
};

// The 16-bit PCM WAV the wave writer leaves (plain or extensible format header).
bool ReadWave(const std::filesystem::path& file, WaveFile& wave) {
  const std::string bytes = ReadText(file);
  // WAV numbers are little-endian: the bytes 0x10 0x27 give 0x2710, or 10000. The cast to unsigned
  // char keeps a byte above 0x7F from being sign-extended over the rest.
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  bool haveFormat = false;
  // Walks the chunks after the 12-byte file header, each an id of four bytes, a size and a body,
  // for as long as a whole chunk header fits.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    const size_t body = at + 8;
    if (body + size > bytes.size()) return false;
    if (id == "fmt ") {
      const unsigned tag = u16(body);
      wave.channels = static_cast<int>(u16(body + 2));
      wave.sampleRate = static_cast<int>(u32(body + 4));
      const unsigned bits = u16(body + 14);
      // Plain PCM has tag 1. The extensible form has tag 0xFFFE and keeps the real tag at offset
      // 24 of the chunk, so the chunk must hold at least 26 bytes.
      const bool pcm = tag == 1 || (tag == 0xFFFE && size >= 26 && u16(body + 24) == 1);
      if (!pcm || bits != 16) return false;
      // A data chunk found before the format is passed over, since its samples could not be
      // interpreted yet.
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      wave.samples.resize(size / 2);
      std::memcpy(wave.samples.data(), bytes.data() + body, wave.samples.size() * 2);
      return true;
    }
    // Chunks are padded to an even length that the size does not count: a body of 5 bytes moves on
    // by 6.
    at = body + size + (size & 1);
  }
  return false;
}

TEST(OpenAlAudioTest, TheWaveWriterRecordsACoinReallyMixed) {
  const TempFolder temp;
  const auto& dir = temp.path;
  const auto wav = dir / "out.wav";
  // The sample type is set to 16-bit because ReadWave accepts nothing else.
  const int status =
      RunOpenAlChild(dir, "[general]\nsample-type = int16\n[wave]\nfile = " + wav.string() + "\n", "mix");
  ASSERT_EQ(status, 0) << ReadText(dir / "child.log");

  WaveFile wave;
  ASSERT_TRUE(ReadWave(wav, wave)) << "no 16-bit wave file at " << wav;
  ASSERT_GT(wave.channels, 0);
  int peak = 0;
  // Counts samples above about a hundredth of full scale, over all channels together; dividing by
  // channels and rate turns that into seconds. In stereo at 48000 a second, 9600 such samples make
  // 0.1 s.
  size_t loud = 0;
  for (std::int16_t s : wave.samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    if (std::abs(static_cast<int>(s)) > 300) ++loud;
  }
  EXPECT_GT(peak, 3000);
  // The coin rings for a good part of its length, on every channel.
  const double loudSeconds = static_cast<double>(loud) / wave.channels / wave.sampleRate;
  EXPECT_GT(loudSeconds, 0.1);
}

TEST(OpenAlAudioTest, WithNoDeviceTheDesktopFallsBackToSilence) {
  const TempFolder temp;
  const auto& dir = temp.path;
  // An empty file name keeps the wave writer, the only backend allowed, from opening.
  const int status = RunOpenAlChild(dir, "[wave]\nfile =\n", "none");
  EXPECT_EQ(status, 0) << ReadText(dir / "child.log");
}

// The child side of the two cases above; disabled, so only they run it.
TEST(OpenAlChild, DISABLED_Run) {
  // Carries the case from the parent, "none" or "mix", and is unset when someone runs the disabled
  // tests directly.
  const char* expect = std::getenv("LUSTRABEE_OPENAL_CHILD");
  if (!expect) GTEST_SKIP() << "run by the OpenAlAudioTest cases, with OpenAL's settings in the environment";
  if (std::string(expect) == "none") {
    // Opening OpenAL itself must report failure, and the desktop's choice must then be the null
    // device rather than nothing.
    EXPECT_EQ(OpenOpenAlDevice(), nullptr);
    EXPECT_EQ(OpenDesktopAudioDevice()->name(), "null");
    return;
  }
  std::unique_ptr<AudioDevice> device = OpenDesktopAudioDevice();
  // Without this the silent fallback would play the coin to its end too, and the child would pass
  // with nothing recorded.
  ASSERT_NE(device->name(), "null");
  const std::vector<AudioClipRef> sounds = SynthesiseSounds();
  {
    Engine engine{EngineOptions{.echoLog = false}};
    // The system takes the device over, so the device closes when audio is destroyed at the end of
    // this block, before the engine.
    AudioSystem audio(std::move(device));
    audio.Attach(engine);
    auto* source = engine.CreateObject("Sound")->AddComponent<AudioSource>();
    source->clip = FindSound(sounds, "coin");
    source->Play();
    ASSERT_TRUE(source->isPlaying());
    // The writer mixes in real time: wait for the coin to end by itself.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source->isPlaying() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      audio.Update(0.01f);
    }
    EXPECT_FALSE(source->isPlaying()) << "the coin never ended";
    EXPECT_EQ(audio.VoiceCount(), 0);
  }  // closing the device completes the file
}

}  // namespace
}  // namespace lb
