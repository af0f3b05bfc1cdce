/*
 * Pins the timing of the hand hint, the pulsing canvas and the second hand by stepping a bare
 * engine at a fixed 1/60 s and comparing position, alpha and scale with values worked out by frame
 * number. The fixture builds the camera, canvas, panel and hand before a test body runs, and the
 * parameterised suites derive from it and vary the call or the screen. The tables rely on StepTo,
 * whose counter starts at the call, so their rows must stand in rising order. Routines and tweens
 * are looked at apart, because replacing the hand's routine does not end a tween it has started.
 */
#include "customer/swipe_hint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace lb {
namespace {

// The frame counts below follow from this step: 0.3 s is 18 frames, 0.75 s is 45 and 1 s is 60.
// Changing it shifts every table.
constexpr float kDt = 1.0f / 60.0f;
// Serves for canvas units, alpha and scale alike. The drag tests compare screen pixels and allow
// 0.01 instead.
constexpr float kTol = 1e-3f;

// The zig-zag the resin and glitter steps show.
const std::vector<Vector2> kResinPoints = {{-100, 200}, {100, 75}, {-100, -75}, {100, -200}};

// Log lines are not echoed, but tests still read them through engine.log(). The size is a
// parameter because the drags are repeated on other screens.
EngineOptions Options(int width = 1080, int height = 1920) {
  EngineOptions options;
  options.echoLog = false;
  options.screenWidth = width;
  options.screenHeight = height;
  return options;
}

// A canvas with the hand on a panel (offset, so screen placement is not the identity), the
// hand picture on a child, a caption holder and a main camera looking down +z from z = -10.
// One frame is stepped so Start has run and the frame time is 1/60 s: in the tables below
// frame 0 is the call itself (a sequence runs to its first wait at once) and frame n is the
// n-th Step after it.
class SwipeHintTest : public ::testing::Test {
 public:  // the tables' start-up lambdas drive the fixture too
  // The scene is built in the constructor rather than in SetUp so that a derived fixture can hand
  // over its own options: the engine takes its screen size when it is constructed.
  explicit SwipeHintTest(EngineOptions options = Options()) : engine(std::move(options)) {
    {
      Engine::BuildScope scope(engine);
      GameObject* cameraObject = engine.CreateObject("Main Camera");
      cameraObject->SetTag("MainCamera");
      cameraObject->transform().SetPosition({0, 0, -10});
      camera = cameraObject->AddComponent<Camera>();
      canvas = engine.CreateObject("Canvas");
      canvas->AddComponent<Canvas>();
      canvas->AddComponent<RectTransform>();
      panel = engine.CreateObject("Panel", &canvas->transform());
      panel->AddComponent<RectTransform>()->anchoredPosition = {30, -40};
      hand = MakeHand("Hint");
    }
    engine.Step(kDt);
  }

  // Picture and caption both start inactive, so finding one active later proves that a call turned
  // it on. The caption hangs on the canvas and not under the hand, which lets the two be shown and
  // hidden independently. The registration test calls this again for further hands.
  SwipeHintImage* MakeHand(const char* name) {
    Engine::BuildScope scope(engine);
    GameObject* object = engine.CreateObject(name, &panel->transform());
    object->AddComponent<RectTransform>();
    object->AddComponent<CanvasGroup>();
    auto* made = object->AddComponent<SwipeHintImage>();
    GameObject* picture = engine.CreateObject("Hand", &object->transform());
    picture->AddComponent<RectTransform>();
    // An Image, despite the field's name. Alpha and scale are read from this child, while position
    // is read from the hand object's own rect.
    made->targetImgRect = picture->AddComponent<Image>();
    picture->SetActive(false);
    GameObject* holder = engine.CreateObject("Caption", &canvas->transform());
    holder->AddComponent<RectTransform>();
    made->hintText = holder->AddComponent<Text>();
    made->hintHolder = holder;
    holder->SetActive(false);
    return made;
  }

  // Leaves the frame counter alone, so waits made with it before the call under test do not shift
  // a table.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(kDt);
  }
  // Steps to frame n of a table, counting from the call.
  void StepTo(int n) {
    // The target must not lie behind the counter: a negative difference steps nothing, yet the
    // counter would still be set back and later rows would be read at the wrong time.
    Step(n - frame);
    frame = n;
  }

  // Relative to the panel, which is itself offset by (30, -40). Comparisons with world points
  // therefore go through ScreenPivot.
  Vector2 Pos() const { return hand->myrect->anchoredPosition; }
  Image& Picture() const { return *hand->targetImgRect; }
  float Alpha() const { return Picture().color.a; }
  float Scale() const { return Picture().transform().localScale().x; }
  bool Shown() const { return Picture().gameObject().activeSelf(); }
  // Asks the engine about the routine behind the hand's current handle. Tweens are not covered by
  // the answer; they are counted with engine.tweens().
  bool Running() { return engine.routines().IsRunning(hand->rotine); }
  // Where the hand's pivot is on the screen, as the UI draws it.
  Vector2 ScreenPivot() const { return hand->myrect->ScreenRect().center(); }

  Engine engine;
  Camera* camera = nullptr;
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  SwipeHintImage* hand = nullptr;
  // The last frame StepTo reached. A test that times a second action from zero has to reset it by
  // hand.
  int frame = 0;
};

// Alpha for a share t of the fade, since the hand peaks at 0.75 and not at 1. The first of 18
// fade-in frames gives 0.75 / 18, about 0.042.
float Faded(float t) { return 0.75f * t; }

// ---------------------------------------------------------------------------------------
// The one-way swipes: fade in and grow (18 frames), slide (45), fade out and swell
// (18, then held until 30), back to the start.

struct SwipeCase {
  const char* name;
  std::function<void(SwipeHintImage&)> call;
  // Anchored positions of the hand within the panel.
  Vector2 start, end;
  bool placedFirst;  // the hand is put at the start before its first fade-in
};

class OneWaySwipeTest : public SwipeHintTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(OneWaySwipeTest, RunsTheFourPhasesFrameByFrame) {
  const SwipeCase& c = GetParam();
  // Matches no start point in the cases, so the first rows can tell a hand that fades in where it
  // stood from one that was moved first.
  const Vector2 standing{10, 20};
  hand->myrect->anchoredPosition = standing;
  // An unusual group alpha, so that a swipe writing to the group would show at the end of the
  // test.
  hand->canvasGroup->alpha = 0.3f;
  c.call(*hand);
  EXPECT_TRUE(Shown());
  const Vector2 fadeInPlace = c.placedFirst ? c.start : standing;
  struct Row {
    int n;
    Vector2 pos;
    float alpha, scale;
  };
  // The call already does the first step of the fade, so 18 frames end at 17. The slide's first
  // step is frame 18 and its 45th is 62: for Up, y goes from -200 to about -191.1 at frame 18.
  // Fading out fills 63 to 80 and the hold lasts to 92. Frame 93 opens the second cycle at the
  // start point, even where the first fade-in ran elsewhere.
  const Row rows[] = {
      {0, fadeInPlace, Faded(1 / 18.f), 0.5f + 0.5f / 18},
      {17, fadeInPlace, 0.75f, 1},
      {18, c.start + (c.end - c.start) / 45.f, 0.75f, 1},
      {62, c.end, 0.75f, 1},
      {63, c.end, Faded(17 / 18.f), 1 + 0.3f / 18},
      {80, c.end, 0, 1.3f},
      {92, c.end, 0, 1.3f},
      {93, c.start, Faded(1 / 18.f), 0.5f + 0.5f / 18},
      {111, c.start + (c.end - c.start) / 45.f, 0.75f, 1},
  };
  for (const Row& row : rows) {
    StepTo(row.n);
    SCOPED_TRACE("frame " + std::to_string(row.n));
    EXPECT_NEAR(Pos().x, row.pos.x, kTol);
    EXPECT_NEAR(Pos().y, row.pos.y, kTol);
    EXPECT_NEAR(Alpha(), row.alpha, kTol);
    EXPECT_NEAR(Scale(), row.scale, kTol);
  }
  EXPECT_FLOAT_EQ(hand->canvasGroup->alpha, 0.3f);  // only the drags restore the group
  // These swipes repeat without the flag, so clearing it is no way to end them.
  EXPECT_FALSE(hand->moveBetween);
}

// The argument of the four plain swipes is the coordinate across the movement: SwipeUp(30) keeps x
// at 30 while y runs from -200 to 200, and SwipeRight(40) keeps y at 40. SwipeUpFromTo takes both
// y values and keeps x at 0.
INSTANTIATE_TEST_SUITE_P(
    Swipes, OneWaySwipeTest,
    ::testing::Values(SwipeCase{"Up", [](SwipeHintImage& h) { h.SwipeUp(30); }, {30, -200}, {30, 200}, false},
                      SwipeCase{"Down", [](SwipeHintImage& h) { h.SwipeDown(30); }, {30, 200}, {30, -200}, false},
                      SwipeCase{"Right", [](SwipeHintImage& h) { h.SwipeRight(40); }, {-125, 40}, {125, 40}, false},
                      SwipeCase{"Left", [](SwipeHintImage& h) { h.SwipeLeft(40); }, {125, 40}, {-125, 40}, true},
                      SwipeCase{"UpFromTo", [](SwipeHintImage& h) { h.SwipeUpFromTo(-50, 300); }, {0, -50},
                                {0, 300}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The left-right loop.

TEST_F(SwipeHintTest, LeftRightLoopsWhileTheFlagHoldsAndEndsWithAGrow) {
  // Four different channel values, so a write to any one of them breaks the equality below.
  const Color marker{0.2f, 0.3f, 0.4f, 0.5f};
  Picture().color = marker;
  hand->SwipeLeftRight(100);
  EXPECT_TRUE(hand->moveBetween);
  struct Row {
    int n;
    float x, scale;
  };
  // The opening grow starts at 0.6, unlike the closing one, which starts at 0.5. A crossing covers
  // 250 units in 60 frames, about 4.17 a frame, and the hand turns without a pause: it is at -125
  // in frame 77 and on its way back in frame 78.
  const Row rows[] = {
      {0, 125, 0.6f + 0.4f / 18},  {17, 125, 1},  {18, 125 - 250 / 60.f, 1}, {77, -125, 1},
      {78, -125 + 250 / 60.f, 1},  {137, 125, 1}, {197, -125, 1},
  };
  for (const Row& row : rows) {
    StepTo(row.n);
    SCOPED_TRACE("frame " + std::to_string(row.n));
    EXPECT_NEAR(Pos().x, row.x, kTol);
    EXPECT_NEAR(Pos().y, 100, kTol);
    EXPECT_NEAR(Scale(), row.scale, kTol);
    EXPECT_EQ(Picture().color, marker);  // the loop never fades
  }
  // Cleared behind the loop's back (not through EndMovment): the slide stops where it
  // stands and the closing grow runs, 18 frames.
  StepTo(207);
  // Frame 207 is the tenth of a rightward crossing, near x = -83.3, so the hand is clear of both
  // ends and a further step would be visible.
  const Vector2 stoppedAt = Pos();
  hand->moveBetween = false;
  StepTo(208);
  EXPECT_EQ(Pos(), stoppedAt);
  EXPECT_NEAR(Scale(), 0.5f + 0.5f / 18, kTol);
  StepTo(225);
  EXPECT_NEAR(Scale(), 1, kTol);
  // Frame 225 shows the full scale, but the routine needs one more resume to finish. Ending
  // through the flag leaves the picture visible, unlike EndMovment.
  EXPECT_TRUE(Running());
  StepTo(226);
  EXPECT_FALSE(Running());
  EXPECT_TRUE(Shown());
}

// ---------------------------------------------------------------------------------------
// The zig-zag.

// The sequence of points the hand comes close to, each listed once per visit.
std::vector<int> Visits(SwipeHintTest& test, const std::vector<Vector2>& points, int frames, float radius) {
  // A point is added when it differs from the last one noted, so lingering near it counts once.
  // The radius must stay below half the smallest distance between two points, or both could match
  // in one frame and alternate. The place before the first step is checked too.
  std::vector<int> visits;
  for (int i = 0; i <= frames; ++i) {
    for (int p = 0; p < static_cast<int>(points.size()); ++p)
      if (glm::length(test.Pos() - points[p]) < radius && (visits.empty() || visits.back() != p)) visits.push_back(p);
    test.Step();
  }
  return visits;
}

struct PointsCase {
  const char* name;
  std::vector<Vector2> points;
  // Indices into points, in the order the hand should reach them.
  std::vector<int> visits;
};

class HandZigZagTest : public SwipeHintTest, public ::testing::WithParamInterface<PointsCase> {};

// Seven legs after the starting point give eight visits for three or more points. The radius of 35
// accepts a hand that comes near a point without landing exactly on it.
TEST_P(HandZigZagTest, StartsAtTheFirstPointAndNeverReturnsToIt) {
  const PointsCase& c = GetParam();
  hand->SwipeBetweenPoints(c.points, 0.29f);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(hand->moveBetween);
  EXPECT_EQ(Pos(), c.points[0]);
  EXPECT_NEAR(Alpha(), Faded(1 / 18.f), kTol);
  // Fade-in, then seven legs of 0.3 s each.
  EXPECT_EQ(Visits(*this, c.points, 18 + 7 * 18, 35), c.visits);
}

// After the last point the order wraps to index 1, hence 3 is followed by 1 and index 0 does not
// return. With two points the wrap leads from 1 to 1, so the hand stays put and no further visit
// is noted.
INSTANTIATE_TEST_SUITE_P(
    Points, HandZigZagTest,
    ::testing::Values(PointsCase{"Resin", kResinPoints, {0, 1, 2, 3, 1, 2, 3, 1}},
                      PointsCase{"UvScanner", {{-100, 100}, {100, 50}, {-100, -50}, {100, -100}}, {0, 1, 2, 3, 1, 2, 3, 1}},
                      PointsCase{"TwoPoints", {{-150, 0}, {150, 0}}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeHintTest, ZigZagEndsWithAFadeOutWhenTheFlagIsClearedBehindItsBack) {
  hand->SwipeBetweenPoints(kResinPoints, 0.29f);
  StepTo(40);
  // The closing fade takes frames 41 to 58 and the routine is over in frame 59. There is no
  // transparent hold here, whereas the swipes' and drags' fade-out lasts 30 frames.
  hand->moveBetween = false;
  StepTo(41);
  EXPECT_NEAR(Alpha(), Faded(17 / 18.f), kTol);
  StepTo(58);
  EXPECT_NEAR(Alpha(), 0, kTol);
  StepTo(59);
  EXPECT_FALSE(Running());
}

TEST_F(SwipeHintTest, LeftRightReplacesTheZigZagButItsTweensRunOut) {
  hand->SwipeBetweenPoints(kResinPoints, 0.29f);
  StepTo(40);
  // Frame 40 becomes frame 0 of the new loop. The old routine is replaced at once, but its tween
  // belongs to the engine and competes with the loop for the hand's position until it expires.
  hand->SwipeLeftRight(0);
  // The zig-zag started its last tween in frame 40; it pulls the hand for 0.29 s more.
  EXPECT_GT(engine.tweens().PlayingCount(), 0);
  StepTo(40 + 17);
  EXPECT_EQ(engine.tweens().PlayingCount(), 0);  // and no new ones were started
  StepTo(40 + 30);
  // The loop slides from its own frame 18, so its frame 30 has made 13 steps: 125 - 250 * 13 / 60,
  // about 70.8. The leftover tween has not shifted it, because the slide does not build on the
  // hand's current place.
  EXPECT_NEAR(Pos().x, 125 - 250 * (30 - 17) / 60.f, kTol);  // the loop alone moves the hand now
  EXPECT_NEAR(Pos().y, 0, kTol);
}

// The wrap to index 1 needs a second point. A shorter list is refused before anything changes and
// adds one error line.
TEST_F(SwipeHintTest, ZigZagWithFewerThanTwoPointsStartsNothing) {
  hand->SwipeBetweenPoints({{5, 5}}, 0.29f);
  EXPECT_FALSE(hand->rotine);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(hand->moveBetween);
  EXPECT_EQ(engine.log().ErrorLines().size(), 1u);
  Step();  // and the frame comes back
}

// ---------------------------------------------------------------------------------------
// Ending and stopping.

struct EndCase {
  const char* name;
  // Takes the fixture rather than the hand, because the hand exists only once the fixture has been
  // built.
  std::function<void(SwipeHintTest&)> start;
  int framesBefore;
};

class HandEndMovmentTest : public SwipeHintTest, public ::testing::WithParamInterface<EndCase> {};

// The cases end the movement in different phases, as what is left to clean up differs between a
// fade, a slide and a running tween.
TEST_P(HandEndMovmentTest, HidesAtOnceSkipsTheEndPhasesAndARestartBeginsTransparent) {
  const EndCase& c = GetParam();
  c.start(*this);
  Step(c.framesBefore);
  hand->SetHandText("Drag it");
  hand->EndMovment();
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(hand->moveBetween);
  EXPECT_FALSE(hand->rotine);
  EXPECT_TRUE(hand->hintHolder->activeSelf());  // the caption is not the hand's to hide
  const Color color = Picture().color;
  const float scale = Scale();
  // Forty frames outlast the longest closing phase, 30 frames, so a routine that had survived
  // would have changed the colour or the scale by now.
  Step(40);
  EXPECT_EQ(Picture().color, color);  // no closing fade or grow ran
  EXPECT_EQ(Scale(), scale);

  // The restart must not inherit the alpha or scale the interrupted movement left behind: both
  // begin again at the first fade-in step.
  hand->SwipeBetweenPoints(kResinPoints, 0.29f);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Pos(), kResinPoints[0]);
  EXPECT_NEAR(Alpha(), Faded(1 / 18.f), kTol);
  EXPECT_NEAR(Scale(), 0.5f + 0.5f / 18, kTol);
}

// Both points lie at z = 0, ten units in front of the camera, and differ in x and y, so a mix-up
// of axes or ends shows.
const Vector3 kWorldA{1, 2, 0};
const Vector3 kWorldB{-2, -1, 0};

INSTANTIATE_TEST_SUITE_P(
    Ends, HandEndMovmentTest,
    ::testing::Values(
        EndCase{"ZigZagFadingIn", [](SwipeHintTest& t) { t.hand->SwipeBetweenPoints(kResinPoints, 0.29f); }, 5},
        EndCase{"ZigZagGliding", [](SwipeHintTest& t) { t.hand->SwipeBetweenPoints(kResinPoints, 0.29f); }, 40},
        EndCase{"LeftRightSliding", [](SwipeHintTest& t) { t.hand->SwipeLeftRight(0); }, 40},
        EndCase{"DragFadingIn", [](SwipeHintTest& t) { t.hand->SwipeFromTo(kWorldA, kWorldB); }, 5},
        EndCase{"OneWayFadingOut", [](SwipeHintTest& t) { t.hand->SwipeRight(0); }, 70}),
    [](const auto& info) { return std::string(info.param.name); });

// What should hold after the stop: the first three fields right away, running after ten more
// frames.
struct StopCase {
  const char* name;
  std::function<void(SwipeHintImage&)> call;
  bool handShown, captionShown, moveBetween, running;
};

class HandStopTest : public SwipeHintTest, public ::testing::WithParamInterface<StopCase> {};

// The three stops overlap without being interchangeable. StopHand hides hand and caption and halts
// the routine but leaves the flag set; EndMovment clears the flag and keeps the caption;
// DisableHintText hides the caption while the hand goes on.
TEST_P(HandStopTest, EachStopLeavesTheRestAlone) {
  const StopCase& c = GetParam();
  hand->SetHandText("Pour");
  EXPECT_TRUE(hand->hintHolder->activeSelf());
  hand->SwipeLeftRight(0);
  // Well inside the first crossing (frames 18 to 77). Left running, x goes from about 70.8 here to
  // about 29.2 at frame 40, so the position alone tells whether the swipe still moves.
  StepTo(30);
  c.call(*hand);
  EXPECT_EQ(Shown(), c.handShown);
  EXPECT_EQ(hand->hintHolder->activeSelf(), c.captionShown);
  EXPECT_EQ(hand->moveBetween, c.moveBetween);
  EXPECT_EQ(hand->hintText->text, "Pour");
  const Vector2 pos = Pos();
  StepTo(40);
  EXPECT_EQ(Running(), c.running);
  EXPECT_EQ(Pos() != pos, c.running);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, HandStopTest,
    ::testing::Values(StopCase{"StopHand", [](SwipeHintImage& h) { h.StopHand(); }, false, false, true, false},
                      StopCase{"EndMovment", [](SwipeHintImage& h) { h.EndMovment(); }, false, true, false, false},
                      StopCase{"DisableHintText", [](SwipeHintImage& h) { h.DisableHintText(); }, true, false, true,
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeHintTest, ChangeHandPosMovesTheHandButTheSwipeGoesOn) {
  hand->SwipeRight(0);
  StepTo(30);
  hand->ChangeHandPos(kWorldA);
  const Vector3 screenA = camera->WorldToScreenPoint(kWorldA);
  EXPECT_NEAR(ScreenPivot().x, screenA.x, kTol);
  EXPECT_NEAR(ScreenPivot().y, screenA.y, kTol);
  EXPECT_TRUE(Running());
  StepTo(31);
  // The slide works from its start and its own progress, so the jump lasts until the next frame:
  // step 14 of 45 puts x at -125 + 250 * 14 / 45, about -47.2.
  EXPECT_NEAR(Pos().x, -125 + 250 * (31 - 17) / 45.f, kTol);
  EXPECT_NEAR(Pos().y, 0, kTol);
}

// ---------------------------------------------------------------------------------------
// Registration.

TEST_F(SwipeHintTest, ASecondLiveHandStaysUnregisteredAndSaysSo) {
  EXPECT_EQ(SwipeHintImage::instance.get(), hand);
  SwipeHintImage* second = MakeHand("Second");
  Step();
  EXPECT_EQ(SwipeHintImage::instance.get(), hand);
  // The whole debug log is compared, so the first hand must have registered without a line of its
  // own.
  EXPECT_EQ(engine.log().DebugLines(), std::vector<std::string>{"hint error"});
  EXPECT_TRUE(second->IsAlive());  // it does not destroy itself

  // With the first one gone with its object, the slot is empty and the next hand takes it.
  engine.Destroy(&hand->gameObject());
  // The step lets the destruction take effect. The second hand is still alive here but does not
  // move up into the empty slot.
  Step();
  EXPECT_FALSE(SwipeHintImage::instance);
  SwipeHintImage* third = MakeHand("Third");
  // Registration happens while the hand is being built; no frame has to pass first.
  EXPECT_EQ(SwipeHintImage::instance.get(), third);
  EXPECT_EQ(engine.log().DebugLines().size(), 1u);
}

// ---------------------------------------------------------------------------------------
// The drags between world positions, on screens of several sizes.

struct DragCase {
  const char* name;
  int width, height;
  bool followTargets;  // SwipeFromToTransform rather than SwipeFromTo
};

class HandDragTest : public SwipeHintTest, public ::testing::WithParamInterface<DragCase> {
 protected:
  // The test parameter is already set when the fixture is constructed, so it can choose the screen
  // before the engine exists.
  HandDragTest() : SwipeHintTest(Options(GetParam().width, GetParam().height)) {}
  void ExpectPivotAt(const Vector3& world) {
    const Vector3 screen = camera->WorldToScreenPoint(world);
    EXPECT_NEAR(ScreenPivot().x, screen.x, 0.01f);
    EXPECT_NEAR(ScreenPivot().y, screen.y, 0.01f);
  }
};

TEST_P(HandDragTest, GoesFromScreenPointToScreenPointThroughTheCamera) {
  const DragCase& c = GetParam();
  GameObject* a = engine.CreateObject("Tongs");
  GameObject* b = engine.CreateObject("Decoration");
  a->transform().SetPosition(kWorldA);
  b->transform().SetPosition(kWorldB);
  // A dimmed group would make the hand fainter than its own colour says. The drags set it back to
  // 1, which the one-way swipes do not.
  hand->canvasGroup->alpha = 0.2f;
  if (c.followTargets)
    hand->SwipeFromToTransform(a->transform(), b->transform());
  else
    hand->SwipeFromTo(kWorldA, kWorldB);
  EXPECT_FLOAT_EQ(hand->canvasGroup->alpha, 1);
  EXPECT_TRUE(hand->moveBetween);
  EXPECT_TRUE(Shown());
  ExpectPivotAt(kWorldA);
  EXPECT_NEAR(Alpha(), Faded(1 / 18.f), kTol);
  // Step 23 of the 45-frame slide, a little over halfway. A straight line in the world matches one
  // on the screen because both ends are equally far from the camera; points at different depths
  // would need another expectation.
  StepTo(40);
  ExpectPivotAt(Lerp(kWorldA, kWorldB, (40 - 17) / 45.f));  // linear on the screen too
  StepTo(62);
  ExpectPivotAt(kWorldB);

  // The decoration moves during the fade-out: only the following drag notices next cycle.
  const Vector3 moved{3, 3, 0};
  b->transform().SetPosition(moved);
  // Last frame of the hold. The hand still rests on the old target, so a move during the fade-out
  // does not drag it along.
  StepTo(92);
  EXPECT_NEAR(Scale(), 1.3f, kTol);
  ExpectPivotAt(kWorldB);
  StepTo(93);
  ExpectPivotAt(kWorldA);
  // End of the second cycle's slide, which began at frame 93. The following drag has read its
  // target anew; the other keeps the positions it was given.
  StepTo(93 + 62);
  ExpectPivotAt(c.followTargets ? moved : kWorldB);

  // Cleared behind its back during the third fade-in: the fade-out still runs in full
  // (30 frames), then the hand rests at the start.
  StepTo(190);
  // The third cycle began at frame 186, so this is the fifth fade-in frame, with alpha near 0.21.
  // The closing fade does not carry on from there: it starts from the full 0.75 and scale 1, which
  // makes the hand brighten for a moment.
  hand->moveBetween = false;
  StepTo(191);
  EXPECT_NEAR(Alpha(), Faded(17 / 18.f), kTol);
  EXPECT_NEAR(Scale(), 1 + 0.3f / 18, kTol);
  StepTo(220);
  EXPECT_TRUE(Running());
  EXPECT_NEAR(Alpha(), 0, kTol);
  StepTo(221);
  EXPECT_FALSE(Running());
  ExpectPivotAt(kWorldA);
}

// Half the reference size keeps the 9:16 shape, and 1200 by 1600 is a wider 3:4. Together they
// catch a conversion that is right only when one canvas unit is one pixel, or only for one shape.
INSTANTIATE_TEST_SUITE_P(Screens, HandDragTest,
                         ::testing::Values(DragCase{"FromToReference", 1080, 1920, false},
                                           DragCase{"FromToHalf", 540, 960, false},
                                           DragCase{"FromToWide", 1200, 1600, false},
                                           DragCase{"FollowReference", 1080, 1920, true},
                                           DragCase{"FollowWide", 1200, 1600, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Flashes: 0.5 s in at double speed, 0.65 s out (transparent for the last 0.15 s).

struct FlashCase {
  const char* name;
  std::function<void(SwipeHintImage&)> call;
  // Flashes expected to run; 0 for a negative request as well.
  int flashes;
};

class HandFlashTest : public SwipeHintTest, public ::testing::WithParamInterface<FlashCase> {};

// A flash is 30 frames in and 39 out, 69 together or 1.15 s, so the default twenty take 1380
// frames, 23 s.
TEST_P(HandFlashTest, EachFlashTakesSixtyNineFramesAndLeavesTheHandTransparent) {
  const FlashCase& c = GetParam();
  hand->myrect->anchoredPosition = {70, 80};
  Picture().color = {1, 1, 1, 0.4f};
  Picture().transform().SetLocalScale(Vector3(0.8f));
  c.call(*hand);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Pos(), Vector2(0.0f));
  // Without a flash to run, the hand is still shown and moved to the origin, but no routine starts
  // and its alpha stays as it was.
  if (c.flashes == 0) {
    EXPECT_FALSE(hand->rotine);
    EXPECT_NEAR(Alpha(), 0.4f, kTol);
    return;
  }
  struct Row {
    int n;
    float alpha;
  };
  // Double speed moves the fade by 2/60 a frame: half is reached at frame 14, full at 29, nothing
  // left at 59. Frames 60 to 68 are the transparent pause, and 69 opens the next flash.
  const Row rows[] = {{0, Faded(2 / 60.f)}, {14, Faded(0.5f)},      {29, 0.75f}, {30, Faded(1 - 2 / 60.f)},
                      {59, 0},              {68, 0},                {69, Faded(2 / 60.f)}};
  for (const Row& row : rows) {
    // For a single flash, frame 69 is where the routine ends, so the row that expects a second one
    // must be left out.
    if (row.n >= 69 * c.flashes) break;
    StepTo(row.n);
    SCOPED_TRACE("frame " + std::to_string(row.n));
    EXPECT_NEAR(Alpha(), row.alpha, kTol);
  }
  StepTo(69 * c.flashes - 1);
  EXPECT_TRUE(Running());
  StepTo(69 * c.flashes);
  EXPECT_FALSE(Running());
  EXPECT_TRUE(Shown());
  EXPECT_NEAR(Alpha(), 0, kTol);
  EXPECT_EQ(Pos(), Vector2(0.0f));
  EXPECT_NEAR(Scale(), 0.8f, kTol);  // flashes leave the scale alone
}

INSTANTIATE_TEST_SUITE_P(
    Flashes, HandFlashTest,
    ::testing::Values(FlashCase{"None", [](SwipeHintImage& h) { h.FlashHand(0); }, 0},
                      FlashCase{"Negative", [](SwipeHintImage& h) { h.FlashHand(-3); }, 0},
                      FlashCase{"One", [](SwipeHintImage& h) { h.FlashHand(1); }, 1},
                      FlashCase{"Three", [](SwipeHintImage& h) { h.FlashHand(3); }, 3},
                      FlashCase{"DefaultTwentyIn23Seconds", [](SwipeHintImage& h) { h.FlashHand(); }, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeHintTest, FlashesInPlaceOrAtAWorldPosition) {
  hand->myrect->anchoredPosition = {70, 80};
  hand->FlashHandInSamePos(1);
  EXPECT_EQ(Pos(), Vector2(70, 80));
  EXPECT_TRUE(Running());
  // With a count, ChangeHandPos flashes at the new place, whereas the overload without one just
  // moves the hand. No frame has passed since the first call, so the count starts here: two
  // flashes end at 2 * 69 = 138.
  hand->ChangeHandPos(kWorldB, 2);
  const Vector3 screenB = camera->WorldToScreenPoint(kWorldB);
  EXPECT_NEAR(ScreenPivot().x, screenB.x, 0.01f);
  EXPECT_NEAR(ScreenPivot().y, screenB.y, 0.01f);
  StepTo(137);
  EXPECT_TRUE(Running());  // two flashes: the one in place was replaced
  StepTo(138);
  EXPECT_FALSE(Running());
}

// ---------------------------------------------------------------------------------------
// The canvas pulse: 1 -> 0.6 -> 1 per flash (the value set before the clock moves, while
// the clock is at most flashTime), then a 0.6 s fade out and its first child reset.

struct PulseCase {
  const char* name;
  int flashsCount;
  float flashTime;
  // True starts the pulse as the object is enabled; false leaves it waiting for StartAnimation.
  bool startAutamticly;
};

class CanvasPulseTest : public SwipeHintTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(CanvasPulseTest, PulsesThenFadesAndResetsTheFirstChild) {
  const PulseCase& c = GetParam();
  HintAnimateCanvas* pulse = nullptr;
  RectTransform* child = nullptr;
  {
    Engine::BuildScope scope(engine);
    GameObject* object = engine.CreateObject("Tip", &canvas->transform());
    object->AddComponent<RectTransform>();
    pulse = object->AddComponent<HintAnimateCanvas>();
    pulse->canvasGroup = object->AddComponent<CanvasGroup>();
    pulse->flashsCount = c.flashsCount;
    pulse->flashTime = c.flashTime;
    pulse->startAutamticly = c.startAutamticly;
    GameObject* first = engine.CreateObject("Arrow", &object->transform());
    child = first->AddComponent<RectTransform>();
    // Position and scale are set away from the values expected after the reset, so the reset can
    // be seen.
    child->anchoredPosition = {300, 300};
    first->transform().SetLocalScale(Vector3(2.0f));
  }
  // Ten idle frames prove that nothing starts by itself. Step leaves the counter at 0, so the
  // tables count from StartAnimation here and from the end of the build scope in the automatic
  // cases.
  if (!c.startAutamticly) {
    Step(10);
    EXPECT_FLOAT_EQ(pulse->canvasGroup->alpha, 1);
    pulse->StartAnimation();
  }
  // Both ends of a ramp are shown, hence the extra frame: 0.4 s gives 24 + 1 = 25 and 0.2 s gives
  // 13. The 0.5 rounds, since the float product may fall just short of a whole number.
  const int ramp = static_cast<int>(c.flashTime * 60 + 0.5f) + 1;  // frames per half flash
  const int fade = 37;                                             // 0.6 s, both ends included
  // Four flashes of 0.4 s make 4 * 2 * 25 + 37 = 237 frames, the quick one 26 + 37 = 63, and no
  // flashes just the 37 of the fade.
  const int total = c.flashsCount * 2 * ramp + fade;
  EXPECT_FLOAT_EQ(pulse->canvasGroup->alpha, 1);
  if (c.flashsCount > 0) {
    // The lowest value stands for two frames, as the last of the way down and the first of the way
    // up. With a ramp of 25 these are frames 24 and 25; frame 37 is then halfway up at 0.8.
    StepTo(ramp - 1);
    EXPECT_NEAR(pulse->canvasGroup->alpha, 0.6f, kTol);
    StepTo(ramp);
    EXPECT_NEAR(pulse->canvasGroup->alpha, 0.6f, kTol);
    StepTo(ramp + (ramp - 1) / 2);
    EXPECT_NEAR(pulse->canvasGroup->alpha, 0.8f, kTol);
    StepTo(2 * ramp);
    EXPECT_NEAR(pulse->canvasGroup->alpha, 1, kTol);
  }
  StepTo(total - fade + 18);
  EXPECT_NEAR(pulse->canvasGroup->alpha, 0.5f, kTol);
  // Alpha has reached 0, yet the child keeps its place for this frame. The reset comes one frame
  // later, when the canvas is already invisible.
  StepTo(total - 1);
  EXPECT_NEAR(pulse->canvasGroup->alpha, 0, kTol);
  EXPECT_EQ(child->anchoredPosition, Vector2(300, 300));
  StepTo(total);
  EXPECT_FLOAT_EQ(pulse->canvasGroup->alpha, 0);
  EXPECT_EQ(child->anchoredPosition, Vector2(25, -50));
  EXPECT_EQ(child->transform().localScale(), Vector3(1.0f));
}

INSTANTIATE_TEST_SUITE_P(Pulses, CanvasPulseTest,
                         ::testing::Values(PulseCase{"DefaultsWhenEnabled", 4, 0.4f, true},
                                           PulseCase{"OneQuickFlashByHand", 1, 0.2f, false},
                                           PulseCase{"NoFlashesOnlyFades", 0, 0.4f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The second hand.

TEST_F(SwipeHintTest, SecondHandSwipesThreeTimesOnlyOnItsFirstShowing) {
  SecondHintImage* second = nullptr;
  RectTransform* rect = nullptr;
  GameObject* holder = nullptr;
  {
    Engine::BuildScope scope(engine);
    holder = engine.CreateObject("SecondHint", &canvas->transform());
    rect = holder->AddComponent<RectTransform>();
    second = holder->AddComponent<SecondHintImage>();
    GameObject* picture = engine.CreateObject("Hand", &holder->transform());
    picture->AddComponent<RectTransform>();
    second->targetImgRect = picture->AddComponent<Image>();
  }
  Image& image = *second->targetImgRect;
  // One value stands for both red and alpha, because this hand fades its colour channels together
  // and peaks at 1 instead of 0.75.
  struct Row {
    int n;
    float x, channel, scale;
  };
  // After 18 frames of fade-in the hand crosses 350 units in 60 frames, about 5.83 a frame. Three
  // trips there and back take 360 frames and end at 17 + 360 = 377. The fade-out fills 378 to 395
  // and leaves the scale at 1.
  const Row rows[] = {
      {0, -175, 1 / 18.f, 0.5f + 0.5f / 18},
      {17, -175, 1, 1},
      {18, -175 + 350 / 60.f, 1, 1},
      {77, 175, 1, 1},
      {137, -175, 1, 1},
      {377, -175, 1, 1},
      {378, -175, 17 / 18.f, 1},
      {395, -175, 0, 1},
  };
  for (const Row& row : rows) {
    StepTo(row.n);
    SCOPED_TRACE("frame " + std::to_string(row.n));
    EXPECT_NEAR(rect->anchoredPosition.x, row.x, kTol);
    EXPECT_NEAR(rect->anchoredPosition.y, -500, kTol);
    EXPECT_NEAR(image.color.r, row.channel, kTol);
    EXPECT_NEAR(image.color.a, row.channel, kTol);
    EXPECT_NEAR(image.transform().localScale().x, row.scale, kTol);
  }
  EXPECT_TRUE(holder->activeSelf());
  // The object switches itself off one frame after turning transparent, and the counter has by
  // then recorded the three trips.
  StepTo(396);
  EXPECT_FALSE(holder->activeSelf());
  EXPECT_EQ(second->counts, 3);

  // Shown again in the same scene: in and out at the left, 36 frames.
  holder->SetActive(true);
  // The second showing is timed from SetActive, so the counter has to start over.
  frame = 0;
  StepTo(17);
  EXPECT_NEAR(image.color.a, 1, kTol);
  // On the first showing the slide began in this frame. Now the fade-out begins here, because the
  // counter already stands at three and is kept while the object is hidden.
  StepTo(18);
  EXPECT_NEAR(image.color.a, 17 / 18.f, kTol);
  EXPECT_NEAR(rect->anchoredPosition.x, -175, kTol);
  StepTo(35);
  EXPECT_TRUE(holder->activeSelf());
  StepTo(36);
  EXPECT_FALSE(holder->activeSelf());
  EXPECT_EQ(second->counts, 3);
}

}  // namespace
}  // namespace lb
