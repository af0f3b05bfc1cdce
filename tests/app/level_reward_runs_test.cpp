// A finished level's reward across a real killed process: `lustrabee --headless` plays a
// level to its win panel and is killed there (SIGKILL: no exit code runs, nothing more is
// saved); the next launch on the same data folder must pay the reward, and only once.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/child_process.h"
#include "common/game_runs.h"
#include "common/game_fixture.h"
#include "core/store_keys.h"
#include "platform/log.h"
#include "platform/store.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;
using testing::ReadText;

// The committed whole level up to the win panel, with Share in place of its last press (the
// reward): the share's line in the log says the panel is on screen.
json ToTheWinPanel() {
  json actions = testing::WholeLevelScript();
  actions.back() = {{"t", 35.0}, {"tap", "ShareButton"}};
  return actions;
}
constexpr const char* kPanelShown = "Share: no screen capture on this platform";
constexpr const char* kPaidAtStart = "Level reward paid at start: ";

class LevelRewardRuns : public testing::GameRunsTest<> {
 protected:
  LevelRewardRuns() : GameRunsTest("reward-runs") {}

  int StoredInt(const std::string_view key, int fallback) const {
    Log log;
    log.SetEcho(false);
    return PersistentStore::Open(DataDir() / "data" / "store.db", log)->GetInt(key, fallback);
  }

  // A short launch that only starts the game scene; its report.
  json Relaunch() {
    ChildProcess game(LUSTRABEE_BINARY,
                      {"--headless", "--data-dir", DataDir().string(), "--seconds", "1", "--report",
                       ReportPath().string()},
                      {"ALSOFT_DRIVERS=null"}, ErrPath());
    EXPECT_EQ(game.Wait(), 0) << ReadText(ErrPath());
    return json::parse(ReadText(ReportPath()), nullptr, false);
  }

};

TEST_F(LevelRewardRuns, AGameKilledOnTheWinPanelPaysTheRewardAtTheNextLaunchOnce) {
  const fs::path script = dir / "to_the_win_panel.json";
  std::ofstream(script) << ToTheWinPanel().dump();
  {
    // Time enough to sit on the panel until killed.
    ChildProcess game(LUSTRABEE_BINARY,
                      {"--headless", "--data-dir", DataDir().string(), "--seconds", "600", "--script", script.string()},
                      {"ALSOFT_DRIVERS=null"}, ErrPath());
    const fs::path log = DataDir() / "data" / "lustrabee.log";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadText(log).find(kPanelShown) == std::string::npos && game.Running() &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(game.Running()) << "the run ended before its panel: " << ReadText(ErrPath()) << ReadText(log);
    ASSERT_NE(ReadText(log).find(kPanelShown), std::string::npos) << "no win panel: " << ReadText(log);
    game.Signal(SIGKILL);
    EXPECT_EQ(game.Wait(), -1);
  }

  // What the killed game left: the next level, and the reward owed, not paid.
  EXPECT_EQ(StoredInt(store_keys::kLevel, -1), 2);
  EXPECT_EQ(StoredInt(store_keys::kCoins, -1), -1);
  const int owed = StoredInt(store_keys::kPendingReward, -1);
  ASSERT_GE(owed, 35) << "a real level pays 35 to 100 coins";
  ASSERT_LE(owed, 100);

  json report = Relaunch();
  EXPECT_EQ(report["store"]["coinSaveId"], owed);
  EXPECT_EQ(report["store"]["levelSaveId"], 2);
  EXPECT_FALSE(report["store"].contains(std::string(store_keys::kPendingReward)));
  EXPECT_EQ(report["hud"]["coins"][0], std::to_string(owed));
  EXPECT_EQ(testing::LogLines(report, kPaidAtStart + std::to_string(owed)), 1);

  report = Relaunch();
  EXPECT_EQ(report["store"]["coinSaveId"], owed);
  EXPECT_EQ(testing::LogLines(report, kPaidAtStart), 0);
}

}  // namespace
}  // namespace lb
