// `--record`: a session played in the window or headless, written as an input script, and
// played back by `lustrabee --headless --script` to the same game: the same store, the same
// level and the same rating. Every run is a real process in a folder of its own.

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
#include "core/store_keys.h"
#include "platform/log.h"
#include "platform/store.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::ReadText;

using testing::ShellQuoted;

const fs::path kWholeLevel = fs::path(LUSTRABEE_SOURCE_ASSETS).parent_path() / "tests" / "scripts" / "whole_level.json";

struct GameRun {
  int status = -1;
  std::string err;
};

class RecordedSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::FreshTempFolder("recorded"); }
  void TearDown() override { fs::remove_all(dir); }

  // environment: "NAME=value ..." set for the game only.
  GameRun Game(const std::string& environment, const std::vector<std::string>& args) const {
    std::string command = "env ALSOFT_DRIVERS=null " + environment + " " + ShellQuoted(LUSTRABEE_BINARY);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    command += " >/dev/null 2>" + ShellQuoted((dir / "stderr.txt").string());
    const int raw = std::system(command.c_str());
    GameRun run;
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    run.err = ReadText(dir / "stderr.txt");
    return run;
  }

  json Report(const fs::path& file) const { return json::parse(ReadText(file), nullptr, /*allow_exceptions=*/false); }

  void SeedStore(const fs::path& dataDir, int coins, int level) const {
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(dataDir / "data" / "store.db", log);
    store->SetInt(store_keys::kCoins, coins);
    store->SetInt(store_keys::kLevel, level);
    store->SetInt(store_keys::kMission, level);
    ASSERT_TRUE(store->Save());
  }

  // The replay ran the same game: everything it stored, the level and its rating, the HUD.
  static void ExpectSameGame(const json& recorded, const json& replayed) {
    ASSERT_TRUE(recorded.is_object());
    ASSERT_TRUE(replayed.is_object());
    EXPECT_TRUE(recorded["errors"].empty()) << recorded["errors"].dump();
    EXPECT_TRUE(replayed["errors"].empty()) << replayed["errors"].dump();
    EXPECT_EQ(replayed["store"], recorded["store"]);
    EXPECT_EQ(replayed["level"], recorded["level"]);
    // The order picture is drawn by the GPU in the window and flat headless; the rest of
    // the HUD is the game's state.
    json recordedHud = recorded["hud"], replayedHud = replayed["hud"];
    recordedHud.erase("referencePicture");
    replayedHud.erase("referencePicture");
    EXPECT_EQ(replayedHud, recordedHud);
    EXPECT_EQ(replayed["analytics"], recorded["analytics"]);
  }

  fs::path dir;
};

TEST_F(RecordedSessionTest, AHeadlessSessionReplaysToTheSameGameFromTheStoreItStartedWith) {
  struct Case {
    const char* name;
    int coins, level;  // the store the session starts from; 0 for a fresh one
    const char* seconds;
  };
  const Case cases[] = {
      {"a fresh player, to the finale", 0, 0, "33"},
      {"the last customer of a day, past the reward", 120, 2, "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = dir / c.name, recording = dir / (std::string(c.name) + ".json");
    if (c.level > 0) SeedStore(home, c.coins, c.level);
    const GameRun played = Game("", {"--headless", "--data-dir", home.string(), "--seed", "77", "--seconds", c.seconds,
                                 "--script", kWholeLevel.string(), "--record", recording.string(), "--report",
                                 (dir / "played.json").string()});
    ASSERT_EQ(played.status, kExitOk) << played.err;
    const json recorded = Report(dir / "played.json");
    ASSERT_TRUE(recorded["level"]["rating"].is_number()) << "the session must reach its rating";

    // No seed, no data folder: the recording brings its own, and the player's folder is
    // left alone.
    const fs::path otherHome = dir / "someone else";
    const GameRun replay = Game("XDG_DATA_HOME=" + ShellQuoted(otherHome.string()) + " XDG_CACHE_HOME=" +
                                ShellQuoted((otherHome / "cache").string()),
                            {"--headless", "--seconds", c.seconds, "--script", recording.string(), "--report",
                             (dir / "replayed.json").string()});
    ASSERT_EQ(replay.status, kExitOk) << replay.err;
    ExpectSameGame(recorded, Report(dir / "replayed.json"));
    EXPECT_FALSE(fs::exists(otherHome / "lustrabee")) << "the replay wrote into the player's data folder";
  }
}

TEST_F(RecordedSessionTest, AWindowSessionReplaysHeadlessToTheSameGame) {
  // The window plays in real time: the first half of a level (a frame, the pour and a
  // colour stroke) keeps the test short and already has every kind of press. A quarter-size
  // window keeps the software renderer's frames short; the recording carries its screen.
  const fs::path script = dir / "first half.json";
  {
    std::ofstream out(script);
    out << R"([
      {"t": 2.0, "tap": "StartButton"},
      {"t": 4.0, "tap": "FrameButton1"},
      {"t": 5.0, "tap": "NextButton"},
      {"t": 6.0, "hold": {"at": "Pendant", "for": 6.0}},
      {"t": 12.5, "tap": "NextButton"},
      {"t": 13.5, "drag": {"path": ["ColorCup3", "ColorCup1"], "for": 0.4}},
      {"t": 14.2, "tap": "ColorCup0"},
      {"t": 14.6, "drag": {"path": ["Pendant", [150, 250], "Pendant"], "for": 1.0}},
      {"t": 16.5, "tap": "NextButton"},
      {"t": 17.0, "key": "back"},
      {"t": 17.4, "tap": "ExitStayButton"}
    ])";
  }
  const fs::path recording = dir / "window.json";
  const GameRun played = Game("SDL_VIDEODRIVER=offscreen", {"--data-dir", (dir / "window home").string(), "--seed", "5",
                                                           "--seconds", "18", "--window", "270x480", "--script", script.string(), "--record",
                                                           recording.string(), "--report", (dir / "window.json.report").string()});
  if (played.status == kExitBadInput && played.err.find("cannot open the game window") != std::string::npos)
    GTEST_SKIP() << played.err;
  ASSERT_EQ(played.status, kExitOk) << played.err;
  const json recorded = Report(dir / "window.json.report");
  ASSERT_EQ(recorded["level"]["step"], "puttingDecorations") << "the session must reach the decorations";
  ASSERT_FALSE(recorded["level"]["colors"].empty());

  const GameRun replay =
      Game("", {"--headless", "--seconds", "18", "--script", recording.string(), "--report", (dir / "replayed.json").string()});
  ASSERT_EQ(replay.status, kExitOk) << replay.err;
  ExpectSameGame(recorded, Report(dir / "replayed.json"));
}

}  // namespace
}  // namespace lb
