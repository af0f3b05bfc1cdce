// The photo step: the centred even square crop, real PNG and JPEG files of many sizes and
// shapes through the gallery and the camera, the broken files a player can pick, the busy
// refusals, cancels, the permission line, the editor-only operations and the panel's
// first-time hint; then the whole road in the game scene, from the pick-image panel to
// the photo frame.

#include "steps/photo_step.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/game_manager.h"
#include "core/store_keys.h"
#include "platform/analytics.h"
#include "effects/ui_animations.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/native_gallery.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"
#include "steps/neacleas_holder.h"
#include "steps/step_controllers.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using testing::FreshTempFolder;

// Every pixel tells where it came from: x in red (and blue's bit 0), y in green (and
// blue's bit 1), for pictures up to 512 x 512.
Color32 Where(int x, int y) {
  return {static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255),
          static_cast<std::uint8_t>(((x >> 8) & 1) | (((y >> 8) & 1) << 1)), 255};
}

Texture Located(int w, int h) {
  Texture t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.At(x, y) = Where(x, y);
  return t;
}

// A smooth picture that survives JPEG: left half red, right half blue.
Texture Halves(int w, int h) {
  Texture t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.At(x, y) = x < w / 2 ? Color32{230, 20, 20, 255} : Color32{20, 20, 230, 255};
  return t;
}

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const fs::path& file, const Texture& texture) { WriteBytes(file, EncodePng(texture)); }

void WriteJpeg(const fs::path& file, const Texture& texture) {
  std::vector<std::uint8_t> rgb;  // rows top-down, as files hold them
  for (int y = texture.height - 1; y >= 0; --y)
    for (int x = 0; x < texture.width; ++x) {
      const Color32 c = texture.At(x, y);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  ASSERT_NE(stbi_write_jpg(file.string().c_str(), texture.width, texture.height, 3, rgb.data(), 95), 0);
}

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG's chunk checksum, so an edited header still reads as well formed.
std::uint32_t Crc32(const std::uint8_t* data, size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

int CountLines(const Log& log, const std::string& text) {
  const auto lines = log.DebugLines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// --- the square crop ------------------------------------------------------------------

TEST(SquareCropTest, TakesTheCentredEvenSquareAndLeavesTheSourceAlone) {
  struct Case {
    int w, h;
    int side, x0, y0;
  };
  const Case cases[] = {
      {512, 384, 384, 64, 0},  // wide: 64 pixels in from the left edge
      {384, 512, 384, 0, 64},  // tall
      {301, 200, 200, 50, 0},  // odd spare pixels: integer division
      {200, 301, 200, 0, 50},
      {255, 255, 254, 0, 0},   // square of odd side: rounded down, no offset
      {7, 3, 2, 2, 0},         // odd shorter side rounded down
      {64, 64, 64, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const Texture source = Located(c.w, c.h);
    const Texture before = source;
    TextureRef square = SquareCrop(source);
    ASSERT_TRUE(square);
    ASSERT_EQ(square->width, c.side);
    ASSERT_EQ(square->height, c.side);
    bool same = true;
    for (int y = 0; y < c.side && same; ++y)
      for (int x = 0; x < c.side && same; ++x) same = square->At(x, y) == Where(x + c.x0, y + c.y0);
    EXPECT_TRUE(same);
    EXPECT_EQ(source.pixels, before.pixels);
  }
  for (const auto& [w, h] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{0, 0}})
    EXPECT_EQ(SquareCrop(Texture(w, h))->width, 0) << w << " x " << h;
}

// --- the picker on a small engine ------------------------------------------------------

class PhotoPickerTest : public ::testing::Test {
 protected:
  PhotoPickerTest() : engine(Options()) {
    gallery.Attach(engine);
    retriever = engine.CreateObject("PhotoPicker")->AddComponent<GalleryPhotoRetriver>();
    engine.Step(kDt);
  }
  ~PhotoPickerTest() override { fs::remove_all(dir); }
  static EngineOptions Options() {
    EngineOptions options;
    options.echoLog = false;
    return options;
  }
  static constexpr float kDt = 1.0f / 60.0f;

  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine.Step(kDt);
      gallery.Update();
    }
  }
  // The player picks this file in the gallery.
  void PickFromGallery(const fs::path& file) {
    retriever->CallPickImage(PhotoCaptureType::gallery);
    ASSERT_TRUE(gallery.AnswerPick(file));
    Frame(2);  // the path, then the picture decoded off the main thread
  }
  Log& log() { return engine.log(); }

  fs::path dir = FreshTempFolder("photo");
  Engine engine;
  NativeGallery gallery;
  GalleryPhotoRetriver* retriever = nullptr;
};

TEST_F(PhotoPickerTest, RealPicturesLoadAtALargestSideOf512) {
  struct Case {
    const char* name;
    int w, h;
    int loadedW, loadedH;
  };
  const Case cases[] = {
      {"wide.png", 512, 384, 512, 384},     {"tall.jpg", 384, 512, 384, 512},
      {"big.png", 1024, 768, 512, 384},     {"big.jpg", 1600, 1200, 512, 384},
      {"panorama.jpg", 2048, 512, 512, 128}, {"portrait.png", 300, 1200, 128, 512},
      {"small.jpg", 64, 48, 64, 48},         {"odd.png", 333, 77, 333, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    const Texture picture = Halves(c.w, c.h);
    if (file.extension() == ".png")
      WritePng(file, picture);
    else
      WriteJpeg(file, picture);
    log().Clear();
    PickFromGallery(file);
    EXPECT_TRUE(log().Contains("Image path: " + file.string()));
    EXPECT_FALSE(log().Contains("Couldn't load texture from " + file.string()));
    ASSERT_TRUE(retriever->texture);
    EXPECT_EQ(retriever->texture->width, c.loadedW);
    EXPECT_EQ(retriever->texture->height, c.loadedH);
    EXPECT_EQ(retriever->ReturnTexture(), retriever->texture);
    // Left stays red and right blue, whatever the format did on the way.
    const Color32 left = retriever->texture->At(c.loadedW / 8, c.loadedH / 2);
    const Color32 right = retriever->texture->At(c.loadedW - 1 - c.loadedW / 8, c.loadedH / 2);
    EXPECT_GT(left.r, 180);
    EXPECT_LT(left.b, 70);
    EXPECT_GT(right.b, 180);
    EXPECT_LT(right.r, 70);
  }
}

TEST_F(PhotoPickerTest, BrokenFilesAreLoggedAndKeepTheLastPicture) {
  const fs::path good = dir / "good.png";
  WritePng(good, Halves(40, 30));
  std::vector<std::uint8_t> png = ReadAll(good);
  WriteJpeg(dir / "whole.jpg", Halves(64, 64));
  std::vector<std::uint8_t> jpeg = ReadAll(dir / "whole.jpg");

  WriteBytes(dir / "cut.png", {png.begin(), png.begin() + static_cast<long>(png.size() / 2)});
  WriteBytes(dir / "cut.jpg", {jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3)});
  std::vector<std::uint8_t> noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 131 + 7);
  WriteBytes(dir / "noise.png", noise);
  std::vector<std::uint8_t> badJpeg = jpeg;
  for (size_t i = badJpeg.size() / 4; i < badJpeg.size() - 2; i += 3) badJpeg[i] = 0xFF;  // markers everywhere
  WriteBytes(dir / "corrupt.jpg", badJpeg);
  WriteBytes(dir / "empty.png", {});
  std::ofstream(dir / "letter.jpg") << "Dear customer, this is not a picture.";
  // A PNG whose header claims 8000 x 6000 (48 megapixels): refused before decoding.
  std::vector<std::uint8_t> huge = png;
  const std::uint8_t size[8] = {0, 0, 0x1F, 0x40, 0, 0, 0x17, 0x70};
  std::copy(size, size + 8, huge.begin() + 16);
  const std::uint32_t crc = Crc32(huge.data() + 12, 17);  // chunk type and header data
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  WriteBytes(dir / "huge.png", huge);
  WritePng(dir / "thin.png", Halves(1, 40));  // decodes, but has no square to show

  PickFromGallery(good);
  const TextureRef kept = retriever->texture;
  ASSERT_TRUE(kept);
  for (const char* name :
       {"cut.png", "cut.jpg", "noise.png", "corrupt.jpg", "empty.png", "letter.jpg", "huge.png", "thin.png", "gone.png"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir / name;
    log().Clear();
    PickFromGallery(file);
    EXPECT_TRUE(log().Contains("Image path: " + file.string()));
    EXPECT_TRUE(log().Contains("Couldn't load texture from " + file.string()));
    EXPECT_EQ(retriever->texture, kept);
    EXPECT_FALSE(gallery.IsMediaPickerBusy());
  }
}

TEST_F(PhotoPickerTest, ASecondTapWhileAPickerIsOpenIsRefused) {
  struct Case {
    PhotoCaptureType type;
    const char* busyLine;
  };
  for (const Case& c : {Case{PhotoCaptureType::gallery, "Media is busy"}, Case{PhotoCaptureType::camera, "Camera is busy"}}) {
    SCOPED_TRACE(c.busyLine);
    log().Clear();
    const int before = gallery.requestCount();
    retriever->CallPickImage(c.type);
    retriever->CallPickImage(c.type);
    EXPECT_EQ(CountLines(log(), c.busyLine), 1);
    EXPECT_EQ(CountLines(log(), "Permission result: granted"), 1);
    EXPECT_EQ(gallery.requestCount(), before + 1);
    // The first request goes on and is the one answered.
    const fs::path file = dir / "answer.png";
    WritePng(file, Halves(20, 10));
    if (c.type == PhotoCaptureType::gallery)
      gallery.AnswerPick(file);
    else
      gallery.AnswerPicture(file);
    Frame(2);  // the path, then the picture
    EXPECT_EQ(CountLines(log(), "Image path: " + file.string()), 1);
    EXPECT_EQ(retriever->texture->width, 20);
    retriever->texture.reset();
  }
  // Each side is busy on its own: the camera is free while the gallery is open.
  log().Clear();
  retriever->CallPickImage(PhotoCaptureType::gallery);
  retriever->CallPickImage(PhotoCaptureType::camera);
  EXPECT_FALSE(log().Contains("Media is busy"));
  EXPECT_FALSE(log().Contains("Camera is busy"));
  EXPECT_TRUE(gallery.PendingPicture().has_value());
  EXPECT_EQ(gallery.PendingPicture()->maxSize, 512);
  EXPECT_TRUE(gallery.PendingPicture()->saveAsJpeg);
  EXPECT_EQ(gallery.PendingPick()->mimeType, "image/*");
  EXPECT_EQ(gallery.PendingPick()->title, "");
}

TEST_F(PhotoPickerTest, CancelAndDeniedPermissionChangeNothing) {
  retriever->CallPickImage(PhotoCaptureType::gallery);
  gallery.CancelPick();
  Frame();
  EXPECT_TRUE(log().Contains("Image path: "));
  EXPECT_FALSE(retriever->texture);

  log().Clear();
  gallery.SetPermission(NativePermission::denied);
  retriever->CallPickImage(PhotoCaptureType::camera);
  EXPECT_TRUE(log().Contains("Permission result: denied"));
  Frame();
  EXPECT_TRUE(log().Contains("Image path: "));
  EXPECT_FALSE(retriever->texture);
}

TEST_F(PhotoPickerTest, TheSizeAskedForIsTheOneAtTheTimeOfTheTap) {
  const fs::path file = dir / "big.png";
  WritePng(file, Halves(800, 400));
  retriever->CallPickImage(PhotoCaptureType::gallery);
  retriever->defaultSize = 100;  // changed while the picker is open
  gallery.AnswerPick(file);
  Frame(2);  // the path, then the picture
  ASSERT_TRUE(retriever->texture);
  EXPECT_EQ(retriever->texture->width, 512);
  EXPECT_EQ(retriever->texture->height, 256);
}

TEST_F(PhotoPickerTest, AnAnswerAfterThePickerIsGoneIsDropped) {
  const fs::path file = dir / "late.png";
  WritePng(file, Halves(8, 8));
  retriever->CallPickImage(PhotoCaptureType::gallery);
  engine.Destroy(&retriever->gameObject());
  Frame();
  gallery.AnswerPick(file);
  log().Clear();
  Frame();
  EXPECT_FALSE(log().Contains("Image path: " + file.string()));
  EXPECT_FALSE(gallery.IsMediaPickerBusy());
}

TEST_F(PhotoPickerTest, VideoAndMixedPicksLogWhatCameBack) {
  const fs::path video = dir / "clip.mp4";
  WriteBytes(video, {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'm', 'p', '4', '2'});
  const fs::path image = dir / "photo.png";
  WritePng(image, Halves(4, 4));
  const fs::path other = dir / "notes.txt";
  std::ofstream(other) << "shopping list";

  retriever->PickVideo();
  EXPECT_EQ(gallery.PendingPick()->title, "Select a video");
  EXPECT_EQ(gallery.PendingPick()->mimeType, "video/*");
  EXPECT_TRUE(log().Contains("Permission result: granted"));
  gallery.AnswerPick(video);
  Frame();
  EXPECT_TRUE(log().Contains("Video path: " + video.string()));
  EXPECT_EQ(engine.app().PlayedVideos(), std::vector<std::string>{"file://" + video.string()});
  retriever->PickVideo();
  gallery.CancelPick();
  Frame();
  EXPECT_TRUE(log().Contains("Video path: "));
  EXPECT_EQ(engine.app().PlayedVideos().size(), 1u);

  struct Case {
    fs::path file;
    const char* line;
  };
  for (const Case& c : {Case{video, "Picked video"}, Case{image, "Picked image"}, Case{other, "Probably picked something else"}}) {
    log().Clear();
    retriever->PickImageOrVideo();
    EXPECT_EQ(gallery.PendingPick()->title, "Select an image or video");
    gallery.AnswerPick(c.file);
    Frame();
    EXPECT_TRUE(log().Contains("Media path: " + c.file.string()));
    EXPECT_TRUE(log().Contains(c.line)) << c.line;
  }
}

TEST(PhotoPickerMixedTest, NoMixedMediaPickerMeansNoRequest) {
  EngineOptions options;
  options.echoLog = false;
  Engine engine(std::move(options));
  NativeGalleryOptions galleryOptions;
  galleryOptions.mixedMediaAvailable = false;
  NativeGallery gallery(galleryOptions);
  gallery.Attach(engine);
  auto* retriever = engine.CreateObject("PhotoPicker")->AddComponent<GalleryPhotoRetriver>();
  retriever->PickImageOrVideo();
  EXPECT_EQ(gallery.requestCount(), 0);
  EXPECT_FALSE(engine.log().Contains("Permission result: granted"));
}

TEST_F(PhotoPickerTest, TheQuadShowsThePictureInFrontOfTheCameraForFiveSeconds) {
  GameObject* cameraObject = engine.CreateObject("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<Camera>();
  cameraObject->transform().SetPosition(Vector3(1, 2, -3));
  cameraObject->transform().SetEulerAngles(Vector3(0, 90, 0));
  const fs::path file = dir / "wide.png";
  WritePng(file, Halves(400, 100));
  PickFromGallery(file);
  const TextureRef shown = retriever->texture;

  retriever->MakeQuadWithTexture();
  GameObject* quad = engine.Find("Quad");
  ASSERT_NE(quad, nullptr);
  const Vector3 expected = Vector3(1, 2, -3) + cameraObject->transform().forward() * 2.5f;
  EXPECT_LT(glm::length(quad->transform().position() - expected), 1e-4f);
  EXPECT_LT(glm::length(quad->transform().forward() - cameraObject->transform().forward()), 1e-4f);
  EXPECT_NEAR(quad->transform().localScale().y, 0.25f, 1e-6f);
  EXPECT_NEAR(quad->transform().localScale().x, 1.0f, 1e-6f);
  auto* renderer = quad->GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->material.mainTexture, shown);
  ASSERT_TRUE(renderer->mesh);
  EXPECT_EQ(renderer->mesh->TriangleCount(), 2u);

  Frame(static_cast<int>(4.9f / kDt));
  EXPECT_NE(engine.Find("Quad"), nullptr);
  EXPECT_EQ(retriever->texture, shown);
  Frame(static_cast<int>(0.3f / kDt));
  EXPECT_EQ(engine.Find("Quad"), nullptr);
  EXPECT_FALSE(retriever->texture);
}

// --- the panel's first-time hint -------------------------------------------------------

TEST(AddPhotoImageTest, TheHandShowsTheFirstTimeEverAndThePulseEveryTimeAfter) {
  struct Case {
    int stored;  // -1: never written
    bool handEnabled, pulseEnabled;
  };
  for (const Case& c : {Case{-1, true, false}, Case{0, true, false}, Case{1, false, true}, Case{7, false, true}}) {
    SCOPED_TRACE(c.stored);
    EngineOptions options;
    options.echoLog = false;
    Engine engine(std::move(options));
    if (c.stored >= 0) engine.store().SetInt("FirstImagetime", c.stored);
    engine.store().Save();
    GameObject* panel = engine.CreateObject("PickImagePanel");
    panel->SetActive(false);
    AddPhotoImage* hint = nullptr;
    Image* hand = nullptr;
    UIPulsingEffect* pulse = nullptr;
    {
      Engine::BuildScope build(engine);
      hand = engine.CreateObject("Hand", &panel->transform())->AddComponent<Image>();
      pulse = engine.CreateObject("Button", &panel->transform())->AddComponent<UIPulsingEffect>();
      hint = panel->AddComponent<AddPhotoImage>();
      hint->handImage = hand;
      hint->uIPulsingEffect = pulse;
    }
    engine.Step(1 / 60.f);
    EXPECT_TRUE(hand->enabled());  // nothing happens before the panel first shows
    EXPECT_TRUE(pulse->enabled());
    panel->SetActive(true);
    EXPECT_EQ(hand->enabled(), c.handEnabled);
    EXPECT_EQ(pulse->enabled(), c.pulseEnabled);
    EXPECT_EQ(engine.store().GetInt("FirstImagetime", 0), c.stored > 0 ? c.stored : 1);
    EXPECT_EQ(engine.store().PendingChanges(), 0u);  // written and saved
  }
}

// --- the whole road in the game scene ---------------------------------------------------

class PhotoStepInGameTest : public testing::GameFixture {
 protected:
  LevelManager& level() { return *LevelManager::instance; }
  UIManager& ui() { return *UIManager::instance; }

  // Launches, attaches a headless gallery and plays a photo-frame pendant to the panel.
  void PlayToPickImagePanel() {
    Launch();
    gallery.Attach(engine());
    level().StartPlaying();
    Frame(2);
    testing::PutFrameInPlace(*session, layout::kPhotoFrameId);
    for (int i = 0; i < 6; ++i) level().OnNextButtonPressed();
    ASSERT_EQ(level().currentStep, GameSteps::neaclesHolder);
    ASSERT_TRUE(ui().pickImagePanel->activeSelf());
    ASSERT_TRUE(level().photoFrame);
    ASSERT_TRUE(level().galleryPhotoRetriver);
  }
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Step();
      gallery.Update();
    }
  }
  void ExpectStillWaiting() {
    EXPECT_TRUE(ui().pickImagePanel->activeSelf());
    EXPECT_FALSE(level().imageSelected);
    EXPECT_EQ(level().currentStep, GameSteps::neaclesHolder);
    EXPECT_FALSE(level().photoFrame->Photo());
    EXPECT_FALSE(level().photoFrame->photoSelected);
    EXPECT_TRUE(level().photoFrame->plusIcon->activeSelf());
    EXPECT_LT(ui().completedPercent, 0);
  }

  NativeGallery gallery;
};

TEST_F(PhotoStepInGameTest, AWidePictureFromEitherSourceFillsTheFrameWithItsCentredSquare) {
  for (PhotoCaptureType source : {PhotoCaptureType::gallery, PhotoCaptureType::camera}) {
    SCOPED_TRACE(static_cast<int>(source));
    PlayToPickImagePanel();
    const fs::path file = dir / "wide.png";
    WritePng(file, Located(512, 384));
    level().galleryPhotoRetriver->CallPickImage(source);
    Frame(3);  // the picker stays open for a while: nothing changes meanwhile
    ExpectStillWaiting();
    if (source == PhotoCaptureType::gallery)
      gallery.AnswerPick(file);
    else
      gallery.AnswerPicture(file);
    Frame(2);  // the path, then the picture

    const TextureRef photo = level().photoFrame->Photo();
    ASSERT_TRUE(photo);
    ASSERT_EQ(photo->width, 384);
    ASSERT_EQ(photo->height, 384);
    EXPECT_EQ(photo->At(0, 0), Where(64, 0));
    EXPECT_EQ(photo->At(383, 383), Where(447, 383));
    EXPECT_EQ(level().galleryPhotoRetriver->texture->width, 512);  // kept before the crop
    EXPECT_TRUE(level().photoFrame->photoSelected);
    EXPECT_FALSE(level().photoFrame->plusIcon->activeSelf());
    EXPECT_TRUE(level().imageSelected);
    EXPECT_FALSE(ui().pickImagePanel->activeSelf());
    EXPECT_GE(ui().completedPercent, 35);  // the finale ran
    session.reset();
  }
}

TEST_F(PhotoStepInGameTest, CancelsAndUnreadableFilesLeaveThePanelOpenUntilAGoodPicture) {
  PlayToPickImagePanel();
  GalleryPhotoRetriver& picker = *level().galleryPhotoRetriver;

  picker.CallPickImage(PhotoCaptureType::gallery);
  gallery.CancelPick();
  Frame();
  EXPECT_TRUE(engine().log().Contains("Image path: "));
  ExpectStillWaiting();

  const fs::path broken = dir / "broken.jpg";
  std::ofstream(broken) << "\xFF\xD8\xFF\xE0 not really";
  picker.CallPickImage(PhotoCaptureType::gallery);
  gallery.AnswerPick(broken);
  Frame(2);  // the path, then the failed decode
  EXPECT_TRUE(engine().log().Contains("Couldn't load texture from " + broken.string()));
  ExpectStillWaiting();

  picker.CallPickImage(PhotoCaptureType::camera);
  gallery.CancelPicture();
  Frame();
  ExpectStillWaiting();

  const fs::path good = dir / "tall.jpg";
  WriteJpeg(good, Halves(300, 700));
  picker.CallPickImage(PhotoCaptureType::gallery);
  gallery.AnswerPick(good);
  Frame(2);  // the path, then the picture
  ASSERT_TRUE(level().photoFrame->Photo());
  // 300 x 700 loads at 219 x 512 (rounded as the scaler rounds); the square's side is even.
  const int loadedW = picker.texture->width;
  EXPECT_EQ(picker.texture->height, 512);
  EXPECT_EQ(level().photoFrame->Photo()->width, loadedW / 2 * 2);
  EXPECT_FALSE(ui().pickImagePanel->activeSelf());
}


// --- the level ends once ----------------------------------------------------------------

// Whatever the pickers bring back late, the finale, the rating, the mission events and the
// level advance happen once; a picture answered after the photo step is over is dropped.
struct LatePicture {
  const char* name;
  std::vector<std::string> presses;  // buttons of the pick-image panel, in order
  std::vector<std::string> answers;  // then the pickers answer: "gallery" or "camera"
  bool skipAfter;                    // and then the skip (its panel is gone by then)
  bool photoShown;                   // whether the frame ends with the first answered picture
  bool dropped;                      // whether a picture came too late
};

void PrintTo(const LatePicture& c, std::ostream* out) { *out << c.name; }

class LevelEndsOnceTest : public testing::GameFixture, public ::testing::WithParamInterface<LatePicture> {
 protected:
  LevelManager& level() { return *LevelManager::instance; }
  UIManager& ui() { return *UIManager::instance; }

  // Starts the level as the player does and takes a photo-frame pendant to the panel.
  void PlayToPickImagePanel() {
    Launch();
    Step(30);  // past the reference picture's intro
    Tap("StartButton");
    StepSeconds(0.8);
    testing::PutFrameInPlace(*session, layout::kPhotoFrameId);
    for (int i = 0; i < 6; ++i) level().OnNextButtonPressed();
    ASSERT_TRUE(ui().pickImagePanel->activeSelf());
    StepSeconds(0.6);  // the camera's slide to the photo frame
  }
  int Sent(AnalyticsEvent event) {
    const auto& events = engine().app().analytics().Events();
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [event](const Analytics::Sent& sent) { return sent.event == event; }));
  }
  int FinalLines() {
    const auto lines = engine().log().DebugLines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Final "); }));
  }
};

TEST_P(LevelEndsOnceTest, FinaleRatingEventsAndLevelAdvanceHappenOnce) {
  PlayToPickImagePanel();
  const fs::path file = dir / "late.png";
  WritePng(file, Located(64, 48));
  for (const std::string& press : GetParam().presses) Tap(press);
  NativeGallery& gallery = session->gallery();
  for (const std::string& answer : GetParam().answers) {
    if (answer == "gallery")
      ASSERT_TRUE(gallery.AnswerPick(file));
    else
      ASSERT_TRUE(gallery.AnswerPicture(file));
    Step(2);
  }
  if (GetParam().skipAfter) ui().OnSkipAddingImagePressed();
  StepSeconds(1);

  EXPECT_EQ(FinalLines(), 1);
  EXPECT_EQ(Sent(AnalyticsEvent::missionComplete), 1);
  EXPECT_EQ(Sent(AnalyticsEvent::levelUp), 1);
  EXPECT_EQ(StoredInt(std::string(store_keys::kLevel), -1), 2);
  EXPECT_EQ(engine().store().GetInt(std::string(store_keys::kMission), 0), 2);
  EXPECT_EQ(GameManager::instance->currentLevel, 2);
  EXPECT_EQ(level().imageSelected, GetParam().photoShown);
  EXPECT_EQ(level().photoFrame->photoSelected, GetParam().photoShown);
  EXPECT_EQ(level().photoFrame->gameObject().activeSelf(), GetParam().photoShown);
  EXPECT_EQ(engine().log().Contains("Picture arrived after the photo step: dropped"), GetParam().dropped);

  // The win panel shows once, with the one rating, after the hung necklace was seen.
  StepSeconds(1.6);
  EXPECT_TRUE(ui().winPanel->gameObject().activeSelf());
  EXPECT_EQ(ui().winPanel->earnedValue, static_cast<int>(ui().completedPercent));
}

INSTANTIATE_TEST_SUITE_P(
    LateAnswers, LevelEndsOnceTest,
    ::testing::Values(
        LatePicture{"gallery_then_skip", {"GalleryButton", "SkipPhotoButton"}, {"gallery"}, false, false, true},
        LatePicture{"camera_then_skip", {"CameraButton", "SkipPhotoButton"}, {"camera"}, false, false, true},
        LatePicture{"gallery_and_camera", {"GalleryButton", "CameraButton"}, {"gallery", "camera"}, false, true, true},
        LatePicture{"camera_and_gallery", {"CameraButton", "GalleryButton"}, {"camera", "gallery"}, false, true, true},
        LatePicture{"gallery_then_a_late_skip", {"GalleryButton"}, {"gallery"}, true, true, false}),
    [](const ::testing::TestParamInfo<LatePicture>& info) { return std::string(info.param.name); });

// --- the panel's first-time hint in the game scene ----------------------------------------

TEST_F(LevelEndsOnceTest, ThePanelsHintPointsTheFirstTimeEverAndPulsesAfterAReopen) {
  struct Visit {
    bool hand, pulse;
  };
  for (const Visit& visit : {Visit{true, false}, Visit{false, true}, Visit{false, true}}) {
    SCOPED_TRACE(visit.hand ? "first time" : "later time");
    PlayToPickImagePanel();
    auto* hint = ui().pickImagePanel->GetComponent<AddPhotoImage>();
    ASSERT_NE(hint, nullptr) << "the pick-image panel carries its hint";
    ASSERT_TRUE(hint->handImage);
    ASSERT_TRUE(hint->uIPulsingEffect);
    EXPECT_EQ(hint->handImage->enabled(), visit.hand);
    EXPECT_EQ(hint->uIPulsingEffect->enabled(), visit.pulse);
    // The pulse beats; with the hand the button stands still.
    bool grew = false;
    for (int frame = 0; frame < 90; ++frame) {
      Step();
      grew = grew || hint->uIPulsingEffect->transform().localScale().x > 1.01f;
    }
    EXPECT_EQ(grew, visit.pulse);
    EXPECT_EQ(StoredInt(std::string(store_keys::kFirstImageTime), -1), 1);  // on disk, for the next run
    session.reset();  // the next run opens the store afresh
  }
}

}  // namespace
}  // namespace lb
