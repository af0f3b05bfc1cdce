// `lustrabee --headless --autoplay N`: the bot plays whole levels through the real input,
// reading each order. Run as real processes, as CI and a balancing job would run it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "common/game_fixture.h"
#include "common/shell_text.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::ReadText;

using testing::ShellQuoted;

// Each test gets its own temporary folder, removed at the end, which holds the bot's data folder,
// its report and its error output.
class AutoplayTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::FreshTempFolder("autoplay"); }
  void TearDown() override { fs::remove_all(dir); }

  // A bot run in a fresh data folder; the report, or null when the run failed.
  json Play(const std::string& levels, const std::string& accuracy, const std::string& seed, int* status = nullptr) {
    // The store lives in this folder, so a second Play in the same test would otherwise carry on
    // from the first one's coins and level, and two runs with one seed could not be compared.
    fs::remove_all(dir / "home");
    // The null driver lets OpenAL Soft run on a machine without a sound device. Paths are quoted
    // because std::system hands the line to a shell.
    std::string command = "env ALSOFT_DRIVERS=null " + ShellQuoted(LUSTRABEE_BINARY) + " --headless --data-dir " +
                          ShellQuoted((dir / "home").string()) + " --autoplay " + levels + " --bot-accuracy " + accuracy +
                          " --seed " + seed + " --report " + ShellQuoted((dir / "report.json").string()) +
                          " >/dev/null 2>" + ShellQuoted((dir / "stderr.txt").string());
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A command that could not be launched,
    // or a shell ended by a signal, becomes -1.
    const int exit = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (status) *status = exit;
    EXPECT_EQ(exit, kExitOk) << ReadText(dir / "stderr.txt");
    // With exceptions off, malformed text gives a discarded value, for which is_object() is false;
    // callers assert that before they index the report.
    return json::parse(ReadText(dir / "report.json"), nullptr, /*allow_exceptions=*/false);
  }

  fs::path dir;
};

TEST_F(AutoplayTest, AnAccurateBotBuildsEveryOrderAndIsPaidForIt) {
  const json report = Play("3", "1", "11");
  ASSERT_TRUE(report.is_object());
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  const json& levels = report["levels"];
  ASSERT_EQ(levels.size(), 3u) << levels.dump();
  int paid = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i].dump());
    EXPECT_EQ(levels[i]["level"], static_cast<int>(i) + 1);
    EXPECT_EQ(levels[i]["choices"], levels[i]["order"]) << "what was made is exactly what was ordered";
    EXPECT_EQ(levels[i]["rating"], 100.0);
    EXPECT_EQ(levels[i]["coins"], 100);
    paid += levels[i]["coins"].get<int>();
  }
  // The run began with an empty store, so the balance is just the pay of the levels: 3 x 100 =
  // 300. The saved level is the next one to play, 4 after three levels.
  EXPECT_EQ(report["store"]["coinSaveId"], paid);
  EXPECT_EQ(report["store"]["levelSaveId"], 4);
}

TEST_F(AutoplayTest, ABotThatAlwaysErsScoresLowAndTheSameSeedPlaysTheSameRun) {
  const json first = Play("4", "0", "5");
  ASSERT_TRUE(first.is_object());
  EXPECT_TRUE(first["errors"].empty()) << first["errors"].dump();
  const json& levels = first["levels"];
  ASSERT_EQ(levels.size(), 4u) << levels.dump();
  double sum = 0;
  for (const json& level : levels) {
    SCOPED_TRACE(level.dump());
    EXPECT_NE(level["choices"]["frame"], level["order"]["frame"]);
    EXPECT_NE(level["choices"]["glitter"], level["order"]["glitter"]);
    sum += level["rating"].get<double>();
  }
  // The limit applies to the average of the four ratings, so a single level may score above 60 as
  // long as the sum stays below 240.
  EXPECT_LT(sum / static_cast<double>(levels.size()), 60.0);

  const json again = Play("4", "0", "5");
  EXPECT_EQ(again["levels"], first["levels"]);
  EXPECT_EQ(again["store"], first["store"]);
}

TEST_F(AutoplayTest, TheBotTakesNoScriptAndNoWindow) {
  const std::string base = "env ALSOFT_DRIVERS=null " + ShellQuoted(LUSTRABEE_BINARY);
  // One refused command line per case: no --headless, a script beside the bot, zero levels, and an
  // accuracy above 1.
  for (const std::string& args : {std::string(" --autoplay 2"), std::string(" --headless --autoplay 2 --script x.json"),
                                  std::string(" --headless --autoplay 0"), std::string(" --headless --autoplay 2 --bot-accuracy 1.5")}) {
    SCOPED_TRACE(args);
    const int raw = std::system((base + args + " >/dev/null 2>/dev/null").c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so this must hold before the code is
    // compared.
    ASSERT_TRUE(raw != -1 && WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), kExitBadInput);
  }
}

}  // namespace
}  // namespace lb
