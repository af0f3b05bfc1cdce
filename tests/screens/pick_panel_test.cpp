// The pick-image panel says its choices in words, and offers the camera only where there is
// one.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/game_fixture.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"

namespace lb {
namespace {

// Each test starts a session of its own, since the camera flag is an option and has to be set
// before the session is built. The panel is then judged from outside, by looking up its buttons by
// object name.
class PickPanelTest : public testing::GameFixture {
 protected:
  void LaunchWithCamera(bool camera) {
    SessionOptions options;
    options.dataDir = dir;
    options.assetsDir = LUSTRABEE_SOURCE_ASSETS;
    options.echoLog = false;
    options.gallery.cameraAvailable = camera;
    session = std::make_unique<GameSession>(options);
    ASSERT_TRUE(session->ok()) << session->error();
    session->StartAtGameScene();
    Step();
    // The panel is opened directly instead of being reached through play, so the start screen has
    // to be hidden by hand.
    UIManager::instance->startGameHolder->SetActive(false);
    UIManager::instance->EnablePickImagePanel();
    Step();
  }
  // The word on a choice, empty when the choice is not offered.
  std::string Word(const char* button) {
    // A missing object, a missing label and a blank label all give the same empty string, so only
    // a match with a real word proves that a choice is offered.
    GameObject* object = engine().Find(button);
    if (!object) return "";
    const Text* label = object->GetComponentInChildren<Text>();
    return label ? label->text : "";
  }
};

TEST_F(PickPanelTest, EveryChoiceHasItsWordAndThePhoneOffersItsCamera) {
  LaunchWithCamera(true);
  EXPECT_EQ(Word("GalleryButton"), "Gallery");
  EXPECT_EQ(Word("CameraButton"), "Camera");
  EXPECT_EQ(Word("SkipPhotoButton"), "Skip");
  const Rect gallery = engine().Find("GalleryButton")->GetComponent<RectTransform>()->CanvasRect();
  const Rect camera = engine().Find("CameraButton")->GetComponent<RectTransform>()->CanvasRect();
  // The gallery's right edge must lie strictly left of the camera's left edge; buttons that touch
  // or overlap fail.
  EXPECT_LT(gallery.max().x, camera.min.x) << "side by side";
}

TEST_F(PickPanelTest, WithoutACameraOnlyTheGalleryIsOfferedInTheMiddle) {
  LaunchWithCamera(false);
  EXPECT_EQ(Word("CameraButton"), "") << "the desktop has no camera to offer";
  EXPECT_EQ(Word("GalleryButton"), "Gallery");
  EXPECT_EQ(Word("SkipPhotoButton"), "Skip");
  const Rect panel = engine().Find("PickImagePanel")->GetComponent<RectTransform>()->CanvasRect();
  const Rect gallery = engine().Find("GalleryButton")->GetComponent<RectTransform>()->CanvasRect();
  // Measured against the panel's own centre, within one canvas unit, so moving the whole panel
  // does not break the test.
  EXPECT_NEAR(gallery.center().x, panel.center().x, 1);
}

}  // namespace
}  // namespace lb
