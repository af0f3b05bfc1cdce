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

// What a paying frame does to the store, after the store is open: a key never written
// before, one written again, one deleted, and the save. Each took a block from the heap.
TEST(AllocationCounter, WritingAndDeletingStoreKeysMidLevelTakesNothingFromTheHeap) {
  auto store = PersistentStore::InMemory();
  store->SetInt("levelSaveId", 2);
  store->SetInt("pendingLevelRewardSaveId", 40);
  store->Save();
  const std::uint64_t before = AllocationsOnThisThread();
  store->SetInt("coinSaveIdOfAFreshStore", 40);
  store->SetInt("levelSaveId", 3);
  store->DeleteKey("pendingLevelRewardSaveId");
  store->Save();
  store->SetInt("pendingLevelRewardSaveId", 12);
  store->Save();
  EXPECT_EQ(AllocationsOnThisThread() - before, 0u);
  EXPECT_EQ(store->GetInt("coinSaveIdOfAFreshStore"), 40);
  EXPECT_EQ(store->GetInt("levelSaveId"), 3);
  EXPECT_EQ(store->GetInt("pendingLevelRewardSaveId"), 12);
}

// Every phase of the level is reported with its frames, and the steady frames of every
// phase take nothing from the heap: the dispatcher's main camera, the UI's ray casts,
// physics contacts, glitter flakes and their landing, started sequences, the time request's
// retries and the tutorial hand's glides (levels 1 to 3) once did; so did the finale's
// fading emoji (its sequences' first frames, the tree switched off at the level's end) and
// the win panel's coin burst (each coin's delayed call, its spin and flight, its timed
// destroy, its place among its parent's children) and payout (the store's keys, the day's
// unlocks, the buttons switched off). Level 1 with the hand, level 4 without.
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
    EXPECT_EQ(phase["steadyAllocations"]["max"].get<int>(), 0);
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
