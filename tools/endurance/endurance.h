#pragma once
// lustrabee-endurance: the game played as real processes, for a long time or killed at
// random, with the verdict printed and given as the exit status (0: nothing wrong).

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lb::endurance {

struct Programs {
  std::filesystem::path game;        // build/lustrabee
  std::filesystem::path timeServer;  // lustrabee-timeserver
  std::filesystem::path crashPoint;  // liblustrabee-crashpoint.so
  std::filesystem::path assets;      // the data assets the game is given
  std::filesystem::path levelScript; // a whole level, from the start screen to the reward press
};

struct KillOptions {
  Programs programs;
  int trials = 20;
  std::uint64_t seed = 1;    // with the trial's number, everything a trial does
  std::optional<int> only;   // run just this trial (from 1), to reproduce it
  int jobs = 4;              // trials run side by side
  bool keep = false;         // keep every trial's folder, not just the failed ones'
};

// The crash harness: each trial plays the scenario in a fresh data folder, is killed at
// its moment, reopened (maybe killed again), and its store is checked.
int RunKillTrials(const KillOptions& options);

struct SoakOptions {
  Programs programs;
  int levels = 200;
  int reloads = 1000;  // settings-panel reloads, spread evenly before the levels
};

// The soak: every level and reload in one process; levels, errors and resident memory.
int RunSoak(const SoakOptions& options);

}  // namespace lb::endurance
