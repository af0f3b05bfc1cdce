// The window's first frame, which the player waits for at start: drawn without the
// multisampled framebuffer (the costliest thing a software driver readies), and still the
// very picture the smoothed frames after it show.

#include <gtest/gtest.h>

#include "platform/desktop/game_window_fixture.h"

namespace lb {
namespace {

using testing::GlFlavour;

class FirstFrameRenderTest : public testing::GameWindowTest {
 protected:
  Texture Drawn() {
    session->Frame(kFrameTime);
    Texture picture;
    app->renderer().ReadFrame(picture);
    return picture;
  }
};

INSTANTIATE_TEST_SUITE_P(Contexts, FirstFrameRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(FirstFrameRenderTest, TheSplashFirstFrameIsSingleSampledTheNextSmoothedAndBothLookTheSame) {
  ASSERT_TRUE(session->engine().app().antiAliasing()) << "a fresh install smooths edges";
  const Texture first = Drawn();
  EXPECT_EQ(app->renderer().frameSamples(), 1);
  const Texture second = Drawn();
  EXPECT_EQ(app->renderer().frameSamples(), GlRenderer::kMultisamples);
  ASSERT_EQ(first.width, second.width);
  ASSERT_EQ(first.height, second.height);
  EXPECT_TRUE(first.pixels == second.pixels) << "the splash's first frame differs from its second";
}

}  // namespace
}  // namespace lb
