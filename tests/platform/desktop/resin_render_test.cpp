// The resin step as a player sees it in the window: the tinted resin rising in the frame as
// it is poured, paint landing under the finger all over the pendant face, two colours
// painted over parts of it, and strokes that are still there long after.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "customer/reactions.h"
#include "effects/ui_animations.h"
#include "platform/render.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/painting.h"
#include "scenes/layout.h"
#include "steps/neacleas_holder.h"
#include "steps/resin_step.h"

namespace lb {
namespace {

using testing::GlFlavour;

// The hue family of a pixel: which of red, green and blue leads, and by how much. Clear
// resin's own aqua tint leads with blue too, by far less than the sky paint.
bool Bluish(const Color32& p) { return p.b > p.r + 100 && p.b > p.g + 25; }
// Pink keeps at least as much blue as green; the gold rim's deep reflections never do.
bool Pinkish(const Color32& p) { return p.r > p.g + 50 && p.r > p.b && p.b >= p.g; }
int Difference(const Color32& a, const Color32& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class ResinRenderTest : public testing::GameWindowTest {
 protected:
  // Where a point of the resin's top is on screen.
  Vector2 OnScreen(const Vector3& world) const {
    const Vector3 p = Camera::Main(session->engine())->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  struct Patch {
    size_t pixels = 0;
    float meanX = 0;
  };
  // The pixels of a hue family inside a screen box, and where they are on average.
  template <typename HueTest>
  static Patch Find(const Texture& picture, Vector2 a, Vector2 b, HueTest isOfHue) {
    Patch patch;
    double sumX = 0;
    const int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x)));
    const int x1 = std::min(picture.width - 1, static_cast<int>(std::max(a.x, b.x)));
    const int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y)));
    const int y1 = std::min(picture.height - 1, static_cast<int>(std::max(a.y, b.y)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (isOfHue(picture.At(x, y))) {
          ++patch.pixels;
          sumX += x;
        }
    if (patch.pixels) patch.meanX = static_cast<float>(sumX / static_cast<double>(patch.pixels));
    return patch;
  }

  // The resin as it looks with nothing over it: the tool (it hangs where it last poured)
  // and any cheering face are left out of this one frame.
  Texture ResinPicture(const std::string& name) {
    std::vector<MeshRenderer*> hidden;
    if (GameObject* tool = session->engine().Find("ResinTool"))
      for (MeshRenderer* renderer : tool->GetComponentsInChildren<MeshRenderer>())
        if (renderer->enabled()) {
          renderer->SetEnabled(false);
          hidden.push_back(renderer);
        }
    if (EmojiParticles_Manager* faces = EmojiParticles_Manager::instance.get()) {
      for (const auto& face : faces->goodEmojisAnimated)
        if (face) face->gameObject().SetActive(false);
      for (const auto& face : faces->badEmojisAnimated)
        if (face) face->gameObject().SetActive(false);
    }
    Texture picture = PictureAt(session->engine().time().time + kFrameTime, name);
    for (MeshRenderer* renderer : hidden) renderer->SetEnabled(true);
    return picture;
  }

  // Frames that nobody looks at are stepped without drawing them: the game does the same,
  // the renderer uploads what changed when it next draws, and a long wait stays quick.
  void StepUndrawn(double seconds) {
    std::function<void()> draw = std::move(session->engine().onRender);
    session->engine().onRender = nullptr;
    StepFor(seconds);
    session->engine().onRender = std::move(draw);
  }
  void HoldUndrawn(Vector2 screen, double seconds) {
    session->engine().input().PointerDown(screen);
    StepUndrawn(seconds);
    session->engine().input().PointerUp(screen);
    session->Frame(kFrameTime);
  }
  // From the start screen to the pouring step with the given frame on the bench.
  void PlayToPouring(const char* frameButton) {
    StepUndrawn(2.0);
    Tap("StartButton");
    StepUndrawn(2.0);
    Tap(frameButton);
    StepUndrawn(1.0);
    Tap("NextButton");
    StepUndrawn(1.0);
    ASSERT_EQ(LevelManager::instance->currentStep, GameSteps::puttingResin);
  }
  // On to the colouring, poured full at the middle.
  void PlayToColouring(const char* frameButton) {
    PlayToPouring(frameButton);
    HoldUndrawn(*session->ScreenPointOf("Pendant"), 4.0);
    Tap("NextButton");
    StepUndrawn(1.5);
    ASSERT_EQ(LevelManager::instance->currentStep, GameSteps::coloringResin);
  }
  const Transform& Resin() const { return session->engine().Find("Pendant")->transform(); }

  // A finger pressed at a point and moved to and fro around it for a while, then lifted.
  void ScribbleAround(Vector2 centre, float reach, double seconds) {
    Input& input = session->engine().input();
    std::function<void()> draw = std::move(session->engine().onRender);
    session->engine().onRender = nullptr;
    input.PointerDown(centre);
    const double start = session->engine().time().time;
    while (session->engine().time().time - start < seconds) {
      const auto t = static_cast<float>(session->engine().time().time - start);
      input.PointerMove(centre + reach * Vector2(std::sin(t * 9.0f), std::sin(t * 5.0f) * 0.6f));
      session->Frame(kFrameTime);
    }
    input.PointerUp(centre);
    session->Frame(kFrameTime);
    session->engine().onRender = std::move(draw);
  }
};

INSTANTIATE_TEST_SUITE_P(Contexts, ResinRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });


TEST_P(ResinRenderTest, ThePendantShowsTwoPaintedColoursWherePaintedAndTintedResinElsewhere) {
  PlayToColouring("FrameButton1");

  // The finger scribbles over each half in turn, as a player colours.
  const Transform& resin = session->engine().Find("Pendant")->transform();
  const Vector2 left = OnScreen(resin.TransformPoint({-0.12f, 0, 0.03f}));
  const Vector2 right = OnScreen(resin.TransformPoint({0.12f, 0, 0.03f}));
  const float reach = (right.x - left.x) / 6;
  ASSERT_GT(reach, 10.0f) << "the pendant is too small on screen to paint parts of";

  const Texture before = ResinPicture("resin_poured");
  Tap("ColorCup0");  // sky
  StepFor(0.6);
  ScribbleAround(left, reach, 2.5);
  Tap("ColorCup2");  // pink
  StepFor(0.6);
  ScribbleAround(right, reach, 2.5);
  StepUndrawn(0.8);  // the camera back at rest
  const Texture picture = ResinPicture("resin_two_colours");

  // Within the pendant's outline on screen: poured, the tinted resin shows neither colour;
  // painted, each covers a good patch, sky on the left and pink on the right.
  const Vector2 low = OnScreen(resin.TransformPoint({-0.25f, 0, -0.25f}));
  const Vector2 high = OnScreen(resin.TransformPoint({0.25f, 0, 0.25f}));
  const Patch beforeSky = Find(before, low, high, Bluish), beforePink = Find(before, low, high, Pinkish);
  const Patch sky = Find(picture, low, high, Bluish), pink = Find(picture, low, high, Pinkish);
  EXPECT_EQ(beforeSky.pixels, 0u);
  EXPECT_EQ(beforePink.pixels, 0u);
  EXPECT_GT(sky.pixels, 300u);
  EXPECT_GT(pink.pixels, 300u);
  EXPECT_LT(sky.meanX, (low.x + high.x) / 2);
  EXPECT_GT(pink.meanX, (low.x + high.x) / 2);
  EXPECT_EQ(LevelManager::instance->resinStep_Manager->selectedColors.size(), 2u);
}

// Clear resin shows as it is poured: tinted against the white sheet, spreading from the
// stream and rising, so half a pour covers clearly less of the frame than a full one.
TEST_P(ResinRenderTest, PouredResinShowsAgainstTheSheetAndFillsTheFrameAsItIsPoured) {
  PlayToPouring("FrameButton0");  // the round frame: its middle is resin wherever it is poured
  NeacleasHolder* pendant = LevelManager::instance->resinStep_Manager->neacleasHolder.get();
  ASSERT_NE(pendant, nullptr);
  const Transform& resin = Resin();
  const Vector2 low = OnScreen(resin.TransformPoint({-0.2f, 0, -0.2f}));
  const Vector2 high = OnScreen(resin.TransformPoint({0.2f, 0, 0.2f}));
  const Vector2 pourAt = OnScreen(resin.TransformPoint({0.05f, 0, 0.05f}));
  const Vector2 middle = OnScreen(resin.TransformPoint({-0.08f, 0, -0.08f}));
  const Vector2 sheet = OnScreen(resin.TransformPoint({0.42f, 0, -0.2f}));  // the sheet beside the frame
  const Texture empty = ResinPicture("resin_empty");

  // The pixels inside the frame that the resin changed.
  const auto filled = [&](const Texture& picture) {
    size_t count = 0;
    for (int y = static_cast<int>(std::min(low.y, high.y)); y <= static_cast<int>(std::max(low.y, high.y)); ++y)
      for (int x = static_cast<int>(std::min(low.x, high.x)); x <= static_cast<int>(std::max(low.x, high.x)); ++x)
        if (Difference(picture.At(x, y), empty.At(x, y)) > 45) ++count;
    return count;
  };
  HoldUndrawn(pourAt, pendant->riseTime / 2);
  StepUndrawn(0.8);  // the camera back at rest
  const Texture half = ResinPicture("resin_half");
  HoldUndrawn(pourAt, pendant->riseTime / 2 + 0.2);
  StepUndrawn(0.8);
  const Texture full = ResinPicture("resin_full");
  ASSERT_TRUE(pendant->done);

  EXPECT_GT(filled(half), 0u);
  EXPECT_GT(filled(full), filled(half) * 5 / 4) << "the resin spreads over more of the frame as it fills";
  // Poured, the middle of the frame reads clearly apart from the sheet around it.
  const Color32 resinColour = AtPoint(full, middle), sheetColour = AtPoint(full, sheet);
  EXPECT_GT(Difference(resinColour, sheetColour), 60)
      << "resin " << int(resinColour.r) << "," << int(resinColour.g) << "," << int(resinColour.b) << " sheet "
      << int(sheetColour.r) << "," << int(sheetColour.g) << "," << int(sheetColour.b);
  EXPECT_LE(Difference(AtPoint(empty, middle), AtPoint(empty, sheet)), 40) << "the empty frame shows the sheet";
}

struct TouchPoint {
  const char* name;
  Vector2 local;  // on the round frame's resin, in its own x and z
};
void PrintTo(const TouchPoint& point, std::ostream* os) { *os << point.name; }

// Across the face of the pendant, a finger held for a second paints a spot centred within
// 4 % of the screen's width of the finger, at least 8 % of the pendant's width across, and
// the tool pouring it leaves it in plain view. Then a drag paints an unbroken stroke, and
// 15 seconds later the paint still covers 80 % of what it did.
TEST_P(ResinRenderTest, PaintLandsUnderTheFingerAllOverThePendantAndStays) {
  static const TouchPoint kPoints[] = {
      {"middle", {0, 0}},           {"left", {-0.15f, 0}},           {"right", {0.15f, 0}},
      {"upper_left", {-0.075f, 0.13f}}, {"upper_right", {0.075f, 0.13f}}, {"lower_left", {-0.075f, -0.13f}},
      {"lower_right", {0.075f, -0.13f}},
  };
  PlayToColouring("FrameButton0");
  Tap("ColorCup2");  // pink
  StepUndrawn(0.6);
  const Transform& resin = Resin();
  const float width = static_cast<float>(app->window().view().width);

  for (const TouchPoint& point : kPoints) {
    SCOPED_TRACE(point.name);
    const Vector2 finger = OnScreen(resin.TransformPoint({point.local.x, 0, point.local.y}));
    session->engine().input().PointerDown(finger);
    StepUndrawn(1.0);
    // Seen as the player sees it with the finger still down: tool, stream and all.
    const Texture withTool = PictureAt(session->engine().time().time + kFrameTime, std::string("paint_") + point.name);
    const Texture picture = ResinPicture(std::string("paint_resin_") + point.name);
    const float pendantWidth = glm::length(OnScreen(resin.TransformPoint({0.25f, 0, 0})) -
                                           OnScreen(resin.TransformPoint({-0.25f, 0, 0})));
    session->engine().input().PointerUp(finger);
    session->Frame(kFrameTime);

    // The pink near the finger, well clear of the spots painted before.
    const float window = 0.065f * width;
    size_t pixels = 0, hidden = 0;
    double sumX = 0, sumY = 0;
    for (int y = static_cast<int>(finger.y - window); y <= static_cast<int>(finger.y + window); ++y)
      for (int x = static_cast<int>(finger.x - window); x <= static_cast<int>(finger.x + window); ++x) {
        const Color32 p = AtPoint(picture, {static_cast<float>(x), static_cast<float>(y)});
        if (!Pinkish(p)) continue;
        ++pixels;
        sumX += x;
        sumY += y;
        if (Difference(p, AtPoint(withTool, {static_cast<float>(x), static_cast<float>(y)})) > 60) ++hidden;
      }
    ASSERT_GT(pixels, 0u) << "no paint near the finger";
    const Vector2 spot(static_cast<float>(sumX / pixels), static_cast<float>(sumY / pixels));
    EXPECT_LE(glm::length(spot - finger), 0.04f * width)
        << "finger " << finger.x << "," << finger.y << " spot " << spot.x << "," << spot.y;
    EXPECT_GE(2 * std::sqrt(static_cast<float>(pixels) / 3.14159f), 0.08f * pendantWidth) << pixels << " pixels";
    EXPECT_LT(hidden, pixels / 10) << "the tool covers the spot it pours";
  }

  // A quick drag across the middle, then a long wait in the colouring.
  const Vector2 from = OnScreen(resin.TransformPoint({-0.12f, 0, 0.06f}));
  const Vector2 to = OnScreen(resin.TransformPoint({0.12f, 0, 0.06f}));
  Tap("ColorCup0");  // sky
  StepUndrawn(2.0);
  const Texture beforeStroke = ResinPicture("paint_before_stroke");
  session->engine().input().PointerDown(from);
  for (int i = 1; i <= 12; ++i) {
    session->engine().input().PointerMove(from + (to - from) * (static_cast<float>(i) / 12));
    session->Frame(kFrameTime);
  }
  session->engine().input().PointerUp(to);
  StepUndrawn(1.0);
  const Texture stroke = ResinPicture("paint_stroke");
  // Unbroken: every step along the drag has new paint close by (the camera zoomed while the
  // finger was down, so the stroke lies a little off the line seen at rest).
  for (int i = 1; i < 10; ++i) {
    const Vector2 along = from + (to - from) * (static_cast<float>(i) / 10);
    int painted = 0;
    for (float dy = -0.04f * width; dy <= 0.04f * width; dy += 1)
      for (float dx = -0.01f * width; dx <= 0.01f * width; dx += 1) {
        const Vector2 p = along + Vector2(dx, dy);
        const Color32 now = AtPoint(stroke, p);
        painted += Difference(now, AtPoint(beforeStroke, p)) > 50 && now.b > now.r + 50;
      }
    EXPECT_GT(painted, 0) << "a gap in the stroke at " << i;
  }
  const Vector2 low = OnScreen(resin.TransformPoint({-0.25f, 0, -0.25f}));
  const Vector2 high = OnScreen(resin.TransformPoint({0.25f, 0, 0.25f}));
  const size_t pinkBefore = Find(stroke, low, high, Pinkish).pixels, skyBefore = Find(stroke, low, high, Bluish).pixels;
  StepUndrawn(15.0);
  const Texture later = ResinPicture("paint_15s_later");
  EXPECT_GE(Find(later, low, high, Pinkish).pixels, pinkBefore * 4 / 5);
  EXPECT_GE(Find(later, low, high, Bluish).pixels, skyBefore * 4 / 5);
  EXPECT_EQ(LevelManager::instance->currentStep, GameSteps::coloringResin);
}

}  // namespace
}  // namespace lb
