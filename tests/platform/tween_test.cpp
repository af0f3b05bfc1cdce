// Tweens: every kind reaches its goal in its duration and passes where it should on the
// way; delays, eases, completion, killing and unscaled time; and a tween never outlives
// its target.

#include "platform/tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/allocation_counter.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace lb {
namespace {

// At this step a second is 60 frames, half a second 30 and 0.1 s six, so the frame counts in the
// tests convert straight into tween durations.
constexpr float kFrame = 1.0f / 60.0f;
// Wide enough for the rounding that builds up when 1/60 is added dozens of times, yet far smaller
// than the movement a tween makes in one frame.
constexpr float kTolerance = 1e-4f;

// Each axis is a separate non-fatal check, so one failure shows all the axes that are off, and the
// label tells which moment of the test it was.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

class TweenTest : public testing::Test {
 protected:
  // The parent is shifted and scaled so that world and local coordinates of the target differ. A
  // tween that wrote a world goal as a local one, or the reverse, would then land on the wrong
  // numbers instead of passing by luck.
  void SetUp() override {
    parent = &engine.CreateObject("Parent")->transform();
    parent->SetPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 2});
    target = &engine.CreateObject("Target", parent)->transform();
    target->SetLocalPosition({1, 1, 1});
  }
  // Tweens advance only inside these steps, so a test can start, change or kill a tween between
  // two calls and know that no time has passed.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(kFrame);
  }

  // googletest builds a new fixture for each test, so no tween or object carries over. The engine
  // holds the objects that the two pointers below refer to; they stay usable until a test destroys
  // one of them.
  Engine engine{EngineOptions{.echoLog = false}};
  Transform* parent = nullptr;
  Transform* target = nullptr;
};

// ---------------------------------------------------------------------------------------
// Kinds: halfway (linear) and at the end

struct KindCase {
  const char* name;
  // Returns the handle with no ease set, so the test body can chain its own ease and callback onto
  // whichever kind of tween the row starts.
  std::function<Tween(Engine&, Transform&)> start;  // a one-second tween
  std::function<Vector3(const Transform&)> read;
  Vector3 halfway;  // with a linear ease
  Vector3 end;
};
// googletest finds this by overload and prints the row's name in a failure; without it the
// parameter would be dumped as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

Vector3 World(const Transform& t) { return t.position(); }
Vector3 Local(const Transform& t) { return t.localPosition(); }
Vector3 Scale(const Transform& t) { return t.localScale(); }
// Rotations are compared by the direction they face, because different angles or quaternions of
// opposite sign can describe the same turn.
Vector3 Forward(const Transform& t) { return t.forward(); }

// The target starts at local (1,1,1) under a parent at (10,0,0) scaled 2: world (12,2,2).
const KindCase kKinds[] = {
    {"move", [](Engine& e, Transform& t) { return DOMove(e, t, {22, 2, 2}, 1); }, World, {17, 2, 2}, {22, 2, 2}},
    {"localMove", [](Engine& e, Transform& t) { return DOLocalMove(e, t, {1, 5, 1}, 1); }, Local, {1, 3, 1},
     {1, 5, 1}},
    {"moveX", [](Engine& e, Transform& t) { return DOMoveX(e, t, 0, 1); }, World, {6, 2, 2}, {0, 2, 2}},
    {"moveY", [](Engine& e, Transform& t) { return DOMoveY(e, t, 4, 1); }, World, {12, 3, 2}, {12, 4, 2}},
    {"moveZ", [](Engine& e, Transform& t) { return DOMoveZ(e, t, -2, 1); }, World, {12, 2, 0}, {12, 2, -2}},
    {"localMoveX", [](Engine& e, Transform& t) { return DOLocalMoveX(e, t, 3, 1); }, Local, {2, 1, 1}, {3, 1, 1}},
    {"localMoveY", [](Engine& e, Transform& t) { return DOLocalMoveY(e, t, -1, 1); }, Local, {1, 0, 1},
     {1, -1, 1}},
    {"localMoveZ", [](Engine& e, Transform& t) { return DOLocalMoveZ(e, t, 0, 1); }, Local, {1, 1, 0.5f},
     {1, 1, 0}},
    {"scale", [](Engine& e, Transform& t) { return DOScale(e, t, Vector3(3, 1, 5), 1); }, Scale, {2, 1, 3},
     {3, 1, 5}},
    {"uniformScale", [](Engine& e, Transform& t) { return DOScale(e, t, 0.0f, 1); }, Scale, {0.5f, 0.5f, 0.5f},
     {0, 0, 0}},
    // Turning to 90 degrees of yaw: forward goes from +z to +x through the diagonal.
    {"rotate", [](Engine& e, Transform& t) { return DORotate(e, t, {0, 90, 0}, 1); }, Forward,
     {0.70710678f, 0, 0.70710678f}, {1, 0, 0}},
    {"localRotate", [](Engine& e, Transform& t) { return DOLocalRotate(e, t, {0, -90, 0}, 1); }, Forward,
     {-0.70710678f, 0, 0.70710678f}, {-1, 0, 0}},
    {"rotateQuaternion", [](Engine& e, Transform& t) { return DORotateQuaternion(e, t, Euler(-90, 0, 0), 1); },
     Forward, {0, 0.70710678f, 0.70710678f}, {0, 1, 0}},
    // One jump of height 3: the top of the arc halfway, then down onto the goal.
    {"jump", [](Engine& e, Transform& t) { return DOJump(e, t, {16, 2, 2}, 3, 1, 1); }, World, {14, 5, 2},
     {16, 2, 2}},
    {"path", [](Engine& e, Transform& t) { return DOPath(e, t, {{12, 6, 2}, {16, 6, 2}}, 1); }, World,
     {12, 6, 2}, {16, 6, 2}},
    {"localPath", [](Engine& e, Transform& t) { return DOLocalPath(e, t, {{1, 1, 3}, {1, 1, 5}}, 1); }, Local,
     {1, 1, 3}, {1, 1, 5}},
    // A curved path through symmetric points passes the middle point halfway.
    {"curvedPath",
     [](Engine& e, Transform& t) { return DOPath(e, t, {{14, 4, 2}, {16, 2, 2}}, 1, PathType::catmullRom); },
     World, {14, 4, 2}, {16, 2, 2}},
};

class KindTest : public TweenTest, public testing::WithParamInterface<KindCase> {};

// The ease has to be set to linear here, since the default would put the halfway point elsewhere.
// The 60 frames are split 30, 29 and 1: the first part lands on the middle, the second proves that
// nothing completes at frame 59, the last that frame 60 finishes the tween and takes it off the
// playing count. For the jump the middle is x (12 + 16) / 2 = 14 and y 2 + 3 = 5.
TEST_P(KindTest, PassesHalfwayAndEndsOnTheGoal) {
  const KindCase& c = GetParam();
  bool completed = false;
  Tween tween = c.start(engine, *target).SetEase(Ease::linear).OnComplete([&] { completed = true; });
  EXPECT_TRUE(tween.IsActive());
  Frames(30);
  ExpectNear(c.read(*target), c.halfway, "halfway");
  EXPECT_FALSE(completed);
  Frames(29);
  EXPECT_FALSE(completed) << "one frame short of the duration";
  Frames(1);
  EXPECT_TRUE(completed);
  ExpectNear(c.read(*target), c.end, "end");
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(engine.tweens().PlayingCount(), 0);
}

// The row's name becomes part of the test's name, so names in the table must be distinct and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(All, KindTest, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparisons here have no tolerance, on purpose. A tween that ended on start + (goal - start)
// * 1 could miss the goal by a rounding error, and code that compares a position with its goal
// would then fail, so the last step has to give the goal itself.
TEST_F(TweenTest, MoveEndsExactlyOnTheGoalWithEveryEase) {
  const Ease eases[] = {Ease::linear,  Ease::inQuad,    Ease::outQuad,   Ease::inOutQuad, Ease::inCubic,
                        Ease::outCubic, Ease::inOutCubic, Ease::inSine,   Ease::outSine,   Ease::inOutSine,
                        Ease::inBack,  Ease::outBack,   Ease::inOutBack, Ease::outBounce, Ease::outElastic};
  for (Ease ease : eases) {
    EXPECT_EQ(EaseValue(ease, 0), 0.0f) << static_cast<int>(ease);
    EXPECT_EQ(EaseValue(ease, 1), 1.0f) << static_cast<int>(ease);
    EXPECT_EQ(EaseValue(ease, -0.5f), 0.0f) << "clamped below";
    EXPECT_EQ(EaseValue(ease, 2), 1.0f) << "clamped above";
    // Each round starts from the same place again; the tween of the round before has already
    // ended, so two eases don't fight over the target.
    target->SetLocalPosition({0.1f, 0.7f, 0.3f});
    DOLocalMove(engine, *target, {0.3f, -1.9f, 7.1f}, 0.1f).SetEase(ease);
    // 0.1 s is six frames; the seventh leaves one to spare, so the check is about the final value
    // and not about the exact frame it arrives in.
    Frames(7);
    EXPECT_EQ(target->localPosition(), Vector3(0.3f, -1.9f, 7.1f)) << static_cast<int>(ease);
  }
}

// The expected values follow from the formulas: inQuad at 0.5 is 0.5 * 0.5 = 0.25, outQuad is its
// mirror 1 - 0.25 = 0.75, inOutQuad at 0.25 is 2 * 0.0625 = 0.125, and outSine at 0.5 is the sine
// of 45 degrees.
TEST_F(TweenTest, EasesShapeTheWay) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  const Case cases[] = {
      {Ease::linear, 0.25f, 0.25f},     {Ease::inQuad, 0.5f, 0.25f},     {Ease::outQuad, 0.5f, 0.75f},
      {Ease::inOutQuad, 0.25f, 0.125f}, {Ease::inCubic, 0.5f, 0.125f},   {Ease::outCubic, 0.5f, 0.875f},
      {Ease::inOutSine, 0.5f, 0.5f},    {Ease::outSine, 0.5f, 0.70710678f},
  };
  for (const Case& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
  // Only the time is clamped to 0..1, not the result: a back ease dips below the start early on or
  // passes the goal late, so callers must accept values outside that range.
  EXPECT_LT(EaseValue(Ease::inBack, 0.2f), 0.0f) << "back eases overshoot";
  EXPECT_GT(EaseValue(Ease::outBack, 0.8f), 1.0f);
}

// Halfway through, outQuad has covered 0.75 of the way, which puts x at 4; a linear default would
// give 3, so the two can't be confused.
TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  DOLocalMoveX(engine, *target, 5, 1);  // from 1 to 5
  Frames(30);
  EXPECT_NEAR(target->localPosition().x, 1 + 4 * 0.75f, kTolerance);
}

// ---------------------------------------------------------------------------------------
// Delay, start value, completion, kill

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  // The delay and the move take 30 frames each. The target is shifted to 6 in the middle of the
  // delay, so at frame 45 it should be at (6 + 10) / 2 = 8; a start value read when the tween was
  // made would give 5.5.
  DOLocalMoveX(engine, *target, 10, 0.5f).SetDelay(0.5f).SetEase(Ease::linear);
  Frames(15);
  EXPECT_FLOAT_EQ(target->localPosition().x, 1) << "nothing moves during the delay";
  target->SetLocalPosition({6, 1, 1});  // moved by someone else before the tween starts
  Frames(15);
  Frames(15);
  EXPECT_NEAR(target->localPosition().x, 8, kTolerance) << "halfway from where it stood, not from 1";
  Frames(15);
  EXPECT_FLOAT_EQ(target->localPosition().x, 10);
}

// Both tweens are made while x is 1. The second waits out the 30 frames of the first, then reads 3
// as its start, so at frame 45 it is halfway from 3 to 5. Had it kept the 1 it was made at, it
// would read 3 here.
TEST_F(TweenTest, QueuedTweenStartsFromWhereTheFirstEnded) {
  DOLocalMoveX(engine, *target, 3, 0.5f).SetEase(Ease::linear);
  DOLocalMoveX(engine, *target, 5, 0.5f).SetEase(Ease::linear).SetDelay(0.5f);
  Frames(45);
  EXPECT_NEAR(target->localPosition().x, 4, kTolerance);
}

TEST_F(TweenTest, OnCompleteIsCalledOnce) {
  int completions = 0;
  // With auto-kill off the finished tween is still there for the Kill call below, which makes that
  // call a real test of completing twice.
  Tween tween = DOScale(engine, *target, 2.0f, 0.1f).OnComplete([&] { ++completions; }).SetAutoKill(false);
  Frames(20);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(tween.IsComplete());
  tween.Kill(true);  // already complete: no second call
  EXPECT_EQ(completions, 1);
  Frames(5);
  EXPECT_EQ(completions, 1);
}

// One row per way of killing: in motion or still in the delay, with or without completing. The
// last two fields are what the target and the callback must show afterwards.
struct KillCase {
  const char* name;
  // Handed to Kill: true puts the target on the goal and calls the completion callback, false
  // leaves both alone.
  bool complete;
  bool killBeforeStart;  // during the delay
  // In motion the kill comes after 30 of 60 frames, so x stands at 1 + 4 * 0.5 = 3. In the delay
  // it is still 1, unless completing takes it to 5.
  float expectedX;
  int expectedCompletions;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KillTest : public TweenTest, public testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, KillStopsWhereItStandsOrJumpsToTheEnd) {
  const KillCase& c = GetParam();
  int completions = 0;
  Tween tween = DOLocalMoveX(engine, *target, 5, 1)
                    .SetEase(Ease::linear)
                    .SetDelay(c.killBeforeStart ? 1.0f : 0.0f)
                    .OnComplete([&] { ++completions; });
  Frames(30);
  tween.Kill(c.complete);
  tween.Kill(c.complete);  // a second kill does nothing
  EXPECT_FALSE(tween.IsActive());
  EXPECT_NEAR(target->localPosition().x, c.expectedX, kTolerance);
  // Long enough to expose a tween that survived: at frame 90 a live one would have finished, or,
  // with the delay, would be halfway along its move.
  Frames(60);
  EXPECT_NEAR(target->localPosition().x, c.expectedX, kTolerance) << "a killed tween stays still";
  EXPECT_EQ(completions, c.expectedCompletions);
}

INSTANTIATE_TEST_SUITE_P(Ways, KillTest,
                         testing::Values(KillCase{"whereItStands", false, false, 3, 0},
                                         KillCase{"complete", true, false, 5, 1},
                                         KillCase{"duringDelay", false, true, 1, 0},
                                         KillCase{"completeDuringDelay", true, true, 5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tweens count as playing from the moment they are made, before any frame has run. Killing by
// target takes both the move and the scale but leaves the parent's tween alone, though the target
// hangs below that parent; killing by id with completion then puts the parent on its goal at once.
TEST_F(TweenTest, KillByTargetAndById) {
  DOLocalMoveX(engine, *target, 5, 1);
  DOScale(engine, *target, 3.0f, 1);
  Tween other = DOLocalMoveX(engine, *parent, 5, 1).SetId("parent");
  EXPECT_EQ(engine.tweens().PlayingCount(), 3);
  EXPECT_EQ(engine.tweens().Kill(*target), 2);
  EXPECT_EQ(engine.tweens().PlayingCount(), 1);
  EXPECT_EQ(engine.tweens().KillById("parent", true), 1);
  EXPECT_FLOAT_EQ(parent->localPosition().x, 5);
  EXPECT_FALSE(other.IsActive());
}

TEST_F(TweenTest, AutoKillRemovesAFinishedTweenUnlessTurnedOff) {
  // Both tweens end at frame 6 and both handles read as complete afterwards. The difference shows
  // only on Restart: the kept tween can run again, the other is gone.
  Tween kept = DOLocalMoveX(engine, *target, 5, 0.1f).SetAutoKill(false).SetEase(Ease::linear);
  Tween dropped = DOScale(engine, *target, 2.0f, 0.1f);
  Frames(10);
  EXPECT_TRUE(kept.IsComplete());
  EXPECT_TRUE(dropped.IsComplete());
  target->SetLocalPosition({1, 1, 1});
  kept.Restart();
  EXPECT_TRUE(kept.IsActive());
  // Three of the six frames bring x halfway from 1 to 5. A restart reads the start value anew, and
  // here the target was put back to 1 just before.
  Frames(3);
  EXPECT_NEAR(target->localPosition().x, 3, kTolerance) << "restarted from the current value";
  Frames(10);
  EXPECT_FLOAT_EQ(target->localPosition().x, 5);
  dropped.Restart();  // gone with its auto-kill
  EXPECT_FALSE(dropped.IsActive());
  kept.Kill();
  kept.Restart();
  EXPECT_FALSE(kept.IsActive()) << "a killed tween stays dead";
}

// With a time scale of 0, game time stands still while the frames go on. The two tweens drive
// different axes of one position, so this also shows that an x tween leaves y as it is.
TEST_F(TweenTest, UnscaledTweensRunWhileTheGameIsPaused) {
  engine.time().timeScale = 0;
  Tween real = DOLocalMoveX(engine, *target, 5, 0.5f).SetUpdate(true);
  Tween game = DOLocalMoveY(engine, *target, 5, 0.5f);
  Frames(30);
  EXPECT_FLOAT_EQ(target->localPosition().x, 5);
  EXPECT_FLOAT_EQ(target->localPosition().y, 1);
  EXPECT_TRUE(game.IsActive());
  EXPECT_FALSE(real.IsActive());
}

// Thirty frames are 0.5 s of real time but only 0.25 s of game time, half of the tween's duration,
// so x is at 3 and not yet at 5.
TEST_F(TweenTest, TimeScaleSlowsGameTimeTweens) {
  engine.time().timeScale = 0.5f;
  DOLocalMoveX(engine, *target, 5, 0.5f).SetEase(Ease::linear);
  Frames(30);
  EXPECT_NEAR(target->localPosition().x, 3, kTolerance);
}

// The loop count is the total number of runs, two of 30 frames. At frame 45 the second run is
// halfway from 1 to 5 again, which shows that it went back to the first start value, and
// completion waits for the end of the last run.
TEST_F(TweenTest, LoopsRestartFromTheStartValue) {
  int completions = 0;
  DOLocalMoveX(engine, *target, 5, 0.5f).SetEase(Ease::linear).SetLoops(2).OnComplete([&] { ++completions; });
  Frames(45);
  EXPECT_NEAR(target->localPosition().x, 3, kTolerance);
  EXPECT_EQ(completions, 0);
  Frames(15);
  EXPECT_FLOAT_EQ(target->localPosition().x, 5);
  EXPECT_EQ(completions, 1);
}

// ---------------------------------------------------------------------------------------
// Free values and targets that go away

TEST_F(TweenTest, ValueHandsEveryStepToItsCallback) {
  std::vector<float> steps;
  GameObject* owner = engine.CreateObject("Fader");
  bool completed = false;
  engine.tweens()
      .Value(*owner, 10, 20, 0.1f, [&](float v) { steps.push_back(v); })
      .SetEase(Ease::linear)
      .OnComplete([&] { completed = true; });
  Frames(10);
  // Six frames fill 0.1 s, and the four after them must add nothing. This is an ASSERT because
  // front and back on an empty vector would be undefined.
  ASSERT_EQ(steps.size(), 6u);
  // The first call already carries one frame of progress, 10 + 10 / 6 or about 11.67; the start
  // value itself isn't reported.
  EXPECT_NEAR(steps.front(), 10 + 10.0f / 6, 1e-3f);
  EXPECT_FLOAT_EQ(steps.back(), 20);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
  EXPECT_TRUE(completed);
}

struct GoneCase {
  const char* name;
  // Destroying the parent takes the target with it, so the tween has to notice that its target is
  // going even though Destroy was called on another object.
  bool destroyParent;  // else the target itself
  bool duringDelay;
};
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class TargetGoneTest : public TweenTest, public testing::WithParamInterface<GoneCase> {};

// Two kinds of tween hang on the target here: a move that writes to its transform and a free value
// that only names it as owner. Both have to stop, or a later frame would write through a pointer
// to a freed object.
TEST_P(TargetGoneTest, TweenDiesWithItsTargetWithoutTouchingIt) {
  const GoneCase& c = GetParam();
  int completions = 0, steps = 0;
  DOLocalMoveX(engine, *target, 5, 0.5f).SetDelay(c.duringDelay ? 0.2f : 0.0f).OnComplete([&] { ++completions; });
  engine.tweens().Value(target->gameObject(), 0, 1, 0.5f, [&](float) { ++steps; });
  // Five frames are about 0.083 s, inside the 0.2 s delay and well short of the 0.5 s duration.
  // The value tween has no delay, so it has made steps in each of the cases.
  Frames(5);
  const int stepsBefore = steps;
  const float xBefore = target->localPosition().x;
  engine.Destroy(c.destroyParent ? &parent->gameObject() : &target->gameObject());
  EXPECT_EQ(engine.tweens().PlayingCount(), 0) << "dead from the Destroy call on";
  // The object stays in memory until the frame ends; the tween must not move it meanwhile.
  class Watcher : public Component {
   public:
    // Read once and then cleared, because LateUpdate runs again in the later frames, when the
    // transform is gone.
    const Transform* watched = nullptr;
    // Starts at 0, which the target's x isn't in any of the cases, so a watcher that failed to run
    // would fail the comparison.
    float seenX = 0;

   private:
    void LateUpdate() override {
      if (watched) seenX = std::exchange(watched, nullptr)->localPosition().x;  // freed after this frame
    }
  };
  // The watcher sits on an object of its own, outside the destroyed branch, so it still gets its
  // LateUpdate in the frame of the removal.
  Watcher* watcher = engine.CreateObject("Watcher")->AddComponent<Watcher>();
  watcher->watched = target;
  engine.Step(kFrame);
  EXPECT_FLOAT_EQ(watcher->seenX, xBefore);
  // Goes past the latest end either tween could have had, 0.2 s of delay plus 0.5 s, so a late
  // step or completion would be counted.
  Frames(60);
  EXPECT_EQ(steps, stepsBefore);
  EXPECT_EQ(completions, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, TargetGoneTest,
                         testing::Values(GoneCase{"target", false, false}, GoneCase{"parent", true, false},
                                         GoneCase{"targetDuringDelay", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, TweenStartedFromOnCompleteRunsNextFrame) {
  std::vector<float> xs;
  DOLocalMoveX(engine, *target, 2, 0.1f).SetEase(Ease::linear).OnComplete([&] {
    DOLocalMoveX(engine, *target, 0, 0.1f).SetEase(Ease::linear).OnComplete([&] { xs.push_back(-1); });
  });
  // The first tween completes in frame 6 and its callback makes the second. If that one were
  // advanced in the same frame, x would already be about 1.67 instead of 2.
  Frames(6);
  EXPECT_FLOAT_EQ(target->localPosition().x, 2);
  Frames(6);
  EXPECT_FLOAT_EQ(target->localPosition().x, 0);
  // The value pushed means nothing; the size shows that the inner callback ran once.
  EXPECT_EQ(xs.size(), 1u);
}

// A hint that starts a glide every frame, a coin that starts a scatter, a delay with a
// callback: once a few tweens have come and gone, starting more takes nothing from the heap.
TEST_F(TweenTest, StartingTweensOnceWarmAllocatesNothing) {
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto* rect = engine.CreateObject("Hand", &canvas->transform())->AddComponent<RectTransform>();
  int completed = 0;
  const auto frame = [&](int i) {
    // The three tweens last 18, 6 and 3 frames and one of each starts per frame, so after the
    // first 18 frames about as many end as begin and the number alive stays level.
    DOAnchorPos(engine, *rect, Vector2(static_cast<float>(i % 7), 2), 0.3f);
    DOMove(engine, *target, Vector3(static_cast<float>(i % 5), 0, 0), 0.1f).SetEase(Ease::inOutSine);
    engine.tweens().Value(*target, 0, 1, 0.05f, [rect](float v) { rect->sizeDelta.x = v; }).OnComplete([&completed, rect] {
      ++completed;
      rect->sizeDelta.y = 1;
    });
    engine.Step(kFrame);
  };
  // The warm-up is several times the longest duration, so the storage has grown to its steady size
  // before counting begins.
  for (int i = 0; i < 120; ++i) frame(i);
  // The counter only grows, so it is the difference that matters; no expectation runs inside the
  // measured loop, as one could allocate by itself.
  const std::uint64_t before = AllocationsOnThisThread();
  for (int i = 120; i < 240; ++i) frame(i);
  EXPECT_EQ(AllocationsOnThisThread() - before, 0u);
  // Guards against an empty success: without it, tweens that never ran their callbacks would also
  // allocate nothing.
  EXPECT_GT(completed, 200);
  Frames(30);
  // Moves started in earlier frames overlap with the last one, whose goal is x = 4 since 239 % 5
  // is 4.
  EXPECT_NEAR(target->position().x, 239 % 5, kTolerance) << "the last move still ends on its goal";
}

// A reused tween is a new one: a handle still held to one that ended reads it as ended, and
// the tweens started after it run on their own.
TEST_F(TweenTest, AHandleKeptPastItsTweensEndStillReadsItEnded) {
  Tween kept = DOMove(engine, *target, Vector3(5, 0, 0), 0.1f);
  Frames(10);
  ASSERT_TRUE(kept.IsComplete());
  Transform& other = engine.CreateObject("Other")->transform();
  // The twenty new tweens last 30 frames and are looked at after two, so all of them are running.
  // If the old handle pointed at one of them, it would read as active.
  for (int i = 0; i < 20; ++i) DOMove(engine, other, Vector3(static_cast<float>(i), 0, 0), 0.5f);
  Frames(2);
  EXPECT_TRUE(kept.IsComplete());
  EXPECT_FALSE(kept.IsActive());
  kept.Kill(true);  // an ended tween: nothing moves
  EXPECT_NEAR(target->position().x, 5, kTolerance);
}

// PathPoint is a plain function of points, time and type, so no engine is needed here.
TEST(PathPointTest, EvenSpeedAlongTheLength) {
  // Legs of length 1 and 3: a quarter of the way is the corner.
  const std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}};
  struct Case {
    float t;
    Vector3 expected;
  };
  // The path is 4 long, so t = 0.5 means a length of 2: one unit to the corner and one up the
  // second leg, (1,1,0). Splitting time evenly between legs would give the corner instead. A t of
  // 2 is held at the end.
  const Case cases[] = {{0, {0, 0, 0}}, {0.25f, {1, 0, 0}}, {0.5f, {1, 1, 0}}, {1, {1, 3, 0}}, {2, {1, 3, 0}}};
  for (const Case& c : cases) ExpectNear(PathPoint(points, c.t, PathType::linear), c.expected, "t");
  // A curve passes through every waypoint.
  const std::vector<Vector3> curve = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  ExpectNear(PathPoint(curve, 0, PathType::catmullRom), curve.front(), "start");
  ExpectNear(PathPoint(curve, 1, PathType::catmullRom), curve.back(), "end");
  // The four points are symmetric about (1.5, 0.5), so half the length must fall on that centre
  // whatever the exact shape of the curve.
  ExpectNear(PathPoint(curve, 0.5f, PathType::catmullRom), {1.5f, 0.5f, 0}, "symmetric middle");
}

}  // namespace
}  // namespace lb
