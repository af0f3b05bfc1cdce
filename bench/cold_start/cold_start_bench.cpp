// How long the game takes from exec to its first frame on screen: the game started as a
// player starts it (a fresh process, a fresh data folder, SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise), timed from just before the process is spawned to the
// first buffer swap, which the game's `--profile` report gives on the machine's monotonic
// clock. Several runs; the median, minimum and maximum, and the median of each start stage
// the report names.
//
//   lustrabee_cold_start_bench [--runs N] [--game PATH] [--json FILE]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Run {
  double execToSwapMs = 0;
  double mainToSwapMs = 0;
  std::vector<std::pair<std::string, double>> stages;
};

// One start of the game, or nothing (with a line on stderr) when it did not report one.
std::optional<Run> StartOnce(const std::string& game, const std::filesystem::path& scratch, int index) {
  const std::filesystem::path data = scratch / ("data-" + std::to_string(index));
  const std::filesystem::path report = scratch / ("report-" + std::to_string(index) + ".json");
  std::vector<std::string> args = {game,          "--data-dir", data.string(), "--seconds", "0.001",
                                   "--profile",   "--report",   report.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const auto spawned = std::chrono::steady_clock::now();
  const int failed = posix_spawn(&child, game.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (failed) {
    std::fprintf(stderr, "cold start bench: cannot start %s\n", game.c_str());
    return std::nullopt;
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream in(report);
  const nlohmann::json parsed = nlohmann::json::parse(in, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("start") || !parsed["start"].is_object()) {
    std::fprintf(stderr, "cold start bench: run %d wrote no start in its report (exit %d)\n", index,
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return std::nullopt;
  }
  const nlohmann::json& start = parsed["start"];
  Run run;
  const auto swapNs = start["firstSwapSteadyNs"].get<std::int64_t>();
  const auto spawnNs = std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count();
  run.execToSwapMs = static_cast<double>(swapNs - spawnNs) / 1e6;
  run.mainToSwapMs = start["firstSwapMs"].get<double>();
  for (const nlohmann::json& stage : start["stages"])
    run.stages.emplace_back(stage["stage"].get<std::string>(), stage["ms"].get<double>());
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Exec to first swap of the game in a window"};
  int runs = 10;
  std::string game = LUSTRABEE_GAME_BINARY;
  std::string jsonFile;
  cli.add_option("--runs", runs, "starts to time")->check(CLI::Range(1, 200));
  cli.add_option("--game", game, "the game's executable");
  cli.add_option("--json", jsonFile, "also write the figures as JSON");
  CLI11_PARSE(cli, argc, argv);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);

  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("lustrabee-cold-start-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  std::vector<double> exec, fromMain;
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> stages;
  // One start first, not counted: the executable and its libraries come into the page cache.
  StartOnce(game, scratch, -1);
  for (int i = 0; i < runs; ++i) {
    std::optional<Run> run = StartOnce(game, scratch, i);
    if (!run) continue;
    exec.push_back(run->execToSwapMs);
    fromMain.push_back(run->mainToSwapMs);
    for (const auto& [name, ms] : run->stages) {
      if (!stages.contains(name)) order.push_back(name);
      stages[name].push_back(ms);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  if (exec.empty()) return 1;

  std::printf("%zu starts: exec to first swap median %.1f ms (min %.1f, max %.1f); main to first swap median %.1f ms\n",
              exec.size(), Median(exec), *std::min_element(exec.begin(), exec.end()),
              *std::max_element(exec.begin(), exec.end()), Median(fromMain));
  nlohmann::json stageReport = nlohmann::json::array();
  for (const std::string& name : order) {
    std::printf("  %-12s median %7.1f ms\n", name.c_str(), Median(stages[name]));
    stageReport.push_back({{"stage", name}, {"medianMs", Median(stages[name])}});
  }
  if (!jsonFile.empty())
    std::ofstream(jsonFile) << nlohmann::json{{"runs", exec.size()},
                                              {"execToFirstSwapMedianMs", Median(exec)},
                                              {"execToFirstSwapMinMs", *std::min_element(exec.begin(), exec.end())},
                                              {"execToFirstSwapMaxMs", *std::max_element(exec.begin(), exec.end())},
                                              {"mainToFirstSwapMedianMs", Median(fromMain)},
                                              {"stages", stageReport}}
                                   .dump(2)
                            << '\n';
  return 0;
}
