#pragma once
// The desktop's sound output through OpenAL Soft: one buffer per clip, uploaded the first
// time the clip plays (16-bit mono) and kept while the device is open; a fixed pool of
// sources for the voices, all at the listener (the game's sounds are not placed in space).
// One OpenAL device is open at a time: it makes its context current for the process.

#include <memory>

#include "platform/audio.h"

namespace lb {

// Voices that can sound at once; a start beyond them is dropped (kNoVoice).
inline constexpr int kOpenAlVoices = 32;

// The default output, or null when none opens (no sound card, no sound server). Which
// backend OpenAL Soft tries follows its own settings (ALSOFT_DRIVERS, ALSOFT_CONF), so a
// test can send the mix to its wave writer.
std::unique_ptr<AudioDevice> OpenOpenAlDevice();

// OpenAL on the default output, or the null device when there is none: a machine without
// sound plays silently, which is no error.
std::unique_ptr<AudioDevice> OpenDesktopAudioDevice();

}  // namespace lb
