/*
 * Feeds made-up pointer and back-key events to an engine while a recorder writes them to a script,
 * then loads the script and compares what a second engine sees, frame by frame. Each live frame
 * keeps a fixed order: events go into the input, the engine steps, the recorder ends the frame
 * with the engine's time, and Look takes a snapshot. The replay puts the script's Feed where the
 * raw events were. Further tests cover a window resized during a recording and a path whose folder
 * does not exist.
 */
#include "platform/headless/input_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "common/game_fixture.h"
#include "platform/engine.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

// What the game saw in one frame: the primary pointer as the scene reads it, and the back key.
struct Seen {
  std::int64_t frame = 0;
  bool pressed = false, held = false, released = false, back = false;
  Vector2 pointer{0.0f};
  bool operator==(const Seen&) const = default;
};

// Call it after Step: frameCount then numbers the frame whose input is being read, starting from
// 1.
Seen Look(Engine& engine) {
  const Input& input = engine.input();
  return {engine.time().frameCount, input.GetMouseButtonDown(0), input.GetMouseButton(0),
          input.GetMouseButtonUp(0),  input.BackPressed(),        input.mousePosition()};
}

// Several values strain the trip through JSON text: 1/60 and 0.1f are not short decimals as
// floats, the gallery path holds a space, and the last store entry holds quotes that need
// escaping.
ScriptHeader Header() {
  ScriptHeader header;
  header.seed = 4242;
  header.dt = kFrame;
  header.screenWidth = 540;
  header.screenHeight = 960;
  header.camera = false;
  header.gallery = fs::path("/pictures/of mine");
  PersistentStore::Entry coins{"Coins", PersistentStore::Entry::Type::integer, 300};
  PersistentStore::Entry volume{"Volume", PersistentStore::Entry::Type::floating, 0, 0.1f};
  PersistentStore::Entry last{"LastTime", PersistentStore::Entry::Type::text, 0, 0, "2026-12-25 \"09\":00:00"};
  header.store = std::vector<PersistentStore::Entry>{coins, volume, last};
  return header;
}

class InputRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::FreshTempFolder("recorder"); }
  // The locals of a test body are gone before this runs, so no recorder is still alive when its
  // folder is deleted.
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// A session of raw backend events, frame by frame: what a window feeds between two steps.
using Feeding = std::function<void(Input& input, int frame)>;

// Fractions such as 101.25 and 130.75 are exact in a float, so the replay can be compared without
// a tolerance. The releases at frames 9 and 22 land away from the last known point, so a release
// has to carry its own position.
void FeedLikeAPlayer(Input& input, int frame) {
  switch (frame) {
    case 3: input.PointerDown({100, 200}); break;
    case 4: input.PointerMove({101.25f, 203.5f}); break;
    case 5:  // a fast mouse: several moves in one frame, the last one counts
      input.PointerMove({110, 210});
      input.PointerMove({130.75f, 260});
      break;
    case 9: input.PointerUp({131, 261}); break;
    case 12:  // a click inside one frame: the press now, the release the frame after
      input.PointerDown({400, 800});
      input.PointerUp({400, 800});
      break;
    case 16: input.PressBack(); break;
    case 20:
      input.PointerDown({10, 10});
      input.PressBack();
      break;
    case 22: input.PointerUp({12, 14}); break;
    default: break;
  }
}

TEST_F(InputRecorderTest, ARecordingPlaysBackTheSameInputFrameForFrameAndIsWholeAfterEveryFrame) {
  const fs::path file = dir / "session.json";
  constexpr int kFrames = 30;
  std::vector<Seen> live;
  {
    Engine engine{EngineOptions{.echoLog = false}};
    engine.app().SetScreenSize(540, 960);
    std::string error;
    // Declared after the engine, so it is destroyed first at the end of this block, while the
    // input and app it listens to still exist.
    std::unique_ptr<InputRecorder> recorder = InputRecorder::Create(file, Header(), error);
    ASSERT_TRUE(recorder) << error;
    recorder->Listen(engine.input(), engine.app());
    for (int frame = 1; frame <= kFrames; ++frame) {
      FeedLikeAPlayer(engine.input(), frame);
      engine.Step(kFrame);
      recorder->EndFrame(engine.time().time);
      live.push_back(Look(engine));
      // Killed here, the session would still leave a script that reads.
      const InputScriptResult partial = InputScript::Load(file);
      // The recorder is still alive here, so a file completed only on destruction would fail at
      // frame 1.
      ASSERT_TRUE(partial.script) << "after frame " << frame << ": " << partial.error;
    }
    EXPECT_FALSE(recorder->Failed()) << recorder->Error();
  }

  InputScriptResult loaded = InputScript::Load(file);
  ASSERT_TRUE(loaded.script) << loaded.error;
  InputScript& script = *loaded.script;
  ASSERT_TRUE(script.Header());
  const ScriptHeader& header = *script.Header();
  EXPECT_EQ(header.seed, 4242u);
  // Compared exactly: a rounded dt would shift the replay's frame times away from the recorded
  // ones.
  EXPECT_EQ(header.dt, kFrame);
  EXPECT_EQ(header.screenWidth, 540);
  EXPECT_EQ(header.screenHeight, 960);
  EXPECT_EQ(header.camera, false);
  EXPECT_EQ(header.gallery, fs::path("/pictures/of mine"));
  ASSERT_TRUE(header.store);
  ASSERT_EQ(header.store->size(), 3u);
  EXPECT_EQ((*header.store)[0].intValue, 300);
  EXPECT_EQ((*header.store)[1].floatValue, 0.1f);
  EXPECT_EQ((*header.store)[2].textValue, "2026-12-25 \"09\":00:00");

  Engine replay{EngineOptions{.echoLog = false}};
  std::vector<Seen> replayed;
  for (int frame = 1; frame <= kFrames; ++frame) {
    // The header's dt drives both Feed and Step, so script time and engine time advance together.
    // The resolver is empty because the recording holds points, not object names.
    script.Feed(replay, header.dt, {});
    replay.Step(header.dt);
    replayed.push_back(Look(replay));
  }
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(replayed.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << live[i].frame);
    EXPECT_EQ(replayed[i].pressed, live[i].pressed);
    EXPECT_EQ(replayed[i].held, live[i].held);
    EXPECT_EQ(replayed[i].released, live[i].released);
    EXPECT_EQ(replayed[i].back, live[i].back);
    EXPECT_EQ(replayed[i].pointer, live[i].pointer);
  }
}

TEST_F(InputRecorderTest, PointsOfAResizedWindowAreWrittenInTheScreenTheRecordingStartedWith) {
  const fs::path file = dir / "resized.json";
  Engine engine{EngineOptions{.echoLog = false}};
  engine.app().SetScreenSize(540, 960);
  std::string error;
  std::unique_ptr<InputRecorder> recorder = InputRecorder::Create(file, Header(), error);
  ASSERT_TRUE(recorder) << error;
  recorder->Listen(engine.input(), engine.app());
  engine.input().PointerDown({270, 480});
  engine.Step(kFrame);
  recorder->EndFrame(engine.time().time);
  engine.app().SetScreenSize(1080, 1920);  // the window made twice as big
  // In a window of 1080 by 1920 this point is the centre, just as (270, 480) was in 540 by 960.
  // Scaled by 540 / 1080 = 0.5, it has to come out as (270, 480) again.
  engine.input().PointerUp({540, 960});
  engine.Step(kFrame);
  recorder->EndFrame(engine.time().time);
  // Ends the recording before the file is read back.
  recorder.reset();

  InputScriptResult loaded = InputScript::Load(file);
  ASSERT_TRUE(loaded.script) << loaded.error;
  const std::vector<ScriptAction>& actions = loaded.script->Actions();
  ASSERT_EQ(actions.size(), 2u);
  for (const ScriptAction& action : actions) {
    ASSERT_EQ(action.targets.size(), 1u);
    ASSERT_TRUE(action.targets[0].point);
    EXPECT_EQ(*action.targets[0].point, Vector2(270, 480));
  }
}

TEST_F(InputRecorderTest, AFileThatCannotBeWrittenIsRefusedNamingIt) {
  std::string error;
  // Only the session's own folder exists, not the one below it, so opening the file fails.
  const fs::path file = dir / "missing folder" / "session.json";
  EXPECT_FALSE(InputRecorder::Create(file, Header(), error));
  EXPECT_NE(error.find(file.string() + ": cannot write the recording"), std::string::npos) << error;
}

}  // namespace
}  // namespace lb
