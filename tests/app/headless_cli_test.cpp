// The real `lustrabee --headless` executable, run as a bot or a CI job would run it: exit
// statuses, the report it writes, the store it keeps between runs and the one-line messages
// it gives for bad input. Every test runs in a fresh folder of its own.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "common/game_fixture.h"
#include "common/shell_text.h"
#include "platform/store.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::ReadText;

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out) << "cannot write " << file;
}

using testing::ShellQuoted;

struct RunResult {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string err;  // everything written on stderr
};

class HeadlessCliTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::FreshTempFolder("cli"); }
  void TearDown() override { fs::remove_all(dir); }

  fs::path DataDir() const { return dir / "home"; }
  fs::path StorePath() const { return DataDir() / "data" / "store.db"; }
  fs::path ReportPath() const { return dir / "report.json"; }

  // A headless run into DataDir() that writes its report to ReportPath().
  RunResult RunGame(const std::string& seconds, std::initializer_list<std::string> extra = {}) const {
    std::vector<std::string> args = {"--headless", "--data-dir", DataDir().string(), "--seconds", seconds,
                                     "--report", ReportPath().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunArgs(args);
  }

  // Runs the executable with the given arguments, capturing stderr.
  RunResult RunArgs(const std::vector<std::string>& args) const {
    std::string command = ShellQuoted(LUSTRABEE_BINARY);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    const fs::path errFile = dir / "stderr.txt";
    command += " >" + ShellQuoted((dir / "stdout.txt").string()) + " 2>" + ShellQuoted(errFile.string());
    const int raw = std::system(command.c_str());
    RunResult result;
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.err = ReadText(errFile);
    return result;
  }

  json Report() const {
    const std::string text = ReadText(ReportPath());
    EXPECT_FALSE(text.empty()) << "no report at " << ReportPath();
    return json::parse(text, nullptr, /*allow_exceptions=*/false);
  }

  fs::path WriteScript(const std::string& text) const {
    const fs::path file = dir / "script.json";
    WriteText(file, text);
    return file;
  }

  fs::path dir;
};

// Exactly one line, ending in a newline, so a CI log shows one message per fault.
::testing::AssertionResult IsOneLine(const std::string& text) {
  if (text.empty() || text.back() != '\n' || std::count(text.begin(), text.end(), '\n') != 1)
    return ::testing::AssertionFailure() << "expected one line, got:\n" << text;
  return ::testing::AssertionSuccess();
}

TEST_F(HeadlessCliTest, SplashHandsOverToTheGameSceneOnAFreshDataFolder) {
  // Before 0.75 s the splash is still showing; after it, the game scene waits for a ring.
  const RunResult splash = RunGame("0.5");
  ASSERT_EQ(splash.status, kExitOk) << splash.err;
  const json early = Report();
  EXPECT_EQ(early["scene"], 0);
  EXPECT_FALSE(early.contains("level"));

  const RunResult run = RunGame("3");
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  const json report = Report();
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["scene"], 1);
  ASSERT_TRUE(report["errors"].is_array());
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  ASSERT_TRUE(report["level"].is_object()) << report.dump(2);
  EXPECT_EQ(report["level"]["step"], "selectingRing");
  EXPECT_TRUE(report["store"].is_object());
  EXPECT_TRUE(fs::exists(StorePath()));
}

TEST_F(HeadlessCliTest, CorruptStoreIsMovedAsideAndTheNextRunIsClean) {
  const std::string garbage = "this is no database, just bytes left by a crash \x01\x02\x03\xff";
  fs::create_directories(StorePath().parent_path());
  WriteText(StorePath(), garbage);

  const RunResult first = RunGame("1");
  ASSERT_EQ(first.status, kExitOk) << first.err;
  const json errors = Report()["errors"];
  ASSERT_EQ(errors.size(), 1u) << errors.dump();
  const std::string line = errors[0];
  EXPECT_NE(line.find("store.db"), std::string::npos) << line;
  EXPECT_NE(line.find("moved"), std::string::npos) << line;

  std::vector<fs::path> aside;
  for (const fs::directory_entry& entry : fs::directory_iterator(StorePath().parent_path()))
    if (entry.path().filename().string().starts_with("store.db.corrupt-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadText(aside[0]), garbage) << "the bad file must be kept as it was, for a bug report";
  EXPECT_NE(line.find(aside[0].filename().string()), std::string::npos) << line;

  const RunResult second = RunGame("1");
  ASSERT_EQ(second.status, kExitOk) << second.err;
  EXPECT_TRUE(Report()["errors"].empty()) << Report()["errors"].dump();
}

TEST_F(HeadlessCliTest, AReportCarriesLinesThatAreNotUtf8) {
  // The store's error line names the folder, whose name is bytes, not text.
  const fs::path home = dir / "home\xff";
  fs::create_directories(home / "data");
  WriteText(home / "data" / "store.db", "no database");
  const RunResult run = RunArgs({"--headless", "--data-dir", home.string(), "--seconds", "0.5", "--report",
                                 ReportPath().string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const json errors = Report()["errors"];
  ASSERT_EQ(errors.size(), 1u) << errors.dump();
  EXPECT_NE(errors[0].get<std::string>().find("home\xEF\xBF\xBD/data/store.db"), std::string::npos) << errors[0];
}

struct BrokenOrders {
  const char* name;
  std::function<std::string(json orders)> text;  // the broken file from the good one
  std::vector<std::string> mentions;             // file, field and fault
};

TEST_F(HeadlessCliTest, BrokenOrdersRefuseToStartWithOneLineNamingFileFieldAndFault) {
  const BrokenOrders cases[] = {
      {"not JSON", [](json) { return std::string("{\"neackleasVariationDatas\": [\n"); },
       {"orders.json", "not valid JSON", "line 2"}},
      {"layout index out of range",
       [](json orders) {
         orders["neackleasVariationDatas"][1]["mainShapesID"][2] = 99;
         return orders.dump(2);
       },
       {"orders.json", "neackleasVariationDatas[1].mainShapesID[2]", "99", "out of range"}},
      {"no orders at all",
       [](json orders) {
         orders["neackleasVariationDatas"] = json::array();
         return orders.dump(2);
       },
       {"orders.json", "neackleasVariationDatas", "at least one entry"}},
      {"a number beyond a double",
       [](json orders) {
         std::string text = orders.dump(2);
         const std::string field = "\"shapeId\": ";
         const size_t at = text.find(field) + field.size();
         return text.replace(at, text.find(',', at) - at, "1e400");
       },
       {"orders.json", "neackleasVariationDatas[0].shapeId", "1e400", "out of range"}},
      {"a frame the game does not have",
       [](json orders) {
         orders["neackleasVariationDatas"][2]["shapeId"] = 99;
         return orders.dump(2);
       },
       {"orders.json", "neackleasVariationDatas[2].shapeId", "99", "out of range"}},
      {"a decoration the game does not have",
       [](json orders) {
         orders["neackleasVariationDatas"][0]["rightShapesID"][0] = 255;
         return orders.dump(2);
       },
       {"orders.json", "neackleasVariationDatas[0].rightShapesID[0]", "255", "out of range"}},
  };
  const fs::path assets = dir / "assets";
  fs::copy(LUSTRABEE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  const json goodOrders = json::parse(ReadText(assets / "orders.json"));

  for (const BrokenOrders& broken : cases) {
    SCOPED_TRACE(broken.name);
    WriteText(assets / "orders.json", broken.text(goodOrders));
    fs::remove(ReportPath());
    const RunResult run = RunGame("1", {"--assets", assets.string()});
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_TRUE(IsOneLine(run.err));
    for (const std::string& mention : broken.mentions)
      EXPECT_NE(run.err.find(mention), std::string::npos) << "missing \"" << mention << "\" in: " << run.err;
    EXPECT_EQ(run.err.find("json.exception"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(ReportPath())) << "a run that never started wrote a report";
  }
}

TEST_F(HeadlessCliTest, BadScriptsRefuseToStartWithOneLineNamingTheActionTheFieldAndTheFault) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> mentions;  // besides the file
  };
  const Case cases[] = {
      {"a time beyond a double", R"([{"t": 1e400, "tap": [540, 960]}])", {"action 0: t:", "1e400", "out of range"}},
      {"a 400-digit coordinate", "[{\"t\": 0, \"tap\": [540, 960]}, {\"t\": 1, \"tap\": [" + std::string(400, '3') + ", 960]}]",
       {"action 1: tap[0]:", "out of range"}},
      {"a hold beyond a double", R"([{"t": 0, "hold": {"at": "StartButton", "for": -1e400}}])",
       {"action 0: hold.for:", "-1e400", "out of range"}},
      {"a drag point beyond a double", R"([{"t": 0, "drag": {"path": [[1, 2], [1e999, 2]], "for": 1}}])",
       {"action 0: drag.path[1][0]:", "1e999", "out of range"}},
      {"a key written twice", R"([{"t": 0, "tap": [1, 2]}, {"t": 0.5, "key": "back", "key": "back"}])",
       {"action 1:", "\"key\" appears twice"}},
      {"a second script behind a NUL byte", std::string("[{\"t\": 0, \"key\": \"back\"}]\0[{\"t\": 1, \"jump\": 1}]", 47),
       {"not valid JSON", "NUL"}},
      {"no action", R"([{"t": 0}])", {"action 0:", "no action", "pick", "picture"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path script = WriteScript(c.text);
    fs::remove(ReportPath());
    const RunResult run = RunGame("1", {"--script", script.string()});
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_TRUE(IsOneLine(run.err));
    EXPECT_NE(run.err.find("script.json: "), std::string::npos) << run.err;
    for (const std::string& mention : c.mentions)
      EXPECT_NE(run.err.find(mention), std::string::npos) << "missing \"" << mention << "\" in: " << run.err;
    EXPECT_EQ(run.err.find("json.exception"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(ReportPath())) << "a run that never started wrote a report";
  }
}

TEST_F(HeadlessCliTest, BadOptionsExitWithBadInput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* mention;
  };
  const Case cases[] = {
      {"unknown option", {"--headless", "--frobnicate"}, "--frobnicate"},
      {"frame time out of range", {"--headless", "--dt", "1"}, "--dt"},
      {"missing script file", {"--headless", "--script", (dir / "nowhere.json").string()}, "nowhere.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", DataDir().string()});
    const RunResult run = RunArgs(args);
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
  }
}

TEST_F(HeadlessCliTest, SameSeedAndScriptGiveByteIdenticalReports) {
  // Input through the splash and into the game scene, so the runs have something to diverge on.
  const fs::path script = WriteScript(R"([
    {"t": 0.2, "tap": [540, 960]},
    {"t": 1.0, "drag": {"path": [[200, 400], [800, 1400], [540, 960]], "for": 0.5}},
    {"t": 1.8, "hold": {"at": [300, 300], "for": 0.3}},
    {"t": 2.4, "tap": [900, 200]}
  ])");
  std::string reports[2];
  for (std::string& text : reports) {
    fs::remove_all(DataDir());
    const RunResult run = RunGame("3", {"--seed", "12345", "--script", script.string()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    text = ReadText(ReportPath());
    fs::remove(ReportPath());
  }
  ASSERT_FALSE(reports[0].empty());
  EXPECT_EQ(reports[0], reports[1]);
}

TEST_F(HeadlessCliTest, UnknownScriptActionIsRejectedBeforeTheRunWithItsIndex) {
  const fs::path script = WriteScript(R"([{"t": 0.1, "tap": [10, 10]}, {"t": 0.5, "jump": [1, 2]}])");
  const RunResult run = RunGame("2", {"--script", script.string()});
  EXPECT_EQ(run.status, kExitBadInput);
  EXPECT_TRUE(IsOneLine(run.err));
  EXPECT_NE(run.err.find("script.json"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("action 1"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("jump"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(ReportPath()));
}

TEST_F(HeadlessCliTest, TapOnUnknownObjectFailsTheRunAndReportsTheActionIndex) {
  const fs::path script =
      WriteScript(R"([{"t": 0.1, "tap": [10, 10]}, {"t": 0.2, "key": "back"}, {"t": 1.5, "tap": "NoSuchButton"}])");
  const RunResult run = RunGame("3", {"--script", script.string()});
  EXPECT_EQ(run.status, kExitScriptFailed) << run.err;
  const json errors = Report()["errors"];
  ASSERT_EQ(errors.size(), 1u) << errors.dump();
  const std::string line = errors[0];
  EXPECT_NE(line.find("action 2"), std::string::npos) << line;
  EXPECT_NE(line.find("NoSuchButton"), std::string::npos) << line;
}

TEST_F(HeadlessCliTest, ScriptTappingAPointAndPressingBackRunsToTheEnd) {
  const fs::path script = WriteScript(R"([{"t": 1.2, "tap": [540, 960]}, {"t": 1.6, "key": "back"}])");
  const RunResult run = RunGame("3", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const json report = Report();
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  EXPECT_EQ(report["scene"], 1);
}

// A press on a name that is there but cannot take the press is still sent, and the log
// says why; presses that land, and presses at points, say nothing.
TEST_F(HeadlessCliTest, APressANamedObjectCannotTakeIsLoggedWithItsActionAndReason) {
  struct Case {
    const char* what;
    const char* script;
    const char* line;  // the log line after the script's path, or empty for none
  };
  const Case cases[] = {
      {"under the exit question", R"([{"t": 1.2, "key": "back"}, {"t": 1.5, "tap": "StartButton"}])",
       R"(action 1: "StartButton" is under ExitPanel, the press goes to what is there)"},
      {"scrolled past the bar's edge", R"([{"t": 1.2, "tap": "StartButton"}, {"t": 2.5, "hold": {"at": "FrameButton5", "for": 0.2}}])",
       R"(action 1: "FrameButton5" is masked out by FrameBarViewport, the press goes to what is there)"},
      {"locked", R"([{"t": 1.2, "tap": "StartButton"}, {"t": 2.5, "down": "FrameButton2"}, {"t": 2.6, "up": "FrameButton2"}])",
       R"(action 1: "FrameButton2" is not interactable, the press goes to what is there)"},
      {"free", R"([{"t": 1.2, "tap": "StartButton"}, {"t": 2.5, "tap": "FrameButton1"}])", ""},
      {"a point under the question", R"([{"t": 1.2, "key": "back"}, {"t": 1.5, "tap": [540, 400]}])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path script = WriteScript(c.script);
    const RunResult run = RunGame("3", {"--script", script.string()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string label = script.string() + ": ";
    const json report = Report();
    std::vector<std::string> refused;
    for (const std::string line : report["log"])
      if (line.starts_with(label)) refused.push_back(line.substr(label.size()));
    if (*c.line) {
      ASSERT_EQ(refused.size(), 1u) << report["log"].dump();
      EXPECT_EQ(refused[0], c.line);
    } else {
      EXPECT_TRUE(refused.empty()) << refused[0];
    }
    fs::remove_all(DataDir());
  }
}

TEST_F(HeadlessCliTest, MusicSwitchedOffInTheSettingsStaysOffAfterAReloadAndARestart) {
  const fs::path script = WriteScript(R"([
    {"t": 1.5, "tap": "StartButton"},
    {"t": 3.0, "tap": "SettingsButton"},
    {"t": 3.5, "tap": "MusicSwitch"},
    {"t": 4.0, "tap": "SettingsCloseButton"},
    {"t": 4.6, "tap": "SettingsButton"},
    {"t": 5.0, "tap": "ReloadButton"}
  ])");
  const RunResult run = RunGame("6", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  json report = Report();
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  EXPECT_EQ(report["store"]["musicSId"], 1);
  EXPECT_EQ(report["audio"]["musicPlaying"], false);
  EXPECT_EQ(report["scene"], 1);
  // The reload brought a fresh HUD: the start screen is up again and no step is under way.
  EXPECT_EQ(report["hud"]["markers"][0], "waiting");

  const RunResult again = RunGame("2");  // a new process on the same data
  ASSERT_EQ(again.status, kExitOk) << again.err;
  report = Report();
  EXPECT_EQ(report["store"]["musicSId"], 1);
  EXPECT_EQ(report["audio"]["musicPlaying"], false);
}

TEST_F(HeadlessCliTest, AFingerHeldOnThePendantPoursUntilTheNextButtonShows) {
  const fs::path script = WriteScript(R"([
    {"t": 2.0, "tap": "StartButton"},
    {"t": 4.0, "tap": "FrameButton1"},
    {"t": 5.0, "tap": "NextButton"},
    {"t": 6.0, "hold": {"at": "Pendant", "for": 6.0}}
  ])");
  const RunResult run = RunGame("13", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const json report = Report();
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  EXPECT_EQ(report["level"]["frameId"], 1);
  EXPECT_EQ(report["level"]["step"], "puttingResin");
  EXPECT_EQ(report["hud"]["nextButton"], true);  // the resin rose to the rim
  int pours = 0;
  for (const json& vibration : report["haptics"]) pours += vibration["ms"] == 4;
  EXPECT_GT(pours, 100);  // 4 ms for every frame of pouring
}

TEST_F(HeadlessCliTest, TheFirstHalfOfALevelPlaysFromStartToTheDecorationStep) {
  // Frame, pour to the rim, two cups each painted on with a held finger, then next.
  const fs::path script = WriteScript(R"([
    {"t": 2.0, "tap": "StartButton"},
    {"t": 4.0, "tap": "FrameButton1"},
    {"t": 5.0, "tap": "NextButton"},
    {"t": 6.0, "hold": {"at": "Pendant", "for": 6.0}},
    {"t": 12.5, "tap": "NextButton"},
    {"t": 14.0, "tap": "ColorCup0"},
    {"t": 14.5, "hold": {"at": "Pendant", "for": 1.5}},
    {"t": 16.5, "tap": "ColorCup2"},
    {"t": 17.0, "hold": {"at": "Pendant", "for": 1.5}},
    {"t": 19.5, "tap": "NextButton"}
  ])");
  const RunResult run = RunGame("22", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const json report = Report();
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  const json& level = report["level"];
  EXPECT_EQ(level["step"], "puttingDecorations");
  EXPECT_EQ(level["frameId"], 1);
  // Sky, then pink: the two cups, each once, in the order they were picked.
  EXPECT_EQ(level["colors"], json::parse("[[79, 179, 255, 255], [255, 111, 168, 255]]"));
  EXPECT_EQ(report["hud"]["markers"], json::parse(R"(["completed", "completed", "inProgress", "waiting", "waiting"])"));
}

// A whole level by script: every crafting step, the finale, the win panel's reward and the
// fade into the next customer.
TEST_F(HeadlessCliTest, AWholeLevelPlaysThroughToTheNextCustomer) {
  // The committed script the soak repeats, so the two never drift apart.
  const fs::path script = fs::path(LUSTRABEE_SOURCE_ASSETS).parent_path() / "tests" / "scripts" / "whole_level.json";

  // At the finale: every choice recorded and rated.
  RunResult run = RunGame("33", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  json report = Report();
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  const json& level = report["level"];
  EXPECT_EQ(level["step"], "neaclesHolder");
  EXPECT_EQ(level["frameId"], 1);
  EXPECT_EQ(level["colors"], json::parse("[[79, 179, 255, 255]]"));
  EXPECT_EQ(level["decorations"], json::parse("[0]"));
  EXPECT_EQ(level["glitterUsed"], true);
  ASSERT_TRUE(level["rating"].is_number());
  const double rating = level["rating"];
  EXPECT_GE(rating, 35);
  EXPECT_LE(rating, 100);
  // The report says what earned it: the lines add up to the rating.
  double sum = 0;
  for (const json& line : level["breakdown"]) sum += line["share"].get<double>();
  EXPECT_NEAR(sum, rating, 1e-3) << level["breakdown"].dump();
  EXPECT_EQ(level["breakdown"][1]["line"], "frame");
  EXPECT_EQ(level["breakdown"][1]["right"], true);
  EXPECT_NEAR(level["breakdown"][1]["share"].get<double>(), 30.0, 1e-4);
  EXPECT_EQ(report["hud"]["markers"], json::parse(R"(["completed", "completed", "completed", "completed", "completed"])"));

  // From the start again, on past the reward: the coins paid are the rating's whole
  // percent, and the next customer's level is loaded and stored.
  fs::remove_all(DataDir());
  run = RunGame("42", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  report = Report();
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  EXPECT_EQ(report["store"]["coinSaveId"], static_cast<int>(rating));
  EXPECT_EQ(report["store"]["levelSaveId"], 2);
  EXPECT_EQ(report["store"]["mission"], 2);
  EXPECT_EQ(report["level"]["levelNumber"], 2);
  EXPECT_EQ(report["level"]["step"], "selectingRing");
  EXPECT_EQ(report["hud"]["coins"][0], std::to_string(static_cast<int>(rating)));
  std::vector<std::string> events;
  for (const json& sent : report["analytics"]) events.push_back(sent["event"]);
  EXPECT_EQ(events, (std::vector<std::string>{"mission started", "mission complete", "level up"}));
}


// The last customer of day 1, played by the committed script in tests/scripts/: every reward
// button pressed twice, the share between, the prize panel's button past its last item and
// the reward buttons' spots under it. One normal reward is paid, each prize shows once, and
// the next customer comes once.
TEST_F(HeadlessCliTest, EveryRewardPressedTwiceOnTheLastCustomerOfADayPaysOnce) {
  const fs::path script =
      fs::path(LUSTRABEE_SOURCE_ASSETS).parent_path() / "tests" / "scripts" / "rewards_pressed_twice.json";
  ASSERT_TRUE(fs::exists(script)) << script;
  auto seed = [this] {
    fs::remove_all(DataDir());
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(StorePath(), log);
    store->SetInt("levelSaveId", 2);  // day 1's last customer: day 1 unlocks two items
    ASSERT_TRUE(store->Save());
  };

  // Up to the win panel, for the rating the reward is made of.
  seed();
  RunResult run = RunGame("34", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  json report = Report();
  ASSERT_TRUE(report["errors"].empty()) << report["errors"].dump();
  ASSERT_EQ(report["level"]["step"], "neaclesHolder");
  ASSERT_EQ(report["store"]["levelSaveId"], 3);  // advanced at completion
  ASSERT_TRUE(report["level"]["rating"].is_number()) << report["level"].dump();
  const int earned = static_cast<int>(report["level"]["rating"].get<double>());
  ASSERT_GE(earned, 35);

  // The whole script, on into the next customer.
  seed();
  run = RunGame("42", {"--script", script.string()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  report = Report();
  EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
  EXPECT_EQ(report["store"]["coinSaveId"], earned);
  EXPECT_EQ(report["hud"]["coins"][0], std::to_string(earned));
  EXPECT_EQ(report["store"]["levelSaveId"], 3);
  EXPECT_EQ(report["level"]["levelNumber"], 3);
  EXPECT_EQ(report["level"]["step"], "selectingRing");  // the next customer's scene
  EXPECT_EQ(report["level"]["rating"], nullptr);
  std::vector<std::string> prizes;
  for (const std::string line : report["log"])
    if (line.starts_with("Prize shown: ")) prizes.push_back(line.substr(13));
  EXPECT_EQ(prizes, (std::vector<std::string>{"Prize.Frame.Star", "Prize.Cup.Lilac"}));
  std::vector<std::string> events;
  for (const json& sent : report["analytics"]) events.push_back(sent["event"]);
  EXPECT_EQ(events, (std::vector<std::string>{"mission started", "mission complete", "level up"}));

  // A new process on the same data finds the one reward.
  run = RunGame("1");
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(Report()["store"]["coinSaveId"], earned);
}

// The script taps where the reward buttons are once they are hidden or covered, so those
// spots must be the buttons' own.
class RewardScriptSpotsTest : public testing::GameFixture {};

TEST_F(RewardScriptSpotsTest, TheScriptsSpotsAreTheWinPanelsButtons) {
  Launch();
  UIManager& ui = *UIManager::instance;
  ui.startGameHolder->SetActive(false);
  ui.winPanel->gameObject().SetActive(true);
  ui.winPanel->prizePanel->SetActive(true);
  Step();
  const struct {
    const char* name;
    Vector2 spot;  // as the script writes it
  } spots[] = {{"CollectButton", {330, 372}},
               {"DoubleCoinsButton", {750, 372}},
               {"ShareButton", {340, 208.8f}},
               {"UnlockItemButton", {540, 626.8f}}};
  for (const auto& spot : spots) {
    SCOPED_TRACE(spot.name);
    const std::optional<Vector2> at = session->ScreenPointOf(spot.name);
    ASSERT_TRUE(at);
    EXPECT_LT(glm::length(*at - spot.spot), 2.0f);
  }
}

}  // namespace
}  // namespace lb
