// The crafting steps under the back key's exit question, in the real game: the steps read
// the finger themselves (a touch that begins on the HUD still pours), so the question
// holds the scene's input while it shows. A finger already working when it opens lets go
// as on a release, a gesture begun under it does nothing, and once the player answers
// Stay the same gesture works again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/painting.h"
#include "screens/ui_manager.h"
#include "steps/neacleas_holder.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

class StepsUnderTheQuestionTest;

struct StepCase {
  const char* name;
  GameSteps step;
  // From the level's start to the step, with its tool chosen where it has one.
  std::function<void(StepsUnderTheQuestionTest&)> reach;
  // The step's work so far: it only grows while the step acts on a finger.
  std::function<double(StepsUnderTheQuestionTest&)> work;
  // Whether the tool is at work (its sound, its shaking, its lamp); null for a step whose
  // tool has nothing going while the finger is down.
  std::function<bool(StepsUnderTheQuestionTest&)> toolBusy;
};
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class StepsUnderTheQuestionTest : public lb::testing::GameFixture, public ::testing::WithParamInterface<StepCase> {
 public:
  LevelManager& level() { return *LevelManager::instance; }

  // Every frame counts each glitter flake that ever shows and, once the step is reached,
  // keeps the peak of its work.
  void AfterFrame() override {
    TallyFlakes();
    if (watching) peak = std::max(peak, GetParam().work(*this));
  }


  // A second of the finger on the pendant, already down: half of it still, half dragged in
  // a small circle around the pendant's middle, ending there.
  void WorkThePendant(Vector2 at) {
    StepSeconds(0.5);
    for (int i = 1; i <= 24; ++i) {
      const float a = static_cast<float>(i) * 0.26f;
      engine().input().PointerMove(at + Vector2(std::sin(a), std::cos(a) - 1) * 18.0f);
      Step(1);
    }
    engine().input().PointerMove(at);
    Step(6);
  }
  // The same as a whole gesture: down, a second of work, lifted.
  void GestureOnThePendant() {
    const Vector2 at = PointOf("Pendant");
    engine().input().PointerDown(at);
    Step(1);
    WorkThePendant(at);
    engine().input().PointerUp(at);
    Step(2);
  }

  bool QuestionShows() { return engine().Find("ExitStayButton") != nullptr; }

  // Pixels of the picked cup's colour on the pendant: the cup is picked just before, so
  // none are there until the player paints with it, however the resin drifts.
  int CupColouredPixels() {
    const PaintableSurface* surface = level().resinStep_Manager->currentPainter.get();
    if (!surface) return 0;
    const Color32 cup = ToColor32(cupColour);
    return surface->CountPixels([cup](const Color32& p) {
      return std::abs(p.r - cup.r) <= 24 && std::abs(p.g - cup.g) <= 24 && std::abs(p.b - cup.b) <= 24;
    });
  }
  void TallyFlakes() {
    std::erase_if(flakesSeen, [](const Ref<GlitterPrefabs>& f) { return !f; });
    for (GameObject* root : engine().RootObjects())
      for (GlitterPrefabs* flake : root->GetComponentsInChildren<GlitterPrefabs>())
        if (std::none_of(flakesSeen.begin(), flakesSeen.end(), [flake](const Ref<GlitterPrefabs>& f) { return f.get() == flake; })) {
          flakesSeen.emplace_back(*flake);
          ++flakesShed;
        }
  }

  void StartLevel() {
    StepSeconds(2);
    Tap("StartButton");
    StepSeconds(2);
    Tap("FrameButton1");
    StepSeconds(1);
    PressNext();
    StepSeconds(1);
  }
  void ToColouring() {
    Hold("Pendant", 4);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1);
    Tap("ColorCup0");
    StepSeconds(0.5);
    cupColour = engine().Find("ColorCup0")->GetComponent<ColorCupHolder>()->cupColor;
    ASSERT_EQ(ToColor32(level().resinStep_Manager->brush.color), ToColor32(cupColour)) << "the cup was picked";
  }
  void ToDecorations() {
    ToColouring();
    Hold("Pendant", 1);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(1.5);  // the decoration bar is up
    Tap("DecorationButton0");
    StepSeconds(0.5);
  }
  void ToGlitter() {
    ToDecorations();
    Hold("Pendant", 0.3);  // lands it
    StepSeconds(0.5);
    PressNext();
    StepSeconds(0.5);
    Tap("GlitterButton0");
    StepSeconds(0.5);
  }
  void ToUv() {
    ToGlitter();
    Hold("Pendant", 1);
    StepSeconds(0.5);
    PressNext();
    StepSeconds(0.5);
  }

  Color cupColour{};
  bool watching = false;
  double peak = 0;
  int flakesShed = 0;
  std::vector<Ref<GlitterPrefabs>> flakesSeen;
};

bool PouringSoundPlays(StepsUnderTheQuestionTest& t) {
  return t.level().resinStep_Manager->pouringSound->isPlaying();
}

const StepCase kSteps[] = {
    {"Pouring", GameSteps::puttingResin, [](StepsUnderTheQuestionTest&) {},
     [](StepsUnderTheQuestionTest& t) { return static_cast<double>(t.level().resinStep_Manager->neacleasHolder->currentRiseTime); },
     PouringSoundPlays},
    {"Colouring", GameSteps::coloringResin, [](StepsUnderTheQuestionTest& t) { t.ToColouring(); },
     [](StepsUnderTheQuestionTest& t) { return static_cast<double>(t.CupColouredPixels()); }, PouringSoundPlays},
    {"Decorations", GameSteps::puttingDecorations, [](StepsUnderTheQuestionTest& t) { t.ToDecorations(); },
     [](StepsUnderTheQuestionTest& t) {
       return static_cast<double>(t.level().dragingItems_Manager->GetDragedIDs().size());
     },
     nullptr},
    {"Glitter", GameSteps::glitterPutting, [](StepsUnderTheQuestionTest& t) { t.ToGlitter(); },
     [](StepsUnderTheQuestionTest& t) { return static_cast<double>(t.flakesShed); },
     [](StepsUnderTheQuestionTest& t) { return t.level().glitterCanMover_Manager->glitterCanHolder->startThrowing; }},
    {"Uv", GameSteps::uvPart, [](StepsUnderTheQuestionTest& t) { t.ToUv(); },
     [](StepsUnderTheQuestionTest& t) { return static_cast<double>(t.level().uVStep_Manager->CurrrentTime); },
     [](StepsUnderTheQuestionTest& t) {
       const UVStep_Manager& uv = *t.level().uVStep_Manager;
       const UvScanner& scanner = *uv.uvScanner;
       return uv.uvSoundsource->isPlaying() || scanner.Grown() > 1e-3f;
     }},
};

TEST_P(StepsUnderTheQuestionTest, NothingActsWhileTheQuestionShowsAndTheSameGestureWorksAfterStay) {
  const StepCase& c = GetParam();
  Launch();
  StartLevel();
  c.reach(*this);
  if (HasFatalFailure()) return;
  ASSERT_EQ(level().currentStep, c.step);
  const Vector2 pendant = PointOf("Pendant");

  // A finger at work when the question opens lets go, as on a release.
  engine().input().PointerDown(pendant);
  StepSeconds(0.5);
  if (c.toolBusy) {
    EXPECT_TRUE(c.toolBusy(*this)) << "the tool works before the question";
  }
  engine().input().PressBack();
  Step(2);  // the question opens; the scene lets go of the finger on the frame after
  ASSERT_TRUE(QuestionShows());
  const double atOpen = c.work(*this);
  peak = atOpen;
  watching = true;
  WorkThePendant(pendant);
  EXPECT_EQ(peak, atOpen) << "the finger held when the question opened went on working";
  if (c.toolBusy) {
    EXPECT_FALSE(c.toolBusy(*this)) << "the tool is still at work under the question";
  }
  engine().input().PointerUp(pendant);
  Step(2);
  EXPECT_EQ(peak, atOpen) << "lifting that finger under the question did something";

  // A gesture begun under the question does nothing at all.
  GestureOnThePendant();
  EXPECT_EQ(peak, atOpen) << "a gesture under the question worked the pendant";
  if (c.toolBusy) {
    EXPECT_FALSE(c.toolBusy(*this)) << "the tool went to work under the question";
  }
  EXPECT_TRUE(QuestionShows());

  // Stay: the same gesture works again.
  const Vector2 stay = PointOf("ExitStayButton");
  engine().input().PointerDown(stay);
  Step(1);
  engine().input().PointerUp(stay);
  Step(1);
  ASSERT_FALSE(QuestionShows());
  EXPECT_EQ(peak, atOpen) << "the press on Stay reached the step";
  GestureOnThePendant();
  EXPECT_GT(c.work(*this), atOpen) << "the gesture does not work once the question is gone";
}

INSTANTIATE_TEST_SUITE_P(Steps, StepsUnderTheQuestionTest, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
