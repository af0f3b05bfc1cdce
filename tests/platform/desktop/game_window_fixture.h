#pragma once
// The real game in an offscreen window, in a data folder of its own: tests step it, press
// what a player presses and read back what was drawn. Each picture is also kept as a PNG
// in the artefact folder for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "common/game_fixture.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/desktop_fixture.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/ui.h"

namespace lb::testing {

class GameWindowTest : public ::testing::TestWithParam<GlFlavour> {
 protected:
  static constexpr float kFrameTime = 1.0f / 60.0f;

  void SetUp() override {
    std::string reason;
    app = OpenOffscreen(540, 960, GetParam(), reason);
    if (!app) GTEST_SKIP() << reason;
    dir = FreshTempFolder("render");
    StartSession();
  }
  // The game on the data folder, sized to the window and drawn into it.
  void StartSession() {
    SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    options.screenWidth = app->window().view().width;
    options.screenHeight = app->window().view().height;
    session = std::make_unique<GameSession>(options);
    ASSERT_TRUE(session->ok()) << session->error();
    app->Attach(session->engine());
    session->Start();
  }
  void TearDown() override {
    if (app) app->Detach();
    session.reset();
    app.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // One frame as the game's loop runs it: the window's events (and the frames grabbed
  // earlier, handed over), then the game's frame.
  void Frame() {
    app->PumpEvents();
    session->Frame(kFrameTime);
  }
  void StepTo(double seconds) {
    while (session->engine().time().time < seconds - 1e-6) Frame();
  }
  void StepFor(double seconds) { StepTo(session->engine().time().time + seconds); }

  // Steps to the game time, then reads back the frame just drawn and keeps it as a PNG.
  Texture PictureAt(double seconds, const std::string& name) {
    StepTo(seconds);
    Texture picture;
    app->renderer().ReadFrame(picture);
    const std::filesystem::path file = ArtefactFolder() / (name + "_" + FlavourName(GetParam()) + ".png");
    const std::vector<std::uint8_t> png = EncodePng(picture);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return picture;
  }

  // A press and a release at a point of the screen, a frame each, as a finger taps.
  void TapAt(Vector2 screen) {
    session->engine().input().PointerDown(screen);
    Frame();
    session->engine().input().PointerUp(screen);
    Frame();
  }
  // A tap on a named object where it is on screen; fails the test when it is not.
  void Tap(const char* name) {
    const std::optional<Vector2> at = session->ScreenPointOf(name);
    ASSERT_TRUE(at) << name << " is not on screen";
    TapAt(*at);
  }
  // A finger held still at a point for a while, then lifted.
  void HoldAt(Vector2 screen, double seconds) {
    session->engine().input().PointerDown(screen);
    StepFor(seconds);
    session->engine().input().PointerUp(screen);
    Frame();
  }

  Rect ScreenRectOf(const char* name) const {
    GameObject* object = session->engine().Find(name);
    EXPECT_NE(object, nullptr) << name;
    const RectTransform* rect = object ? object->GetComponent<RectTransform>() : nullptr;
    return rect ? rect->ScreenRect() : Rect{};
  }
  static Color32 AtPoint(const Texture& picture, Vector2 p) {
    return picture.At(std::clamp(static_cast<int>(p.x), 0, picture.width - 1),
                      std::clamp(static_cast<int>(p.y), 0, picture.height - 1));
  }
  static size_t DistinctColours(const Texture& picture) {
    std::set<std::uint32_t> seen;
    for (const Color32& p : picture.pixels) seen.insert(p.r << 16 | p.g << 8 | p.b);
    return seen.size();
  }

  std::unique_ptr<DesktopApp> app;
  std::filesystem::path dir;
  std::unique_ptr<GameSession> session;
};

}  // namespace lb::testing
