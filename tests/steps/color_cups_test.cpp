// The colour cups on a small bench: a camera looking down +z at a row of cups, a physics
// world for the taps, a level manager with the resin step and its tool.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "scenes/color_cups_scene.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "steps/color_cups.h"
#include "steps/resin_step.h"

namespace lb {
namespace {

constexpr float kDt = 1 / 60.0f;
constexpr int kCupLayer = 8;
constexpr float kCupGap = 2;

// The defaults describe a free cup. For a day lock, requirment is the last day on which the cup
// stays locked, so 2 locks it on days 1 and 2 and the badge reads "Day 3". For a coins lock,
// authoredLocked decides and requirment is only shown on the badge.
struct CupSpec {
  Color color;
  ItemLockState lock = ItemLockState::none;
  int requirment = 0;
  bool authoredLocked = false;
};

// The engine owns the objects, and the raw pointers here are shortcuts into it that must not be
// used once it is gone. The world is declared before the engine and so outlives it.
class CupBench {
 public:
  CupBench(int day, const std::vector<CupSpec>& cups) {
    EngineOptions options;
    options.echoLog = false;
    engine = std::make_unique<Engine>(std::move(options));
    world.Attach(*engine);
    {
      // Nothing wakes until this scope closes, so the references between the level, the resin
      // step, the tool and the row can be set in any order within it.
      Engine::BuildScope build(*engine);
      GameObject* view = engine->CreateObject("Main Camera");
      view->SetTag("MainCamera");
      camera = view->AddComponent<Camera>();
      view->transform().SetPosition({0, 0, -10});

      gameManager = engine->CreateObject("GameManager")->AddComponent<GameManager>();
      GameObject* levelObject = engine->CreateObject("LevelManager");
      level = levelObject->AddComponent<LevelManager>();
      level->colorPickerLockObject = MakePrefab("Lock", [](GameObject& root) {
        root.engine().CreateObject("Label", &root.transform())->AddComponent<Text>();
      });
      resin = engine->CreateObject("ResinStep")->AddComponent<ResinStep_Manager>();
      dropper = engine->CreateObject("Dropper")->AddComponent<ColorDropper>();
      resin->fillerTransform = dropper;
      level->resinStep_Manager = resin;

      row = engine->CreateObject("ColorCups");
      // The mask has one bit per layer: layer 8 becomes 1 << 8 = 256. A cup on another layer would
      // not be tapped.
      row->AddComponent<TapDispatcher>()->layerMask = 1 << kCupLayer;
      holder = row->AddComponent<ColorCubsHolder>();
      for (size_t i = 0; i < cups.size(); ++i) {
        GameObject* cup = engine->CreateObject("ColorCup" + std::to_string(i), &row->transform());
        cup->transform().SetLocalPosition({kCupGap * static_cast<float>(i), 0, 0});
        cup->SetLayer(kCupLayer);
        // Created before anything else under the cup, so the paint is child 0, where the growth
        // test looks for it. A lock badge comes after it.
        engine->CreateObject("Paint", &cup->transform())->AddComponent<MeshRenderer>();
        cup->AddComponent<BoxCollider>();
        auto* cupHolder = cup->AddComponent<ColorCupHolder>();
        cupHolder->itemLockState = cups[i].lock;
        cupHolder->requirmentCount = cups[i].requirment;
        cupHolder->isLocked = cups[i].authoredLocked;
        // The colours are matched to the cups by position, so this list has to grow in the same
        // order as the row's children.
        holder->colors.push_back(cups[i].color);
        // The parameter hides the member of the same name, hence the explicit this.
        this->cups.push_back(cupHolder);
      }
      // Hidden before the scope closes, so that no cup starts or decides its lock until a test
      // shows the row.
      row->SetActive(false);
    }
    // Early enough although the objects are already awake, because the cups read the day only
    // after the row is shown.
    gameManager->currentDay = day;
    engine->Step(kDt);
  }

  // Shows the row and lets it grow to full size and the cups decide their locks.
  void ShowAndSettle() {
    row->SetActive(true);
    // 40 frames are two thirds of a second.
    for (int i = 0; i < 40; ++i) engine->Step(kDt);
  }

  void Tap(int cup) {
    // The point is worked out from where the cup stands now, so the row should be shown and fully
    // grown first. At its full scale of 0.7, cup 1 stands 2 * 0.7 = 1.4 units along the row, not
    // 2.
    const Vector3 at = camera->WorldToScreenPoint(cups[static_cast<size_t>(cup)]->transform().position());
    engine->input().PointerDown({at.x, at.y});
    // The press and the release get a frame each, and one more passes before the caller looks at
    // the result.
    engine->Step(kDt);
    engine->input().PointerUp({at.x, at.y});
    engine->Step(kDt);
    engine->Step(kDt);
  }

  std::string BadgeText(int cup) const {
    const ColorCupHolder* holder = cups[static_cast<size_t>(cup)];
    // An empty string means no badge and "?" means a badge without a label, so a failed comparison
    // tells the two apart.
    if (!holder->lockBadge) return "";
    const Text* label = holder->lockBadge->GetComponentInChildren<Text>(true);
    return label ? label->text : "?";
  }

  PhysicsWorld world;
  std::unique_ptr<Engine> engine;
  Camera* camera = nullptr;
  GameManager* gameManager = nullptr;
  LevelManager* level = nullptr;
  ResinStep_Manager* resin = nullptr;
  ColorDropper* dropper = nullptr;
  GameObject* row = nullptr;
  ColorCubsHolder* holder = nullptr;
  std::vector<ColorCupHolder*> cups;
};

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

TEST(ColorCupsLock, DecidedByLockStateAndDay) {
  struct Case {
    const char* name;
    int day;
    CupSpec cup;
    bool locked;
    const char* badge;
  };
  // The free cup is authored as locked and still opens, so the flag counts for nothing without a
  // lock state. The coins cup stays locked on day 9 although its number is 7, so the day does not
  // open it. Its badge shows the number as it is, while a day lock shows the number plus one.
  const Case cases[] = {
      {"free cup", 1, {kRed, ItemLockState::none, 5, true}, false, ""},
      // A lock reads the day the cup opens.
      {"day 2 cup on day 1", 1, {kRed, ItemLockState::days, 2}, true, "Day 3"},
      {"day 2 cup on day 2", 2, {kRed, ItemLockState::days, 2}, true, "Day 3"},
      {"day 2 cup on day 3", 3, {kRed, ItemLockState::days, 2}, false, ""},
      {"day lock overrides the authored flag", 3, {kRed, ItemLockState::days, 2, true}, false, ""},
      {"coins cup authored locked", 9, {kRed, ItemLockState::coins, 7, true}, true, "Day 7"},
      {"coins cup authored free", 1, {kRed, ItemLockState::coins, 7, false}, false, ""},
  };
  for (const Case& c : cases) {
    // Each case gets its own bench, because a cup decides its lock once and the day has to be set
    // before that.
    CupBench bench(c.day, {c.cup});
    bench.ShowAndSettle();
    EXPECT_EQ(bench.cups[0]->isLocked, c.locked) << c.name;
    EXPECT_EQ(bench.BadgeText(0), c.badge) << c.name;
    if (bench.cups[0]->lockBadge) {
      EXPECT_EQ(bench.cups[0]->lockBadge->transform().parent(), &bench.cups[0]->transform()) << c.name;
    }
  }
}

TEST(ColorCupsLock, CheckedOneFrameAfterFirstActivationAndOnlyOnce) {
  CupBench bench(1, {{kRed, ItemLockState::days, 1}});
  for (int i = 0; i < 3; ++i) bench.engine->Step(kDt);
  EXPECT_FALSE(bench.cups[0]->isLocked) << "an inactive cup decides nothing";

  bench.row->SetActive(true);
  // The check falls between Start and the lock decision, so an extra step here would already show
  // the cup locked.
  bench.engine->Step(kDt);  // Start: colour only
  EXPECT_FALSE(bench.cups[0]->isLocked);
  EXPECT_FALSE(bench.cups[0]->lockBadge);
  bench.engine->Step(kDt);  // one frame later: the lock
  EXPECT_TRUE(bench.cups[0]->isLocked);
  EXPECT_EQ(bench.BadgeText(0), "Day 2");

  // Hiding and showing again neither re-decides nor clones a second badge.
  bench.gameManager->currentDay = 4;
  // The day is now 4 and this cup's number is 1, so a second decision would open it. It has to
  // stay locked.
  bench.holder->FAdeOut();
  EXPECT_FALSE(bench.row->activeSelf()) << "FAdeOut hides at once";
  bench.ShowAndSettle();
  EXPECT_TRUE(bench.cups[0]->isLocked);
  EXPECT_EQ(bench.cups[0]->transform().childCount(), 2) << "paint and one badge";
}

TEST(ColorCubsHolder, ColoursCupsAndGrowsEachTimeItIsShown) {
  CupBench bench(1, {{kRed}, {kBlue}});
  // The second pass shows that growth begins again from a small scale and does not carry on from
  // the full size left by the first.
  for (int pass = 0; pass < 2; ++pass) {
    bench.row->SetActive(true);
    const auto paint = [&](int i) {
      return bench.cups[static_cast<size_t>(i)]->transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>();
    };
    // Shown between frames: the first growth step lands at once, with the last frame's
    // time, then one more each frame.
    for (int frame = 0; frame <= 30; ++frame) {
      if (frame > 0) bench.engine->Step(kDt);
      // 0.7 is the row's full scale. Frame 0 already counts one growth step, hence frame + 1, and
      // the minimum holds the scale at 0.7 once kGrowSeconds have passed.
      const float expected = 0.7f * std::min(1.0f, (frame + 1) * kDt / ColorCubsHolder::kGrowSeconds);
      ASSERT_NEAR(bench.row->transform().localScale().x, expected, 1e-4f) << "pass " << pass << " frame " << frame;
      ASSERT_NEAR(bench.row->transform().localScale().z, expected, 1e-4f);
    }
    EXPECT_EQ(bench.cups[1]->cupColor.b, 1.0f);
    EXPECT_EQ(paint(0)->material.color.r, 1.0f);
    EXPECT_EQ(paint(1)->material.color.b, 1.0f);
    EXPECT_EQ(paint(1)->material.color.r, 0.0f);
    bench.holder->FAdeOut();
    bench.engine->Step(kDt);
  }
}

TEST(ColorCupsTap, UnlockedCupColoursToolAndBrushLockedCupIsIgnored) {
  CupBench bench(1, {{kRed}, {kBlue, ItemLockState::days, 3}});
  bench.ShowAndSettle();
  ASSERT_TRUE(bench.cups[1]->isLocked);

  // The locked cup is tapped first, while both lists are still empty, so any reaction to it would
  // show. The free cup's single vibration then also proves that the first tap added none.
  bench.Tap(1);
  EXPECT_TRUE(bench.engine->app().Vibrations().empty()) << "a locked cup gives no feedback";
  EXPECT_TRUE(bench.resin->selectedColors.empty());

  bench.Tap(0);
  EXPECT_EQ(bench.engine->app().Vibrations(), std::vector<int>{25});
  EXPECT_EQ(bench.dropper->myColor.r, 1.0f);
  EXPECT_EQ(bench.dropper->myColor.b, 0.0f);
  EXPECT_EQ(bench.resin->brush.color.r, 1.0f);
  ASSERT_EQ(bench.resin->selectedColors.size(), 1u);
  // The step records colours as bytes, so a red of 1.0 in the cup is 255 here.
  EXPECT_EQ(bench.resin->selectedColors[0].r, 255);

  bench.Tap(0);
  EXPECT_EQ(bench.resin->selectedColors.size(), 1u) << "the same cup again records nothing new";
}

// The row's scrolling, driven the way the resin step drives it while a touch that began on
// the cups moves: fingerDown updated, then checkSwipe.
TEST(ColorCupsScroll, SidewaysSwipesMoveTheRowWithinRangeVerticalOnesDoNot) {
  CupBench bench(1, {{kRed}});
  bench.ShowAndSettle();
  ResinStep_Manager& step = *bench.resin;
  step.containersParent = &bench.row->transform();
  step.containersMoveRange = {-0.05f, 0.05f};
  step.containerMoveSpeed = 1;
  step.SWIPE_THRESHOLD = 1;
  // The distance one accepted swipe moves the row, however far the finger went: 1/60, about
  // 0.0167. No frame is stepped between the calls below, so it stays the same throughout.
  const float perFrame = bench.engine->time().deltaTime * step.containerMoveSpeed;
  ASSERT_GT(perFrame, 0);

  struct Move {
    const char* name;
    Vector2 finger;
    float expectedX;
    // fingerUp is the point the next swipe is measured from. It stays put while a move is within
    // the threshold and otherwise jumps to the finger, even if the row did not move.
    Vector2 expectedFingerUp;
  };
  // Starting at x = 0 with fingerUp = (100, 100).
  const Move moves[] = {
      {"left swipe moves +x", {90, 100}, perFrame, {90, 100}},
      {"small moves add up", {89.5f, 100.3f}, perFrame, {90, 100}},
      {"until past the threshold", {88.5f, 100.3f}, 2 * perFrame, {88.5f, 100.3f}},
      {"vertical swipe resets the reference only", {87, 110}, 2 * perFrame, {87, 110}},
      {"diagonal more vertical than sideways", {80, 120}, 2 * perFrame, {80, 120}},
      {"right swipe moves -x", {90, 120}, perFrame, {90, 120}},
      {"left again", {70, 120}, 2 * perFrame, {70, 120}},
      {"clamped at the top", {50, 120}, 0.05f, {50, 120}},
      {"stays clamped", {30, 120}, 0.05f, {30, 120}},
  };
  // Height and depth are given odd values so that a scroll which wrote more than x would be
  // noticed.
  bench.row->transform().SetLocalPosition({0, 0.25f, 1.5f});
  step.fingerUp = step.fingerDown = {100, 100};
  for (const Move& m : moves) {
    step.fingerDown = m.finger;
    // Tracing the table: 90 to 89.5 is within the threshold of 1, so the reference stays at 90,
    // and 88.5 is then 1.5 away and counts. From (80, 120) to (90, 120) the row goes back one
    // step. Three steps make 0.05, just the limit, and a fourth would give 0.067 but is held
    // there.
    step.checkSwipe();
    const Vector3 local = bench.row->transform().localPosition();
    EXPECT_NEAR(local.x, m.expectedX, 1e-5f) << m.name;
    EXPECT_FLOAT_EQ(local.y, 0.25f) << m.name;
    EXPECT_FLOAT_EQ(local.z, 1.5f) << m.name;
    EXPECT_FLOAT_EQ(step.fingerUp.x, m.expectedFingerUp.x) << m.name;
    EXPECT_FLOAT_EQ(step.fingerUp.y, m.expectedFingerUp.y) << m.name;
  }
  // And the low end.
  for (int i = 0; i < 20; ++i) {
    // From 0.05 down to -0.05 takes six steps of 1/60, so twenty run well into the lower limit.
    step.fingerDown.x += 10;
    step.checkSwipe();
  }
  EXPECT_FLOAT_EQ(bench.row->transform().localPosition().x, -0.05f);
}

// The scene's row: one named, tappable cup per palette colour, wired to the sequencer and
// the resin step, and the day locks showing their badges once the row is shown.
TEST(ColorCupsScene, BuildsTappableCupsWiredToTheStepsWithDayBadges) {
  static const std::shared_ptr<const GameContent> content = BuildGameContent();
  EngineOptions options;
  options.echoLog = false;
  Engine engine(std::move(options));
  LevelManager* level = nullptr;
  ResinStep_Manager* resin = nullptr;
  GameManager* gameManager = nullptr;
  ColorCubsHolder* cubs = nullptr;
  {
    Engine::BuildScope build(engine);
    gameManager = engine.CreateObject("GameManager")->AddComponent<GameManager>();
    GameObject* root = engine.CreateObject("Level");
    level = root->AddComponent<LevelManager>();
    resin = engine.CreateObject("ResinStep")->AddComponent<ResinStep_Manager>();
    cubs = BuildColorCups(engine, *content, *root, *level, *resin);
  }
  // Set before the row is shown, since the locks are decided from it at that point. The
  // expectations in the loop below assume day 2.
  gameManager->currentDay = 2;
  ASSERT_NE(cubs, nullptr);
  GameObject& row = cubs->gameObject();
  EXPECT_EQ(row.name(), "ColorCups");
  EXPECT_FALSE(row.activeSelf()) << "hidden until the colouring";
  EXPECT_EQ(level->colorCubs.get(), cubs);
  EXPECT_TRUE(level->colorPickerLockObject);
  EXPECT_EQ(resin->containersParent.get(), &row.transform());
  EXPECT_LT(resin->containersMoveRange.x, resin->containersMoveRange.y);
  ASSERT_NE(row.GetComponent<TapDispatcher>(), nullptr);
  // Taps and the resin step's own touches must agree on which layers hold cups.
  EXPECT_EQ(row.GetComponent<TapDispatcher>()->layerMask, resin->colorContainerMask);
  ASSERT_GE(row.transform().childCount(), 8);
  ASSERT_EQ(cubs->colors.size(), static_cast<size_t>(row.transform().childCount()));

  row.SetActive(true);
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  int locked = 0;
  for (int i = 0; i < row.transform().childCount(); ++i) {
    GameObject& cup = row.transform().GetChild(i)->gameObject();
    SCOPED_TRACE(cup.name());
    EXPECT_EQ(cup.name(), "ColorCup" + std::to_string(i));
    EXPECT_NE(cup.GetComponent<BoxCollider>(), nullptr);
    EXPECT_NE(resin->colorContainerMask & (1 << cup.layer()), 0);
    auto* holder = cup.GetComponent<ColorCupHolder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->cupColor.r, layout::kResinPalette[static_cast<size_t>(i)].color.r);
    const int day = kCupLockDays[static_cast<size_t>(i)];
    // A lock lasts through its own day, so on day 2 those numbered 2 or more still hold and one
    // numbered 1 has opened.
    EXPECT_EQ(holder->isLocked, day >= 2);
    if (holder->isLocked) {
      ++locked;
      ASSERT_TRUE(holder->lockBadge);
      const Text* label = holder->lockBadge->GetComponentInChildren<Text>(true);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text, "Day " + std::to_string(day + 1));
    }
  }
  // Without this the badge checks above could be skipped for every cup and the test would still
  // pass.
  EXPECT_GT(locked, 0) << "some cups wait for a later day";
}

// --- In the game --------------------------------------------------------------------------

// A touch that begins on a cup, as a player makes it in the colouring step: lifted where it
// began, or slid sideways across the row first.
struct CupTouch {
  const char* name;
  int cup;        // ColorCup<cup>; on day 1 cups 5 to 7 are locked
  float slideX;   // screen pixels the finger travels sideways before lifting; 0 is a tap
  bool picks;     // the cup's colour goes to the tool and the brush
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CupTouch. Failures then print the case's name in place of its raw bytes.
void PrintTo(const CupTouch& c, std::ostream* os) { *os << c.name; }

// Shared by the parameterised touches and by a plain test of the row's layout. GetParam has a
// value only in the former.
class CupTouchGameTest : public lb::testing::GameFixture, public ::testing::WithParamInterface<CupTouch> {
 protected:
  LevelManager& level() { return *LevelManager::instance; }
  ResinStep_Manager& resin() { return *level().resinStep_Manager; }

  // Plays from the start screen to the colouring by pressing named objects, with pauses for each
  // screen to follow. It needs a launched game, and the final check stops a run that got stuck on
  // the way from being taken for a fault in the cups.
  void PlayToColouring() {
    StepSeconds(2);
    Tap("StartButton");
    StepSeconds(2);
    Tap("FrameButton1");
    StepSeconds(1);
    Tap("NextButton");
    StepSeconds(1);
    Hold("Pendant", 4);
    StepSeconds(0.5);
    Tap("NextButton");
    StepSeconds(1);  // the row has grown in and the cups know their locks
    ASSERT_EQ(level().currentStep, GameSteps::coloringResin);
  }
};

TEST_P(CupTouchGameTest, ATouchBeginningOnAFreeCupPicksItWhereverItLifts) {
  const CupTouch& c = GetParam();
  Launch();
  PlayToColouring();
  const std::string name = "ColorCup" + std::to_string(c.cup);
  auto* cup = engine().Find(name)->GetComponent<ColorCupHolder>();
  ASSERT_EQ(cup->isLocked, c.cup >= 5);
  const Transform& row = *resin().containersParent;
  // Taken before the touch. The row is held by reference, so its position read at the end is the
  // current one.
  const float rowX = row.localPosition().x;
  ASSERT_TRUE(resin().selectedColors.empty());

  const std::optional<Vector2> at = session->ScreenPointOf(name);
  ASSERT_TRUE(at);
  engine().input().PointerDown(*at);
  Step();
  constexpr int kSlideFrames = 20;
  // A tap skips the loop. A slide of -300 pixels is spread over 20 frames, 15 pixels each, because
  // the row moves a step at a time and one big jump would scroll it only once.
  for (int i = 1; c.slideX != 0 && i <= kSlideFrames; ++i) {
    engine().input().PointerMove(*at + Vector2(c.slideX * static_cast<float>(i) / kSlideFrames, 0));
    Step();
  }
  // Lifted exactly where the last move ended, so the release adds no movement of its own.
  engine().input().PointerUp(*at + Vector2(c.slideX, 0));
  Step(2);

  if (c.picks) {
    // Exactly one colour: the slide crosses the row, but only the cup where the touch began may be
    // picked.
    ASSERT_EQ(resin().selectedColors.size(), 1u);
    EXPECT_EQ(resin().selectedColors[0], ToColor32(cup->cupColor));
    EXPECT_EQ(resin().brush.color, cup->cupColor);
  } else {
    EXPECT_TRUE(resin().selectedColors.empty());
  }
  // The row runs against the finger, so a slide to the left raises its x. This is checked for the
  // locked cup too, which gives no colour but still scrolls.
  if (c.slideX < 0) EXPECT_GT(row.localPosition().x, rowX) << "a slide to the left scrolls the row";
  if (c.slideX > 0) EXPECT_LT(row.localPosition().x, rowX) << "a slide to the right scrolls the row";
  if (c.slideX == 0) EXPECT_EQ(row.localPosition().x, rowX);
}

// The row at rest fits the screen: each cup is wholly in view or wholly past the edge, most
// of them in view; sliding the row all the way brings the last cup wholly in.
TEST_F(CupTouchGameTest, CupsAtRestAreWholeOnScreenOrWhollyOffAndTheRowScrollsToTheRest) {
  Launch();
  PlayToColouring();
  const Camera* camera = Camera::Main(engine());
  ASSERT_NE(camera, nullptr);
  const float width = static_cast<float>(engine().app().screenWidth());
  const Transform& row = *resin().containersParent;
  // The glass's rim, left and right of the cup's middle, on screen.
  const auto extent = [&](int i) {
    const Transform& cup = *row.GetChild(i);
    const Vector3 rim(0.08f * cup.lossyScale().x, 0.1f * cup.lossyScale().y, 0);
    // Subtracting a negative height puts the left point at the same height as the right one, so
    // both are measured along one edge of the glass.
    return std::pair{camera->WorldToScreenPoint(cup.position() - Vector3(rim.x, -rim.y, 0)).x,
                     camera->WorldToScreenPoint(cup.position() + rim).x};
  };
  int whole = 0;
  for (int i = 0; i < row.childCount(); ++i) {
    const auto [left, right] = extent(i);
    SCOPED_TRACE(i);
    const bool inside = left >= 0 && right <= width;
    const bool outside = right < 0 || left > width;
    EXPECT_TRUE(inside || outside) << "cut at the edge: " << left << " to " << right;
    // Adds 1 for a cup wholly in view and 0 otherwise.
    whole += inside;
  }
  EXPECT_GE(whole, 5);
  EXPECT_LT(whole, row.childCount()) << "some cups wait to be scrolled to";

  // Slid to the far end, the last cup shows whole.
  const std::optional<Vector2> at = session->ScreenPointOf("ColorCup1");
  ASSERT_TRUE(at);
  engine().input().PointerDown(*at);
  Step();
  for (int i = 1; i <= 120; ++i) {
    // 120 moves of 4 pixels end at 480, the point where the finger lifts. The finger goes right
    // because that lowers the row's x and brings in the later cups.
    engine().input().PointerMove(*at + Vector2(4.0f * static_cast<float>(i), 0));
    Step();
  }
  engine().input().PointerUp(*at + Vector2(480, 0));
  Step(2);
  const auto [left, right] = extent(row.childCount() - 1);
  EXPECT_GE(left, 0);
  EXPECT_LE(right, width);
}

// On day 1 cups 2 and 3 are free and cup 5 is locked. The last argument turns each case's name
// into part of the test's name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Touches, CupTouchGameTest,
                         ::testing::Values(CupTouch{"tap_on_a_free_cup", 2, 0, true},
                                           CupTouch{"free_cup_slid_left", 2, -300, true},
                                           CupTouch{"free_cup_slid_right", 3, 300, true},
                                           CupTouch{"locked_cup_tapped", 5, 0, false},
                                           CupTouch{"locked_cup_slid_left", 5, -300, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
