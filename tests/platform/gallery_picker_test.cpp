// The desktop's in-game photo picker, driven by touches through the event system as a
// player would: a pick shows a tile per picture in name order over everything else,
// thumbnails fill in one a frame at a small size (a broken file keeps a plain tile) and
// decode on the gallery's worker while the panel goes on taking taps, a tap answers on
// the gallery's next update and closes the panel, Cancel and a scene reload answer with
// nothing, an empty folder says so, a huge folder shows only its first tiles; then the
// whole road in the game, from the pick-image panel to the photo frame, with the photo
// decoded while the game goes on.

#include "platform/gallery_picker.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "common/held_decoder.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/native_gallery.h"
#include "platform/ui.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"
#include "steps/frame_step.h"
#include "steps/neacleas_holder.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using testing::FreshTempFolder;

constexpr float kDt = 1.0f / 60.0f;

Texture Plain(int w, int h, Color32 colour) { return Texture(w, h, colour); }

void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

void WritePng(const fs::path& file, const Texture& texture) {
  const std::vector<std::uint8_t> bytes = EncodePng(texture);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteJpeg(const fs::path& file, const Texture& texture) {
  std::vector<std::uint8_t> rgb;  // rows top-down, as files hold them
  for (int y = texture.height - 1; y >= 0; --y)
    for (int x = 0; x < texture.width; ++x) {
      const Color32 c = texture.At(x, y);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  ASSERT_NE(stbi_write_jpg(file.string().c_str(), texture.width, texture.height, 3, rgb.data(), 90), 0);
}

// A scene with an event system and a button under everything, its clicks counted, so a
// press that leaks through the panel shows.
class GalleryPickerTest : public ::testing::Test {
 protected:
  GalleryPickerTest() : engine(EngineOptions{.echoLog = false}) {
    engine.app().SetScreenSize(540, 960);
    engine.RegisterScene(0, "Workshop", [this](Engine& e) {
      e.CreateObject("EventSystem")->AddComponent<EventSystem>();
      GameObject* canvas = e.CreateObject("SceneCanvas");
      canvas->AddComponent<Canvas>();
      canvas->AddComponent<RectTransform>()->Stretch();
      GameObject* under = e.CreateObject("UnderButton", &canvas->transform());
      under->AddComponent<RectTransform>()->Stretch();
      under->AddComponent<Image>();
      under->AddComponent<Button>()->AddListener([this] { ++underClicks; });
    });
    engine.LoadScene(0);
    dir = FreshTempFolder("picker");
  }
  ~GalleryPickerTest() override {
    gallery.reset();
    fs::remove_all(dir);
  }

  // Four pictures in name order (one of them broken) and a file the gallery ignores.
  void WriteFolder() {
    WritePng(dir / "a_wide.png", Plain(400, 200, {200, 40, 40, 255}));
    WriteJpeg(dir / "b_tall.jpg", Plain(120, 300, {40, 40, 200, 255}));
    WriteBytes(dir / "c_broken.png", "\x89PNG\r\n\x1a\n but nothing after");
    WritePng(dir / "d_small.png", Plain(20, 30, {40, 200, 40, 255}));
    WriteBytes(dir / "notes.txt", "not a picture");
  }

  void OpenGallery(const fs::path& folder, ImageLoader::Decoder decoder = {}) {
    NativeGalleryOptions options;
    options.cameraAvailable = false;
    options.pictureFolder = folder;
    options.decoder = std::move(decoder);
    gallery = std::make_unique<NativeGallery>(options);
    gallery->Attach(engine);
  }
  // Opens the gallery on the folder and asks for a picture, as the photo step does.
  void Pick(const fs::path& folder, ImageLoader::Decoder decoder = {}) {
    OpenGallery(folder, std::move(decoder));
    ASSERT_EQ(gallery->GetImageFromGallery([this](const std::string& path) { answers.push_back(path); }, "",
                                           "image/*"),
              NativePermission::granted);
  }

  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine.Step(kDt);
      gallery->Update();
    }
  }
  GalleryPicker* Panel() {
    GameObject* root = engine.Find("GalleryPicker");
    return root ? root->GetComponent<GalleryPicker>() : nullptr;
  }
  Vector2 CentreOf(const std::string& name) {
    GameObject* object = engine.Find(name);
    EXPECT_TRUE(object) << name;
    return object ? object->GetComponent<RectTransform>()->ScreenRect().center() : Vector2(-1.0f);
  }
  // A finger down and up at a screen point; the release frame's gallery update is left to
  // the caller.
  void TapWithoutUpdate(Vector2 at) {
    engine.input().PointerDown(at);
    Frame();
    engine.input().PointerUp(at);
    engine.Step(kDt);
  }
  void Tap(Vector2 at) {
    TapWithoutUpdate(at);
    gallery->Update();
  }

  Engine engine;
  std::unique_ptr<NativeGallery> gallery;
  fs::path dir;
  std::vector<std::string> answers;
  int underClicks = 0;
};

TEST_F(GalleryPickerTest, APickShowsATileForEachPictureInNameOrderOverEverything) {
  WriteFolder();
  Pick(dir);
  GalleryPicker* panel = Panel();
  ASSERT_NE(panel, nullptr);
  const std::vector<fs::path> expected = {dir / "a_wide.png", dir / "b_tall.jpg", dir / "c_broken.png",
                                          dir / "d_small.png"};
  EXPECT_EQ(panel->pictures(), expected);
  for (size_t i = 0; i < expected.size(); ++i) {
    GameObject* tile = engine.Find("GalleryItem" + std::to_string(i));
    ASSERT_NE(tile, nullptr) << i;
    EXPECT_TRUE(tile->GetComponent<Button>());
    EXPECT_TRUE(tile->GetComponent<Image>());
    EXPECT_TRUE(tile->GetComponent<RectTransform>());
  }
  EXPECT_EQ(engine.Find("GalleryItem4"), nullptr);
  EXPECT_NE(engine.Find("GalleryCancelButton"), nullptr);
  EXPECT_EQ(engine.Find("GalleryEmptyText"), nullptr);
  // The topmost canvas: every other one sorts below it.
  const Canvas* own = panel->gameObject().GetComponent<Canvas>();
  ASSERT_NE(own, nullptr);
  for (GameObject* root : engine.RootObjects()) {
    const Canvas* other = root->GetComponent<Canvas>();
    if (other && other != own) {
      EXPECT_LT(other->sortingOrder, own->sortingOrder) << root->name();
    }
  }

  // The picker waits for the player: no answer comes by itself.
  Frame(30);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(gallery->IsMediaPickerBusy());
  EXPECT_NE(Panel(), nullptr);
}

TEST_F(GalleryPickerTest, ThumbnailsFillInOneAFrameAtASmallSizeAndABrokenFileKeepsAPlainTile) {
  WriteFolder();
  Pick(dir);
  GalleryPicker* panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->thumbnailsDecoded(), 0u);  // the panel shows before any decoding
  for (size_t frame = 1; frame <= 4; ++frame) {
    Frame();
    EXPECT_EQ(panel->thumbnailsDecoded(), frame);
  }
  Frame();
  EXPECT_EQ(panel->thumbnailsDecoded(), 4u);

  struct Case {
    int item;
    int width, height;  // 0: no thumbnail
  };
  // Decoded no larger than the thumbnail side, then cut to their middle square, so every
  // tile is a filled square whatever the picture's shape.
  const Case cases[] = {
      {0, 80, 80},   // 160 x 80 at the largest side
      {1, 64, 64},   // 64 x 160
      {2, 0, 0},     // broken
      {3, 20, 20},   // 20 x 30, never scaled up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const Image* image = engine.Find("GalleryItem" + std::to_string(c.item))->GetComponent<Image>();
    if (c.width == 0) {
      EXPECT_FALSE(image->sprite);
      EXPECT_GT(image->color.a, 0.0f);  // still a visible tile to tap
      EXPECT_TRUE(image->raycastTarget);
      continue;
    }
    ASSERT_TRUE(image->sprite && image->sprite->texture);
    EXPECT_EQ(image->sprite->texture->width, c.width);
    EXPECT_EQ(image->sprite->texture->height, c.height);
  }
}

// In the window nothing waits for a thumbnail: the panel takes taps while they decode,
// and a pick drops those not yet shown, so the chosen photo's own load is next in line.
TEST_F(GalleryPickerTest, ThumbnailsDecodeOnTheWorkerAndAPickDropsThoseNotShown) {
  WriteFolder();
  testing::HeldDecoder held;
  Pick(dir, held.decoder());
  gallery->SetWaitForLoads(false);
  GalleryPicker* panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(held.WaitUntilStarted(1));  // the first thumbnail, held on the worker
  Frame(5);
  EXPECT_EQ(panel->thumbnailsDecoded(), 0u);
  EXPECT_FALSE(engine.Find("GalleryItem0")->GetComponent<Image>()->sprite);

  Tap(CentreOf("GalleryItem3"));
  EXPECT_EQ(answers, std::vector<std::string>{(dir / "d_small.png").string()});
  EXPECT_TRUE(held.WaitUntilStopped(1));  // the one under way
  held.Release();
  Frame(3);
  EXPECT_EQ(held.started(), 1);  // the three queued never began
  EXPECT_FALSE(held.ranOnTestThread());
  EXPECT_EQ(Panel(), nullptr);
}

TEST_F(GalleryPickerTest, ATapAnswersOnTheGallerysNextUpdateAndClosesThePanel) {
  WriteFolder();
  struct Case {
    const char* target;
    fs::path answer;
  };
  const Case cases[] = {
      {"GalleryItem1", dir / "b_tall.jpg"},
      {"GalleryItem2", dir / "c_broken.png"},  // the game reports it; the picker only hands it on
      {"GalleryCancelButton", fs::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    answers.clear();
    Pick(dir);
    Frame(6);  // every thumbnail decoded meanwhile
    TapWithoutUpdate(CentreOf(c.target));
    EXPECT_TRUE(answers.empty()) << "answers reach the callback from the gallery's update";
    EXPECT_EQ(Panel(), nullptr) << "closed at the end of the tap's frame";
    gallery->Update();
    EXPECT_EQ(answers, std::vector<std::string>{c.answer.string()});
    EXPECT_FALSE(gallery->IsMediaPickerBusy());
    Frame(3);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(underClicks, 0);
  }
}

TEST_F(GalleryPickerTest, ThePanelTakesEveryPressMeantForTheSceneUnderIt) {
  WriteFolder();
  Pick(dir);
  Frame();
  const Vector2 blankOfTheWindow(270, 300);  // below the one row of tiles, above Cancel
  const Vector2 backdropCorner(2, 2);        // outside the window
  for (Vector2 at : {blankOfTheWindow, backdropCorner}) {
    ASSERT_NE(EventSystem::current->RaycastTop(at), nullptr);
    EXPECT_NE(EventSystem::current->RaycastTop(at)->GetComponentInParent<GalleryPicker>(), nullptr);
    Tap(at);
  }
  EXPECT_EQ(underClicks, 0);
  EXPECT_TRUE(answers.empty());
  EXPECT_NE(Panel(), nullptr);

  Tap(CentreOf("GalleryCancelButton"));
  Tap(blankOfTheWindow);  // the same point reaches the scene once the panel is gone
  EXPECT_EQ(underClicks, 1);
}

TEST_F(GalleryPickerTest, AnEmptyOrMissingFolderSaysSoAndCancels) {
  for (const fs::path& folder : {dir, dir / "missing"}) {
    SCOPED_TRACE(folder.string());
    answers.clear();
    WriteBytes(dir / "notes.txt", "not a picture");
    Pick(folder);
    Frame();
    GameObject* message = engine.Find("GalleryEmptyText");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetComponent<Text>()->text, "No pictures in " + folder.string());
    EXPECT_EQ(engine.Find("GalleryItem0"), nullptr);
    Tap(CentreOf("GalleryCancelButton"));
    EXPECT_EQ(answers, std::vector<std::string>{""});
    EXPECT_EQ(Panel(), nullptr);
  }
}

// The back key leaves the picker as it leaves a phone's gallery: the pick is a cancel and
// the game does not hear the key. With the picker closed the key reaches the game again.
TEST_F(GalleryPickerTest, TheBackKeyCancelsTheOpenPickerAndTheGameNeverSeesIt) {
  WriteFolder();
  Pick(dir);
  Frame(2);
  engine.input().PressBack();
  Frame();
  EXPECT_FALSE(engine.input().BackPressed());
  EXPECT_EQ(answers, std::vector<std::string>{""});
  EXPECT_FALSE(gallery->IsMediaPickerBusy());
  Frame();
  EXPECT_EQ(Panel(), nullptr);

  engine.input().PressBack();
  Frame();
  EXPECT_TRUE(engine.input().BackPressed());
  EXPECT_EQ(answers.size(), 1u);

  gallery->Detach();  // a detached gallery no longer takes the key
  engine.input().PressBack();
  engine.Step(kDt);
  EXPECT_TRUE(engine.input().BackPressed());
}

TEST_F(GalleryPickerTest, ReloadingTheSceneUnderTheOpenPanelCancelsThePick) {
  WriteFolder();
  Pick(dir);
  Frame(2);
  engine.LoadScene(0);
  Frame();
  EXPECT_EQ(answers, std::vector<std::string>{""});
  EXPECT_FALSE(gallery->IsMediaPickerBusy());
  EXPECT_EQ(Panel(), nullptr);

  // The reloaded scene picks as before.
  answers.clear();
  gallery->GetImageFromGallery([this](const std::string& path) { answers.push_back(path); }, "", "image/*");
  Frame();
  Tap(CentreOf("GalleryItem0"));
  EXPECT_EQ(answers, std::vector<std::string>{(dir / "a_wide.png").string()});
}

TEST_F(GalleryPickerTest, AHugeFolderShowsItsFirstTilesInAGridThatScrolls) {
  constexpr int kFiles = kGalleryPickerMaxTiles + 5;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "photo%03d.png", i);
    WriteBytes(dir / name, "x");  // broken files decode at no cost
  }
  Pick(dir);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->pictures().size(), static_cast<size_t>(kGalleryPickerMaxTiles));
  const std::string last = "GalleryItem" + std::to_string(kGalleryPickerMaxTiles - 1);
  EXPECT_NE(engine.Find(last), nullptr);
  EXPECT_EQ(engine.Find("GalleryItem" + std::to_string(kGalleryPickerMaxTiles)), nullptr);
  const std::string title = engine.Find("GalleryTitle")->GetComponent<Text>()->text;
  EXPECT_NE(title.find("60 of 65"), std::string::npos) << title;

  // Phone shapes: square tiles, three to a row, filling the grid's width; the rows that show
  // lie inside the grid, apart from each other and from the Cancel button.
  for (auto [w, h] : {std::pair{540, 960}, std::pair{540, 1260}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    engine.app().SetScreenSize(w, h);
    const Rect grid = engine.Find("GalleryGrid")->GetComponent<RectTransform>()->ScreenRect();
    const Rect cancel = engine.Find("GalleryCancelButton")->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_TRUE(grid.min.x >= 0 && grid.min.y >= 0 && grid.max().x <= w && grid.max().y <= h);
    EXPECT_LE(cancel.max().y, grid.min.y);
    std::vector<Rect> shown;
    for (int i = 0; i < kGalleryPickerMaxTiles; ++i) {
      const Rect r = engine.Find("GalleryItem" + std::to_string(i))->GetComponent<RectTransform>()->ScreenRect();
      EXPECT_NEAR(r.size.x, r.size.y, 0.01f) << i;
      if (i < kGalleryPickerColumns) {
        EXPECT_GT(r.size.x * kGalleryPickerColumns, grid.size.x * 0.9f) << "the row fills the grid";
      }
      if (r.min.y >= grid.min.y && r.max().y <= grid.max().y) shown.push_back(r);
    }
    EXPECT_GE(shown.size(), static_cast<size_t>(2 * kGalleryPickerColumns)) << "at least two rows show";
    EXPECT_LT(shown.size(), static_cast<size_t>(kGalleryPickerMaxTiles)) << "the rest wait below, to scroll to";
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const Rect& r = shown[i];
        const Rect& o = shown[j];
        const bool apart = r.max().x <= o.min.x || o.max().x <= r.min.x || r.max().y <= o.min.y || o.max().y <= r.min.y;
        EXPECT_TRUE(apart) << i << " and " << j;
      }
  }
  engine.app().SetScreenSize(540, 960);
  Frame();

  // The last tile is below the grid's edge and takes no tap there; dragging the grid up
  // brings it into view, and then a tap picks it.
  const Rect grid = engine.Find("GalleryGrid")->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_LT(CentreOf(last).y, grid.min.y);
  const Vector2 from = grid.center() - Vector2(0, grid.size.y * 0.4f);
  engine.input().PointerDown(from);
  Frame();
  for (int i = 1; i <= 40; ++i) {
    engine.input().PointerMove(from + Vector2(0, 400.0f * static_cast<float>(i)));
    Frame();
  }
  engine.input().PointerUp(from + Vector2(0, 16000));
  Frame(2);
  EXPECT_TRUE(answers.empty()) << "a drag picks nothing";
  const Vector2 lastAt = CentreOf(last);
  EXPECT_GT(lastAt.y, grid.min.y);
  EXPECT_LT(lastAt.y, grid.max().y);
  Tap(lastAt);
  EXPECT_EQ(answers, std::vector<std::string>{(dir / "photo059.png").string()});
}

// --- the whole road in the game ---------------------------------------------------------

class GalleryPickerInGameTest : public testing::GameFixture {
 protected:
  // GameFixture::Launch with the desktop's gallery: no camera, pictures from a folder.
  void LaunchWithGallery(const fs::path& folder, ImageLoader::Decoder decoder = {}) {
    SeedStore({{"levelSaveId", 4}});  // a later day: every frame is open, no hints
    SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    options.gallery.cameraAvailable = false;
    options.gallery.pictureFolder = folder;
    options.gallery.decoder = std::move(decoder);
    session = std::make_unique<GameSession>(options);
    ASSERT_TRUE(session->ok()) << session->error();
    engine().app().SetDisplayRefreshRate(60);
    session->StartAtGameScene();
    Step();
  }
  void TapObject(const std::string& name) {
    const std::optional<Vector2> at = session->ScreenPointOf(name);
    ASSERT_TRUE(at) << "no " << name << " on screen";
    engine().input().PointerDown(*at);
    Step();
    engine().input().PointerUp(*at);
    Step();
  }
  LevelManager& level() { return *LevelManager::instance; }

  // The pictures folder: a photo and a broken file.
  fs::path WritePictures() {
    const fs::path pictures = dir / "pictures";
    fs::create_directories(pictures);
    WritePng(pictures / "holiday.png", Plain(300, 200, {250, 200, 60, 255}));
    WriteBytes(pictures / "zz_broken.jpg", "\xFF\xD8\xFF\xE0 not really");
    return pictures;
  }
  // Plays a photo-frame pendant to the pick-image panel.
  void PlayToThePickImagePanel() {
    TapObject("StartButton");
    StepSeconds(1.0);
    level().selectingFrame_Manager->OnNeaclesSelectButtonPressed(layout::kPhotoFrameId);
    StepSeconds(0.5);
    TapObject("NextButton");
    for (int i = 0; i < 5; ++i) level().OnNextButtonPressed();
    ASSERT_TRUE(UIManager::instance->pickImagePanel->activeSelf());
    StepSeconds(1.0);
  }
};

TEST_F(GalleryPickerInGameTest, APhotoTappedInThePanelGoesIntoThePhotoFrame) {
  const fs::path pictures = WritePictures();
  const fs::path photo = pictures / "holiday.png";
  LaunchWithGallery(pictures);

  TapObject("StartButton");
  StepSeconds(1.0);
  // The photo frame sits past the bar's right edge; scrolling the bar to it has tests of
  // its own, so it is chosen the way its button chooses it.
  level().selectingFrame_Manager->OnNeaclesSelectButtonPressed(layout::kPhotoFrameId);
  ASSERT_EQ(level().selectingFrame_Manager->selectedID, layout::kPhotoFrameId);
  StepSeconds(0.5);
  TapObject("NextButton");
  ASSERT_EQ(level().currentStep, GameSteps::puttingResin);
  // Pouring, colouring, decorating, glitter and the lamp have tests of their own.
  for (int i = 0; i < 5; ++i) level().OnNextButtonPressed();
  ASSERT_EQ(level().currentStep, GameSteps::neaclesHolder);
  ASSERT_TRUE(UIManager::instance->pickImagePanel->activeSelf());
  StepSeconds(1.0);

  TapObject("GalleryButton");
  ASSERT_NE(engine().Find("GalleryPicker"), nullptr);
  ASSERT_NE(engine().Find("GalleryItem1"), nullptr);  // the broken file has its tile too
  StepSeconds(0.5);
  EXPECT_FALSE(level().imageSelected);
  TapObject("GalleryItem0");
  Step();
  EXPECT_TRUE(engine().log().Contains("Image path: " + photo.string()));
  EXPECT_TRUE(level().imageSelected);
  ASSERT_TRUE(level().photoFrame);
  ASSERT_TRUE(level().photoFrame->Photo());
  EXPECT_EQ(level().photoFrame->Photo()->width, 200);  // the centred square of 300 x 200
  EXPECT_EQ(engine().Find("GalleryPicker"), nullptr);
  EXPECT_FALSE(UIManager::instance->pickImagePanel->activeSelf());
}

// In the window a big photo takes its time on the worker: the game goes on meanwhile,
// with the panel up and nothing in the frame, and the photo lands once decoded.
TEST_F(GalleryPickerInGameTest, TheGameGoesOnWhileThePickedPhotoDecodes) {
  const fs::path pictures = WritePictures();
  testing::HeldDecoder held;
  LaunchWithGallery(pictures, held.decoder());
  session->gallery().SetWaitForLoads(false);
  PlayToThePickImagePanel();

  TapObject("GalleryButton");
  ASSERT_TRUE(held.WaitUntilStarted(1));  // a thumbnail
  TapObject("GalleryItem0");
  ASSERT_TRUE(held.WaitUntilStarted(2));  // the photo itself
  EXPECT_TRUE(engine().log().Contains("Image path: " + (pictures / "holiday.png").string()));
  const int frameBefore = engine().time().frameCount;
  StepSeconds(0.5);
  EXPECT_GT(engine().time().frameCount, frameBefore);
  EXPECT_FALSE(level().imageSelected);
  EXPECT_TRUE(UIManager::instance->pickImagePanel->activeSelf());
  EXPECT_FALSE(level().photoFrame->Photo());

  held.Release();
  session->gallery().SetWaitForLoads(true);  // so the next frame is sure to bring it
  Step();
  EXPECT_TRUE(level().imageSelected);
  ASSERT_TRUE(level().photoFrame->Photo());
  EXPECT_EQ(level().photoFrame->Photo()->width, 200);
  EXPECT_FALSE(held.ranOnTestThread());
}

// Skip pressed while the picked photo decodes: the level finishes once, without it, and
// the photo arriving afterwards changes nothing.
TEST_F(GalleryPickerInGameTest, SkippingWhileThePickedPhotoDecodesFinishesTheLevelOnce) {
  const fs::path pictures = WritePictures();
  testing::HeldDecoder held;
  LaunchWithGallery(pictures, held.decoder());
  session->gallery().SetWaitForLoads(false);
  PlayToThePickImagePanel();
  const int levelBefore = engine().store().GetInt("levelSaveId", 1);

  TapObject("GalleryButton");
  ASSERT_TRUE(held.WaitUntilStarted(1));  // a thumbnail
  TapObject("GalleryItem0");
  ASSERT_TRUE(held.WaitUntilStarted(2));  // the photo itself
  TapObject("SkipPhotoButton");
  EXPECT_FALSE(UIManager::instance->pickImagePanel->activeSelf());

  held.Release();
  session->gallery().SetWaitForLoads(true);
  StepSeconds(1.0);
  EXPECT_EQ(session->gallery().loadsPending(), 0u);
  EXPECT_FALSE(level().imageSelected);
  EXPECT_FALSE(level().photoFrame->Photo());
  const auto lines = engine().log().DebugLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Final ", 0) == 0; }),
            1);
  EXPECT_EQ(engine().store().GetInt("levelSaveId", 1), levelBefore + 1);
}

// The level reloads while the picked photo decodes: the decode is dropped and the new
// level's frame stays empty.
TEST_F(GalleryPickerInGameTest, AReloadWhileThePickedPhotoDecodesLandsNothing) {
  const fs::path pictures = WritePictures();
  LaunchWithGallery(pictures);
  PlayToThePickImagePanel();
  TapObject("GalleryButton");
  StepSeconds(0.2);
  TapObject("GalleryItem0");
  ASSERT_EQ(session->gallery().loadsPending(), 1u);  // asked for, not yet handed over

  engine().LoadScene(kGameScene);
  Step();
  EXPECT_EQ(session->gallery().loadsPending(), 0u);
  StepSeconds(0.5);
  EXPECT_FALSE(level().imageSelected);
  EXPECT_FALSE(engine().log().Contains("Couldn't load texture from"));
}

}  // namespace
}  // namespace lb
