// The order picture in the window: drawn by the GPU from the order's own frame, resin
// colours, decorations and glitter, it shows on the HUD at rest and enlarged, and two
// orders of different colours give pictures of different colours, each with its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "customer/order_picture.h"
#include "platform/camera.h"
#include "platform/desktop/game_window_fixture.h"
#include "scenes/layout.h"

namespace lb {
namespace {

using testing::GlFlavour;

// Hue in degrees and saturation of a pixel; lighting scales a colour and the highlight adds
// white, so the hue of a lit resin stays its colour's.
struct Hue {
  float degrees = 0;
  float saturation = 0;
};
Hue HueOf(float r, float g, float b) {
  const float high = std::max({r, g, b}), low = std::min({r, g, b});
  Hue hue;
  if (high <= 0 || high == low) return hue;
  hue.saturation = (high - low) / high;
  const float d = high - low;
  float h = high == r ? std::fmod((g - b) / d, 6.0f) : high == g ? (b - r) / d + 2 : (r - g) / d + 4;
  hue.degrees = h * 60 < 0 ? h * 60 + 360 : h * 60;
  return hue;
}
Hue HueOf(const Color32& c) { return HueOf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f); }
Hue HueOf(const Color& c) { return HueOf(c.r, c.g, c.b); }
float HueDistance(float a, float b) {
  const float d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

class OrderPictureRenderTest : public testing::GameWindowTest {
 protected:
  // The screen's pixels inside the HUD's picture.
  std::vector<Color32> PicturePixels(const Texture& frame) {
    const Rect rect = ScreenRectOf("ReferenceImage");
    std::vector<Color32> pixels;
    const int x0 = std::max(0, static_cast<int>(rect.min.x)), x1 = std::min(frame.width, static_cast<int>(rect.max().x));
    const int y0 = std::max(0, static_cast<int>(rect.min.y)), y1 = std::min(frame.height, static_cast<int>(rect.max().y));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) pixels.push_back(frame.At(x, y));
    return pixels;
  }
  // The share of pixels of a colour's hue, saturated as resin is.
  static double ShareOfHue(const std::vector<Color32>& pixels, const Color& colour) {
    const float wanted = HueOf(colour).degrees;
    size_t count = 0;
    for (const Color32& p : pixels) {
      const Hue hue = HueOf(p);
      if (hue.saturation > 0.3f && HueDistance(hue.degrees, wanted) < 6) ++count;
    }
    return pixels.empty() ? 0 : static_cast<double>(count) / static_cast<double>(pixels.size());
  }
  static double ShareOfHue(const std::vector<Color32>& pixels, const Color32& colour) {
    return ShareOfHue(pixels, ToColor(colour));
  }
};

INSTANTIATE_TEST_SUITE_P(Contexts, OrderPictureRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(OrderPictureRenderTest, ThePictureOnScreenShowsTheOrdersFrameAndColours) {
  StepTo(2);
  Tap("StartButton");
  StepFor(2.5);  // the HUD is up and the picture's intro is over
  OrderPicture& picture = *GameManager::instance->orderPicture;
  const std::vector<VariationItem>& orders = GameManager::instance->neackleasVariationData->neackleasVariationDatas;
  ASSERT_GE(picture.pictureCamera->renderedCount(), 1) << "drawn by the GPU at level start";

  // A pink heart with glitter against a mint and lemon circle without.
  struct Shown {
    std::string name;
    const VariationItem* order;
    std::vector<Color32> pixels;
  };
  std::vector<Shown> shown = {{"order_picture_heart_pink", &orders[1], {}},
                              {"order_picture_circle_mint_lemon", &orders[2], {}}};
  for (Shown& s : shown) {
    const int drawnBefore = picture.pictureCamera->renderedCount();
    picture.Show(*s.order);
    const Texture frame = PictureAt(session->engine().time().time + 2 * kFrameTime, s.name);
    EXPECT_EQ(picture.pictureCamera->renderedCount(), drawnBefore + 1) << "one drawing per request";
    EXPECT_FALSE(picture.rig->activeSelf()) << "the rig is put away once drawn";
    s.pixels = PicturePixels(frame);
    ASSERT_FALSE(s.pixels.empty());
    std::set<std::uint32_t> distinct;
    for (const Color32& p : s.pixels) distinct.insert(p.r << 16 | p.g << 8 | p.b);
    EXPECT_GT(distinct.size(), 200u) << s.name << " is not blank";
    EXPECT_GT(ShareOfHue(s.pixels, layout::kFrameMetal), 0.04) << s.name << ": the frame's metal";
    for (const Color32& wanted : s.order->rihgtColors)
      EXPECT_GT(ShareOfHue(s.pixels, wanted), 0.08) << s.name << ": wanted " << int(wanted.r) << "," << int(wanted.g)
                                                   << "," << int(wanted.b);
  }
  const std::vector<Color32>& heart = shown[0].pixels;
  const std::vector<Color32>& circle = shown[1].pixels;
  const Color32 pink = orders[1].rihgtColors[0], mint = orders[2].rihgtColors[0];
  // The mint order's flower decoration is pink too, but a speck beside the pink resin.
  EXPECT_LT(ShareOfHue(heart, mint), 0.005) << "no mint in the pink order's picture";
  EXPECT_GT(ShareOfHue(heart, pink), 4 * ShareOfHue(circle, pink));

  // Enlarged as a player taps it, the pendant is drawn large, not stretched from a speck.
  Tap("ReferenceImage");
  const Texture big = PictureAt(session->engine().time().time + 0.5, "order_picture_enlarged");
  const std::vector<Color32> enlarged = PicturePixels(big);
  EXPECT_GT(enlarged.size(), circle.size() * 4);
  EXPECT_GT(ShareOfHue(enlarged, mint), 0.05);
}

}  // namespace
}  // namespace lb
