#include "screens/end_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/game_fixture.h"
#include "common/held_capture.h"
#include "common/store_commits.h"
#include "core/game_manager.h"
#include "core/level_data.h"
#include "core/level_manager.h"
#include "core/store_keys.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/camera.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"
#include "steps/frame_step.h"
#include "steps/necklace_holder.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using testing::GameFixture;

TEST(EndScreenCaptureRect, ShrinksAFrameThatDoesNotFitTheScreenToASquare) {
  struct Case {
    const char* what;
    Vector2 centre, size;
    float scale;
    Vector2 min, expectedSize;
  };
  const Case cases[] = {
      {"fits: centred, scaled", {540, 960}, {900, 600}, 1, {90, 660}, {900, 600}},
      {"scale doubles the pixels", {540, 960}, {300, 200}, 2, {240, 760}, {600, 400}},
      // 1200 * (1080 / 1200 - 0.01): the screen less a hundredth of the old width.
      {"too wide", {540, 960}, {1200, 900}, 1, {-60, 510}, {1068, 1068}},
      {"too tall", {540, 960}, {800, 2000}, 1, {140, -40}, {1900, 1900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect rect = ScreenShareEndPanel::CaptureRect(c.centre, c.size, c.scale, 1080, 1920);
    EXPECT_NEAR(rect.min.x, c.min.x, 1e-3);  // the position stays where the frame is
    EXPECT_NEAR(rect.min.y, c.min.y, 1e-3);
    EXPECT_NEAR(rect.size.x, c.expectedSize.x, 1e-2);
    EXPECT_NEAR(rect.size.y, c.expectedSize.y, 1e-2);
  }
}

TEST(EndScreenNeedle, MultiplierByAngleFromUpright) {
  const std::pair<float, int> cases[] = {{0, 8}, {5, 8}, {7.99f, 8}, {8, 4}, {20, 4}, {22.9f, 4}, {23, 2}, {60, 2}, {180, 2}};
  for (const auto& [angle, multiplier] : cases) EXPECT_EQ(EndScreenShoot_UI::MultiplierAt(angle), multiplier) << angle;
}

TEST(PhotoAlbumTest, GameFolderReplacesThePhotoPlayerFolderTakesTheNextFreeName) {
  const fs::path folder = testing::FreshTempFolder("album");
  {
    PhotoAlbum game(folder, false);
    PhotoAlbum player(folder, true);
    EXPECT_EQ(game.PathForNewPhoto(), folder / "shared_img.png");
    EXPECT_EQ(player.PathForNewPhoto(), folder / "shared_img.png");
    std::ofstream(folder / "shared_img.png") << "x";
    std::ofstream(folder / "shared_img (2).png") << "x";
    EXPECT_EQ(game.PathForNewPhoto(), folder / "shared_img.png");
    EXPECT_EQ(player.PathForNewPhoto(), folder / "shared_img (3).png");
  }
  fs::remove_all(folder);
}

// The real game scene with the end screen shown, an album in the test's folder and, when a
// test installs it, a screen capture of a known picture.
class EndScreenTest : public GameFixture {
 protected:
  void TearDown() override {
    if (session) ScreenCapture::Remove(engine());
    album.reset();
    GameFixture::TearDown();
  }

  void LaunchWithAlbum(bool playerFolder = false) {
    Launch();
    album = std::make_unique<PhotoAlbum>(AlbumFolder(), playerFolder);
    album->Attach(engine());
  }
  fs::path AlbumFolder() const { return dir / "album"; }

  ScreenShareEndPanel& panel() {
    return *UIManager::instance->screenShareEndPanel->GetComponent<ScreenShareEndPanel>();
  }
  UIManager& ui() { return *UIManager::instance; }
  GameManager& game() { return *GameManager::instance; }

  void Show() {
    ui().startGameHolder->SetActive(false);
    ui().ShowEndScreenShare();
    Step();
  }

  // Every pixel tells where it is, so a crop shows where it was taken from.
  static Color32 ScreenPixel(int x, int y) {
    return {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256),
            static_cast<std::uint8_t>((x / 256) * 16 + y / 256), 255};
  }
  void InstallCapture() {
    ScreenCapture::Install(engine(), [this](Texture& out) {
      ++captures;
      uiShownAtCapture = ui().gameObject().activeSelf();
      const Camera* camera = Camera::Main(engine());
      fovAtCapture = camera ? camera->fieldOfView : -1;
      shareHiddenAtCapture = !panel().coinsHolder->activeSelf() && !panel().buttonsHolder->activeSelf() &&
                             !panel().shareButtonHolder->activeSelf();
      previewScaleAtCapture = panel().preiviewHolder->transform().localScale().x;
      previewPositionAtCapture = panel().preiviewHolder->anchoredPosition;
      const int w = engine().app().screenWidth();
      const int h = engine().app().screenHeight();
      out = Texture(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.At(x, y) = ScreenPixel(x, y);
      for (Color32& pixel : out.pixels) pixel.b ^= tint;
    });
  }


  bool Logged(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  std::unique_ptr<PhotoAlbum> album;
  int captures = 0;
  bool uiShownAtCapture = true;
  float fovAtCapture = -1;
  bool shareHiddenAtCapture = false;
  float previewScaleAtCapture = 0;
  Vector2 previewPositionAtCapture{0.0f};
  std::uint8_t tint = 0;  // told apart from an earlier capture
};

TEST_F(EndScreenTest, PhotoOfTheFrameWithoutTheGameUIThenFinalUIMarkedForDiscard) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  panel().screenRect->sizeDelta = {1200, 900};  // wider than the 1080-pixel screen
  const Rect frame = panel().screenRect->ScreenRect();
  const float fov = Camera::Main(engine())->fieldOfView;
  const std::vector<int> vibrationsBefore = engine().app().Vibrations();

  Tap("PhotoButton");
  Step(4);
  ASSERT_EQ(captures, 1);
  EXPECT_FALSE(uiShownAtCapture);
  EXPECT_FLOAT_EQ(fovAtCapture, 50);

  ASSERT_TRUE(panel().t);
  EXPECT_EQ(panel().t->width, 1068);
  EXPECT_EQ(panel().t->height, 1068);
  // The square keeps the frame's corner: 60 columns lie left of the screen and read clear.
  const int x0 = static_cast<int>(frame.center().x - 600);
  const int y0 = static_cast<int>(frame.center().y - 450);
  ASSERT_EQ(x0, -60);
  EXPECT_EQ(panel().t->At(59, 10).a, 0);
  EXPECT_EQ(panel().t->At(60, 10), ScreenPixel(0, y0 + 10));
  EXPECT_EQ(panel().t->At(500, 700), ScreenPixel(500 + x0, 700 + y0));

  // The photo as taken, in the cache; the save target is the album.
  DecodedImage cached = DecodeImageFile(dir / "cache" / "shared_img.png");
  ASSERT_TRUE(cached.texture) << cached.error;
  EXPECT_EQ(cached.texture->width, 1068);
  EXPECT_EQ(panel().filePath, AlbumFolder() / "shared_img.png");
  EXPECT_FALSE(fs::exists(AlbumFolder() / "shared_img.png"));
  ASSERT_TRUE(panel().previewImage->sprite);
  EXPECT_EQ(panel().previewImage->sprite->texture, panel().t);

  EXPECT_FALSE(panel().previrwUIHolder->activeSelf());
  EXPECT_TRUE(ui().gameObject().activeSelf());
  EXPECT_FLOAT_EQ(Camera::Main(engine())->fieldOfView, fov);
  EXPECT_TRUE(panel().callDiscard);
  EXPECT_EQ(engine().app().Vibrations().size(), vibrationsBefore.size() + 1);
  EXPECT_FALSE(panel().finalUIHolder->activeSelf());
  StepSeconds(0.15);
  EXPECT_TRUE(panel().finalUIHolder->activeSelf());
}

TEST_F(EndScreenTest, SavingWritesThePhotoAndHandlesATakenName) {
  struct Case {
    bool playerFolder;
    std::vector<std::string> expectedFiles;  // after a stranger's file, a save, a second save
  };
  const Case cases[] = {
      {false, {"shared_img.png"}},                          // the game's own file, replaced
      {true, {"shared_img (2).png", "shared_img.png"}},     // the player's file kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playerFolder);
    LaunchWithAlbum(c.playerFolder);
    InstallCapture();
    fs::create_directories(AlbumFolder());
    std::ofstream(AlbumFolder() / "shared_img.png") << "the player's own picture";
    Show();
    Tap("PhotoButton");
    StepSeconds(0.3);
    Tap("SaveButton");
    Tap("SaveButton");  // the same photo again: no third file

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(AlbumFolder())) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.expectedFiles);
    const fs::path written = AlbumFolder() / (c.playerFolder ? "shared_img (2).png" : "shared_img.png");
    DecodedImage image = DecodeImageFile(written);
    ASSERT_TRUE(image.texture) << image.error;
    EXPECT_EQ(image.texture->width, panel().t->width);
    EXPECT_EQ(image.texture->At(7, 9), panel().t->At(7, 9));
    if (c.playerFolder) {
      EXPECT_EQ(fs::file_size(AlbumFolder() / "shared_img.png"), 24u);
    }
    TearDown();
    SetUp();
  }
}

// The save writes the photo on show: the PNG made with it when it was taken, or, for a
// photo put there by other means, that photo encoded at the save.
TEST_F(EndScreenTest, SavingWritesThePhotoOnShowNotAnEarlierOne) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  ASSERT_TRUE(panel().t);
  const std::vector<Color32> first = panel().t->pixels;
  // The framing UI again, for a second photo.
  panel().finalUIHolder->SetActive(false);
  panel().previrwUIHolder->SetActive(true);
  panel().screenRect->gameObject().SetActive(true);
  tint = 90;
  Tap("PhotoButton");
  StepSeconds(0.3);
  ASSERT_EQ(captures, 2);
  const auto saved = [&] {
    Tap("SaveButton");
    DecodedImage image = DecodeImageFile(AlbumFolder() / "shared_img.png");
    EXPECT_TRUE(image.texture) << image.error;
    return image.texture ? image.texture->pixels : std::vector<Color32>();
  };
  ASSERT_FALSE(first == panel().t->pixels);
  EXPECT_TRUE(saved() == panel().t->pixels);

  auto other = std::make_shared<Texture>(4, 3, Color32{9, 8, 7, 255});
  panel().t = other;
  EXPECT_TRUE(saved() == other->pixels);
}

TEST_F(EndScreenTest, DiscardedPhotoIsFreedWhenThePanelCloses) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  Tap("DiscardButton");
  std::weak_ptr<Texture> photo = panel().t;
  ASSERT_FALSE(photo.expired());
  panel().gameObject().SetActive(false);
  EXPECT_FALSE(panel().t);
  EXPECT_FALSE(panel().previewImage->sprite);
  EXPECT_TRUE(photo.expired());
  EXPECT_FALSE(fs::exists(AlbumFolder()));
}

TEST_F(EndScreenTest, HeadlessHasNoPhotoToSaveAndSharesNothingButStillPaysThePress) {
  LaunchWithAlbum();  // no screen capture installed, as headless runs
  Show();
  const int coins = game().currentCoinAmount;
  Tap("PhotoButton");
  StepSeconds(0.3);
  EXPECT_FALSE(panel().t);
  EXPECT_FALSE(fs::exists(dir / "cache" / "shared_img.png"));
  EXPECT_TRUE(panel().finalUIHolder->activeSelf());
  EXPECT_TRUE(ui().gameObject().activeSelf());

  Tap("SaveButton");
  EXPECT_TRUE(Logged(engine().log().ErrorLines(), "Texture Error saving"));
  EXPECT_FALSE(fs::exists(AlbumFolder()));

  Tap("EndShareButton");
  Step(3);
  EXPECT_EQ(game().currentCoinAmount, coins + 100);
  EXPECT_TRUE(ShareSheet::Of(engine())->Requests().empty());
  EXPECT_TRUE(panel().buttonsHolder->activeSelf());
}

TEST_F(EndScreenTest, TheSessionKeepsPhotosInTheGamesDataFolderUnlessGivenThePlayers) {
  Launch();
  const PhotoAlbum* album = PhotoAlbum::Of(engine());
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->folder(), session->folders().persistentData);
  EXPECT_FALSE(album->playerFolder());
}

TEST_F(EndScreenTest, WithoutAnAlbumSavingFailsLoudly) {
  Launch();
  if (PhotoAlbum* album = PhotoAlbum::Of(engine())) album->Detach();  // a platform that keeps no photos
  InstallCapture();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  ASSERT_TRUE(panel().t);
  EXPECT_TRUE(panel().filePath.empty());
  Tap("SaveButton");
  EXPECT_TRUE(Logged(engine().log().ErrorLines(), "Saving: no folder to keep photos in on this platform"));
}

TEST_F(EndScreenTest, EveryShareSendsTheScreenAndPaysTheBonusOnceOnTheFirstShared) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  panel().SetCoinsValueText(40);
  EXPECT_EQ(panel().earnedValueText[0]->text, "40");
  ASSERT_TRUE(panel().shareMoneyIcon->activeSelf());
  const Vector2 previewPosition = panel().preiviewHolder->anchoredPosition;
  const int coins = game().currentCoinAmount;

  for (int press = 0; press < 3; ++press) {
    Tap("EndShareButton");
    Step(3);
  }
  EXPECT_EQ(game().currentCoinAmount, coins + 300);
  EXPECT_TRUE(shareHiddenAtCapture);
  EXPECT_FLOAT_EQ(previewScaleAtCapture, 1.4f);
  EXPECT_EQ(previewPositionAtCapture, Vector2(0, -100));
  EXPECT_TRUE(panel().buttonsHolder->activeSelf());
  EXPECT_TRUE(panel().shareButtonHolder->activeSelf());
  EXPECT_FLOAT_EQ(panel().preiviewHolder->transform().localScale().x, 1.0f);
  EXPECT_EQ(panel().preiviewHolder->anchoredPosition, previewPosition);

  const std::vector<ShareRequest>& requests = ShareSheet::Of(engine())->Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const ShareRequest& request : requests) {
    EXPECT_EQ(request.file, dir / "cache" / "shared img.png");
    EXPECT_EQ(request.subject, "Quorvane");
    EXPECT_EQ(request.text, "Lets Create");
  }
  DecodedImage shared = DecodeImageFile(dir / "cache" / "shared img.png");
  ASSERT_TRUE(shared.texture) << shared.error;
  EXPECT_EQ(shared.texture->width, 1080);
  EXPECT_EQ(panel().shareMoneyIcon->activeSelf(), true);  // the headless sheet never says shared

  // The answers a phone's sheet could give.
  panel().OnShareEnded(ShareResult::notShared, "");
  panel().OnShareEnded(ShareResult::unknown, "");
  EXPECT_EQ(game().currentCoinAmount, coins + 300);
  panel().OnShareEnded(ShareResult::shared, "mail");
  EXPECT_EQ(game().currentCoinAmount, coins + 340);
  EXPECT_FALSE(panel().shareMoneyIcon->activeSelf());
  EXPECT_TRUE(panel().shareBonusCoins->activeSelf());
  EXPECT_EQ(StoredInt(std::string(store_keys::kShareSaveCode), 0), 1);
  panel().OnShareEnded(ShareResult::shared, "mail");
  EXPECT_EQ(game().currentCoinAmount, coins + 340);
}

TEST_F(EndScreenTest, BonusStaysPaidAcrossAReloadAndTheNextRun) {
  LaunchWithAlbum();
  Show();
  ScreenShareEndPanel* first = &panel();
  ASSERT_EQ(ScreenShareEndPanel::ins.get(), first);
  first->SetCoinsValueText(25);
  first->OnShareEnded(ShareResult::shared, "");
  const int coins = game().currentCoinAmount;

  // The next customer: the panel survives, hidden and back at its framing UI.
  engine().LoadScene(1);
  Step(2);
  EXPECT_EQ(&panel(), first);
  EXPECT_FALSE(panel().gameObject().activeSelf());
  EXPECT_TRUE(panel().previrwUIHolder->activeSelf());
  EXPECT_FALSE(panel().finalUIHolder->activeSelf());
  Show();
  panel().OnShareEnded(ShareResult::shared, "");
  EXPECT_EQ(game().currentCoinAmount, coins);

  // A new run reads the key: no bonus icon, no bonus.
  session.reset();
  album.reset();
  LaunchWithAlbum();
  Show();
  EXPECT_FALSE(panel().shareMoneyIcon->activeSelf());
  const int before = game().currentCoinAmount;
  panel().SetCoinsValueText(25);
  panel().OnShareEnded(ShareResult::shared, "");
  EXPECT_EQ(game().currentCoinAmount, before);
}

// The bonus is a claim: its coins and the flag that it was paid reach the disk in one
// commit, so a game stopped between them can never pay it a second time.
TEST_F(EndScreenTest, TheShareBonusAndItsFlagAreOneCommit) {
  LaunchWithAlbum();
  Show();
  panel().SetCoinsValueText(25);
  const int coins = game().currentCoinAmount;
  const int before = testing::CommitsInLog(StorePath());
  panel().OnShareEnded(ShareResult::shared, "mail");
  EXPECT_EQ(testing::CommitsInLog(StorePath()) - before, 1);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), coins + 25);
  EXPECT_EQ(StoredInt(std::string(store_keys::kShareSaveCode), 0), 1);
}

TEST_F(EndScreenTest, StarsAndVerdictByStarsValue) {
  struct Case {
    float value;
    int fullStars;
    size_t verdict;
  };
  const Case cases[] = {{0.76f, 3, 0}, {1, 3, 0}, {0.75f, 2, 1}, {0.41f, 2, 1}, {0.4f, 1, 2}, {0, 1, 2}};
  LaunchWithAlbum();
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    panel().SetStarsValue(c.value);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(panel().starsImages[i]->sprite, static_cast<int>(i) < c.fullStars ? panel().starFull : panel().starEmpty);
    EXPECT_EQ(panel().textStateImage->sprite, panel().textSatateSprites[c.verdict]);
  }
}

TEST_F(EndScreenTest, DecorStarsFillUpToTheCount) {
  LaunchWithAlbum();
  Show();
  EndScreenShoot_UI& decor = *panel().endScreenShoot_UI;
  const SpriteRef empty = decor.starsImages[0]->sprite;
  const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {2, 2}, {5, 3}};
  for (const auto& [count, filled] : cases) {
    SCOPED_TRACE(count);
    for (const Ref<Image>& star : decor.starsImages) star->sprite = empty;
    decor.SetStarsCount(count);
    for (size_t i = 0; i < decor.starsImages.size(); ++i)
      EXPECT_EQ(decor.starsImages[i]->sprite, static_cast<int>(i) < filled ? decor.completeStarSprite : empty);
  }
  decor.FadeOut(0.5f);
  StepSeconds(0.6);
  EXPECT_NEAR(decor.gameObject().GetComponent<CanvasGroup>()->alpha, 0, 1e-3);
}

TEST_F(EndScreenTest, CaptureUtilSharesTheWholeViewWithoutUIAndTheNecklaceStill) {
  LaunchWithAlbum();
  InstallCapture();
  auto* util = engine().CreateObject("CaptureUtil")->AddComponent<ScreenCaptureUtil>();
  util->developerPageUrl = "https://example.invalid/developer";
  Rotate* spin = LevelManager::instance->selectingNeacklesHolder->GetRotateScript();
  ASSERT_NE(spin, nullptr);
  Step();
  util->CaptureScreen();
  EXPECT_FALSE(spin->enabled());
  Step(3);
  EXPECT_EQ(captures, 1);
  EXPECT_FALSE(uiShownAtCapture);
  EXPECT_TRUE(ui().gameObject().activeSelf());
  EXPECT_TRUE(spin->enabled());
  const std::vector<ShareRequest>& requests = ShareSheet::Of(engine())->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, dir / "cache" / "shared img.png");
  EXPECT_EQ(requests[0].subject, "Subject goes here");
  EXPECT_EQ(requests[0].text, "https://example.invalid/developer");
  EXPECT_TRUE(Logged(engine().log().DebugLines(), "Share result: Unknown, selected app: "));
}

TEST_F(EndScreenTest, LikesCountUpSmoothlyAndStopOnTheTarget) {
  LaunchWithAlbum();
  Show();
  panel().LikesAnimations(250);
  std::vector<int> shown;
  for (int frame = 0; frame < 240; ++frame) {
    const std::string text = panel().likesText->text;
    ASSERT_EQ(text.substr(text.find(' ')), " Likes!");
    shown.push_back(std::stoi(text));
    Step();
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  // Slow at first and at the end, fast in the middle: a second's worth at each end is
  // well under a second's worth in the middle.
  const auto at = [&](double seconds) { return shown[static_cast<size_t>(seconds * 60)]; };
  EXPECT_LT(at(0.5), 25);
  EXPECT_GT(at(2.25) - at(1.25), 2 * (at(0.75) - at(0.0)));
  EXPECT_EQ(panel().likesText->text, "250 Likes!");
  EXPECT_LT(at(3.4), 250);
}

TEST_F(EndScreenTest, PercentageCountsInTwoDigitsThenTurnsIntoAPraiseWord) {
  LaunchWithAlbum();
  Show();
  EndScreenShoot_UI& decor = *panel().endScreenShoot_UI;
  decor.SetPercentageValue(7);
  bool sawLeadingZero = false;
  for (int frame = 0; frame < 110; ++frame) {
    sawLeadingZero = sawLeadingZero || decor.wordText->text == "03%";
    Step();
  }
  EXPECT_TRUE(sawLeadingZero);
  StepSeconds(0.2);
  EXPECT_EQ(decor.wordText->text, "7%");
  EXPECT_TRUE(decor.Holder->activeSelf());
  StepSeconds(0.7);
  const std::vector<std::string>& words = session->data()->words_Data.goodWords;
  ASSERT_FALSE(words.empty());
  EXPECT_TRUE(Logged(words, decor.wordText->text)) << decor.wordText->text;
}

TEST_F(EndScreenTest, NeedleSwingsBetweenItsLimitsAndShowsTheMultiplierUnderIt) {
  LaunchWithAlbum();
  Show();
  EndScreenShoot_UI& decor = *panel().endScreenShoot_UI;
  EXPECT_TRUE(decor.activateBar);
  float lowest = 0, highest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    Step();
    float z = decor.rotaterHolder->transform().localEulerAngles().z;
    if (z > 180) z -= 360;
    lowest = std::min(lowest, z);
    highest = std::max(highest, z);
    ASSERT_EQ(decor.bubbleMultiText->text, "x" + std::to_string(decor.currentMultiplier));
  }
  EXPECT_NEAR(lowest, -80, 1);
  EXPECT_NEAR(highest, 80, 1);

  // Whatever the swing, the label reads the needle as it stands when the frame begins.
  const std::pair<float, const char*> poses[] = {{5, "x8"}, {-20, "x4"}, {60, "x2"}};
  for (const auto& [angle, label] : poses) {
    decor.rotaterHolder->transform().SetLocalEulerAngles({0, 0, angle});
    Step();
    EXPECT_EQ(decor.bubbleMultiText->text, label) << angle;
  }
}

TEST_F(EndScreenTest, NextLevelAdvancesPlaysTheCoinsAndPaysAfterTheFade) {
  LaunchWithAlbum();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  panel().SetCoinsValueText(30);
  const int coins = game().currentCoinAmount;
  const int level = StoredInt(std::string(store_keys::kLevel), 1);
  Tap("EndNextButton");
  EXPECT_FALSE(panel().nextLevelButtonsHolder->activeSelf());
  EXPECT_TRUE(panel().collectCoins->activeSelf());
  EXPECT_EQ(StoredInt(std::string(store_keys::kLevel), 1), level + 1);
  StepSeconds(1.6);
  EXPECT_EQ(game().currentCoinAmount, coins);
  StepSeconds(0.3);
  EXPECT_EQ(game().currentCoinAmount, coins + 30);
  EXPECT_GT(ui().fadeImage->color.a, 0);
}

TEST_F(EndScreenTest, WinPanelDoubleCoinsPlaysTheRegisteredEndScreenCoins) {
  LaunchWithAlbum();
  Show();  // the panel registers itself once it has been shown
  panel().gameObject().SetActive(false);
  ASSERT_FALSE(panel().collectCoins->activeSelf());
  ui().winPanel->gameObject().SetActive(true);
  ui().winPanel->OnDoubleCoinsButtonPressed();
  EXPECT_TRUE(panel().collectCoins->activeSelf());
}


// --- the end screen in play ----------------------------------------------------------

// A level played to its finale, then the player's presses by name on what shows: the win
// panel's rewards and Photo, the HUD's camera icon, the end screen's own buttons. A press on
// something not on screen (hidden, or not there yet) is no press at all.
struct PressOrder {
  const char* name;
  std::vector<std::string> presses;  // button names, or "wait N" seconds, or "panel"
  int paid;                          // in earned coins: 1 the normal reward, 2 the double one
  int sharePresses;                  // the end screen's share pays 100 coins on every press
};
void PrintTo(const PressOrder& c, std::ostream* out) { *out << c.name; }

class EndScreenInPlayTest : public GameFixture, public ::testing::WithParamInterface<PressOrder> {
 protected:
  UIManager& ui() { return *UIManager::instance; }
  WinPanel& winPanel() { return *UIManager::instance->winPanel; }

  // Start pressed, a plain frame, every step passed: the finale runs and the level is done.
  void PlayToTheFinale() {
    Tap("StartButton");
    StepSeconds(0.8);
    LevelManager& level = *LevelManager::instance;
    testing::PutFrameInPlace(*session, 0);
    for (int press = 0; press < 6; ++press) level.OnNextButtonPressed();
    ASSERT_TRUE(ui().levelComplete);
    Step();
  }
  void WaitForTheWinPanel() {
    for (int frame = 0; frame < 600 && !winPanel().gameObject().activeSelf(); ++frame) Step();
    StepSeconds(1.7);  // the percentage has counted up
  }
  void Press(const std::string& press) {
    if (press.starts_with("wait ")) return StepSeconds(std::stod(press.substr(5)));
    if (press == "panel") return WaitForTheWinPanel();
    if (const std::optional<Vector2> at = session->ScreenPointOf(press)) TapAt(*at);
    StepSeconds(0.3);  // a photo is taken in a few frames, the final UI follows 0.1 s later
  }
};

TEST_P(EndScreenInPlayTest, EveryPressOrderPaysTheLevelOnceAndMovesOnOnce) {
  SeedStore({{std::string(store_keys::kCoins), 40}});
  Launch();
  PlayToTheFinale();
  const int earned = static_cast<int>(ui().completedPercent);
  ASSERT_EQ(StoredInt(std::string(store_keys::kLevel), -1), 2);  // advanced at completion, once
  const int loads = engine().sceneLoadCount();
  for (const std::string& press : GetParam().presses) {
    SCOPED_TRACE(press);
    Press(press);
  }
  for (int frame = 0; frame < 900 && engine().sceneLoadCount() == loads; ++frame) Step();
  StepSeconds(3);  // long enough for a second move on, were there one
  ASSERT_EQ(engine().sceneLoadCount(), loads + 1);
  const int expected = 40 + GetParam().paid * earned + 100 * GetParam().sharePresses;
  EXPECT_EQ(GameManager::instance->currentCoinAmount, expected);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), expected);
  EXPECT_EQ(StoredInt(std::string(store_keys::kLevel), -1), 2);
  EXPECT_EQ(GameManager::instance->currentLevel, 2);
  EXPECT_EQ(StoredInt(std::string(store_keys::kPendingReward), -1), -1);  // nothing owed
  EXPECT_FALSE(engine().log().Contains("Level reward paid at start"));
  // The next customer's scene: the end screen hidden, the HUD drawn again.
  EXPECT_FALSE(ScreenShareEndPanel::OfScene()->IsOpen());
  EXPECT_FLOAT_EQ(ui().gameObject().GetComponent<CanvasGroup>()->alpha, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOrder, EndScreenInPlayTest,
    ::testing::Values(
        PressOrder{"collect_photo_next",
                   {"panel", "CollectButton", "WinPhotoButton", "PhotoButton", "EndNextButton"}, 1, 0},
        PressOrder{"double_photo_next", {"panel", "DoubleCoinsButton", "WinPhotoButton", "PhotoButton", "EndNextButton"},
                   2, 0},
        PressOrder{"every_button_twice",
                   {"panel", "CollectButton", "CollectButton", "DoubleCoinsButton", "WinPhotoButton", "WinPhotoButton",
                    "PhotoButton", "PhotoButton", "SaveButton", "SaveButton", "DiscardButton", "DiscardButton",
                    "EndShareButton", "EndShareButton", "EndNextButton", "EndNextButton", "CollectButton"},
                   1, 2},
        // The payment comes while the end screen is open; the move on waits for its next.
        PressOrder{"paid_under_the_end_screen",
                   {"panel", "DoubleCoinsButton", "WinPhotoButton", "wait 3", "PhotoButton", "EndNextButton",
                    "DoubleCoinsButton"},
                   2, 0},
        // Next before the payment: the panel pays when it is due, then moves on.
        PressOrder{"next_before_the_payment",
                   {"panel", "CollectButton", "WinPhotoButton", "PhotoButton", "EndNextButton", "EndNextButton"}, 1, 0},
        // The HUD's icon at the finale, before the win panel: next brings the player back to
        // the panel's reward, which pays once.
        PressOrder{"icon_before_the_panel_then_collect",
                   {"TakePhotoButton", "TakePhotoButton", "PhotoButton", "EndShareButton", "EndNextButton",
                    "EndNextButton", "panel", "CollectButton", "CollectButton"},
                   1, 1},
        PressOrder{"icon_then_double_then_photo_again",
                   {"TakePhotoButton", "PhotoButton", "EndNextButton", "panel", "DoubleCoinsButton", "WinPhotoButton",
                    "PhotoButton", "SaveButton", "EndNextButton"},
                   2, 0}),
    [](const ::testing::TestParamInfo<PressOrder>& info) { return std::string(info.param.name); });

// The camera icon of the HUD is drawn (and takes presses) only once the piece is finished,
// photo-frame levels included, until the level's end puts its buttons away.
TEST_F(EndScreenTest, TheHudCameraIconShowsOnlyOnceThePieceIsFinished) {
  for (const int frameId : {0, layout::kPhotoFrameId}) {
    SCOPED_TRACE(frameId);
    LaunchWithAlbum();
    Tap("StartButton");
    StepSeconds(1);
    GameObject* icon = engine().FindIncludingInactive("TakePhotoButton");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->activeInHierarchy());
    LevelManager& level = *LevelManager::instance;
    level.OnNeaclesSelectButtonPressed(frameId);
    StepSeconds(0.5);
    for (int press = 0; press < 6 && !level.WaitingForPhoto(); ++press) {
      EXPECT_FALSE(icon->activeInHierarchy());
      level.OnNextButtonPressed();
      Step();
    }
    EXPECT_EQ(icon->activeInHierarchy(), !level.WaitingForPhoto());
    if (level.WaitingForPhoto()) Tap("SkipPhotoButton");
    Step();
    ASSERT_TRUE(ui().levelComplete);
    EXPECT_TRUE(icon->activeInHierarchy());
    StepSeconds(2.6);
    EXPECT_FALSE(icon->activeInHierarchy());
    TearDown();
    SetUp();
  }
  LaunchWithAlbum();
  Tap("StartButton");
  StepSeconds(1);
  LevelManager& level = *LevelManager::instance;
  testing::PutFrameInPlace(*session, 0);
  for (int press = 0; press < 6; ++press) level.OnNextButtonPressed();
  Step();
  Tap("TakePhotoButton");
  ASSERT_TRUE(panel().IsOpen());
  // The game's UI under it is see-through, and its coins and stars are this level's.
  EXPECT_FLOAT_EQ(ui().gameObject().GetComponent<CanvasGroup>()->alpha, 0);
  EXPECT_EQ(panel().MoneyCollected, static_cast<int>(ui().completedPercent));
  EXPECT_EQ(panel().earnedValueText[0]->text, std::to_string(panel().MoneyCollected));
  // The win panel comes while it is open: its camera stays off, the main one frames the piece.
  for (int frame = 0; frame < 600 && !ui().winPanel->gameObject().activeSelf(); ++frame) Step();
  ASSERT_TRUE(ui().winPanel->gameObject().activeSelf());
  Step();
  Camera* secondary = CameraRig::instance->secondryRenderCamera.get();
  EXPECT_FALSE(secondary->gameObject().activeSelf());
  Tap("PhotoButton");
  StepSeconds(0.3);
  Tap("EndNextButton");
  EXPECT_FALSE(panel().IsOpen());
  EXPECT_TRUE(secondary->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(ui().gameObject().GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_TRUE(ui().winPanel->gameObject().activeInHierarchy());
}

// A photo that cannot be written tells the player on screen; one that is written says so too.
TEST_F(EndScreenTest, ASaveThatFailsIsToldOnScreen) {
  struct Case {
    const char* what;
    bool blockFolder;  // a file stands where the album's folder should be
    bool blockFile;    // a folder stands where the photo's file should be
    const char* notice;
  };
  const Case cases[] = {
      {"written", false, false, "Photo saved"},
      {"no folder can be made", true, false, "Could not save the photo"},
      {"the name is taken by a folder", false, true, "Could not save the photo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchWithAlbum();
    InstallCapture();
    if (c.blockFolder) std::ofstream(AlbumFolder()) << "not a folder";
    if (c.blockFile) fs::create_directories(AlbumFolder() / "shared_img.png");
    Show();
    Tap("PhotoButton");
    StepSeconds(0.3);
    EXPECT_FALSE(panel().saveNoticeText->gameObject().activeInHierarchy());
    Tap("SaveButton");
    ASSERT_TRUE(panel().saveNoticeText->gameObject().activeInHierarchy());
    EXPECT_EQ(panel().saveNoticeText->text, c.notice);
    // A new photo starts without the last one's notice.
    panel().previrwUIHolder->SetActive(true);
    panel().finalUIHolder->SetActive(false);
    Tap("PhotoButton");
    StepSeconds(0.3);
    EXPECT_FALSE(panel().saveNoticeText->gameObject().activeInHierarchy());
    TearDown();
    SetUp();
  }
}

// Without a photo (headless) a save says on screen that nothing was kept.
TEST_F(EndScreenTest, SavingWithoutAPhotoIsToldOnScreen) {
  LaunchWithAlbum();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  Tap("SaveButton");
  ASSERT_TRUE(panel().saveNoticeText->gameObject().activeInHierarchy());
  EXPECT_EQ(panel().saveNoticeText->text, "Could not save the photo");
}

// The window's way of saving: the photo is encoded and written off the main thread, so the
// press's frame never waits for the encoder; the notice comes on a later frame, once the
// whole file is on disk.
class EndScreenSaveInTheWindowTest : public EndScreenTest {
 protected:
  void TakePhoto() {
    LaunchWithAlbum();
    InstallCapture();
    panel().waitForSaves = false;
    Show();
    Tap("PhotoButton");
    StepSeconds(0.3);
  }
  bool NoticeShown() { return panel().saveNoticeText->gameObject().activeInHierarchy(); }
  // Frames until the save has been told (or dropped), for at most a few seconds of the
  // writer's real time.
  void StepUntilTold() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (panel().saving() && std::chrono::steady_clock::now() < giveUp) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The file holds every pixel of the photo.
  void ExpectWholePhoto(const fs::path& file, const Texture& photo) {
    DecodedImage image = DecodeImageFile(file);
    ASSERT_TRUE(image.texture) << image.error;
    ASSERT_EQ(image.texture->width, photo.width);
    ASSERT_EQ(image.texture->height, photo.height);
    EXPECT_TRUE(image.texture->pixels == photo.pixels);
  }
};

TEST_F(EndScreenSaveInTheWindowTest, TheNoticeComesOnALaterFrameWithTheWholePhotoOnDisk) {
  TakePhoto();
  const Texture photo = *panel().t;
  Tap("SaveButton");
  EXPECT_FALSE(NoticeShown());  // the press's frame wrote nothing
  EXPECT_TRUE(panel().saving());
  Tap("SaveButton");  // again while it is written: the same write, no second file
  StepUntilTold();
  ASSERT_FALSE(panel().saving());
  ASSERT_TRUE(NoticeShown());
  EXPECT_EQ(panel().saveNoticeText->text, "Photo saved");
  ExpectWholePhoto(AlbumFolder() / "shared_img.png", photo);
  EXPECT_EQ(std::distance(fs::directory_iterator(AlbumFolder()), fs::directory_iterator()), 1);
}

TEST_F(EndScreenSaveInTheWindowTest, AFailedWriteIsToldOnALaterFrame) {
  TakePhoto();
  fs::create_directories(AlbumFolder() / "shared_img.png");  // a folder takes the photo's name
  Tap("SaveButton");
  EXPECT_FALSE(NoticeShown());
  StepUntilTold();
  ASSERT_TRUE(NoticeShown());
  EXPECT_EQ(panel().saveNoticeText->text, "Could not save the photo");
  EXPECT_FALSE(engine().log().ErrorLines().empty());
}

// A save still being written when its screen goes: the file is finished whole, and the
// notice for a photo or a level the player has left is never shown.
TEST_F(EndScreenSaveInTheWindowTest, ASaveStillBeingWrittenWhenItsScreenGoesIsDropped) {
  enum class Goes { panelClosed, sceneReloaded, newPhotoTaken, gameClosed };
  const std::pair<const char*, Goes> cases[] = {{"the panel closed", Goes::panelClosed},
                                                {"the scene reloaded", Goes::sceneReloaded},
                                                {"a new photo taken", Goes::newPhotoTaken},
                                                {"the game closed", Goes::gameClosed}};
  for (const auto& [what, goes] : cases) {
    SCOPED_TRACE(what);
    TakePhoto();
    const Texture photo = *panel().t;
    Tap("SaveButton");
    ASSERT_TRUE(panel().saving());
    const fs::path file = AlbumFolder() / "shared_img.png";
    switch (goes) {
      case Goes::panelClosed:
        panel().CloseEndScreen();
        EXPECT_FALSE(panel().saving());
        break;
      case Goes::sceneReloaded:
        engine().LoadScene(1);
        break;
      case Goes::newPhotoTaken:
        panel().previrwUIHolder->SetActive(true);
        panel().finalUIHolder->SetActive(false);
        Tap("PhotoButton");
        break;
      case Goes::gameClosed:
        ScreenCapture::Remove(engine());
        album.reset();
        session.reset();  // the writer finishes before the game's end
        ExpectWholePhoto(file, photo);
        TearDown();
        SetUp();
        continue;
    }
    StepUntilTold();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StepSeconds(0.5);
    EXPECT_FALSE(panel().saveNoticeText->gameObject().activeSelf());
    ExpectWholePhoto(file, photo);
    TearDown();
    SetUp();
  }
}

// Two presses before the first photo is in: one photo, and the camera gets its own view
// back (a second photo under way would take the first one's zoom for the camera's own).
TEST_F(EndScreenTest, PhotoPressedTwiceTakesOnePhotoAndGivesTheCameraItsViewBack) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  const float fov = Camera::Main(engine())->fieldOfView;
  ASSERT_NE(fov, panel().fovFirstCapture);
  Tap("PhotoButton");
  Tap("PhotoButton");  // the framing UI is still up
  StepSeconds(0.5);
  EXPECT_EQ(captures, 1);
  EXPECT_FLOAT_EQ(Camera::Main(engine())->fieldOfView, fov);
  EXPECT_TRUE(ui().gameObject().activeSelf());
}

// Two presses of share in one frame: one share, one payment, the preview back in its place.
TEST_F(EndScreenTest, ShareCalledTwiceInAFrameSharesOnceAndPutsThePreviewBack) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  const Vector2 previewPosition = panel().preiviewHolder->anchoredPosition;
  const int coins = game().currentCoinAmount;
  panel().OnShareScreenButton();
  panel().OnShareScreenButton();
  Step(3);
  EXPECT_EQ(ShareSheet::Of(engine())->Requests().size(), 1u);
  EXPECT_EQ(game().currentCoinAmount, coins + 100);
  EXPECT_EQ(panel().preiviewHolder->anchoredPosition, previewPosition);
  EXPECT_FLOAT_EQ(panel().preiviewHolder->transform().localScale().x, 1.0f);
}

// The window's capture: the frame comes back a few frames after it is asked for.
class EndScreenLateCaptureTest : public EndScreenTest {
 protected:
  void TearDown() override {
    grab.reset();
    EndScreenTest::TearDown();
  }
  void HoldCaptures() {
    grab = std::make_unique<testing::HeldCapture>(engine(), [this] {
      Texture out(engine().app().screenWidth(), engine().app().screenHeight());
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.At(x, y) = ScreenPixel(x, y);
      return out;
    });
  }
  // Frames until the capture's worker has made it and the routine has used it.
  void StepUntil(const std::function<bool()>& done) {
    for (int frame = 0; frame < 600 && !done(); ++frame) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::unique_ptr<testing::HeldCapture> grab;
};

TEST_F(EndScreenLateCaptureTest, ThePhotoWaitsForItsFrameWithTheFramingAsThePhotoShowsIt) {
  LaunchWithAlbum();
  HoldCaptures();
  Show();
  const float fov = Camera::Main(engine())->fieldOfView;
  Tap("PhotoButton");
  Step(6);
  ASSERT_EQ(grab->asked, 1);
  EXPECT_FALSE(panel().t);
  EXPECT_FALSE(ui().gameObject().activeSelf()) << "the game's UI stays off until the frame is in";
  EXPECT_TRUE(panel().previrwUIHolder->activeSelf());

  grab->Deliver();
  StepUntil([&] { return panel().finalUIHolder->activeSelf(); });
  ASSERT_TRUE(panel().t);
  EXPECT_EQ(panel().previewImage->sprite->texture, panel().t);
  EXPECT_TRUE(fs::exists(dir / "cache" / "shared_img.png"));
  EXPECT_TRUE(ui().gameObject().activeSelf());
  EXPECT_FLOAT_EQ(Camera::Main(engine())->fieldOfView, fov);
  EXPECT_EQ(grab->asked, 1);
}

// The panel closed while the photo's frame is on its way: the photo ends with it. The late
// frame is dropped (no photo, no file), what the photo hid comes back, and the next opening
// takes a photo as ever.
TEST_F(EndScreenLateCaptureTest, APhotoPendingWhenThePanelClosesEndsWithIt) {
  LaunchWithAlbum();
  HoldCaptures();
  Show();
  const float fov = Camera::Main(engine())->fieldOfView;
  Tap("PhotoButton");
  Step(2);
  ASSERT_EQ(grab->asked, 1);
  panel().gameObject().SetActive(false);
  Step();
  grab->Deliver();
  StepUntil([] { return false; });  // long enough for a late photo to land, were it kept
  EXPECT_FALSE(panel().t);
  EXPECT_FALSE(fs::exists(dir / "cache" / "shared_img.png"));
  EXPECT_TRUE(ui().gameObject().activeSelf());
  EXPECT_TRUE(panel().screenRect->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(Camera::Main(engine())->fieldOfView, fov);

  Show();
  Tap("PhotoButton");
  Step(2);
  EXPECT_EQ(grab->asked, 2);
  grab->Deliver();
  StepUntil([&] { return panel().t != nullptr; });
  EXPECT_TRUE(panel().t);
}

// The end screen survives the reload, closed: a share pending then is dropped, the press's
// coins stay paid, and nothing is handed to the sheet.
TEST_F(EndScreenLateCaptureTest, ASharePendingAcrossTheSceneReloadIsDropped) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  HoldCaptures();
  const int coins = game().currentCoinAmount;
  Tap("EndShareButton");
  Step();
  ASSERT_EQ(grab->asked, 1);
  engine().LoadScene(1);
  Step(2);
  grab->Deliver();
  StepUntil([] { return false; });
  EXPECT_TRUE(ShareSheet::Of(engine())->Requests().empty());
  EXPECT_FALSE(fs::exists(dir / "cache" / "shared img.png"));
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), coins + 100);
}

// The level goes on to its next step while the capture's frame is on its way: the capture
// belongs to its button, not to the step, so the share goes out once and the game's UI and
// the necklace's spin come back.
TEST_F(EndScreenLateCaptureTest, ACaptureUtilSharePendingAcrossAStepChangeStillGoesOutOnce) {
  LaunchWithAlbum();
  HoldCaptures();
  auto* util = engine().CreateObject("CaptureUtil")->AddComponent<ScreenCaptureUtil>();
  Rotate* spin = LevelManager::instance->selectingNeacklesHolder->GetRotateScript();
  Tap("StartButton");
  StepSeconds(1);
  Tap("FrameButton1");
  StepSeconds(1);
  util->CaptureScreen();
  util->CaptureScreen();  // a second press before the first is in does nothing
  Step(2);
  ASSERT_EQ(grab->asked, 1);
  const GameSteps before = LevelManager::instance->currentStep;
  LevelManager::instance->OnNextButtonPressed();
  Step();
  ASSERT_NE(LevelManager::instance->currentStep, before);
  EXPECT_FALSE(spin->enabled());
  grab->Deliver();
  StepUntil([&] { return !ShareSheet::Of(engine())->Requests().empty(); });
  Step(2);
  EXPECT_EQ(ShareSheet::Of(engine())->Requests().size(), 1u);
  EXPECT_TRUE(ui().gameObject().activeSelf());
  EXPECT_TRUE(spin->enabled());
}

// A frame that never comes (a driver that cannot read back) must not leave the panel half
// hidden: after a while the share goes on without it.
TEST_F(EndScreenLateCaptureTest, AShareWhoseFrameNeverComesGivesThePanelBack) {
  LaunchWithAlbum();
  InstallCapture();
  Show();
  Tap("PhotoButton");
  StepSeconds(0.3);
  HoldCaptures();
  Tap("EndShareButton");
  StepSeconds(ScreenCapture::kWaitSeconds + 0.2);
  EXPECT_TRUE(ShareSheet::Of(engine())->Requests().empty());
  EXPECT_TRUE(panel().buttonsHolder->activeSelf());
  EXPECT_TRUE(panel().shareButtonHolder->activeSelf());
  EXPECT_TRUE(engine().log().Contains("Share: the screen capture did not come"));
}

// The photo in a real window: the frame's area of what was drawn, in pixels.
class EndScreenWindowTest : public testing::GameWindowTest {};

INSTANTIATE_TEST_SUITE_P(Contexts, EndScreenWindowTest, ::testing::Values(testing::GlFlavour::core),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(EndScreenWindowTest, PhotoIsTheFramesAreaOfTheDrawnScreen) {
  StepTo(3);
  Tap("StartButton");
  StepFor(2);
  UIManager::instance->startGameHolder->SetActive(false);
  UIManager::instance->ShowEndScreenShare();
  StepFor(0.5);
  const Rect frame = ScreenRectOf("PhotoFrame");
  Tap("PhotoButton");
  PictureAt(session->engine().time().time + 0.5, "end_screen_preview");
  ScreenShareEndPanel* panel = ScreenShareEndPanel::ins.get();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->t);
  // The window is half the reference size, so is the frame in pixels.
  EXPECT_EQ(panel->t->width, static_cast<int>(frame.size.x));
  EXPECT_EQ(panel->t->height, static_cast<int>(frame.size.y));
  EXPECT_GT(DistinctColours(*panel->t), 3u);  // the workbench, not a blank
  EXPECT_TRUE(session->engine().Find("EndFinalUI"));

  // The share's picture is the whole view as drawn, opaque.
  Tap("EndShareButton");
  StepFor(0.5);
  const ShareSheet* sheet = ShareSheet::Of(session->engine());
  ASSERT_EQ(sheet->Requests().size(), 1u);
  const DecodedImage shared = DecodeImageFile(sheet->Requests()[0].file);
  ASSERT_TRUE(shared.texture) << shared.error;
  EXPECT_EQ(shared.texture->width, app->window().view().width);
  EXPECT_EQ(shared.texture->height, app->window().view().height);
  EXPECT_GT(DistinctColours(*shared.texture), 3u);
  EXPECT_TRUE(std::all_of(shared.texture->pixels.begin(), shared.texture->pixels.end(),
                          [](Color32 p) { return p.a == 255; }));
}

}  // namespace
}  // namespace lb
