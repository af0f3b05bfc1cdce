// The workshop held still in the window: nothing that does not move may change on screen.
// Two surfaces that fight for depth show as bands that jump whenever the camera moves by
// the least amount (the glide to the bench, a zoom, the view following the window), which
// a player sees as flicker across the plastic sheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/camera_effects.h"
#include "platform/camera.h"
#include "platform/desktop/game_window_fixture.h"
#include "platform/render.h"

namespace lb {
namespace {

using testing::GlFlavour;

// Per channel: frames drawn the same way agree exactly; a hair's move of the camera
// changes the sheet's lighting by less than this.
constexpr int kNoise = 3;

class StillSceneRenderTest : public testing::GameWindowTest {
 protected:
  // Start pressed, the first frame chosen and laid on the sheet, the camera over the bench
  // and every tween of the step finished; the HUD hidden, so only the world is drawn.
  void HoldTheBenchStill() {
    StepCoarse(2.0);
    Tap("StartButton");
    StepCoarse(2.0);
    Tap("FrameButton1");
    StepCoarse(2.0);
    GameObject* canvas = session->engine().Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    canvas->SetActive(false);
    StepFor(0.1);
  }
  // Game time in long frames: only where things settle, not the frames that are compared
  // (software GL makes every drawn frame dear).
  void StepCoarse(double seconds) {
    const double end = session->engine().time().time + seconds;
    while (session->engine().time().time < end - 1e-6) session->Frame(kCoarseFrame);
  }
  static constexpr float kCoarseFrame = 0.05f;

  // Screen points spread over the sheet's top, inside its edges, as the main camera sees it
  // now.
  std::vector<Vector2> SheetInterior() const {
    GameObject* sheet = session->engine().Find("PlasticSheet");
    EXPECT_NE(sheet, nullptr);
    if (!sheet) return {};
    const MeshRenderer* renderer = sheet->GetComponent<MeshRenderer>();
    Vector3 lo, hi;
    renderer->mesh->Bounds(lo, hi);
    const Camera* camera = Camera::Main(session->engine());
    std::vector<Vector2> points;
    constexpr int kSteps = 120;
    for (int i = 0; i <= kSteps; ++i)
      for (int j = 0; j <= kSteps; ++j) {
        // The middle 80 % each way: the sheet's edges move by a pixel when the camera does.
        const float u = 0.1f + 0.8f * static_cast<float>(i) / kSteps;
        const float v = 0.1f + 0.8f * static_cast<float>(j) / kSteps;
        const Vector3 local(lo.x + (hi.x - lo.x) * u, hi.y, lo.z + (hi.z - lo.z) * v);
        const Vector3 screen = camera->WorldToScreenPoint(sheet->transform().TransformPoint(local));
        points.push_back({screen.x, screen.y});
      }
    return points;
  }

  struct Change {
    size_t points = 0;
    size_t changed = 0;  // beyond kNoise in some channel
    int largest = 0;
  };
  // How the sheet's points differ between two pictures. The pendant lies on the sheet, so
  // points the pendant covers in either picture are left out.
  static Change Compare(const Texture& a, const Texture& b, const std::vector<Vector2>& points,
                        const Rect& pendant) {
    Change change;
    for (const Vector2& p : points) {
      if (pendant.Contains(p)) continue;
      ++change.points;
      const Color32 x = AtPoint(a, p), y = AtPoint(b, p);
      const int off = std::max({std::abs(x.r - y.r), std::abs(x.g - y.g), std::abs(x.b - y.b)});
      change.largest = std::max(change.largest, off);
      if (off > kNoise) ++change.changed;
    }
    return change;
  }

  // The pendant's screen box with a margin, from its resin surface's bounds.
  Rect PendantBox() const {
    GameObject* pendant = session->engine().Find("Pendant");
    if (!pendant) return {};
    const MeshRenderer* renderer = pendant->GetComponent<MeshRenderer>();
    if (!renderer || !renderer->mesh) return {};
    Vector3 lo, hi;
    renderer->mesh->Bounds(lo, hi);
    const Camera* camera = Camera::Main(session->engine());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
      // The frame's metal reaches past the resin by its rim: widen the box by half again.
      const Vector3 c = (lo + hi) * 0.5f;
      const Vector3 local(corner & 1 ? c.x + (hi.x - c.x) * 1.5f : c.x - (c.x - lo.x) * 1.5f,
                          corner & 2 ? hi.y + 0.1f : lo.y - 0.1f,
                          corner & 4 ? c.z + (hi.z - c.z) * 1.5f : c.z - (c.z - lo.z) * 1.5f);
      const Vector3 s = camera->WorldToScreenPoint(pendant->transform().TransformPoint(local));
      x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
  }
};

INSTANTIATE_TEST_SUITE_P(Contexts, StillSceneRenderTest, ::testing::Values(GlFlavour::core, GlFlavour::es),
                         [](const auto& info) { return testing::FlavourName(info.param); });

TEST_P(StillSceneRenderTest, TwoFramesOfTheStillBenchHalfASecondApartDifferOnlyByNoise) {
  HoldTheBenchStill();
  const double now = session->engine().time().time;
  const Texture first = PictureAt(now, "still_bench_first");
  const Texture second = PictureAt(now + 0.5, "still_bench_second");
  const std::vector<Vector2> sheet = SheetInterior();
  const Change change = Compare(first, second, sheet, PendantBox());
  ASSERT_GT(change.points, sheet.size() / 4) << "the sheet is not in view";
  EXPECT_EQ(change.changed, 0u) << "of " << change.points << " points on the sheet; largest change " << change.largest;

  // The whole picture too: with the HUD hidden nothing in the world moves here.
  size_t changed = 0;
  for (size_t i = 0; i < first.pixels.size(); ++i) {
    const Color32 &a = first.pixels[i], &b = second.pixels[i];
    if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > kNoise) ++changed;
  }
  EXPECT_LE(changed, first.pixels.size() / 1000) << "pixels changed between the two frames";
}

// The least move a camera makes (a tenth of a millimetre of glide, a hundredth of a degree
// of zoom) must not repaint the sheet: surfaces that fight for depth swap over at such a move.
TEST_P(StillSceneRenderTest, AHairsMoveOfTheCameraLeavesTheSheetAsItWas) {
  HoldTheBenchStill();
  const double now = session->engine().time().time;
  const Texture before = PictureAt(now, "hair_move_before");
  const std::vector<Vector2> sheet = SheetInterior();
  const Rect pendant = PendantBox();

  Camera* camera = Camera::Main(session->engine());
  ASSERT_NE(camera, nullptr);
  GameObject* cameraObject = &camera->gameObject();
  // The camera is set a hair off for one frame each way, then put back; the zoom's own
  // update sets the field of view every frame, so its nudge goes on the zoom's rest value.
  struct Nudge {
    const char* name;
    Vector3 move;
    float zoom;
  };
  for (const Nudge& nudge : {Nudge{"across", {0.0001f, 0, 0}, 0}, Nudge{"up", {0, 0.0001f, 0}, 0},
                             Nudge{"forward", {0, 0, 0.0001f}, 0}, Nudge{"zoom", {0, 0, 0}, 0.01f}}) {
    const Vector3 at = cameraObject->transform().position();
    CameraZoomEffect* zoom = cameraObject->GetComponent<CameraZoomEffect>();
    ASSERT_NE(zoom, nullptr);
    const Vector2 range = zoom->cameralerpRange;
    cameraObject->transform().SetPosition(at + nudge.move);
    zoom->cameralerpRange.y += nudge.zoom;
    const Texture after = PictureAt(session->engine().time().time + kFrameTime, std::string("hair_move_") + nudge.name);
    cameraObject->transform().SetPosition(at);
    zoom->cameralerpRange = range;
    const Change change = Compare(before, after, sheet, pendant);
    ASSERT_GT(change.points, sheet.size() / 4) << "the sheet is not in view";
    EXPECT_EQ(change.changed, 0u) << "camera moved " << nudge.name << ": " << change.changed << " of " << change.points
                                  << " points on the sheet changed, largest by " << change.largest;
  }
}

}  // namespace
}  // namespace lb
