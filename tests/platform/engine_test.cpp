// The engine's object model as the game relies on it: the lifecycle order of components,
// builds, activation, deferred destruction, templates, scenes and singletons, the frame
// clock and delayed invocations.

#include "platform/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/tween.h"

namespace lb {
namespace {

// One 60 Hz frame. The fixed step is 0.02 s, so frame 1 (t = 0.0167) has no FixedUpdate and frame
// 2 (t = 0.0333) has one. Many expected hook lists below depend on which frame they fall in, so
// adding or removing a Step can move a FixedUpdate into or out of them.
constexpr float kFrame = 1.0f / 60.0f;
using Calls = std::vector<std::string>;

// Writes "label:Hook" for every lifecycle call it receives.
class Recorder : public Component {
 public:
  // Needed by template and scene builders, which add the component first and fill in its fields
  // afterwards. That works as long as a build is open, because Awake then waits until the fields
  // are set.
  Recorder() = default;
  // Outside a build AddComponent runs Awake before it returns, so the list and label have to
  // arrive through the constructor or the first two hooks would go unrecorded.
  Recorder(Calls* calls, std::string label) : calls(calls), label(std::move(label)) {}

  // Not owned, and must outlive the component, since OnDestroy still writes through it. While it
  // is null, Note drops the call silently.
  Calls* calls = nullptr;
  std::string label = "R";
  // Stays -1 until Awake runs, which tells "never woke" apart from "woke and saw the default value
  // 0".
  int awakeSawValue = -1;
  int value = 0;  // a field a builder sets after AddComponent

  void Note(const std::string& hook) {
    if (calls) calls->push_back(label + ":" + hook);
  }
  // Ping and Pong are public so tests can hand their member pointers to Invoke, IsInvoking and
  // CancelInvoke, where the pointer says which invocation is meant.
  void Ping() { Note("Ping"); }
  void Pong() { Note("Pong"); }

 private:
  void Awake() override {
    // Copies the field at the moment of waking, so a test can tell whether an assignment made
    // after AddComponent came before or after Awake.
    awakeSawValue = value;
    Note("Awake");
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

// Counts fixed steps and updates without recording names.
class Counter : public Component {
 public:
  int fixedSteps = 0;
  int updates = 0;
  float fixedDeltaSeen = 0;

 private:
  void FixedUpdate() override {
    ++fixedSteps;
    // Has to be read here: inside FixedUpdate deltaTime reports the fixed step, while after Step
    // returns it holds the delta of the frame.
    fixedDeltaSeen = engine().time().deltaTime;
  }
  void Update() override { ++updates; }
};

// Hands over the hooks recorded so far and leaves the list empty, so each expectation covers just
// what happened since the previous Take. Calling it without using the result discards setup noise.
Calls Take(Calls& calls) {
  Calls taken;
  taken.swap(calls);
  return taken;
}

// googletest constructs the fixture anew for each test, so every test starts with an empty engine
// at time zero and its frame numbers count from 1.
class EngineTest : public testing::Test {
 protected:
  Recorder* AddRecorder(GameObject* object, std::string label) {
    return object->AddComponent<Recorder>(&calls, std::move(label));
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(kFrame);
  }

  Calls calls;  // declared first: components still write to it while the engine goes away
  Engine engine{EngineOptions{.echoLog = false}};
};

// ---------------------------------------------------------------------------------------
// Lifecycle order

TEST_F(EngineTest, HooksFollowTheLifecycleAcrossFrames) {
  GameObject* object = engine.CreateObject("Box");
  Recorder* r = AddRecorder(object, "R");  // outside a build: awake and enabled at once
  EXPECT_EQ(Take(calls), (Calls{"R:Awake", "R:OnEnable"}));

  engine.Step(kFrame);  // t = 1/60: no fixed step fits yet
  EXPECT_EQ(Take(calls), (Calls{"R:Start", "R:Update", "R:LateUpdate"}));
  engine.Step(kFrame);  // t = 2/60: the first fixed step at 0.02
  EXPECT_EQ(Take(calls), (Calls{"R:FixedUpdate", "R:Update", "R:LateUpdate"}));

  // Activation changes outside a frame send their hooks before SetActive returns; no Step is
  // needed to see them.
  object->SetActive(false);
  EXPECT_EQ(Take(calls), (Calls{"R:OnDisable"}));
  // Frame 3 reaches t = 0.05, so the fixed step at 0.04 is due, yet an inactive object receives
  // neither that nor Update.
  engine.Step(kFrame);
  EXPECT_TRUE(Take(calls).empty());
  object->SetActive(true);  // no second Awake or Start
  EXPECT_EQ(Take(calls), (Calls{"R:OnEnable"}));

  // Disabling one component gives the same hook pair as deactivating its object, again without a
  // second Awake.
  r->SetEnabled(false);
  EXPECT_EQ(Take(calls), (Calls{"R:OnDisable"}));
  r->SetEnabled(true);
  EXPECT_EQ(Take(calls), (Calls{"R:OnEnable"}));

  engine.Destroy(object);  // outside a frame: carried out at the end of the next one
  EXPECT_TRUE(Take(calls).empty());
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls), (Calls{"R:OnDisable", "R:OnDestroy"}));
  EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(EngineTest, ComponentAddedOutsideABuildWakesAtOnceAndStartsNextFrame) {
  GameObject* object = engine.CreateObject("Box");
  AddRecorder(object, "A");
  // A component that adds another in its Update: the newcomer wakes at once, starts at
  // the next frame's start and gets its first Update then.
  class Spawner : public Component {
   public:
    std::function<void()> onUpdate;

   private:
    void Update() override {
      // The exchange empties the member before the function runs, so the spawn happens in one
      // Update and later frames skip it. The function being run is a temporary and stays valid for
      // the whole call.
      if (onUpdate) std::exchange(onUpdate, nullptr)();
    }
  };
  Spawner* spawner = object->AddComponent<Spawner>();
  spawner->onUpdate = [&] {
    calls.push_back("spawn");
    AddRecorder(object, "B");
    calls.push_back("added");
  };
  // Drops A:Awake and A:OnEnable, which were recorded when A was added.
  Take(calls);
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls),
            (Calls{"A:Start", "A:Update", "spawn", "B:Awake", "B:OnEnable", "added", "A:LateUpdate"}));
  // Frame 2 contains the first fixed step. B:Start comes before it, so a component has started by
  // the time it gets any FixedUpdate.
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls), (Calls{"B:Start", "A:FixedUpdate", "B:FixedUpdate", "A:Update", "B:Update", "A:LateUpdate",
                                "B:LateUpdate"}));
}

TEST_F(EngineTest, FrameRunsUpdateRoutinesInvocationsTweensLateUpdateThenEndOfFrame) {
  class Sequencer : public Component {
   public:
    Calls* calls = nullptr;
    void Tick() { calls->push_back("invoke"); }

   private:
    // Static with the list passed by value: the coroutine keeps its own copy of the pointer in its
    // frame, which lives on after Start has returned.
    static Routine EveryFrame(Calls* calls) {
      for (;;) {
        co_await NextFrame();
        calls->push_back("routine");
      }
    }
    static Routine EveryEndOfFrame(Calls* calls) {
      for (;;) {
        co_await EndOfFrame();
        calls->push_back("endOfFrame");
      }
    }
    void Start() override {
      StartRoutine(EveryFrame(calls));
      StartRoutine(EveryEndOfFrame(calls));
      // The 0.001 s period is far shorter than a frame, yet the expected list holds a single
      // "invoke": a repeating call runs at most once per frame here and does not catch up.
      InvokeRepeating(&Sequencer::Tick, 0.0f, 0.001f);
      engine().tweens().Value(*this, 0, 1, 100, [c = calls](float) { c->push_back("tween"); });
    }
    void FixedUpdate() override { calls->push_back("fixed"); }
    void Update() override { calls->push_back("update"); }
    void LateUpdate() override { calls->push_back("late"); }
  };
  Sequencer* s = engine.CreateObject("Sequencer")->AddComponent<Sequencer>();
  // Assigned after AddComponent has already woken the component. This is early enough because
  // Sequencer first uses the pointer in Start, which waits for the first Step.
  s->calls = &calls;
  engine.onRender = [&] { calls.push_back("render"); };
  // The first frame runs Start, which sets up the routines, the invocation and the tween. Its
  // record is dropped; the second frame has all of them running and also contains a fixed step, so
  // every stage shows up once.
  engine.Step(kFrame);
  Take(calls);
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls),
            (Calls{"fixed", "update", "routine", "invoke", "tween", "late", "render", "endOfFrame"}));
}

// One row of the fixed step table. The length of stepsPerFrame also sets how many frames are run.
struct FixedStepCase {
  const char* name;
  float frameTime;
  float timeScale;
  std::vector<int> stepsPerFrame;
};
// googletest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const FixedStepCase& c, std::ostream* os) { *os << c.name; }

class FixedStepTest : public testing::TestWithParam<FixedStepCase> {};

TEST_P(FixedStepTest, FixedStepsFitTheGameTimeReached) {
  const FixedStepCase& c = GetParam();
  Engine engine{EngineOptions{.echoLog = false}};
  engine.time().timeScale = c.timeScale;
  Counter* counter = engine.CreateObject("Counter")->AddComponent<Counter>();
  std::vector<int> seen;
  for (size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
    // The counter is cumulative, so the steps of one frame are the difference between its values
    // after and before Step.
    const int before = counter->fixedSteps;
    engine.Step(c.frameTime);
    seen.push_back(counter->fixedSteps - before);
  }
  EXPECT_EQ(seen, c.stepsPerFrame);
  // The paused case never reaches a fixed step, so fixedDeltaSeen would still be 0 and the
  // comparison with 0.02 would fail.
  if (counter->fixedSteps > 0) {
    EXPECT_FLOAT_EQ(counter->fixedDeltaSeen, 0.02f) << "deltaTime inside FixedUpdate is the fixed step";
  }
  // Update runs once per frame whatever the time scale, including the paused case where game time
  // stands still.
  EXPECT_EQ(counter->updates, static_cast<int>(c.stepsPerFrame.size()));
}

// Each entry is the number of multiples of 0.02 s newly reached by game time. At 30 Hz the times
// 0.033, 0.067 and 0.1 reach 1, 3 and 5 steps in total, giving 1, 2, 2. In the hitch case the
// capped frames reach 0.333, 0.667 and 1.0 s, so the totals are 16, 33 and 50, giving 16, 17, 17.
INSTANTIATE_TEST_SUITE_P(
    Frames, FixedStepTest,
    testing::Values(
        // 1/60 s frames: five steps in six frames, never two in one frame.
        FixedStepCase{"sixtyHz", 1.0f / 60, 1, {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
        FixedStepCase{"thirtyHz", 1.0f / 30, 1, {1, 2, 2, 1, 2, 2, 1, 2, 2}},
        FixedStepCase{"halfSpeed", 1.0f / 60, 0.5f, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
        FixedStepCase{"paused", 1.0f / 60, 0, {0, 0, 0, 0}},
        // A hitch is capped at maximumDeltaTime (1/3 s): 16 steps, then the rest carries.
        FixedStepCase{"hitch", 1.0f, 1, {16, 17, 17}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Builds and activation

TEST_F(EngineTest, BuildScopeWakesComponentsWhenTheOutermostBuildEnds) {
  // Declared outside the scopes so that both recorders can be inspected once the builds have
  // closed.
  Recorder* a = nullptr;
  Recorder* b = nullptr;
  {
    Engine::BuildScope outer(engine);
    GameObject* first = engine.CreateObject("First");
    a = AddRecorder(first, "A");
    {
      // Builds nest. Closing this one leaves the outer build open, so B has to wait although its
      // own scope has ended.
      Engine::BuildScope inner(engine);
      b = AddRecorder(engine.CreateObject("Second", &first->transform()), "B");
      b->value = 2;
    }
    EXPECT_TRUE(calls.empty()) << "the inner build closing must not wake anything";
    a->value = 1;  // set after AddComponent, before the build ends
    EXPECT_TRUE(engine.IsBuilding());
  }
  EXPECT_FALSE(engine.IsBuilding());
  // Waking follows the order in which the components were added, and each one gets Awake and
  // OnEnable together before the next one wakes.
  EXPECT_EQ(Take(calls), (Calls{"A:Awake", "A:OnEnable", "B:Awake", "B:OnEnable"}));
  EXPECT_EQ(a->awakeSawValue, 1);
  EXPECT_EQ(b->awakeSawValue, 2);
}

TEST_F(EngineTest, AwakeThatInstantiatesWakesTheCloneAtOnceAndTheRestOfTheBuildAfter) {
  class Spawner : public Component {
   public:
    PrefabRef prefab;
    Calls* calls = nullptr;

   private:
    // Runs while the outer build is waking its components. Instantiate wakes the clone before it
    // returns, so the lamp's hooks land between the two entries written here, ahead of "After".
    void Awake() override {
      calls->push_back("Spawner:Awake");
      engine().Instantiate(prefab);
      calls->push_back("Spawner:spawned");
    }
  };
  const PrefabRef lamp = MakePrefab("Lamp", [this](GameObject& root) {
    // Uses the default constructor and sets the fields afterwards. Lamp:Awake is recorded all the
    // same, because the template's build holds back waking until the builder has returned.
    Recorder* r = root.AddComponent<Recorder>();
    r->calls = &calls;
    r->label = "Lamp";
  });
  {
    // Without this scope Awake would run inside AddComponent, before prefab and calls are
    // assigned, and would write through a null pointer.
    Engine::BuildScope scope(engine);
    Spawner* spawner = engine.CreateObject("Spawner")->AddComponent<Spawner>();
    spawner->prefab = lamp;
    spawner->calls = &calls;
    AddRecorder(engine.CreateObject("After"), "After");
  }
  EXPECT_EQ(Take(calls), (Calls{"Spawner:Awake", "Lamp:Awake", "Lamp:OnEnable", "Spawner:spawned", "After:Awake",
                                "After:OnEnable"}));
}

TEST_F(EngineTest, ComponentsOfAnInactiveObjectWakeWhenItIsFirstActivated) {
  GameObject* parent = engine.CreateObject("Parent");
  parent->SetActive(false);
  // The child's own active flag is on, but it sits under an inactive parent, so components added
  // to it do not wake either.
  GameObject* child = engine.CreateObject("Child", &parent->transform());
  Recorder* onParent = AddRecorder(parent, "P");
  AddRecorder(child, "C");
  Recorder* disabled = AddRecorder(child, "D");
  // Disabling a component that has not woken yet records nothing; it just settles that a later
  // activation will send Awake without OnEnable.
  disabled->SetEnabled(false);
  engine.Step(kFrame);
  EXPECT_TRUE(Take(calls).empty());
  EXPECT_FALSE(onParent->isActiveAndEnabled());

  parent->SetActive(true);
  // A disabled component wakes (Awake) but is not enabled.
  EXPECT_EQ(Take(calls), (Calls{"P:Awake", "P:OnEnable", "C:Awake", "C:OnEnable", "D:Awake"}));
  // D is missing from the whole list: a disabled component gets neither Start nor any per-frame
  // hook, even though it has woken.
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls), (Calls{"P:Start", "C:Start", "P:FixedUpdate", "C:FixedUpdate", "P:Update", "C:Update",
                                "P:LateUpdate", "C:LateUpdate"}));

  disabled->SetEnabled(true);
  EXPECT_EQ(Take(calls), (Calls{"D:OnEnable"}));
  // Start was held back while D was disabled. It comes at the beginning of the first frame after
  // enabling, ahead of the fixed step and of the other components' hooks.
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls).front(), "D:Start");
}

TEST_F(EngineTest, ActivatingInsideABuildStillWakesComponentsAddedBeforeIt) {
  GameObject* object = engine.CreateObject("Sleeper");
  object->SetActive(false);
  AddRecorder(object, "S");
  {
    Engine::BuildScope scope(engine);
    // S was added while no build was open and its object was inactive, so it missed waking at that
    // time. The activation makes it due, and the wake-up then happens by the time the scope
    // closes.
    object->SetActive(true);
  }
  EXPECT_EQ(Take(calls), (Calls{"S:Awake", "S:OnEnable"}));
}

TEST_F(EngineTest, ActiveInHierarchyNeedsEveryAncestorActive) {
  GameObject* root = engine.CreateObject("Root");
  GameObject* mid = engine.CreateObject("Mid", &root->transform());
  GameObject* leaf = engine.CreateObject("Leaf", &mid->transform());
  AddRecorder(leaf, "L");
  Take(calls);

  // Own active flags for the three levels and the resulting state of the leaf.
  struct Case {
    bool root, mid, leaf, expected;
  };
  const Case cases[] = {
      {true, true, true, true},   {false, true, true, false}, {true, false, true, false},
      {true, true, false, false}, {false, false, true, false}, {true, true, true, true},
  };
  // The rows are applied one after another to the same tree, so each starts from the flags the
  // previous row left. The last row turns everything on again, which the steps after the loop rely
  // on.
  for (const Case& c : cases) {
    root->SetActive(c.root);
    mid->SetActive(c.mid);
    leaf->SetActive(c.leaf);
    EXPECT_EQ(leaf->activeInHierarchy(), c.expected) << c.root << c.mid << c.leaf;
    // activeSelf reports the object's own flag and ignores its ancestors: in the row with the
    // inactive root it is still true.
    EXPECT_EQ(leaf->activeSelf(), c.leaf);
  }
  // Deactivating an ancestor of an already inactive object sends no second OnDisable.
  Take(calls);
  leaf->SetActive(false);
  root->SetActive(false);
  // Turning the root back on does not enable the leaf, whose own flag is still off, so no OnEnable
  // follows.
  root->SetActive(true);
  EXPECT_EQ(Take(calls), (Calls{"L:OnDisable"}));
  // Moving an active object under an inactive parent disables it.
  leaf->SetActive(true);
  Take(calls);
  GameObject* hidden = engine.CreateObject("Hidden");
  hidden->SetActive(false);
  leaf->transform().SetParent(&hidden->transform());
  EXPECT_EQ(Take(calls), (Calls{"L:OnDisable"}));
  // The leaf's own flag was on the whole time, so leaving the inactive parent is enough to enable
  // it again.
  leaf->transform().SetParent(nullptr);
  EXPECT_EQ(Take(calls), (Calls{"L:OnEnable"}));
}

TEST_F(EngineTest, TagsLayersAndFind) {
  GameObject* root = engine.CreateObject("Root");
  GameObject* panel = engine.CreateObject("Panel", &root->transform());
  GameObject* button = engine.CreateObject("Button", &panel->transform());
  button->SetTag("Player");
  button->SetLayer(5);
  EXPECT_TRUE(button->CompareTag("Player"));
  EXPECT_FALSE(panel->CompareTag("Player"));
  EXPECT_EQ(panel->tag(), "Untagged");
  EXPECT_EQ(button->layer(), 5);
  EXPECT_EQ(button->Path(), "Root/Panel/Button");

  EXPECT_EQ(engine.Find("Button"), button);
  // A path without a leading slash may begin at any depth; Panel is not a root here.
  EXPECT_EQ(engine.Find("Panel/Button"), button);
  EXPECT_EQ(engine.Find("/Root/Panel/Button"), button);
  EXPECT_EQ(engine.Find("/Panel/Button"), nullptr) << "a leading slash starts at a root";
  EXPECT_EQ(engine.Find("Nothing"), nullptr);
  // Button's own flag is untouched. It drops out of Find because its parent is now inactive.
  panel->SetActive(false);
  EXPECT_EQ(engine.Find("Button"), nullptr) << "Find sees only active objects";
  EXPECT_EQ(engine.FindIncludingInactive("Button"), button);
}

// ---------------------------------------------------------------------------------------
// Destruction

TEST_F(EngineTest, DestroyIsDeferredButRefsEmptyAtOnce) {
  // Destroys its victim from its Update; it updates before the victims do.
  class Killer : public Component {
   public:
    GameObject* victim = nullptr;
    bool refsEmptyRightAfter = false;
    bool stillFound = true;

   private:
    void Update() override {
      if (!victim) return;
      // Taken before the Destroy call so that the line after it can show a live reference turning
      // empty while the object's memory still exists.
      Ref<GameObject> ref(victim);
      // Clears the raw pointer in the same step. The victim is freed at the end of this frame, so
      // a later Update must not use it again.
      engine().Destroy(std::exchange(victim, nullptr));
      refsEmptyRightAfter = !ref;
      stillFound = engine().Find("Child") != nullptr;
    }
  };
  // Created first on purpose: updates run in creation order, so the victims have not yet had their
  // Update when Destroy is called.
  Killer* killer = engine.CreateObject("Killer")->AddComponent<Killer>();
  GameObject* parent = engine.CreateObject("Parent");
  GameObject* child = engine.CreateObject("Child", &parent->transform());
  AddRecorder(parent, "P");
  Recorder* c = AddRecorder(child, "C");
  Ref<GameObject> parentRef(parent);
  Ref<Recorder> childRef(c);
  Ref<Transform> childTransform(child->transform());
  // Lets everything start in frame 1, so that the frame with the Destroy call contains neither
  // Start nor wake-up hooks, but does contain a fixed step.
  engine.Step(kFrame);
  Take(calls);
  killer->victim = parent;
  engine.Step(kFrame);
  EXPECT_TRUE(killer->refsEmptyRightAfter);
  EXPECT_FALSE(killer->stillFound) << "a destroyed object is not found any more";
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef) << "children go with their parent";
  EXPECT_FALSE(childTransform);
  // The fixed step ran before the Killer's Update; after the Destroy call neither P nor C
  // gets another hook until it is freed.
  EXPECT_EQ(Take(calls), (Calls{"P:FixedUpdate", "C:FixedUpdate", "P:OnDisable", "P:OnDestroy", "C:OnDisable",
                                "C:OnDestroy"}));
  // The Killer's object is the one left, both in the total and among the roots.
  EXPECT_EQ(engine.ObjectCount(), 1u);
  EXPECT_EQ(engine.RootObjects().size(), 1u);
}

TEST_F(EngineTest, DestroyingAComponentLeavesItsObject) {
  GameObject* object = engine.CreateObject("Box");
  Recorder* a = AddRecorder(object, "A");
  AddRecorder(object, "B");
  Take(calls);
  engine.Destroy(a);
  // Lookups skip the destroyed component from the moment of the call, although A stays in memory
  // until the end of the next frame.
  EXPECT_EQ(object->GetComponent<Recorder>()->label, "B");
  engine.Step(kFrame);
  // A gets no Start because it was destroyed before its first frame, but it still gets OnDisable
  // because it had been enabled when it was added.
  EXPECT_EQ(Take(calls), (Calls{"B:Start", "B:Update", "B:LateUpdate", "A:OnDisable", "A:OnDestroy"}));
  EXPECT_EQ(object->Components().size(), 1u);
  EXPECT_TRUE(object->IsAlive());
}

TEST_F(EngineTest, DestroyWithADelayWaitsForGameTime) {
  GameObject* object = engine.CreateObject("Coin");
  AddRecorder(object, "C");
  Ref<GameObject> ref(object);
  // The delay counts game time: 29 frames reach 0.483 s, and the 30th reaches 0.5 s.
  engine.Destroy(object, 0.5f);
  Frames(29);
  EXPECT_TRUE(ref);
  Take(calls);
  engine.Step(kFrame);  // 30 frames of 1/60 s: destroyed as the frame begins, freed at its end
  EXPECT_FALSE(ref);
  // A fixed step is due at 0.5 s in this same frame, but the object is destroyed before it, so
  // neither FixedUpdate nor Update appears.
  EXPECT_EQ(Take(calls), (Calls{"C:OnDisable", "C:OnDestroy"}));
}

TEST_F(EngineTest, DestroyedObjectsInvocationsAreCancelled) {
  GameObject* object = engine.CreateObject("Box");
  Recorder* r = AddRecorder(object, "R");
  // Both calls are timed to fall due in the very next frame, the one that frees the object: Ping
  // has no delay and Pong waits exactly one frame.
  r->InvokeRepeating(&Recorder::Ping, 0.0f, 0.1f);
  r->Invoke(&Recorder::Pong, 1.0f / 60);
  engine.Destroy(object);
  // Reading r is still allowed here, since the component is freed at the end of the next frame.
  // After the Step below it must not be touched.
  EXPECT_FALSE(r->IsInvoking(&Recorder::Ping));
  Take(calls);
  engine.Step(kFrame);
  // Neither call runs in the frame that frees the object, nor later.
  EXPECT_EQ(Take(calls), (Calls{"R:OnDisable", "R:OnDestroy"}));
  Frames(10);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EngineTest, OnDestroyCanDestroyOtherObjects) {
  class Chain : public Component {
   public:
    Calls* calls = nullptr;
    GameObject* next = nullptr;

   private:
    // The object's name is still readable in OnDestroy. A Destroy issued from here is carried out
    // in the same end-of-frame pass, which is why a single Step frees the whole chain.
    void OnDestroy() override {
      calls->push_back(gameObject().name());
      if (next) engine().Destroy(next);
    }
  };
  GameObject* a = engine.CreateObject("A");
  GameObject* b = engine.CreateObject("B");
  GameObject* c = engine.CreateObject("C");
  Chain* chainA = a->AddComponent<Chain>();
  Chain* chainB = b->AddComponent<Chain>();
  // The last link keeps next as null, which ends the chain.
  c->AddComponent<Chain>()->calls = &calls;
  chainA->calls = chainB->calls = &calls;
  chainA->next = b;
  chainB->next = c;
  engine.Destroy(a);
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls), (Calls{"A", "B", "C"}));
  EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(EngineTest, WhatADestroyedObjectTakesWithItStaysDead) {
  GameObject* parent = engine.CreateObject("Parent");
  GameObject* child = engine.CreateObject("Child", &parent->transform());
  AddRecorder(child, "C");
  Take(calls);
  // Called outside a frame, so parent and child are marked as destroyed now but stay in memory
  // until the end of the next Step. The child pointer remains usable until then.
  engine.Destroy(parent);
  // Moved out from under the parent before the frame ends: it was destroyed with it.
  child->transform().SetParent(nullptr);
  EXPECT_EQ(engine.Find("Child"), nullptr);
  // A component added to an object that is going never wakes.
  Recorder* late = AddRecorder(child, "Late");
  // AddComponent still returns a usable pointer on a dying object, but the new component counts as
  // dead from the start.
  EXPECT_FALSE(late->IsAlive());
  EXPECT_EQ(child->GetComponent<Recorder>(), nullptr);
  engine.Step(kFrame);
  // Late leaves no trace at all: a component that never woke gets neither OnDisable nor OnDestroy.
  EXPECT_EQ(Take(calls), (Calls{"C:OnDisable", "C:OnDestroy"}));
  EXPECT_EQ(engine.ObjectCount(), 0u);
  EXPECT_TRUE(engine.RootObjects().empty());
}

TEST_F(EngineTest, EngineTeardownRunsOnDestroyEvenForPendingDestroys) {
  // Lives outside the engine's scope because components write their last hooks into it while the
  // engine is being destroyed.
  Calls seen;
  {
    Engine local{EngineOptions{.echoLog = false}};
    local.CreateObject("Kept")->AddComponent<Recorder>(&seen, "K");
    // No Step follows, so this destroy is still pending when the engine goes away. The chained
    // calls lead from the new component back to the object that owns it.
    local.Destroy(&local.CreateObject("Pending")->AddComponent<Recorder>(&seen, "P")->gameObject());
  }
  // Counts instead of comparing the full list: each OnDestroy must come exactly once, neither
  // skipped nor repeated, and the order among the objects is left open.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "K:OnDestroy"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "P:OnDestroy"), 1);
}

// ---------------------------------------------------------------------------------------
// Templates

PrefabRef MakeLamp(Calls* calls) {
  // The lambda runs again for every instance built and keeps the raw pointer, so the list must
  // outlive all engines that use the template.
  return MakePrefab("Lamp", [calls](GameObject& root) {
    root.transform().SetLocalPosition({1, 2, 3});
    root.transform().SetLocalEulerAngles({0, 90, 0});
    root.transform().SetLocalScale({2, 2, 2});
    Recorder* r = root.AddComponent<Recorder>();
    r->calls = calls;
    r->label = "Lamp";
    r->value = 5;  // set after AddComponent: Awake must see it
    // The builder receives just the root, so it reaches the engine through it. The bulb is made a
    // child of the root and therefore moves, wakes and dies with it.
    GameObject* bulb = root.engine().CreateObject("Bulb", &root.transform());
    bulb->transform().SetLocalPosition({0, 1, 0});
  });
}

TEST_F(EngineTest, InstantiateUnderAParentKeepsTheTemplatesLocalPlacement) {
  GameObject* shelf = engine.CreateObject("Shelf");
  shelf->transform().SetPosition({10, 0, 0});
  shelf->transform().SetEulerAngles({0, 0, 90});
  GameObject* lamp = engine.Instantiate(MakeLamp(&calls), &shelf->transform());
  // Stops the test on null, because the lines below dereference the result.
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->transform().parent(), &shelf->transform());
  const Vector3 local = lamp->transform().localPosition();
  EXPECT_NEAR(local.x, 1, 1e-5f);
  EXPECT_NEAR(local.y, 2, 1e-5f);
  EXPECT_NEAR(local.z, 3, 1e-5f);
  // The world position follows the parent: (1,2,3) turned 90 degrees about z is (-2,1,3).
  const Vector3 world = lamp->transform().position();
  // Adding the shelf's position (10,0,0) to the turned offset (-2,1,3) gives (8,1,3).
  EXPECT_NEAR(world.x, 8, 1e-5f);
  EXPECT_NEAR(world.y, 1, 1e-5f);
  EXPECT_NEAR(world.z, 3, 1e-5f);
  EXPECT_NE(lamp->transform().Find("Bulb"), nullptr);
  EXPECT_EQ(lamp->GetComponent<Recorder>()->awakeSawValue, 5);
  EXPECT_EQ(Take(calls), (Calls{"Lamp:Awake", "Lamp:OnEnable"}));
}

TEST_F(EngineTest, InstantiateAtAPlacementSetsTheWorldPlacement) {
  GameObject* shelf = engine.CreateObject("Shelf");
  shelf->transform().SetPosition({10, 0, 0});
  // The given position and rotation are in world space and replace the template's own, even though
  // a parent is passed as well.
  GameObject* lamp = engine.Instantiate(MakeLamp(&calls), Vector3(0, 5, 0), Euler(0, 0, 0), &shelf->transform());
  const Vector3 world = lamp->transform().position();
  EXPECT_NEAR(world.x, 0, 1e-5f);
  EXPECT_NEAR(world.y, 5, 1e-5f);
  // The shelf stands at x = 10 without rotation, so a world x of 0 needs a local x of 0 - 10 =
  // -10.
  EXPECT_NEAR(lamp->transform().localPosition().x, -10, 1e-5f);
  // The identity quaternion is written with w first. A dot product of 1 means equal orientation;
  // had the template's 90 degree turn survived, the result would be about 0.71.
  EXPECT_NEAR(glm::dot(lamp->transform().rotation(), Quaternion(1, 0, 0, 0)), 1, 1e-5f);
}

TEST_F(EngineTest, CloningALiveObjectRebuildsItsTemplate) {
  PrefabRef lampPrefab = MakeLamp(&calls);
  GameObject* original = engine.Instantiate(lampPrefab);
  // These edits separate what a clone takes from the live object (placement, scale, active flag)
  // from what the template builds anew (field values, children and their names).
  original->transform().SetLocalPosition({7, 8, 9});
  original->transform().SetLocalScale({3, 3, 3});
  original->transform().Find("Bulb")->gameObject().SetName("Renamed");
  original->GetComponent<Recorder>()->value = 99;  // state is not copied, the template is rebuilt
  original->SetActive(false);
  Take(calls);

  GameObject* clone = engine.Instantiate(*original);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->prefab(), lampPrefab);
  EXPECT_FALSE(clone->activeSelf());
  EXPECT_EQ(clone->transform().localPosition(), Vector3(7, 8, 9));
  EXPECT_EQ(clone->transform().localScale(), Vector3(3, 3, 3));
  EXPECT_NE(clone->transform().Find("Bulb"), nullptr) << "the template is built again";
  EXPECT_TRUE(calls.empty()) << "an inactive clone does not wake";
  clone->SetActive(true);
  EXPECT_EQ(Take(calls), (Calls{"Lamp:Awake", "Lamp:OnEnable"}));
  // The builder's 5 and not the original's 99, since the clone's recorder was built from the
  // template.
  EXPECT_EQ(clone->GetComponent<Recorder>()->awakeSawValue, 5);

  // Under a parent the clone keeps the original's local placement.
  GameObject* shelf = engine.CreateObject("Shelf");
  shelf->transform().SetPosition({0, 100, 0});
  // The original is still inactive, so this clone and the one made from it stay asleep and record
  // no hooks.
  GameObject* shelved = engine.Instantiate(*original, &shelf->transform());
  EXPECT_EQ(shelved->transform().localPosition(), Vector3(7, 8, 9));
  // Local y of 8 on a shelf at y = 100 gives 108.
  EXPECT_NEAR(shelved->transform().position().y, 108, 1e-4f);

  // Cloned without a parent, a child's clone is a root where the original stands.
  GameObject* loose = engine.Instantiate(*shelved);
  EXPECT_EQ(loose->transform().parent(), nullptr);
  EXPECT_NEAR(loose->transform().position().y, 108, 1e-4f);
  EXPECT_EQ(loose->name(), "Lamp(Clone)(Clone)");
}

// ---------------------------------------------------------------------------------------
// Scenes and singletons

class SceneTest : public EngineTest {
 protected:
  // Registers two small scenes whose builders run again on every load, so builds counts the loads
  // of each index.
  void SetUp() override {
    for (int index : {0, 1})
      engine.RegisterScene(index, index == 0 ? "Splash" : "Game", [this, index](Engine& e) {
        ++builds[index];
        // The recorder gets its list and label after AddComponent. Its Awake is still recorded,
        // because a scene's builder runs as a build and waking waits for its end.
        Recorder* r = e.CreateObject(index == 0 ? "SplashRoot" : "GameRoot")->AddComponent<Recorder>();
        r->calls = &calls;
        r->label = index == 0 ? "Splash" : "Game";
      });
  }
  int builds[2] = {0, 0};
};

TEST_F(SceneTest, LoadOutsideAFrameHappensAtOnce) {
  std::vector<int> loaded;
  engine.onSceneLoaded = [&](int index) { loaded.push_back(index); };
  engine.LoadScene(0);
  EXPECT_EQ(engine.activeSceneIndex(), 0);
  EXPECT_EQ(engine.activeSceneName(), "Splash");
  EXPECT_EQ(Take(calls), (Calls{"Splash:Awake", "Splash:OnEnable"}));
  engine.LoadScene(1);
  // The old scene is completely gone before the new one wakes: OnDestroy of the splash comes ahead
  // of the game's Awake.
  EXPECT_EQ(Take(calls), (Calls{"Splash:OnDisable", "Splash:OnDestroy", "Game:Awake", "Game:OnEnable"}));
  EXPECT_EQ(engine.Find("SplashRoot"), nullptr);
  EXPECT_NE(engine.Find("GameRoot"), nullptr);
  EXPECT_EQ(loaded, (std::vector<int>{0, 1}));
  EXPECT_EQ(engine.sceneLoadCount(), 2);
}

TEST_F(SceneTest, LoadInsideAFrameWaitsForItsEnd) {
  engine.LoadScene(0);
  class Loader : public Component {
   public:
    bool ask = false;
    bool oldSceneStillThere = false;

   private:
    void Update() override {
      // Reads and clears the flag together, so one request leads to one load although Update keeps
      // running.
      if (!std::exchange(ask, false)) return;
      engine().LoadScene(1);
      oldSceneStillThere = engine().Find("SplashRoot") != nullptr;
    }
  };
  GameObject* keeper = engine.CreateObject("Keeper");
  // The keeper must survive the load, as the test reads the loader's fields afterwards.
  engine.DontDestroyOnLoad(keeper);
  Loader* loader = keeper->AddComponent<Loader>();
  engine.Step(kFrame);
  Take(calls);
  loader->ask = true;
  engine.Step(kFrame);
  EXPECT_TRUE(loader->oldSceneStillThere);
  // The old scene finishes its whole frame, LateUpdate included. The new scene wakes at the end of
  // that frame but gets no Start until the next one.
  EXPECT_EQ(Take(calls), (Calls{"Splash:FixedUpdate", "Splash:Update", "Splash:LateUpdate", "Splash:OnDisable",
                                "Splash:OnDestroy", "Game:Awake", "Game:OnEnable"}));
  EXPECT_EQ(engine.activeSceneIndex(), 1);
}

TEST_F(SceneTest, AsyncLoadIsDoneOnALaterFrame) {
  engine.LoadScene(0);
  class AsyncLoader : public Component {
   public:
    // Shared ownership keeps the operation readable after the load it describes has finished.
    std::shared_ptr<AsyncOperation> operation;
    std::vector<std::pair<std::int64_t, bool>> seen;  // frame, isDone

   private:
    void Update() override {
      // The first Update makes the request and notes the state right after it; the later ones just
      // record one entry per frame.
      if (!operation) {
        operation = engine().LoadSceneAsync(1);
        seen.emplace_back(engine().time().frameCount, operation->isDone);
        return;
      }
      seen.emplace_back(engine().time().frameCount, operation->isDone);
    }
  };
  GameObject* keeper = engine.CreateObject("Keeper");
  engine.DontDestroyOnLoad(keeper);
  AsyncLoader* loader = keeper->AddComponent<AsyncLoader>();
  Frames(4);
  ASSERT_TRUE(loader->operation);
  EXPECT_TRUE(loader->operation->isDone);
  EXPECT_FLOAT_EQ(loader->operation->progress, 1);
  // Asked in frame 1; frame 2 still runs the old scene; the load is done by frame 3.
  EXPECT_EQ(loader->seen, (std::vector<std::pair<std::int64_t, bool>>{{1, false}, {2, false}, {3, true}, {4, true}}));
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(builds[1], 1);
}

TEST_F(SceneTest, ReloadRebuildsEveryComponentButTheSurvivors) {
  engine.LoadScene(1);
  GameObject* music = engine.CreateObject("Music");
  GameObject* note = engine.CreateObject("Note", &music->transform());
  AddRecorder(note, "Music");
  engine.DontDestroyOnLoad(note);  // a child marks its root
  // The survivor's sequences and invocations go on across the load.
  class Ticking : public Component {
   public:
    int routineTicks = 0;
    int invocationTicks = 0;
    void Tick() { ++invocationTicks; }

   private:
    // Receives the counter's address rather than the component. The address stays valid across the
    // load because the component survives it.
    static Routine Count(int* ticks) {
      for (;;) {
        co_await NextFrame();
        ++*ticks;
      }
    }
    void Awake() override {
      StartRoutine(Count(&routineTicks));
      InvokeRepeating(&Ticking::Tick, 0, 0.001f);
    }
  };
  Ticking* ticking = music->AddComponent<Ticking>();
  Ref<GameObject> gameRoot(engine.Find("GameRoot"));
  Frames(2);
  Take(calls);
  engine.LoadScene(1);
  // No Music entry: a survivor is neither disabled nor woken again by a load.
  EXPECT_EQ(Take(calls), (Calls{"Game:OnDisable", "Game:OnDestroy", "Game:Awake", "Game:OnEnable"}));
  EXPECT_FALSE(gameRoot);
  EXPECT_NE(engine.Find("GameRoot"), nullptr);
  EXPECT_NE(engine.Find("Music/Note"), nullptr);
  EXPECT_EQ(builds[1], 2);
  engine.Step(kFrame);
  // Only the rebuilt component starts, as Music had its Start before the load. Music still runs
  // first in each stage, being older than the new GameRoot.
  EXPECT_EQ(Take(calls), (Calls{"Game:Start", "Music:FixedUpdate", "Game:FixedUpdate", "Music:Update", "Game:Update",
                                "Music:LateUpdate", "Game:LateUpdate"}));
  // Two frames before the load plus one after it. A routine or invocation restarted by the load
  // would begin again at zero, and one stopped by it would stay at 2.
  EXPECT_EQ(ticking->routineTicks, 3);
  EXPECT_EQ(ticking->invocationTicks, 3);
}

TEST_F(SceneTest, LoadRequestedWhileLoadingRunsAfterTheCurrentLoad) {
  // The splash scene asks for the game scene from Awake, while the splash is being built.
  class Bounce : public Component {
    // The load is already under way at this point, so the request is queued rather than nested.
    void Awake() override { engine().LoadScene(1); }
  };
  // Replaces the splash builder from SetUp for index 0, so builds[0] is not counted in this test.
  engine.RegisterScene(0, "Splash", [this](Engine& e) {
    e.CreateObject("Bouncer")->AddComponent<Bounce>();
    Recorder* r = e.CreateObject("SplashRoot")->AddComponent<Recorder>();
    r->calls = &calls;
    r->label = "Splash";
  });
  engine.LoadScene(0);
  // The splash wakes in full, including the component added after the Bouncer, before the queued
  // load tears it down.
  EXPECT_EQ(Take(calls), (Calls{"Splash:Awake", "Splash:OnEnable", "Splash:OnDisable", "Splash:OnDestroy",
                                "Game:Awake", "Game:OnEnable"}));
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(engine.Find("Bouncer"), nullptr);
  EXPECT_NE(engine.Find("GameRoot"), nullptr);
  EXPECT_EQ(engine.sceneLoadCount(), 2);
}

// The singleton pattern the game's managers use.
class Manager : public Component {
 public:
  // A Ref goes empty as soon as its object is destroyed, so the slot frees itself on a scene
  // change and no OnDestroy is needed to clear it. Being static, it is shared by all engines in
  // the process.
  static inline Ref<Manager> instance;
  // Read in Awake, so it must be set before the build that adds the component ends.
  bool survive = false;

 private:
  void Awake() override {
    // A later copy destroys itself and returns before it can take the slot or mark itself as
    // surviving.
    if (instance) {
      engine().Destroy(&gameObject());
      return;
    }
    instance = this;
    if (survive) engine().DontDestroyOnLoad(&gameObject());
  }
};

struct SingletonCase {
  const char* name;
  bool survive;
  int copiesPerScene;
};
void PrintTo(const SingletonCase& c, std::ostream* os) { *os << c.name; }

class SingletonTest : public testing::TestWithParam<SingletonCase> {
 protected:
  // The slot is static and outlives each test's engine, so it is emptied before and after every
  // case.
  void SetUp() override { Manager::instance.reset(); }
  void TearDown() override { Manager::instance.reset(); }
  Engine engine{EngineOptions{.echoLog = false}};
};

TEST_P(SingletonTest, OneInstanceHoldsTheSlotAcrossReloads) {
  const SingletonCase& c = GetParam();
  engine.RegisterScene(1, "Game", [&c](Engine& e) {
    for (int i = 0; i < c.copiesPerScene; ++i) {
      Manager* m = e.CreateObject("Manager" + std::to_string(i))->AddComponent<Manager>();
      m->survive = c.survive;
    }
  });
  engine.LoadScene(1);
  ASSERT_TRUE(Manager::instance);
  Manager* first = Manager::instance.get();
  // Copies wake in creation order, so the first one built takes the slot.
  EXPECT_EQ(first->gameObject().name(), "Manager0");
  // The extra copies asked for their destruction outside a frame, so they are still counted until
  // the end of this Step.
  engine.Step(kFrame);
  EXPECT_EQ(engine.ObjectCount(), 1u) << "later copies destroy themselves";

  engine.LoadScene(1);
  ASSERT_TRUE(Manager::instance) << "the slot of a destroyed instance counts as empty";
  engine.Step(kFrame);
  EXPECT_EQ(engine.ObjectCount(), 1u);
  if (c.survive) {
    EXPECT_EQ(Manager::instance.get(), first) << "the survivor keeps the slot";
  } else {
    // Looks the manager up in the engine instead of comparing with first: that pointer is dangling
    // by now, and the new copy could have landed at the same address.
    EXPECT_EQ(engine.FindObjectOfType<Manager>(), Manager::instance.get()) << "the new copy registered";
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, SingletonTest,
                         testing::Values(SingletonCase{"scenePerLoad", false, 1},
                                         SingletonCase{"sceneTwoCopies", false, 2},
                                         SingletonCase{"survivor", true, 1},
                                         SingletonCase{"survivorTwoCopies", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The frame clock

struct ClockCase {
  const char* name;
  float frameTime;
  float timeScale;
  float expectedDelta;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class ClockTest : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockTest, DeltaIsScaledAndCappedUnscaledIsNot) {
  const ClockCase& c = GetParam();
  Engine engine{EngineOptions{.echoLog = false}};
  engine.time().timeScale = c.timeScale;
  // Three equal frames let the totals below show that time accumulates, while deltaTime holds just
  // the last frame.
  for (int i = 0; i < 3; ++i) engine.Step(c.frameTime);
  const Time& t = engine.time();
  EXPECT_EQ(t.frameCount, 3);
  EXPECT_FLOAT_EQ(t.deltaTime, c.expectedDelta);
  // Mirrors the clamp on negative frame times, the one correction the unscaled clock receives.
  const float unscaled = std::max(0.0f, c.frameTime);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime, unscaled);
  EXPECT_NEAR(t.time, 3.0 * c.expectedDelta, 1e-6);
  EXPECT_NEAR(t.unscaledTime, 3.0 * unscaled, 1e-6);
  EXPECT_NEAR(t.realtimeSinceStartup, 3.0 * unscaled, 1e-6);
  // The time scale changes how often fixed steps occur, not their length.
  EXPECT_FLOAT_EQ(t.fixedDeltaTime, 0.02f);
}

// The cap applies before the scale: a 1 s frame at half speed gives 1/3 * 0.5 = 1/6 s, not 0.5 s.
// The unscaled clock still advances by the full second.
INSTANTIATE_TEST_SUITE_P(Frames, ClockTest,
                         testing::Values(ClockCase{"normal", 1.0f / 60, 1, 1.0f / 60},
                                         ClockCase{"double", 1.0f / 60, 2, 2.0f / 60},
                                         ClockCase{"paused", 1.0f / 60, 0, 0},
                                         ClockCase{"hitchCapped", 1.0f, 1, 1.0f / 3},
                                         ClockCase{"hitchCappedThenScaled", 1.0f, 0.5f, 1.0f / 6},
                                         ClockCase{"negativeIsZero", -1.0f, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Delayed and repeating invocations

TEST_F(EngineTest, InvokeRunsOnceAfterItsDelay) {
  Recorder* r = AddRecorder(engine.CreateObject("Box"), "R");
  r->SetEnabled(false);  // keep the record to the invocations
  Take(calls);
  // Due at 0.5 s, which frame 30 reaches. The component is disabled by now, so the call also shows
  // that invocations do not depend on the enabled flag.
  r->Invoke(&Recorder::Ping, 0.5f);
  EXPECT_TRUE(r->IsInvoking(&Recorder::Ping));
  EXPECT_FALSE(r->IsInvoking(&Recorder::Pong));
  Frames(29);
  EXPECT_TRUE(calls.empty());
  engine.Step(kFrame);
  EXPECT_EQ(Take(calls), (Calls{"R:Ping"}));
  EXPECT_FALSE(r->IsInvoking(&Recorder::Ping));
  Frames(60);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EngineTest, InvokeRepeatingRunsAtItsRateUntilCancelledByName) {
  Recorder* r = AddRecorder(engine.CreateObject("Box"), "R");
  r->SetEnabled(false);
  Take(calls);
  r->InvokeRepeating(&Recorder::Ping, 0.1f, 0.25f);
  r->InvokeRepeating(&Recorder::Pong, 0.0f, 0.5f);
  std::vector<std::int64_t> pingFrames, pongFrames;
  for (int frame = 1; frame <= 60; ++frame) {
    engine.Step(kFrame);
    // Anything that is not R:Ping is counted as Pong. This holds because the disabled recorder
    // sends no lifecycle hooks that could end up in the list.
    for (const std::string& call : Take(calls)) (call == "R:Ping" ? pingFrames : pongFrames).push_back(frame);
  }
  // Ping at 0.1, 0.35, 0.6, 0.85 s; Pong in the first frame, then at 0.5 and 1.0 s.
  EXPECT_EQ(pingFrames, (std::vector<std::int64_t>{6, 21, 36, 51}));
  EXPECT_EQ(pongFrames, (std::vector<std::int64_t>{1, 30, 60}));
  // Cancelling by method leaves the component's other invocations in place.
  r->CancelInvoke(&Recorder::Ping);
  EXPECT_FALSE(r->IsInvoking(&Recorder::Ping));
  EXPECT_TRUE(r->IsInvoking(&Recorder::Pong));
  Frames(60);
  // Frames 61 to 120 cover 1.5 and 2.0 s, hence two Pongs and no Ping.
  EXPECT_EQ(Take(calls), (Calls{"R:Pong", "R:Pong"}));
  EXPECT_TRUE(r->IsInvoking());
  // Without an argument the call cancels everything pending on the component, just as IsInvoking
  // without one asks about any invocation.
  r->CancelInvoke();
  EXPECT_FALSE(r->IsInvoking(&Recorder::Pong));
  EXPECT_FALSE(r->IsInvoking());
  Frames(60);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EngineTest, InvocationsKeepRunningWhileTheObjectIsInactive) {
  GameObject* object = engine.CreateObject("Countdown");
  Recorder* r = AddRecorder(object, "R");
  r->InvokeRepeating(&Recorder::Ping, 0.0f, 0.1f);
  // Deactivation stops Update and the other frame hooks but leaves pending invocations scheduled,
  // unlike Destroy, which cancels them.
  object->SetActive(false);
  Take(calls);
  Frames(11);  // due at 0, 0.1 (frame 6) and 0.2 (frame 12)
  EXPECT_EQ(Take(calls), (Calls{"R:Ping", "R:Ping"}));
  EXPECT_TRUE(r->IsInvoking(&Recorder::Ping));
}

}  // namespace
}  // namespace lb
