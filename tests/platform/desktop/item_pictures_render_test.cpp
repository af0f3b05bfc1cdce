// The item buttons' pictures in the window: the GPU draws every item's picture, several in
// a pass, in the first frames after the scene is built; a frame button shows its own frame (not blank, the frame's gold,
// unlike the next frame's button), and a locked frame's picture shows through its lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/game_window_fixture.h"
#include "scenes/item_pictures.h"
#include "scenes/layout.h"
#include "steps/frame_step.h"

namespace lb {
namespace {

using testing::GlFlavour;

// The screen's pixels over a rectangle, on a grid of its own size, so two rectangles of one
// size compare pixel by pixel.
std::vector<Color32> PixelsIn(const Texture& frame, const Rect& rect) {
  std::vector<Color32> pixels;
  for (int y = static_cast<int>(rect.min.y); y < static_cast<int>(rect.max().y); ++y)
    for (int x = static_cast<int>(rect.min.x); x < static_cast<int>(rect.max().x); ++x)
      pixels.push_back(frame.At(std::clamp(x, 0, frame.width - 1), std::clamp(y, 0, frame.height - 1)));
  return pixels;
}
double MeanDifference(const std::vector<Color32>& a, const std::vector<Color32>& b) {
  const size_t n = std::min(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
  return n ? sum / (3.0 * static_cast<double>(n)) : 0;
}
size_t Shades(const std::vector<Color32>& pixels) {
  std::set<std::uint32_t> seen;
  for (const Color32& p : pixels) seen.insert(p.r << 16 | p.g << 8 | p.b);
  return seen.size();
}
// The share of pixels of the frame metal's hue, saturated as lit gold is.
double ShareOfGold(const std::vector<Color32>& pixels) {
  const Color gold = layout::kFrameMetal;
  const auto hue = [](float r, float g, float b, float& saturation) {
    const float high = std::max({r, g, b}), low = std::min({r, g, b});
    saturation = high > 0 ? (high - low) / high : 0;
    if (high == low) return 0.0f;
    const float d = high - low;
    const float h = high == r ? std::fmod((g - b) / d + 6, 6.0f) : high == g ? (b - r) / d + 2 : (r - g) / d + 4;
    return h * 60;
  };
  float wantedSaturation = 0;
  const float wanted = hue(gold.r, gold.g, gold.b, wantedSaturation);
  size_t count = 0;
  for (const Color32& p : pixels) {
    float saturation = 0;
    const float h = hue(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, saturation);
    if (saturation > 0.3f && std::min(std::fabs(h - wanted), 360 - std::fabs(h - wanted)) < 10) ++count;
  }
  return pixels.empty() ? 0 : static_cast<double>(count) / static_cast<double>(pixels.size());
}
Rect Inset(const Rect& rect, float share) {
  return {rect.min + rect.size * share, rect.size * (1 - 2 * share)};
}

class ItemPicturesRenderTest : public testing::GameWindowTest {
 protected:
  // The level started and the frame bar up and still (a touch ends its peek).
  void ShowFrameBar() {
    // The pictures are drawn in the first frames of the game scene, a sheet a frame.
    const ItemPictures* pictures = nullptr;
    while (session->engine().time().time < 2 && !(pictures && !pictures->pending())) {
      const size_t waitingBefore = pictures ? pictures->waiting() : 0;
      session->Frame(kFrameTime);
      if (session->engine().FindIncludingInactive("ItemPictures")) pictures = &ItemPicturesOf(session->engine());
      mostDrawCalls = std::max(mostDrawCalls, app->renderer().stats().drawCalls);
      if (pictures && pictures->pending()) targetsMadeWhilePending += app->renderer().stats().targetsMade;
      if (app->renderer().stats().targetRenders > 0 && pictures && pictures->waiting() < waitingBefore)
        ++framesDrawingAndTakingDown;
    }
    StepTo(2);
    Tap("StartButton");
    StepFor(2);
    GameObject* bar = session->engine().Find("FrameBar");
    ASSERT_NE(bar, nullptr);
    bar->GetComponent<ScrollViewHolder>()->StopAnim();
    StepFor(0.1);
  }
  int mostDrawCalls = 0;  // in one frame while the pictures were drawn
  int targetsMadeWhilePending = 0;  // framebuffers the renderer made while they were drawn
  int framesDrawingAndTakingDown = 0;  // frames that drew a sheet and took drawn cells down
};

INSTANTIATE_TEST_SUITE_P(Contexts, ItemPicturesRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(ItemPicturesRenderTest, AFrameButtonShowsItsOwnFrameDrawnByTheGpu) {
  ShowFrameBar();
  const ItemPictures& pictures = ItemPicturesOf(session->engine());
  const int items = 6 + 8 + 5 + 3 * 4;  // frames, decorations, glitters and the shop's looks
  EXPECT_EQ(pictures.picturesDrawnByTheGpu(), items);
  EXPECT_LE(pictures.passes(), items / 2) << "a sheet of several per pass";
  EXPECT_FALSE(pictures.pending());
  EXPECT_LE(mostDrawCalls, 150) << "a frame that draws pictures stays inside the screens' draw calls";
  // Every pass draws into the one sheet: a framebuffer made and freed per pass is work (and
  // heap) in a frame of the start screen. One for the sheet, one for the order's picture.
  EXPECT_LE(targetsMadeWhilePending, 2);
  // A frame that draws a sheet leaves the drawn cells' taking down to the next.
  EXPECT_EQ(framesDrawingAndTakingDown, 0);

  const Texture frame = PictureAt(session->engine().time().time + kFrameTime, "item_pictures_frame_bar");
  std::vector<std::vector<Color32>> shown;
  for (const char* button : {"FrameButton0", "FrameButton1"}) {
    const std::vector<Color32> pixels = PixelsIn(frame, Inset(ScreenRectOf(button), 0.08f));
    ASSERT_FALSE(pixels.empty()) << button;
    EXPECT_GT(Shades(pixels), 60u) << button << " is blank";
    EXPECT_GT(ShareOfGold(pixels), 0.04) << button << " does not show the frame's gold";
    shown.push_back(pixels);
  }
  EXPECT_GT(MeanDifference(shown[0], shown[1]), 6.0) << "the circle's and the heart's buttons look alike";
}

TEST_P(ItemPicturesRenderTest, ALockedFramesPictureShowsThroughItsLock) {
  ShowFrameBar();
  GameObject* button = session->engine().Find("FrameButton2");  // the star: day 2's prize
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->GetComponent<NeaclesSelectButton>()->isLocked);
  const Rect middle = Inset(ScreenRectOf("FrameButton2"), 0.25f);
  const Texture locked = PictureAt(session->engine().time().time + kFrameTime, "item_pictures_locked_frame");
  const std::vector<Color32> withPicture = PixelsIn(locked, middle);

  // The same button with its picture taken away: only the lock and the button are left.
  Transform* picture = button->transform().Find("Picture");
  ASSERT_NE(picture, nullptr);
  picture->gameObject().SetActive(false);
  const Texture bare = PictureAt(session->engine().time().time + 2 * kFrameTime, "item_pictures_locked_bare");
  const std::vector<Color32> withoutPicture = PixelsIn(bare, middle);

  EXPECT_GT(ShareOfGold(withPicture), 0.03) << "the locked star's gold does not show";
  EXPECT_LT(ShareOfGold(withoutPicture), 0.005);
  EXPECT_GT(MeanDifference(withPicture, withoutPicture), 3.0) << "the lock covers the picture";
}

}  // namespace
}  // namespace lb
