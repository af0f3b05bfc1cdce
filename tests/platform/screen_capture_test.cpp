/*
 * Runs ScreenCapture requests against made-up screens and checks what the PendingCapture reports
 * and what lands on disk. Frames come in two ways: a reader passed to Install fills its texture
 * during the request, while a HeldCapture counts the request and keeps the frame back until
 * Deliver. The tests use that gap to look at a capture still waiting, to drop it, or to remove the
 * capture first. Pixels coded by position show which part of the screen was cut.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/game_fixture.h"
#include "common/held_capture.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/share_sheet.h"

namespace lb {
namespace {

namespace fs = std::filesystem;
using testing::HeldCapture;

// Every pixel tells where it is; the alpha is the framebuffer's, not opaque.
Texture Screen(int width, int height) {
  // Coordinates are narrowed to a byte, so positions stay distinct only up to 256 pixels a side.
  Texture screen(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      screen.At(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 10};
  return screen;
}

// A capture answered on a later frame is over only once the worker has made it.
bool DoneSoon(PendingCapture& capture) {
  // Gives up after 500 waits of 10 ms, about five seconds, so a stuck worker fails the test
  // instead of hanging it.
  for (int i = 0; i < 500; ++i) {
    if (capture.Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ScreenCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.log().SetEcho(false);
    dir = testing::FreshTempFolder("capture");
  }
  void TearDown() override {
    // Must come before the folder is deleted: a worker may still be writing into it. Some tests
    // have already called Remove, so a second call has to be harmless.
    ScreenCapture::Remove(engine);
    fs::remove_all(dir);
  }

  Engine engine;
  fs::path dir;
};

TEST_F(ScreenCaptureTest, AFrameHandedOverLaterIsCutMadeOpaqueWrittenAndKept) {
  HeldCapture grab(engine, [] { return Screen(8, 6); });
  CaptureRequest request;
  request.area = {-2, 1, 5, 3};  // two columns off the screen's left edge
  request.file = dir / "photo.png";
  request.keepPicture = true;
  PendingCapture capture = ScreenCapture::Request(engine, request);
  EXPECT_EQ(grab.asked, 1);
  EXPECT_FALSE(capture.Done()) << "nothing before the frame comes";
  EXPECT_FALSE(fs::exists(request.file));

  grab.Deliver();
  ASSERT_TRUE(DoneSoon(capture));
  EXPECT_TRUE(capture.captured());
  EXPECT_TRUE(capture.written()) << capture.writeError();
  const Texture picture = capture.TakePicture();
  ASSERT_EQ(picture.width, 5);
  ASSERT_EQ(picture.height, 3);
  // Picture pixel (x, y) shows screen pixel (x - 2, y + 1): (1, 0) falls at column -1, (2, 0) is
  // screen (0, 1) and (4, 2) is screen (2, 3). Only pixels taken from the screen have their alpha
  // raised from 10 to 255.
  EXPECT_EQ(picture.At(1, 0), (Color32{0, 0, 0, 0})) << "off the screen reads clear";
  EXPECT_EQ(picture.At(2, 0), (Color32{0, 1, 7, 255}));
  EXPECT_EQ(picture.At(4, 2), (Color32{2, 3, 7, 255}));
  EXPECT_TRUE(capture.TakePicture().pixels.empty()) << "handed over once";
  const DecodedImage written = DecodeImageFile(request.file);
  ASSERT_TRUE(written.texture) << written.error;
  EXPECT_TRUE(written.texture->pixels == picture.pixels);
}

TEST_F(ScreenCaptureTest, AReaderAnswersOnTheFrameItIsAsked) {
  ScreenCapture::Install(engine, [](Texture& out) { out = Screen(4, 4); });
  CaptureRequest request;
  request.file = dir / "shared img.png";
  PendingCapture capture = ScreenCapture::Request(engine, request);
  // Checked without polling: the file is already written when Request returns.
  EXPECT_TRUE(capture.Done());
  EXPECT_TRUE(capture.written()) << capture.writeError();
  const DecodedImage written = DecodeImageFile(request.file);
  ASSERT_TRUE(written.texture) << written.error;
  EXPECT_EQ(written.texture->At(3, 2), (Color32{3, 2, 7, 255}));
  EXPECT_TRUE(capture.TakePicture().pixels.empty()) << "not asked to keep it";
}

// Whoever waited may be gone when the frame comes: the frame is dropped, nothing is
// written, and the capture's worker ends cleanly.
TEST_F(ScreenCaptureTest, AFrameForACaptureLetGoIsDropped) {
  HeldCapture grab(engine, [] { return Screen(16, 16); });
  CaptureRequest request;
  request.file = dir / "late.png";
  std::optional<PendingCapture> capture = ScreenCapture::Request(engine, request);
  capture.reset();
  grab.Deliver();
  // Needed before the check below, which could otherwise pass just because the worker had not got
  // round to writing.
  ScreenCapture::Remove(engine);  // finishes whatever the worker still had
  EXPECT_FALSE(fs::exists(request.file));
}

TEST_F(ScreenCaptureTest, WithoutAFrameTheCaptureEndsWithNothing) {
  struct Case {
    const char* name;
    bool install;
    bool removeBeforeTheFrame;
    bool readable;
  };
  // The case with nothing installed goes first, while the engine is still fresh.
  const Case cases[] = {
      {"no capture on this platform", false, false, true},
      {"a frame that could not be read", true, false, false},
      {"the capture removed before its frame came", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<HeldCapture> grab;
    if (c.install) grab.emplace(engine, [] { return Screen(4, 4); });
    CaptureRequest request;
    request.file = dir / "none.png";
    PendingCapture capture = ScreenCapture::Request(engine, request);
    if (grab) {
      EXPECT_FALSE(capture.Done());
      if (c.removeBeforeTheFrame) ScreenCapture::Remove(engine);
      // In the last case a readable frame arrives after the removal, and must still change
      // nothing.
      grab->Deliver(c.readable);
    }
    EXPECT_TRUE(capture.Done());
    EXPECT_FALSE(capture.captured());
    EXPECT_FALSE(capture.written());
    EXPECT_FALSE(fs::exists(request.file));
  }
}

TEST_F(ScreenCaptureTest, PrepareReadiesOnlyAGrabber) {
  ScreenCapture::Prepare(engine);  // nothing installed: nothing to ready
  ScreenCapture::Install(engine, [](Texture& out) { out = Screen(2, 2); });
  ScreenCapture::Prepare(engine);
  HeldCapture grab(engine, [] { return Screen(2, 2); });
  ScreenCapture::Prepare(engine);
  // The grabber replaced the reader before the third Prepare, so it sees that call alone; readying
  // it must not ask for a frame.
  EXPECT_EQ(grab.prepared, 1);
  EXPECT_EQ(grab.asked, 0);
}

}  // namespace
}  // namespace lb
