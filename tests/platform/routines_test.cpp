// Timed sequences: each wait ends in the frame it should, nested routines hand control
// back in the same frame, and a sequence stops where it stands when asked to or when its
// object goes away.

#include "platform/routines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace lb {
namespace {

// Steps an engine frame by frame and compares what its routines did, and in which frame, with
// lists of marks. A routine started on a component runs at once to its first wait, and later
// frames resume it. It writes through a pointer into the fixture's Trace, which adds the frame
// number to each mark, so a string such as "end@4" pins both order and timing. Take hands over the
// marks and empties the list, so each comparison covers only what happened since the last one.
constexpr float kFrame = 1.0f / 60.0f;
using Marks = std::vector<std::string>;

// Adds nothing to Component: it only gives the routines an owner that can be disabled, deactivated
// or destroyed.
class Host : public Component {};

// What a sequence saw: a mark and the frame it was made in.
struct Trace {
  // Must be set before the first Mark, which reads the frame number through it.
  const Engine* engine = nullptr;
  Marks marks;
  void Mark(const std::string& what) { marks.push_back(what + "@" + std::to_string(engine->time().frameCount)); }
};

class RoutinesTest : public testing::Test {
 protected:
  void SetUp() override {
    trace.engine = &engine;
    host = engine.CreateObject("Host")->AddComponent<Host>();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(kFrame);
  }
  // Leaves an empty list behind, so nothing is compared twice.
  Marks Take() { return std::exchange(trace.marks, {}); }

  Engine engine{EngineOptions{.echoLog = false}};
  Trace trace;
  Host* host = nullptr;
};

// ---------------------------------------------------------------------------------------
// Waits

Routine WaitOnce(Trace* trace, int kind, float seconds) {
  trace->Mark("begin");
  // The kind picks the wait from a plain number, so one routine serves the whole table. The
  // seconds matter only to kinds 1 and 2.
  switch (kind) {
    case 0: co_await NextFrame(); break;
    case 1: co_await Seconds(seconds); break;
    case 2: co_await RealSeconds(seconds); break;
    case 3: co_await EndOfFrame(); break;
  }
  trace->Mark("end");
}

struct WaitCase {
  const char* name;
  int kind;  // as in WaitOnce
  float seconds;
  float timeScale;
  int framesUntilEnd;  // counted from the frame the routine started in
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitTest : public RoutinesTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, EndsInTheExpectedFrame) {
  const WaitCase& c = GetParam();
  engine.time().timeScale = c.timeScale;
  Frames(3);  // start mid-run, not at time zero
  host->StartRoutine(WaitOnce(&trace, c.kind, c.seconds));
  EXPECT_EQ(Take(), (Marks{"begin@3"})) << "a started routine runs to its first wait at once";
  // Runs two frames longer than needed, so an end that came late or twice would show.
  Frames(c.framesUntilEnd + 2);
  EXPECT_EQ(Take(), (Marks{"end@" + std::to_string(3 + c.framesUntilEnd)}));
}

// At half speed 0.5 s of game time takes a full second, so 60 frames. A wait of zero seconds still
// gives up the current frame and ends in the next.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WaitTest,
    testing::Values(WaitCase{"nextFrame", 0, 0, 1, 1},
                    // 0.75 s of 1/60 s frames: exactly 45 frames, despite float drift.
                    WaitCase{"seconds", 1, 0.75f, 1, 45}, WaitCase{"secondsLong", 1, 10.0f, 1, 600},
                    WaitCase{"zeroSeconds", 1, 0, 1, 1}, WaitCase{"secondsAtHalfSpeed", 1, 0.5f, 0.5f, 60},
                    WaitCase{"realSeconds", 2, 0.5f, 1, 30},
                    // Real time goes on while the game is paused.
                    WaitCase{"realSecondsPaused", 2, 0.5f, 0, 30},
                    // Started outside a frame: the end of the next frame.
                    WaitCase{"endOfFrame", 3, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutinesTest, SecondsDoNotPassWhileTheGameIsPaused) {
  engine.time().timeScale = 0;
  host->StartRoutine(WaitOnce(&trace, 1, 0.1f));
  Frames(100);
  EXPECT_EQ(Take(), (Marks{"begin@0"}));
  engine.time().timeScale = 1;
  // The frame count went on to 100 during the pause but game time did not. Six frames of 1/60 s
  // make up the 0.1 s, hence frame 106.
  Frames(6);
  EXPECT_EQ(Take(), (Marks{"end@106"}));
}

TEST_F(RoutinesTest, EndOfFrameResumesInTheSameFrameAfterLateUpdate) {
  class Starter : public Component {
   public:
    Trace* trace = nullptr;

   private:
    // Static, with the trace passed as a parameter, so the routine keeps its own copy of the
    // pointer.
    static Routine AtEnd(Trace* trace) {
      co_await EndOfFrame();
      trace->Mark("end of frame");
      // Awaited when frame 2 is already ending, so it must wait for the end of frame 3 and not
      // resume at once.
      co_await EndOfFrame();
      trace->Mark("end of frame");
    }
    void Update() override {
      // True in a single frame, so only one routine is started.
      if (engine().time().frameCount == 2) StartRoutine(AtEnd(trace));
    }
    void LateUpdate() override {
      if (engine().time().frameCount <= 3) trace->Mark("late");
    }
  };
  // The trace is set before the first step, because LateUpdate uses it unchecked.
  engine.CreateObject("Starter")->AddComponent<Starter>()->trace = &trace;
  Frames(4);
  EXPECT_EQ(Take(), (Marks{"late@1", "late@2", "end of frame@2", "late@3", "end of frame@3"}));
}

Routine WaitUntil(Trace* trace, const bool* flag) {
  // Holds a pointer to the flag, so the test can change the value while the routine waits. The
  // flag must outlive the wait.
  co_await Until([flag] { return *flag; });
  trace->Mark("until");
}

TEST_F(RoutinesTest, UntilTestsItsPredicateOncePerFrame) {
  bool flag = false;
  int tests = 0;
  // The lambda captures nothing and takes pointers as parameters: the lambda object is gone after
  // this statement, while parameters are copied into the coroutine and survive its waits.
  host->StartRoutine([](Trace* trace, const bool* flag, int* tests) -> Routine {
    co_await Until([flag, tests] {
      ++*tests;
      return *flag;
    });
    trace->Mark("until");
  }(&trace, &flag, &tests));
  EXPECT_EQ(tests, 0) << "the predicate is first tested in the next frame";
  Frames(5);
  EXPECT_EQ(tests, 5);
  EXPECT_TRUE(Take().empty());
  flag = true;
  // The flag is seen in frame 6. Two more frames pass without another test of the predicate, so
  // the count stays at 6.
  Frames(3);
  EXPECT_EQ(Take(), (Marks{"until@6"}));
  EXPECT_EQ(tests, 6);

  // An already true predicate still waits for the next frame.
  host->StartRoutine(WaitUntil(&trace, &flag));
  EXPECT_TRUE(Take().empty());
  engine.Step(kFrame);
  EXPECT_EQ(Take(), (Marks{"until@9"}));
}

// ---------------------------------------------------------------------------------------
// Nesting

Routine Child(Trace* trace, int frames) {
  trace->Mark("child begin");
  // With zero frames the loop never waits, and the child ends in the same call that began it.
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  trace->Mark("child end");
}

Routine Parent(Trace* trace, int childFrames) {
  trace->Mark("parent begin");
  // Awaits a routine made on the spot, then below one held in a variable, so both ways are
  // covered.
  co_await Child(trace, childFrames);
  trace->Mark("parent resumed");
  Routine second = Child(trace, 1);
  co_await second;
  trace->Mark("parent end");
}

TEST_F(RoutinesTest, NestedRoutineResumesItsParentInTheFrameItEnds) {
  host->StartRoutine(Parent(&trace, 2));
  EXPECT_EQ(Take(), (Marks{"parent begin@0", "child begin@0"}));
  Frames(3);
  // The first child waits for frames 1 and 2. In frame 2 the parent resumes and begins the second
  // child, whose single wait ends in frame 3 together with the parent.
  EXPECT_EQ(Take(), (Marks{"child end@2", "parent resumed@2", "child begin@2", "child end@3", "parent end@3"}));
}

TEST_F(RoutinesTest, NestedRoutineThatNeverWaitsRunsStraightThrough) {
  host->StartRoutine(Parent(&trace, 0));
  // The first child returns without waiting, so the parent goes straight on to the second child
  // before StartRoutine returns.
  EXPECT_EQ(Take(), (Marks{"parent begin@0", "child begin@0", "child end@0", "parent resumed@0", "child begin@0"}));
  engine.Step(kFrame);
  EXPECT_EQ(Take(), (Marks{"child end@1", "parent end@1"}));
  // A finished sequence must leave the scheduler by itself.
  EXPECT_EQ(engine.routines().Count(), 0u);
}

Routine Deep(Trace* trace, int depth) {
  if (depth == 0) {
    co_await Seconds(0.1f);
    trace->Mark("bottom");
    co_return;
  }
  co_await Deep(trace, depth - 1);
  trace->Mark("up " + std::to_string(depth));
}

TEST_F(RoutinesTest, DeeplyNestedRoutinesUnwindInOneFrame) {
  host->StartRoutine(Deep(&trace, 3));
  Frames(6);
  // The 0.1 s end in frame 6, and each level resumes the one above it within that frame, innermost
  // first.
  EXPECT_EQ(Take(), (Marks{"bottom@6", "up 1@6", "up 2@6", "up 3@6"}));
}

// ---------------------------------------------------------------------------------------
// Stopping

Routine Ticker(Trace* trace, std::string name) {
  // Never ends by itself, so its marks cease only when something stops it. The name is taken by
  // value, because a reference to the caller's temporary would dangle after the first wait.
  for (int i = 0;; ++i) {
    trace->Mark(name + std::to_string(i));
    co_await NextFrame();
  }
}

TEST_F(RoutinesTest, StopRoutineStopsOnlyThatSequenceWhereItStands) {
  RoutineHandle a = host->StartRoutine(Ticker(&trace, "a"));
  RoutineHandle b = host->StartRoutine(Ticker(&trace, "b"));
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a, b);
  Frames(1);
  // Routines started in the same frame resume in the order they were started.
  EXPECT_EQ(Take(), (Marks{"a0@0", "b0@0", "a1@1", "b1@1"}));
  host->StopRoutine(a);
  EXPECT_FALSE(a) << "StopRoutine clears the handle";
  Frames(2);
  // The second ticker counts on without a gap, so stopping its neighbour did not disturb it.
  EXPECT_EQ(Take(), (Marks{"b2@2", "b3@3"}));
  host->StopRoutine(a);  // an empty handle is ignored
  host->StopAllRoutines();
  Frames(2);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(RoutinesTest, ARoutineCanStopItselfThroughItsHandle) {
  class SelfStopper : public Component {
   public:
    Trace* trace = nullptr;
    RoutineHandle handle;
    void Begin() { handle = StartRoutine(Run()); }

   private:
    Routine Run() {
      for (int i = 0;; ++i) {
        // This first wait lets StartRoutine return and store the handle before the routine uses
        // it. With two waits a round, the ticks fall in frames 1 and 3.
        co_await NextFrame();
        trace->Mark("tick");
        if (i == 1) {
          StopRoutine(handle);
          trace->Mark("after stop");  // runs on to the next wait, then stops there
        }
        co_await NextFrame();
      }
    }
  };
  SelfStopper* s = engine.CreateObject("SelfStopper")->AddComponent<SelfStopper>();
  s->trace = &trace;
  s->Begin();
  Frames(10);
  EXPECT_EQ(Take(), (Marks{"tick@1", "tick@3", "after stop@3"}));
  // Cleared through the member even though the routine was still running when it made the call.
  EXPECT_FALSE(s->handle);
  EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(RoutinesTest, StoppingAParentStopsTheChildItAwaits) {
  RoutineHandle handle = host->StartRoutine(Parent(&trace, 5));
  Frames(2);
  host->StopRoutine(handle);
  // Drops the marks made before the stop. A child left alive would have ended in frame 5, within
  // the ten frames that follow.
  Take();
  Frames(10);
  EXPECT_TRUE(Take().empty());
}

struct StopCase {
  const char* name;
  int how;             // 0 deactivate the object, 1 deactivate an ancestor, 2 destroy, 3 disable
  bool keepsRunning;   // only disabling the component leaves its sequences running
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public RoutinesTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, ObjectGoingAwayStopsItsSequences) {
  const StopCase& c = GetParam();
  GameObject* parent = engine.CreateObject("Parent");
  GameObject* object = engine.CreateObject("Owner", &parent->transform());
  Host* owner = object->AddComponent<Host>();
  owner->StartRoutine(Ticker(&trace, "t"));
  Frames(1);
  Take();
  switch (c.how) {
    case 0: object->SetActive(false); break;
    case 1: parent->SetActive(false); break;
    // The object ends its sequences at once: the ticker must not resume even in the very next
    // frame.
    case 2: engine.Destroy(object); break;
    case 3: owner->SetEnabled(false); break;
  }
  Frames(2);
  // The ticks of frames 0 and 1 were taken already, so a sequence that lives on continues with t2.
  EXPECT_EQ(Take(), c.keepsRunning ? (Marks{"t2@2", "t3@3"}) : Marks{});
  // The destroyed object is left out, since its pointer must not be used after the frames above.
  if (c.how == 0 || c.how == 1) {
    // Reactivating does not bring a stopped sequence back.
    object->SetActive(true);
    parent->SetActive(true);
    Frames(2);
    EXPECT_TRUE(Take().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, StopTest,
                         testing::Values(StopCase{"deactivated", 0, false}, StopCase{"ancestorDeactivated", 1, false},
                                         StopCase{"destroyed", 2, false}, StopCase{"disabled", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutinesTest, StartingOnAnInactiveObjectDoesNothing) {
  host->gameObject().SetActive(false);
  RoutineHandle handle = host->StartRoutine(Ticker(&trace, "t"));
  EXPECT_FALSE(handle);
  Frames(2);
  host->gameObject().SetActive(true);
  Frames(2);
  // Not even the first mark appears, so the routine never ran to its first wait, and activating
  // the object later does not start it.
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(RoutinesTest, ARoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
  class Hider : public Component {
   public:
    Trace* trace = nullptr;

   private:
    Routine Run() {
      co_await NextFrame();
      // Stops the routine while it is running: the rest of this stretch still executes, but the
      // wait below never returns.
      gameObject().SetActive(false);
      trace->Mark("hid");
      co_await NextFrame();
      trace->Mark("never");
    }
    void Start() override { StartRoutine(Run()); }
  };
  Hider* hider = engine.CreateObject("Hider")->AddComponent<Hider>();
  // Set after the component is added but before the first step, in which Start begins the routine.
  // That is frame 1, so its first wait ends in frame 2.
  hider->trace = &trace;
  Frames(4);
  EXPECT_EQ(Take(), (Marks{"hid@2"}));
}

TEST_F(RoutinesTest, FinishedRoutineGivesAnEmptyHandle) {
  // Ends without waiting, so it is over before StartRoutine returns and there is nothing for a
  // handle to refer to.
  RoutineHandle handle = host->StartRoutine([]() -> Routine { co_return; }());
  EXPECT_FALSE(handle);
  RoutineHandle running = host->StartRoutine(Child(&trace, 1));
  EXPECT_TRUE(engine.routines().IsRunning(running));
  Frames(1);
  EXPECT_FALSE(engine.routines().IsRunning(running));
}

}  // namespace
}  // namespace lb
