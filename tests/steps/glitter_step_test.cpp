// The glitter step on a small workbench (a camera looking straight down on a draw area
// squashed like the resin, a catching floor, the HUD's next button, the hand and the burst
// pool) and in the real game, played up to the glitter step and shaken over the pendant.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "customer/swipe_hint.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/object_pool.h"
#include "steps/glitter_step.h"

namespace lb {
namespace {

constexpr float kDt = 1 / 60.0f;

// A flake as the scene makes them: a body with a thick box, lying flat as it falls.
PrefabRef FlakeTemplate(const std::string& name) {
  // The body is built the same way for flakeA, flakeB and flakeC, so the tests tell them apart by
  // prefab name alone.
  return MakePrefab(name, [](GameObject& root) {
    auto* box = root.AddComponent<BoxCollider>();
    // Under Euler(90, 0, 0), the pose the tests expect, the local z axis stands upright, so the
    // 0.08 side is the box's height in the world and the other two sides lie level.
    box->size = Vector3(0.03f, 0.03f, 0.08f);
    auto* body = root.AddComponent<Rigidbody>();
    // Contacts must not tumble the body: the landing test compares the flake's final rotation with
    // the flat one it started with.
    body->freezeRotation = true;
    root.AddComponent<GlitterPrefabs>();
  });
}

// q and -q are the same rotation, hence the absolute value. The dot product of unit quaternions is
// the cosine of half the angle between them, so 1 - 1e-5 lets through a difference of about half a
// degree.
bool SameRotation(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

class GlitterBench : public ::testing::Test {
 protected:
  // The build scope stays open to the end of the constructor, so every object and the fields that
  // link them are set before it closes. The can ends up switched off; a test shows it either
  // through the step, by choosing a kind, or by activating it directly to try the can alone.
  GlitterBench() {
    EngineOptions options;
    options.echoLog = false;
    engine = std::make_unique<Engine>(std::move(options));
    world.Attach(*engine);
    audio.Attach(*engine);
    Engine::BuildScope build(*engine);

    GameObject* cameraObject = engine->CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetPosition({0, 3, 0});
    cameraObject->transform().SetEulerAngles({90, 0, 0});
    camera = cameraObject->AddComponent<Camera>();

    engine->CreateObject("EventSystem")->AddComponent<EventSystem>();
    GameObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    // This is the piece of UI that a press at Centre() hits. It starts inactive, so presses there
    // count as off the UI until a test switches it on.
    uiPanel = engine->CreateObject("Panel", &canvas->transform());
    auto* rect = uiPanel->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = Vector2(0.5f, 0.5f);
    rect->sizeDelta = Vector2(200, 200);
    uiPanel->AddComponent<Image>();
    uiPanel->SetActive(false);
    ui = engine->CreateObject("UI")->AddComponent<UIManager>();
    nextButton = engine->CreateObject("NextButton", &canvas->transform());
    nextButton->SetActive(false);
    ui->nextButton = nextButton;
    GameObject* handObject = engine->CreateObject("Hand", &canvas->transform());
    handObject->AddComponent<RectTransform>();
    handObject->AddComponent<CanvasGroup>();
    hand = handObject->AddComponent<SwipeHintImage>();
    GameObject* picture = engine->CreateObject("Picture", &handObject->transform());
    picture->AddComponent<RectTransform>();
    hand->targetImgRect = picture->AddComponent<Image>();
    hand->targetImgRect->raycastTarget = false;  // the hand never catches a press

    auto* pool = engine->CreateObject("Pool")->AddComponent<MyObjectPool>();
    // The pool's tag 0 is the queue that the kind-choosing test looks up to see where the burst
    // was placed.
    pool->pools.push_back({0, MakePrefab("Burst", [](GameObject& root) { root.AddComponent<ParticleSystem>(); }), 1});

    bench = engine->CreateObject("Bench");
    // The draw area is squashed in y as the poured resin is, and lies at y = 0.5.
    drawArea = engine->CreateObject("Resin", &bench->transform());
    drawArea->SetTag("drawArea");
    drawArea->transform().SetPosition({0, 0.5f, 0});
    drawArea->transform().SetLocalScale({1, 0.15f, 1});
    // The object's scale applies to the box too: 0.2 * 0.15 makes it 0.03 thick, and its centre
    // rises by 0.1 * 0.15 = 0.015. In the world it spans y from 0.5 to 0.53, so local y = 0 is its
    // underside.
    auto* areaBox = drawArea->AddComponent<BoxCollider>();
    areaBox->size = Vector3(1, 0.2f, 1);
    areaBox->center = Vector3(0, 0.1f, 0);
    GameObject* floor = engine->CreateObject("Floor", &bench->transform());
    floor->SetTag("end");
    floor->transform().SetPosition({0, -0.5f, 0});
    auto* floorBox = floor->AddComponent<BoxCollider>();
    floorBox->size = Vector3(20, 0.1f, 20);
    // As a trigger the floor reports a flake without holding it up. It is far wider than the draw
    // area, so flakes that miss the area still reach it.
    floorBox->isTrigger = true;

    GameObject* canObject = engine->CreateObject("GlitterCan", &bench->transform());
    canObject->transform().SetPosition(kCanRest);
    can = canObject->AddComponent<GlitterCanHolder>();
    GameObject* cup = engine->CreateObject("Cup", &canObject->transform());
    cup->transform().SetLocalPosition(kCupRest);
    can->cupHolder = cup->transform();
    auto* spout = canObject->AddComponent<BoxCollider>();
    spout->size = Vector3(0.1f);
    // The box marks the region where flakes are born. Being a trigger, it does not block the
    // flakes that start inside it.
    spout->isTrigger = true;
    can->boxCollider = spout;
    canObject->SetActive(false);

    GameObject* stepObject = engine->CreateObject("GlitterStep");
    step = stepObject->AddComponent<GlitterCanMover_Manager>();
    step->glitterCanHolder = can;
    // Kind 0 has one variant and kind 1 has two, so the tests can tell a kind's whole list from
    // its first entry.
    step->glitterPrefabs = {{{flakeA}}, {{flakeB, flakeC}}};
    step->offset = kOffset;
    sound = stepObject->AddComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    clip->name = "glitter";
    // At any usual sample rate this lasts far longer than a frame, so the sound is still playing
    // when the press test looks at it one frame after the press.
    clip->samples.assign(44100, 0.1f);
    sound->clip = clip;
    step->glitterEnter = sound;
  }

  // Audio moves on after the engine by the same time, so a sound started during a frame is already
  // advanced in that frame.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine->Step(kDt);
      audio.Update(kDt);
    }
  }
  // The half rounds to the nearest frame. 0.45 s is 27 frames, but the float division can land
  // just below 27, and plain truncation would then lose one.
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kDt + 0.5f)); }
  // One frame runs before the step starts, so the step begins on a bench that is already live, and
  // input left over from an earlier pass of a loop has had its frame.
  void StartStep(bool hint = false) {
    Step();
    step->StartLevelPlaying(hint);
  }
  Vector2 Centre() const { return {1080 / 2.0f, 1920 / 2.0f}; }
  Vector2 OffUi() const { return {540, 300}; }
  // Requests pile up for the engine's whole life, so a test that wants the vibrations of one frame
  // takes the difference of two calls. Matching the exact length leaves out vibrations of other
  // lengths.
  int Vibrations(int milliseconds) const {
    int count = 0;
    for (const auto& request : engine->app().haptics().Requests()) count += request.milliseconds == milliseconds;
    return count;
  }
  // Where the can goes for a finger at a screen point.
  Vector3 CanPointFor(Vector2 screen) const {
    // castDistance serves as the depth in front of the camera and must be set first by starting
    // the step. On the bench it is sqrt(1.25), about 1.118, so for the screen's centre the can
    // goes to y = 3 - 1.118 - 1.3, about 0.58, just above the draw area.
    return camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, step->castDistance)) + kOffset;
  }
  std::vector<GlitterPrefabs*> Flakes() const {
    // Spares that are switched off are not found, while flakes stuck in the draw area are, because
    // the area itself hangs under the bench.
    std::vector<GlitterPrefabs*> all = bench->GetComponentsInChildren<GlitterPrefabs>();
    return all;
  }
  // The total grows over the whole test, so callers compare the values before and after an action.
  int BurstPlays() const {
    int plays = 0;
    for (const auto& [tag, queue] : MyObjectPool::instance->poolDictionary)
      for (size_t i = 0; i < queue.size(); ++i)
        plays += queue.At(i)->GetComponent<ParticleSystem>()->playCount();
    return plays;
  }

  // The can stands off the camera's axis, so the distance two units above it is not a
  // plain difference of heights: sqrt(0.3^2 + 1^2 + 0.4^2).
  const Vector3 kCanRest{0.3f, 0, 0.4f};
  // The x and z are not zero so that the shake test can see them kept while y swings.
  const Vector3 kCupRest{0.01f, 0, 0.02f};
  const Vector3 kOffset{0, -1.3f, 0};
  // Default initialisers run before the constructor's body, so the three templates already exist
  // when the body puts them into the step's kinds.
  PrefabRef flakeA = FlakeTemplate("Flake.A");
  PrefabRef flakeB = FlakeTemplate("Flake.B");
  PrefabRef flakeC = FlakeTemplate("Flake.C");

  PhysicsWorld world;
  AudioSystem audio;  // outlive the engine
  std::unique_ptr<Engine> engine;
  Camera* camera = nullptr;
  GameObject* uiPanel = nullptr;
  UIManager* ui = nullptr;
  GameObject* nextButton = nullptr;
  SwipeHintImage* hand = nullptr;
  GameObject* bench = nullptr;
  GameObject* drawArea = nullptr;
  GlitterCanHolder* can = nullptr;
  GlitterCanMover_Manager* step = nullptr;
  AudioSource* sound = nullptr;
};

// The two waits bracket the half second: 27 frames (0.45 s) still show no button, and 6 more make
// 33 frames (0.55 s), when it must be there. The finger is down for the first wait, so the test
// also covers a press on a step without a kind.
TEST_F(GlitterBench, StepOffersNextAfterHalfASecondAndIgnoresTouchesUntilAKindIsChosen) {
  StartStep();
  EXPECT_TRUE(step->isPlaying);
  EXPECT_NEAR(step->castDistance, std::sqrt(0.3f * 0.3f + 1 + 0.4f * 0.4f), 1e-5f);
  EXPECT_FALSE(can->gameObject().activeSelf());

  engine->input().PointerDown(Centre());
  StepSeconds(0.45f);
  EXPECT_FALSE(nextButton->activeSelf());
  engine->input().PointerUp(Centre());
  Step(6);
  EXPECT_TRUE(nextButton->activeSelf());
  // The hidden can neither moved nor counted the press.
  EXPECT_EQ(engine->app().haptics().Requests().size(), 0u);
  EXPECT_EQ(can->transform().position(), kCanRest);

  step->StopLevelPlaying();
  EXPECT_FALSE(step->isPlaying);
  EXPECT_FALSE(step->IsGliterUsed());
}

// Both ids outside the list, 2 and -1, must still show a can filled with kind 0, but without the
// burst. Every pass stops the step again, which hides the can, so the next pass proves that
// choosing is what shows it.
TEST_F(GlitterBench, ChoosingAKindShowsTheCanWithItsFlakesAndABurstOnlyForAKnownId) {
  const struct {
    int id;
    std::vector<std::string> flakes;
    int bursts;
  } cases[] = {
      {0, {"Flake.A"}, 1},
      {1, {"Flake.B", "Flake.C"}, 1},
      {2, {"Flake.A"}, 0},   // past the end: the first kind
      {-1, {"Flake.A"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StartStep();
    const int before = BurstPlays();
    step->ChangeGlitterPrefabs(c.id);
    EXPECT_TRUE(can->gameObject().activeSelf());
    std::vector<std::string> names;
    for (const PrefabRef& prefab : can->glittersPrefabs) names.push_back(prefab->name);
    EXPECT_EQ(names, c.flakes);
    // Comparing with the count taken before keeps the bursts of earlier passes out of the result.
    EXPECT_EQ(BurstPlays() - before, c.bursts);
    if (c.bursts) {
      EXPECT_EQ(MyObjectPool::instance->poolDictionary[0].At(0)->transform().position(), kCanRest);
    }
    step->StopLevelPlaying();
    EXPECT_FALSE(can->gameObject().activeSelf());
  }
}

TEST_F(GlitterBench, PressOffTheUiShakesTheCanWhichFollowsAndTiltsWithTheFinger) {
  StartStep();
  step->ChangeGlitterPrefabs(0);
  engine->input().PointerDown(Centre());
  Step();
  EXPECT_TRUE(step->isMousePressed);
  EXPECT_TRUE(can->startThrowing);
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_GE(Vibrations(25), 1);

  for (const Vector2 at : {Centre(), Vector2(700, 1300), Vector2(200, 500)}) {
    engine->input().PointerMove(at);
    Step(2);  // moved, then stationary
    const Vector3 expected = CanPointFor(at);
    EXPECT_LT(glm::length(can->transform().position() - expected), 1e-4f);
    // The expected tilt comes from the can's own target point in the world, offset included, not
    // from the finger's screen position.
    EXPECT_TRUE(SameRotation(can->transform().rotation(), Euler(step->TiltAt(expected))));
  }
  // Shaking and dragging alone do not count as use; the flag changes when the finger is lifted.
  EXPECT_FALSE(step->IsGliterUsed());
  engine->input().PointerUp(Vector2(200, 500));
  Step();
  EXPECT_TRUE(step->IsGliterUsed());
  EXPECT_FALSE(can->startThrowing);
  EXPECT_FALSE(step->isMousePressed);
}

// Press and release get a frame each, which is too short for a flake to be shed. Use is therefore
// judged by the release of a press off the UI, not by flakes having fallen.
TEST_F(GlitterBench, ASingleTapOffTheUiCountsAsGlitterUsed) {
  StartStep();
  step->ChangeGlitterPrefabs(1);
  engine->input().PointerDown(Centre());
  Step();
  engine->input().PointerUp(Centre());
  Step();
  EXPECT_TRUE(step->IsGliterUsed());
  EXPECT_TRUE(Flakes().empty());
}

// Where the press began decides for its whole length. The finger leaves the panel and stays off it
// for ten frames, yet neither the move nor the release may count.
TEST_F(GlitterBench, PressBeginningOnTheUiNeitherShakesNorMovesTheCanAndItsReleaseCountsNothing) {
  uiPanel->SetActive(true);
  StartStep();
  step->ChangeGlitterPrefabs(0);
  engine->input().PointerDown(Centre());
  Step();
  engine->input().PointerMove(OffUi());  // off the panel now, but the press began on it
  Step(10);
  EXPECT_FALSE(can->startThrowing);
  EXPECT_EQ(can->transform().position(), kCanRest);
  // 25 ms is the length of the vibration at a turn of the shake, so other lengths do not matter
  // here.
  EXPECT_EQ(Vibrations(25), 0);
  EXPECT_FALSE(sound->isPlaying());
  engine->input().PointerUp(OffUi());
  Step();
  EXPECT_FALSE(can->startThrowing);
  EXPECT_FALSE(step->IsGliterUsed());
}

// World z drives the tilt about x (0 to 4 gives 150 to 210) and world x the tilt about z (1.4 to
// 3.4 gives -25 to 25); values outside are clamped and height is ignored. For the last case, z = 1
// gives 150 + 60 * 1/4 = 165, and x = 2.9 gives -25 + 50 * 1.5/2 = 12.5.
TEST(GlitterTilt, DefaultRangesTiltFrom150To210AboutXAndMinus25To25AboutZ) {
  EngineOptions options;
  options.echoLog = false;
  Engine engine(std::move(options));
  GlitterCanMover_Manager* step = nullptr;
  {
    Engine::BuildScope build(engine);
    step = engine.CreateObject("GlitterStep")->AddComponent<GlitterCanMover_Manager>();
  }
  const struct {
    Vector3 at;
    Vector3 euler;
  } cases[] = {
      {{1.4f, 9, 0}, {150, 0, -25}}, {{-3, -9, -2}, {150, 0, -25}}, {{2.4f, 0, 2}, {180, 0, 0}},
      {{3.4f, 0, 4}, {210, 0, 25}},  {{9, 0, 9}, {210, 0, 25}},     {{2.9f, 1, 1}, {165, 0, 12.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.z);
    const Vector3 tilt = step->TiltAt(c.at);
    EXPECT_NEAR(tilt.x, c.euler.x, 1e-3f);
    EXPECT_EQ(tilt.y, 0);
    EXPECT_NEAR(tilt.z, c.euler.z, 1e-3f);
  }
  // A range whose ends meet maps everything to its start.
  step->xyRanges = Vector4(2, 2, 1, 1);
  // A range of no width would mean dividing by zero. Although 5 lies above both ranges, the answer
  // is the start of the tilt and not its end.
  EXPECT_EQ(step->TiltAt({5, 0, 5}), Vector3(150, 0, -25));
}

TEST_F(GlitterBench, ShakeTurnsAtOnceThenEveryMoveTimeWithAVibrationAtEachTurn) {
  // The can is driven without the step: being active with startThrowing set is enough to shake it.
  can->gameObject().SetActive(true);
  can->startThrowing = true;
  std::vector<int> turnFrames;
  std::vector<bool> turnedUp;
  for (int frame = 1; frame <= 60; ++frame) {
    // The direction and the count are read before the frame runs, so a turn and its vibration can
    // be pinned to the same frame.
    const bool wasUp = can->moveUp;
    const int before = Vibrations(25);
    Step();
    const Vector3 cup = can->cupHolder->localPosition();
    ASSERT_GE(cup.y, -0.05f);
    ASSERT_LE(cup.y, 0.05f);
    ASSERT_EQ(cup.x, kCupRest.x);
    ASSERT_EQ(cup.z, kCupRest.z);
    if (can->moveUp != wasUp) {
      turnFrames.push_back(frame);
      turnedUp.push_back(can->moveUp);
      EXPECT_EQ(Vibrations(25), before + 1);
      // At a turn the cup sits on the limit it is leaving: a turn upward happens at the bottom,
      // -0.05, and a turn downward at the top, 0.05.
      EXPECT_NEAR(cup.y, can->moveUp ? -0.05f : 0.05f, 1e-6f);
    } else {
      EXPECT_EQ(Vibrations(25), before);
    }
  }
  // With turns 9 frames apart, 60 frames hold seven (1, 10, ... 55); with 10 frames apart they
  // hold six (1, 11, ... 51). Six is the least that the spacing allowed below can give.
  ASSERT_GE(turnFrames.size(), 6u);
  EXPECT_EQ(turnFrames[0], 1);  // the first shaking frame turns upward
  for (size_t i = 0; i < turnFrames.size(); ++i) {
    EXPECT_EQ(turnedUp[i], i % 2 == 0);
    // 0.15 s of 1/60 s frames between turns.
    if (i > 0) {
      EXPECT_NEAR(turnFrames[i] - turnFrames[i - 1], 9, 1);
    }
  }
  can->startThrowing = false;
  const Vector3 resting = can->cupHolder->localPosition();
  Step(5);
  // When shaking stops the cup freezes where it is and does not swing back to its rest position.
  EXPECT_EQ(can->cupHolder->localPosition(), resting);
}

TEST_F(GlitterBench, ShedsAFlakeEveryWholeSpawnTimeInsideTheBoxLyingFlatUnderTheCansParent) {
  can->gameObject().SetActive(true);
  can->transform().SetPosition({0.2f, 1.5f, -0.1f});
  can->transform().SetEulerAngles({160, 0, 10});  // a turned can: its box's world bounds grow
  can->spawnTime = 0.105f;  // 7 frames: the timer restarting from 0 never catches up
  can->ChangeGlitterPrefabs(step->glitterPrefabs[1].varientArray);
  can->startThrowing = true;
  // The bounds are read once because the can stays still in this test; the shake moves the cup
  // inside it.
  const Bounds box = can->boxCollider->bounds();
  std::set<std::string> drawn;
  size_t seen = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    Step();
    const std::vector<GlitterPrefabs*> flakes = Flakes();
    ASSERT_LE(flakes.size(), seen + 1) << "at most one flake a frame";
    if (flakes.size() == seen) continue;
    EXPECT_EQ(frame % 7, 0) << frame;
    // Flakes that have landed hang under the draw area, an earlier child of the bench, so the
    // newest one, added straight to the bench, comes last in the list.
    GlitterPrefabs* born = flakes.back();
    ++seen;
    const Vector3 at = born->transform().position();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(at[axis], box.min()[axis] - 1e-5f);
      EXPECT_LE(at[axis], box.max()[axis] + 1e-5f);
    }
    EXPECT_TRUE(SameRotation(born->transform().rotation(), Euler(90, 0, 0)));
    EXPECT_EQ(born->transform().parent(), &bench->transform());
    drawn.insert(born->gameObject().prefab()->name);
  }
  // 60 frames at one flake every 7 give births at frames 7, 14, ... 56, which is 8. A timer that
  // carried its remainder over would shed 9, since 1 / 0.105 is about 9.5.
  EXPECT_EQ(seen, 8u);
  EXPECT_EQ(drawn, (std::set<std::string>{"Flake.B", "Flake.C"}));

  can->ChangeGlitterPrefabs({});  // a kind without templates sheds nothing
  // 30 frames cover four spawn times of 7 frames, so a can still shedding would show.
  Step(30);
  EXPECT_EQ(Flakes().size(), seen);
}

// Choosing a kind builds its spares; shaking then takes them instead of building a flake
// (a whole object tree) every few frames.
TEST_F(GlitterBench, ShakingShedsTheSparesBuiltWhenTheKindWasChosen) {
  can->gameObject().SetActive(true);
  can->spawnTime = 0.105f;  // a flake every 7 frames
  can->ChangeGlitterPrefabs(step->glitterPrefabs[1].varientArray);
  // The count is taken after the kind is chosen, so it already includes the spares.
  const size_t objects = engine->ObjectCount();
  EXPECT_TRUE(Flakes().empty()) << "spares wait switched off";
  can->startThrowing = true;
  // The can rests at y = 0, below the draw area, so its flakes drop to the floor at y = -0.5 and
  // return to the spares instead of sticking.
  Step(7);
  EXPECT_EQ(Flakes().size(), 1u);
  Step(53);  // seven more, some already caught under the bench and back among the spares
  EXPECT_EQ(engine->ObjectCount(), objects) << "no flake was built while shaking";
}

TEST_F(GlitterBench, AFallingFlakeSticksFlatInTheDrawAreaVanishesAtTheEndAndOtherwiseFallsOn) {
  const struct {
    const char* tag;
    bool sticks;
    bool destroyed;
  } cases[] = {{"drawArea", true, false}, {"end", false, true}, {"Untagged", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // The same box is given another tag in each pass, so the tag alone explains the different
    // endings.
    drawArea->SetTag(c.tag);
    GameObject* flake = nullptr;
    {
      Engine::BuildScope build(*engine);
      flake = engine->Instantiate(flakeA, Vector3(0.1f, 1.0f, -0.2f), Euler(90, 0, 0), &bench->transform());
    }
    // The raw pointer would dangle once the flake is destroyed; the reference turns false instead,
    // and that is how the destroyed case is recognised.
    Ref<GameObject> held(*flake);
    StepSeconds(1);
    if (c.destroyed) {
      EXPECT_FALSE(held);
      continue;
    }
    ASSERT_TRUE(held);
    Transform& t = held->transform();
    if (c.sticks) {
      EXPECT_EQ(t.parent(), &drawArea->transform());
      // Without a body and with its box off, the flake no longer falls or collides, so it stays
      // where it landed.
      EXPECT_EQ(held->GetComponent<Rigidbody>(), nullptr);
      EXPECT_FALSE(held->GetComponent<BoxCollider>()->enabled());
      EXPECT_FLOAT_EQ(t.localPosition().y, 0);
      EXPECT_NEAR(t.position().x, 0.1f, 1e-3f);
      EXPECT_NEAR(t.position().z, -0.2f, 1e-3f);
      EXPECT_TRUE(SameRotation(t.rotation(), Euler(90, 0, 0)));
      // Its size in the world is kept under the draw area's squashed y.
      for (const Vector3 axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)})
        EXPECT_NEAR(glm::length(Vector3(t.localToWorldMatrix() * Vector4(axis, 0))), 1, 1e-4f);
      // It stays put from then on.
      const Vector3 landed = t.position();
      StepSeconds(0.5f);
      EXPECT_EQ(t.position(), landed);
    } else {
      EXPECT_EQ(t.parent(), &bench->transform());
      EXPECT_NE(held->GetComponent<Rigidbody>(), nullptr);
      // The area's top is at 0.53 and half the flake's height is 0.04, so a resting flake's centre
      // is near 0.57.
      EXPECT_GT(t.position().y, 0.5f);  // resting on the area
    }
    // A flake left behind would still lie on or in the area when the next pass drops its own.
    engine->Destroy(held.get());
    Step();
  }
}

TEST_F(GlitterBench, HandStopsAtTheFirstPressOffTheUiOrWhenTheStepEnds) {
  for (const bool byPress : {true, false}) {
    SCOPED_TRACE(byPress ? "by a press" : "by the step's end");
    StartStep(true);
    EXPECT_TRUE(hand->moveBetween);
    // Without a chosen kind the step ignores touches, and the presses below would prove nothing
    // about the hand.
    step->ChangeGlitterPrefabs(0);
    uiPanel->SetActive(true);
    engine->input().PointerDown(Centre());  // on the UI: the hand goes on
    Step();
    engine->input().PointerUp(Centre());
    Step();
    EXPECT_TRUE(hand->moveBetween);
    EXPECT_TRUE(step->showHint);
    uiPanel->SetActive(false);
    if (byPress) {
      engine->input().PointerDown(OffUi());
      Step();
      EXPECT_FALSE(hand->moveBetween);
      EXPECT_FALSE(step->showHint);
      engine->input().PointerUp(OffUi());
      Step();
    }
    step->StopLevelPlaying();
    EXPECT_FALSE(hand->moveBetween);
    EXPECT_FALSE(step->showHint);
    EXPECT_FALSE(can->gameObject().activeSelf());
    // Stopped, the step reads no touch.
    const size_t vibrations = engine->app().haptics().Requests().size();
    engine->input().PointerDown(OffUi());
    Step();
    engine->input().PointerUp(OffUi());
    Step();
    EXPECT_EQ(engine->app().haptics().Requests().size(), vibrations);
  }
}

// --- In the game --------------------------------------------------------------------------

class GlitterGameTest : public lb::testing::GameFixture {
 protected:
  // Frame, resin to the rim, one colour, then on through the decoration step.
  void PlayToTheGlitterStep() {
    // The waits leave time for each screen and step change before the next tap.
    StepSeconds(2);
    Tap("StartButton");
    StepSeconds(2);
    Tap("FrameButton1");
    StepSeconds(1);
    Tap("NextButton");
    StepSeconds(1);
    Hold("Pendant", 6);
    StepSeconds(0.5);
    Tap("NextButton");
    StepSeconds(1.5);
    Tap("ColorCup0");
    StepSeconds(0.5);
    Hold("Pendant", 1.5);
    StepSeconds(0.5);
    Tap("NextButton");
    StepSeconds(1.5);
    // A failed ASSERT leaves this helper but not the test that called it, so the test carries on
    // after the failure is recorded.
    ASSERT_EQ(LevelManager::instance->currentStep, GameSteps::puttingDecorations);
    // A placed decoration is what offers next in the decoration step; none is needed here.
    UIManager::instance->ActivateNextButton();
    StepSeconds(0.5);
    Tap("NextButton");
    StepSeconds(1);
    ASSERT_EQ(LevelManager::instance->currentStep, GameSteps::glitterPutting);
  }
  GlitterCanMover_Manager& glitter() { return *LevelManager::instance->glitterCanMover_Manager; }
  // Flakes on the pendant: within its outline's box, from the resin's base to a little
  // above its top, whether they stuck in it or came to rest in or on it as bodies.
  int FlakesOnThePendant() {
    const Transform& resin = engine().Find("Pendant")->transform();
    const Vector3 base = resin.position();
    int count = 0;
    for (GlitterPrefabs* flake : engine().Find("LevelHolder")->GetComponentsInChildren<GlitterPrefabs>()) {
      const Vector3 at = flake->transform().position() - base;
      count += std::abs(at.x) < 0.25f && std::abs(at.z) < 0.25f && at.y > -0.06f && at.y < 0.1f;
    }
    return count;
  }
};

TEST_F(GlitterGameTest, SceneHasTheGlitterBarAHiddenCanAndFallingFlakesForEveryKind) {
  Launch();
  GlitterCanMover_Manager& step = glitter();
  // The bar is hidden at launch, and a plain Find passes over inactive objects, so the search has
  // to include them. The same difference lets the play test use Find to ask whether something is
  // showing.
  GameObject* bar = engine().FindIncludingInactive("GlitterBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(LevelManager::instance->glitterSelectHolderUI.get(), bar);
  EXPECT_FALSE(bar->activeSelf());
  ASSERT_GE(step.glitterPrefabs.size(), 4u);
  for (size_t id = 0; id < step.glitterPrefabs.size(); ++id) {
    SCOPED_TRACE(id);
    // Buttons are matched to kinds by the number in their name, so a kind added without its button
    // fails here.
    EXPECT_NE(engine().FindIncludingInactive("GlitterButton" + std::to_string(id)), nullptr);
    ASSERT_FALSE(step.glitterPrefabs[id].varientArray.empty());
    for (const PrefabRef& prefab : step.glitterPrefabs[id].varientArray) {
      Engine::BuildScope build(engine());
      GameObject* flake = engine().Instantiate(prefab);
      EXPECT_NE(flake->GetComponent<Rigidbody>(), nullptr);
      EXPECT_NE(flake->GetComponent<BoxCollider>(), nullptr);
      EXPECT_NE(flake->GetComponent<GlitterPrefabs>(), nullptr);
      engine().Destroy(flake);
    }
  }
  ASSERT_TRUE(step.glitterCanHolder);
  EXPECT_EQ(step.glitterCanHolder->gameObject().name(), "GlitterCan");
  EXPECT_FALSE(step.glitterCanHolder->gameObject().activeSelf());
  ASSERT_TRUE(step.glitterCanHolder->boxCollider);
  EXPECT_TRUE(step.glitterCanHolder->boxCollider->isTrigger);
  EXPECT_TRUE(step.glitterEnter && step.glitterEnter->clip);
}

TEST_F(GlitterGameTest, ShakingTheSecondGlitterOverThePendantSprinklesItAndCountsForTheRating) {
  Launch();
  PlayToTheGlitterStep();
  GlitterCanMover_Manager& step = glitter();
  EXPECT_TRUE(engine().Find("GlitterBar"));
  EXPECT_FALSE(engine().Find("GlitterCan"));
  EXPECT_GT(step.castDistance, 0.5f);  // well in front of the camera

  Tap("GlitterButton1");
  StepSeconds(0.3);
  ASSERT_TRUE(engine().Find("GlitterCan"));
  EXPECT_EQ(step.glitterCanHolder->glittersPrefabs, step.glitterPrefabs[1].varientArray);

  Hold("Pendant", 2);
  EXPECT_TRUE(step.IsGliterUsed());
  StepSeconds(1.5);  // the last flakes land
  // The total is there for the failure message, to tell too few flakes shed from flakes that
  // missed the pendant.
  const int flakes = static_cast<int>(engine().Find("LevelHolder")->GetComponentsInChildren<GlitterPrefabs>().size());
  EXPECT_GE(FlakesOnThePendant(), 10) << "of " << flakes << " left";

  Tap("NextButton");
  StepSeconds(0.5);
  EXPECT_EQ(LevelManager::instance->currentStep, GameSteps::uvPart);
  EXPECT_FALSE(engine().Find("GlitterBar"));
  EXPECT_FALSE(engine().Find("GlitterCan"));
  // Leaving the step hides the bar and the can, but the used flag and the flakes on the pendant
  // must outlast it.
  EXPECT_TRUE(step.IsGliterUsed());
  EXPECT_GE(FlakesOnThePendant(), 10);
}

}  // namespace
}  // namespace lb
