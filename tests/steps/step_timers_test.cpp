// Timers that a step starts end with it. Each case plays the real game (level 1, hints
// on) to a step, leaves one of that step's delayed calls, routines or tweens pending,
// presses next, and watches the second after it for what the leftover would do.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "customer/swipe_hint.h"
#include "platform/engine.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

class StepTimersTest;

// What a case leaves pending at its step, and the check of the frames after next.
struct PendingCase {
  const char* name;
  GameSteps step;       // the step that next ends
  const char* pending;  // what that step leaves waiting
  const char* mustNot;  // what must not happen after next
  // Plays to the step and leaves the timer pending; next is pressed right after.
  std::function<void(StepTimersTest&)> arrange;
  // Every frame of the second after next, with the frame's index from 0.
  std::function<void(StepTimersTest&, int frame)> watch;
};

void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.name; }

class StepTimersTest : public lb::testing::GameFixture, public ::testing::WithParamInterface<PendingCase> {
 public:
  using GameFixture::Hold;
  using GameFixture::Step;
  using GameFixture::StepSeconds;
  using GameFixture::PlayToColouring;
  using GameFixture::PressNext;
  using GameFixture::Tap;

  UIManager& ui() { return *UIManager::instance; }
  LevelManager& level() { return *LevelManager::instance; }
  SwipeHintImage& hand() { return *SwipeHintImage::instance; }
  bool NextShows() { return ui().nextButton->activeSelf(); }
  bool HandShows() { return hand().targetImgRect->gameObject().activeSelf(); }
  Vector2 HandAt() { return hand().myrect->anchoredPosition; }

  // A press on one named object, slid onto another, held there and lifted there.
  void Slide(const std::string& from, const std::string& to, double holdSeconds) {
    const std::optional<Vector2> start = session->ScreenPointOf(from);
    const std::optional<Vector2> end = session->ScreenPointOf(to);
    ASSERT_TRUE(start && end) << from << " or " << to << " is not on screen";
    engine().input().PointerDown(*start);
    Step();
    for (int i = 1; i <= 10; ++i) {
      engine().input().PointerMove(*start + (*end - *start) * (static_cast<float>(i) / 10));
      Step();
    }
    StepSeconds(holdSeconds);
    engine().input().PointerUp(*end);
    Step();
  }

  // Frame, resin to the rim, one colour, then the decoration step with its bar up.
  void PlayToDecorations() {
    StepSeconds(2);
    Tap("StartButton");
    StepSeconds(2);
    PlayToColouring();
    Hold("Pendant", 1);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1.5);
    ASSERT_EQ(level().currentStep, GameSteps::puttingDecorations);
  }
  // A decoration chosen and at once landed on the pendant, which offers next; the landed
  // one is kept.
  void LandADecoration() {
    Tap("DecorationButton0");
    keptItem = level().dragingItems_Manager->hitItem;
    Hold("Pendant", 0.15);
    ASSERT_FALSE(level().dragingItems_Manager->GetDragedIDs().empty());
  }
  void PlayToGlitter() {
    PlayToDecorations();
    LandADecoration();
    StepSeconds(1.5);
    PressNext();
    StepSeconds(0.2);
    ASSERT_EQ(level().currentStep, GameSteps::glitterPutting);
  }
  void PlayToUv() {
    PlayToGlitter();
    StepSeconds(0.5);
    PressNext();
    StepSeconds(0.5);
    ASSERT_EQ(level().currentStep, GameSteps::uvPart);
  }
  Transform& Lamp() { return *level().uVStep_Manager->uvScanner->scannerUV; }

  // What a case keeps between frames.
  Ref<Transform> keptItem;
  Vector3 keptVector{0.0f};
  RoutineHandle keptSequence;
};

const PendingCase kPendingCases[] = {
    {"glitter_next_wait", GameSteps::glitterPutting, "the half-second wait that offers next",
     "next offered while nothing is cured, so two more quick taps end the level uncured",
     [](StepTimersTest& t) {
       t.PlayToDecorations();
       t.LandADecoration();
       t.PressNext();  // into the glitter, where the decoration step's end left next up
     },
     [](StepTimersTest& t, int) {
       ASSERT_EQ(t.level().currentStep, GameSteps::uvPart);
       ASSERT_FALSE(t.NextShows());
     }},
    {"decoration_hand_wait", GameSteps::puttingDecorations, "the second before the tongs' hand starts",
     "the tongs' hand taking over from the glitter step's",
     [](StepTimersTest& t) {
       t.PlayToDecorations();
       t.LandADecoration();  // well within the second
     },
     [](StepTimersTest& t, int frame) {
       if (frame == 0) t.keptSequence = t.hand().rotine;
       ASSERT_TRUE(t.keptSequence);
       ASSERT_EQ(t.hand().rotine, t.keptSequence) << "the glitter step's hand was replaced";
     }},
    {"decoration_landing_slide", GameSteps::puttingDecorations, "a landed decoration's slide onto the pendant",
     "the decoration still moving in the glitter step",
     [](StepTimersTest& t) {
       t.PlayToDecorations();
       t.LandADecoration();
     },
     [](StepTimersTest& t, int frame) {
       ASSERT_TRUE(t.keptItem);
       if (frame == 0) t.keptVector = t.keptItem->position();
       ASSERT_EQ(t.keptItem->position(), t.keptVector);
     }},
    {"glitter_hand_glides", GameSteps::glitterPutting, "the glides of the glitter step's hand",
     "the curing step's hand pulled off its first point while it fades in",
     [](StepTimersTest& t) {
       t.PlayToGlitter();
       t.StepSeconds(0.5);  // no press: the hand zig-zags on
       ASSERT_TRUE(t.HandShows());
     },
     [](StepTimersTest& t, int frame) {
       if (frame >= 15) return;  // the fade-in lasts 0.3 s
       ASSERT_EQ(t.HandAt(), Vector2(-100, 100));
     }},
    {"uv_lamp_shrink", GameSteps::uvPart, "the lamp's shrink after the last release",
     "the hidden scanner's lamp still changing",
     [](StepTimersTest& t) {
       t.PlayToUv();
       t.Hold("Pendant", 4.3);
     },
     [](StepTimersTest& t, int frame) {
       if (frame == 0) t.keptVector = t.Lamp().localScale();
       ASSERT_EQ(t.Lamp().localScale(), t.keptVector);
     }},
    {"uv_hand_after_touch_from_ui", GameSteps::uvPart, "the hand, which a touch from the UI never stopped",
     "the tutorial hand swiping over the finale",
     [](StepTimersTest& t) {
       t.PlayToUv();
       t.Slide("SettingsButton", "Pendant", 4.3);  // cures without a press off the UI
       ASSERT_TRUE(t.HandShows());
     },
     [](StepTimersTest& t, int) {
       ASSERT_FALSE(t.HandShows());
       ASSERT_FALSE(t.hand().rotine);
     }},
};

TEST_P(StepTimersTest, AStepsTimersEndWithItsNextPress) {
  const PendingCase& c = GetParam();
  SCOPED_TRACE(std::string("pending at ") + GameStepName(c.step) + ": " + c.pending + "; must not see: " + c.mustNot);
  Launch();
  c.arrange(*this);
  if (HasFatalFailure()) return;
  ASSERT_EQ(level().currentStep, c.step);
  PressNext();
  ASSERT_NE(level().currentStep, c.step);
  for (int frame = 0; frame < 60; ++frame) {
    c.watch(*this, frame);
    if (HasFatalFailure()) return;
    Step();
  }
}

INSTANTIATE_TEST_SUITE_P(Pending, StepTimersTest, ::testing::ValuesIn(kPendingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
