// The daily reward and the store across real runs of `lustrabee`: one process per launch
// against one data folder, as a player starts the game several times a day. A scene reload
// inside one process keeps the store in memory and would hide what these catch.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/child_process.h"
#include "common/game_runs.h"
#include "common/game_fixture.h"
#include "common/local_http_server.h"
#include "platform/log.h"
#include "platform/store.h"
#include "screens/daily_rewards.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;
using testing::ReadText;
using testing::LocalHttpServer;

// The time server's base address: the test server answers on the game's own path.
std::string BaseOf(const LocalHttpServer& server) { return server.Url(""); }

class DailyRewardRuns : public testing::GameRunsTest<> {
 protected:
  DailyRewardRuns() : GameRunsTest("runs") {}

  fs::path Script(const std::string& text) {
    const fs::path file = dir / ("script" + std::to_string(scripts++) + ".json");
    std::ofstream(file) << text;
    return file;
  }

  // One launch of the game to its end; the exit status.
  int Run(const std::vector<std::string>& extra, const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"--data-dir", DataDir().string(), "--report", ReportPath().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess game(LUSTRABEE_BINARY, args, env, ErrPath());
    return game.Wait();
  }
  int RunHeadless(const std::string& seconds, const fs::path& script, const std::string& timeEndpoint) {
    return Run({"--headless", "--seconds", seconds, "--script", script.string(), "--time-endpoint", timeEndpoint});
  }

  json Report() const { return json::parse(ReadText(ReportPath()), nullptr, false); }

  // What the next launch will read.
  std::unique_ptr<PersistentStore> Disk() const {
    Log log;
    log.SetEcho(false);
    return PersistentStore::Open(DataDir() / "data" / "store.db", log);
  }

  int scripts = 0;
};

constexpr const char* kOpenAndClaim =
    R"([{"t": 1.5, "tap": "DailyRewardButton"}, {"t": 2.0, "tap": "ClaimRewardButton"}])";
constexpr const char* kOpen = R"([{"t": 1.5, "tap": "DailyRewardButton"}])";

TEST_F(DailyRewardRuns, ThreeLaunchesOnOneServerDayPayOnceAndTheNextDayOffersDay2) {
  LocalHttpServer server;
  const fs::path claim = Script(kOpenAndClaim);

  server.Set({200, "2026-12-23 09:00:00"});
  ASSERT_EQ(RunHeadless("2.5", claim, BaseOf(server)), 0) << ReadText(ErrPath());
  EXPECT_EQ(Report()["store"]["coinSaveId"], 50);
  EXPECT_EQ(Disk()->GetInt("coinSaveId", 0), 50);
  EXPECT_EQ(Disk()->GetInt("Day", 0), 2);
  EXPECT_EQ(Disk()->GetString("LastTime"), "2026-12-23 09:00:00");

  // Later the same server day, twice more: the calendar counts down and offers no claim,
  // so the script's press on the claim button finds nothing to press.
  for (const char* later : {"2026-12-23 15:00:00", "2026-12-23 23:59:00"}) {
    SCOPED_TRACE(later);
    server.Set({200, later});
    EXPECT_EQ(RunHeadless("2.5", claim, BaseOf(server)), 1);
    const json report = Report();
    EXPECT_NE(report["errors"].dump().find("ClaimRewardButton"), std::string::npos) << report["errors"].dump();
    EXPECT_FALSE(report["dailyReward"]["ready"]);
    EXPECT_FALSE(report["dailyReward"]["claimButton"]);
    EXPECT_EQ(report["dailyReward"]["collected"], json::array({1}));
    EXPECT_EQ(report["store"]["coinSaveId"], 50);
    EXPECT_EQ(Disk()->GetInt("coinSaveId", 0), 50);
  }

  // The next server day the calendar shows day 1 collected and day 2 to collect.
  server.Set({200, "2026-12-24 10:00:00"});
  ASSERT_EQ(RunHeadless("2", Script(kOpen), BaseOf(server)), 0) << ReadText(ErrPath());
  json report = Report();
  EXPECT_TRUE(report["dailyReward"]["ready"]);
  EXPECT_TRUE(report["dailyReward"]["claimButton"]);
  EXPECT_EQ(report["dailyReward"]["collected"], json::array({1}));
  EXPECT_EQ(report["dailyReward"]["collectable"], 2);

  ASSERT_EQ(RunHeadless("2.5", claim, BaseOf(server)), 0) << ReadText(ErrPath());
  report = Report();
  EXPECT_NE(report["log"].dump().find("Claim Reward Day 2"), std::string::npos);
  EXPECT_EQ(Disk()->GetInt("coinSaveId", 0), 50 + 75);
  EXPECT_EQ(Disk()->GetInt("Day", 0), 3);
}

// A headless run stays off the network unless it is given a time server.
TEST_F(DailyRewardRuns, AHeadlessRunAsksNoServerUnlessGivenOne) {
  LocalHttpServer server;
  server.Set({200, "2026-12-23 09:00:00"});
  ASSERT_EQ(Run({"--headless", "--seconds", "3"}), 0) << ReadText(ErrPath());
  EXPECT_EQ(server.hits(), 0);
  EXPECT_EQ(Report()["dailyReward"]["timer"], "No connection");
  EXPECT_FALSE(Report()["dailyReward"]["ready"]);

  ASSERT_EQ(Run({"--headless", "--seconds", "3", "--time-endpoint", BaseOf(server)}), 0) << ReadText(ErrPath());
  EXPECT_EQ(server.hits(), 1);
  EXPECT_TRUE(server.lastRequest().starts_with("GET /MobileGames/time.php HTTP/1.1\r\n")) << server.lastRequest();
  EXPECT_TRUE(Report()["dailyReward"]["ready"]);

  for (const char* refused : {"http://example.com", "ftp://127.0.0.1:1", "not an address"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(Run({"--headless", "--seconds", "1", "--time-endpoint", refused}), 2);
    const std::string err = ReadText(ErrPath());
    EXPECT_NE(err.find("--time-endpoint"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// What was written and not yet saved ("mission", written when Start is pressed) reaches disk
// however the run ends.
TEST_F(DailyRewardRuns, TheStoreIsSavedWhenTheGameQuits) {
  const fs::path start = Script(R"([{"t": 1.5, "tap": "StartButton"}])");
  const fs::path startThenQuit = Script(
      R"([{"t": 1.5, "tap": "StartButton"}, {"t": 2.0, "key": "back"}, {"t": 2.5, "tap": "ExitQuitButton"}])");

  {
    SCOPED_TRACE("a headless run whose time is up");
    ASSERT_EQ(Run({"--headless", "--seconds", "2", "--script", start.string()}), 0) << ReadText(ErrPath());
    EXPECT_EQ(Disk()->GetInt("mission", 0), 1);
  }
  fs::remove_all(DataDir());
  {
    SCOPED_TRACE("the Quit answer of the exit question");
    ASSERT_EQ(Run({"--headless", "--seconds", "30", "--script", startThenQuit.string()}), 0) << ReadText(ErrPath());
    EXPECT_LT(Report()["time"].get<double>(), 3.0) << "the game quit at the answer, before its time was up";
    EXPECT_EQ(Disk()->GetInt("mission", 0), 1);
  }
  fs::remove_all(DataDir());
  {
    SCOPED_TRACE("the window closed");
    // The offscreen window stands in for a desktop one; SIGTERM is how a session manager
    // closes it, and arrives as the window's quit event.
    const std::string noServer = "http://127.0.0.1:" + std::to_string(testing::ClosedLocalPort());
    ChildProcess game(LUSTRABEE_BINARY,
                      {"--data-dir", DataDir().string(), "--script", start.string(), "--time-endpoint", noServer},
                      {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"}, ErrPath());
    const fs::path log = DataDir() / "data" / "lustrabee.log";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadText(log).find("Analytics: mission started") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp && game.Running())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!game.Running() && ReadText(ErrPath()).find("cannot open the game window") != std::string::npos)
      GTEST_SKIP() << "no offscreen window here: " << ReadText(ErrPath());
    ASSERT_NE(ReadText(log).find("Analytics: mission started"), std::string::npos)
        << "the window never started the level: " << ReadText(ErrPath());
    game.Signal(SIGTERM);
    ASSERT_EQ(game.Wait(), 0) << ReadText(ErrPath());
    EXPECT_EQ(Disk()->GetInt("mission", 0), 1);
  }
}

// The project's own time server, started as a deployment starts it: the game reads its
// answer and pays the day-1 reward with the server's time as the claim time.
TEST_F(DailyRewardRuns, TheShippedTimeServerUnlocksTheFirstReward) {
  ChildProcess timeServer(LUSTRABEE_TIMESERVER_BINARY, {"--port", "0", "--quiet"});
  const std::optional<std::string> base = timeServer.FirstLine();
  ASSERT_TRUE(base) << "the time server announced no address";
  ASSERT_TRUE(base->starts_with("http://127.0.0.1:")) << *base;

  ASSERT_EQ(RunHeadless("2.5", Script(kOpenAndClaim), *base), 0) << ReadText(ErrPath());
  EXPECT_EQ(Disk()->GetInt("coinSaveId", 0), 50);
  const std::optional<ServerTime> claimed = ParseServerTime(Disk()->GetString("LastTime"));
  ASSERT_TRUE(claimed) << Disk()->GetString("LastTime");
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  EXPECT_LE(std::chrono::abs(now - *claimed), std::chrono::seconds(30));

  timeServer.Signal(SIGTERM);
  EXPECT_EQ(timeServer.Wait(), 0);
}

}  // namespace
}  // namespace lb
