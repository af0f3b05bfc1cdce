// The horizontal scroll view: a tap still clicks the button under it, a drag past the
// threshold moves the content with the finger and clicks nothing (not even when it ends
// back on the button it began on), the content stays within the viewport, and presses
// that land elsewhere neither scroll nor count as a touch of the view.

#include "platform/scroll_view.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace lb {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kViewWidth = 800;
constexpr float kContentWidth = 1005;

class ScrollViewTest : public testing::Test {
 protected:
  // A viewport in the middle of the screen, its content anchored at its left edge, and
  // three buttons in the content that count their clicks.
  void Build(int screenWidth = 1080, int screenHeight = 1920, float contentWidth = kContentWidth) {
    engine.app().SetScreenSize(screenWidth, screenHeight);
    Engine::BuildScope scope(engine);
    engine.CreateObject("EventSystem")->AddComponent<EventSystem>();
    canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    view = Rect("View", canvas, {kViewWidth, 200});
    view->gameObject().AddComponent<Image>();
    scroll = view->gameObject().AddComponent<ScrollView>();
    content = Rect("Content", &view->gameObject(), {contentWidth, 180});
    content->anchorMin = content->anchorMax = content->pivot = {0, 0.5f};
    scroll->content = content;
    scroll->AddTouchListener([this] { ++touches; });
    for (int i = 0; i < 3; ++i) {
      RectTransform* button = Rect("Button" + std::to_string(i), &content->gameObject(), {140, 140});
      button->anchorMin = button->anchorMax = {0, 0.5f};
      button->anchoredPosition = {115 + 155.0f * static_cast<float>(i), 0};
      button->gameObject().AddComponent<Image>();
      button->gameObject().AddComponent<Button>()->AddListener([this, i] { clicks.push_back(i); });
      buttons.push_back(button);
    }
  }

  RectTransform* Rect(const std::string& name, GameObject* parent, Vector2 size) {
    auto* rect = engine.CreateObject(name, &parent->transform())->AddComponent<RectTransform>();
    rect->sizeDelta = size;
    return rect;
  }

  Vector2 Centre(int button) const { return buttons[static_cast<size_t>(button)]->ScreenRect().center(); }
  void Down(Vector2 p) { engine.input().PointerDown(p), engine.Step(kDt); }
  void Move(Vector2 p) { engine.input().PointerMove(p), engine.Step(kDt); }
  void Up(Vector2 p) { engine.input().PointerUp(p), engine.Step(kDt); }
  void Tap(Vector2 p) { Down(p), Up(p); }

  Engine engine{EngineOptions{.echoLog = false}};
  GameObject* canvas = nullptr;
  RectTransform* view = nullptr;
  RectTransform* content = nullptr;
  ScrollView* scroll = nullptr;
  std::vector<RectTransform*> buttons;
  std::vector<int> clicks;
  int touches = 0;
};

struct GestureCase {
  const char* name;
  int screenWidth, screenHeight;
  std::vector<float> moves;  // sideways travel from the press, screen pixels, one per frame
  bool clicks;               // the release clicks the button pressed
  float contentX;            // where the content ends up
};
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class ScrollGestureTest : public ScrollViewTest, public testing::WithParamInterface<GestureCase> {};

TEST_P(ScrollGestureTest, TapsClickAndDragsScroll) {
  const GestureCase& c = GetParam();
  Build(c.screenWidth, c.screenHeight);
  const Vector2 press = Centre(0);
  Down(press);
  EXPECT_EQ(touches, 1);
  Vector2 at = press;
  for (float travel : c.moves) Move(at = press + Vector2(travel, 0));
  Up(at);
  EXPECT_EQ(clicks, c.clicks ? std::vector<int>{0} : std::vector<int>{});
  EXPECT_NEAR(content->anchoredPosition.x, c.contentX, 1e-3);
  EXPECT_FALSE(scroll->IsDragging());

  // Whatever the gesture was, the next tap clicks again.
  clicks.clear();
  Tap(Centre(1));
  EXPECT_EQ(clicks, std::vector<int>{1});
  EXPECT_NEAR(content->anchoredPosition.x, c.contentX, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, ScrollGestureTest,
    testing::Values(GestureCase{"Tap", 1080, 1920, {}, true, 0},
                    GestureCase{"WobbleWithinThreshold", 1080, 1920, {6, -8, 9, -10}, true, 0},
                    GestureCase{"DragLeft", 1080, 1920, {-60, -120}, false, -120},
                    GestureCase{"DragAndComeBackOverTheButton", 1080, 1920, {-60, 0}, false, 0},
                    GestureCase{"DragPastTheEnd", 1080, 1920, {-150, -400}, false, kViewWidth - kContentWidth},
                    GestureCase{"DragRightAtTheStart", 1080, 1920, {50}, false, 0},
                    // Half-size screen: a pixel is two canvas units.
                    GestureCase{"DragOnASmallScreen", 540, 960, {-30, -60}, false, -120}),
    [](const testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

TEST_F(ScrollViewTest, PressesThatLandElsewhereDoNotScroll) {
  Build();
  // Beside the view.
  const Vector2 outside = view->ScreenRect().min - Vector2(20, 0) + Vector2(0, 100);
  Down(outside);
  Move(outside - Vector2(200, 0));
  Up(outside - Vector2(200, 0));
  // Over the view, but under a panel drawn on top of it.
  RectTransform* panel = Rect("Panel", canvas, {1080, 400});
  panel->gameObject().AddComponent<Image>();
  const Vector2 covered = Centre(1);
  Down(covered);
  Move(covered - Vector2(200, 0));
  Up(covered - Vector2(200, 0));
  EXPECT_EQ(touches, 0);
  EXPECT_EQ(content->anchoredPosition.x, 0);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ScrollViewTest, HidingTheViewMidDragLetsButtonsClickAgain) {
  Build();
  Down(Centre(0));
  Move(Centre(0) - Vector2(100, 0));
  ASSERT_TRUE(scroll->IsDragging());
  view->gameObject().SetActive(false);
  Up(Centre(0) - Vector2(100, 0));
  view->gameObject().SetActive(true);
  Tap(Centre(2));
  EXPECT_EQ(clicks, std::vector<int>{2});
}

TEST_F(ScrollViewTest, AnAuthoredGroupKeepsItsOwnSetting) {
  Build();
  auto* group = content->gameObject().AddComponent<CanvasGroup>();
  group->interactable = false;  // the scene had switched the bar's buttons off
  Down(Centre(0));
  Move(Centre(0) - Vector2(100, 0));
  Up(Centre(0) - Vector2(100, 0));
  EXPECT_FALSE(group->interactable);
  group->interactable = true;
  Tap(Centre(1));
  EXPECT_EQ(clicks, std::vector<int>{1});
}

TEST_F(ScrollViewTest, ContentIsClampedToTheViewport) {
  Build();
  const struct {
    float contentWidth, x, expected;
  } cases[] = {
      {kContentWidth, -100, -100}, {kContentWidth, -300, kViewWidth - kContentWidth}, {kContentWidth, 50, 0},
      {500, -50, 0},               {500, 40, 0},  // narrower than the view: held at the left edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contentWidth << " wide, x " << c.x);
    content->sizeDelta.x = c.contentWidth;
    content->anchoredPosition.x = 12;  // clamping works from wherever the content stands
    EXPECT_NEAR(scroll->ClampedContentX(c.x), c.expected, 1e-3);
  }
}

}  // namespace
}  // namespace lb
