// Cameras: the conversions between world, screen and viewport for perspective and
// orthographic views from placed and turned cameras, rays through screen points, the
// aspect ratio taken from the screen, the main camera and the field-of-view tween.

#include "platform/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine.h"

namespace lb {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Compares each axis on its own, so one tolerance serves both pixels in x and y and world units in
// z. The checks are non-fatal: a failing point still lets the later ones run.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Distance from a point to a ray's line.
float DistanceToRay(const Ray& ray, const Vector3& p) {
  // This projection holds only for a unit direction; one of length 2 would make it four times too
  // long. The line has no start or end, so a point behind the origin can also measure zero.
  const Vector3 along = ray.direction * glm::dot(p - ray.origin, ray.direction);
  return glm::length(p - ray.origin - along);
}

struct View {
  const char* name;
  bool orthographic;
  float fieldOfView;  // or orthographic size
  Vector3 position;
  Vector3 euler;
  int screenWidth, screenHeight;
};

class CameraTest : public testing::TestWithParam<View> {
 protected:
  void SetUp() override {
    const View& v = GetParam();
    // Screen size feeds both the camera's aspect and the expected pixels, which the tests compute
    // from the same View through Width() and Height().
    engine.app().SetScreenSize(v.screenWidth, v.screenHeight);
    GameObject* object = engine.CreateObject("Main Camera");
    object->SetTag("MainCamera");
    camera = object->AddComponent<Camera>();
    camera->orthographic = v.orthographic;
    if (v.orthographic)
      camera->orthographicSize = v.fieldOfView;
    else
      camera->fieldOfView = v.fieldOfView;
    object->transform().SetPosition(v.position);
    object->transform().SetEulerAngles(v.euler);
    engine.Step(kDt);
  }

  // Expected points are built from the transform's own axes, so the tests check the projection
  // against the transform and do not depend on how Euler angles are ordered.
  Vector3 Forward() const { return camera->transform().forward(); }
  Vector3 Right() const { return camera->transform().right(); }
  Vector3 Up() const { return camera->transform().up(); }
  float Width() const { return static_cast<float>(GetParam().screenWidth); }
  float Height() const { return static_cast<float>(GetParam().screenHeight); }

  // GoogleTest builds a new fixture for each test, so every view gets its own engine and no camera
  // carries over to the next.
  Engine engine{EngineOptions{.echoLog = false}};
  Camera* camera = nullptr;
};

TEST_P(CameraTest, PointStraightAheadIsAtTheScreenCentre) {
  const View& v = GetParam();
  EXPECT_EQ(Camera::Main(engine), camera);
  EXPECT_FLOAT_EQ(camera->aspect(), Width() / Height());
  for (float depth : {0.5f, 10.0f, 250.0f}) {
    const Vector3 world = v.position + Forward() * depth;
    // Tolerance grows with depth because rounding does: about 0.01 at depth 0.5, but 0.51 at depth
    // 250.
    ExpectNear(camera->WorldToScreenPoint(world), Vector3(Width() / 2, Height() / 2, depth), 2e-3f * depth + 1e-2f,
               v.name);
    ExpectNear(camera->WorldToViewportPoint(world), Vector3(0.5f, 0.5f, depth), 1e-4f * depth + 1e-4f, v.name);
  }
}

// The edges of the view: the top edge is half the field of view up (or the orthographic
// size), the right edge that times the screen's aspect. A wrong aspect moves the sides.
TEST_P(CameraTest, ViewEdgesFollowTheFieldOfViewAndAspect) {
  const View& v = GetParam();
  const float depth = 20;
  // A 60 degree view at depth 20 has half height 20 * tan(30) = 11.55 and, at 1080 x 1920, half
  // width 6.50. An orthographic size of 5 gives 5 and 2.81 at any depth.
  const float halfHeight = v.orthographic ? v.fieldOfView : depth * std::tan(v.fieldOfView * kDeg2Rad / 2);
  const float halfWidth = halfHeight * Width() / Height();
  const Vector3 centre = v.position + Forward() * depth;
  // Moving along right and up leaves z at the plain depth, since z is measured along forward and
  // not as the distance to the point. Checking opposite corners fixes the origin at the bottom
  // left with y upwards.
  ExpectNear(camera->WorldToScreenPoint(centre + Right() * halfWidth + Up() * halfHeight), Vector3(Width(), Height(), depth),
             0.05f, std::string(v.name) + " top right");
  ExpectNear(camera->WorldToScreenPoint(centre - Right() * halfWidth - Up() * halfHeight), Vector3(0, 0, depth), 0.05f,
             std::string(v.name) + " bottom left");
  ExpectNear(camera->ViewportToWorldPoint(Vector3(1, 0.5f, depth)), centre + Right() * halfWidth, 1e-3f * depth,
             std::string(v.name) + " right edge");
}

TEST_P(CameraTest, ScreenAndWorldRoundTrip) {
  const View& v = GetParam();
  const Vector3 screens[] = {{0, 0, 1}, {Width(), Height(), 5}, {Width() * 0.3f, Height() * 0.8f, 12},
                             {17, Height() - 3, 0.31f}, {Width() / 2, Height() / 2, 400}};
  for (const Vector3& s : screens) {
    const Vector3 world = camera->ScreenToWorldPoint(s);
    // Depth is checked apart from the round trip, because the same mistake in both conversions
    // would cancel out there and go unseen.
    EXPECT_NEAR(glm::dot(world - v.position, Forward()), s.z, 1e-3f * s.z + 1e-3f) << v.name << ": z is the depth";
    ExpectNear(camera->WorldToScreenPoint(world), s, 0.02f + 1e-4f * s.z, v.name);
  }
  const Vector3 worlds[] = {v.position + Forward() * 3.0f + Right() * 1.0f, v.position + Forward() * 40.0f - Up() * 7.0f,
                            v.position + Forward() * 0.4f + Right() * 0.1f + Up() * 0.05f};
  for (const Vector3& w : worlds) ExpectNear(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(w)), w, 2e-3f, v.name);
}

TEST_P(CameraTest, RayFromAScreenPointPassesThroughWhatIsThere) {
  const View& v = GetParam();
  // The last point also tests positions off the screen. In ortho_portrait, 30 up with size 5 gives
  // viewport y 0.5 + 30 / 10 = 3.5, or pixel 6720, so neither conversion may clamp to the screen.
  const Vector3 worlds[] = {v.position + Forward() * 5.0f, v.position + Forward() * 9.0f + Right() * 2.0f - Up() * 1.5f,
                            v.position + Forward() * 100.0f + Up() * 30.0f};
  for (const Vector3& w : worlds) {
    const Vector3 screen = camera->WorldToScreenPoint(w);
    // Vector2 drops the depth, so the ray has to be found from the pixel alone.
    const Ray ray = camera->ScreenPointToRay(Vector2(screen));
    EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5) << v.name;
    EXPECT_LT(DistanceToRay(ray, w), 2e-3f * glm::length(w - ray.origin) + 1e-3f) << v.name;
    // Needed beside the distance check, which a ray pointing the opposite way would also pass.
    EXPECT_GT(glm::dot(w - ray.origin, ray.direction), 0) << v.name << ": the point is ahead";
    // The ray starts on the near plane.
    EXPECT_NEAR(glm::dot(ray.origin - v.position, Forward()), camera->nearClipPlane, 1e-3) << v.name;
    if (v.orthographic) ExpectNear(ray.direction, Forward(), 1e-5f, std::string(v.name) + ": parallel rays");
  }
}

TEST_P(CameraTest, PointsBehindTheCameraHaveNegativeDepth) {
  const View& v = GetParam();
  EXPECT_NEAR(camera->WorldToScreenPoint(v.position - Forward() * 4.0f).z, -4, 1e-3) << v.name;
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores. The 90 degree turn in small_screen puts forward along the world's y axis.
INSTANTIATE_TEST_SUITE_P(
    Views, CameraTest,
    testing::Values(View{"portrait_origin", false, 60, {0, 0, 0}, {0, 0, 0}, 1080, 1920},
                    View{"portrait_turned", false, 45, {1, 2, -3}, {20, 30, 0}, 1080, 1920},
                    View{"landscape_rolled", false, 70, {-5, 0.5f, 8}, {-10, 200, 15}, 1920, 1080},
                    View{"small_screen", false, 30, {0, 10, 0}, {90, 0, 0}, 540, 960},
                    View{"ortho_portrait", true, 5, {0, 0, -10}, {0, 0, 0}, 1080, 1920},
                    View{"ortho_turned_wide", true, 2.5f, {3, 4, 5}, {35, -60, 10}, 1920, 1080}),
    [](const testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

class MainCameraTest : public testing::Test {
 protected:
  Engine engine{EngineOptions{.echoLog = false}};
};

TEST_F(MainCameraTest, MainIsTheFirstActiveEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::Main(engine), nullptr);
  GameObject* untagged = engine.CreateObject("Other");
  untagged->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(engine), nullptr);

  GameObject* rig = engine.CreateObject("Rig");
  // Created before the main camera and tagged like it, so a search that ignored the active state
  // would return this one first.
  GameObject* inactive = engine.CreateObject("Off", &rig->transform());
  inactive->SetTag("MainCamera");
  inactive->AddComponent<Camera>();
  inactive->SetActive(false);
  GameObject* main = engine.CreateObject("Main", &rig->transform());
  main->SetTag("MainCamera");
  Camera* camera = main->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(engine), camera);

  camera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(engine), nullptr);
  // Enabled again first, so that the null below can only come from the inactive parent; the
  // camera's own object was never switched off.
  camera->SetEnabled(true);
  rig->SetActive(false);
  EXPECT_EQ(Camera::Main(engine), nullptr);
}

TEST_F(MainCameraTest, AspectFollowsTheScreenSize) {
  GameObject* object = engine.CreateObject("Camera");
  Camera* camera = object->AddComponent<Camera>();
  EXPECT_FLOAT_EQ(camera->aspect(), 1080.0f / 1920.0f);
  engine.app().SetScreenSize(1920, 1080);
  // No frame is stepped between the resize and this read, so the new aspect must show at once.
  EXPECT_FLOAT_EQ(camera->aspect(), 1920.0f / 1080.0f);
  // The screen centre still maps straight ahead after a resize.
  ExpectNear(camera->WorldToScreenPoint(Vector3(0, 0, 10)), Vector3(960, 540, 10), 1e-2f, "resized");
}

// A camera drawing into a texture sees it as its screen: the texture's shape, whatever the
// screen's; a request stays pending until a renderer answers it.
TEST_F(MainCameraTest, ATargetCameraTakesItsTexturesAspectAndWaitsForItsDrawing) {
  Camera* camera = engine.CreateObject("Picture")->AddComponent<Camera>();
  camera->targetTexture = std::make_shared<Texture>(200, 100);
  EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
  camera->orthographic = true;
  camera->orthographicSize = 1;
  // Size 1 and aspect 2 give half extents of 2 by 1, so (2, 1) is the top right corner. With the
  // screen's 1080 / 1920 aspect, x would come out near 2.28.
  ExpectNear(camera->WorldToViewportPoint(Vector3(2, 1, 5)), Vector3(1, 1, 5), 1e-4f, "the texture's corner");

  EXPECT_FALSE(camera->renderPending());
  camera->Render();
  // A second request before any drawing adds nothing: one MarkRendered() clears both and counts
  // one picture.
  camera->Render();
  EXPECT_TRUE(camera->renderPending());
  engine.Step(kDt);  // no renderer here: nothing draws
  EXPECT_TRUE(camera->renderPending());
  EXPECT_EQ(camera->renderedCount(), 0);
  // The test plays the renderer's part here; stepping the engine alone neither clears the request
  // nor raises the count.
  camera->MarkRendered();
  EXPECT_FALSE(camera->renderPending());
  EXPECT_EQ(camera->renderedCount(), 1);

  EXPECT_TRUE(camera->Draws(0));
  // Assigning replaces the whole mask, so layer 0, drawn by default, drops out.
  camera->cullingMask = Camera::LayerBit(9);
  EXPECT_TRUE(camera->Draws(9));
  EXPECT_FALSE(camera->Draws(0));
  EXPECT_FALSE(camera->Draws(40)) << "a layer past the mask's bits is drawn by no camera";
}

TEST_F(MainCameraTest, FieldOfViewTweenReachesItsGoal) {
  Camera* camera = engine.CreateObject("Camera")->AddComponent<Camera>();
  camera->fieldOfView = 60;
  DOFieldOfView(engine, *camera, 30, 0.5f);
  engine.Step(kDt);
  EXPECT_LT(camera->fieldOfView, 60);
  EXPECT_GT(camera->fieldOfView, 30);
  // With the step above this makes 41 frames, about 0.68 s, well past the 0.5 s tween. The value
  // must therefore stop at the goal and stay there, not run on below 30.
  for (int i = 0; i < 40; ++i) engine.Step(kDt);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30);
}

}  // namespace
}  // namespace lb
