// Light and shadow in the window as a player sees them: smooth edges that the settings
// switch turns off and on, from the next frame and in the next run.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>

#include "core/store_keys.h"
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
    SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    options.screenWidth = app->window().view().width;
    options.screenHeight = app->window().view().height;
    session = std::make_unique<GameSession>(options);
    ASSERT_TRUE(session->ok()) << session->error();
    app->Attach(session->engine());
    session->Start();
  }
  int Samples() const { return app->renderer().frameSamples(); }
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
  // The resolved frame is what is read back and shown: the settings panel's rounded corners
  // and the words in it blend into their background in shades a single sample never makes.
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
