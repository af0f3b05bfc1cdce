// Pointer events reported between frames become touches with one phase change per frame,
// and mouse-style button reads; the back key counts for one frame.

#include "platform/input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace lb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Event {
  enum Kind { down, move, up } kind;
  Vector2 at;
};

// What the game reads in one frame. count 0 means no touch (phase and delta unused).
struct Seen {
  int count;
  TouchPhase phase;
  Vector2 position;
  Vector2 delta;
  bool down, held, up;
};

constexpr TouchPhase kBegan = TouchPhase::began, kMoved = TouchPhase::moved, kStill = TouchPhase::stationary,
                     kEnded = TouchPhase::ended;

struct PhaseCase {
  const char* name;
  std::vector<std::vector<Event>> gaps;  // events reported before each frame
  std::vector<Seen> frames;              // one more frame than gaps is fine: later gaps are empty
};
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

std::string Describe(const Seen& s) {
  return "count " + std::to_string(s.count) + " phase " + std::to_string(static_cast<int>(s.phase)) + " at (" +
         std::to_string(s.position.x) + "," + std::to_string(s.position.y) + ") delta (" +
         std::to_string(s.delta.x) + "," + std::to_string(s.delta.y) + ") down " + std::to_string(s.down) +
         " held " + std::to_string(s.held) + " up " + std::to_string(s.up);
}

class PhaseTest : public testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseTest, EventsBecomeOnePhaseChangePerFrame) {
  const PhaseCase& c = GetParam();
  Engine engine{EngineOptions{.echoLog = false}};
  Input& input = engine.input();
  for (size_t frame = 0; frame < c.frames.size(); ++frame) {
    if (frame < c.gaps.size())
      for (const Event& e : c.gaps[frame]) {
        if (e.kind == Event::down) input.PointerDown(e.at);
        if (e.kind == Event::move) input.PointerMove(e.at);
        if (e.kind == Event::up) input.PointerUp(e.at);
      }
    engine.Step(kFrame);
    const Seen& want = c.frames[frame];
    Seen got{input.touchCount(), kBegan, input.mousePosition(), Vector2(0.0f), input.GetMouseButtonDown(0),
             input.GetMouseButton(0), input.GetMouseButtonUp(0)};
    if (got.count > 0) {
      got.phase = input.GetTouch(0).phase;
      got.delta = input.GetTouch(0).deltaPosition;
      EXPECT_EQ(input.GetTouch(0).position, input.mousePosition());
    }
    const bool same = got.count == want.count && got.position == want.position && got.down == want.down &&
                      got.held == want.held && got.up == want.up &&
                      (want.count == 0 || (got.phase == want.phase && got.delta == want.delta));
    EXPECT_TRUE(same) << "frame " << frame + 1 << "\n  want " << Describe(want) << "\n  got  " << Describe(got);
    EXPECT_FALSE(input.GetMouseButtonDown(1)) << "only the primary button exists";
  }
}

const Vector2 kA{100, 200}, kB{110, 220}, kC{150, 260}, kD{300, 400};

INSTANTIATE_TEST_SUITE_P(
    Scripts, PhaseTest,
    testing::Values(
        // A press and release between two frames: a began frame, then an ended frame.
        PhaseCase{"tapInOneGap",
                  {{{Event::down, kA}, {Event::up, kA}}},
                  {{1, kBegan, kA, {0, 0}, true, true, false},
                   {1, kEnded, kA, {0, 0}, false, false, true},
                   {0, kBegan, kA, {0, 0}, false, false, false}}},
        PhaseCase{"holdMoveRelease",
                  {{{Event::down, kA}},
                   {},
                   {{Event::move, kB}},
                   {{Event::move, kC}, {Event::move, kD}},
                   {{Event::up, kD}}},
                  {{1, kBegan, kA, {0, 0}, true, true, false},
                   {1, kStill, kA, {0, 0}, false, true, false},
                   {1, kMoved, kB, kB - kA, false, true, false},
                   {1, kMoved, kD, kD - kB, false, true, false},  // moves in one gap collapse
                   {1, kEnded, kD, {0, 0}, false, false, true},
                   {0, kBegan, kD, {0, 0}, false, false, false}}},
        // Down, move and up in one gap: each phase still gets its own frame.
        PhaseCase{"dragInOneGap",
                  {{{Event::down, kA}, {Event::move, kB}, {Event::up, kC}}},
                  {{1, kBegan, kA, {0, 0}, true, true, false},
                   {1, kMoved, kB, kB - kA, false, true, false},
                   {1, kEnded, kC, kC - kB, false, false, true},
                   {0, kBegan, kC, {0, 0}, false, false, false}}},
        PhaseCase{"twoTapsInOneGap",
                  {{{Event::down, kA}, {Event::up, kA}, {Event::down, kD}, {Event::up, kD}}},
                  {{1, kBegan, kA, {0, 0}, true, true, false},
                   {1, kEnded, kA, {0, 0}, false, false, true},
                   {1, kBegan, kD, {0, 0}, true, true, false},
                   {1, kEnded, kD, {0, 0}, false, false, true},
                   {0, kBegan, kD, {0, 0}, false, false, false}}},
        // Moves without a press only move the pointer.
        PhaseCase{"hover",
                  {{{Event::move, kA}}, {{Event::move, kB}}, {{Event::move, kC}, {Event::down, kC}}},
                  {{0, kBegan, kA, {0, 0}, false, false, false},
                   {0, kBegan, kB, {0, 0}, false, false, false},
                   {1, kBegan, kC, {0, 0}, true, true, false}}},
        // A release without a press, and a second press while held, are not new phases.
        PhaseCase{"strayEvents",
                  {{{Event::up, kA}}, {{Event::down, kB}}, {{Event::down, kC}}, {{Event::up, kC}}},
                  {{0, kBegan, kA, {0, 0}, false, false, false},
                   {1, kBegan, kB, {0, 0}, true, true, false},
                   {1, kMoved, kC, kC - kB, false, true, false},
                   {1, kEnded, kC, {0, 0}, false, false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The scene's view under a dialog that holds it ------------------------------------

// One frame of a dialog's hold: what happens before it (pointer events, holds taken or
// given back, as a dialog opening or closing in the frame before does) and what the
// scene then reads. heard false means SceneTouch is null.
struct HoldFrame {
  std::vector<Event> events;
  int holds;  // taken (+) or given back (-) before the frame
  bool heard;
  TouchPhase phase;
  bool blocked;
};

struct HoldCase {
  const char* name;
  std::vector<HoldFrame> frames;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class SceneHoldTest : public testing::TestWithParam<HoldCase> {};

TEST_P(SceneHoldTest, TheSceneHearsOnlyTouchesNoHoldTook) {
  Engine engine{EngineOptions{.echoLog = false}};
  Input& input = engine.input();
  int frameNumber = 0;
  for (const HoldFrame& f : GetParam().frames) {
    ++frameNumber;
    for (int i = 0; i < f.holds; ++i) input.HoldSceneInput();
    for (int i = 0; i < -f.holds; ++i) input.ReleaseSceneInput();
    for (const Event& e : f.events) {
      if (e.kind == Event::down) input.PointerDown(e.at);
      if (e.kind == Event::move) input.PointerMove(e.at);
      if (e.kind == Event::up) input.PointerUp(e.at);
    }
    engine.Step(kFrame);
    SCOPED_TRACE("frame " + std::to_string(frameNumber));
    const Touch* seen = input.SceneTouch();
    ASSERT_EQ(seen != nullptr, f.heard);
    if (seen) {
      EXPECT_EQ(seen->phase, f.phase);
      ASSERT_GT(input.touchCount(), 0);
      EXPECT_EQ(seen->position, input.GetTouch(0).position);
      EXPECT_EQ(seen->fingerId, input.GetTouch(0).fingerId);
    }
    EXPECT_EQ(input.SceneInputBlocked(), f.blocked);
  }
}

constexpr TouchPhase kCancelled = TouchPhase::canceled;

INSTANTIATE_TEST_SUITE_P(
    Holds, SceneHoldTest,
    testing::Values(
        HoldCase{"noHold",
                 {{{{Event::down, kA}}, 0, true, kBegan, false},
                  {{{Event::move, kB}}, 0, true, kMoved, false},
                  {{{Event::up, kB}}, 0, true, kEnded, false},
                  {{}, 0, false, kBegan, false}}},
        // A touch that begins under a hold is the dialog's till it lifts, though the hold
        // ends first; the next touch is the scene's again.
        HoldCase{"touchBegunUnderAHold",
                 {{{{Event::down, kA}}, +1, false, kBegan, true},
                  {{{Event::move, kB}}, 0, false, kBegan, true},
                  {{}, -1, false, kBegan, true},
                  {{{Event::move, kC}}, 0, false, kBegan, true},
                  {{{Event::up, kC}}, 0, false, kBegan, true},
                  {{}, 0, false, kBegan, false},
                  {{{Event::down, kD}}, 0, true, kBegan, false}}},
        // The touch held when a hold begins reads cancelled once, then is gone to the scene.
        HoldCase{"touchHeldWhenAHoldBegins",
                 {{{{Event::down, kA}}, 0, true, kBegan, false},
                  {{{Event::move, kB}}, 0, true, kMoved, false},
                  {{}, +1, true, kCancelled, true},
                  {{{Event::move, kC}}, 0, false, kBegan, true},
                  {{}, -1, false, kBegan, true},
                  {{{Event::up, kC}}, 0, false, kBegan, true},
                  {{{Event::down, kD}}, 0, true, kBegan, false}}},
        // Lifted in the very frame the hold is first seen: still a cancel, not a release.
        HoldCase{"liftedAsTheHoldBegins",
                 {{{{Event::down, kA}}, 0, true, kBegan, false},
                  {{{Event::up, kA}}, +1, true, kCancelled, true},
                  {{}, 0, false, kBegan, true},
                  {{}, -1, false, kBegan, false}}},
        // Two holders: the scene's input comes back with the last one.
        HoldCase{"holdsAreCounted",
                 {{{}, +2, false, kBegan, true},
                  {{}, -1, false, kBegan, true},
                  {{{Event::down, kA}, {Event::up, kA}}, 0, false, kBegan, true},
                  {{}, 0, false, kBegan, true},
                  {{}, -1, false, kBegan, false},
                  {{{Event::down, kB}}, 0, true, kBegan, false},
                  {{}, -1, true, kStill, false}}}),  // one more give-back than takes is nothing
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputTest, EveryPressIsANewFinger) {
  Engine engine{EngineOptions{.echoLog = false}};
  Input& input = engine.input();
  std::vector<int> fingers;
  for (int i = 0; i < 3; ++i) {
    input.PointerDown(kA);
    input.PointerUp(kA);
    engine.Step(kFrame);
    fingers.push_back(input.GetTouch(0).fingerId);
    engine.Step(kFrame);
    EXPECT_EQ(input.GetTouch(0).fingerId, fingers.back()) << "the ended touch keeps its finger";
  }
  EXPECT_NE(fingers[0], fingers[1]);
  EXPECT_NE(fingers[1], fingers[2]);
}

TEST(InputTest, BackKeyCountsForOneFrame) {
  Engine engine{EngineOptions{.echoLog = false}};
  Input& input = engine.input();
  EXPECT_FALSE(input.BackPressed());
  input.PressBack();
  EXPECT_FALSE(input.BackPressed()) << "seen from the next frame";
  engine.Step(kFrame);
  EXPECT_TRUE(input.BackPressed());
  engine.Step(kFrame);
  EXPECT_FALSE(input.BackPressed());
  input.PressBack();
  input.PressBack();  // twice between frames is one press
  engine.Step(kFrame);
  EXPECT_TRUE(input.BackPressed());
  engine.Step(kFrame);
  EXPECT_FALSE(input.BackPressed());
}

TEST(InputTest, PointerHeldReportsTheBackendsView) {
  Input input;
  EXPECT_FALSE(input.PointerHeld());
  input.PointerDown(kA);
  EXPECT_TRUE(input.PointerHeld()) << "already down, though no frame has seen it";
  input.PointerUp(kA);
  EXPECT_FALSE(input.PointerHeld());
}

}  // namespace
}  // namespace lb
