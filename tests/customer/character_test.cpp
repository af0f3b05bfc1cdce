// The customer and the reference picture: every CharcterHolder operation sets what it
// promises on the character's controller, the controller is found or supplied at Awake,
// each mood is a visibly different pose of the named parts, pausing freezes the pose; the
// reference picture's intro and its tap-to-enlarge follow their timings, ignoring taps
// while it animates.

#include "customer/character.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "customer/reference_image.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/content.h"

namespace lb {
namespace {

// One step of the tests' clock, so Frames(30) is half a second and Frames(6) a tenth.
constexpr float kFrame = 1.0f / 60.0f;
// These names must match the objects BuildCustomer creates. The order matters too: the pose
// samples are stored in it, so index 1 means the head in each character's sample.
constexpr std::array<const char*, 5> kParts = {"Body", "Head", "Hair", "ArmLeft", "ArmRight"};
// The operation test reads all four after each operation, so one that sets a second trigger by
// mistake fails as surely as one that sets none.
constexpr std::array<const char*, 4> kTriggers = {"happy", "idle", "hold", "holdImdt"};

class CharacterTest : public testing::Test {
 protected:
  // A customer as the templates build one: the holder on the root, the parts below it.
  CharcterHolder* BuildCustomer(const std::function<void(GameObject&)>& before = {}) {
    // The scope stays open until the function returns, so the look, the parts and whatever
    // `before` adds are all in place inside it. Tests read charcterAnimator straight after the
    // call, without stepping a frame.
    Engine::BuildScope scope(engine);
    GameObject* root = engine.CreateObject("Customer");
    // Runs ahead of AddComponent<CharcterHolder>, so an Animator added here is already on the root
    // when the holder arrives.
    if (before) before(*root);
    auto* holder = root->AddComponent<CharcterHolder>();
    holder->look = "Test";
    GameObject* body = engine.CreateObject("Body", &root->transform());
    GameObject* head = engine.CreateObject("Head", &root->transform());
    head->transform().SetLocalPosition({0, 1.55f, 0});
    // Positions are local to the parent: hair 0.2 above a head at 1.55 sits 1.75 above the root.
    // Hair hangs under Head and the arms under Body, which is why finding a part by name needs the
    // recursive FindPart.
    engine.CreateObject("Hair", &head->transform())->transform().SetLocalPosition({0, 0.2f, 0});
    engine.CreateObject("ArmLeft", &body->transform())->transform().SetLocalPosition({-0.3f, 1.2f, 0});
    engine.CreateObject("ArmRight", &body->transform())->transform().SetLocalPosition({0.3f, 1.2f, 0});
    return holder;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(kFrame);
  }

  // GoogleTest builds a new fixture for each test, so each starts with its own engine, clock and
  // log. The checks for an empty log and for logged messages rely on that.
  Engine engine{EngineOptions{.echoLog = false}};
};

// ---------------------------------------------------------------------------------------
// Operations

struct OperationCase {
  const char* name;
  std::function<void(CharcterHolder&)> setup;  // optional, before the operation
  std::function<void(CharcterHolder&)> operation;
  // Null means the operation works without a trigger, and then none of kTriggers may be set.
  const char* trigger;                // set by the operation, consumed by the next frame
  // Left empty, the walk flag is not checked. A held false is checked, and so differs from empty.
  std::optional<bool> walk;
  std::array<float, 3> weights;       // layers 1, 2, 3 after the operation
  // A state still being blended into counts here: "hold" expects "Hold" after one frame, although
  // its transition is then still running.
  const char* stateAfterFrame;
  bool enabled;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// OperationCase. Failures then print the case name instead of the raw bytes of the struct.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class CharacterOperationTest : public CharacterTest, public testing::WithParamInterface<OperationCase> {};

TEST_P(CharacterOperationTest, SetsItsControllerParameters) {
  const OperationCase& c = GetParam();
  CharcterHolder& holder = *BuildCustomer();
  Animator& animator = *holder.charcterAnimator;
  // Half a second of plain idling comes first, so the operation acts on a running controller and
  // not on one that was just created.
  Frames(30);
  // The extra half second lets the setup's own trigger be consumed before the trigger check below.
  // In the "idle" case the character is still in Happy by then, since that state lasts over a
  // second, so reaching Idle is the operation's doing.
  if (c.setup) {
    c.setup(holder);
    Frames(30);
  }
  c.operation(holder);

  // This has to come before the next Frames call, because a frame consumes the trigger. With a
  // null c.trigger the && stops before the string comparison, and the expected value is false for
  // all four names.
  for (const char* trigger : kTriggers)
    EXPECT_EQ(animator.IsTriggerSet(trigger), c.trigger && std::string(trigger) == c.trigger) << trigger;
  // Tests whether a value is present, not what it is, so the cases that expect walk to be false
  // are checked as well.
  if (c.walk) {
    EXPECT_EQ(animator.GetBool("walk"), *c.walk);
  }
  // Layers count from 1 and the array from 0, hence the minus one. No frame has run since the
  // operation, so the weights must already read as their final values, exactly.
  for (int layer = 1; layer <= 3; ++layer)
    EXPECT_EQ(animator.GetLayerWeight(layer), c.weights[static_cast<size_t>(layer - 1)]) << "layer " << layer;
  EXPECT_EQ(animator.enabled(), c.enabled);

  Frames(1);
  if (c.trigger) {
    EXPECT_FALSE(animator.IsTriggerSet(c.trigger)) << "consumed by its transition";
  }
  EXPECT_EQ(animator.CurrentStateName(), c.stateAfterFrame);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(engine.log().DebugLines().empty()) << engine.log().DebugLines().front();
}

// Named because each serves two roles: the operation under test in one case and the setup of
// another.
const auto kWalk = [](CharcterHolder& h) { h.SetWalkState(true); };
const auto kPause = [](CharcterHolder& h) { h.PauseAnimator(); };

INSTANTIATE_TEST_SUITE_P(
    Operations, CharacterOperationTest,
    testing::Values(
        OperationCase{"happy", {}, [](CharcterHolder& h) { h.MakeCharacterHappy(); }, "happy", {}, {1, 0, 0},
                      "Happy", true},
        OperationCase{"idle", [](CharcterHolder& h) { h.MakeCharacterHappy(); },
                      [](CharcterHolder& h) { h.MakeCharcteIdle(); }, "idle", {}, {1, 0, 0}, "Idle", true},
        OperationCase{"hold", {}, [](CharcterHolder& h) { h.MakeCharcterHold(); }, "hold", {}, {1, 0, 0}, "Hold",
                      true},
        OperationCase{"hold_immediately", {}, [](CharcterHolder& h) { h.MakeCharcterHoldImd(); }, "holdImdt", {},
                      {1, 0, 0}, "Hold", true},
        OperationCase{"change_walk_on", {}, [](CharcterHolder& h) { h.ChangeCharcterWalkState(true); }, nullptr,
                      true, {1, 0, 0}, "Walk", true},
        OperationCase{"change_walk_off", kWalk, [](CharcterHolder& h) { h.ChangeCharcterWalkState(false); },
                      nullptr, false, {1, 0, 0}, "Idle", true},
        OperationCase{"set_walk_on", {}, kWalk, nullptr, true, {1, 0, 0}, "Walk", true},
        OperationCase{"set_walk_off", kWalk, [](CharcterHolder& h) { h.SetWalkState(false); }, nullptr, false,
                      {1, 0, 0}, "Idle", true},
        OperationCase{"sad", {}, [](CharcterHolder& h) { h.MakeCharcterSad(); }, nullptr, {}, {0, 1, 0}, "Idle",
                      true},
        OperationCase{"angry", {}, [](CharcterHolder& h) { h.MakecharcterAngry(); }, nullptr, {}, {0, 0, 1}, "Idle",
                      true},
        // Sad does not undo angry: both stay on, as the two operations promise.
        OperationCase{"sad_after_angry", [](CharcterHolder& h) { h.MakecharcterAngry(); },
                      [](CharcterHolder& h) { h.MakeCharcterSad(); }, nullptr, {}, {0, 1, 1}, "Idle", true},
        OperationCase{"pause", {}, kPause, nullptr, {}, {1, 0, 0}, "Idle", false},
        OperationCase{"resume", kPause, [](CharcterHolder& h) { h.ResumeAnimator(); }, nullptr, {}, {1, 0, 0},
                      "Idle", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both operations report the state Hold after one frame, so the state name cannot tell them apart.
// The running transition can.
TEST_F(CharacterTest, HoldImmediatelySkipsTheBlendThatHoldPlays) {
  CharcterHolder& a = *BuildCustomer();
  CharcterHolder& b = *BuildCustomer();
  Frames(10);
  a.MakeCharcterHold();
  b.MakeCharcterHoldImd();
  Frames(1);
  EXPECT_TRUE(a.charcterAnimator->IsInTransition());
  EXPECT_FALSE(b.charcterAnimator->IsInTransition());
}

// No other operation is called, so the way back belongs to the controller: still Happy after 60
// frames (1 s), Idle by 120 (2 s).
TEST_F(CharacterTest, HappyReturnsToIdleByItself) {
  CharcterHolder& holder = *BuildCustomer();
  holder.MakeCharacterHappy();
  Frames(60);
  EXPECT_EQ(holder.charcterAnimator->CurrentStateName(), "Happy");
  Frames(60);
  EXPECT_EQ(holder.charcterAnimator->CurrentStateName(), "Idle");
}

// ---------------------------------------------------------------------------------------
// Finding the controller

TEST_F(CharacterTest, AwakeAddsTheCustomerControllerWhenTheTemplateHasNone) {
  CharcterHolder& holder = *BuildCustomer();
  ASSERT_TRUE(holder.charcterAnimator);
  EXPECT_EQ(&holder.charcterAnimator->gameObject(), &holder.gameObject());
  EXPECT_EQ(holder.charcterAnimator->controller(), CustomerAnimatorController());
  // The count includes the holder's own object, so 1 means the supplied animator is the sole one
  // in the whole customer.
  EXPECT_EQ(holder.gameObject().GetComponentsInChildren<Animator>().size(), 1u);
}

TEST_F(CharacterTest, AwakeUsesTheAnimatorTheTemplateGave) {
  auto own = std::make_shared<const AnimatorController>(AnimatorController{"Own"});
  // Filled in by the callback while BuildCustomer runs, so it is valid by the time the call
  // returns.
  Animator* onObject = nullptr;
  CharcterHolder& withOwn = *BuildCustomer([&](GameObject& root) {
    onObject = root.AddComponent<Animator>();
    onObject->SetController(own);
  });
  EXPECT_EQ(withOwn.charcterAnimator.get(), onObject);
  EXPECT_EQ(onObject->controller(), own) << "a template's own controller is kept";

  CharcterHolder& bare = *BuildCustomer([](GameObject& root) { root.AddComponent<Animator>(); });
  EXPECT_EQ(bare.gameObject().GetComponentsInChildren<Animator>().size(), 1u);
  EXPECT_EQ(bare.charcterAnimator->controller(), CustomerAnimatorController()) << "an empty animator is filled";
}

TEST_F(CharacterTest, OperationsSkipACharacterWhoseControllerIsGone) {
  CharcterHolder& holder = *BuildCustomer();
  // A frame passes between the destruction and the calls, so the holder meets the missing animator
  // in a later frame, as it would in play.
  engine.Destroy(holder.charcterAnimator.get());
  Frames(1);
  // One operation that sets a trigger and one that sets layer weights. Each must log its own name
  // and the object's name and carry on.
  holder.MakeCharacterHappy();
  holder.MakeCharcterSad();
  EXPECT_TRUE(engine.log().Contains("CharcterHolder MakeCharacterHappy: no animator on Customer"));
  EXPECT_TRUE(engine.log().Contains("CharcterHolder MakeCharcterSad: no animator on Customer"));
}

// The customer templates of the game itself: the controller finds their parts by name.
TEST_F(CharacterTest, GameCustomerTemplatesAreAnimated) {
  const auto content = BuildGameContent();
  // Counts the templates that matched the prefix. Without the check after the loop, a renamed
  // prefix would make the test pass having looked at nothing.
  int customers = 0;
  for (const auto& [name, prefab] : content->prefabs) {
    if (!name.starts_with("Customer.")) continue;
    ++customers;
    GameObject* customer = engine.Instantiate(prefab);
    auto* holder = customer->GetComponent<CharcterHolder>();
    ASSERT_TRUE(holder && holder->charcterAnimator) << name;
    Transform* body = customer->transform().Find("Body");
    Transform* head = customer->transform().Find("Head");
    ASSERT_TRUE(body && head) << name;
    // Taken before any frame has run on this customer, so it is the authored position that the hop
    // is measured from.
    const Vector3 headRest = head->localPosition();
    holder->MakeCharacterHappy();
    Frames(10);  // near the top of the first hop
    EXPECT_GT(glm::length(head->localPosition() - headRest), 0.02f) << name << ": the head hops";
    engine.Destroy(customer);
    Frames(1);
  }
  EXPECT_GT(customers, 0);
}

// ---------------------------------------------------------------------------------------
// What the player sees

Transform* FindPart(const Transform& root, std::string_view name) {
  // Searches depth first and returns the first match, or null when there is none. The root's own
  // name is not compared. For "Hair" it goes through Body and both arms before it enters Head.
  for (int i = 0; i < root.childCount(); ++i) {
    Transform* child = root.GetChild(i);
    if (child->gameObject().name() == name) return child;
    if (Transform* found = FindPart(*child, name)) return found;
  }
  return nullptr;
}

// How far apart two characters' poses are over the same stretch of time: the largest gap
// over the samples, in centimetres of position and scale and degrees of rotation.
float PoseGap(const std::vector<std::vector<Matrix4>>& a, const std::vector<std::vector<Matrix4>>& b) {
  // Indices are [sample][part], with bounds taken from `a` alone, so `b` must hold at least as
  // many of each.
  float gap = 0;
  for (size_t s = 0; s < a.size(); ++s)
    for (size_t p = 0; p < a[s].size(); ++p) {
      // Sums the lengths of the four column differences. The first three columns carry rotation
      // and scale, the last one position: a part shifted by 0.2 and otherwise unchanged adds 0.2.
      const Matrix4 delta = a[s][p] - b[s][p];
      float sum = 0;
      for (int c = 0; c < 4; ++c) sum += glm::length(delta[c]);
      gap = std::max(gap, sum);
    }
  return gap;
}

TEST_F(CharacterTest, EveryMoodIsAVisiblyDifferentPose) {
  struct Mood {
    const char* name;
    std::function<void(CharcterHolder&)> show;
  };
  const std::vector<Mood> moods = {
      {"idle", [](CharcterHolder&) {}},
      {"happy", [](CharcterHolder& h) { h.MakeCharacterHappy(); }},
      {"hold", [](CharcterHolder& h) { h.MakeCharcterHold(); }},
      {"walk", [](CharcterHolder& h) { h.SetWalkState(true); }},
      {"sad", [](CharcterHolder& h) { h.MakeCharcterSad(); }},
      {"angry", [](CharcterHolder& h) { h.MakecharcterAngry(); }},
  };
  // All six characters live in one engine and are stepped together, so sample s is taken at the
  // same moment for each mood and the gaps come from the pose, not from timing.
  std::vector<CharcterHolder*> characters;
  for (size_t i = 0; i < moods.size(); ++i) characters.push_back(BuildCustomer());
  Frames(1);
  for (size_t i = 0; i < moods.size(); ++i) moods[i].show(*characters[i]);
  Frames(24);  // past every blend and weight fade

  // Local matrices of every part, sampled every 0.1 s for a second.
  std::vector<std::vector<std::vector<Matrix4>>> samples(moods.size());
  for (int s = 0; s < 10; ++s) {
    for (size_t i = 0; i < moods.size(); ++i) {
      std::vector<Matrix4> parts;
      for (const char* part : kParts) {
        // Local transforms keep a parent's motion out of its children: a hopping head does not
        // count a second time through the hair.
        const Transform* t = FindPart(characters[i]->transform(), part);
        EXPECT_TRUE(t) << part;
        if (t) parts.push_back(glm::translate(Matrix4(1), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
                               glm::scale(Matrix4(1), t->localScale()));
      }
      samples[i].push_back(parts);
    }
    Frames(6);
  }
  // Starting j at i + 1 compares each pair once: 15 pairs for six moods.
  for (size_t i = 0; i < moods.size(); ++i)
    for (size_t j = i + 1; j < moods.size(); ++j)
      EXPECT_GT(PoseGap(samples[i], samples[j]), 0.15f) << moods[i].name << " vs " << moods[j].name;
}

TEST_F(CharacterTest, IdleBobsGently) {
  CharcterHolder& holder = *BuildCustomer();
  Transform& body = *holder.transform().Find("Body");
  // Both start beyond any real height, so the first frame replaces them.
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    low = std::min(low, body.localPosition().y);
    high = std::max(high, body.localPosition().y);
  }
  EXPECT_GT(high - low, 0.01f) << "it moves";
  EXPECT_LT(high - low, 0.1f) << "but only a little";
}

TEST_F(CharacterTest, PauseFreezesThePoseAndResumeMovesOn) {
  CharcterHolder& holder = *BuildCustomer();
  Transform& head = *holder.transform().Find("Head");
  holder.MakeCharacterHappy();
  Frames(10);
  holder.PauseAnimator();
  // Read after the pause with no frame in between. The comparison below is exact because a paused
  // animator must not write the pose at all, not even a rounding error.
  const Vector3 frozen = head.localPosition();
  Frames(30);
  EXPECT_EQ(head.localPosition(), frozen);
  EXPECT_EQ(holder.charcterAnimator->CurrentStateName(), "Happy");
  holder.ResumeAnimator();
  Frames(5);
  EXPECT_NE(head.localPosition(), frozen);
}

// ---------------------------------------------------------------------------------------
// Reference picture

class RefrenceImageTest : public testing::Test {
 protected:
  void SetUp() override {
    picture = MakePicture();
    image = picture->refImage.get();
  }
  // The HUD's picture: a rectangle with an image and the component, shown at once.
  RefrenceImage* MakePicture() {
    // As with the customer, the scope covers the whole build, so refImage is assigned before the
    // scope closes.
    Engine::BuildScope scope(engine);
    GameObject* object = engine.CreateObject("RefrenceImage");
    object->AddComponent<RectTransform>();
    auto* made = object->AddComponent<RefrenceImage>();
    made->refImage = object->AddComponent<Image>();
    return made;
  }
  // Reading x is enough because Run checks on each frame that the three axes agree.
  float Scale() const { return picture->transform().localScale().x; }
  struct Frame {
    double time;
    float scale;
    bool animating;
  };
  // Steps until the given game time, recording every frame.
  std::vector<Frame> Run(double until) {
    std::vector<Frame> trace;
    // `until` is absolute engine time, so callers add the current time for a relative wait. The
    // small tolerance keeps rounding in the summed frame times from adding an extra frame.
    while (engine.time().time < until - 1e-6) {
      engine.Step(kFrame);
      trace.push_back({engine.time().time, Scale(), picture->isAnimating});
      const Vector3 s = picture->transform().localScale();
      EXPECT_TRUE(s.x == s.y && s.y == s.z) << "all three axes scale together";
    }
    return trace;
  }
  // The range is 3.0 - 0.8 = 2.2 and 0.2 s is 12 frames, which gives about 0.183 per frame.
  static constexpr float kStep = 2.2f * kFrame / 0.2f;  // scale change per frame of a 0.2 s animation

  Engine engine{EngineOptions{.echoLog = false}};
  Image* image = nullptr;
  RefrenceImage* picture = nullptr;
};

TEST_F(RefrenceImageTest, IntroGrowsHoldsAndSettlesAtRest) {
  EXPECT_TRUE(picture->rectTransform);
  EXPECT_TRUE(picture->isAnimating) << "from the moment it is shown";
  // Updated at the end of each pass, also in the gaps where no exact value is checked, so the
  // first frame checked after a gap still compares with its direct predecessor.
  float previous = Scale();
  // The edges of each phase may fall a frame either way; inside them the values are exact.
  for (const Frame& f : Run(2.0)) {
    SCOPED_TRACE(testing::Message() << "t=" << f.time);
    if (f.time < 0.5 - 1e-4) {
      EXPECT_EQ(f.scale, 1.0f) << "authored scale kept for the first half second";
    } else if (f.time < 0.68) {
      // Growth starts from 0.8, not from the authored 1.0. The first growing frame is therefore
      // expected at 0.8 + 0.183 = 0.983, and the later ones a step above the frame before.
      EXPECT_NEAR(f.scale, previous == 1.0f ? 0.8f + kStep : previous + kStep, 1e-3f) << "growing";
    } else if (f.time >= 0.7 && f.time < 1.48) {
      EXPECT_EQ(f.scale, 3.0f) << "held enlarged";
    } else if (f.time >= 1.52 && f.time < 1.68) {
      EXPECT_NEAR(f.scale, previous - kStep, 1e-3f) << "shrinking";
    } else if (f.time > 1.75) {
      EXPECT_EQ(f.scale, 0.8f) << "at rest";
      EXPECT_FALSE(f.animating);
    }
    // Also covers the frames around 0.7, 1.5 and 1.7 s that the branches above skip: their exact
    // value may vary, but the scale must not overshoot either end.
    if (f.time >= 0.5 - 1e-4 && f.time <= 1.75) {
      EXPECT_GE(f.scale, 0.8f - 1e-5f);
      EXPECT_LE(f.scale, 3.0f + 1e-5f);
    }
    if (f.time < 1.68) {
      EXPECT_TRUE(f.animating);
    }
    previous = f.scale;
  }
  EXPECT_FALSE(picture->isBig) << "the intro ends at rest";
}

TEST_F(RefrenceImageTest, TapsDuringTheIntroAreIgnored) {
  RefrenceImage* plain = MakePicture();  // shown at the same moment, never tapped
  std::vector<std::pair<float, float>> scales;
  // The untapped picture sets the length of the loop. If taps restarted or prolonged the intro,
  // the tapped one would still be animating afterwards.
  while (plain->isAnimating) {
    picture->OnImagePressed();
    engine.Step(kFrame);
    scales.emplace_back(Scale(), plain->transform().localScale().x);
  }
  EXPECT_FALSE(picture->isBig);
  EXPECT_FALSE(picture->isAnimating);
  // Exact equality holds because both pictures are stepped by the same engine over the same
  // frames.
  for (size_t i = 0; i < scales.size(); ++i) EXPECT_EQ(scales[i].first, scales[i].second) << "frame " << i;
}

TEST_F(RefrenceImageTest, TwoTapsEnlargeThenRestoreEachInAFifthOfASecond) {
  Run(2.0);
  ASSERT_FALSE(picture->isAnimating);

  struct Tap {
    bool big;
    float goal;
  };
  // The order matters, as the second tap starts from the scale the first one left: 0.8 to 3.0,
  // then 3.0 to 0.8, both passing 1.9 halfway.
  for (const Tap tap : {Tap{true, 3.0f}, Tap{false, 0.8f}}) {
    const float from = Scale();
    picture->OnImagePressed();
    // The flag changes at the press itself, before the scale has moved.
    EXPECT_EQ(picture->isBig, tap.big);
    EXPECT_TRUE(picture->isAnimating);
    Run(engine.time().time + 0.1);
    EXPECT_NEAR(Scale(), (from + tap.goal) / 2, kStep) << "halfway at 0.1 s";
    picture->OnImagePressed();
    EXPECT_EQ(picture->isBig, tap.big) << "a tap while animating does nothing";
    // 0.1 + 0.12 s is just past the 0.2 s animation. Had the second tap restarted it, the goal
    // would not be reached yet.
    Run(engine.time().time + 0.12);
    EXPECT_FLOAT_EQ(Scale(), tap.goal);
    EXPECT_FALSE(picture->isAnimating);
  }
}

TEST_F(RefrenceImageTest, ShowingItAgainReplaysTheIntro) {
  Run(2.0);
  picture->OnImagePressed();
  // Three frames into enlarging, so the picture is hidden while it is both animating and marked
  // big.
  Run(engine.time().time + 0.05);
  picture->gameObject().SetActive(false);  // cuts the tap's animation short
  picture->gameObject().SetActive(true);
  EXPECT_TRUE(picture->isAnimating);
  // The intro's times count from this moment: 1.0 s later falls in the enlarged hold, and 1.8 s is
  // after the shrink has ended.
  const double shown = engine.time().time;
  Run(shown + 1.0);
  EXPECT_EQ(Scale(), 3.0f) << "enlarged in the middle of the intro";
  Run(shown + 1.8);
  EXPECT_FLOAT_EQ(Scale(), 0.8f);
  EXPECT_FALSE(picture->isAnimating) << "taps work again";
}

TEST_F(RefrenceImageTest, SetImageValueShowsTheSprite) {
  const SpriteRef sprite = std::make_shared<const Sprite>(Sprite{"order.heart"});
  picture->SetImageValue(sprite);
  // Compares shared pointers, so the image must hold this very sprite and not an equal copy.
  EXPECT_EQ(image->sprite, sprite);
}

}  // namespace
}  // namespace lb
