// The crash harness. Every trial plays the same save-heavy scenario as a real game process
// in a fresh data folder: the daily claim, a purchase in the shop, a random unlock, a whole
// level and its reward on the last customer of a day (so the prize panel shows). The game
// is killed with SIGKILL at the trial's moment, reopened (sometimes killed again while it
// reopens), reopened once more to a clean end, and then its store must open and hold a
// state the player could have reached: nothing that a commit wrote is gone, and the coins
// are exactly what the progress in the store is worth.
//
// The worth comes from the store itself: the seed coins, plus the claim once "LastTime" is
// there, less the price of every owned item, plus the reward of every completed level. The
// prices and the claim's value are read off the real game scene; the level's reward, a
// rating, comes from one clean run of the scenario first (a run is deterministic for a
// seed and a script).
//
// A trial's moment is one of the store's disk events (a write to the store or its log,
// stopped before it happens, so a commit is torn; or a flush to disk, stopped once it has
// returned, so the commit is durable and the next has not begun) or a time on the clock.
// The moments of the trials are spread evenly over the clean run's events and time, so a
// window between two commits a few events wide is always hit.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "child.h"
#include "core/store_keys.h"
#include "endurance.h"
#include "game_rules.h"
#include "platform/log.h"
#include "platform/store.h"
#include "store_snapshot.h"

namespace lb::endurance {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The scenario's start: coins for a purchase and a random unlock after the first daily
// claim, on the last customer of day 1, whose end shows the day's prizes.
constexpr int kSeedCoins = 300;
constexpr int kSeedLevel = 2;
constexpr int kBoughtTab = 1;   // the tool type of the shop tab the scenario buys in
constexpr int kBoughtItem = 1;  // and the look it buys
constexpr std::uint32_t kGameSeed = 1;
// A level starts after the claim and the shop (its own script starts on the start screen).
constexpr double kLevelStart = 4.0;
constexpr double kRunTail = 1.0;  // the next customer's start screen, before the run ends

// Every fifth trial is killed on the clock, the others at a store event.
constexpr int kClockEvery = 5;
// Reopens killed at the start: within this time (the store opens first thing), or at one
// of their first store events (where a reopen writes nothing else: its checkpoint as it quits).
constexpr double kReopenKillSeconds = 0.3;
constexpr int kReopenKillEvents = 4;
constexpr double kReopenSeconds = 1.5;  // a clean reopen: long enough to pay what is owed
constexpr auto kRunTimeout = 90s;

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// What a store holds of the player's progress.
struct Progress {
  int coins = 0;
  int level = 1;
  bool claimed = false;      // "LastTime" is there
  bool claimWhole = false;   // and with it the day advanced and the first-claim flag
  std::set<std::string> items;  // owned looks, by store key
};

Progress ProgressOf(const StoreSnapshot& store, const Economy& economy) {
  Progress progress;
  progress.coins = store.Int(store_keys::kCoins, store_keys::kCoinsDefault);
  progress.level = store.Int(store_keys::kLevel, store_keys::kLevelDefault);
  progress.claimed = store.Text(store_keys::kLastTime).has_value();
  progress.claimWhole = store.Text(store_keys::kFirstTime) == "1" && store.Int(store_keys::kDay, 0) == 2;
  for (const Economy::Tab& tab : economy.tabs)
    for (size_t i = 1; i < tab.prices.size(); ++i)
      if (const std::string key = tab.prefix + std::to_string(i); store.Int(key, 0) != 0) progress.items.insert(key);
  return progress;
}

std::string Describe(const Progress& p) {
  std::string text = "coins " + std::to_string(p.coins) + ", level " + std::to_string(p.level);
  if (p.claimed) text += p.claimWhole ? ", claimed" : ", claim half saved";
  for (const std::string& item : p.items) text += ", " + item;
  return text;
}

// What each step of the scenario is worth, and the states it can reach.
struct Ledger {
  int claimValue = 0;
  std::string boughtKey;
  int boughtPrice = 0;
  int randomPrice = 0;
  int levelReward = 0;
  std::set<std::string> reachableItems;

  int Worth(const Progress& p) const {
    int coins = kSeedCoins + (p.claimed ? claimValue : 0) + (p.level - kSeedLevel) * levelReward;
    for (const std::string& item : p.items) coins -= item == boughtKey ? boughtPrice : randomPrice;
    return coins;
  }
  bool Reachable(const Progress& p) const {
    return p.level >= kSeedLevel && p.level <= kSeedLevel + 1 &&
           std::includes(reachableItems.begin(), reachableItems.end(), p.items.begin(), p.items.end());
  }
};

struct Scenario {
  json script;
  double seconds = 0;  // the game time a whole run takes
};

Scenario MakeScenario(const json& level, const Economy& economy) {
  ScriptBuilder script;
  script.Tap(1.5, "DailyRewardButton");
  script.Tap(2.0, "ClaimRewardButton");
  script.Tap(2.6, "DailyRewardCloseButton");
  script.Tap(3.2, "ShopButton");
  script.Tap(3.6, "ShopTab" + std::to_string(kBoughtTab));
  script.Tap(4.0, "ShopItem" + std::to_string(kBoughtTab) + "_" + std::to_string(kBoughtItem));
  script.Tap(4.5, "UnlockRandomButton");
  script.Tap(5.2, "ShopCloseButton");
  const double collectAt = script.Level(kLevelStart, level);
  const int prizes = IsLastCustomerOfDay(kSeedLevel) ? economy.PrizesOfDay(DayOfLevel(kSeedLevel)) : 0;
  return {script.actions(), script.AfterReward(collectAt, prizes) + kRunTail};
}

void SeedStore(const fs::path& file) {
  Log log;
  log.SetEcho(false);
  auto store = PersistentStore::Open(file, log);
  store->SetInt(store_keys::kCoins, kSeedCoins);
  store->SetInt(store_keys::kLevel, kSeedLevel);
  store->Save();
}

// When a run is killed.
struct Kill {
  enum class Kind { none, storeEvent, clock } kind = Kind::none;
  long event = 0;
  double seconds = 0;
  // events: how many the clean run makes, when there is one to compare with.
  std::string Describe(long events = 0) const {
    char text[64];
    if (kind == Kind::storeEvent && events > 0)
      std::snprintf(text, sizeof text, "store event %ld/%ld", event, events);
    else if (kind == Kind::storeEvent)
      std::snprintf(text, sizeof text, "store event %ld", event);
    else
      std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
  }
};

struct Plan {
  int number = 0;  // from 1
  Kill play;
  std::vector<Kill> reopens;
};

struct Calibration {
  long events = 0;    // the clean run's store events
  double seconds = 0; // and its wall-clock time
};

Plan MakePlan(std::uint64_t seed, int index, int trials, const Calibration& clean) {
  std::mt19937_64 random(SplitMix(seed * 1000003u + static_cast<std::uint64_t>(index)));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Plan plan;
  plan.number = index + 1;
  const bool clock = index % kClockEvery == kClockEvery - 1;
  // The trial's place among the trials of its kind, so the kind's moments spread evenly.
  int place = 0;
  int count = 0;
  for (int i = 0; i < trials; ++i) {
    if ((i % kClockEvery == kClockEvery - 1) != clock) continue;
    if (i < index) ++place;
    ++count;
  }
  const double at = (place + unit(random)) / count;
  if (clock) {
    plan.play.kind = Kill::Kind::clock;
    plan.play.seconds = at * clean.seconds;
  } else {
    plan.play.kind = Kill::Kind::storeEvent;
    plan.play.event = std::min(static_cast<long>(at * clean.events), clean.events - 1);
  }
  const int reopenKills = std::uniform_int_distribution<int>(0, 3)(random) - 1;  // none half the time
  for (int i = 0; i < reopenKills; ++i) {
    Kill kill;
    if (unit(random) < 0.5) {
      kill.kind = Kill::Kind::clock;
      kill.seconds = unit(random) * kReopenKillSeconds;
    } else {
      kill.kind = Kill::Kind::storeEvent;
      kill.event = std::uniform_int_distribution<long>(0, kReopenKillEvents - 1)(random);
    }
    plan.reopens.push_back(kill);
  }
  return plan;
}

struct Run {
  bool killed = false;
  bool hung = false;
  std::optional<int> status;
  std::optional<StoreSnapshot> atKill;  // what was committed when it was stopped
};

// One game process, killed at its moment unless it ends first.
Run RunGame(const Programs& programs, const std::vector<std::string>& args, const fs::path& store, const Kill& kill,
            const fs::path& errFile, const fs::path& countFile = {}) {
  std::vector<std::string> env;
  if (kill.kind == Kill::Kind::storeEvent || !countFile.empty()) {
    env.push_back("LD_PRELOAD=" + programs.crashPoint.string());
    env.push_back("LUSTRABEE_CRASH_STORE=" + store.string());
    if (kill.kind == Kill::Kind::storeEvent) env.push_back("LUSTRABEE_CRASH_AT=" + std::to_string(kill.event));
    if (!countFile.empty()) env.push_back("LUSTRABEE_CRASH_COUNT=" + countFile.string());
  }
  Child game(programs.game.string(), args, env, false, {}, errFile);
  Run run;
  Child::State state = Child::State::running;
  if (kill.kind == Kill::Kind::clock) {
    state = game.Wait(std::chrono::milliseconds(static_cast<long>(kill.seconds * 1000)));
    if (state == Child::State::running) state = game.Stop();
  } else {
    state = game.Wait(kRunTimeout);
    if (state == Child::State::running) {
      run.hung = true;
      game.Kill();
      return run;
    }
  }
  if (state == Child::State::stopped) {
    run.atKill = ReadStore(store);
    game.Kill();
    run.killed = true;
    return run;
  }
  run.status = game.status();
  return run;
}

enum class Verdict { fine, lost, doubled, corrupt };

struct Result {
  Verdict verdict = Verdict::fine;
  bool openedFine = false;
  std::string line;
};

const char* Name(Verdict verdict) {
  switch (verdict) {
    case Verdict::fine: return "fine";
    case Verdict::lost: return "LOST";
    case Verdict::doubled: return "DOUBLED";
    case Verdict::corrupt: return "CORRUPT";
  }
  return "";
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> StringsOf(const json& list) {
  std::vector<std::string> out;
  if (list.is_array())
    for (const json& item : list)
      if (item.is_string()) out.push_back(item);
  return out;
}

Result RunTrial(const Programs& programs, const Plan& plan, const fs::path& scenario, const std::string& seconds,
                const std::string& timeServer,
                const Economy& economy, const Ledger& ledger, const Calibration& clean, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path data = dir / "data";
  const fs::path store = fs::weakly_canonical(fs::absolute(data / "store.db"));
  SeedStore(store);
  const std::string seed = std::to_string(kGameSeed);
  std::ostringstream line;
  Result result;
  std::vector<Progress> committed;  // what each kill found committed

  const Run play = RunGame(programs,
                           {"--headless", "--data-dir", dir.string(), "--seed", seed, "--script", scenario.string(),
                            "--seconds", seconds, "--time-endpoint", timeServer},
                           store, plan.play, dir / "play.err");
  line << "kill at " << plan.play.Describe(clean.events);
  if (play.hung) {
    result.verdict = Verdict::corrupt;
    result.line = line.str() + ": the game hung";
    return result;
  }
  if (!play.killed) line << " (ran to its end first, status " << play.status.value_or(-1) << ")";
  if (play.atKill && play.atKill->readable) {
    committed.push_back(ProgressOf(*play.atKill, economy));
    line << " [" << Describe(committed.back()) << "]";
  } else if (play.atKill) {
    line << " [the store could not be read while stopped: " << play.atKill->fault << "]";
  }

  const std::vector<std::string> reopen = {"--headless", "--data-dir", dir.string(), "--seed", seed};
  for (const Kill& kill : plan.reopens) {
    std::vector<std::string> args = reopen;
    args.insert(args.end(), {"--seconds", std::to_string(kReopenSeconds)});
    const Run run = RunGame(programs, args, store, kill, dir / "reopen.err");
    line << "; reopen " << (run.killed ? "killed at " + kill.Describe() : std::string("ran to its end"));
    if (run.atKill && run.atKill->readable) committed.push_back(ProgressOf(*run.atKill, economy));
  }

  // The last reopen runs to its end and says what it found.
  std::vector<std::string> args = reopen;
  const fs::path report = dir / "final.json";
  args.insert(args.end(), {"--seconds", std::to_string(kReopenSeconds), "--report", report.string()});
  const Run last = RunGame(programs, args, store, {}, dir / "final.err");
  line << "; reopened: ";
  const json found = json::parse(ReadText(report), nullptr, /*allow_exceptions=*/false);
  std::vector<std::string> faults;
  if (last.status != 0) faults.push_back("the reopened game exited with status " + std::to_string(last.status.value_or(-1)));
  for (const std::string& error : StringsOf(found.is_object() ? found["errors"] : json()))
    faults.push_back("the game said: " + error);
  for (const fs::directory_entry& entry : fs::directory_iterator(data))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
      faults.push_back("the store was moved aside as " + entry.path().filename().string());
  const StoreSnapshot final = ReadStore(store, /*check=*/true);
  if (!final.readable) faults.push_back("the store cannot be read: " + final.fault);
  result.openedFine = faults.empty();
  if (!faults.empty()) {
    result.verdict = Verdict::corrupt;
    result.line = line.str() + "CORRUPT: " + faults.front();
    return result;
  }

  const Progress now = ProgressOf(final, economy);
  const int worth = ledger.Worth(now);
  std::string why;
  if (!ledger.Reachable(now)) {
    result.verdict = Verdict::corrupt;
    why = "a state the scenario cannot reach";
  } else {
    for (const Progress& before : committed) {
      const bool kept = now.level >= before.level && (now.claimed || !before.claimed) &&
                        std::includes(now.items.begin(), now.items.end(), before.items.begin(), before.items.end());
      if (!kept) {
        result.verdict = Verdict::lost;
        why = "committed progress is gone (" + Describe(before) + " was on disk)";
      }
    }
    if (result.verdict == Verdict::fine && now.claimed && !now.claimWhole) {
      result.verdict = Verdict::lost;
      why = "the claim was saved without its day";
    }
    if (result.verdict == Verdict::fine && now.coins < worth) {
      result.verdict = Verdict::lost;
      why = std::to_string(worth - now.coins) + " coins short of what the progress is worth (" + std::to_string(worth) + ")";
    }
    if (result.verdict == Verdict::fine && now.coins > worth) {
      result.verdict = Verdict::doubled;
      why = std::to_string(now.coins - worth) + " coins more than the progress is worth (" + std::to_string(worth) + ")";
    }
  }
  line << Name(result.verdict) << " [" << Describe(now) << "]";
  if (!why.empty()) line << ": " << why;
  result.line = line.str();
  return result;
}

// The scenario once without a kill: how many store events it makes, how long it takes, and
// what its level pays.
std::optional<std::pair<Calibration, Ledger>> Calibrate(const Programs& programs, const fs::path& scenario,
                                                         const std::string& seconds,
                                                         const std::string& timeServer, const Economy& economy,
                                                         const fs::path& dir, std::string& error) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path store = fs::weakly_canonical(fs::absolute(dir / "data" / "store.db"));
  SeedStore(store);
  const fs::path counts = dir / "events.txt";
  const fs::path report = dir / "report.json";
  const auto started = std::chrono::steady_clock::now();
  const Run run = RunGame(programs,
                          {"--headless", "--data-dir", dir.string(), "--seed", std::to_string(kGameSeed), "--script",
                           scenario.string(), "--seconds", seconds, "--time-endpoint", timeServer, "--report",
                           report.string()},
                          store, {}, dir / "clean.err", counts);
  Calibration clean;
  clean.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (run.status != 0) {
    error = "the clean run of the scenario failed (status " + std::to_string(run.status.value_or(-1)) + "): " +
            ReadText(dir / "clean.err").substr(0, 2000);
    return std::nullopt;
  }
  const json found = json::parse(ReadText(report), nullptr, false);
  if (!found.is_object() || !found["errors"].empty()) {
    error = "the clean run of the scenario reported errors: " + (found.is_object() ? found["errors"].dump() : "no report");
    return std::nullopt;
  }
  std::istringstream(ReadText(counts)) >> clean.events;
  if (clean.events <= 0) {
    error = "the crash point library counted no store events (is " + programs.crashPoint.string() + " loaded?)";
    return std::nullopt;
  }

  Ledger ledger;
  const Economy::Tab* tab = economy.TabOfType(kBoughtTab);
  // The first claim is day 1's, paid by the claim button itself unless day 1 is a special one.
  const bool firstDaySpecial =
      std::find(economy.specialDays.begin(), economy.specialDays.end(), 1) != economy.specialDays.end();
  if (!tab || static_cast<int>(tab->prices.size()) <= kBoughtItem || economy.dayValues.size() < 2 || firstDaySpecial) {
    error = "the shop or the daily rewards are not what the scenario plays";
    return std::nullopt;
  }
  ledger.claimValue = economy.dayValues.front();
  ledger.boughtKey = tab->prefix + std::to_string(kBoughtItem);
  ledger.boughtPrice = tab->prices[kBoughtItem];
  ledger.randomPrice = economy.randomUnlockPrice;
  const Progress end = ProgressOf(ReadStore(store, true), economy);
  ledger.reachableItems = end.items;
  ledger.levelReward = end.coins - ledger.Worth({.coins = 0, .level = kSeedLevel, .claimed = end.claimed, .items = end.items});
  if (!end.claimWhole || end.level != kSeedLevel + 1 || !end.items.contains(ledger.boughtKey) || end.items.size() != 2 ||
      ledger.levelReward <= 0) {
    error = "the clean run did not play the whole scenario: " + Describe(end);
    return std::nullopt;
  }
  return std::make_pair(clean, ledger);
}

}  // namespace

int RunKillTrials(const KillOptions& options) {
  const Programs& programs = options.programs;
  std::string error;
  const std::optional<Economy> economy = ReadEconomy(programs.assets, error);
  std::optional<json> level = economy ? ReadLevelScript(programs.levelScript, error) : std::nullopt;
  if (!level) {
    std::fprintf(stderr, "lustrabee-endurance: %s\n", error.c_str());
    return 2;
  }
  const fs::path root = fs::temp_directory_path() / ("lustrabee-kill-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path scenario = root / "scenario.json";
  const Scenario played = MakeScenario(*level, *economy);
  std::ofstream(scenario) << played.script.dump(1) << "\n";
  const std::string seconds = std::to_string(played.seconds);

  Child timeServer(programs.timeServer.string(), {"--port", "0", "--quiet"}, {}, /*pipeOut=*/true);
  const std::optional<std::string> base = timeServer.FirstLine(10s);
  if (!base) {
    std::fprintf(stderr, "lustrabee-endurance: the time server %s gave no address\n", programs.timeServer.c_str());
    return 2;
  }

  const auto started = std::chrono::steady_clock::now();
  const auto calibrated = Calibrate(programs, scenario, seconds, *base, *economy, root / "clean", error);
  if (!calibrated) {
    std::fprintf(stderr, "lustrabee-endurance: %s\n", error.c_str());
    return 2;
  }
  // Named references, not a structured binding: clang 14 cannot capture a binding in a lambda.
  const Calibration& clean = calibrated->first;
  const Ledger& ledger = calibrated->second;
  std::printf(
      "clean run: %ld store events in %.1f s; claim pays %d, %s costs %d, a random unlock %d, level %d pays %d\n",
      clean.events, clean.seconds, ledger.claimValue, ledger.boughtKey.c_str(), ledger.boughtPrice, ledger.randomPrice,
      kSeedLevel, ledger.levelReward);
  std::printf("seed %llu, %d trials\n", static_cast<unsigned long long>(options.seed), options.trials);
  std::fflush(stdout);

  std::vector<int> indices;
  for (int i = 0; i < options.trials; ++i)
    if (!options.only || *options.only == i + 1) indices.push_back(i);
  std::vector<std::optional<Result>> results(indices.size());
  std::mutex printing;
  size_t printed = 0;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t slot; (slot = next++) < indices.size();) {
      const Plan plan = MakePlan(options.seed, indices[slot], options.trials, clean);
      const fs::path dir = root / ("trial-" + std::to_string(plan.number));
      Result result = RunTrial(programs, plan, scenario, seconds, *base, *economy, ledger, clean, dir);
      if (result.verdict == Verdict::fine && !options.keep) fs::remove_all(dir);
      std::lock_guard lock(printing);
      results[slot] = std::move(result);
      for (; printed < results.size() && results[printed]; ++printed)
        std::printf("trial %2d: %s\n", indices[printed] + 1, results[printed]->line.c_str());
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < std::max(1, options.jobs); ++i) workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();
  timeServer.Terminate();
  timeServer.Wait(5s);

  int opened = 0, lost = 0, doubled = 0, corrupt = 0;
  for (const std::optional<Result>& result : results) {
    opened += result->openedFine;
    lost += result->verdict == Verdict::lost;
    doubled += result->verdict == Verdict::doubled;
    corrupt += result->verdict == Verdict::corrupt;
  }
  const int trials = static_cast<int>(results.size());
  std::printf("trials %d, opened fine %d, lost %d, doubled %d, corrupt %d (%.1f s)\n", trials, opened, lost, doubled,
              corrupt, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  const bool good = opened == trials && lost == 0 && doubled == 0 && corrupt == 0;
  if (good && !options.keep) {
    fs::remove_all(root);
  } else {
    std::printf("trial folders: %s\n", root.c_str());
    if (!good)
      std::printf("repeat a trial: lustrabee-endurance kill %d --seed %llu --only N\n", options.trials,
                  static_cast<unsigned long long>(options.seed));
  }
  return good ? 0 : 1;
}

}  // namespace lb::endurance
