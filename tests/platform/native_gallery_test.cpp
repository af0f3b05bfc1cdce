// The gallery picker and camera: answers reach the callback only on a later frame and
// only once, busy flags guard each side, refused and denied requests still hear back,
// the desktop's folder picks open the in-game picker and end with the gallery, picked
// files load on a worker while frames go on (bad ones with the error line, a requester
// gone or the gallery shut down stop the decode), and the pictures folder follows the XDG
// rules without the test ever reading the real home folder.

#include "platform/native_gallery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/held_decoder.h"
#include "platform/engine.h"
#include "platform/gallery_picker.h"
#include "platform/game_object.h"
#include "platform/image.h"

namespace lb {
namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  fs::path dir = fs::temp_directory_path() /
                 ("lustrabee-gallery-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

void WritePng(const fs::path& file, int w, int h) {
  const std::vector<std::uint8_t> png = EncodePng(Texture(w, h, Color32{200, 120, 40, 255}));
  WriteFile(file, std::string(png.begin(), png.end()));
}

class NativeGalleryTest : public ::testing::Test {
 protected:
  NativeGalleryTest() : engine(Options()) {}
  static EngineOptions Options() {
    EngineOptions options;
    options.echoLog = false;
    return options;
  }

  void Attach(NativeGalleryOptions options = {}) {
    gallery = std::make_unique<NativeGallery>(std::move(options));
    gallery->Attach(engine);
  }
  void Frame() {
    engine.Step(1 / 60.f);
    gallery->Update();
  }
  // A callback that records every answer it receives.
  NativeMediaCallback Recorder(std::vector<std::string>& answers) {
    return [&answers](const std::string& path) { answers.push_back(path); };
  }
  NativeImageCallback Loaded(std::vector<DecodedImage>& loaded) {
    return [&loaded](DecodedImage picture) { loaded.push_back(std::move(picture)); };
  }

  Engine engine;
  std::unique_ptr<NativeGallery> gallery;
};

TEST_F(NativeGalleryTest, AnAnswerArrivesOnALaterFrameExactlyOnce) {
  Attach();
  std::vector<std::string> answers;
  EXPECT_EQ(gallery->GetImageFromGallery(Recorder(answers), "", "image/*"), NativePermission::granted);
  ASSERT_TRUE(gallery->PendingPick().has_value());
  EXPECT_EQ(gallery->PendingPick()->mimeType, "image/*");
  EXPECT_TRUE(gallery->IsMediaPickerBusy());
  EXPECT_FALSE(gallery->IsCameraBusy());

  // Answered within the frame that asked: still not delivered by that frame's update.
  EXPECT_TRUE(gallery->AnswerPick("/pictures/a.png"));
  EXPECT_FALSE(gallery->AnswerPick("/pictures/b.png"));  // only one answer per request
  gallery->Update();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(gallery->IsMediaPickerBusy());

  Frame();
  EXPECT_EQ(answers, std::vector<std::string>{"/pictures/a.png"});
  EXPECT_FALSE(gallery->IsMediaPickerBusy());
  EXPECT_FALSE(gallery->PendingPick().has_value());
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(NativeGalleryTest, AnUnansweredPickWaitsAndACancelGivesAnEmptyPath) {
  Attach();
  std::vector<std::string> answers;
  gallery->GetImageFromGallery(Recorder(answers), "", "image/*");
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(gallery->CancelPick());
  Frame();
  EXPECT_EQ(answers, std::vector<std::string>{""});
}

TEST_F(NativeGalleryTest, ASecondRequestWhileBusyIsRefusedAndTheFirstGoesOn) {
  Attach();
  std::vector<std::string> first, second, picture;
  gallery->GetImageFromGallery(Recorder(first), "", "image/*");
  gallery->GetVideoFromGallery(Recorder(second), "Select a video", "video/*");
  // The camera is its own side: not busy because the picker is.
  gallery->TakePicture(Recorder(picture), 512);
  ASSERT_TRUE(gallery->PendingPicture().has_value());
  EXPECT_EQ(gallery->PendingPicture()->maxSize, 512);
  EXPECT_EQ(gallery->PendingPick()->kind, NativeRequestKind::image);  // the first one is still the open one

  Frame();
  EXPECT_EQ(second, std::vector<std::string>{""});
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(gallery->AnswerPicture("/camera/shot.jpg"));
  EXPECT_TRUE(gallery->AnswerPick("/pictures/a.png"));
  Frame();
  EXPECT_EQ(first, std::vector<std::string>{"/pictures/a.png"});
  EXPECT_EQ(picture, std::vector<std::string>{"/camera/shot.jpg"});
  EXPECT_EQ(gallery->requestCount(), 3);
}

TEST_F(NativeGalleryTest, ADeniedRequestOpensNothingButIsAnsweredEmpty) {
  Attach();
  gallery->SetPermission(NativePermission::denied);
  std::vector<std::string> answers;
  EXPECT_EQ(gallery->GetImageFromGallery(Recorder(answers), "", "image/*"), NativePermission::denied);
  EXPECT_FALSE(gallery->IsMediaPickerBusy());
  EXPECT_FALSE(gallery->AnswerPick("/pictures/a.png"));
  gallery->Update();
  EXPECT_TRUE(answers.empty());  // not on the asking frame
  Frame();
  EXPECT_EQ(answers, std::vector<std::string>{""});
}

TEST_F(NativeGalleryTest, ARequestMadeFromACallbackWaitsForALaterFrame) {
  Attach();
  std::vector<std::string> answers;
  NativeMediaCallback again = [&](const std::string& path) {
    answers.push_back(path);
    gallery->GetImageFromGallery(Recorder(answers), "", "image/*");
    gallery->AnswerPick("/pictures/second.png");
  };
  gallery->GetImageFromGallery(again, "", "image/*");
  gallery->AnswerPick("/pictures/first.png");
  Frame();
  EXPECT_EQ(answers, std::vector<std::string>{"/pictures/first.png"});
  EXPECT_TRUE(gallery->IsMediaPickerBusy());
  Frame();
  EXPECT_EQ(answers, (std::vector<std::string>{"/pictures/first.png", "/pictures/second.png"}));
}

TEST_F(NativeGalleryTest, TheDesktopShowsItsPickerForPicturesAndHasNoCamera) {
  const fs::path dir = FreshFolder("desktop");
  WriteFile(dir / "b.jpg", "x");
  WriteFile(dir / "a.png", "x");
  WriteFile(dir / "notes.txt", "x");
  NativeGalleryOptions options;
  options.cameraAvailable = false;
  options.pictureFolder = dir;
  Attach(options);
  EXPECT_FALSE(gallery->DeviceHasCamera());

  // Image and mixed-media picks open the panel on the folder and wait for the player; the
  // script's answer (or cancel) still closes it.
  struct Case {
    NativeRequestKind kind;
    fs::path answer;
  };
  for (const Case& c : {Case{NativeRequestKind::image, dir / "b.jpg"}, Case{NativeRequestKind::mixedMedia, {}}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::vector<std::string> answers;
    if (c.kind == NativeRequestKind::image)
      gallery->GetImageFromGallery(Recorder(answers), "", "image/*");
    else
      gallery->GetMixedMediaFromGallery(Recorder(answers), "Select an image or video");
    GameObject* panel = engine.Find("GalleryPicker");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetComponent<GalleryPicker>(), nullptr);
    EXPECT_EQ(panel->GetComponent<GalleryPicker>()->pictures(), (std::vector<fs::path>{dir / "a.png", dir / "b.jpg"}));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(gallery->IsMediaPickerBusy());
    EXPECT_TRUE(gallery->AnswerPick(c.answer));
    Frame();
    EXPECT_EQ(answers, std::vector<std::string>{c.answer.string()});
    EXPECT_EQ(engine.Find("GalleryPicker"), nullptr);
  }

  // The folder has no videos and the desktop no camera: both are answered with nothing,
  // without a panel.
  std::vector<std::string> video, picture;
  gallery->GetVideoFromGallery(Recorder(video), "Select a video", "video/*");
  gallery->TakePicture(Recorder(picture), 512);
  EXPECT_EQ(engine.Find("GalleryPicker"), nullptr);
  EXPECT_TRUE(gallery->IsCameraBusy());
  Frame();
  EXPECT_EQ(video, std::vector<std::string>{""});
  EXPECT_EQ(picture, std::vector<std::string>{""});
  EXPECT_FALSE(gallery->IsCameraBusy());
  fs::remove_all(dir);
}

TEST_F(NativeGalleryTest, TheOpenPanelGoesWithTheGallery) {
  const fs::path dir = FreshFolder("gone");
  WriteFile(dir / "a.png", "x");
  NativeGalleryOptions options;
  options.pictureFolder = dir;
  struct Case {
    const char* what;
    bool destroy;  // else detach
  };
  for (const Case& c : {Case{"detached", false}, Case{"destroyed", true}}) {
    SCOPED_TRACE(c.what);
    Attach(options);
    std::vector<std::string> answers;
    gallery->GetImageFromGallery(Recorder(answers), "", "image/*");
    Frame();
    ASSERT_NE(engine.Find("GalleryPicker"), nullptr);
    if (c.destroy) {
      gallery.reset();
      engine.Step(1 / 60.f);  // the panel's end finds no gallery to call
      EXPECT_TRUE(answers.empty());
    } else {
      gallery->Detach();
      Frame();
      // Nothing is left to answer it with: the pick is a cancel.
      EXPECT_EQ(answers, std::vector<std::string>{""});
      EXPECT_FALSE(gallery->IsMediaPickerBusy());
    }
    EXPECT_EQ(engine.Find("GalleryPicker"), nullptr);
  }
  fs::remove_all(dir);
}

// --- loading a picked file ---------------------------------------------------------------

// The decode runs on the worker, held there by the test: the frames go on meanwhile and
// the picture arrives on a frame after the one that asked. Headless, that is the first
// frame after the decode may finish; the window just goes on until it has.
TEST_F(NativeGalleryTest, APictureDecodesOnTheWorkerWhileFramesGoOn) {
  const fs::path dir = FreshFolder("load");
  const fs::path file = dir / "wide.png";
  WritePng(file, 400, 200);
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    testing::HeldDecoder held;
    NativeGalleryOptions options;
    options.decoder = held.decoder();
    Attach(options);
    EXPECT_TRUE(gallery->waitsForLoads());  // headless unless told
    gallery->SetWaitForLoads(!window);
    GameObject* requester = engine.CreateObject("PhotoPicker");
    std::vector<DecodedImage> loaded;

    gallery->LoadImageAtPath(*requester, file.string(), 100, kDecodeMaxPixels, Loaded(loaded));
    ASSERT_TRUE(held.WaitUntilStarted(1));  // under way, and held there
    gallery->Update();  // the asking frame's update returns though the decode is not done
    EXPECT_TRUE(loaded.empty());
    if (window) {
      for (int i = 0; i < 5; ++i) Frame();  // frames go on
      EXPECT_TRUE(loaded.empty());
      EXPECT_EQ(gallery->loadsPending(), 1u);
    }

    held.Release();
    gallery->SetWaitForLoads(true);  // so this frame is sure to hand it over
    Frame();
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_TRUE(loaded[0].texture) << loaded[0].detail;
    EXPECT_EQ(loaded[0].texture->width, 100);
    EXPECT_EQ(loaded[0].texture->height, 50);
    EXPECT_FALSE(held.ranOnTestThread());
    EXPECT_EQ(gallery->loadsPending(), 0u);
    Frame();
    EXPECT_EQ(loaded.size(), 1u);
  }
  fs::remove_all(dir);
}

TEST_F(NativeGalleryTest, AFileThatDoesNotLoadGivesTheErrorLineOnTheNextFrame) {
  const fs::path dir = FreshFolder("bad");
  WriteFile(dir / "letter.jpg", "Dear customer, this is not a picture.");
  WriteFile(dir / "cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  WritePng(dir / "big.png", 200, 200);
  struct Case {
    const char* name;
    std::int64_t maxPixels;
    const char* detailHas;
  };
  const Case cases[] = {
      {"letter.jpg", kDecodeMaxPixels, "neither PNG nor JPEG"},
      {"cut.jpg", kDecodeMaxPixels, "JPEG"},
      {"big.png", 39'999, "200 x 200 pixels is over the limit"},
      {"missing.png", kDecodeMaxPixels, ""},
  };
  Attach();
  GameObject* requester = engine.CreateObject("PhotoPicker");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    std::vector<DecodedImage> loaded;
    gallery->LoadImageAtPath(*requester, path, 512, c.maxPixels, Loaded(loaded));
    Frame();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(loaded[0].texture);
    EXPECT_EQ(loaded[0].error, "Couldn't load texture from " + path);
    EXPECT_NE(loaded[0].detail.find(c.detailHas), std::string::npos) << loaded[0].detail;
  }
  fs::remove_all(dir);
}

// The scene that asked is gone (its picker destroyed): the decode under way is stopped,
// the queued one never begins, no callback runs, and another requester's load goes on.
TEST_F(NativeGalleryTest, ALoadWhoseRequesterIsGoneIsStoppedAndNeverHeard) {
  const fs::path dir = FreshFolder("gone");
  WritePng(dir / "a.png", 64, 64);
  testing::HeldDecoder held;
  NativeGalleryOptions options;
  options.decoder = held.decoder();
  Attach(options);
  gallery->SetWaitForLoads(false);
  GameObject* leaving = engine.CreateObject("OldScenePicker");
  GameObject* staying = engine.CreateObject("NewScenePicker");
  std::vector<DecodedImage> late, kept;
  const std::string file = (dir / "a.png").string();
  gallery->LoadImageAtPath(*leaving, file, 32, kDecodeMaxPixels, Loaded(late));
  gallery->LoadImageAtPath(*leaving, file, 32, kDecodeMaxPixels, Loaded(late));
  gallery->LoadImageAtPath(*staying, file, 32, kDecodeMaxPixels, Loaded(kept));
  ASSERT_TRUE(held.WaitUntilStarted(1));

  engine.Destroy(leaving);
  Frame();
  ASSERT_TRUE(held.WaitUntilStarted(2));  // the worker moved on to the one still wanted
  EXPECT_EQ(held.stopped(), 1);  // which it did only once the first had stopped
  EXPECT_EQ(gallery->loadsPending(), 1u);

  held.Release();
  gallery->SetWaitForLoads(true);
  Frame();
  EXPECT_TRUE(late.empty());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].texture);
  EXPECT_EQ(held.started(), 2);  // the second of the leaving picker's never began
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(late.empty());
  fs::remove_all(dir);
}

// Quitting while a photo decodes: the gallery's end stops the decode and waits for its
// thread; nothing is answered afterwards and nothing is left running.
TEST_F(NativeGalleryTest, ShuttingDownWithADecodeUnderWayStopsItCleanly) {
  const fs::path dir = FreshFolder("quit");
  WritePng(dir / "a.png", 64, 64);
  testing::HeldDecoder held;
  NativeGalleryOptions options;
  options.decoder = held.decoder();
  Attach(options);
  GameObject* requester = engine.CreateObject("PhotoPicker");
  std::vector<DecodedImage> loaded;
  for (int i = 0; i < 3; ++i)
    gallery->LoadImageAtPath(*requester, (dir / "a.png").string(), 32, kDecodeMaxPixels, Loaded(loaded));
  ASSERT_TRUE(held.WaitUntilStarted(1));
  gallery.reset();  // returns only once the worker has ended
  EXPECT_EQ(held.started(), 1);
  EXPECT_EQ(held.stopped(), 1);
  EXPECT_TRUE(loaded.empty());
  engine.Step(1 / 60.f);
  fs::remove_all(dir);
}

TEST_F(NativeGalleryTest, EachEngineReachesTheGalleryAttachedToIt) {
  EXPECT_EQ(NativeGallery::Of(engine), nullptr);
  Attach();
  EXPECT_EQ(NativeGallery::Of(engine), gallery.get());
  NativeGallery replacement;
  replacement.Attach(engine);
  EXPECT_EQ(NativeGallery::Of(engine), &replacement);
  Engine other(Options());
  EXPECT_EQ(NativeGallery::Of(other), nullptr);
  replacement.Detach();
  EXPECT_EQ(NativeGallery::Of(engine), nullptr);
  {
    NativeGallery scoped;
    scoped.Attach(other);
  }
  EXPECT_EQ(NativeGallery::Of(other), nullptr);
}

TEST(UnattachedGalleryTest, CountsEachUpdateAsAFrameAndWaitsForAnAnswerEvenWithAFolder) {
  // Without an engine there is no scene for the desktop's panel: a folder pick waits for
  // its answer as a headless one does.
  NativeGalleryOptions withFolder;
  withFolder.pictureFolder = fs::temp_directory_path();
  for (const NativeGalleryOptions& options : {NativeGalleryOptions{}, withFolder}) {
    NativeGallery gallery(options);
    std::vector<std::string> answers;
    gallery.GetImageFromGallery([&answers](const std::string& path) { answers.push_back(path); }, "", "image/*");
    gallery.Update();
    EXPECT_TRUE(answers.empty());
    gallery.AnswerPick("/pictures/a.png");
    gallery.Update();
    EXPECT_EQ(answers, std::vector<std::string>{"/pictures/a.png"});
  }
}

TEST(GalleryPicturesTest, ListsImageFilesOfTheFolderSortedByName) {
  const fs::path dir = FreshFolder("list");
  for (const char* name : {"c.JPEG", "a.png", "B.Jpg", "zz.gif", "notes.txt", "noext", "d.png.bak"})
    WriteFile(dir / name, "x");
  fs::create_directories(dir / "album.png");  // a folder, whatever its name
  WriteFile(dir / "album.png" / "inner.png", "x");

  std::vector<std::string> names;
  for (const fs::path& file : ListGalleryPictures(dir)) names.push_back(file.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"B.Jpg", "a.png", "c.JPEG"}));
  EXPECT_TRUE(ListGalleryPictures(dir / "missing").empty());
  fs::remove_all(dir);
}

TEST(GalleryPicturesTest, ThePicturesFolderFollowsTheXdgRules) {
  const fs::path home = FreshFolder("home");
  const fs::path config = FreshFolder("config");
  WriteFile(home / ".config" / "user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  WriteFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/photos\"\n");
  const fs::path bare = FreshFolder("bare");  // a home without user-dirs.dirs

  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"user-dirs.dirs with $HOME", {{"HOME", home.string()}}, home / "Bilder"},
      {"an absolute variable wins", {{"HOME", home.string()}, {"XDG_PICTURES_DIR", "/data/pics"}}, "/data/pics"},
      {"a relative variable is ignored", {{"HOME", home.string()}, {"XDG_PICTURES_DIR", "pics"}}, home / "Bilder"},
      {"XDG_CONFIG_HOME", {{"HOME", home.string()}, {"XDG_CONFIG_HOME", config.string()}}, "/srv/photos"},
      {"relative XDG_CONFIG_HOME ignored", {{"HOME", home.string()}, {"XDG_CONFIG_HOME", "cfg"}}, home / "Bilder"},
      {"no user-dirs.dirs", {{"HOME", bare.string()}}, bare / "Pictures"},
      {"nothing known", {}, fs::path()},
  };
  for (const Case& c : cases) {
    const auto lookup = [&c](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(PicturesFolder(lookup), c.expected) << c.what;
  }
  for (const fs::path& dir : {home, config, bare}) fs::remove_all(dir);
}

TEST(GalleryPicturesTest, MediaTypeComesFromTheBytesBeforeTheName) {
  const fs::path dir = FreshFolder("media");
  struct Case {
    const char* name;
    std::string bytes;
    NativeMediaType expected;
  };
  const std::vector<Case> cases = {
      {"photo.dat", std::string("\x89PNG\r\n\x1a\n", 8), NativeMediaType::image},
      {"clip.png", std::string("\0\0\0\x18" "ftypmp42", 12), NativeMediaType::video},  // bytes win over the name
      {"shot.bin", std::string("\xFF\xD8\xFF\xE0", 4), NativeMediaType::image},
      {"movie.mkv", std::string("\x1A\x45\xDF\xA3", 4), NativeMediaType::video},
      {"song.xyz", "ID3\x04", NativeMediaType::audio},
      {"empty.mp4", "", NativeMediaType::video},  // nothing to read: the name decides
      {"empty.JPG", "", NativeMediaType::image},
      {"notes.txt", "hello", NativeMediaType::unknown},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, c.bytes);
    EXPECT_EQ(MediaTypeOfFile(dir / c.name), c.expected) << c.name;
  }
  EXPECT_EQ(MediaTypeOfFile(dir / "missing.bin"), NativeMediaType::unknown);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lb
