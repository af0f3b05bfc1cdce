/*
 * Drives an audio manager inside a stepped engine and judges it by the voices the null device
 * holds, so nothing has to be heard. The fixture builds a scene with one manager object, and the
 * tests reach that manager through its static instance. A frame is stepped between starting a
 * sound and counting its voices, and each frame advances the engine before the audio. The clips
 * belong to the fixture, so a reloaded scene uses the same ones and their voices can still be
 * matched.
 */
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/engine.h"
#include "services/audio_manager.h"

namespace lb {
namespace {

AudioClipRef Clip(const char* name, float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = 1000;
  // At 1000 samples a second, a clip of 0.5 seconds holds 500 samples, all at the same level.
  clip->samples.assign(static_cast<size_t>(seconds * 1000), 0.5f);
  return clip;
}

// A manager set up as the game scene sets it: two sources of its own, named effects.
class AudioManagerTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  AudioManagerTest() : engine(Options()) {
    audio.Attach(engine);
    // Registered as a builder so that the reload test can load scene 0 again and get a second
    // manager.
    engine.RegisterScene(0, "Audio", [this](Engine& e) { Build(e); });
    engine.LoadScene(0);
    Step();
  }
  static EngineOptions Options() {
    EngineOptions options;
    options.echoLog = false;
    return options;
  }

  void Build(Engine& e) {
    GameObject* object = e.CreateObject("AudioManager");
    auto* effects = object->AddComponent<AudioSource>();
    auto* music = object->AddComponent<AudioSource>();
    music->clip = musicClip;
    music->loop = true;
    music->playOnAwake = true;
    music->mixerGroup = kMusicGroup;
    auto* manager = object->AddComponent<AudioManagerMain>();
    manager->effectsSource = effects;
    manager->musicSource = music;
    // Two entries are named "pop" but hold different clips, so the voices show which of them a
    // lookup by name reached.
    manager->soundClips = {{pop, "pop", 1, {}}, {coin, "coin", 1, {}}, {other, "pop", 1, {}}, {button, "button", 1, {}}};
    manager->singleClips = {{coin, "jingle"}};
    manager->clipsRandom = {{{pop, coin}, "any", 1, {}}};
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine.Step(kDt);
      audio.Update(kDt);
    }
  }
  AudioManagerMain& manager() { return *AudioManagerMain::instance; }
  Ref<AudioSource> SourceOf(const char* name) {
    for (const SoundClips& entry : manager().soundClips)
      if (entry.clipName == name) return entry.audioSource;
    return {};
  }
  const NullAudioDevice& device() const { return static_cast<const NullAudioDevice&>(audio.device()); }
  // Counts voices, not clips: two overlapping one-shots of one clip give 2, while a restarted
  // sound still gives 1.
  int VoicesOf(const AudioClipRef& clip) const {
    int count = 0;
    for (const auto& voice : device().Voices())
      if (voice.clip == clip) ++count;
    return count;
  }

  AudioClipRef pop = Clip("pop", 0.5f), coin = Clip("coin", 0.5f), other = Clip("other", 0.5f),
               button = Clip("button", 0.2f), musicClip = Clip("music", 5);
  // Declared before the engine, so it is destroyed after the engine it is attached to.
  AudioSystem audio;
  Engine engine;
};

TEST_F(AudioManagerTest, PlayFindsTheFirstEntryByNameAndRestartsIt) {
  manager().Play("pop");
  Step();
  EXPECT_EQ(VoicesOf(pop), 1);
  EXPECT_EQ(VoicesOf(other), 0);  // the second "pop" entry is never reached
  // The sound is now about 11/60 = 0.18 seconds into its 0.5, so the next Play meets it still
  // running.
  Step(10);
  manager().Play("coin");
  manager().Play("pop");  // restarts
  Step();
  EXPECT_EQ(VoicesOf(pop), 1);
  EXPECT_EQ(VoicesOf(coin), 1);
  for (const auto& voice : device().Voices())
    if (voice.clip == pop) {
      // 2.5 frames are about 0.042 seconds. A voice that had simply played on would stand near
      // 0.2.
      EXPECT_LT(voice.position, 2.5 * kDt);
    }
}

TEST_F(AudioManagerTest, MissingNamesAreLoggedAndDisabledEffectsAreSilent) {
  manager().Play("trumpet");
  manager().PlaySingleclips("nothing");
  manager().PlayRandomized("none");
  EXPECT_EQ(engine.log().DebugLines(),
            (std::vector<std::string>{"Sound trumpet not Found", "Sound nothing not Found", "Sound none not Found"}));
  engine.log().Clear();
  manager().DisableSFX();
  manager().Play("pop");
  // An unknown name leaves no log line here, so the disabled check has to come before the name
  // lookup.
  manager().Play("trumpet");
  manager().PlaySingle(coin);
  Step();
  EXPECT_EQ(VoicesOf(pop), 0);
  EXPECT_EQ(VoicesOf(coin), 0);
  EXPECT_TRUE(engine.log().DebugLines().empty());
  manager().StopSound("trumpet");  // stopping still looks the name up
  EXPECT_TRUE(engine.log().Contains("Sound trumpet not Found"));
  EXPECT_EQ(VoicesOf(musicClip), 1);  // the music is not an effect
}

TEST_F(AudioManagerTest, OneShotsOverlapOnTheEffectsSource) {
  manager().PlaySingleclips("jingle");
  manager().PlaySingle(pop);
  manager().PlaySingle(pop);
  Step();
  EXPECT_EQ(VoicesOf(coin), 1);
  EXPECT_EQ(VoicesOf(pop), 2);
  EXPECT_TRUE(manager().EffectSourceIsPlaying());
}

TEST_F(AudioManagerTest, MusicSwitchesAndTheListener) {
  EXPECT_TRUE(manager().musicSource->isPlaying());
  // Takes the music about a second into its five, so that resuming where it stopped would fail the
  // position check below.
  Step(60);
  manager().StopMainMusic();
  Step();
  EXPECT_EQ(VoicesOf(musicClip), 0);
  manager().PlayMainMusic();
  Step();
  ASSERT_EQ(VoicesOf(musicClip), 1);
  EXPECT_LT(device().Voices().back().position, 2.5 * kDt);  // from the beginning
  manager().DisableAudioLisner();
  EXPECT_EQ(AudioListener::volume(engine), 0);
  manager().EnableAudioLisner();
  EXPECT_EQ(AudioListener::volume(engine), 1);

  manager().MusicButtonPressed();
  EXPECT_TRUE(manager().musicMuted);
  EXPECT_FALSE(manager().musicSource->enabled());
  manager().MusicButtonPressed();
  EXPECT_FALSE(manager().musicMuted);
  EXPECT_TRUE(manager().musicSource->enabled());
  Step();
  EXPECT_EQ(VoicesOf(button), 1);
}

TEST_F(AudioManagerTest, SurvivesReloadsAndTheSecondCopyDestroysItself) {
  Ref<AudioManagerMain> first = AudioManagerMain::instance;
  // With the frame from the constructor and the two after the reload, the music reaches about
  // 33/60 = 0.55 seconds. Music restarted by the reload would be only a few frames in, far below
  // the 0.4 checked at the end.
  Step(30);
  engine.LoadScene(0);
  Step(2);
  EXPECT_EQ(AudioManagerMain::instance.get(), first.get());
  int managers = 0;
  for (GameObject* root : engine.RootObjects())
    if (root->GetComponent<AudioManagerMain>()) ++managers;
  EXPECT_EQ(managers, 1);
  ASSERT_EQ(VoicesOf(musicClip), 1);
  EXPECT_GT(device().Voices().front().position, 0.4);  // not restarted by the reload
}

}  // namespace
}  // namespace lb
