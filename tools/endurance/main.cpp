// lustrabee-endurance kill N [--seed S] [--only I] [--jobs J] [--keep]
// lustrabee-endurance soak N [--reloads R]
//   common: [--game PATH] [--time-server PATH] [--crash-point PATH] [--assets DIR] [--level-script FILE]
//
// kill: N crash trials of the save-heavy scenario; prints one line a trial and
//   "trials, opened fine, lost, doubled, corrupt"; exit status 0 only when every store
//   opened and nothing was lost, doubled or corrupt.
// soak: N whole levels and R scene reloads in one process; prints levels completed, errors
//   and resident memory at the start, middle and end; exit status 0 only when every level
//   completed without an error and the end's memory is within 10 % of the middle's.
// Exit status 2: the programs or the data could not be used.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "endurance.h"

namespace {

namespace fs = std::filesystem;

// The build folder's layout: this program in tools/endurance/, the game at the top.
fs::path Beside(const fs::path& relative) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? relative : (self.parent_path() / relative).lexically_normal();
}

}  // namespace

int main(int argc, char** argv) {
  // The game and the scene read for prices never need a sound card.
  ::setenv("ALSOFT_DRIVERS", "null", /*overwrite=*/0);

  lb::endurance::Programs programs{
      Beside("../../lustrabee"), Beside("../timeserver/lustrabee-timeserver"), Beside("liblustrabee-crashpoint.so"),
      LUSTRABEE_SOURCE_ASSETS, fs::path(LUSTRABEE_SOURCE_DIR) / "tests" / "scripts" / "whole_level.json"};
  CLI::App cli{"lustrabee-endurance: the game killed at random, or played for a long time"};
  cli.require_subcommand(1);
  auto common = [&](CLI::App* command) {
    command->add_option("--game", programs.game, "The game executable");
    command->add_option("--time-server", programs.timeServer, "lustrabee-timeserver, for the daily claim");
    command->add_option("--crash-point", programs.crashPoint, "liblustrabee-crashpoint.so, loaded into the game");
    command->add_option("--assets", programs.assets, "The data assets");
    command->add_option("--level-script", programs.levelScript, "A whole level, from the start screen to the reward");
  };

  lb::endurance::KillOptions kill;
  kill.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 3, 1u, 4u));
  CLI::App* killCommand = cli.add_subcommand("kill", "Crash trials: kill, reopen, check the store");
  killCommand->add_option("trials", kill.trials, "How many trials")->required()->check(CLI::PositiveNumber);
  killCommand->add_option("--seed", kill.seed, "Seed of the trials' moments (printed; default 1)");
  int only = 0;
  killCommand->add_option("--only", only, "Run only this trial (from 1) of the N")->check(CLI::PositiveNumber);
  killCommand->add_option("--jobs", kill.jobs, "Trials run side by side")->check(CLI::PositiveNumber);
  killCommand->add_flag("--keep", kill.keep, "Keep every trial's folder");
  common(killCommand);

  lb::endurance::SoakOptions soak;
  CLI::App* soakCommand = cli.add_subcommand("soak", "Many levels and reloads in one process");
  soakCommand->add_option("levels", soak.levels, "How many whole levels")->required()->check(CLI::PositiveNumber);
  soakCommand->add_option("--reloads", soak.reloads, "Scene reloads between them (default 1000)")
      ->check(CLI::NonNegativeNumber);
  common(soakCommand);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = cli.exit(e);
    return status == 0 ? 0 : 2;
  }
  if (only > 0) {
    if (only > kill.trials) {
      std::fprintf(stderr, "lustrabee-endurance: --only %d is past the %d trials\n", only, kill.trials);
      return 2;
    }
    kill.only = only;
  }
  if (*killCommand) {
    kill.programs = programs;
    return lb::endurance::RunKillTrials(kill);
  }
  soak.programs = programs;
  return lb::endurance::RunSoak(soak);
}
