#pragma once
// A real game scene in a throwaway data folder: the store is seeded first (as an earlier
// run would have left it), then the game scene loads and frames are stepped by hand.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/game_session.h"
#include "core/level_manager.h"
#include "platform/game_object.h"
#include "screens/ui_manager.h"
#include "steps/frame_step.h"
#include "platform/store.h"

namespace lb::testing {

inline std::filesystem::path FreshTempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("lustrabee-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The frame id put on the bench as if the player had picked it, without the pick's animation.
inline void PutFrameInPlace(GameSession& session, int id) {
  SelectingFrame_Manager& frameStep = *LevelManager::instance->selectingFrame_Manager;
  frameStep.instantiatedPrefab = session.engine().Instantiate(session.content().frameTemplates[static_cast<size_t>(id)],
                                                              frameStep.instantiteHolder.get());
  frameStep.selectedID = id;
}

class GameFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void SetUp() override { dir = FreshTempFolder("game"); }
  void TearDown() override {
    session.reset();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path StorePath() const { return dir / "data" / "store.db"; }

  // Integer keys written and saved before the game starts, as a previous run would.
  void SeedStore(const std::vector<std::pair<std::string, int>>& values) {
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(StorePath(), log);
    for (const auto& [key, value] : values) store->SetInt(key, value);
    ASSERT_TRUE(store->Save());
  }

  // Starts at the game scene and runs its first frame (Start of every component).
  void Launch(std::uint32_t seed = 1, int refreshRate = 60) {
    SessionOptions options = Options();
    options.seed = seed;
    Open(options, refreshRate);
  }
  // The game on a screen of that size from its first frame, as a phone of that shape shows it.
  void LaunchOnScreen(int width, int height) {
    SessionOptions options = Options();
    options.screenWidth = width;
    options.screenHeight = height;
    Open(options, std::nullopt);
  }

  Engine& engine() { return session->engine(); }
  // Every frame a test steps, its own taps and holds included, ends with AfterFrame: a test
  // that watches something on every frame overrides it.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      session->Frame(kDt);
      AfterFrame();
    }
  }
  virtual void AfterFrame() {}
  void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kDt + 0.5)); }

  // Where a named object is on screen; a test that goes on without it gets the corner.
  Vector2 PointOf(const std::string& name) {
    const std::optional<Vector2> at = session->ScreenPointOf(name);
    EXPECT_TRUE(at) << name << " is not on screen";
    return at.value_or(Vector2(0.0f));
  }

  // A finger's press and release on one spot, a frame each.
  void TapAt(Vector2 at) {
    engine().input().PointerDown(at);
    Step();
    engine().input().PointerUp(at);
    Step();
  }
  // The same over a named object where it is on screen; fails the test when it is not.
  void Tap(const std::string& name) {
    const std::optional<Vector2> at = session->ScreenPointOf(name);
    ASSERT_TRUE(at) << name << " is not on screen";
    TapAt(*at);
  }
  // A finger held still on a named object for a while, then lifted.
  void Hold(const std::string& name, double seconds) {
    const std::optional<Vector2> at = session->ScreenPointOf(name);
    ASSERT_TRUE(at) << name << " is not on screen";
    engine().input().PointerDown(*at);
    StepSeconds(seconds);
    engine().input().PointerUp(*at);
    Step();
  }

  // Next as the player presses it: only while the button shows.
  void PressNext() {
    ASSERT_TRUE(UIManager::instance->nextButton->activeSelf())
        << "at " << GameStepName(LevelManager::instance->currentStep);
    Tap("NextButton");
  }

  // From the level's start (after Start) to the colouring step: frame 1, resin poured to the
  // rim, the first cup picked.
  void PlayToColouring() {
    Tap("FrameButton1");
    StepSeconds(1);
    PressNext();
    StepSeconds(1);
    Hold("Pendant", 4);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1);
    Tap("ColorCup0");
    StepSeconds(0.5);
    ASSERT_EQ(LevelManager::instance->currentStep, GameSteps::coloringResin);
  }

  // The store as the next process would read it from disk.
  int StoredInt(const std::string& key, int fallback) const {
    Log log;
    log.SetEcho(false);
    return PersistentStore::Open(StorePath(), log)->GetInt(key, fallback);
  }

  SessionOptions Options() const {
    SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    return options;
  }
  void Open(const SessionOptions& options, std::optional<int> refreshRate) {
    session = std::make_unique<GameSession>(options);
    ASSERT_TRUE(session->ok()) << session->error();
    if (refreshRate) engine().app().SetDisplayRefreshRate(*refreshRate);
    session->StartAtGameScene();
    Step();
  }

  std::filesystem::path dir;
  std::unique_ptr<GameSession> session;
};

}  // namespace lb::testing
