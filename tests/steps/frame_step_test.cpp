// The frame selection step and its bar. On a small scene: the bar's peek, freezing it by a
// touch, the close animation. In the real game scene with the frame bar: the choice rules
// (the first tap shows the next button, later taps replace the clone), locked buttons by
// day, the "new" markers across a reload, and the hint hand ending at the first choice.

#include "steps/frame_step.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "customer/swipe_hint.h"
#include "effects/ui_animations.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/frame_bar_scene.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/neacleas_holder.h"

namespace lb {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// ---------------------------------------------------------------------------------------
// The bar on its own

class ScrollViewHolderTest : public ::testing::Test {
 protected:
  ScrollViewHolderTest() {
    Engine::BuildScope scope(engine);
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    GameObject* bar = engine.CreateObject("Bar", &canvas->transform());
    bar->AddComponent<RectTransform>()->sizeDelta = {800, 200};
    group = bar->AddComponent<CanvasGroup>();
    bar->AddComponent<CanvasGroubAlphaAnim>();
    holder = bar->AddComponent<ScrollViewHolder>();
    content = engine.CreateObject("Content", &bar->transform())->AddComponent<RectTransform>();
    content->anchoredPosition = {0, 7};
    holder->contentHolder = content;
  }

  void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(kDt);
  }

  Engine engine{EngineOptions{.echoLog = false}};
  ScrollViewHolder* holder = nullptr;
  RectTransform* content = nullptr;
  CanvasGroup* group = nullptr;
};

TEST_F(ScrollViewHolderTest, PeekSlidesOutAndBackThenRestsAndRepeats) {
  // Frames counted from the first one; out over the first second, back over the next, a
  // rest of 1.25 s, out again.
  const struct {
    int frame;
    float x, tolerance;
  } samples[] = {
      {1, -0.5f, 0.01f}, {30, -15, 0.01f}, {59, -29.5f, 0.01f},  // out
      {91, -15, 1.1f},   {120, -0.5f, 1.1f},                      // back
      {125, 0, 0},       {190, 0, 0},                             // resting
      {230, -15, 2.0f},                                           // out again
  };
  int frame = 0;
  for (const auto& s : samples) {
    Step(s.frame - frame);
    frame = s.frame;
    EXPECT_NEAR(content->anchoredPosition.x, s.x, s.tolerance) << "frame " << frame;
    EXPECT_EQ(content->anchoredPosition.y, 7) << "frame " << frame;
  }
}

TEST_F(ScrollViewHolderTest, TouchFreezesThePeekWhereItStands) {
  Step(30);
  holder->StopAnim();
  const float frozen = content->anchoredPosition.x;
  EXPECT_LT(frozen, -10);
  Step(300);
  EXPECT_EQ(content->anchoredPosition.x, frozen);
  EXPECT_TRUE(holder->isTouched);
  EXPECT_FALSE(holder->anim);
}

TEST_F(ScrollViewHolderTest, CloseShrinksTheHeightAndFadesWithoutHiding) {
  Step(60);  // the fade-in of an enabled bar is over
  ASSERT_EQ(group->alpha, 1);
  holder->CloseHolder();
  EXPECT_NEAR(holder->transform().localScale().y, 1 - kDt / 0.35f, 1e-4);  // the first frame at once
  Step(10);
  EXPECT_NEAR(holder->transform().localScale().y, 1 - 11 * kDt / 0.35f, 1e-3);
  EXPECT_EQ(holder->transform().localScale().x, 1);
  EXPECT_GT(group->alpha, 0.5f);
  Step(30);
  EXPECT_EQ(holder->transform().localScale().y, 0);
  EXPECT_TRUE(holder->gameObject().activeSelf());
  EXPECT_EQ(group->alpha, 0);
}

// ---------------------------------------------------------------------------------------
// The step in the game scene

using testing::GameFixture;

class FrameStepTest : public GameFixture {
 protected:
  // Level `level` with the frame bar, which is built again with every load of the scene.
  void LaunchAtLevel(int level, std::vector<std::pair<std::string, int>> keys = {}) {
    keys.emplace_back("levelSaveId", level);
    SeedStore(keys);
    Launch();
    AddFrameBar();
    engine().onSceneLoaded = [this](int) { AddFrameBar(); };
  }

  // The game scene gets its bar from BuildFrameBar; until it does, add it the same way.
  void AddFrameBar() {
    if (engine().FindIncludingInactive("FrameBar")) return;
    Engine::BuildScope scope(engine());
    UIManager& hud = *UIManager::instance;
    BuildFrameBar(engine(), session->content(), hud.gameObject(), frameStep(), hud);
  }

  // A lock badge with a caption, as the "Day N" label needs.
  void UseCaptionedLockBadge() {
    const PrefabRef plain = ui().lockDayPrefab;
    ui().lockDayPrefab = MakePrefab("LockDayBadge", [plain](GameObject& root) {
      if (plain) plain->build(root);
      GameObject* caption = root.engine().CreateObject("Caption", &root.transform());
      caption->AddComponent<RectTransform>();
      caption->AddComponent<Text>();
    });
  }

  // Start pressed: the in-level HUD shows at 0.75 s and the frame step starts a frame later.
  void BeginLevel() {
    ui().OnStartButtonPressed();
    StepSeconds(1.0);
    ASSERT_TRUE(frameStep().isPlaying);
  }

  void Tap(int id) {
    const std::optional<Vector2> at = session->ScreenPointOf("FrameButton" + std::to_string(id));
    ASSERT_TRUE(at) << "no button " << id;
    engine().input().PointerDown(*at);
    Step();
    engine().input().PointerUp(*at);
    Step();
  }

  // A player's sideways drag across the bar, from its middle, in a few moves.
  void DragBar(float dx) {
    const Vector2 from = bar().gameObject().GetComponent<RectTransform>()->ScreenRect().center();
    engine().input().PointerDown(from);
    Step();
    for (int i = 1; i <= 5; ++i) {
      engine().input().PointerMove(from + Vector2(dx * static_cast<float>(i) / 5, 0));
      Step();
    }
    engine().input().PointerUp(from + Vector2(dx, 0));
    Step();
  }

  UIManager& ui() { return *UIManager::instance; }
  SelectingFrame_Manager& frameStep() { return *LevelManager::instance->selectingFrame_Manager; }
  ScrollViewHolder& bar() { return *frameStep().scrollViewHolder; }
  NeaclesSelectButton& Button(int id) {
    GameObject* object = engine().FindIncludingInactive("FrameButton" + std::to_string(id));
    EXPECT_TRUE(object) << "no button " << id;
    return *object->GetComponent<NeaclesSelectButton>();
  }
  int ButtonCount() { return bar().contentHolder->transform().childCount(); }

  // The children of a button cloned from a template.
  std::vector<GameObject*> ClonesOf(NeaclesSelectButton& button, const PrefabRef& prefab) {
    std::vector<GameObject*> out;
    for (int i = 0; i < button.transform().childCount(); ++i) {
      GameObject& child = button.transform().GetChild(i)->gameObject();
      if (prefab && child.prefab() == prefab && child.activeSelf() && !child.IsDestroyPending()) out.push_back(&child);
    }
    return out;
  }

  std::set<int> ButtonsWithMarker() {
    std::set<int> out;
    for (int id = 0; id < ButtonCount(); ++id) {
      const bool marked = !ClonesOf(Button(id), ui().newLabelPrefab).empty();
      EXPECT_EQ(marked, static_cast<bool>(Button(id).newLabel)) << "button " << id;
      if (marked) out.insert(id);
    }
    return out;
  }

  bool PopPlaying() {
    for (const SoundClips& entry : AudioManagerMain::instance->soundClips)
      if (entry.clipName == "pop") return entry.audioSource && entry.audioSource->isPlaying();
    ADD_FAILURE() << "no pop sound";
    return false;
  }

  size_t Vibrations() { return engine().app().haptics().Requests().size(); }
};

TEST_F(FrameStepTest, BarHasAButtonPerFrameTemplate) {
  LaunchAtLevel(4);
  const auto& templates = session->content().frameTemplates;
  ASSERT_GE(templates.size(), 6u);
  ASSERT_EQ(ButtonCount(), static_cast<int>(templates.size()));
  for (int id = 0; id < ButtonCount(); ++id) {
    EXPECT_EQ(Button(id).id, id);
    EXPECT_EQ(Button(id).holder.get(), &bar());
  }
  EXPECT_EQ(bar().contentHolder->sizeDelta.x, static_cast<float>(templates.size()) * 155 + 75);
  EXPECT_EQ(frameStep().neckleasesPrefabs, templates);
  // The frame bar is part of the in-level HUD: out of sight until play begins.
  EXPECT_FALSE(bar().gameObject().activeInHierarchy());
}

TEST_F(FrameStepTest, FirstTapShowsNextAndLaterTapsReplaceTheFrame) {
  LaunchAtLevel(4);  // day 2, no hints
  BeginLevel();
  GameObject& next = *ui().nextButton;
  EXPECT_FALSE(next.activeSelf());

  const int taps[] = {0, 1, 1, 5};  // a first choice, another frame, the same again, the photo frame
  Ref<GameObject> previous;
  Ref<Image> previousImage;
  for (int id : taps) {
    SCOPED_TRACE(::testing::Message() << "tap on frame " << id);
    // The last frames lie past the bar's right edge, out of reach until it scrolls.
    if (id == 5) DragBar(-400);
    const size_t vibrations = Vibrations();
    Tap(id);
    GameObject* clone = frameStep().instantiatedPrefab.get();
    ASSERT_TRUE(clone);
    EXPECT_EQ(frameStep().selectedID, id);
    EXPECT_FALSE(previous) << "the earlier frame is gone";
    EXPECT_EQ(clone->prefab(), session->content().frameTemplates[static_cast<size_t>(id)]);
    EXPECT_EQ(clone->transform().parent(), frameStep().instantiteHolder.get());
    EXPECT_TRUE(clone->GetComponent<NeacleasHolder>());
    ASSERT_GT(clone->transform().childCount(), 1);
    EXPECT_TRUE(clone->transform().GetChild(1)->gameObject().GetComponent<MeshRenderer>());
    // Only the first choice shows the next button; pressing next hides it, and later
    // choices leave it hidden.
    EXPECT_EQ(next.activeSelf(), id == taps[0]);
    next.SetActive(false);
    ASSERT_EQ(Vibrations(), vibrations + 1);
    EXPECT_EQ(engine().app().haptics().Requests().back().milliseconds, 30);
    EXPECT_TRUE(PopPlaying());
    // The highlight follows the choice.
    Image* image = Button(id).gameObject().GetComponent<Image>();
    EXPECT_EQ(image->sprite, bar().SelectSprite);
    if (previousImage && previousImage.get() != image) {
      EXPECT_EQ(previousImage->sprite, bar().unlockedSprite);
    }
    previous = clone;
    previousImage = image;
  }

  // The next button ends the step: the bar goes, the chosen frame stays for the resin.
  LevelManager::instance->OnNextButtonPressed();
  EXPECT_FALSE(bar().gameObject().activeInHierarchy());
  EXPECT_FALSE(frameStep().isPlaying);
  EXPECT_EQ(frameStep().instantiatedPrefab.get(), previous.get());
}

TEST_F(FrameStepTest, LockedButtonDoesNothing) {
  LaunchAtLevel(1);  // day 1: the Star frame (day 1's prize) is locked
  UseCaptionedLockBadge();
  BeginLevel();
  NeaclesSelectButton& star = Button(2);
  ASSERT_TRUE(star.isLocked);
  EXPECT_FALSE(star.gameObject().GetComponent<lb::Button>()->interactable);
  const CanvasGroup* dimmed = star.gameObject().GetComponent<CanvasGroup>();
  ASSERT_TRUE(dimmed);
  EXPECT_FLOAT_EQ(dimmed->alpha, 0.6f);
  const std::vector<GameObject*> badges = ClonesOf(star, ui().lockDayPrefab);
  ASSERT_EQ(badges.size(), 1u);
  EXPECT_EQ(badges[0]->GetComponentInChildren<Text>()->text, "Day 2");  // the day it opens
  // The badge sits on the middle of the button.
  const Vector2 badgeCentre = badges[0]->GetComponent<RectTransform>()->ScreenRect().center();
  const Vector2 buttonCentre = star.gameObject().GetComponent<RectTransform>()->ScreenRect().center();
  EXPECT_NEAR(badgeCentre.x, buttonCentre.x, 1e-2);
  EXPECT_NEAR(badgeCentre.y, buttonCentre.y, 1e-2);

  const size_t vibrations = Vibrations();
  Tap(2);
  star.OnButtonPressed();  // even when called directly
  EXPECT_EQ(Vibrations(), vibrations);
  EXPECT_FALSE(PopPlaying());
  EXPECT_EQ(frameStep().selectedID, -1);
  EXPECT_FALSE(frameStep().instantiatedPrefab);
  EXPECT_FALSE(ui().nextButton->activeSelf());
}

struct DayCase {
  int level;
  std::set<int> locked;  // frame ids
};
void PrintTo(const DayCase& c, std::ostream* os) { *os << "level " << c.level; }

class FrameLocksByDayTest : public FrameStepTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(FrameLocksByDayTest, DaysButtonsUnlockTheDayAfterTheirDay) {
  LaunchAtLevel(GetParam().level);
  UseCaptionedLockBadge();
  BeginLevel();
  for (int id = 0; id < ButtonCount(); ++id) {
    SCOPED_TRACE(::testing::Message() << "frame " << id);
    NeaclesSelectButton& button = Button(id);
    const bool locked = GetParam().locked.count(id) > 0;
    EXPECT_EQ(button.isLocked, locked);
    EXPECT_EQ(button.gameObject().GetComponent<lb::Button>()->interactable, !locked);
    const std::vector<GameObject*> badges = ClonesOf(button, ui().lockDayPrefab);
    ASSERT_EQ(badges.size(), locked ? 1u : 0u);
    if (locked) {
      EXPECT_EQ(badges[0]->GetComponentInChildren<Text>()->text, "Day " + std::to_string(button.requirmentCount + 1));
    } else {
      EXPECT_EQ(button.gameObject().GetComponent<Image>()->sprite, bar().unlockedSprite);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Days, FrameLocksByDayTest,
                         ::testing::Values(DayCase{1, {2, 3, 4}},  // day 1
                                         DayCase{2, {2, 3, 4}},  // day 1's last customer
                                         DayCase{3, {3, 4}},     // day 2
                                         DayCase{6, {4}},        // day 3
                                         DayCase{9, {}}));       // day 4

TEST_F(FrameStepTest, AFirstPlayBadgesNothing) {
  LaunchAtLevel(1);
  BeginLevel();
  EXPECT_EQ(ButtonsWithMarker(), (std::set<int>{}));
}

TEST_F(FrameStepTest, NewMarksAnOpenedItemUntilSeenForALevelOrChosen) {
  // Day 2: Star opens today and is new; the free frames never are; Drop and Hexagon are locked.
  LaunchAtLevel(3);
  BeginLevel();
  EXPECT_EQ(ButtonsWithMarker(), (std::set<int>{2}));
  EXPECT_EQ(StoredInt("Frame2", 0), 1);  // seen, saved at once
  Tap(1);  // choosing another frame leaves Star's marker up for this level
  EXPECT_EQ(ButtonsWithMarker(), (std::set<int>{2}));

  // The next customer: Star was seen, so it is not new any more.
  engine().LoadScene(1);
  Step();
  BeginLevel();
  EXPECT_EQ(ButtonsWithMarker(), (std::set<int>{}));
}

TEST_F(FrameStepTest, ChoosingANewItemTakesItsMarkerAtOnce) {
  LaunchAtLevel(3);
  BeginLevel();
  ASSERT_EQ(ButtonsWithMarker(), (std::set<int>{2}));
  Tap(2);
  EXPECT_EQ(ButtonsWithMarker(), (std::set<int>{}));
  Tap(2);  // a second tap changes nothing
  EXPECT_EQ(StoredInt("Frame2", 0), 1);
}

TEST_F(FrameStepTest, HintHandSwipesOverTheBarUntilTheFirstChoice) {
  LaunchAtLevel(1);
  BeginLevel();
  SwipeHintImage& hand = *SwipeHintImage::instance;
  Step(20);
  ASSERT_TRUE(hand.moveBetween);
  EXPECT_TRUE(hand.targetImgRect->gameObject().activeSelf());
  // 150 units above the bar's middle, in the canvas's centred coordinates.
  const Rect canvas = ui().gameObject().GetComponent<RectTransform>()->CanvasRect();
  const Rect barRect = bar().gameObject().GetComponent<RectTransform>()->CanvasRect();
  EXPECT_NEAR(hand.myrect->anchoredPosition.y, barRect.center().y - canvas.center().y + 150, 1e-2);

  Tap(0);
  EXPECT_FALSE(hand.moveBetween);
  EXPECT_FALSE(hand.targetImgRect->gameObject().activeSelf());
  EXPECT_FALSE(frameStep().showHint);
  Tap(1);
  StepSeconds(3);
  EXPECT_FALSE(hand.moveBetween);
  EXPECT_FALSE(hand.targetImgRect->gameObject().activeSelf());
}

TEST_F(FrameStepTest, NoHandAfterTheFirstLevels) {
  LaunchAtLevel(4);
  BeginLevel();
  Step(20);
  EXPECT_FALSE(SwipeHintImage::instance->moveBetween);
  EXPECT_FALSE(SwipeHintImage::instance->targetImgRect->gameObject().activeSelf());
}

TEST_F(FrameStepTest, DraggingTheBarChoosesNothing) {
  LaunchAtLevel(4);
  BeginLevel();
  const Vector2 from = *session->ScreenPointOf("FrameButton2");
  engine().input().PointerDown(from);
  Step();
  const float before = bar().contentHolder->anchoredPosition.x;
  for (int i = 1; i <= 4; ++i) {
    engine().input().PointerMove(from - Vector2(30.0f * static_cast<float>(i), 0));
    Step();
  }
  engine().input().PointerUp(from - Vector2(120, 0));
  Step();
  EXPECT_TRUE(bar().isTouched);
  EXPECT_LT(bar().contentHolder->anchoredPosition.x, before - 100);
  EXPECT_FALSE(frameStep().instantiatedPrefab);
  EXPECT_FALSE(ui().nextButton->activeSelf());
  Tap(2);  // the frame under the finger now
  EXPECT_TRUE(frameStep().instantiatedPrefab);
}

}  // namespace
}  // namespace lb
