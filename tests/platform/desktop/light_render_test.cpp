// Light and shadow in the window as a player sees them: smooth edges that the settings
// switch turns off and on, from the next frame and in the next run; the chosen pendant's soft
// shadow on the sheet around it; the gold frame shining as metal does.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/level_manager.h"
#include "core/store_keys.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "platform/shadow.h"
#include "steps/step_controllers.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/store.h"

namespace lb {
namespace {

using testing::GlFlavour;

class LightRenderTest : public testing::GameWindowTest {
 protected:
  // The game closed and started again on the same data folder and window, as a new run.
  void Relaunch() {
    app->Detach();
    session.reset();
    StartSession();
  }
  int Samples() const { return app->renderer().frameSamples(); }

  // The circle frame chosen and lying on the sheet, the camera at rest over it.
  GameObject& ChooseCircleFrame() {
    StepTo(1.5);  // past the splash
    Tap("StartButton");
    StepFor(2.0);
    Tap("FrameButton0");
    StepFor(1.5);
    return *LevelManager::instance->selectingFrame_Manager->instantiatedPrefab;
  }
  static int Luma(const Color32& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }
  // The picture's brightness where a point of the world is on screen.
  int LumaAt(const Texture& picture, const Vector3& world) {
    const Vector3 p = Camera::Main(session->engine())->WorldToScreenPoint(world);
    return Luma(AtPoint(picture, {p.x, p.y}));
  }
  // The frame's gold as seen: red over blue by far, whatever light or mirror falls on it.
  static bool Gold(const Color32& p) { return p.r > 60 && p.r > p.b + 50 && p.g > p.b; }
};

INSTANTIATE_TEST_SUITE_P(Contexts, LightRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(LightRenderTest, SmoothEdgesAreMultisampledUntilSwitchedOffAndStayOffInTheNextRun) {
  StepTo(1.5);
  EXPECT_EQ(Samples(), GlRenderer::kMultisamples) << "on by default";
  Tap("SettingsButton");
  StepFor(0.5);
  Tap("AntiAliasSwitch");
  EXPECT_EQ(Samples(), 1) << "off from the next frame";
  const Texture off = PictureAt(session->engine().time().time + 0.1, "smooth_edges_off");
  Tap("AntiAliasSwitch");
  EXPECT_EQ(Samples(), GlRenderer::kMultisamples);
  // The resolved frame is what is read back and shown: the workshop's edges behind the panel
  // blend into their background in shades a single sample never makes.
  const Texture on = PictureAt(session->engine().time().time + 0.1, "smooth_edges_on");
  EXPECT_GT(testing::GameWindowTest::DistinctColours(on), testing::GameWindowTest::DistinctColours(off));

  Tap("AntiAliasSwitch");
  Relaunch();
  StepFor(1.0);
  EXPECT_EQ(Samples(), 1) << "stored off, applied at start";
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0) << "the window's own framebuffer is what is left bound for the swap";
}

}  // namespace
}  // namespace lb

namespace lb {
namespace {

// What the shaders make of the scene is the same under either context: one is enough here.
class ShadingRenderTest : public LightRenderTest {};
INSTANTIATE_TEST_SUITE_P(Contexts, ShadingRenderTest, ::testing::Values(GlFlavour::core),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(ShadingRenderTest, TheChosenPendantDarkensTheSheetJustPastItsRimAndNotFurtherOut) {
  GameObject& frame = ChooseCircleFrame();
  const Vector3 centre = frame.transform().position();
  // The circle's rim is half the frame's size out; the sheet reaches 0.6 either side.
  const Vector3 beside = centre + Vector3(0.27f, 0, 0), away = centre + Vector3(0.5f, 0, 0);
  const Texture shaded = PictureAt(session->engine().time().time + 0.05, "pendant_shadow");
  EXPECT_LT(LumaAt(shaded, beside) + 12, LumaAt(shaded, away)) << "a shadow just past the rim";

  BlobShadow* shadow = frame.GetComponentInChildren<BlobShadow>();
  ASSERT_NE(shadow, nullptr);
  shadow->SetEnabled(false);
  const Texture open = PictureAt(session->engine().time().time + 0.05, "pendant_no_shadow");
  EXPECT_NEAR(LumaAt(open, beside), LumaAt(open, away), 6) << "the same sheet, lit alike, without it";
}

TEST_P(ShadingRenderTest, TheGoldFrameMirrorsItsRoomInBrightAndDeepGoldWhereFlatPaintWouldNot) {
  GameObject& frame = ChooseCircleFrame();
  MeshRenderer* outline = frame.transform().Find("Outline")->gameObject().GetComponent<MeshRenderer>();
  ASSERT_NE(outline, nullptr);
  ASSERT_EQ(outline->material.shader, "Metal");
  // The gold pixels over the frame's square on screen, and how far apart their brightness lies.
  const Vector3 centre = frame.transform().position();
  const Camera& camera = *Camera::Main(session->engine());
  const Vector3 low = camera.WorldToScreenPoint(centre - Vector3(0.27f, 0, 0.27f));
  const Vector3 high = camera.WorldToScreenPoint(centre + Vector3(0.27f, 0, 0.27f));
  const auto spread = [&](const Texture& picture) {
    std::vector<int> lumas;
    for (int y = static_cast<int>(std::min(low.y, high.y)); y <= static_cast<int>(std::max(low.y, high.y)); ++y)
      for (int x = static_cast<int>(std::min(low.x, high.x)); x <= static_cast<int>(std::max(low.x, high.x)); ++x)
        if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && Gold(picture.At(x, y)))
          lumas.push_back(Luma(picture.At(x, y)));
    std::sort(lumas.begin(), lumas.end());
    EXPECT_GT(lumas.size(), 500u) << "the rim is in view";
    // From the darkest tenth to the brightest tenth, so a stray pixel decides nothing.
    return lumas.empty() ? 0 : lumas[lumas.size() * 9 / 10] - lumas[lumas.size() / 10];
  };
  const Texture metal = PictureAt(session->engine().time().time + 0.05, "gold_frame_metal");
  outline->material.shader = "Standard";
  const Texture paint = PictureAt(session->engine().time().time + 0.05, "gold_frame_paint");
  EXPECT_GT(spread(metal), spread(paint) + 30);
}

}  // namespace
}  // namespace lb
