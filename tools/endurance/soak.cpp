// The soak: one game process plays level after level from a fresh data folder, with the
// scene reloaded from the settings panel between them, as a long session does. It must
// complete every level without an error, and its resident memory must stay flat: the end
// within a tenth of the middle. Memory is read from /proc for the game's process each time
// a level is completed (its finale, the same moment of every level).

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "child.h"
#include "endurance.h"
#include "game_rules.h"
#include "store_snapshot.h"

namespace lb::endurance {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kAllowedGrowth = 0.10;  // of the middle's resident memory, by the end
constexpr auto kPollEvery = 20ms;        // a level takes over a second here; its finale is not missed
constexpr double kRunTail = 1.0;         // the start screen after the last level
constexpr std::uint32_t kGameSeed = 1;

// Resident memory of a process in kB, from /proc/<pid>/status; nothing once it is gone.
std::optional<long> ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return std::nullopt;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Mib(long kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", kb / 1024.0);
  return text;
}

}  // namespace

int RunSoak(const SoakOptions& options) {
  const Programs& programs = options.programs;
  std::string error;
  const std::optional<Economy> economy = ReadEconomy(programs.assets, error);
  const std::optional<json> level = economy ? ReadLevelScript(programs.levelScript, error) : std::nullopt;
  if (!level) {
    std::fprintf(stderr, "lustrabee-endurance: %s\n", error.c_str());
    return 2;
  }
  const int levels = std::max(1, options.levels);

  // A fresh store starts at level 1, so script level i is the game's level i.
  ScriptBuilder script;
  double at = 0;
  for (int i = 1; i <= levels; ++i) {
    const long reloads = static_cast<long>(options.reloads) * i / levels -
                         static_cast<long>(options.reloads) * (i - 1) / levels;
    for (long r = 0; r < reloads; ++r) at = script.Reload(at);
    const double collectAt = script.Level(at, *level);
    at = script.AfterReward(collectAt, IsLastCustomerOfDay(i) ? economy->PrizesOfDay(DayOfLevel(i)) : 0);
  }
  const double seconds = at + kRunTail;

  const fs::path dir = fs::temp_directory_path() / ("lustrabee-soak-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path scriptFile = dir / "soak.json";
  std::ofstream(scriptFile) << script.actions().dump(1) << "\n";
  const fs::path report = dir / "report.json";
  const fs::path store = dir / "data" / "store.db";
  std::printf("soak: %d levels and %d scene reloads, %.0f s of game time\n", levels, options.reloads, seconds);
  std::fflush(stdout);

  const auto started = std::chrono::steady_clock::now();
  Child game(programs.game.string(),
             {"--headless", "--data-dir", dir.string(), "--seed", std::to_string(kGameSeed), "--script",
              scriptFile.string(), "--seconds", std::to_string(seconds), "--report", report.string()},
             {}, false, {}, dir / "game.err");
  const int middle = (levels + 1) / 2;
  std::optional<long> atStart, atMiddle, atEnd;
  int shown = 0;
  while (game.Wait(kPollEvery) == Child::State::running) {
    const std::optional<int> stored = ReadLevel(store);
    if (!stored) continue;
    const int completed = *stored - 1;
    if (completed >= 1 && !atStart) atStart = ResidentKb(game.id());
    if (completed >= middle && !atMiddle) atMiddle = ResidentKb(game.id());
    if (completed >= levels && !atEnd) atEnd = ResidentKb(game.id());
    if (completed >= shown + std::max(1, levels / 10)) {
      shown = completed;
      std::printf("  %d of %d levels, %.0f s\n", completed, levels,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      std::fflush(stdout);
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const json found = json::parse(ReadText(report), nullptr, /*allow_exceptions=*/false);
  int completed = 0;
  long errors = 0;
  long reloaded = 0;
  if (found.is_object()) {
    completed = found["store"].value("levelSaveId", 1) - 1;
    // A run that stopped early reloaded only as often as it pressed before its end.
    const double end = found.value("time", 0.0);
    for (const json& action : script.actions())
      reloaded += action.value("tap", "") == "ReloadButton" && action["t"].get<double>() < end;
    errors = static_cast<long>(found["errors"].size());
    // A press the script made that could not land is a fault of the run as much as an error.
    const std::string label = scriptFile.string() + ": action ";
    for (const json& line : found["log"])
      if (line.is_string() && line.get<std::string>().starts_with(label)) ++errors;
    for (const json& line : found["errors"]) std::printf("  error: %s\n", line.get<std::string>().c_str());
  } else {
    ++errors;
    std::printf("  error: no report; the game ended with status %d\n", game.status().value_or(-1));
  }
  if (game.status() != 0 && errors == 0) ++errors;

  std::printf("levels completed %d of %d, scene reloads %ld of %d, errors %ld\n", completed, levels, reloaded,
              options.reloads, errors);
  bool flat = atStart && atMiddle && atEnd;
  if (flat) {
    const double growth = static_cast<double>(*atEnd - *atMiddle) / static_cast<double>(*atMiddle);
    flat = std::abs(growth) <= kAllowedGrowth;
    std::printf("resident memory: start %s (after level 1), middle %s (after level %d), end %s (after level %d): "
                "end %+.1f %% of the middle\n",
                Mib(*atStart).c_str(), Mib(*atMiddle).c_str(), middle, Mib(*atEnd).c_str(), levels, growth * 100);
  } else {
    std::printf("resident memory: not read at every point (the game ended early)\n");
  }
  std::printf("time %.0f s (%.2f s a level)\n", wall, wall / levels);
  const bool good = completed == levels && reloaded == options.reloads && errors == 0 && flat;
  if (good)
    fs::remove_all(dir);
  else
    std::printf("the run's folder: %s\n", dir.c_str());
  return good ? 0 : 1;
}

}  // namespace lb::endurance
