// The gallery's picture in the window: at the finale the renderer draws the finished pendant
// through the gallery's own camera (not the flat drawing a run without a GPU keeps), whole
// and filling the picture, and the level's commit waits for the file and takes its entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/store_commits.h"
#include "core/level_manager.h"
#include "core/store_keys.h"
#include "platform/camera.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/image.h"
#include "platform/store.h"
#include "screens/gallery.h"
#include "screens/gallery_capture.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

class GalleryRenderTest : public testing::GameWindowTest {};

INSTANTIATE_TEST_SUITE_P(Contexts, GalleryRenderTest, ::testing::Values(testing::GlFlavour::core),
                         [](const auto& info) { return testing::FlavourName(info.param); });

bool Near(const Color32& a, const Color32& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_P(GalleryRenderTest, TheFinaleDrawsThePendantIntoThePieceAndTheLevelCommitsWithIt) {
  StepTo(2.0);
  Tap("StartButton");
  StepFor(1.0);
  LevelManager& level = *LevelManager::instance;
  testing::PutFrameInPlace(*session, 1);
  for (int press = 0; press < 5; ++press) {
    level.OnNextButtonPressed();
    StepFor(0.3);
  }
  const std::filesystem::path store = dir / "data" / "store.db";
  const int commitsBefore = testing::CommitsInLog(store);
  const int drawnBefore = level.pieceCapture->pictureCamera->renderedCount();
  const Texture& target = *level.pieceCapture->pictureCamera->targetTexture;
  const std::uint64_t versionBefore = target.version;
  level.OnNextButtonPressed();  // the finale
  StepFor(0.5);

  EXPECT_EQ(level.pieceCapture->pictureCamera->renderedCount(), drawnBefore + 1);
  // Drawn once, by the renderer: the finale's first frame spends nothing on a flat drawing
  // that the renderer's picture replaces.
  EXPECT_EQ(target.version - versionBefore, 1u);
  ASSERT_TRUE(session->engine().log().Contains("Gallery piece kept: piece_0.png"))
      << ::testing::PrintToString(session->engine().log().ErrorLines());
  Log log;
  log.SetEcho(false);
  auto stored = PersistentStore::Open(store, log);
  EXPECT_EQ(stored->GetInt(store_keys::kLevel, -1), 2);
  EXPECT_TRUE(stored->HasKey(std::string(PieceGallery::kPieceKeyPrefix) + "0"));
  EXPECT_EQ(testing::CommitsInLog(store) - commitsBefore, 1) << "the level and its piece in two commits";

  const DecodedImage decoded = DecodeImageFile(session->pieces().folder() / "piece_0.png");
  ASSERT_TRUE(decoded.texture) << decoded.detail;
  const Texture& picture = *decoded.texture;
  {
    const std::vector<std::uint8_t> png = EncodePng(picture);
    std::ofstream(testing::ArtefactFolder() / "gallery_piece_core.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  // Not the flat drawing: the renderer's light and shading.
  Texture flat(picture.width, picture.height);
  level.pieceCapture->DrawFlat(session->pieces().Pieces().front(), flat);
  size_t differing = 0;
  int left = picture.width, right = -1;
  const Color32 card = picture.At(1, 1);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (!Near(picture.At(x, y), flat.At(x, y), 24)) ++differing;
      if (!Near(picture.At(x, y), card, 12)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  EXPECT_GT(differing, picture.pixels.size() / 50) << "the flat drawing, not the renderer's";
  // The frame (with no resin poured here) spans most of the picture's width.
  EXPECT_GT(right - left, picture.width * 7 / 10) << "the pendant fills too little of its picture";
  // Whole: the card shows all round the edge.
  for (int x = 0; x < picture.width; ++x) {
    EXPECT_TRUE(Near(picture.At(x, 0), card, 12)) << "cut at the bottom, x " << x;
    EXPECT_TRUE(Near(picture.At(x, picture.height - 1), card, 12)) << "cut at the top, x " << x;
  }
}

}  // namespace
}  // namespace lb
