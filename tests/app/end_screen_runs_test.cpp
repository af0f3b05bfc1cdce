// The end screen over a finished piece across a real restart: `lustrabee --headless` plays a
// level, takes the reward, opens the end screen and presses each of its buttons twice, and
// the run ends at a chosen moment; the next launch on the same data folder must find the
// level advanced once and the reward paid once, neither again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/child_process.h"
#include "common/game_runs.h"
#include "common/game_fixture.h"
#include "core/store_keys.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;
using testing::ReadText;

// A press by name, or at the spot of a button that the first press hid (a script may only
// name what shows).
using Press = std::pair<double, json>;
const json kPhotoSpot = {540, 230.4};    // the end screen's Photo
const json kNextSpot = {540, 153.6};     // the end screen's next
const json kCollectSpot = {330, 372};    // the win panel's Collect

struct EndingRun {
  const char* name;
  std::vector<Press> presses;  // after the level
  const char* seconds;                                    // when the first run ends
  int paidInTheRun;   // earned coins the first run pays: 0 or 1 (the rest owed to the next)
  int sharePresses;   // the end screen's share pays 100 coins on each press
};
void PrintTo(const EndingRun& r, std::ostream* out) { *out << r.name; }

// Every end-screen button twice, after the normal reward (whose payment falls at 38.5 s).
const std::vector<Press> kEveryButtonTwice = {
    {36.0, "CollectButton"}, {36.4, "WinPhotoButton"}, {36.6, "WinPhotoButton"}, {36.9, "PhotoButton"},
    {37.1, kPhotoSpot},      {37.5, "SaveButton"},     {37.7, "SaveButton"},     {37.9, "DiscardButton"},
    {38.1, "DiscardButton"}, {38.7, "EndShareButton"}, {39.0, "EndShareButton"}, {39.6, kCollectSpot}};

std::vector<Press> With(std::vector<Press> presses, const std::vector<Press>& more) {
  presses.insert(presses.end(), more.begin(), more.end());
  return presses;
}

class EndScreenRuns : public testing::GameRunsTest<::testing::TestWithParam<EndingRun>> {
 protected:
  EndScreenRuns() : GameRunsTest("end-screen-runs") {}

  json RunGame(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--headless", "--data-dir", DataDir().string(), "--report", ReportPath().string()};
    args.insert(args.end(), more.begin(), more.end());
    ChildProcess game(LUSTRABEE_BINARY, args, {"ALSOFT_DRIVERS=null"}, ErrPath());
    EXPECT_EQ(game.Wait(), 0) << ReadText(ErrPath());
    return json::parse(ReadText(ReportPath()), nullptr, false);
  }

  static int StoreInt(const json& report, std::string_view key) {
    const json& store = report["store"];
    return store.contains(std::string(key)) ? store[std::string(key)].get<int>() : 0;
  }
};

TEST_P(EndScreenRuns, TheLevelAdvancesOnceAndPaysOnceAcrossARestart) {
  const EndingRun& run = GetParam();
  json actions = testing::WholeLevelScriptWithoutItsReward();  // its reward left to the case
  for (const auto& [t, name] : run.presses) actions.push_back({{"t", t}, {"tap", name}});
  const fs::path script = dir / "script.json";
  std::ofstream(script) << actions.dump();

  json report = RunGame({"--seconds", run.seconds, "--script", script.string()});
  ASSERT_TRUE(report.is_object()) << ReadText(ErrPath());
  // Headless has no screen to photograph: each save says so, and nothing else goes wrong.
  for (const json& line : report["errors"]) EXPECT_EQ(line, "Texture Error saving");
  EXPECT_EQ(StoreInt(report, store_keys::kLevel), 2);
  // The earned coins: paid in this run, or still owed to the next.
  const int owed = StoreInt(report, store_keys::kPendingReward);
  const int shares = 100 * run.sharePresses;
  const int earned = run.paidInTheRun ? StoreInt(report, store_keys::kCoins) - shares : owed;
  ASSERT_GE(earned, 35) << report["store"].dump();
  ASSERT_LE(earned, 100);
  EXPECT_EQ(owed, run.paidInTheRun ? 0 : earned);

  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    report = RunGame({"--seconds", "1"});
    EXPECT_EQ(StoreInt(report, store_keys::kLevel), 2);
    EXPECT_EQ(StoreInt(report, store_keys::kCoins), earned + shares);
    EXPECT_EQ(StoreInt(report, store_keys::kPendingReward), 0);
    EXPECT_EQ(testing::LogLines(report, "Level reward paid at start: "), launch == 0 && !run.paidInTheRun ? 1 : 0);
    EXPECT_EQ(report["level"]["levelNumber"], 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, EndScreenRuns,
    ::testing::Values(
        // Paid under the open end screen; the run ends before its next is pressed.
        EndingRun{"ended_with_the_end_screen_open", kEveryButtonTwice, "40.5", 1, 2},
        // Next pressed twice: the next customer loads, nothing more is paid or advanced.
        EndingRun{"ended_at_the_next_customer", With(kEveryButtonTwice, {{40.0, "EndNextButton"}, {40.2, kNextSpot}}),
            "44", 1, 2},
        // Next pressed before the payment, and the run ends before it: owed to the next start.
        EndingRun{"ended_before_the_payment",
            {{36.0, "CollectButton"}, {36.4, "WinPhotoButton"}, {36.8, "PhotoButton"}, {37.2, "EndNextButton"},
             {37.4, kNextSpot}},
            "38", 0, 0}),
    [](const ::testing::TestParamInfo<EndingRun>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
