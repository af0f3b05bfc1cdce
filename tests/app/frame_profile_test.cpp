// What `--profile` reports of a played level, and the frame budget it holds the game to:
// no heap allocation in the steady frames of any crafting step (a count, not a timing),
// and a game without a connection asking the time server no more often than its pause
// between tries allows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/allocation_counter.h"
#include "app/frame_profile.h"
#include "app/game_session.h"
#include "common/game_fixture.h"
#include "common/local_http_server.h"
#include "core/store_keys.h"
#include "platform/log.h"
#include "platform/store.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kWholeLevel = fs::path(LUSTRABEE_SOURCE_ASSETS).parent_path() / "tests" / "scripts" / "whole_level.json";
const std::set<std::string> kCraftingSteps = {"selectingRing",      "puttingResin",   "coloringResin",
                                              "puttingDecorations", "glitterPutting", "uvPart"};

class FrameProfileRun : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::FreshTempFolder("profile"); }
  void TearDown() override { fs::remove_all(dir); }

  // The committed whole level, headless, with the profile in its report; at a stored level
  // number when given.
  json PlayWholeLevel(std::optional<int> level = std::nullopt, double seconds = 40) {
    if (level) {
      Log log;
      log.SetEcho(false);
      auto store = PersistentStore::Open(dir / "home" / "data" / "store.db", log);
      store->SetInt(store_keys::kLevel, *level);
      store->Save();
    }
    HeadlessOptions options;
    options.session.dataDir = dir / "home";
    options.session.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.session.echoLog = false;
    options.seconds = seconds;
    options.script = kWholeLevel;
    options.report = dir / "report.json";
    options.profile = true;
    EXPECT_EQ(RunHeadless(options), kExitOk);
    std::ifstream in(*options.report);
    return json::parse(in);
  }

  fs::path dir;
};

TEST(AllocationCounter, CountsTheHeapAllocationsOfThisThread) {
  const std::uint64_t before = AllocationsOnThisThread();
  void* block = ::operator new(16);  // a call, which no compiler may leave out
  std::string longText(100, 'x');      // past the small-string buffer
  ::operator delete(block);
  EXPECT_EQ(AllocationsOnThisThread() - before, 2u);
}

// Every phase of the level is reported with its frames, and the steady frames of every
// crafting step and of the start screen take nothing from the heap: the dispatcher's main
// camera, the UI's ray casts, physics contacts, glitter flakes and their landing, started
// sequences, the time request's retries and the tutorial hand's glides (levels 1 to 3) once
// did; the win panel's coin burst built each coin as it appeared. Level 1 with the hand,
// level 4 without.
class FrameProfileLevel : public FrameProfileRun, public ::testing::WithParamInterface<int> {};

TEST_P(FrameProfileLevel, SteadyFramesOfEveryCraftingStepAllocateNothing) {
  const json report = PlayWholeLevel(GetParam());
  ASSERT_TRUE(report.contains("profile"));
  const json& profile = report["profile"];
  EXPECT_EQ(profile["measures"], "logic");
  std::set<std::string> seen;
  for (const json& phase : profile["phases"]) {
    const std::string name = phase["phase"];
    seen.insert(name);
    SCOPED_TRACE(name);
    EXPECT_GT(phase["frames"].get<int>(), 0);
    EXPECT_LE(phase["cpuMs"]["median"].get<double>(), phase["cpuMs"]["p99"].get<double>());
    EXPECT_LE(phase["cpuMs"]["p99"].get<double>(), phase["cpuMs"]["max"].get<double>());
    EXPECT_EQ(phase["drawCalls"], 0) << "nothing is drawn headless";
    EXPECT_EQ(phase["textureUploads"], 0);
    if (kCraftingSteps.contains(name))
      EXPECT_GT(phase["steadyFrames"].get<int>(), 30) << "the script holds every step long enough";
    // Still left at the end of a level: the win panel's payout writes the store and its
    // coins' delayed calls and first sequences take a few blocks each; the finale's fading
    // emoji starts its first sequence of a kind (2 blocks; 3 seen once on a loaded machine).
    const int left = name == "winPanel" ? 8 : name == "finale" ? 3 : 0;
    EXPECT_LE(phase["steadyAllocations"]["max"].get<int>(), left);
  }
  for (const char* expected : {"sceneLoad", "startScreen", "selectingRing", "puttingResin", "coloringResin",
                               "puttingDecorations", "glitterPutting", "uvPart", "finale", "winPanel"})
    EXPECT_TRUE(seen.contains(expected)) << expected;
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameProfileLevel, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return (info.param <= 3 ? "WithTheHandAtLevel" : "AtLevel") + std::to_string(info.param);
                         });

TEST_F(FrameProfileRun, TheReportHasNoProfileUnlessAsked) {
  HeadlessOptions options;
  options.session.dataDir = dir / "home";
  options.session.assetsDir = LUSTRABEE_SOURCE_ASSETS;
  options.session.echoLog = false;
  options.seconds = 1;
  options.report = dir / "report.json";
  ASSERT_EQ(RunHeadless(options), kExitOk);
  std::ifstream in(*options.report);
  EXPECT_FALSE(json::parse(in).contains("profile"));
}

// A server that fails every request, played as a headless run that waits for each answer:
// asked at about 0, 1, 3, 7 and 15 s of the first 20 (the pause doubles), never every frame.
TEST_F(FrameProfileRun, AFailingTimeServerIsAskedOnlyAsOftenAsThePauseAllows) {
  testing::LocalHttpServer server;
  server.Set({503, "down"});
  SessionOptions options;
  options.dataDir = dir / "home";
  options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
  options.echoLog = false;
  options.network = true;
  options.timeEndpoint = server.Url("");
  GameSession session(options);
  ASSERT_TRUE(session.ok()) << session.error();
  session.StartAtGameScene();
  constexpr float kDt = 1.0f / 60.0f;
  for (int frame = 0; frame < 20 * 60; ++frame) {
    session.WaitForWebReplies();
    session.Frame(kDt);
  }
  EXPECT_GE(server.hits(), 4);
  EXPECT_LE(server.hits(), 5);
}

}  // namespace
}  // namespace lb
