/*
 * Checks how a JSON input script is parsed, ordered by time and played into an engine. Parsed
 * turns text into a script; Play and the fixture's Run then feed and step one frame at a time and
 * return a Seen for each, which the tests compare with frame numbers worked out by hand. Feed has
 * to come before Step, since the step is what makes the fed events visible to the game. Parsing
 * and loading report faults as text in the result, while faults met during play stop the script
 * and stay in its Error.
 */
#include "platform/headless/input_script.h"
#include "platform/native_gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>

#include "platform/engine.h"

namespace lb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// What the game saw in one frame.
struct Seen {
  // Without a touch, the phase, position and delta keep these defaults. As began is also the
  // default phase, a check for it means something only together with touching or a position other
  // than zero.
  std::int64_t frame = 0;
  bool touching = false;
  TouchPhase phase = TouchPhase::began;
  Vector2 position{0.0f};
  Vector2 delta{0.0f};
  bool back = false;
};

// Uses EXPECT because ASSERT needs a function returning void. After a failed parse the test is
// marked as failed and goes on with an empty script instead of dereferencing an empty optional.
InputScript Parsed(const std::string& json) {
  InputScriptResult result = InputScript::Parse(json, "test.json");
  EXPECT_TRUE(result.script) << result.error;
  return result.script ? std::move(*result.script) : InputScript{};
}

// Steps frames the way the headless loop does, feeding before each step, and records what
// the game saw in every frame.
std::vector<Seen> Play(Engine& engine, InputScript& script, int frames, const TargetResolver& resolve = {},
                       float dt = kFrame) {
  std::vector<Seen> seen;
  for (int i = 0; i < frames; ++i) {
    // An event fed here shows up in the frame the next line steps, so an action at t = 0 is seen
    // in frame 1.
    script.Feed(engine, dt, resolve);
    engine.Step(dt);
    const Input& input = engine.input();
    // Taken from the engine rather than from i, so numbering carries on when Play is called again
    // with the same engine.
    Seen s{engine.time().frameCount};
    s.touching = input.touchCount() > 0;
    if (s.touching) {
      s.phase = input.GetTouch(0).phase;
      s.position = input.GetTouch(0).position;
      s.delta = input.GetTouch(0).deltaPosition;
    }
    s.back = input.BackPressed();
    seen.push_back(s);
  }
  return seen;
}

class InputScriptTest : public testing::Test {
 protected:
  // Shares the fixture's engine, so several calls in one test continue the same session.
  // GoogleTest builds a new fixture for each test, which starts the frame count afresh.
  std::vector<Seen> Run(InputScript& script, int frames, const TargetResolver& resolve = {}) {
    return Play(engine, script, frames, resolve);
  }

  Engine engine{EngineOptions{.echoLog = false}};
};

// Frame numbers count from 1; frame n reaches n * dt.
TEST(InputScriptPlay, TapPressesInTheFrameReachingItsTimeAndReleasesInTheNext) {
  struct Case {
    // Kept as text so that it goes into the JSON exactly as written, with no rounding through a
    // float.
    const char* t;
    float dt;
    std::int64_t pressFrame;
  };
  // The press frame is the first n for which n * dt reaches t. With 60 frames a second, 0.501 * 60
  // = 30.06 gives frame 31 and 0.51666 * 60 = 30.9996 gives 31 as well. The 0.02f case needs a
  // small tolerance in the comparison; without it the press would slip to frame 6.
  const Case cases[] = {
      {"0", kFrame, 1},         // t = 0 goes into the first frame
      {"0.5", kFrame, 30},      // exactly on a frame's time
      {"0.501", kFrame, 31},    // just after it: the next frame
      {"0.51666", kFrame, 31},  // just before frame 31's time
      {"0.1", 0.02f, 5},        // 5 * 0.02f falls a hair short of 0.1 and still reaches it
      {"0.1", 0.05f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t << " dt " << c.dt);
    // A new engine for each case, because the expected frames count from 1.
    Engine own{EngineOptions{.echoLog = false}};
    InputScript script = Parsed(std::string("[{\"t\": ") + c.t + ", \"tap\": [120, 340]}]");
    std::vector<Seen> seen;
    for (int i = 0; i < 40; ++i) {
      // One frame per call, so that Finished can be checked after each of them.
      std::vector<Seen> frame = Play(own, script, 1, {}, c.dt);
      seen.push_back(frame[0]);
      // A tap is finished only once its release is fed, one frame after the press. In the press
      // frame itself the script still has work left.
      EXPECT_EQ(script.Finished(), frame[0].frame > c.pressFrame) << "frame " << frame[0].frame;
    }
    for (const Seen& s : seen) {
      if (s.frame == c.pressFrame) {
        ASSERT_TRUE(s.touching) << "frame " << s.frame;
        EXPECT_EQ(s.phase, TouchPhase::began);
        EXPECT_EQ(s.position, Vector2(120, 340));
      } else if (s.frame == c.pressFrame + 1) {
        ASSERT_TRUE(s.touching) << "frame " << s.frame;
        EXPECT_EQ(s.phase, TouchPhase::ended);
        EXPECT_EQ(s.position, Vector2(120, 340));
      } else {
        // Covers the frames before the press and after the release, so a tap lasts exactly two
        // frames.
        EXPECT_FALSE(s.touching) << "frame " << s.frame;
      }
    }
  }
}

TEST_F(InputScriptTest, DownMoveUpAndBackEachArriveInTheirOwnFrame) {
  // The release stands first in the file but has to play third. The times fall on frames 1, 6, 12
  // and 15, as 0.1 * 60 = 6, 0.2 * 60 = 12 and 0.25 * 60 = 15.
  InputScript script = Parsed(R"([
    {"t": 0.2, "up": [30, 40]},
    {"t": 0, "down": [10, 20]},
    {"t": 0.1, "move": [30, 40]},
    {"t": 0.25, "key": "back"}
  ])");
  const std::vector<Seen> seen = Run(script, 20);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(s.back, s.frame == 15);
    if (s.frame == 1) {
      EXPECT_EQ(s.phase, TouchPhase::began);
      EXPECT_EQ(s.position, Vector2(10, 20));
    } else if (s.frame < 6) {
      // A finger that is down but gets no event stays in the touch list as stationary; only the
      // release ends it.
      EXPECT_EQ(s.phase, TouchPhase::stationary);
    } else if (s.frame == 6) {
      EXPECT_EQ(s.phase, TouchPhase::moved);
      // From (10, 20) to (30, 40): the whole move arrives in one frame and is not spread over the
      // frames before it.
      EXPECT_EQ(s.delta, Vector2(20, 20));
    } else if (s.frame < 12) {
      EXPECT_EQ(s.phase, TouchPhase::stationary);
    } else if (s.frame == 12) {
      EXPECT_EQ(s.phase, TouchPhase::ended);
      EXPECT_EQ(s.position, Vector2(30, 40));
    } else {
      EXPECT_FALSE(s.touching);
    }
  }
  EXPECT_TRUE(script.Finished());
}

TEST_F(InputScriptTest, HoldStaysStillForItsDurationThenReleases) {
  InputScript script = Parsed(R"([{"t": 0.5, "hold": {"at": [200, 300], "for": 0.25}}])");
  const std::vector<Seen> seen = Run(script, 50);
  // Pressed at frame 30 (0.5 s), released in the first frame reaching 0.75 s: frame 45.
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.frame);
    // Frame 45 belongs to the touch: the release frame still reports it, with the phase ended.
    if (s.frame < 30 || s.frame > 45) {
      EXPECT_FALSE(s.touching);
      continue;
    }
    ASSERT_TRUE(s.touching);
    EXPECT_EQ(s.position, Vector2(200, 300));
    EXPECT_EQ(s.delta, Vector2(0, 0));
    const TouchPhase expected =
        s.frame == 30 ? TouchPhase::began : s.frame == 45 ? TouchPhase::ended : TouchPhase::stationary;
    EXPECT_EQ(s.phase, expected);
  }
  EXPECT_TRUE(script.Finished());
}

TEST_F(InputScriptTest, DragMovesEvenlyAlongEverySegmentAndLiftsAtTheLastPoint) {
  // 600 px of path over 0.5 s: 20 px a frame, turning the corner at frame 45.
  InputScript script = Parsed(R"([{"t": 0.5, "drag": {"path": [[100, 100], [400, 100], [400, 400]], "for": 0.5}}])");
  const std::vector<Seen> seen = Run(script, 65);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.frame);
    // The press is at frame 30, the last point is reached at frame 60 and the lift follows in a
    // frame of its own, 61.
    if (s.frame < 30 || s.frame > 61) {
      EXPECT_FALSE(s.touching);
      continue;
    }
    ASSERT_TRUE(s.touching);
    if (s.frame == 30) {
      EXPECT_EQ(s.phase, TouchPhase::began);
      EXPECT_EQ(s.position, Vector2(100, 100));
    } else if (s.frame <= 60) {
      EXPECT_EQ(s.phase, TouchPhase::moved);
      // Distance covered since the press. Frame 45 gives 300, the corner at (400, 100); frame 46
      // gives 320, which is (400, 120); frame 60 gives 600, the end at (400, 400).
      const float along = 20.0f * static_cast<float>(s.frame - 30);
      const Vector2 expected = along <= 300 ? Vector2(100 + along, 100) : Vector2(400, 100 + along - 300);
      EXPECT_NEAR(s.position.x, expected.x, 0.01f);
      EXPECT_NEAR(s.position.y, expected.y, 0.01f);
      // Holds at the turn too, because the corner falls exactly on a frame. A corner between two
      // frames would be cut, making that step shorter than 20.
      EXPECT_NEAR(glm::length(s.delta), 20.0f, 0.01f);
    } else {
      EXPECT_EQ(s.phase, TouchPhase::ended);
      EXPECT_EQ(s.position, Vector2(400, 400));
      // Lifting must not move the finger, or a game measuring speed at release would see a jump.
      EXPECT_EQ(s.delta, Vector2(0, 0));
    }
  }
  // The game saw the finger reach the end while still down.
  EXPECT_EQ(seen[59].position, Vector2(400, 400));
  EXPECT_TRUE(script.Finished());
}

TEST_F(InputScriptTest, NamedTargetsAreResolvedWhenTheActionStarts) {
  // The jar appears at frame 10 and moves at frame 20; the taps come after each.
  InputScript script = Parsed(R"([
    {"t": 0.4, "tap": "Jar"},
    {"t": 0.2, "drag": {"path": ["Jar", [0, 0]], "for": 0}}
  ])");
  std::vector<std::pair<std::string, std::int64_t>> asked;
  const TargetResolver resolve = [&](std::string_view name) -> std::optional<Vector2> {
    // The resolver runs inside Feed, before Step raises the count, so the frame being fed is
    // frameCount + 1.
    asked.emplace_back(std::string(name), engine.time().frameCount + 1);
    if (GameObject* object = engine.Find(name)) {
      const Vector3 p = object->transform().position();
      return Vector2(p.x, p.y);
    }
    return std::nullopt;
  };
  std::map<std::int64_t, Seen> began;
  for (int i = 0; i < 30; ++i) {
    // A count of 9 before the step means that frame 10 is about to run. At frame 1 the name would
    // not resolve yet, so looking it up early would fail the script.
    if (engine.time().frameCount == 9) engine.CreateObject("Jar")->transform().SetPosition(Vector3(50, 60, 0));
    if (engine.time().frameCount == 19) engine.Find("Jar")->transform().SetPosition(Vector3(500, 700, 0));
    // Keeps the first frame of each touch only, under its frame number, to compare where the two
    // presses landed.
    for (const Seen& s : Run(script, 1, resolve))
      if (s.touching && s.phase == TouchPhase::began) began[s.frame] = s;
  }
  ASSERT_FALSE(script.Failed()) << script.Error();
  // 0.2 * 60 = 12 and 0.4 * 60 = 24. Each name is asked for once, in the frame its action starts,
  // and the drag's second point needs no lookup because it is given as coordinates.
  const std::vector<std::pair<std::string, std::int64_t>> expectedAsks = {{"Jar", 12}, {"Jar", 24}};
  EXPECT_EQ(asked, expectedAsks);
  // Checked before the map is indexed, since operator[] would add a default entry for a missing
  // frame.
  ASSERT_EQ(began.size(), 2u);
  EXPECT_EQ(began[12].position, Vector2(50, 60));
  // The jar's place after its move; a position remembered from the first lookup would give (50,
  // 60).
  EXPECT_EQ(began[24].position, Vector2(500, 700));
  EXPECT_TRUE(script.Finished());
}

TEST_F(InputScriptTest, UnknownTargetStopsTheScriptNamingTheActionInTheFile) {
  // In the file the ghost comes first, but it runs second.
  InputScript script = Parsed(R"([
    {"t": 0.1, "tap": "Ghost"},
    {"t": 0, "tap": [5, 5]},
    {"t": 0.2, "key": "back"}
  ])");
  // Knows no object at all, so the first action with a name fails. That happens at frame 6, as 0.1
  // * 60 = 6.
  const TargetResolver resolve = [](std::string_view) { return std::optional<Vector2>{}; };
  const std::vector<Seen> seen = Run(script, 20, resolve);
  ASSERT_TRUE(script.Failed());
  // The number is the action's place in the file, not its turn in the run, so whoever wrote the
  // script can find it.
  EXPECT_EQ(script.Error(), "test.json: action 0: unknown target \"Ghost\"");
  // A failed script does not count as finished, so a loop waiting for the end has to check Failed
  // as well.
  EXPECT_FALSE(script.Finished());
  EXPECT_EQ(seen[0].phase, TouchPhase::began);  // the tap before it still played
  EXPECT_EQ(seen[1].phase, TouchPhase::ended);
  for (const Seen& s : seen) {
    if (s.frame > 2) {
      EXPECT_FALSE(s.touching) << "frame " << s.frame;
    }
    // The back key is due at frame 12, after the failure at frame 6, and must never arrive.
    EXPECT_FALSE(s.back) << "frame " << s.frame;  // nothing is fed after the failure
  }
}

TEST_F(InputScriptTest, PickAndPictureAnswerTheOpenRequestOrFailWhenNoneIsOpen) {
  NativeGallery gallery;
  gallery.Attach(engine);
  std::vector<std::string> answers;
  // Both requests are opened before the script starts, one of each sort. The first pick and the
  // picture use them up, which leaves nothing for the pick at 0.2 s.
  gallery.GetImageFromGallery([&](const std::string& path) { answers.push_back("gallery:" + path); }, "", "image/*");
  gallery.TakePicture([&](const std::string& path) { answers.push_back("camera:" + path); }, 512);
  InputScript script = Parsed(R"([
    {"t": 0.05, "pick": "/pictures/sky.png"},
    {"t": 0.1, "picture": ""},
    {"t": 0.2, "pick": "/pictures/again.png"}
  ])");
  // Written out instead of using Run because the gallery needs its own Update after each step. The
  // failure comes at frame 12, well inside the limit of 20, which only keeps a script that never
  // fails from looping on.
  for (int frame = 0; frame < 20 && !script.Failed(); ++frame) {
    script.Feed(engine, 1 / 60.f, {});
    engine.Step(1 / 60.f);
    gallery.Update();
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"gallery:/pictures/sky.png", "camera:"}));
  ASSERT_TRUE(script.Failed());  // the third answers a pick that nobody opened
  EXPECT_EQ(script.Error(), "test.json: action 2: no gallery pick is open");
}

TEST(InputScriptParse, ActionsRunInOrderOfTimeKeepingFileOrderForEqualTimes) {
  // Enough actions that an unstable sort would shuffle the equal times.
  std::string json = "[";
  // (i * 7) % 3 runs through 0, 1, 2, 0, 1, 2, so equal times stand three entries apart in the
  // file and each time is shared by at least 13 actions.
  for (int i = 0; i < 40; ++i) json += (i ? "," : "") + std::string("{\"t\": ") + std::to_string((i * 7) % 3) + ", \"key\": \"back\"}";
  InputScript script = Parsed(json + "]");
  std::vector<std::pair<double, int>> order;
  for (const ScriptAction& a : script.Actions()) order.emplace_back(a.t, a.index);
  std::vector<std::pair<double, int>> expected = order;
  // Pairs sort by time first and then by file index, which is exactly the order a stable sort by
  // time gives.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(order, expected);
  EXPECT_EQ(order.size(), 40u);
}

TEST(InputScriptParse, MalformedScriptsGiveOneLineNamingTheActionFieldAndFault) {
  const std::string digits400(400, '7');
  struct Case {
    // A std::string rather than a char pointer, because one case holds a NUL byte inside its text.
    std::string json;
    std::string error;  // the whole message after "bad.json: "
  };
  // Each message is compared whole, so its wording is part of what is tested. Numbers too large
  // for a double are quoted as written, with very long ones cut short, and are reported even
  // before a missing action. 1e300 fits a double but not a float, whose limit is about 3.4e38. The
  // NUL case passes its length of 47, as the string would otherwise end at the NUL. A header is
  // accepted only as the first entry and without a "t".
  const Case cases[] = {
      {"[{\"t\": 0, \"tap\": [1, 2]", "not valid JSON at line 1, column 24: unexpected end of input; expected '}'"},
      {"{\"t\": 0, \"tap\": [1, 2]}", "expected a JSON array of actions, found an object"},
      {"[{\"t\": 0, \"tap\": [1, 2]}, 7]", "action 1: expected an object, found 7"},
      {"[{\"tap\": [1, 2]}]", "action 0: missing field \"t\""},
      {"[{\"t\": \"soon\", \"tap\": [1, 2]}]", "action 0: t: expected a number, found a string"},
      {"[{\"t\": -0.5, \"tap\": [1, 2]}]", "action 0: t: -0.5 is negative"},
      {"[{\"t\": 0, \"tap\": [1, 2]}, {\"t\": 1}]",
       "action 1: no action (expected one of tap, down, move, up, hold, drag, key, pick, picture)"},
      {"[{\"t\": 0, \"jump\": [1, 2]}]",
       "action 0: unknown action \"jump\" (expected one of tap, down, move, up, hold, drag, key, pick, picture)"},
      {"[{\"t\": 0, \"tap\": [1, 2], \"up\": [1, 2]}]", "action 0: more than one action (\"tap\" and \"up\")"},
      {"[{\"t\": 0, \"tap\": [1]}]", "action 0: tap: expected [x, y] or an object name, found an array of 1 entry"},
      {"[{\"t\": 0, \"down\": [1, \"2\"]}]", "action 0: down[1]: expected a number, found a string"},
      {"[{\"t\": 0, \"move\": {\"x\": 1}}]", "action 0: move: expected [x, y] or an object name, found an object"},
      {"[{\"t\": 0, \"up\": \"\"}]", "action 0: up: empty object name"},
      {"[{\"t\": 0, \"key\": \"home\"}]", "action 0: key: unknown key \"home\" (the one key is \"back\")"},
      {"[{\"t\": 0, \"key\": 4}]", "action 0: key: expected a key name, found 4"},
      {"[{\"t\": 0, \"pick\": 4}]", "action 0: pick: expected a file path, or \"\" to cancel, found 4"},
      {"[{\"t\": 0, \"picture\": null}]", "action 0: picture: expected a file path, or \"\" to cancel, found null"},
      {"[{\"t\": 0, \"hold\": [1, 2]}]", "action 0: hold: expected an object, found an array"},
      {"[{\"t\": 0, \"hold\": {\"for\": 1}}]", "action 0: hold: missing field \"at\""},
      {"[{\"t\": 0, \"hold\": {\"at\": [1, 2]}}]", "action 0: hold: missing field \"for\""},
      {"[{\"t\": 0, \"hold\": {\"at\": [1, 2], \"for\": -1}}]", "action 0: hold.for: -1 is negative"},
      {"[{\"t\": 0, \"hold\": {\"at\": [1, 2], \"fro\": 1}}]", "action 0: hold: unknown field \"fro\" (known fields: at, for)"},
      {"[{\"t\": 0, \"drag\": {\"for\": 1}}]", "action 0: drag: missing field \"path\""},
      {"[{\"t\": 0, \"drag\": {\"path\": [], \"for\": 1}}]", "action 0: drag.path: empty path (a drag needs at least one point)"},
      {"[{\"t\": 0, \"drag\": {\"path\": [[1, 2]], \"for\": \"1\"}}]", "action 0: drag.for: expected a number, found a string"},
      {"[{\"t\": 0, \"drag\": {\"path\": [[1, 2], [3]], \"for\": 1}}]",
       "action 0: drag.path[1]: expected [x, y] or an object name, found an array of 1 entry"},
      {"[{\"t\": 0, \"drag\": {\"path\": [[1, 2]], \"for\": -2}}]", "action 0: drag.for: -2 is negative"},
      // Numbers no double holds, wherever they stand.
      {"[{\"t\": 1e400, \"tap\": [1, 2]}]", "action 0: t: the number 1e400 is out of range"},
      {"[{\"t\": 0, \"tap\": [1, 2]}, {\"t\": 0, \"tap\": [-1e400, 2]}]", "action 1: tap[0]: the number -1e400 is out of range"},
      {"[{\"t\": 0, \"hold\": {\"at\": [1, 2], \"for\": " + digits400 + "}}]",
       "action 0: hold.for: the number 777777777777777777777777... (400 characters) is out of range"},
      {"[{\"t\": 0, \"drag\": {\"path\": [[1, 2], [3, 1e999]], \"for\": 1}}]",
       "action 0: drag.path[1][1]: the number 1e999 is out of range"},
      {"[{\"t\": 1e400}]", "action 0: t: the number 1e400 is out of range"},
      {"[1e400]", "action 0: the number 1e400 is out of range"},
      // A point a float cannot hold would turn into infinity on the screen.
      {"[{\"t\": 0, \"tap\": [1e300, 2]}]", "action 0: tap[0]: 1e+300 is out of range"},
      // Text after the array, even behind a NUL byte, is not ignored.
      {std::string("[{\"t\": 0, \"tap\": [1, 2]}]\0[{\"t\": 1, \"jump\": 1}]", 47), "not valid JSON at line 1, column 26: a NUL byte"},
      {"[{\"t\": 0, \"tap\": [1, 2]}] x", "not valid JSON at line 1, column 27: invalid literal"},
      // A recorded session's header: first, whole, and only what a replay can use.
      {R"([{"header": {"dt": 0.02, "screen": [540, 960]}}])", "action 0: header: missing field \"seed\""},
      {R"([{"header": {"seed": -1, "dt": 0.02, "screen": [540, 960]}}])",
       "action 0: header.seed: -1 is not a whole number from 0 to 4294967295"},
      {R"([{"header": {"seed": 1.5, "dt": 0.02, "screen": [540, 960]}}])",
       "action 0: header.seed: 1.5 is not a whole number from 0 to 4294967295"},
      {R"([{"header": {"seed": 1, "dt": 0, "screen": [540, 960]}}])", "action 0: header.dt: 0 is not a frame time from 0.001 to 0.25 s"},
      {R"([{"header": {"seed": 1, "dt": 0.02, "screen": [540]}}])", "action 0: header.screen: expected [width, height], found an array"},
      {R"([{"header": {"seed": 1, "dt": 0.02, "screen": [540, 9]}}])",
       "action 0: header.screen[1]: 9 is not a screen side from 64 to 16384"},
      {R"([{"header": {"seed": 1, "dt": 0.02, "screen": [540, 960], "fps": 60}}])",
       "action 0: header: unknown field \"fps\" (known fields: seed, dt, screen, camera, gallery, store)"},
      {R"([{"header": {"seed": 1, "dt": 0.02, "screen": [540, 960], "store": [{"key": "Coins", "int": 1, "text": "1"}]}}])",
       "action 0: header.store[0]: more than one value (\"int\" and \"text\")"},
      {R"([{"header": {"seed": 1, "dt": 0.02, "screen": [540, 960], "store": [{"key": "Coins", "int": 1.5}]}}])",
       "action 0: header.store[0].int: expected an integer, found 1.5"},
      {R"([{"header": {"seed": 1, "dt": 0.02, "screen": [540, 960], "store": [{"key": "", "int": 1}]}}])",
       "action 0: header.store[0].key: empty key"},
      {R"([{"t": 0, "header": {"seed": 1, "dt": 0.02, "screen": [540, 960]}}])",
       "action 0: unknown field \"t\" (known fields: header)"},
      {R"([{"t": 0, "tap": [1, 2]}, {"header": {"seed": 1, "dt": 0.02, "screen": [540, 960]}}])",
       "action 1: unknown action \"header\" (expected one of tap, down, move, up, hold, drag, key, pick, picture)"},
      // A repeated key would silently keep the last.
      {"[{\"t\": 0, \"t\": 5, \"tap\": [1, 2]}]", "action 0: the key \"t\" appears twice"},
      {"[{\"t\": 0, \"hold\": {\"at\": [1, 2], \"for\": 1, \"for\": 3}}]", "action 0: hold: the key \"for\" appears twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    InputScriptResult result;
    // Bad input has to come back as an error in the result; an exception from the JSON reader must
    // not get out.
    ASSERT_NO_THROW(result = InputScript::Parse(c.json, "bad.json"));
    EXPECT_FALSE(result.script);
    EXPECT_EQ(result.error, "bad.json: " + c.error);
  }
}

TEST(InputScriptLoad, ReadsAFileAndNamesAMissingOne) {
  // The clock's tick count makes the folder name differ from run to run, so leftovers of another
  // run do not get in the way.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("lb_input_script_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "play.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load reads it.
  std::ofstream(file) << R"([{"t": 0.25, "hold": {"at": "Button", "for": 1.5}}])";

  const InputScriptResult loaded = InputScript::Load(file);
  ASSERT_TRUE(loaded.script) << loaded.error;
  ASSERT_EQ(loaded.script->Actions().size(), 1u);
  const ScriptAction& hold = loaded.script->Actions()[0];
  EXPECT_EQ(hold.kind, ScriptAction::Kind::hold);
  EXPECT_DOUBLE_EQ(hold.t, 0.25);
  EXPECT_DOUBLE_EQ(hold.duration, 1.5);
  ASSERT_EQ(hold.targets.size(), 1u);
  EXPECT_EQ(hold.targets[0].name, "Button");
  // A target given by name has no point after loading; the name is looked up only when the action
  // starts.
  EXPECT_FALSE(hold.targets[0].point);

  const InputScriptResult missing = InputScript::Load(dir / "none.json");
  EXPECT_FALSE(missing.script);
  // Only the start of the message is compared, which leaves the text after "cannot read" free to
  // vary.
  EXPECT_TRUE(missing.error.starts_with((dir / "none.json").string() + ": cannot read")) << missing.error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lb
