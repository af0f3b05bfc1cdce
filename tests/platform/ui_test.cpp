// The UI model: canvas scale factors for several screens, rectangles from anchors, pivots,
// stretching, nested parents and scale, and the event system clicking buttons the way a
// finger does (press and release over the same button, topmost element first).

#include "platform/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace lb {
namespace {

constexpr float kDt = 1.0f / 60.0f;
// As anchor it means the middle of the parent, as pivot the middle of the rectangle itself.
const Vector2 kMid(0.5f);

// Compares the lower left corner and the size. The tolerance is a hundredth of a unit, far below a
// pixel, and covers float rounding at coordinates in the thousands.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.min.x, expected.min.x, 1e-2) << what;
  EXPECT_NEAR(actual.min.y, expected.min.y, 1e-2) << what;
  EXPECT_NEAR(actual.size.x, expected.size.x, 1e-2) << what;
  EXPECT_NEAR(actual.size.y, expected.size.y, 1e-2) << what;
}

// The tests fill this by position, so the order of the fields is part of their meaning: five of
// them share one type, and swapping two would still compile but shift the expected rectangles.
// Left empty, it describes a 100 x 100 box centred in its parent.
struct RectSetup {
  Vector2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, anchoredPosition{0.0f}, sizeDelta{100.0f};
  Vector3 scale{1.0f};
};

class UiTest : public testing::Test {
 protected:
  // The default screen is half the reference size in both directions, so the canvas measures 1080
  // x 1920 units at a scale of 0.5. Canvas units and pixels thus differ, and a test that mixes
  // them up fails.
  explicit UiTest(int width = 540, int height = 960) {
    engine.app().SetScreenSize(width, height);
    canvasObject = engine.CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<RectTransform>();
  }

  // Without a parent the element goes directly on the canvas. Elements under one parent are drawn
  // in the order they are made, so the order of these calls decides which one lies on top. The
  // returned pointer belongs to the engine's object.
  RectTransform* Make(const std::string& name, const RectSetup& s, GameObject* parent = nullptr) {
    GameObject* object = engine.CreateObject(name, &(parent ? parent : canvasObject)->transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->anchorMin = s.anchorMin;
    rect->anchorMax = s.anchorMax;
    rect->pivot = s.pivot;
    rect->anchoredPosition = s.anchoredPosition;
    rect->sizeDelta = s.sizeDelta;
    object->transform().SetLocalScale(s.scale);
    return rect;
  }

  // Declared ahead of the pointers into it and new for each test, so objects and input from one
  // test can't reach the next.
  Engine engine{EngineOptions{.echoLog = false}};
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

// ---------------------------------------------------------------------------------------
// Canvas scale

struct ScreenCase {
  int width, height;
  float scaleFactor;
  // Screen size divided by the scale factor, for example 540 / 0.5 = 1080.
  Vector2 canvasSize;  // the screen in canvas units
};

// Builds its own engine in the test body rather than using the fixture above, since the screen
// size comes from the test parameter.
class CanvasScaleTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(CanvasScaleTest, ReferenceResolutionFitsInsideTheScreen) {
  const ScreenCase& c = GetParam();
  Engine engine{EngineOptions{.echoLog = false}};
  engine.app().SetScreenSize(c.width, c.height);
  GameObject* object = engine.CreateObject("Canvas");
  Canvas* canvas = object->AddComponent<Canvas>();
  RectTransform* root = object->AddComponent<RectTransform>();
  // The factor is the smaller of width / 1080 and height / 1920, so the whole reference area fits.
  // On 1920 x 1080 those are about 1.78 and 0.5625; the larger one would push the top and bottom
  // off the screen.
  EXPECT_NEAR(canvas->scaleFactor(), c.scaleFactor, 1e-5);
  // The axis that isn't the tight one gets more canvas units than the reference: at 0.5625 a width
  // of 1920 pixels becomes about 3413 units.
  ExpectRect(root->CanvasRect(), {{0, 0}, c.canvasSize}, "canvas rect");
  ExpectRect(root->ScreenRect(), {{0, 0}, {static_cast<float>(c.width), static_cast<float>(c.height)}}, "screen rect");

  // A full-screen child covers the screen; a centred 1080 x 1920 child fills the
  // reference area, centred.
  GameObject* full = engine.CreateObject("Full", &object->transform());
  RectTransform* fullRect = full->AddComponent<RectTransform>();
  fullRect->Stretch();
  ExpectRect(fullRect->ScreenRect(), root->ScreenRect(), "stretched child");
  GameObject* reference = engine.CreateObject("Reference", &object->transform());
  RectTransform* referenceRect = reference->AddComponent<RectTransform>();
  // Only the size is set. Anchors and pivot stay at their defaults, so the centre checks below
  // also hold a new RectTransform to being centred in its parent.
  referenceRect->sizeDelta = {Canvas::kReferenceWidth, Canvas::kReferenceHeight};
  const Rect screen = referenceRect->ScreenRect();
  EXPECT_NEAR(screen.center().x, c.width / 2.0f, 1e-2);
  EXPECT_NEAR(screen.center().y, c.height / 2.0f, 1e-2);
  // The bound is one-sided because the reference area fills the screen on the tight axis only; on
  // the other it leaves a margin.
  EXPECT_LE(screen.size.x, c.width + 1e-2);
  EXPECT_LE(screen.size.y, c.height + 1e-2);
}

// An exact match, a half-size screen, a wide one limited by its height, and a tall one limited by
// its width, which keeps the scale at 1 and gains 480 units of height.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         testing::Values(ScreenCase{1080, 1920, 1.0f, {1080, 1920}},
                                         ScreenCase{540, 960, 0.5f, {1080, 1920}},
                                         ScreenCase{1920, 1080, 0.5625f, {1920 / 0.5625f, 1920}},
                                         ScreenCase{1080, 2400, 1.0f, {1080, 2400}}));

// ---------------------------------------------------------------------------------------
// Rectangles

struct RectCase {
  // Used three times: as the object's name, the failure label and the test's name, hence
  // underscores instead of spaces.
  const char* name;
  RectSetup setup;
  Rect expected;  // canvas units, on a 1080 x 1920 canvas
};

class RectTransformTest : public UiTest, public testing::WithParamInterface<RectCase> {};

// The size is the span between the anchors plus sizeDelta, and the pivot point lands on the anchor
// plus anchoredPosition. For pivot_at_top_centre that is (540, 300), so the corner is (540 - 40,
// 300 - 60) = (500, 240). In stretch_with_margin the span 1080 less 40 gives 1040. Scale then
// works about the pivot: 100 x 100 scaled by (2, 0.5) about (540, 960) gives a corner at (440,
// 935).
TEST_P(RectTransformTest, AnchorsPivotsAndScalePlaceTheRect) {
  const RectCase& c = GetParam();
  RectTransform* rect = Make(c.name, c.setup);
  ExpectRect(rect->CanvasRect(), c.expected, c.name);
  // The screen is 540 x 960: half the canvas units.
  ExpectRect(rect->ScreenRect(), {c.expected.min * 0.5f, c.expected.size * 0.5f}, std::string(c.name) + " on screen");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectTransformTest,
    testing::Values(
        RectCase{"centred", {}, {{490, 910}, {100, 100}}},
        RectCase{"bottom_left", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 50}}, {{10, 20}, {200, 50}}},
        RectCase{"top_right", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 40}}, {{970, 1870}, {100, 40}}},
        RectCase{"pivot_at_top_centre", {{0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0, 300}, {80, 60}}, {{500, 240}, {80, 60}}},
        RectCase{"stretch_with_margin", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, {{20, 20}, {1040, 1880}}},
        RectCase{"stretch_shifted", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {30, -10}, {0, 0}}, {{30, -10}, {1080, 1920}}},
        RectCase{"top_bar", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}}, {{0, 1820}, {1080, 100}}},
        RectCase{"scaled_about_centre", {kMid, kMid, kMid, {0, 0}, {100, 100}, {2, 0.5f, 1}}, {{440, 935}, {200, 50}}},
        RectCase{"scaled_about_corner", {kMid, kMid, {0, 0}, {0, 0}, {100, 100}, {2, 2, 1}}, {{540, 960}, {200, 200}}}),
    [](const testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

TEST_F(UiTest, ChildrenAreLaidOutInTheirParentsRect) {
  // The panel spans (100, 100) to (500, 400), and the numbers below count from that. The corner
  // ends at (500, 400); the inset loses 20 on each axis, 10 per side; the deepest sits on the
  // middle of the inset's lower edge, x 300, raised by 5.
  RectTransform* panel = Make("Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 300}});
  RectTransform* corner = Make("Corner", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}}, &panel->gameObject());
  RectTransform* inset = Make("Inset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}}, &panel->gameObject());
  RectTransform* deeper = Make("Deeper", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 5}, {10, 10}}, &inset->gameObject());
  ExpectRect(corner->CanvasRect(), {{450, 350}, {50, 50}}, "corner");
  ExpectRect(inset->CanvasRect(), {{110, 110}, {380, 280}}, "inset");
  ExpectRect(deeper->CanvasRect(), {{295, 115}, {10, 10}}, "deeper");

  // Moving the parent moves every descendant.
  panel->anchoredPosition = {200, 0};
  // The panel moved by (100, -100), and so did this grandchild. No frame ran in between, so
  // rectangles have to be worked out from the current fields when asked for, not kept from the
  // last frame.
  ExpectRect(deeper->CanvasRect(), {{395, 15}, {10, 10}}, "deeper after the move");
}

// A parent's scale shrinks its children with it, offsets and sizes alike, as a panel that
// pops in from scale 0 does.
TEST_F(UiTest, ParentScaleScalesTheChildren) {
  RectTransform* panel = Make("Panel", {kMid, kMid, kMid, {0, 0}, {400, 400}, {0.5f, 0.5f, 1}});
  RectTransform* child = Make("Child", {kMid, kMid, kMid, {100, 0}, {100, 100}}, &panel->gameObject());
  RectTransform* stretched = Make("Fill", {{0, 0}, {1, 1}, kMid, {0, 0}, {-40, -40}}, &panel->gameObject());
  ExpectRect(panel->CanvasRect(), {{440, 860}, {200, 200}}, "panel");
  // The offset of 100 shrinks to 50, which puts the centre at 590, and the size of 100 to 50, so
  // the left edge is 590 - 25 = 565.
  ExpectRect(child->CanvasRect(), {{565, 935}, {50, 50}}, "child");
  // Stretching happens in the panel's own units first, 400 - 40 = 360, and only then is halved to
  // 180. Taking the margin off the already scaled 200 would give 160.
  ExpectRect(stretched->CanvasRect(), {{450, 870}, {180, 180}}, "stretched child");

  // Content laid out in the child's own units (a label's glyphs) shrinks with the panel.
  const Rect unscaled = child->UnscaledRect();
  // The child's rectangle in its own units keeps the full 100, unaffected by the panel's 0.5;
  // LocalToCanvas is what applies the scale.
  EXPECT_NEAR(unscaled.size.x, 100, 1e-3);
  ExpectRect(child->LocalToCanvas(unscaled), child->CanvasRect(), "whole child");
  ExpectRect(child->LocalToCanvas({unscaled.min, unscaled.size * 0.5f}), {{565, 935}, {25, 25}}, "lower left quarter");

  // Scaled both ways: the child's own scale about its pivot, inside the scaled parent.
  child->transform().SetLocalScale({2, 2, 1});
  // The two scales multiply to 1, so the size is back at 100, but the centre remains at 590: a
  // child's own scale doesn't move its pivot.
  ExpectRect(child->CanvasRect(), {{540, 910}, {100, 100}}, "child scaled too");

  panel->transform().SetLocalScale(Vector3(0.0f));
  // A scale of 0 must give an empty rectangle at the panel's pivot. If anything on the way divided
  // by the scale, the result would be NaN, which fails both checks.
  const Rect collapsed = child->CanvasRect();
  EXPECT_NEAR(collapsed.size.x, 0, 1e-4);
  EXPECT_NEAR(collapsed.center().x, 540, 1e-3);
}

// ---------------------------------------------------------------------------------------
// Event system

class EventSystemTest : public UiTest {
 protected:
  // Runs after the base constructor, so the canvas already exists. The event system does its work
  // in the engine's frames, which is why the helpers below step after each input.
  EventSystemTest() { engine.CreateObject("EventSystem")->AddComponent<EventSystem>(); }

  // Kept apart from the button so that the listener has a counter to write to and the tests can
  // reset it.
  struct Clickable {
    Button* button;
    int clicks = 0;
  };

  // A button with an image, its clicks counted; position and size in canvas units from
  // the canvas's centre.
  Clickable& AddButton(const std::string& name, Vector2 position, Vector2 size, GameObject* parent = nullptr) {
    RectTransform* rect = Make(name, {kMid, kMid, kMid, position, size}, parent);
    // The image is what a ray hits; a rectangle with no graphic takes no press.
    rect->gameObject().AddComponent<Image>();
    // Each entry is allocated on its own because the listener and the caller both keep its
    // address. Stored directly in the vector, the entries would move when it grows and leave those
    // references dangling.
    auto& entry = buttons.emplace_back(new Clickable{rect->gameObject().AddComponent<Button>()});
    Clickable* raw = entry.get();
    raw->button->AddListener([raw] { ++raw->clicks; });
    return *raw;
  }

  // Screen pixels of a point given in canvas units from the centre (the screen is 540 x 960).
  static Vector2 Screen(Vector2 fromCentre) { return (Vector2(540, 960) + fromCentre) * 0.5f; }

  // The input is queued first and the frame then handles it, so when this returns the event system
  // has seen the press.
  void Press(Vector2 at) {
    engine.input().PointerDown(Screen(at));
    engine.Step(kDt);
  }
  void Release(Vector2 at) {
    engine.input().PointerUp(Screen(at));
    engine.Step(kDt);
  }
  // Press and release fall in two separate frames, as with a real finger, which lets a test change
  // something between them.
  void Tap(Vector2 at) {
    Press(at);
    Release(at);
  }

  std::vector<std::unique_ptr<Clickable>> buttons;
};

TEST_F(EventSystemTest, ClickIsAPressAndReleaseOverTheSameButton) {
  // A covers x -300 to -100 and B 100 to 300, both y -50 to 50, with empty canvas between them;
  // the points in the table are chosen against these edges.
  Clickable& a = AddButton("A", {-200, 0}, {200, 100});
  Clickable& b = AddButton("B", {200, 0}, {200, 100});
  engine.Step(kDt);

  struct Case {
    const char* name;
    Vector2 press, release;
    int aClicks, bClicks;
  };
  const Case cases[] = {
      {"tap on A", {-200, 0}, {-200, 0}, 1, 0},
      {"tap near B's corner", {295, 45}, {295, 45}, 0, 1},
      {"slide within A", {-290, -40}, {-110, 40}, 1, 0},
      {"press on A, release on B", {-200, 0}, {200, 0}, 0, 0},
      {"press on A, release on nothing", {-200, 0}, {0, 0}, 0, 0},
      {"press on nothing, release on B", {0, 400}, {200, 0}, 0, 0},
      {"tap just outside A", {-200, 60}, {-200, 60}, 0, 0},
  };
  for (const Case& c : cases) {
    // Counts start at zero for each row, so a stray click is reported on the row that caused it.
    a.clicks = b.clicks = 0;
    Press(c.press);
    // Checked between the two halves of the tap: the click belongs to the release, when it is
    // known whether the finger is still on the same button.
    EXPECT_EQ(a.clicks + b.clicks, 0) << c.name << ": nothing clicks on the press";
    Release(c.release);
    EXPECT_EQ(a.clicks, c.aClicks) << c.name;
    EXPECT_EQ(b.clicks, c.bClicks) << c.name;
  }
}

// Each way of making the button unusable is switched on by itself and undone before the next, so
// an unchanged count has one possible cause. The last tap, which must raise it to 2, shows that
// the count hadn't stayed put because something was left switched off.
TEST_F(EventSystemTest, NoClickWhenTheButtonCannotBeUsed) {
  RectTransform* holder = Make("Holder", {{0, 0}, {1, 1}, kMid, {0, 0}, {0, 0}});
  CanvasGroup* canvasGroup = holder->gameObject().AddComponent<CanvasGroup>();
  Clickable& button = AddButton("Button", {0, 0}, {300, 300}, &holder->gameObject());
  engine.Step(kDt);

  Tap({0, 0});
  // An ASSERT, because if a plain tap doesn't click, the unchanged counts below would prove
  // nothing.
  ASSERT_EQ(button.clicks, 1);

  button.button->interactable = false;
  Tap({0, 0});
  EXPECT_EQ(button.clicks, 1) << "not interactable";
  button.button->interactable = true;

  canvasGroup->interactable = false;
  Tap({0, 0});
  EXPECT_EQ(button.clicks, 1) << "group not interactable";
  // Being unable to click isn't the same as being transparent: the group's elements still stop the
  // ray, so a press on a greyed-out button doesn't fall through to what is behind it.
  EXPECT_TRUE(EventSystem::current->IsPointerOverGameObject()) << "it still takes the ray";
  canvasGroup->interactable = true;

  // Made unusable between the press and the release.
  Press({0, 0});
  button.button->interactable = false;
  Release({0, 0});
  EXPECT_EQ(button.clicks, 1) << "disabled while held";
  button.button->interactable = true;

  button.button->gameObject().SetActive(false);
  Tap({0, 0});
  EXPECT_EQ(button.clicks, 1) << "inactive";
  button.button->gameObject().SetActive(true);

  // The object and its image stay active here, so the ray still finds something; only the
  // component that would take the click is off.
  button.button->SetEnabled(false);
  Tap({0, 0});
  EXPECT_EQ(button.clicks, 1) << "button component disabled";
  button.button->SetEnabled(true);

  Tap({0, 0});
  EXPECT_EQ(button.clicks, 2) << "usable again";
}

TEST_F(EventSystemTest, TopmostElementTakesThePress) {
  // This one covers x -200 to 200 and the other -100 to 300, so 150 lies in both and -150 in the
  // lower one alone.
  Clickable& below = AddButton("Below", {0, 0}, {400, 400});
  Clickable& above = AddButton("Above", {100, 0}, {400, 400});  // a later sibling is drawn over
  engine.Step(kDt);

  Tap({150, 0});
  EXPECT_EQ(above.clicks, 1);
  EXPECT_EQ(below.clicks, 0);
  Tap({-150, 0});  // only the lower one there
  EXPECT_EQ(below.clicks, 1);

  // A plain image over both blocks them; once it stops blocking rays, the press goes through.
  RectTransform* cover = Make("Cover", {{0, 0}, {1, 1}, kMid, {0, 0}, {0, 0}});
  cover->gameObject().AddComponent<Image>();
  Tap({150, 0});
  EXPECT_EQ(above.clicks, 1) << "covered";
  // The cover has no button, yet it is the top hit: a click goes to the topmost element, and one
  // without a button swallows it.
  EXPECT_EQ(EventSystem::current->RaycastTop(Screen({150, 0})), &cover->gameObject());
  CanvasGroup* group = cover->gameObject().AddComponent<CanvasGroup>();
  // Lets rays through for the whole group, while raycastTarget further down does the same for a
  // single image. The group is set back to blocking first so that the second way is tested alone.
  group->blocksRaycasts = false;
  Tap({150, 0});
  EXPECT_EQ(above.clicks, 2) << "cover lets rays through";
  group->blocksRaycasts = true;
  cover->gameObject().GetComponent<Image>()->raycastTarget = false;
  Tap({150, 0});
  EXPECT_EQ(above.clicks, 3) << "cover image is no ray target";

  const auto hits = EventSystem::current->RaycastAll(Screen({150, 0}));
  // The size is asserted before indexing. The cover must be missing from the list altogether, and
  // the rest are ordered from top to bottom.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], &above.button->gameObject());
  EXPECT_EQ(hits[1], &below.button->gameObject());
}

TEST_F(EventSystemTest, HigherSortingOrderCanvasIsOnTop) {
  GameObject* overlayObject = engine.CreateObject("Overlay");
  Canvas* overlay = overlayObject->AddComponent<Canvas>();
  overlayObject->AddComponent<RectTransform>();
  Clickable& onOverlay = AddButton("OnOverlay", {0, 0}, {300, 300}, overlayObject);
  // By order of creation this one would be on top, so a win for the overlay can only come from its
  // sorting order.
  Clickable& onMain = AddButton("OnMain", {0, 0}, {300, 300});  // created later, other canvas
  overlay->sortingOrder = 5;
  engine.Step(kDt);
  Tap({0, 0});
  EXPECT_EQ(onOverlay.clicks, 1);
  EXPECT_EQ(onMain.clicks, 0);

  // Nothing but the order changes, and the result turns round at once. The main canvas keeps its
  // default order, which therefore lies between -1 and 5.
  overlay->sortingOrder = -1;
  Tap({0, 0});
  EXPECT_EQ(onMain.clicks, 1);
  EXPECT_EQ(onOverlay.clicks, 1);

  // A disabled canvas is neither drawn nor hit.
  overlay->sortingOrder = 5;
  overlay->SetEnabled(false);
  // The overlay has the higher order again, so only its being disabled lets the press reach the
  // main canvas.
  Tap({0, 0});
  EXPECT_EQ(onMain.clicks, 2);
  EXPECT_EQ(onOverlay.clicks, 1);
}

TEST_F(EventSystemTest, IconInsideAButtonPassesTheClickToIt) {
  Clickable& button = AddButton("Button", {0, 0}, {300, 300});
  RectTransform* icon = Make("Icon", {kMid, kMid, kMid, {0, 0}, {100, 100}}, &button.button->gameObject());
  icon->gameObject().AddComponent<Image>();
  engine.Step(kDt);
  // The ray reports the icon, not the button. The click then goes up the parents to the nearest
  // button, so decorations need no special setting to keep the button working.
  EXPECT_EQ(EventSystem::current->RaycastTop(Screen({0, 0})), &icon->gameObject());
  Tap({0, 0});
  EXPECT_EQ(button.clicks, 1);
}

TEST_F(EventSystemTest, PointerOverUiAndGroupAlpha) {
  // Fills the screen but has no image, so it doesn't count as something under the pointer in the
  // second press below.
  RectTransform* outer = Make("Outer", {{0, 0}, {1, 1}, kMid, {0, 0}, {0, 0}});
  outer->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  Clickable& button = AddButton("Button", {0, 0}, {200, 200}, &outer->gameObject());
  button.button->gameObject().AddComponent<CanvasGroup>()->alpha = 0.4f;
  engine.Step(kDt);
  // The alphas of nested groups multiply, 0.5 * 0.4 = 0.2, while the outer object sees only its
  // own.
  EXPECT_NEAR(GroupAlpha(button.button->gameObject()), 0.2f, 1e-6);
  EXPECT_NEAR(GroupAlpha(outer->gameObject()), 0.5f, 1e-6);

  Press({0, 0});
  EXPECT_TRUE(EventSystem::current->IsPointerOverGameObject());
  // Asked while the finger is down, since the touch that supplies the id is there between press
  // and release.
  EXPECT_TRUE(EventSystem::current->IsPointerOverGameObject(engine.input().GetTouch(0).fingerId));
  Release({0, 0});
  // 300 units up is outside the button, which reaches 100, so only the group without an image is
  // there.
  Press({0, 300});
  EXPECT_FALSE(EventSystem::current->IsPointerOverGameObject());
  EXPECT_FALSE(EventSystem::current->IsPointerOverGameObject(engine.input().GetTouch(0).fingerId));
  Release({0, 300});
}

// A second event system (one left over from an earlier scene, say) must not click twice.
TEST_F(EventSystemTest, OnlyTheCurrentEventSystemClicks) {
  // Added after the one from the fixture, so two are active at once; if both handled the tap, the
  // count would be 2.
  engine.CreateObject("Second EventSystem")->AddComponent<EventSystem>();
  Clickable& button = AddButton("Button", {0, 0}, {200, 200});
  engine.Step(kDt);
  Tap({0, 0});
  EXPECT_EQ(button.clicks, 1);
}

TEST_F(EventSystemTest, ListenerMayRebindItsButton) {
  Clickable& button = AddButton("Button", {0, 0}, {200, 200});
  std::vector<int> calls;
  Button* raw = button.button;
  // Takes off the counting listener from AddButton, so that the order of calls shows only the
  // listeners added here.
  raw->RemoveAllListeners();
  raw->AddListener([&calls, raw] {
    calls.push_back(1);
    raw->RemoveAllListeners();
    // Still uses what this lambda captured, after the removal above has dropped it from the
    // button. The button must therefore keep a running listener alive until it returns.
    raw->AddListener([&calls] { calls.push_back(2); });
  });
  raw->AddListener([&calls] { calls.push_back(3); });
  engine.Step(kDt);
  Tap({0, 0});
  Tap({0, 0});
  // In the first tap 1 runs and then 3, although 3 was removed meanwhile: a click calls the
  // listeners that were there when it began. The replacement is heard from the second tap on.
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 2}));
}

// A scroll view's viewport: a button half scrolled past the mask's edge takes presses only
// on its visible half; a press on its hidden half reaches what lies outside the mask (the
// backdrop), not the button. Masks nest: only their overlap is live.
TEST_F(EventSystemTest, RectMaskKeepsPressesOutsideItsRectangleFromWhatItHolds) {
  RectTransform* backdrop = Make("Backdrop", {{0, 0}, {1, 1}, kMid, {0, 0}, {0, 0}});
  backdrop->gameObject().AddComponent<Image>();
  // The outer mask spans x -200..200, the inner one 0..400 within it: together 0..200.
  RectTransform* outer = Make("Outer", {kMid, kMid, kMid, {0, 0}, {400, 200}});
  RectMask* outerMask = outer->gameObject().AddComponent<RectMask>();
  // Sticks out 50 units past the outer mask's right edge, so it has a visible and a hidden part to
  // press on.
  Clickable& single = AddButton("Single", {150, 50}, {200, 60}, &outer->gameObject());  // x 50..250
  RectTransform* inner = Make("Inner", {kMid, kMid, kMid, {200, 0}, {400, 200}}, &outer->gameObject());
  RectMask* innerMask = inner->gameObject().AddComponent<RectMask>();
  // Its position counts from the inner mask's centre at 200, so -100 puts the button's centre at
  // 100; it is wider than both masks and reaches beyond either side.
  Clickable& nested = AddButton("Nested", {-100, -50}, {500, 60}, &inner->gameObject());  // x -150..350
  GameObject* singleObject = &single.button->gameObject();
  GameObject* nestedObject = &nested.button->gameObject();
  GameObject* backdropObject = &backdrop->gameObject();
  engine.Step(kDt);

  struct Case {
    const char* what;
    Vector2 at;  // canvas units from the centre
    bool outerOn, innerOn;
    // The object expected on top. The backdrop stands for a press that got past the buttons, so a
    // failure tells a masked button from a ray that hit nothing.
    GameObject* top;
  };
  const Case cases[] = {
      {"visible part of the button", {100, 50}, true, true, singleObject},
      {"the button past the mask's edge", {225, 50}, true, true, backdropObject},
      {"the same point with the mask off", {225, 50}, false, true, singleObject},
      {"inside both nested masks", {100, -50}, true, true, nestedObject},
      {"inside the outer mask only", {-100, -50}, true, true, backdropObject},
      {"inside the inner mask only", {300, -50}, true, true, backdropObject},
      {"the outer mask alone", {-100, -50}, true, false, nestedObject},
      {"the inner mask alone", {300, -50}, false, true, nestedObject},
      {"the outer mask alone, outside it", {300, -50}, true, false, backdropObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both masks are set for each row, so the rows don't depend on their order. No frame runs
    // before the raycast, so a mask must take effect as soon as it is switched.
    outerMask->SetEnabled(c.outerOn);
    innerMask->SetEnabled(c.innerOn);
    EXPECT_EQ(EventSystem::current->RaycastTop(Screen(c.at)), c.top);
    // The single and the full query have to agree on the top element, or a press and a listing of
    // the same point would disagree.
    const auto all = EventSystem::current->RaycastAll(Screen(c.at));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), c.top);
    EXPECT_EQ(all.back(), backdropObject) << "what lies outside the masks still takes the ray";
  }

  // Taps as a finger gives them: only the visible part clicks.
  outerMask->SetEnabled(true);
  innerMask->SetEnabled(true);
  // The first tap is past the outer mask's edge at 200, the second left of the inner mask's edge
  // at 0. Both land on the backdrop, which has no button.
  Tap({225, 50});
  Tap({-100, -50});
  EXPECT_EQ(single.clicks, 0);
  EXPECT_EQ(nested.clicks, 0);
  Tap({100, 50});
  Tap({100, -50});
  EXPECT_EQ(single.clicks, 1);
  EXPECT_EQ(nested.clicks, 1);
}

// Why a press on a button does not reach it, as a script's log says: hidden under another
// element, not interactable itself or through its group, masked out, or a bare rectangle
// that takes no ray; a scene object is kept from only by the UI in front of it.
TEST_F(EventSystemTest, PressRefusalSaysWhatKeepsAPressFromItsTarget) {
  // Holds both the mask and the group, so the target can be refused for either reason through its
  // parent.
  RectTransform* viewport = Make("Viewport", {kMid, kMid, kMid, {0, 0}, {400, 200}});
  viewport->gameObject().AddComponent<RectMask>();
  CanvasGroup* group = viewport->gameObject().AddComponent<CanvasGroup>();
  Clickable& target = AddButton("Target", {0, 0}, {200, 100}, &viewport->gameObject());
  RectTransform* targetRect = target.button->gameObject().GetComponent<RectTransform>();
  Make("Icon", {kMid, kMid, kMid, {60, 0}, {60, 40}}, &target.button->gameObject())
      ->gameObject().AddComponent<Image>();  // the button's own picture: its presses are the button's
  // Made last of the overlapping elements, so it covers the target when shown; it is hidden before
  // each case and shown only by those that need it.
  RectTransform* dialog = Make("Dialog", {kMid, kMid, kMid, {0, 0}, {300, 300}});
  dialog->gameObject().AddComponent<Image>();
  // Well above the dialog, which ends at 150, so nothing else lies at its point.
  RectTransform* bare = Make("Bare", {kMid, kMid, kMid, {0, 400}, {100, 100}});
  // Has no rectangle at all, so masks and interactable flags can't apply to it, only UI lying in
  // front.
  GameObject* sceneObject = engine.CreateObject("SceneObject");
  engine.Step(kDt);

  struct Case {
    const char* what;
    // Makes the one change the case is about, starting from the state the loop restores.
    std::function<void()> setUp;
    const GameObject* target;
    Vector2 at;
    std::string refusal;
  };
  GameObject* button = &target.button->gameObject();
  // In the masked case the target moves to x 250 and covers 150 to 350, while the mask ends at
  // 200; the point pressed is the target's own centre, but hidden. The refusal names the element
  // responsible, so the texts depend on the object names given above.
  const Case cases[] = {
      {"free", [] {}, button, {-60, 0}, ""},
      {"its own picture on top", [] {}, button, {60, 0}, ""},
      {"under the dialog", [&] { dialog->gameObject().SetActive(true); }, button, {0, 0}, "is under Dialog"},
      {"not interactable", [&] { target.button->interactable = false; }, button, {0, 0}, "is not interactable"},
      {"its group not interactable", [&] { group->interactable = false; }, button, {0, 0}, "is not interactable"},
      {"masked out", [&] { targetRect->anchoredPosition = {250, 0}; }, button, {250, 0}, "is masked out by Viewport"},
      {"a bare rectangle", [] {}, &bare->gameObject(), {0, 400}, "takes no press"},
      {"a scene object in the open", [] {}, sceneObject, {0, 400}, ""},
      {"a scene object behind the dialog", [&] { dialog->gameObject().SetActive(true); }, sceneObject, {0, 0},
       "is under Dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything a case may have changed is put back before setUp runs. In the opposite order the
    // reset would wipe out the case's own change.
    dialog->gameObject().SetActive(false);
    target.button->interactable = true;
    group->interactable = true;
    targetRect->anchoredPosition = {0, 0};
    c.setUp();
    EXPECT_EQ(EventSystem::current->PressRefusal(*c.target, Screen(c.at)), c.refusal);
  }
}

// A dialog marked modal holds the scene's input exactly while it shows: shown with its
// parent or on its own, hidden either way, destroyed while showing. The dialog's own
// button takes its press all the while.
TEST_F(EventSystemTest, AModalDialogHoldsTheScenesInputWhileItShows) {
  // Gives the dialog a parent that can be hidden on its own: the dialog then stops showing though
  // its own active flag is unchanged.
  RectTransform* screen = Make("Screen", {{0, 0}, {1, 1}, kMid, {0, 0}, {0, 0}});
  RectTransform* dialog = Make("Dialog", {{0, 0}, {1, 1}, kMid, {0, 0}, {0, 0}}, &screen->gameObject());
  dialog->gameObject().AddComponent<Image>();
  auto* blocker = dialog->gameObject().AddComponent<ModalBlocker>();
  Clickable& answer = AddButton("Answer", {0, 0}, {200, 100}, &dialog->gameObject());
  engine.Step(kDt);
  // A reference, so each check reads the engine's present state and not a copy taken here.
  const Input& input = engine.input();
  EXPECT_TRUE(input.SceneInputBlocked()) << "shown from the start";

  // The steps build on one another, so their order matters. Hiding twice is followed by showing
  // once: if the block were kept as a count and each hide lowered it, the count would be off and
  // the last step would fail.
  const struct {
    const char* name;
    std::function<void()> act;
    bool blocked;
  } steps[] = {
      {"dialog hidden", [&] { dialog->gameObject().SetActive(false); }, false},
      {"dialog shown", [&] { dialog->gameObject().SetActive(true); }, true},
      {"its parent hidden", [&] { screen->gameObject().SetActive(false); }, false},
      {"its parent shown", [&] { screen->gameObject().SetActive(true); }, true},
      {"the marker disabled", [&] { blocker->SetEnabled(false); }, false},
      {"the marker enabled", [&] { blocker->SetEnabled(true); }, true},
      {"hidden twice", [&] { dialog->gameObject().SetActive(false); dialog->gameObject().SetActive(false); }, false},
      {"shown again", [&] { dialog->gameObject().SetActive(true); }, true},
  };
  for (const auto& step : steps) {
    // No frame runs between the action and the check, so the block has to change together with the
    // dialog's state and not at the next update.
    step.act();
    EXPECT_EQ(input.SceneInputBlocked(), step.blocked) << step.name;
  }
  // The last step left the dialog showing, so scene input is blocked during this tap; the block
  // holds back the scene, not the UI.
  Tap({0, 0});
  EXPECT_EQ(answer.clicks, 1) << "the dialog's own answer still takes the press";

  engine.Destroy(&dialog->gameObject());
  // The dialog is destroyed without being hidden first, so releasing the block has to be part of
  // its removal; otherwise the scene would stay locked with nothing on the screen to close.
  engine.Step(kDt);
  EXPECT_FALSE(input.SceneInputBlocked()) << "a dialog destroyed while it shows gives the input back";
}

}  // namespace
}  // namespace lb
