// The gallery of past creations, in the real game scene: a finished level keeps its piece
// (its picture on disk and its entry in the level's own commit), a load puts the index and
// the pictures in agreement, and the start screen's Gallery opens a grid of a thousand
// pieces, newest first, with a large view that shows a piece's breakdown and shares it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "common/store_commits.h"
#include "core/game_manager.h"
#include "core/store_keys.h"
#include "platform/image.h"
#include "platform/scroll_view.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "screens/gallery.h"
#include "screens/gallery_screen.h"
#include "scenes/layout.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kToday = "2026-12-26";

class GalleryTest : public testing::GameFixture {
 protected:
  fs::path GalleryFolder() const { return dir / "data" / PieceGallery::kFolderName; }
  PieceGallery& gallery() { return session->pieces(); }

  void LaunchOnDay() {
    Launch();
    gallery().today = [] { return std::string(kToday); };
  }

  // A frame without a photo frame through every step to the finale, as fast as the level
  // allows: the frame is put in place and the next button pressed for each step.
  void PlayToFinale() {
    Step(30);
    Tap("StartButton");
    StepSeconds(0.8);
    LevelManager& level = *LevelManager::instance;
    testing::PutFrameInPlace(*session, 0);
    for (int press = 0; press < 6; ++press) level.OnNextButtonPressed();  // the last one runs the finale
    ASSERT_TRUE(level.levelEnded);
  }

  std::string StoredText(const std::string& key) const {
    Log log;
    log.SetEcho(false);
    return PersistentStore::Open(StorePath(), log)->GetString(key, "");
  }
  static std::string PieceKey(int id) { return std::string(PieceGallery::kPieceKeyPrefix) + std::to_string(id); }

  // Pieces as an earlier run left them: entries in the store, pictures in the folder.
  static GalleryPiece SamplePiece(int id) {
    GalleryPiece piece;
    piece.id = id;
    piece.date = "2026-01-" + std::to_string(10 + id % 20);
    piece.level = id + 1;
    piece.orderFrame = 1;
    piece.orderColours = {{200, 40, 90, 255}};
    piece.orderDecorations = {2, 3};
    piece.orderGlitter = true;
    piece.made.frameId = id % 2;
    piece.made.colours = {{200, 40, 90, 255}, {20, 140, 200, 255}};
    piece.made.decorationIds = {2};
    piece.made.glitterUsed = id % 3 == 0;
    piece.rating = 35.0f + static_cast<float>(id % 66);
    piece.breakdown = {{RatingLine::Kind::style, 0.4f},
                       {RatingLine::Kind::frame, 0.2f, id % 2 == 1},
                       {RatingLine::Kind::colour, 0.1f, true, {200, 40, 90, 255}},
                       {RatingLine::Kind::decorations, 0.1f, false, {}, 1, 2}};
    piece.coins = static_cast<int>(piece.rating);
    return piece;
  }
  void SeedPieces(int count, const std::vector<int>& withoutPicture = {}) {
    fs::create_directories(GalleryFolder());
    Texture picture(64, 64, {250, 240, 230, 255});
    for (int y = 16; y < 48; ++y)
      for (int x = 16; x < 48; ++x) picture.At(x, y) = {200, 40, 90, 255};
    const std::vector<std::uint8_t> png = EncodePng(picture);
    const fs::path first = GalleryFolder() / SamplePiece(0).FileName();
    { std::ofstream(first, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size())); }
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(StorePath(), log);
    for (int id = 0; id < count; ++id) {
      const GalleryPiece piece = SamplePiece(id);
      store->SetString(PieceKey(id), PieceJson(piece));
      if (std::find(withoutPicture.begin(), withoutPicture.end(), id) != withoutPicture.end()) {
        if (id == 0) fs::remove(first);
        continue;
      }
      if (id > 0) fs::create_hard_link(first, GalleryFolder() / piece.FileName());
    }
    store->SetInt(PieceGallery::kNextIdKey, count);
    ASSERT_TRUE(store->Save());
  }

  GalleryPanel& panel() { return *engine().FindIncludingInactive("GalleryPanel")->GetComponent<GalleryPanel>(); }
  GalleryPieceView& pieceView() {
    return *engine().FindIncludingInactive("GalleryPieceView")->GetComponent<GalleryPieceView>();
  }
  std::vector<int> ShownIds() {
    std::vector<int> ids;
    for (const GalleryPanel::Cell& cell : panel().cells)
      if (cell.rect && cell.rect->gameObject().activeSelf())
        if (const GalleryPiece* piece = panel().PieceAt(cell.index)) ids.push_back(piece->id);
    std::sort(ids.rbegin(), ids.rend());
    return ids;
  }
};

// The finale's piece reaches the disk in the commit that advances the level: the picture in
// place first, then its entry with the level's number and its reward, all in one commit.
TEST_F(GalleryTest, AFinishedLevelKeepsItsPieceInTheCommitThatAdvancesTheLevel) {
  LaunchOnDay();
  const int commitsBefore = testing::CommitsInLog(StorePath());
  PlayToFinale();
  Step(2);

  EXPECT_EQ(StoredInt(std::string(store_keys::kLevel), -1), 2);
  const std::string entry = StoredText(PieceKey(0));
  ASSERT_FALSE(entry.empty()) << "no entry for the piece";
  EXPECT_EQ(testing::CommitsInLog(StorePath()) - commitsBefore, 1) << "the level and its piece in two commits";
  std::string fault;
  const std::optional<GalleryPiece> piece = ReadPieceJson(entry, fault);
  ASSERT_TRUE(piece) << fault;
  const LevelManager& level = *LevelManager::instance;
  const VariationItem& order = GameManager::instance->GetVariationData();
  EXPECT_EQ(piece->date, kToday);
  EXPECT_EQ(piece->level, 1);
  EXPECT_EQ(piece->orderFrame, order.shapeId);
  EXPECT_EQ(piece->orderColours, order.rihgtColors);
  EXPECT_EQ(piece->orderDecorations, order.rightShapesID);
  EXPECT_EQ(piece->made.frameId, 0);
  EXPECT_FALSE(piece->photo);
  EXPECT_FLOAT_EQ(piece->rating, level.lastRatingPercent);
  EXPECT_EQ(piece->coins, static_cast<int>(level.lastRatingPercent));
  ASSERT_EQ(piece->breakdown.size(), level.lastBreakdown.lines.size());
  float sum = 0;
  for (const RatingLine& line : piece->breakdown) sum += line.share;
  EXPECT_NEAR(sum * 100, piece->rating, 0.01);

  const DecodedImage picture = DecodeImageFile(GalleryFolder() / "piece_0.png");
  ASSERT_TRUE(picture.texture) << picture.detail;
  EXPECT_EQ(picture.texture->width, 512);
  EXPECT_EQ(picture.texture->height, 512);
  // The flat drawing: the frame's metal in the middle of the card.
  const Color32 middle = picture.texture->At(256, 256);
  const Color32 corner = picture.texture->At(2, 2);
  EXPECT_NE(middle, corner) << "the picture shows no pendant";
  EXPECT_EQ(session->Report()["gallery"]["pieces"], 1);
  EXPECT_EQ(gallery().Count(), 1u);
  EXPECT_TRUE(engine().log().Contains("Gallery piece kept: piece_0.png"));
}

// A picture that cannot be written (the gallery's folder is taken by a file) costs the
// piece, never the level: the level commits without an entry and says why.
TEST_F(GalleryTest, APictureThatCannotBeWrittenLeavesTheLevelSavedWithoutAPiece) {
  fs::create_directories(dir / "data");
  std::ofstream(GalleryFolder()) << "not a folder";
  LaunchOnDay();
  engine().log().SetEcho(false);
  PlayToFinale();
  Step(2);
  EXPECT_EQ(StoredInt(std::string(store_keys::kLevel), -1), 2);
  EXPECT_EQ(StoredText(PieceKey(0)), "");
  EXPECT_EQ(gallery().Count(), 0u);
  const auto errors = engine().log().ErrorLines();
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& l) { return l.rfind("Gallery picture not saved: ", 0) == 0; }),
            1);
  // The reward is still owed in the level's commit, and paid once.
  EXPECT_GE(StoredInt(std::string(store_keys::kPendingReward), -1), 35);
}

// A kill between the picture and the commit, or a damaged store, leaves the two out of
// step; the next load drops entries without a picture, deletes pictures (and temporary
// files) without an entry, and says so once.
TEST_F(GalleryTest, LoadingPutsTheIndexAndThePicturesInAgreement) {
  SeedPieces(4, {1});
  std::ofstream(GalleryFolder() / "piece_7.png") << "written, never committed";
  std::ofstream(GalleryFolder() / ".piece_8.png.tmp-1-2") << "cut short";
  {
    Log log;
    log.SetEcho(false);
    auto store = PersistentStore::Open(StorePath(), log);
    store->SetString(PieceKey(9), "{\"id\": 9, \"date\": 12}");
    ASSERT_TRUE(store->Save());
  }
  LaunchOnDay();

  std::vector<int> ids;
  for (const GalleryPiece& piece : gallery().Pieces()) ids.push_back(piece.id);
  EXPECT_EQ(ids, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(StoredText(PieceKey(1)), "");
  EXPECT_EQ(StoredText(PieceKey(9)), "");
  EXPECT_FALSE(fs::exists(GalleryFolder() / "piece_7.png"));
  EXPECT_FALSE(fs::exists(GalleryFolder() / ".piece_8.png.tmp-1-2"));
  EXPECT_TRUE(fs::exists(GalleryFolder() / "piece_3.png"));
  const auto lines = engine().log().DebugLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Gallery put in order: ", 0) == 0; }),
            1);
  EXPECT_TRUE(engine().log().Contains(
      "Gallery put in order: 1 entries without a picture, 1 unreadable entries and 2 pictures without an entry removed"));
  // The next piece never takes an id an earlier one had.
  EXPECT_EQ(gallery().NextId(), 4);
}

// A thousand pieces: the grid opens on the newest, holds only the cells it shows, decodes
// their thumbnails, and scrolled to its end shows the oldest; a tap shows that piece large.
TEST_F(GalleryTest, OpensWithAThousandPiecesNewestFirst) {
  SeedPieces(1000);
  LaunchOnDay();
  Step(30);
  Tap("StartGalleryButton");
  ASSERT_TRUE(panel().gameObject().activeInHierarchy());
  EXPECT_EQ(panel().pieceCount(), 1000);
  EXPECT_EQ(engine().FindIncludingInactive("GalleryPanel")->transform().Find("Count")->gameObject()
                .GetComponent<Text>()->text,
            "1000 pieces");
  std::vector<int> shown = ShownIds();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 999);
  EXPECT_LE(shown.size(), panel().cells.size());
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] - 1);
  Step();
  EXPECT_EQ(panel().thumbnailsPending(), 0u);
  for (const GalleryPanel::Cell& cell : panel().cells)
    if (cell.rect->gameObject().activeSelf()) {
      ASSERT_TRUE(cell.picture->sprite && cell.picture->sprite->texture);
      EXPECT_EQ(cell.picture->sprite->texture->width, 64);  // decoded, no larger than asked
    }

  // Dragged all the way down, a screen at a time, until the grid moves no further.
  const Vector2 top = PointOf("GalleryViewport");
  float before = -1;
  for (int drag = 0; drag < 400 && panel().content->anchoredPosition.y != before; ++drag) {
    before = panel().content->anchoredPosition.y;
    engine().input().PointerDown(top);
    Step();
    for (int i = 1; i <= 10; ++i) {
      engine().input().PointerMove(top + Vector2(0, 80.0f * static_cast<float>(i)));
      Step();
    }
    engine().input().PointerUp(top + Vector2(0, 800));
    Step();
  }
  Step();
  EXPECT_LE(panel().thumbnailsHeld(), panel().cells.size() + panel().thumbnailsKept) << "thumbnails pile up";

  // The oldest is on screen, inside the grid's view, and a tap shows it large.
  const Rect view = engine().FindIncludingInactive("GalleryViewport")->GetComponent<RectTransform>()->ScreenRect();
  const GalleryPanel::Cell* oldest = nullptr;
  for (const GalleryPanel::Cell& cell : panel().cells)
    if (cell.rect->gameObject().activeSelf() && panel().PieceAt(cell.index)->id == 0) oldest = &cell;
  ASSERT_TRUE(oldest) << "the oldest piece is never reached";
  EXPECT_TRUE(view.Contains(oldest->rect->ScreenRect().center())) << "the oldest piece is out of view";
  Tap(oldest->rect->gameObject().name());
  ASSERT_TRUE(pieceView().gameObject().activeInHierarchy());
  EXPECT_EQ(pieceView().shownId(), 0);
}

// The large view: the piece's picture, its rating, coins and breakdown line by line, and a
// Share that hands its picture to the share sheet; Back returns to the grid.
TEST_F(GalleryTest, TheLargeViewShowsTheBreakdownAndSharesThePicture) {
  SeedPieces(3);
  LaunchOnDay();
  Step(30);
  Tap("StartGalleryButton");
  Step();
  Tap("GalleryCell1");  // the second newest
  GalleryPieceView& view = pieceView();
  ASSERT_TRUE(view.gameObject().activeInHierarchy());
  EXPECT_EQ(view.shownId(), 1);
  Step();
  EXPECT_TRUE(view.pictureShown());
  const GalleryPiece expected = SamplePiece(1);
  EXPECT_EQ(view.ratingText->text, std::to_string(static_cast<int>(expected.rating)) + "%");
  EXPECT_EQ(view.coinsText->text, "+" + std::to_string(expected.coins) + " coins");
  EXPECT_EQ(view.titleText->text, "Level 2  " + expected.date);
  const std::vector<std::string> words = {"Style", "Frame right", "Colour found", "Decorations 1 of 2", ""};
  const std::vector<std::string> shares = {"+40%", "+20%", "+10%", "+10%", ""};
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(view.lineTexts[i]->text, words[i]) << "line " << i;
    EXPECT_EQ(view.shareTexts[i]->text, shares[i]) << "line " << i;
  }
  EXPECT_TRUE(view.swatches[2]->gameObject().activeSelf());
  EXPECT_FALSE(view.swatches[1]->gameObject().activeSelf());

  Tap("GalleryShareButton");
  Tap("GalleryShareButton");
  const std::vector<ShareRequest>& requests = ShareSheet::Of(engine())->Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const ShareRequest& request : requests) {
    EXPECT_EQ(request.file, GalleryFolder() / "piece_1.png");
    EXPECT_EQ(request.subject, "Lustrabee");
  }
  // Sharing pays nothing: the coins stay as they were.
  EXPECT_EQ(GameManager::instance->currentCoinAmount, 0);

  Tap("GalleryPieceBackButton");
  EXPECT_FALSE(view.gameObject().activeInHierarchy());
  EXPECT_TRUE(panel().gameObject().activeInHierarchy());
  Tap("GalleryCell0");
  EXPECT_EQ(pieceView().shownId(), 2);
  Tap("GalleryPieceBackButton");
  Tap("GalleryCloseButton");
  EXPECT_FALSE(panel().gameObject().activeInHierarchy());
  EXPECT_TRUE(UIManager::instance->startGameHolder->activeInHierarchy());
  Tap("StartButton");  // the start screen works on after the gallery
  StepSeconds(1);
  EXPECT_TRUE(UIManager::instance->inGameholder->activeSelf());
}

// With no piece yet the gallery says where pieces come from.
TEST_F(GalleryTest, AnEmptyGallerySaysWherePiecesComeFrom) {
  LaunchOnDay();
  Step(30);
  Tap("StartGalleryButton");
  EXPECT_TRUE(engine().FindIncludingInactive("GalleryEmpty")->activeInHierarchy());
  EXPECT_TRUE(ShownIds().empty());
}

}  // namespace
}  // namespace lb

namespace lb {
namespace {

// The piece records whether a photo went into the frame, and a level with a photo frame keeps
// one piece however its panel is answered.
struct PhotoEnding {
  const char* name;
  bool pick;       // a picture is picked from the phone's gallery
  bool skipFirst;  // the skip is pressed before the picture comes
  bool photo;      // what the piece says
};
void PrintTo(const PhotoEnding& c, std::ostream* out) { *out << c.name; }

class GalleryPhotoTest : public GalleryTest, public ::testing::WithParamInterface<PhotoEnding> {};

INSTANTIATE_TEST_SUITE_P(Endings, GalleryPhotoTest,
                         ::testing::Values(PhotoEnding{"picked", true, false, true},
                                           PhotoEnding{"skipped", false, true, false},
                                           PhotoEnding{"picked_after_the_skip", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(GalleryPhotoTest, ThePieceSaysWhetherAPhotoWentIntoTheFrame) {
  LaunchOnDay();
  Step(30);
  Tap("StartButton");
  StepSeconds(0.8);
  LevelManager& level = *LevelManager::instance;
  testing::PutFrameInPlace(*session, layout::kPhotoFrameId);
  for (int i = 0; i < 6; ++i) level.OnNextButtonPressed();
  ASSERT_TRUE(UIManager::instance->pickImagePanel->activeSelf());
  StepSeconds(0.6);
  const fs::path photo = dir / "photo.png";
  {
    Texture picture(64, 48, {40, 160, 200, 255});
    const std::vector<std::uint8_t> png = EncodePng(picture);
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  if (GetParam().pick) Tap("GalleryButton");
  if (GetParam().skipFirst) Tap("SkipPhotoButton");
  if (GetParam().pick) ASSERT_TRUE(session->gallery().AnswerPick(photo));
  StepSeconds(1);

  ASSERT_EQ(gallery().Count(), 1u);
  EXPECT_EQ(gallery().Pieces().front().photo, GetParam().photo);
  EXPECT_EQ(gallery().Pieces().front().made.frameId, layout::kPhotoFrameId);
  std::string fault;
  const std::optional<GalleryPiece> stored = ReadPieceJson(StoredText(PieceKey(0)), fault);
  ASSERT_TRUE(stored) << fault;
  EXPECT_EQ(stored->photo, GetParam().photo);
  EXPECT_EQ(StoredText(PieceKey(1)), "") << "a second piece for one level";
  EXPECT_EQ(StoredInt(std::string(store_keys::kLevel), -1), 2);
}

}  // namespace
}  // namespace lb
