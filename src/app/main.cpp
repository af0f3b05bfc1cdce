// CLI11 goes first: X11 headers pulled in by the desktop backend define macros that break it.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/game_session.h"

int main(int argc, char** argv) {
  CLI::App cli{"Lustrabee: a resin-jewellery workshop game"};
  cli.set_version_flag("--version", std::string("lustrabee ") + LUSTRABEE_VERSION);

  lb::HeadlessOptions options;
  options.session.assetsDir = LUSTRABEE_SOURCE_ASSETS;
  bool headless = false;
  std::string dataDir, script, report;
  cli.add_flag("--headless", headless, "Run without a window (automation, bots, tests)");
  cli.add_option("--data-dir", dataDir, "Folder for the store, logs and files (default: the user's data folder)");
  cli.add_option("--assets", options.session.assetsDir, "Folder of the data assets")->check(CLI::ExistingDirectory);
  cli.add_option("--seed", options.session.seed, "Seed of the random numbers");
  cli.add_option("--dt", options.dt, "Fixed frame time in seconds")->check(CLI::Range(0.001f, 0.25f));
  cli.add_option("--seconds", options.seconds, "Game time to run before quitting")->check(CLI::NonNegativeNumber);
  cli.add_option("--script", script, "JSON file of timed input actions")->check(CLI::ExistingFile);
  cli.add_option("--report", report, "JSON file written at the end of the run");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = cli.exit(e);
    return status == 0 ? 0 : lb::kExitBadInput;
  }

  if (!dataDir.empty()) options.session.dataDir = dataDir;
  if (!script.empty()) options.script = script;
  if (!report.empty()) options.report = report;
  if (!headless) std::fputs("lustrabee: the desktop window is not available yet; running headless\n", stderr);
  return lb::RunHeadless(options);
}
