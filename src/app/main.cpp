// CLI11 goes first: X11 headers pulled in by the desktop backend define macros that break it.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/desktop_run.h"
#include "app/game_session.h"
#include "scenes/sound_synth.h"

namespace {

// "WxH" in screen coordinates, each side at least 64.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
  // Both sides are read into locals, and the caller's width and height change only after each
  // check has passed. A refused text therefore leaves the sizes they already held.
  int w = 0, h = 0;
  char x = 0, extra = 0;
  // The last %c is there to stay unfilled. "540x960" converts three items and passes, while
  // "540x960px" converts a fourth and is refused, which a plain "%d%c%d" would let through. A
  // space before the x lands in the separator and fails as well.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace

// Parses the command line, turns what was given into session options, then hands over to exactly
// one of two runs, headless or window. Bad options end here with kExitBadInput before either run
// begins; otherwise the run's own status is returned.
int main(int argc, char** argv) {
  // Read before the options are parsed, so that the start measured for a window run includes the
  // parsing. It travels on as desktop.launched.
  const auto launched = std::chrono::steady_clock::now();
  CLI::App cli{"Lustrabee: a resin-jewellery workshop game"};
  cli.set_version_flag("--version", std::string("lustrabee ") + LUSTRABEE_VERSION);

  lb::HeadlessOptions options;
  // This default has to be in place before parsing: --assets is bound to the same field and
  // overwrites it only when given.
  options.session.assetsDir = LUSTRABEE_SOURCE_ASSETS;
  bool headless = false, fullscreen = false;
  std::string dataDir, script, report, windowSize;
  std::vector<std::string> screenshots;
  cli.add_flag("--headless", headless, "Run without a window (automation, bots, tests)");
  cli.add_option("--data-dir", dataDir, "Folder for the store, logs and files (default: the user's data folder)");
  cli.add_option("--assets", options.session.assetsDir, "Folder of the data assets")->check(CLI::ExistingDirectory);
  // The option pointers are kept because a value alone cannot say whether the player typed it.
  // "--seed 1" equals the default, yet its count() is 1, and that is what lets it win over a
  // recorded script's seed.
  CLI::Option* seedOption = cli.add_option("--seed", options.session.seed, "Seed of the random numbers");
  CLI::Option* dtOption =
      cli.add_option("--dt", options.dt, "Fixed frame time in seconds (headless)")->check(CLI::Range(0.001f, 0.25f));
  CLI::Option* secondsOption = cli.add_option("--seconds", options.seconds,
                                              "Game time to run before quitting (headless default 10; the window "
                                              "otherwise runs until closed)")
                                   ->check(CLI::NonNegativeNumber);
  cli.add_option("--script", script, "JSON file of timed input actions")->check(CLI::ExistingFile);
  cli.add_option("--report", report, "JSON file written at the end of the run");
  // Parsed into a plain int and copied to the optional only when the option was given, so an unset
  // optional means no bot. The 0 here can't come from the command line, whose range starts at 1.
  int autoplay = 0;
  CLI::Option* autoplayOption =
      cli.add_option("--autoplay", autoplay, "Headless: a bot plays N whole levels, building each order")
          ->check(CLI::Range(1, 1000000));
  cli.add_option("--bot-accuracy", options.botAccuracy, "The bot's chance of getting each choice right (default 1)")
      ->check(CLI::Range(0.0, 1.0));
  std::string record;
  cli.add_option("--record", record,
                 "Write the session's input to FILE as an input script that --headless --script replays");
  cli.add_flag("--profile", options.profile,
               "Add each frame's cost to the report, by step: CPU time, allocations, draw calls, uploads");
  cli.add_option("--window", windowSize, "Window size WxH (default 540x960)");
  cli.add_flag("--fullscreen", fullscreen, "Fill the display (the game keeps its portrait shape)");
  std::string galleryDir;
  cli.add_option("--gallery", galleryDir, "Folder the in-game photo picker shows (default: your Pictures folder)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--screenshot", screenshots, "T:PATH writes the frame drawn at game time T as PNG (repeatable)");
  std::string timeEndpoint;
  CLI::Option* timeEndpointOption = cli.add_option("--time-endpoint", timeEndpoint,
                 "Base address of the time server (https, or http to this machine); a headless run asks it "
                 "only when this is given");
  try {
    // --help and --version also leave parse() by an exception. cli.exit() prints the matching text
    // and returns 0 for those two; the library's other codes are folded into kExitBadInput, so
    // callers see only the statuses declared in game_session.h.
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = cli.exit(e);
    return status == 0 ? 0 : lb::kExitBadInput;
  }

  // The sounds take longest to make: they are made while the window opens and the scene is
  // built.
  lb::StartSynthesisingSounds();

  // An empty string stands for an option left out. The optional then stays unset, and the code
  // that reads it chooses its own default.
  if (!dataDir.empty()) options.session.dataDir = dataDir;
  if (!script.empty()) options.script = script;
  if (!report.empty()) options.report = report;
  if (!record.empty()) options.record = record;
  // A replay needs to know what was typed: ApplyRecordingHeader keeps the command line's seed and
  // frame time when these are true, and takes the recording's otherwise.
  options.seedGiven = seedOption->count() > 0;
  options.dtGiven = dtOption->count() > 0;
  options.secondsGiven = secondsOption->count() > 0;
  if (timeEndpointOption->count() > 0) {
    // The address is checked before it is stored, so a refused one ends the program without either
    // run having started and without turning the network on.
    if (!lb::IsAllowedWebAddress(timeEndpoint)) {
      std::fprintf(stderr, "lustrabee: --time-endpoint takes an https address (plain http only to this machine), not \"%s\"\n",
                   timeEndpoint.c_str());
      return lb::kExitBadInput;
    }
    options.session.timeEndpoint = timeEndpoint;
    // Asking for a time server is asking for the network, headless runs included.
    options.session.network = true;
  }

  // Tested ahead of the headless branch so that --autoplay without --headless is reported instead
  // of being dropped silently: the window run below is never handed the bot's count.
  if (autoplayOption->count() > 0) {
    if (!headless || !script.empty()) {
      std::fputs("lustrabee: --autoplay plays headless and takes no --script (the bot is the finger)\n", stderr);
      return lb::kExitBadInput;
    }
    options.autoplay = autoplay;
  }

  // The headless run takes the options as they are and returns from here, so whatever follows
  // applies to the window alone. Options that need a window are refused, since ignoring them would
  // leave a script waiting for screenshots that never come.
  if (headless) {
    if (!windowSize.empty() || fullscreen || !screenshots.empty()) {
      std::fputs("lustrabee: --window, --fullscreen and --screenshot need the window (leave out --headless)\n", stderr);
      return lb::kExitBadInput;
    }
    return lb::RunHeadless(options);
  }

  lb::DesktopRunOptions desktop;
  // A copy, so the window's changes to the gallery, the photo folder and the network below do not
  // touch the options parsed above.
  desktop.session = options.session;
  // The desktop has no camera; its gallery is a folder of pictures.
  desktop.session.gallery.cameraAvailable = false;
  // --gallery changes only what the picker shows. Where finished photos are saved is decided
  // separately below, from the Pictures folder and --data-dir.
  desktop.session.gallery.pictureFolder =
      galleryDir.empty() ? lb::PicturesFolder()
                         : std::filesystem::path(galleryDir);
  // Photos saved from the end screen go where the player keeps pictures, unless the run
  // keeps everything in a data folder of its own.
  if (!desktop.session.dataDir)
    if (std::filesystem::path pictures = lb::PicturesFolder(); !pictures.empty())
      desktop.session.playerPhotoFolder = pictures;
  desktop.session.network = true;  // the daily reward asks the time server
  desktop.script = options.script;
  desktop.report = options.report;
  desktop.record = options.record;
  desktop.profile = options.profile;
  desktop.launched = launched;
  desktop.window.fullscreen = fullscreen;
  // Copied only when typed. options.seconds holds the headless default of 10, and passing that on
  // would give a window run a time limit nobody asked for.
  if (secondsOption->count() > 0) desktop.seconds = options.seconds;
  if (dtOption->count() > 0) {
    std::fputs("lustrabee: --dt is for --headless runs; the window measures real frame times\n", stderr);
    return lb::kExitBadInput;
  }
  // The parser runs only when --window was given; without it the window keeps the size its options
  // start with.
  if (!windowSize.empty() && !ParseWindowSize(windowSize, desktop.window.width, desktop.window.height)) {
    std::fprintf(stderr, "lustrabee: --window takes WIDTHxHEIGHT, each 64 to 16384, not \"%s\"\n", windowSize.c_str());
    return lb::kExitBadInput;
  }
  // Every request is parsed before the window opens, so a mistyped T:PATH is reported at once and
  // not after the game has run up to that time. The first bad one ends the program.
  for (const std::string& text : screenshots) {
    std::string error;
    std::optional<lb::ScreenshotRequest> request = lb::ParseScreenshotRequest(text, error);
    if (!request) {
      std::fprintf(stderr, "lustrabee: --screenshot: %s\n", error.c_str());
      return lb::kExitBadInput;
    }
    desktop.screenshots.push_back(std::move(*request));
  }
  return lb::RunDesktop(desktop);
}
