// The resin step as a player sees it in the window: poured to the rim, then two colours
// painted over parts of the pendant, each visible where the finger held it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/level_manager.h"
#include "customer/reactions.h"
#include "effects/ui_animations.h"
#include "platform/render.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/painting.h"
#include "scenes/layout.h"
#include "steps/resin_step.h"

namespace lb {
namespace {

using testing::GlFlavour;

// The hue family of a pixel: which of red, green and blue leads, and by how much.
bool Bluish(const Color32& p) { return p.b > p.r + 40; }
bool Pinkish(const Color32& p) { return p.r > p.g + 50 && p.r > p.b; }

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

  // A finger pressed at a point and moved to and fro around it for a while, then lifted.
  void ScribbleAround(Vector2 centre, float reach, double seconds) {
    Input& input = session->engine().input();
    input.PointerDown(centre);
    const double start = session->engine().time().time;
    while (session->engine().time().time - start < seconds) {
      const auto t = static_cast<float>(session->engine().time().time - start);
      input.PointerMove(centre + reach * Vector2(std::sin(t * 9.0f), std::sin(t * 5.0f) * 0.6f));
      session->Frame(kFrameTime);
    }
    input.PointerUp(centre);
    session->Frame(kFrameTime);
  }
};

INSTANTIATE_TEST_SUITE_P(Contexts, ResinRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });


TEST_P(ResinRenderTest, ThePendantShowsTwoPaintedColoursWherePaintedAndClearResinElsewhere) {
  StepTo(2.0);
  Tap("StartButton");
  StepFor(2.0);
  Tap("FrameButton1");
  StepFor(1.0);
  Tap("NextButton");
  StepFor(1.0);
  const std::optional<Vector2> centre = session->ScreenPointOf("Pendant");
  ASSERT_TRUE(centre);
  HoldAt(*centre, 4.0);  // to the rim
  ASSERT_TRUE(session->engine().Find("NextButton"));
  Tap("NextButton");
  StepFor(1.5);
  ASSERT_EQ(LevelManager::instance->currentStep, GameSteps::coloringResin);

  // The finger scribbles over each half in turn, as a player colours. The tool hovers
  // above the pendant and pours straight down, so from this camera the colour lands
  // between the finger and the pendant's middle: aim wide.
  const Transform& resin = session->engine().Find("Pendant")->transform();
  const Vector2 left = OnScreen(resin.TransformPoint({-0.2f, 0, 0.03f}));
  const Vector2 right = OnScreen(resin.TransformPoint({0.2f, 0, 0.03f}));
  const float reach = (right.x - left.x) / 5;
  ASSERT_GT(reach, 10.0f) << "the pendant is too small on screen to paint parts of";

  const Texture before = ResinPicture("resin_poured");
  Tap("ColorCup0");  // sky
  StepFor(0.6);
  ScribbleAround(left, reach, 2.5);
  Tap("ColorCup2");  // pink
  StepFor(0.6);
  ScribbleAround(right, reach, 2.5);
  StepFor(0.5);
  const Texture picture = ResinPicture("resin_two_colours");

  // Within the pendant's outline on screen: poured, the resin shows neither colour;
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

}  // namespace
}  // namespace lb
