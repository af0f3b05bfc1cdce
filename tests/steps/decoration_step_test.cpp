// The decoration step driven by touches on a small workbench: a camera looking straight
// down on a pendant with a box collider (its origin below its top, so a landing's height
// shows whether it went by the origin or by the hit point), a shelf on another layer
// above it that a decoration must never land on, the HUD's next button, a panel standing
// in for the decoration bar, and the tutorial hand. Then the real scene: the content's
// templates, and the step played in the game.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "customer/swipe_hint.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "screens/ui_manager.h"
#include "steps/decoration_step.h"
#include "steps/frame_step.h"

namespace lb {
namespace {

// One frame of simulated time, in seconds. Step() hands the engine exactly this much each time, so
// the tests' timings don't depend on how fast the machine runs.
constexpr float kDt = 1 / 60.0f;
constexpr int kShelfLayer = 5;
// Differs from 1 on purpose of the checks: a decoration that lost its own scale while popping in,
// or on being moved under the pendant, would no longer read 0.5.
constexpr float kDecorationScale = 0.5f;

// Makes a decoration template whose root carries the id that the step records on landing. The id
// is captured by value, so the builder does not depend on this function's argument still being
// alive when it runs.
PrefabRef Decoration(const char* name, int id) {
  return MakePrefab(name, [id](GameObject& root) {
    root.AddComponent<DragItemID>()->id = id;
    root.transform().SetLocalScale(Vector3(kDecorationScale));
  });
}

// A tong skin with its two jaws named by its marker, as the content builds them.
PrefabRef Skin(const char* name) {
  return MakePrefab(name, [](GameObject& root) {
    Engine& engine = root.engine();
    // The marker points straight at the two child transforms, and the skin test expects the tongs'
    // own leftPart and rightPart to become these same children once the skin is worn.
    auto* jaws = root.AddComponent<TongPrefab>();
    jaws->leftPart = engine.CreateObject("LeftPart", &root.transform())->transform();
    jaws->rightPart = engine.CreateObject("RightPart", &root.transform())->transform();
  });
}

// Builds the whole workbench in its constructor, wiring by hand the references the step needs, and
// offers helpers to drive frames and touches. Tests that run a table of cases make a new bench for
// each case, so landings, vibrations and recorded ids never carry over from one case to the next.
struct DecorationBench {
  DecorationBench() {
    EngineOptions options;
    // Only the echo is turned off. Messages are still kept in the engine's log, where the skin
    // test looks for the "not Found" line.
    options.echoLog = false;
    engine = std::make_unique<Engine>(std::move(options));
    world.Attach(*engine);
    Engine::BuildScope build(*engine);

    GameObject* cameraObject = engine->CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    // With the camera at height 3 and the tongs at height 1, the distance from the camera to one
    // unit above the tongs is 3 - (1 + 1) = 1, the castDistance one of the tests checks. Moving
    // either object changes that number.
    cameraObject->transform().SetPosition({0, 3, 0});
    cameraObject->transform().SetEulerAngles({90, 0, 0});
    camera = cameraObject->AddComponent<Camera>();

    GameObject* events = engine->CreateObject("EventSystem");
    eventSystem = events->AddComponent<EventSystem>();
    GameObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    // The item list, over the middle of the screen while a test needs it.
    itemList = engine->CreateObject("ItemList", &canvas->transform());
    auto* rect = itemList->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = Vector2(0.5f, 0.5f);
    rect->sizeDelta = Vector2(200, 200);
    itemList->AddComponent<Image>();
    // Off by default because it lies over Centre(), where nearly every test taps. Left on, it
    // would swallow those touches.
    itemList->SetActive(false);
    // The step's own decoration bar, hidden until the step starts.
    barObject = engine->CreateObject("DecorationBar", &canvas->transform());
    barObject->AddComponent<RectTransform>();
    bar = barObject->AddComponent<ScrollViewHolder>();
    barObject->SetActive(false);

    ui = engine->CreateObject("UI")->AddComponent<UIManager>();
    nextButton = engine->CreateObject("NextButton", &canvas->transform());
    // Starts off so that finding it on later proves the step asked for it.
    nextButton->SetActive(false);
    ui->nextButton = nextButton;

    GameObject* handObject = engine->CreateObject("Hint", &canvas->transform());
    handObject->AddComponent<RectTransform>();
    handObject->AddComponent<CanvasGroup>();
    hand = handObject->AddComponent<SwipeHintImage>();
    GameObject* picture = engine->CreateObject("Hand", &handObject->transform());
    picture->AddComponent<RectTransform>();
    hand->targetImgRect = picture->AddComponent<Image>();
    // HandShown() reads this object's own active flag, so it has to start off for the hint tests
    // to mean anything.
    picture->SetActive(false);

    // The pendant's top is at 0.3, its origin at 0.
    pendant = engine->CreateObject("Pendant");
    auto* box = pendant->AddComponent<BoxCollider>();
    // Half the height of 0.2 on either side of the centre at 0.2 makes the box span 0.1 to 0.3.
    // The origin at 0 is therefore outside the box, and a landing at the origin can't be confused
    // with one on its surface.
    box->size = {0.4f, 0.2f, 0.4f};
    box->center = {0, 0.2f, 0};
    GameObject* shelf = engine->CreateObject("Shelf");
    // The shelf spans 0.575 to 0.625, between the tongs at 1 and the pendant's top at 0.3. A
    // downward ray that ignored layers would meet it before the pendant.
    shelf->transform().SetPosition({0, 0.6f, 0});
    shelf->SetLayer(kShelfLayer);
    shelf->AddComponent<BoxCollider>()->size = {0.4f, 0.05f, 0.4f};

    boxOfItems = engine->CreateObject("BoxOfObjects");
    boxOfItems->transform().SetPosition({0.3f, 0, 0.3f});
    engine->CreateObject("BoxPoint", &boxOfItems->transform())->transform().SetLocalPosition({0.1f, 0, 0.1f});

    GameObject* tongObject = engine->CreateObject("Tongs");
    tongObject->transform().SetPosition({0, 1, 0});
    tong = tongObject->AddComponent<Tong_DraggingItem>();
    tong->attachPoint = engine->CreateObject("AttachPoint", &tongObject->transform())->transform();
    // The tongs stay hidden through the start of the step; the first choice of a decoration shows
    // them.
    tongObject->SetActive(false);

    step = engine->CreateObject("DecorationStep")->AddComponent<DragingItems_Manager>();
    // The first two share id 7 so the tests can tell recording by id from recording by button:
    // buttons 0 and 1 both record 7, button 2 records 3.
    step->decorationPrefabs = {Decoration("Rose", 7), Decoration("Daisy", 7), Decoration("Shell", 3)};
    step->tong = tong;
    step->boxHolder = boxOfItems;
    step->eventSystem = eventSystem;
    // A bit mask rather than a layer number: bit 0 admits layer 0, where the pendant is, and
    // leaves out the shelf on layer 5.
    step->targetLayer = 1 << 0;
    step->rotationOffset = {0, 30, 0};
    step->tongObjectsPrefabs = {Skin("Skin.0"), Skin("Skin.1")};
    step->scrollViewHolder = bar;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  // Turns seconds into whole frames. Adding 0.5 before the cut to int rounds to the nearest frame;
  // without it a quotient such as 20.999 for 0.35 s would lose a frame and give 20 instead of 21.
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kDt + 0.5f)); }
  // Runs one frame before starting, so the engine has already stepped the newly built objects once
  // when StartStepPlaying is called.
  void StartStep(bool hint = false) {
    Step();
    step->StartStepPlaying(hint, 12);
  }
  // The middle of a 1080 by 1920 screen, (540, 960). Under the camera looking straight down from
  // above the origin this is x = 0, z = 0, right over the pendant.
  Vector2 Centre() const { return {1080 / 2.0f, 1920 / 2.0f}; }
  // A screen point that takes the tongs away from over the pendant.
  Vector2 OffPendant() const { return {10, 10}; }
  // A press and release on one spot, a frame each.
  void TapAt(Vector2 at) {
    // Press and release get a frame each so that the step sees them as two separate events; a tap
    // that is not over the UI thus gives two vibrations.
    engine->input().PointerDown(at);
    Step();
    engine->input().PointerUp(at);
    Step();
  }
  // Counts the requests of exactly this length since the bench was built. It is a running total,
  // so a test expects 1 after the press and 2 after the release.
  int Vibrations(int milliseconds) const {
    int count = 0;
    for (const auto& request : engine->app().haptics().Requests()) count += request.milliseconds == milliseconds;
    return count;
  }
  // The pendant is built without children, so each child it has now is a decoration that landed.
  int LandedCount() const { return pendant->transform().childCount(); }
  bool HandShown() const { return hand->targetImgRect->gameObject().activeSelf(); }

  // Members are destroyed in reverse order of declaration, so this must stay above the engine for
  // the engine to go first.
  PhysicsWorld world;  // outlives the engine
  std::unique_ptr<Engine> engine;
  // These raw pointers own nothing. The engine owns the objects, and each pointer is good only
  // while its object is alive.
  Camera* camera = nullptr;
  EventSystem* eventSystem = nullptr;
  GameObject* itemList = nullptr;
  GameObject* barObject = nullptr;
  ScrollViewHolder* bar = nullptr;
  UIManager* ui = nullptr;
  GameObject* nextButton = nullptr;
  SwipeHintImage* hand = nullptr;
  GameObject* pendant = nullptr;
  GameObject* boxOfItems = nullptr;
  Tong_DraggingItem* tong = nullptr;
  DragingItems_Manager* step = nullptr;
};

class DecorationStepTest : public ::testing::Test, protected DecorationBench {};

TEST(DecorationLanding, EachLandingAsksForNextAndRecordsItsIdOnceInOrderOfFirstLanding) {
  struct Case {
    const char* what;
    std::vector<int> choices;  // a button, then one landing
    std::vector<int> recorded;
  };
  // The choices are indexes into decorationPrefabs. In the last case 2, 0, 2, 1 land ids 3, 7, 3,
  // 7, and dropping the repeats leaves 3, 7.
  const Case cases[] = {
      {"the same decoration three times", {0, 0, 0}, {7}},
      {"two decorations sharing an id", {0, 1}, {7}},
      {"different ids, in order of landing", {2, 0, 2, 1}, {3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecorationBench bench;
    bench.StartStep();
    int landings = 0;
    Transform* previous = nullptr;
    for (int choice : c.choices) {
      bench.step->OnSelectItemButtonPressed(choice);
      bench.Step();
      // Switched off before every landing; otherwise the button left on by the first landing would
      // hide a later one that failed to ask.
      bench.nextButton->SetActive(false);
      // Taken before the tap, because the landing puts a new copy into hitItem and the landed one
      // could no longer be reached through it.
      Transform* held = bench.step->hitItem.get();
      ASSERT_NE(held, nullptr);
      bench.TapAt(bench.Centre());
      ++landings;
      EXPECT_TRUE(bench.nextButton->activeSelf()) << "landing " << landings;
      EXPECT_EQ(bench.LandedCount(), landings);
      EXPECT_EQ(held->parent(), &bench.pendant->transform());
      // A fresh copy of the same decoration is in the tongs at once.
      ASSERT_NE(bench.step->hitItem.get(), nullptr);
      EXPECT_NE(bench.step->hitItem.get(), held);
      // The new copy must differ from the one landed in the round before as well, which rules out
      // two objects being passed back and forth.
      EXPECT_NE(bench.step->hitItem.get(), previous);
      EXPECT_EQ(bench.step->hitItem->parent(), bench.tong->attachPoint.get());
      EXPECT_EQ(bench.step->hitItem->gameObject().GetComponent<DragItemID>()->id,
                held->gameObject().GetComponent<DragItemID>()->id);
      previous = held;
    }
    EXPECT_EQ(bench.step->dragedItemsIds, c.recorded);
    // Compares addresses, not contents: the getter hands out the step's own list, so a caller sees
    // later landings too.
    EXPECT_EQ(&bench.step->GetDragedIDs(), &bench.step->dragedItemsIds);
  }
}

TEST_F(DecorationStepTest, LandingSlidesToTheHitObjectsOriginOverAttachTime) {
  StartStep();
  step->OnSelectItemButtonPressed(2);
  // The copy pops in from nothing to its own scale over 0.3 s.
  Transform* held = step->hitItem.get();
  ASSERT_NE(held, nullptr);
  // Read before any frame has run, so the zero scale must be set by the button press itself and
  // not by the first frame of the pop-in.
  EXPECT_EQ(held->localScale(), Vector3(0.0f));
  EXPECT_EQ(held->localPosition(), Vector3(0.0f));
  StepSeconds(0.35f);
  EXPECT_NEAR(held->lossyScale().x, kDecorationScale, 1e-5f);

  // Away from the middle, so the slide shows it keeps its own x and z.
  const Vector2 spot = Centre() + Vector2(40, 25);
  engine->input().PointerDown(spot);
  Step();
  // Taken after the press has moved the tongs to the spot, so this is where the slide starts and
  // the x and z it must end with.
  const Vector3 before = tong->attachPoint->position();
  ASSERT_NEAR(before.y, 1, 1e-5f);
  engine->input().PointerUp(spot);
  Step();
  ASSERT_EQ(held->parent(), &pendant->transform());
  EXPECT_EQ(step->hit.gameObject, pendant) << "the shelf's layer is not a landing layer";
  // The ray meets the pendant's top at 0.3, while the slide must end at 0. The gap between the two
  // is what makes the final height check decisive.
  EXPECT_NEAR(step->hit.point.y, 0.3f, 1e-4f);
  // The slide's first step has been taken; it then goes on for attachTime.
  EXPECT_GT(held->position().y, 0.9f);
  StepSeconds(step->attachTime / 2);
  EXPECT_GT(held->position().y, 0.05f);
  EXPECT_LT(held->position().y, 0.95f);
  // The two extra frames absorb the rounding of half of attachTime to whole frames, so the slide
  // is sure to have ended.
  StepSeconds(step->attachTime / 2 + 2 * kDt);
  EXPECT_NEAR(held->position().y, 0, 1e-5f) << "the origin of the object hit, not the hit point";
  EXPECT_NEAR(held->position().x, before.x, 1e-5f);
  EXPECT_NEAR(held->position().z, before.z, 1e-5f);
  // The decoration now hangs under the pendant instead of the attach point, and its size in the
  // world must not have changed with the parent.
  EXPECT_NEAR(held->lossyScale().x, kDecorationScale, 1e-5f);
}

TEST_F(DecorationStepTest, TongsFollowTheFingerAtTheirStartHeightTurnedByTheRotationOffset) {
  step->offset = {0.1f, 5, -0.05f};  // y is ignored
  StartStep();
  // From the bench's heights, 3 - (1 + 1) = 1. The same depth goes into ScreenToWorldPoint below
  // to work out where the tongs should be.
  EXPECT_NEAR(step->castDistance, 1, 1e-5f);  // camera to one unit above the tongs
  EXPECT_FALSE(tong->gameObject().activeSelf()) << "only the first choice shows the tongs";
  step->OnSelectItemButtonPressed(0);
  EXPECT_TRUE(tong->gameObject().activeSelf());

  engine->input().PointerDown(Centre());
  Step();
  EXPECT_EQ(Vibrations(25), 1);
  const Vector3 at = tong->transform().position();
  EXPECT_NEAR(at.x, 0.1f, 1e-4f);
  EXPECT_NEAR(at.y, 1, 1e-5f);
  EXPECT_NEAR(at.z, -0.05f, 1e-4f);
  EXPECT_NEAR(tong->transform().eulerAngles().y, 30, 1e-3f);
  engine->input().PointerMove(OffPendant());
  Step();
  // Only x and z of this are compared. Its y includes the offset's 5, which the tongs must ignore
  // by staying at their start height of 1.
  const Vector3 expected = camera->ScreenToWorldPoint(Vector3(OffPendant(), 1)) + step->offset;
  EXPECT_NEAR(tong->transform().position().x, expected.x, 1e-4f);
  EXPECT_NEAR(tong->transform().position().y, 1, 1e-5f);
  EXPECT_NEAR(tong->transform().position().z, expected.z, 1e-4f);

  // Released off the pendant: nothing lands and the decoration stays in the tongs.
  Transform* held = step->hitItem.get();
  engine->input().PointerUp(OffPendant());
  Step();
  // One for the press and one for the release; the move between them adds none, and a release that
  // misses still vibrates.
  EXPECT_EQ(Vibrations(25), 2);
  EXPECT_EQ(step->hitItem.get(), held);
  EXPECT_EQ(held->parent(), tong->attachPoint.get());
  EXPECT_TRUE(step->dragedItemsIds.empty());
  EXPECT_FALSE(nextButton->activeSelf());
}

TEST_F(DecorationStepTest, ReleaseOverTheItemListDoesNothingEvenAboveThePendant) {
  StartStep();
  step->OnSelectItemButtonPressed(0);
  Transform* held = step->hitItem.get();
  const Vector3 tongsAt = tong->transform().position();
  itemList->SetActive(true);
  TapAt(Centre());
  // Zero shows that the press over the list is ignored as well as the release, since each would
  // have added one.
  EXPECT_EQ(Vibrations(25), 0);
  EXPECT_EQ(tong->transform().position(), tongsAt);
  EXPECT_EQ(step->hitItem.get(), held);
  EXPECT_EQ(LandedCount(), 0);
  EXPECT_TRUE(step->dragedItemsIds.empty());
  EXPECT_FALSE(nextButton->activeSelf());

  // The same tap with the list gone lands.
  itemList->SetActive(false);
  TapAt(Centre());
  EXPECT_EQ(LandedCount(), 1);
  EXPECT_EQ(step->dragedItemsIds, std::vector<int>{7});
}

TEST_F(DecorationStepTest, ReleaseBeforeAnyChoiceOnlyVibrates) {
  StartStep();
  TapAt(Centre());
  EXPECT_EQ(Vibrations(25), 2);  // the press and the release
  EXPECT_EQ(LandedCount(), 0);
  EXPECT_FALSE(nextButton->activeSelf());
  EXPECT_FALSE(tong->gameObject().activeSelf());
}

TEST_F(DecorationStepTest, ChoosingAnotherButtonSwapsTheHeldDecorationAndRecordsNothing) {
  StartStep();
  step->OnSelectItemButtonPressed(0);
  Step();
  // A Ref turns false once its object is destroyed, which a raw pointer could not tell.
  Ref<GameObject> first(step->hitItem->gameObject());
  step->OnSelectItemButtonPressed(2);
  // Gives the engine a frame to carry out the destruction before the Ref and the child count are
  // checked.
  Step();
  EXPECT_FALSE(first) << "the held decoration is destroyed";
  ASSERT_NE(step->hitItem.get(), nullptr);
  EXPECT_EQ(step->hitItem->gameObject().GetComponent<DragItemID>()->id, 3);
  EXPECT_EQ(tong->attachPoint->childCount(), 1);
  EXPECT_EQ(step->selectedItem, 2);
  EXPECT_TRUE(step->dragedItemsIds.empty());
  EXPECT_EQ(LandedCount(), 0);
  EXPECT_FALSE(nextButton->activeSelf());
}

TEST_F(DecorationStepTest, StopHidesTongsAndListAndAsksForNextOnceMore) {
  GameObject* list = barObject;
  EXPECT_FALSE(list->activeSelf());
  StartStep();
  EXPECT_TRUE(list->activeSelf());
  step->OnSelectItemButtonPressed(0);
  TapAt(Centre());
  // Clears what the landing switched on, so the button seen on afterwards can only come from
  // StopStepPlaying.
  nextButton->SetActive(false);
  step->StopStepPlaying();
  EXPECT_FALSE(step->isPlaying);
  EXPECT_TRUE(nextButton->activeSelf());
  EXPECT_FALSE(tong->gameObject().activeSelf());
  EXPECT_FALSE(list->activeSelf());
  EXPECT_EQ(LandedCount(), 1) << "landed decorations stay";
  // No more input is read.
  TapAt(Centre());
  EXPECT_EQ(LandedCount(), 1);
}

TEST_F(DecorationStepTest, HandStartsOneSecondAfterTheFirstChoiceOnlyAndAnyReleaseStopsIt) {
  StartStep(true);
  step->OnSelectItemButtonPressed(0);
  // 54 frames, just short of the one-second wait. The next 0.2 s bring the total to 1.1 s, just
  // past it.
  StepSeconds(0.9f);
  EXPECT_FALSE(HandShown());
  StepSeconds(0.2f);
  EXPECT_TRUE(HandShown());
  EXPECT_TRUE(hand->rotine);
  // A release that misses stops it too.
  engine->input().PointerDown(OffPendant());
  Step();
  engine->input().PointerUp(OffPendant());
  Step();
  EXPECT_FALSE(HandShown());
  EXPECT_FALSE(hand->rotine);
  // Later choices never show it again in this level.
  step->OnSelectItemButtonPressed(2);
  // Twice the wait, so a hand that was merely late would have appeared by now.
  StepSeconds(2);
  EXPECT_FALSE(HandShown());
}

TEST(DecorationHint, DecidedByTheStartAndStillWantedASecondLater) {
  struct Case {
    const char* what;
    bool hintBefore;    // showHint already on from earlier
    bool hintArgument;  // handed to StartStepPlaying
    bool clearedInTheSecond;
    bool shown;
  };
  // The third row shows that StartStepPlaying(false) does not clear a flag that is already on. The
  // last row shows that the flag is read again when the wait ends, not just when the choice is
  // made.
  const Case cases[] = {
      {"hints on", false, true, false, true},
      {"hints off", false, false, false, false},
      {"a false start leaves hints on", true, false, false, true},
      {"hints switched off within the second", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecorationBench bench;
    bench.step->showHint = c.hintBefore;
    bench.StartStep(c.hintArgument);
    bench.step->OnSelectItemButtonPressed(1);
    bench.StepSeconds(0.5f);
    // Falls half a second into the wait; the check comes at 1.1 s, after the hand would have
    // started.
    if (c.clearedInTheSecond) bench.step->showHint = false;
    bench.StepSeconds(0.6f);
    EXPECT_EQ(bench.HandShown(), c.shown);
  }
}

TEST_F(DecorationStepTest, SkinsReplaceEachOtherAndTheirJawsCloseOnTheFirstDecoration) {
  step->UpdateTongPrefab(0);
  Ref<GameObject> first = step->tongPrefab;
  ASSERT_TRUE(first);
  EXPECT_EQ(&first->transform().parent()->gameObject(), &tong->gameObject());
  step->UpdateTongPrefab(1);
  Step();
  EXPECT_FALSE(first) << "the old skin is destroyed";
  GameObject* skin = step->tongPrefab.get();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(tong->rightPart.get(), skin->transform().Find("RightPart"));
  EXPECT_EQ(tong->leftPart.get(), skin->transform().Find("LeftPart"));
  EXPECT_EQ(step->tongSkin, 1);

  StartStep();
  step->OnSelectItemButtonPressed(0);
  // Turning the forward axis about y by an angle a gives x = sin(a), so closing by 2.5 degrees
  // shows as about -0.044 on the right jaw and +0.044 on the left.
  EXPECT_NEAR(Vector3(tong->rightPart->localRotation() * Vector3(0, 0, 1)).x, -std::sin(glm::radians(2.5f)), 1e-5f);
  EXPECT_NEAR(Vector3(tong->leftPart->localRotation() * Vector3(0, 0, 1)).x, std::sin(glm::radians(2.5f)), 1e-5f);
  tong->NormalPosition();
  EXPECT_NEAR(tong->rightPart->localEulerAngles().y, 0, 1e-4f);

  // An index the shop should never send is refused: the tongs keep the look and jaws they wear.
  for (const int stray : {9, -1}) {
    SCOPED_TRACE(stray);
    step->UpdateTongPrefab(stray);
    Step();
    EXPECT_EQ(step->tongPrefab.get(), skin);
    EXPECT_EQ(tong->rightPart.get(), skin->transform().Find("RightPart"));
    EXPECT_EQ(tong->leftPart.get(), skin->transform().Find("LeftPart"));
    // The number asked for is stored even though the look stays, so after a refusal tongSkin does
    // not tell which skin is worn.
    EXPECT_EQ(step->tongSkin, stray);
    EXPECT_TRUE(engine->log().Contains("Tong skin " + std::to_string(stray) + " not Found"));
  }
}

TEST_F(DecorationStepTest, HiddenBoxShrinksFromPointEightOverThreeQuartersOfASecond) {
  step->StartRoutine(step->HideBoxOfItems());
  // No frame has run yet: the routine's first part, which sets the scale to 0.8, runs inside
  // StartRoutine.
  EXPECT_NEAR(boxOfItems->transform().localScale().x, 0.8f, 1e-5f);
  StepSeconds(0.375f);
  // Half of 0.75 s should leave half of 0.8. As 0.375 s is 22.5 frames, the time can be off by
  // part of a frame, and one frame's shrink, 0.8 / 60 / 0.75 or about 0.018, is allowed.
  EXPECT_NEAR(boxOfItems->transform().localScale().x, 0.4f, 0.8f * kDt / 0.75f + 1e-4f);
  EXPECT_TRUE(boxOfItems->activeSelf());
  StepSeconds(0.4f);
  EXPECT_FLOAT_EQ(boxOfItems->transform().localScale().x, 0);
  EXPECT_FALSE(boxOfItems->activeSelf());
}

TEST(DecorationContent, EveryDecorationCarriesItsIdAndEveryTongSkinNamesItsJaws) {
  const std::shared_ptr<const GameContent> content = BuildGameContent();
  EngineOptions options;
  options.echoLog = false;
  Engine engine(std::move(options));
  Engine::BuildScope build(engine);
  ASSERT_FALSE(content->decorationTemplates.empty());
  for (size_t i = 0; i < content->decorationTemplates.size(); ++i) {
    GameObject* clone = engine.Instantiate(content->decorationTemplates[i]);
    const auto* id = clone->GetComponent<DragItemID>();
    ASSERT_NE(id, nullptr) << clone->name();
    // In the real content a decoration's id is its place in the list, so the ids recorded in the
    // game read like button numbers, unlike the bench's 7, 7, 3.
    EXPECT_EQ(id->id, static_cast<int>(i)) << clone->name();
  }
  ASSERT_FALSE(content->tongSkins.empty());
  for (const PrefabRef& skin : content->tongSkins) {
    GameObject* clone = engine.Instantiate(skin);
    const auto* jaws = clone->GetComponent<TongPrefab>();
    ASSERT_NE(jaws, nullptr) << clone->name();
    ASSERT_TRUE(jaws->leftPart && jaws->rightPart) << clone->name();
    EXPECT_NE(jaws->leftPart.get(), jaws->rightPart.get());
    EXPECT_EQ(jaws->rightPart->parent(), &clone->transform());
  }
}

using DecorationGameTest = lb::testing::GameFixture;

// The whole step in the game: the bar shows with the step, a tap on its first button puts
// that decoration in the tongs, and a finger held on the pendant and lifted lands it there.
TEST_F(DecorationGameTest, TappingTheFirstButtonAndReleasingOnThePendantLandsIt) {
  Launch();
  UIManager& ui = *UIManager::instance;
  LevelManager& level = *LevelManager::instance;
  DragingItems_Manager& step = *level.dragingItems_Manager;
  // Both objects are switched off until the decoration step, so the search has to include inactive
  // ones.
  GameObject* bar = engine().FindIncludingInactive("DecorationBar");
  GameObject* tongs = engine().FindIncludingInactive("Tongs");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(tongs, nullptr);
  EXPECT_FALSE(bar->activeSelf());
  EXPECT_FALSE(tongs->activeSelf());
  EXPECT_EQ(step.scrollViewHolder.get(), bar->GetComponent<ScrollViewHolder>());
  EXPECT_EQ(step.decorationPrefabs.size(), session->content().decorationTemplates.size());

  // ASSERT_TRUE inside a lambda leaves only the lambda. A missing name is reported and no touch is
  // sent, but the test itself goes on.
  const auto tap = [&](const std::string& name) {
    const std::optional<Vector2> at = session->ScreenPointOf(name);
    ASSERT_TRUE(at) << "no " << name;
    engine().input().PointerDown(*at);
    Step();
    engine().input().PointerUp(*at);
    Step();
  };
  ui.OnStartButtonPressed();
  StepSeconds(1.0);
  tap("FrameButton1");
  // Three presses lead from the frame step to the decorations without the steps between being
  // played. The half second after each lets the change settle before the next.
  for (int press = 0; press < 3; ++press) {
    level.OnNextButtonPressed();
    StepSeconds(0.5);
  }
  ASSERT_EQ(level.currentStep, GameSteps::puttingDecorations);
  ASSERT_TRUE(step.isPlaying);
  EXPECT_TRUE(bar->activeInHierarchy());
  StepSeconds(1.0);  // the frame bar has closed under it

  tap("DecorationButton0");
  ASSERT_TRUE(tongs->activeSelf());
  ASSERT_NE(step.hitItem.get(), nullptr);
  Transform* held = step.hitItem.get();

  const std::optional<Vector2> pendant = session->ScreenPointOf("Pendant");
  ASSERT_TRUE(pendant);
  engine().input().PointerDown(*pendant);
  // Holds the finger for ten frames so the tongs are over the pendant when it is lifted.
  Step(10);
  engine().input().PointerUp(*pendant);
  Step();
  EXPECT_EQ(step.dragedItemsIds, std::vector<int>{0});
  ASSERT_NE(held->parent(), nullptr);
  EXPECT_EQ(held->parent()->gameObject().name(), "Pendant");
  // The parent is compared with the object the ray reported, which also rules out another object
  // that happens to be named Pendant.
  EXPECT_EQ(&held->parent()->gameObject(), step.hit.gameObject);
  StepSeconds(step.attachTime + 0.1f);
  EXPECT_NEAR(held->position().y, held->parent()->position().y, 1e-4f);
  EXPECT_TRUE(ui.nextButton->activeSelf());

  level.OnNextButtonPressed();
  EXPECT_EQ(level.currentStep, GameSteps::glitterPutting);
  EXPECT_FALSE(tongs->activeSelf());
  EXPECT_FALSE(bar->activeSelf());
}

// The real executable, headless, as a bot plays it: two decorations chosen in turn and each
// dropped with a finger held on the pendant land and are both reported.
TEST(DecorationCli, TwoDecorationsDroppedOnThePendantAreReportedInOrder) {
  namespace fs = std::filesystem;
  const fs::path dir = lb::testing::FreshTempFolder("decoration-cli");
  const fs::path script = dir / "script.json";
  // The times leave room for each step to finish before the next touch: the first hold runs from 6
  // to 12 s with Next at 12.5, the second from 14.5 to 16 with Next at 16.5. The last hold ends at
  // 20.5, inside the 22 s run.
  std::ofstream(script) << R"([
    {"t": 2.0, "tap": "StartButton"},
    {"t": 4.0, "tap": "FrameButton1"},
    {"t": 5.0, "tap": "NextButton"},
    {"t": 6.0, "hold": {"at": "Pendant", "for": 6.0}},
    {"t": 12.5, "tap": "NextButton"},
    {"t": 14.0, "tap": "ColorCup0"},
    {"t": 14.5, "hold": {"at": "Pendant", "for": 1.5}},
    {"t": 16.5, "tap": "NextButton"},
    {"t": 18.0, "tap": "DecorationButton0"},
    {"t": 18.5, "hold": {"at": "Pendant", "for": 0.5}},
    {"t": 19.5, "tap": "DecorationButton4"},
    {"t": 20.0, "hold": {"at": "Pendant", "for": 0.5}}
  ])";
  const fs::path report = dir / "report.json";
  // Single quotes make the shell take a path containing spaces as one argument.
  const auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
  const std::string command = quoted(LUSTRABEE_BINARY) + " --headless --seconds 22 --data-dir " + quoted(dir / "home") +
                              " --script " + quoted(script) + " --report " + quoted(report) + " >/dev/null 2>" +
                              quoted(dir / "stderr.txt");
  const int raw = std::system(command.c_str());
  // std::system returns -1 when no child could be started, and otherwise a wait status that must
  // be unpacked: first that the process ended by itself, then that its exit code was 0.
  ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "status " << raw;
  std::ifstream in(report);
  const nlohmann::json result =
      nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  EXPECT_TRUE(result["errors"].empty()) << result["errors"].dump();
  EXPECT_EQ(result["level"]["step"], "puttingDecorations");
  // Decoration ids equal their button numbers in the real content, so buttons 0 and 4 give exactly
  // this list, in the order they landed.
  EXPECT_EQ(result["level"]["decorations"], nlohmann::json::array({0, 4}));
  EXPECT_EQ(result["hud"]["nextButton"], true);
  // A failed EXPECT still gets here, but a failed ASSERT on the exit status returns earlier and
  // leaves the folder, with stderr.txt in it, for a look at what happened.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lb
