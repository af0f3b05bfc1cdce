#pragma once
// The game's sounds, synthesised at start-up (the project ships no recorded clips): the
// effects the audio manager plays by name, the work sounds of the crafting steps and the
// background music. Everything is mono and comes out the same on every run (noise has
// fixed seeds). Making the set takes about a tenth of a second, the music most of it: make
// it once per run and share the clips.

#include <array>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace lb {

inline constexpr int kSynthSampleRate = 44100;  // the effects and work sounds
// The music is soft pads and sines with nothing above a few kHz: half the rate halves the
// cost of its millions of oscillator samples and loses nothing.
inline constexpr int kMusicSampleRate = 22050;

// Short effects the audio manager plays by name.
inline constexpr std::array<std::string_view, 6> kEffectSoundNames = {"button", "pop", "coin", "win", "shine", "photo"};
// The crafting steps' own sounds: the pouring loop, the glitter shake, the UV lamp's hum
// (a loop) and the click it makes when switched off.
inline constexpr std::array<std::string_view, 4> kWorkSoundNames = {"pour", "glitter", "uvHum", "uvEnd"};
// A calm loop of about 24 seconds.
inline constexpr std::string_view kMusicSoundName = "music";
// The clips made to loop: their last sample runs on into their first without a click.
inline constexpr std::array<std::string_view, 3> kLoopingSoundNames = {"pour", "uvHum", "music"};

// Every sound above, each once, named as listed.
std::vector<AudioClipRef> SynthesiseSounds();

// The same sounds made once per process on worker threads (the music on one, the rest on
// another), so start-up opens the window and builds the scene meanwhile: the first call
// starts them, later calls do nothing. The game's main calls it before anything else.
void StartSynthesisingSounds();
// The process's sounds, waiting for the workers when they are not done (starting them when
// nobody did).
const std::vector<AudioClipRef>& SynthesisedSounds();

// The process's sounds as the game's content holds them: read where a scene is built, and
// only that first read waits for the workers. The splash needs none, so the first frame is
// drawn while the music is still being made.
struct SynthesisedSoundSet {
  operator const std::vector<AudioClipRef>&() const { return SynthesisedSounds(); }  // NOLINT: reads as the list
};

// The clip with that exact name, or null.
AudioClipRef FindSound(const std::vector<AudioClipRef>& sounds, std::string_view name);

}  // namespace lb
