// The end of a level as a player sees it in the window: a decoration placed before curing
// still shows through the cured resin, on the necklace holder and behind the win panel;
// the finale frames the pendant on its stand in the middle of the view, lit without white
// glare, whether or not a photo went into the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/level_manager.h"
#include "customer/reactions.h"
#include "effects/ui_animations.h"
#include "platform/camera.h"
#include "platform/files.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/mesh.h"
#include "platform/render.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

using testing::GlFlavour;

// The flower decoration's pink petals, whatever light falls on them or dims them: red well
// over green and blue over green. The rose-gold stand, the gold frame and the warm wall
// all have less blue than green.
bool Petal(const Color32& p) { return p.r > 90 && p.r > 1.4f * p.g && p.b > p.g; }
// Washed out: every channel above 95 % of full.
bool White(const Color32& p) { return std::min({p.r, p.g, p.b}) >= 243; }

struct Box {
  Vector2 min{1e9f};
  Vector2 max{-1e9f};
  Vector2 Center() const { return (min + max) * 0.5f; }
};

class FinaleRenderTest : public testing::GameWindowTest {
 protected:
  GameObject& Frame() { return *LevelManager::instance->selectingFrame_Manager->instantiatedPrefab; }

  // Where the pendant's outline and resin are on screen, as `camera` sees them.
  Box OnScreen(const Camera& camera) {
    Box box;
    for (int i = 0; i < 2; ++i) {
      const Transform& part = *Frame().transform().GetChild(i);
      Vector3 low, high;
      part.gameObject().GetComponent<MeshRenderer>()->mesh->Bounds(low, high);
      for (int c = 0; c < 8; ++c) {
        const Vector3 p = camera.WorldToScreenPoint(
            part.TransformPoint({c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z}));
        box.min = glm::min(box.min, Vector2(p.x, p.y));
        box.max = glm::max(box.max, Vector2(p.x, p.y));
      }
    }
    return box;
  }
  static size_t Count(const Texture& picture, const Box& box, bool (*test)(const Color32&)) {
    size_t n = 0;
    for (int y = std::max(0, static_cast<int>(box.min.y)); y <= std::min(picture.height - 1, static_cast<int>(box.max.y)); ++y)
      for (int x = std::max(0, static_cast<int>(box.min.x)); x <= std::min(picture.width - 1, static_cast<int>(box.max.x)); ++x)
        if (test(picture.At(x, y))) ++n;
    return n;
  }
  // Squares of 40 pixels (about 1/13 of the width) that are nine tenths white, outside the
  // reference picture's card (a white card by design).
  size_t WhiteSquares(const Texture& picture) {
    const Rect card = ScreenRectOf("ReferenceImage");
    constexpr int kSide = 40;
    size_t squares = 0;
    for (int y0 = 0; y0 + kSide <= picture.height; y0 += kSide / 2)
      for (int x0 = 0; x0 + kSide <= picture.width; x0 += kSide / 2) {
        if (card.Contains({x0 + kSide / 2.0f, y0 + kSide / 2.0f})) continue;
        int white = 0;
        for (int y = y0; y < y0 + kSide; ++y)
          for (int x = x0; x < x0 + kSide; ++x) white += White(picture.At(x, y));
        if (white * 10 >= kSide * kSide * 9) ++squares;
      }
    return squares;
  }

  // The cheering faces come and go over everything; the pictures here are of the pendant.
  void HideFaces() {
    if (EmojiParticles_Manager* faces = EmojiParticles_Manager::instance.get()) {
      for (const auto& face : faces->goodEmojisAnimated)
        if (face) face->gameObject().SetActive(false);
      for (const auto& face : faces->badEmojisAnimated)
        if (face) face->gameObject().SetActive(false);
    }
  }
  // A level takes half a minute of play: the window draws only the last moments before
  // each picture, which is all a picture depends on.
  void DrawingOff() {
    if (session->engine().onRender) drawing = std::move(session->engine().onRender);
    session->engine().onRender = nullptr;
  }
  void DrawingOn() {
    if (drawing) session->engine().onRender = std::move(drawing);
    drawing = nullptr;
  }
  Texture Picture(const std::string& name) {
    DrawingOn();
    StepFor(0.25);
    HideFaces();
    Texture picture = PictureAt(session->engine().time().time + kFrameTime, name);
    DrawingOff();
    return picture;
  }
  std::function<void()> drawing;

  // A finger dragged from one point to another over a while, as a player scrolls a bar.
  void Drag(Vector2 from, Vector2 to, double seconds) {
    Input& input = session->engine().input();
    input.PointerDown(from);
    const double start = session->engine().time().time;
    while (session->engine().time().time - start < seconds) {
      const auto t = static_cast<float>((session->engine().time().time - start) / seconds);
      input.PointerMove(from + (to - from) * t);
      session->Frame(kFrameTime);
    }
    input.PointerUp(to);
    session->Frame(kFrameTime);
  }
  Vector2 PendantPoint() {
    const std::optional<Vector2> at = session->ScreenPointOf("Pendant");
    EXPECT_TRUE(at);
    return at.value_or(Vector2(270, 480));
  }

  // Every step as a player does it: the frame, a full pour, no colour, the flower placed in
  // the resin, no glitter, and a full cure.
  void PlayToCured(bool photoFrame) {
    DrawingOff();
    StepTo(2.0);
    Tap("StartButton");
    StepFor(2.0);
    if (photoFrame) {
      // The photo frame is the bar's last: scroll the bar to it first.
      const std::optional<Vector2> far = session->ScreenPointOf("FrameButton4");
      const std::optional<Vector2> near = session->ScreenPointOf("FrameButton1");
      ASSERT_TRUE(far && near);
      Drag(*far, *near, 0.5);
      StepFor(0.6);
      Tap("FrameButton5");
    } else {
      Tap("FrameButton1");
    }
    StepFor(1.0);
    Tap("NextButton");
    StepFor(1.0);
    HoldAt(PendantPoint(), 4.0);
    Tap("NextButton");  // to the colours
    StepFor(1.5);
    Tap("ColorCup0");  // sky: nothing like the flower's pink
    StepFor(0.5);
    HoldAt(PendantPoint(), 1.5);
    StepFor(0.5);
    Tap("NextButton");  // to the decorations
    StepFor(1.5);
    Tap("DecorationButton0");
    StepFor(0.8);
    HoldAt(PendantPoint(), 0.6);
    StepFor(1.0);
    ASSERT_EQ(LevelManager::instance->dragingItems_Manager->dragedItemsIds.size(), 1u);
    Tap("NextButton");  // to the glitter
    StepFor(1.0);
    Tap("NextButton");  // to the curing
    StepFor(1.0);
    ASSERT_EQ(LevelManager::instance->currentStep, GameSteps::uvPart);
    HoldAt(PendantPoint(), 4.5);
    StepFor(0.5);  // the lamp shrinks back
  }

  // The finale picture, taken once the pendant has hung on its stand for a while: it sits
  // in the middle third of the view, whole, and no sizeable part of the view is white.
  Texture CheckFinale(const std::string& name) {
    StepFor(1.95);
    EXPECT_FALSE(UIManager::instance->winPanel->gameObject().activeSelf()) << "the necklace is still on show";
    const Texture picture = Picture(name);
    const Box box = OnScreen(*Camera::Main(session->engine()));
    const auto w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
    EXPECT_GT(box.Center().x, w / 3);
    EXPECT_LT(box.Center().x, 2 * w / 3);
    EXPECT_GT(box.Center().y, h / 3);
    EXPECT_LT(box.Center().y, 2 * h / 3);
    EXPECT_GE(box.min.x, 0);
    EXPECT_LE(box.max.x, w);
    EXPECT_GE(box.min.y, 0);
    EXPECT_LE(box.max.y, h);
    EXPECT_GT(box.max.x - box.min.x, w / 4) << "the pendant fills a good part of the width";
    EXPECT_EQ(WhiteSquares(picture), 0u);
    return picture;
  }

  // Steps until the win panel has opened and settled; the picture of it.
  Texture WinPanelPicture(const std::string& name) {
    const double start = session->engine().time().time;
    while (!UIManager::instance->winPanel->gameObject().activeSelf() && session->engine().time().time - start < 8)
      session->Frame(kFrameTime);
    EXPECT_TRUE(UIManager::instance->winPanel->gameObject().activeSelf());
    StepFor(1.0);
    return Picture(name);
  }
};

INSTANTIATE_TEST_SUITE_P(Contexts, FinaleRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(FinaleRenderTest, ADecorationCastInTheResinShowsCuredOnTheHolderAndBehindTheWinPanel) {
  PlayToCured(false);
  const Texture cured = Picture("finale_cured_pendant");
  EXPECT_GT(Count(cured, OnScreen(*Camera::Main(session->engine())), Petal), 80u) << "through the cured resin";

  Tap("NextButton");
  const Texture finale = CheckFinale("finale_on_the_stand");
  EXPECT_GT(Count(finale, OnScreen(*Camera::Main(session->engine())), Petal), 80u) << "on the holder";

  const Texture panel = WinPanelPicture("finale_win_panel");
  const Box necklace = OnScreen(*CameraRig::instance->secondryRenderCamera);
  EXPECT_GT(Count(panel, necklace, Petal), 60u) << "behind the win panel";
  // The whole pendant shows above the panel's card.
  EXPECT_GT(necklace.min.y, ScreenRectOf("WinCard").max().y);
  EXPECT_LT(necklace.max.y, static_cast<float>(panel.height));
}

TEST_P(FinaleRenderTest, APendantWithAPhotoHangsOnItsStandInTheMiddleOfTheView) {
  PlayToCured(true);
  Tap("NextButton");
  StepFor(1.0);
  const std::filesystem::path photo = dir / "photo.png";
  Texture picture(64, 48);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.At(x, y) = Color32{40, static_cast<std::uint8_t>(120 + y), static_cast<std::uint8_t>(160 + x), 255};
  const std::vector<std::uint8_t> png = EncodePng(picture);
  ASSERT_TRUE(WriteBytesAtomically(photo, png, session->engine().log()));
  Tap("GalleryButton");
  // The window decodes the picked photo on a worker and hands it over when it is done,
  // however many frames that takes; this test is about where the pendant hangs, so the
  // decode is waited for, as a headless run does.
  session->gallery().SetWaitForLoads(true);
  ASSERT_TRUE(session->gallery().AnswerPick(photo));
  StepFor(0.2);
  ASSERT_TRUE(LevelManager::instance->imageSelected);
  CheckFinale("finale_photo_on_the_stand");

  const Texture panel = WinPanelPicture("finale_photo_win_panel");
  const Box necklace = OnScreen(*CameraRig::instance->secondryRenderCamera);
  EXPECT_GT(necklace.min.y, ScreenRectOf("WinCard").max().y);
  EXPECT_GT(necklace.min.x, 0);
  EXPECT_LT(necklace.max.x, static_cast<float>(panel.width));
}

}  // namespace
}  // namespace lb
