// The animation controller: triggers fire once and reset, booleans hold, cross-fades and
// waves shape the pose over time, layers blend by weight (override and additive), a
// disabled animator leaves the parts alone and resumes where it paused, a controller swap
// starts clean, and bad names are reported instead of acted on.

#include "platform/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace lb {
namespace {

// At 60 frames a second 15 frames make 0.25 s and 30 make 0.5 s, the frame counts the fades below
// rely on.
constexpr float kFrame = 1.0f / 60.0f;
// Wide enough for the float error of summing many frames, yet narrow enough to catch a single
// frame too many or too few: the 0.5 s fade to +2 averages about 0.067 a frame.
constexpr float kTolerance = 1e-3f;

// Checks each axis with EXPECT, so one failure still reports the other axes; what is printed to
// tell apart several calls in one test.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Sets only the part and its offset and leaves the pose's other fields at their defaults. The
// offset counts from the part's rest position, not from its parent's origin.
PartPose Move(std::string part, Vector3 offset) { return PartPose{std::move(part), offset}; }

// Parameters: triggers "go", "turn", "stuck"; boolean "run".
// Base layer: Rest (default) -, Up (Head +1 y, back to Rest after 0.5 s), Turned (Head
// +2 y, reached by a 0.5 s cross-fade), Run (Arm +1 x, while "run"), Stuck (no way into
// itself again while playing).
// Layer 1 "Over" (override, weight 0): Head to +4 z. Layer 2 "Add" (additive, weight 0):
// Body +1 y and Head +1 x.
AnimatorController TestController() {
  // Every call builds a new controller, so a test may edit its copy freely before handing it to
  // Play.
  AnimatorController c;
  c.name = "Test";
  c.parameters = {{"go", AnimatorParameter::Type::trigger},
                  {"turn", AnimatorParameter::Type::trigger},
                  {"stuck", AnimatorParameter::Type::trigger},
                  {"run", AnimatorParameter::Type::boolean, false}};
  AnimatorLayer base;
  base.name = "Base";
  // No defaultState is given, so the layer starts in the first state listed; moving Rest from the
  // front would change where every test begins.
  base.states = {{"Rest", {}, {}},
                 {"Up", {Move("Head", {0, 1, 0})}, {}},
                 {"Turned", {Move("Head", {0, 2, 0})}, {}},
                 {"Run", {Move("Arm", {1, 0, 0})}, {}},
                 {"Stuck", {Move("Head", {0, 3, 0})}, {}}};
  // An empty source name means the transition can be taken from whichever state is playing. Stuck
  // must refuse to restart itself, or a second "stuck" would be consumed at once instead of
  // waiting.
  AnimatorTransition toStuck{"", "Stuck", {{"stuck"}}, 0};
  toStuck.canTransitionToSelf = false;
  // The order is relied on: AnimatorLayerTest erases the fourth entry, Up to Rest, by its index.
  // In the entries with two trailing numbers the first is the fade length and the second the exit
  // time, so Up and Stuck leave without any condition after 0.5 s.
  base.transitions = {{"", "Up", {{"go"}}, 0},
                      {"", "Turned", {{"turn"}}, 0.5f},
                      toStuck,
                      {"Up", "Rest", {}, 0, 0.5f},
                      {"Stuck", "Rest", {}, 0, 0.5f},
                      {"Rest", "Run", {{"run", AnimatorCondition::Mode::isTrue}}, 0},
                      {"Run", "Rest", {{"run", AnimatorCondition::Mode::isFalse}}, 0}};
  AnimatorLayer over;
  over.name = "Over";
  // With weight 0 this layer and the next play their single state unseen, so tests of the base
  // layer see base poses alone until they raise a weight.
  over.defaultWeight = 0;
  over.states = {{"Forward", {Move("Head", {0, 0, 4})}, {}}};
  AnimatorLayer add;
  add.name = "Add";
  add.blending = AnimatorLayer::Blending::additive;
  add.defaultWeight = 0;
  // Lift moves a part the base layer leaves alone as well as one it drives, so a test can see the
  // addition both by itself and on top of another pose.
  add.states = {{"Lift", {Move("Body", {0, 1, 0}), Move("Head", {1, 0, 0})}, {}}};
  c.layers = {base, over, add};
  return c;
}

// A small rig of named parts with an animator on its root and no controller yet. A test hands one
// over with Play, changes parameters or weights, steps the engine and then reads the parts' local
// positions against their rest positions.
class AnimatorTest : public testing::Test {
 protected:
  void SetUp() override {
    rig = engine.CreateObject("Rig");
    body = &engine.CreateObject("Body", &rig->transform())->transform();
    head = &engine.CreateObject("Head", &rig->transform())->transform();
    // The rest position is not zero, so a pose written as an absolute position would be caught: Up
    // must put the head at y 2.5, not 1. It is set before any controller is played, as the offsets
    // start from it.
    head->SetLocalPosition(kHeadRest);
    // Nested under the body: parts are found by name at any depth.
    arm = &engine.CreateObject("Arm", body)->transform();
    arm->SetLocalPosition(kArmRest);
    animator = rig->AddComponent<Animator>();
  }
  // Takes the controller by value and shares it as const, so a test that goes on editing its own
  // copy does not change what is playing.
  void Play(AnimatorController controller) {
    animator->SetController(std::make_shared<const AnimatorController>(std::move(controller)));
  }
  // Every step advances by exactly kFrame. Seconds turns a time into such steps by rounding to the
  // nearest count, so 0.6 s is 36 frames even if the division lands slightly under.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(kFrame);
  }
  // Frames covering at least this much game time.
  void Seconds(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f)); }

  static constexpr Vector3 kHeadRest{0, 1.5f, 0};
  static constexpr Vector3 kArmRest{0.3f, 1, 0};

  // The log is not echoed, but its lines are kept, and the tests look them up through
  // engine.log().
  Engine engine{EngineOptions{.echoLog = false}};
  GameObject* rig = nullptr;
  Transform* body = nullptr;
  Transform* head = nullptr;
  Transform* arm = nullptr;
  Animator* animator = nullptr;
};

// ---------------------------------------------------------------------------------------
// Parameters

TEST_F(AnimatorTest, TriggerFiresOnceAndResets) {
  Play(TestController());
  // One frame in Rest first, so the trigger is seen to interrupt a state already playing.
  Frames(1);
  animator->SetTrigger("go");
  EXPECT_TRUE(animator->IsTriggerSet("go"));
  // Setting a trigger only marks it; the transition is chosen in the next step, which also clears
  // the mark.
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Up");
  EXPECT_FALSE(animator->IsTriggerSet("go")) << "the transition that fired consumes its trigger";
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 1, 0), "a zero-length transition jumps");

  // Up leaves after its exit time and, the trigger being spent, never comes back.
  Seconds(0.6f);
  // 36 frames have passed and Up leaves after 30. Had the trigger survived, Rest would have gone
  // back to Up, since "go" is accepted from any state.
  EXPECT_EQ(animator->CurrentStateName(), "Rest");
  Seconds(1.0f);
  EXPECT_EQ(animator->CurrentStateName(), "Rest");
  ExpectNear(head->localPosition(), kHeadRest, "back at rest");
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionCanTakeIt) {
  Play(TestController());
  // Set before the first frame, the trigger is still there when the first step looks for
  // transitions.
  animator->SetTrigger("stuck");
  Frames(1);
  ASSERT_EQ(animator->CurrentStateName(), "Stuck");

  // Stuck cannot restart itself: the trigger stays set while it plays...
  animator->SetTrigger("stuck");
  Frames(2);
  EXPECT_EQ(animator->CurrentStateName(), "Stuck");
  EXPECT_TRUE(animator->IsTriggerSet("stuck"));
  // ...and is taken the frame after Stuck hands over to Rest.
  Seconds(0.5f);
  // 33 frames have now passed since Stuck began: it ends after about 30, Rest shows briefly, and
  // the waiting trigger starts Stuck again.
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Stuck");
  EXPECT_FALSE(animator->IsTriggerSet("stuck"));

  // A trigger reset by hand never fires.
  Seconds(0.6f);
  ASSERT_EQ(animator->CurrentStateName(), "Rest");
  animator->SetTrigger("go");
  animator->ResetTrigger("go");
  Frames(3);
  EXPECT_EQ(animator->CurrentStateName(), "Rest");
}

TEST_F(AnimatorTest, BooleanHoldsItsStateUntilSetAgain) {
  Play(TestController());
  animator->SetBool("run", true);
  // Unlike a trigger, the boolean is not used up by the transition it allows, so Run is still
  // playing after 60 frames.
  Seconds(1.0f);
  EXPECT_TRUE(animator->GetBool("run"));
  EXPECT_EQ(animator->CurrentStateName(), "Run");
  ExpectNear(arm->localPosition(), kArmRest + Vector3(1, 0, 0), "a nested part is driven");

  animator->SetBool("run", false);
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Rest");
  ExpectNear(arm->localPosition(), kArmRest, "released");
}

TEST_F(AnimatorTest, UnknownNamesAreReportedAndChangeNothing) {
  Play(TestController());
  // These calls must leave the parameters of the other type alone, which the reads after the two
  // frames confirm.
  animator->SetTrigger("run");  // a boolean, not a trigger
  animator->SetBool("go", true);  // a trigger, not a boolean
  animator->SetTrigger("missing");
  animator->SetLayerWeight(7, 1);
  Frames(2);
  EXPECT_EQ(animator->CurrentStateName(), "Rest");
  EXPECT_FALSE(animator->GetBool("run"));
  EXPECT_FALSE(animator->IsTriggerSet("go"));
  EXPECT_EQ(animator->GetLayerWeight(7), 0.0f);
  // Each message names the call, the bad name or index and the object, so a line in the log leads
  // back to its animator.
  EXPECT_TRUE(engine.log().Contains("Animator SetTrigger: no trigger run on Rig"));
  EXPECT_TRUE(engine.log().Contains("Animator SetBool: no boolean go on Rig"));
  EXPECT_TRUE(engine.log().Contains("Animator SetTrigger: no trigger missing on Rig"));
  EXPECT_TRUE(engine.log().Contains("Animator SetLayerWeight: no layer 7 on Rig"));
}

TEST_F(AnimatorTest, BrokenTransitionsAreReportedOnceAndNeverFire) {
  AnimatorController c = TestController();
  // The broken pair goes in front so that it is looked at before the good "go" transition. If an
  // unknown parameter counted as met, the layer would go to Turned without any trigger.
  c.layers[0].transitions.insert(c.layers[0].transitions.begin(),
                                 {AnimatorTransition{"", "Nowhere", {{"go"}}, 0},
                                  AnimatorTransition{"", "Turned", {{"ghost"}}, 0}});
  Play(c);
  // Both errors are there before the first frame, so they come from setting the controller; the
  // count at the end shows that stepping does not repeat them.
  EXPECT_EQ(engine.log().ErrorLines().size(), 2u);
  EXPECT_TRUE(engine.log().Contains("Animator controller Test, layer Base: transition to unknown state Nowhere"));
  EXPECT_TRUE(engine.log().Contains("Animator controller Test, layer Base: transition to Turned tests unknown parameter ghost"));
  animator->SetTrigger("go");
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Up") << "the good transition behind the broken one still works";
  EXPECT_EQ(engine.log().ErrorLines().size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Motion over time

TEST_F(AnimatorTest, CrossFadeBlendsFromThePoseShownAtTheSwitch) {
  Play(TestController());
  Frames(1);
  animator->SetTrigger("turn");
  // The frame that takes the transition already counts towards the fade, so 15 frames are exactly
  // half of it and the head stands at +1.
  Frames(15);  // 0.25 s of the 0.5 s fade
  EXPECT_TRUE(animator->IsInTransition());
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 1, 0), "halfway from rest to +2");

  // Switching again mid-fade starts from where the head is now, without a jump.
  animator->SetTrigger("go");
  // The head is at +1 and Up also poses it at +1, so neither the switch nor the new fade's
  // starting pose may show a jump. The second fade then runs from +1 to +2 in its full 30 frames.
  Frames(1);
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 1, 0), "zero-length fade lands on Up");
  animator->SetTrigger("turn");
  Frames(30);
  EXPECT_FALSE(animator->IsInTransition());
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 2, 0), "fade complete");
}

// How long the state plays and the y offset the wave alone must then give.
struct WaveCase {
  const char* name;
  PoseWave::Shape shape;
  float seconds;
  float expectedY;
};
// Lets a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name; }

class AnimatorWaveTest : public AnimatorTest, public testing::WithParamInterface<WaveCase> {};

TEST_P(AnimatorWaveTest, WaveFollowsItsShapeOverStateTime) {
  const WaveCase& c = GetParam();
  AnimatorController controller;
  AnimatorLayer layer;
  // The pose gives z and the wave gives y on the same part, so the result shows that the two are
  // summed. The wave swings by 0.5 at one cycle a second.
  layer.states = {{"Bob", {Move("Head", {0, 0, 1})},
                   {PoseWave{"Head", PoseWave::Channel::position, {0, 0.5f, 0}, 1.0f, 0, c.shape}}}};
  controller.layers = {layer};
  Play(controller);
  Seconds(c.seconds);
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, c.expectedY, 1), c.name);
}

// A sine is at its top after a quarter cycle and at its bottom after three quarters, while the
// bounce turns that bottom into +0.5. bounce_full checks timing most strictly: one frame off would
// leave about 0.05 where 0 is expected.
INSTANTIATE_TEST_SUITE_P(Shapes, AnimatorWaveTest,
                         testing::Values(WaveCase{"sine_quarter", PoseWave::Shape::sine, 0.25f, 0.5f},
                                         WaveCase{"sine_three_quarters", PoseWave::Shape::sine, 0.75f, -0.5f},
                                         WaveCase{"bounce_three_quarters", PoseWave::Shape::bounce, 0.75f, 0.5f},
                                         WaveCase{"bounce_full", PoseWave::Shape::bounce, 1.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Layers

struct WeightCase {
  const char* name;
  float overWeight;
  float addWeight;
  Vector3 headOffset;
  Vector3 bodyOffset;
};
void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class AnimatorLayerTest : public AnimatorTest, public testing::WithParamInterface<WeightCase> {};

// The base layer holds Up (+1 y); Over pulls the head towards +4 z alone (an override
// layer replaces the y as well); Add adds on top of what is below.
TEST_P(AnimatorLayerTest, WeightsBlendTheLayersInOrder) {
  const WeightCase& c = GetParam();
  AnimatorController controller = TestController();
  // The index depends on the order of the transitions in TestController.
  controller.layers[0].transitions.erase(controller.layers[0].transitions.begin() + 3);  // Up stays
  Play(controller);
  animator->SetTrigger("go");
  animator->SetLayerWeight(1, c.overWeight);
  animator->SetLayerWeight(2, c.addWeight);
  Frames(2);
  // The weight reads back as clamped, not as given: 3 returns 1.
  EXPECT_EQ(animator->GetLayerWeight(1), Clamp01(c.overWeight));
  ExpectNear(head->localPosition(), kHeadRest + c.headOffset, std::string(c.name) + " head");
  ExpectNear(body->localPosition(), c.bodyOffset, std::string(c.name) + " body");
}

// override_half goes halfway from (0, 1, 0) to (0, 0, 4), giving (0, 0.5, 2). In both, Over first
// replaces the pose with (0, 0, 4) and Add then gives (1, 0, 4); the other way round the x would
// be lost.
INSTANTIATE_TEST_SUITE_P(
    Weights, AnimatorLayerTest,
    testing::Values(WeightCase{"base_only", 0, 0, {0, 1, 0}, {0, 0, 0}},
                    WeightCase{"override_half", 0.5f, 0, {0, 0.5f, 2}, {0, 0, 0}},
                    WeightCase{"override_full", 1, 0, {0, 0, 4}, {0, 0, 0}},
                    WeightCase{"override_clamped", 3, 0, {0, 0, 4}, {0, 0, 0}},
                    WeightCase{"additive_half", 0, 0.5f, {0.5f, 1, 0}, {0, 0.5f, 0}},
                    WeightCase{"both", 1, 1, {1, 0, 4}, {0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, BaseLayerAlwaysCountsInFull) {
  Play(TestController());
  // The base layer has nothing beneath it to blend with, so the call leaves its weight at 1.
  animator->SetLayerWeight(0, 0);
  animator->SetTrigger("go");
  Frames(1);
  EXPECT_EQ(animator->GetLayerWeight(0), 1.0f);
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 1, 0), "base pose applied");
  EXPECT_EQ(animator->layerCount(), 3);
  EXPECT_EQ(animator->GetLayerIndex("Add"), 2);
  EXPECT_EQ(animator->GetLayerIndex("None"), -1);
}

TEST_F(AnimatorTest, LayerWeightFadesInWhenTheControllerAsksForIt) {
  AnimatorController controller = TestController();
  // The fade applies to the weight used for the pose, not to the one GetLayerWeight returns. Only
  // Lift moves the body, so the body's y shows the applied weight directly.
  controller.layerWeightFade = 0.5f;
  Play(controller);
  Frames(1);
  animator->SetLayerWeight(2, 1);
  EXPECT_EQ(animator->GetLayerWeight(2), 1.0f) << "reads back as set at once";
  Frames(15);
  ExpectNear(body->localPosition(), {0, 0.5f, 0}, "half faded in");
  // Another 30 frames bring the total to 0.75 s, past the fade's end, so a weight that ran on
  // beyond 1 would show.
  Frames(30);
  ExpectNear(body->localPosition(), {0, 1, 0}, "fully in");
  animator->SetLayerWeight(2, 0);
  Frames(30);
  ExpectNear(body->localPosition(), {0, 0, 0}, "faded out");
}

// ---------------------------------------------------------------------------------------
// Enable, disable, swap

TEST_F(AnimatorTest, DisabledAnimatorLeavesThePartsAndResumesWhereItPaused) {
  AnimatorController controller;
  AnimatorLayer layer;
  // At half a cycle a second the wave rises for the first 0.5 s. After 10 frames it is near 0.5
  // and after 11 near 0.54, which is why the last check can expect the head higher.
  layer.states = {{"Bob", {}, {PoseWave{"Head", PoseWave::Channel::position, {0, 1, 0}, 0.5f}}}};
  controller.layers = {layer};
  Play(controller);
  Frames(10);
  const Vector3 paused = head->localPosition();
  const float pausedTime = animator->StateTime();

  animator->SetEnabled(false);
  // Had time run on while disabled, the state would be at 50 frames instead of 10.
  Frames(40);
  ExpectNear(head->localPosition(), paused, "frozen while disabled");
  EXPECT_FLOAT_EQ(animator->StateTime(), pausedTime);

  animator->SetEnabled(true);
  Frames(1);
  EXPECT_NEAR(animator->StateTime(), pausedTime + kFrame, 1e-5f) << "time picks up where it stopped";
  EXPECT_GT(head->localPosition().y, paused.y);
}

TEST_F(AnimatorTest, ControllerSwapReturnsPartsToRestAndStartsClean) {
  Play(TestController());
  animator->SetBool("run", true);
  animator->SetTrigger("turn");
  // 40 frames outlast the 0.5 s fade, so the head stands at +2, and "run" is still true because
  // Turned has no transition that tests it.
  Frames(40);
  ASSERT_NE(head->localPosition(), kHeadRest);

  AnimatorController other;
  other.name = "Other";
  other.parameters = {{"run", AnimatorParameter::Type::boolean, false}};
  AnimatorLayer layer;
  // Names the second state, so starting there shows that defaultState wins over the order of the
  // list.
  layer.defaultState = "Idle";
  layer.states = {{"Lean", {Move("Body", {0, 0, 1})}, {}}, {"Idle", {}, {}}};
  other.layers = {layer};
  Play(other);
  // No frame has run since the swap, so setting the controller itself must put the parts back; the
  // new one never writes the head and would leave it displaced.
  ExpectNear(head->localPosition(), kHeadRest, "old controller's parts back at rest at once");
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_FALSE(animator->GetBool("run")) << "parameters start from the new defaults";
  EXPECT_EQ(animator->layerCount(), 1);

  Frames(5);
  ExpectNear(head->localPosition(), kHeadRest, "the head is no longer animated");
  // The new controller has no such trigger, so asking for it returns false and also writes the log
  // line checked next.
  EXPECT_FALSE(animator->IsTriggerSet("turn"));
  EXPECT_TRUE(engine.log().Contains("Animator IsTriggerSet: no trigger turn on Rig"));
}

TEST_F(AnimatorTest, MissingPartsAreSkippedAndRebindFindsNewOnes) {
  AnimatorController controller;
  AnimatorLayer layer;
  // Tail does not exist yet, and it comes before Head so that skipping it must not end the pose
  // early.
  layer.states = {{"Wag", {Move("Tail", {0, 0, -1}), Move("Head", {0, 1, 0})}, {}}};
  controller.layers = {layer};
  Play(controller);
  Frames(2);
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 1, 0), "present parts still animate");

  Transform* tail = &engine.CreateObject("Tail", body)->transform();
  tail->SetLocalPosition({0, 0.5f, 0});
  Frames(1);
  ExpectNear(tail->localPosition(), {0, 0.5f, 0}, "not bound before Rebind");
  // Looks the parts up by name again. Tail's position at this moment becomes its rest, but Head is
  // now shown at +1 and must keep its old rest, or it would end at +2.
  animator->Rebind();
  Frames(1);
  ExpectNear(tail->localPosition(), {0, 0.5f, -1}, "bound after Rebind");
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 1, 0), "rest kept through Rebind");

  engine.Destroy(&tail->gameObject());
  Frames(2);  // a destroyed part is simply no longer written
  ExpectNear(head->localPosition(), kHeadRest + Vector3(0, 1, 0), "others unaffected");
}

}  // namespace
}  // namespace lb
