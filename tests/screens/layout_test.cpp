// Every screen and panel of the game laid out at the phone shapes it runs on, 9:16 to 9:21:
// each visible text and button inside the view and inside its card, and none over another
// unless one of them is a declared overlay (a dialog, the hint hand, a badge). A failure
// names the screen, the elements and their rectangles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "core/level_manager.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/mesh.h"
#include "platform/camera.h"
#include "platform/font.h"
#include "platform/gallery_picker.h"
#include "platform/image.h"
#include "platform/ui_layout.h"
#include "scenes/layout.h"
#include "screens/ui_manager.h"
#include "screens/win_panel.h"

namespace lb {
namespace {

struct Aspect {
  const char* name;
  int width, height;
};
void PrintTo(const Aspect& a, std::ostream* os) { *os << a.name; }

class LayoutTest : public testing::GameFixture, public ::testing::WithParamInterface<Aspect> {
 protected:
  static void SetUpTestSuite() {
    Log log;
    log.SetEcho(false);
    if (const auto path = Font::FindSystemFont()) font = Font::Load(*path, 64, log).release();
  }
  static void TearDownTestSuite() {
    delete font;
    font = nullptr;
  }

  // The game at this aspect's screen from its first frame, as a phone of that shape shows it.
  void LaunchShaped(std::vector<std::pair<std::string, int>> keys = {}) {
    if (!keys.empty()) SeedStore(keys);
    LaunchOnScreen(GetParam().width, GetParam().height);
  }

  // Records the faults of the screen as it stands now.
  void Check(const std::string& screen) {
    ++screensChecked;
    for (const std::string& fault : CheckLayout(engine(), font)) faults.push_back(screen + ": " + fault);
  }

  // The scene's pieces the player must reach (the colour cups) whole in the main camera's view.
  void CheckInView(const std::string& screen, const std::string& prefix) {
    const Camera* camera = Camera::Main(engine());
    ASSERT_NE(camera, nullptr);
    for (int i = 0;; ++i) {
      const GameObject* piece = engine().Find(prefix + std::to_string(i));
      if (!piece) break;
      for (const MeshRenderer* renderer : piece->GetComponentsInChildren<MeshRenderer>()) {
        if (!renderer->mesh) continue;
        Vector3 low, high;
        renderer->mesh->Bounds(low, high);
        // A piece wholly past a side edge waits there for the row to slide; one partly in is cut.
        int inside = 0, outside = 0;
        Vector3 out(0.0f);
        for (int corner = 0; corner < 8; ++corner) {
          const Vector3 local(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
          const Vector3 at = camera->WorldToViewportPoint(renderer->transform().TransformPoint(local));
          const bool in = at.z > 0 && at.x >= 0 && at.x <= 1 && at.y >= 0 && at.y <= 1;
          inside += in ? 1 : 0;
          if (!in) {
            ++outside;
            out = at;
          }
        }
        if (inside > 0 && outside > 0)
          faults.push_back(screen + ": " + piece->name() + "/" + renderer->gameObject().name() +
                           " is cut at the view's edge (a corner at viewport " + std::to_string(out.x) + ", " +
                           std::to_string(out.y) + ")");
      }
    }
  }

  void ExpectNoFaults() {
    std::string all;
    for (const std::string& fault : faults) all += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << GetParam().name << ", " << faults.size() << " faults:" << all;
  }

  static inline Font* font = nullptr;
  std::vector<std::string> faults;
  int screensChecked = 0;
};

TEST_P(LayoutTest, StartScreenAndItsDialogsFit) {
  ASSERT_NE(font, nullptr) << "no system font to measure the texts with";
  LaunchShaped();
  StepSeconds(0.5);
  Check("start");
  Tap("SettingsButton");
  StepSeconds(0.5);
  Check("settings");
  Tap("SettingsCloseButton");
  StepSeconds(0.5);
  Tap("ShopButton");
  StepSeconds(1);
  for (int tab = 0; tab < 3; ++tab) {
    Tap("ShopTab" + std::to_string(tab));
    StepSeconds(1);
    Check("shop tab " + std::to_string(tab));
  }
  Tap("ShopCloseButton");
  StepSeconds(1);
  Tap("DailyRewardButton");
  StepSeconds(0.5);
  Check("daily calendar");
  Tap("DailyRewardCloseButton");
  StepSeconds(0.5);
  engine().input().PressBack();
  Step(2);
  Check("exit question");
  Tap("ExitStayButton");
  StepSeconds(0.5);
  Check("start again");
  ExpectNoFaults();
}

TEST_P(LayoutTest, EveryStepAndTheEndOfALevelFit) {
  ASSERT_NE(font, nullptr) << "no system font to measure the texts with";
  // The last customer of day 1, with hints: the instructions show, and the prize panel follows.
  LaunchShaped({{"levelSaveId", 2}});
  Tap("StartButton");
  StepSeconds(2.5);  // the order picture's intro is over
  Check("frame step");
  // The frame with a photo frame, so the level ends on the pick panel.
  LevelManager::instance->OnNeaclesSelectButtonPressed(layout::kPhotoFrameId);
  StepSeconds(1);
  Check("frame chosen");
  PressNext();
  StepSeconds(1);
  Check("resin step");
  Hold("Pendant", 6);
  StepSeconds(0.5);
  Check("resin poured");
  PressNext();
  StepSeconds(1);
  Check("colouring step");
  CheckInView("colouring step", "ColorCup");
  Tap("ColorCup0");
  Hold("Pendant", 1.5);
  PressNext();
  StepSeconds(1.5);
  Check("decoration step");
  Tap("DecorationButton0");
  StepSeconds(0.5);
  Hold("Pendant", 0.6);
  StepSeconds(0.5);
  Check("decoration placed");
  PressNext();
  StepSeconds(1.5);
  Check("glitter step");
  Tap("GlitterButton1");
  StepSeconds(0.5);
  Hold("Pendant", 2);
  PressNext();
  StepSeconds(1.5);
  Check("curing step");
  Hold("Pendant", 4.5);
  StepSeconds(0.5);
  Check("cured");
  PressNext();
  StepSeconds(2);
  ASSERT_TRUE(UIManager::instance->pickImagePanel->activeInHierarchy());
  Check("pick panel");

  // The in-game picker over a folder of pictures, wide and tall ones.
  const std::filesystem::path pictures = dir / "pictures";
  std::filesystem::create_directories(pictures);
  for (int i = 0; i < 8; ++i) {
    Texture picture(i % 2 ? 300 : 200, i % 2 ? 200 : 300, Color32{200, 120, 160, 255});
    const std::vector<std::uint8_t> png = EncodePng(picture);
    std::ofstream(pictures / ("p" + std::to_string(i) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  GalleryPicker* picker = OpenGalleryPicker(engine(), pictures, [](const std::string&) {}, nullptr);
  StepSeconds(0.5);
  Check("picker");
  picker->Cancel();
  Step(2);

  Tap("SkipPhotoButton");
  StepSeconds(1);
  ASSERT_TRUE(engine().Find("TakePhotoButton")) << "the camera icon shows once the piece is finished";
  Check("finale");
  while (!UIManager::instance->winPanel->gameObject().activeSelf() && engine().time().time < 200) Step();
  StepSeconds(2);
  Check("win panel");
  Tap("CollectButton");
  StepSeconds(0.5);
  ASSERT_TRUE(engine().Find("WinPhotoButton"));
  Check("win panel, reward taken");

  // The end screen over the finished piece: framing, the photo, a save's line.
  Tap("WinPhotoButton");
  StepSeconds(1);
  Check("end screen");
  Tap("PhotoButton");
  StepSeconds(0.5);
  Check("end screen photo");
  Tap("SaveButton");  // headless: no photo to keep, which the line says
  Step();
  ASSERT_TRUE(engine().Find("SaveNotice"));
  Check("end screen save line");
  Tap("EndNextButton");
  StepSeconds(3);
  ASSERT_TRUE(UIManager::instance->winPanel->prizePanel->activeInHierarchy());
  Check("prize panel");
  ExpectNoFaults();
}

INSTANTIATE_TEST_SUITE_P(Phones, LayoutTest,
                         ::testing::Values(Aspect{"9x16", 1080, 1920}, Aspect{"9x19_5", 1080, 2340},
                                           Aspect{"9x21", 1080, 2520}),
                         [](const ::testing::TestParamInfo<Aspect>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
