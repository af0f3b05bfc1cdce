/*
 * Exercises the camera components (zoom, shake, follow, depth mode, billboard) and the SmoothDamp
 * function by running an engine frame by frame and comparing transforms, camera fields and log
 * text with values worked out by hand. Fixtures derived from CameraEffectsTest build one camera
 * with the component under test, and the tests then call its methods and let Frames carry the
 * effect forward. Expected values depend on the exact number of steps taken, so moving a Frames
 * call or changing its count shifts the numbers after it. The zoom and shake components also
 * publish a static instance, which lives outside the fixture's own engine. Table-driven tests
 * reuse one engine for all their cases, so each case has to begin from rest or clear away its
 * objects.
 */
#include "effects/camera_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace lb {
namespace {

// At 60 frames a second, 6 frames are 0.1 s, 36 are 0.6 s and 42 are 0.7 s; the frame counts in
// the tests rest on this.
constexpr float kDt = 1.0f / 60.0f;

class CameraEffectsTest : public ::testing::Test {
 protected:
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(kDt);
  }

  // A camera object the way the game scene builds the main camera.
  GameObject* MakeCamera(const char* name, const Vector3& at) {
    GameObject* object = engine.CreateObject(name);
    object->transform().SetPosition(at);
    object->AddComponent<Camera>();
    return object;
  }

  Engine engine{EngineOptions{.echoLog = false}};
};

// ---------------------------------------------------------------------------------------
// Zoom

class CameraZoomTest : public CameraEffectsTest {
 protected:
  CameraZoomTest() {
    Engine::BuildScope scope(engine);
    GameObject* object = MakeCamera("Main Camera", {0, 3, -6});
    camera = object->GetComponent<Camera>();
    // It differs from the resting 60, so reading 60 after one frame proves that the effect writes
    // the field of view itself.
    camera->fieldOfView = 55;  // what the scene leaves on the camera
    zoom = object->AddComponent<CameraZoomEffect>();
  }
  float Fov() const { return camera->fieldOfView; }

  Camera* camera = nullptr;
  CameraZoomEffect* zoom = nullptr;
};

TEST_F(CameraZoomTest, PressAndReleaseATenthOfASecondLaterJumpsToTheZoomedEnd) {
  Frames(1);
  EXPECT_FLOAT_EQ(Fov(), 60);  // at rest from the first frame
  zoom->ActivateZoom();
  Frames(6);  // 0.1 s held
  // The zoom is linear, 60 down to 55 over 0.6 s. Six frames cover a sixth of it, so the view has
  // narrowed by 0.83 to 59.17.
  EXPECT_NEAR(Fov(), 60 - 5 * (0.1f / 0.6f), 1e-3f);
  EXPECT_NEAR(Fov(), 59.17f, 0.005f);

  zoom->DeactivateZoom();
  // One frame of the 36-frame return adds 5/36, giving about 55.14.
  Frames(1);
  // The ease back starts from 55, not from the 59.17 shown a frame ago.
  EXPECT_NEAR(Fov(), 55 + 5 * (kDt / 0.6f), 1e-3f);
  float last = Fov();
  // The return must never dip on its way up. With the frame already taken above, the loop ends on
  // frame 36, exactly 0.6 s after the release.
  for (int frame = 2; frame <= 36; ++frame) {
    Frames(1);
    EXPECT_GE(Fov(), last) << "frame " << frame;
    last = Fov();
  }
  EXPECT_NEAR(Fov(), 60, 1e-4f);
  Frames(10);
  EXPECT_FLOAT_EQ(Fov(), 60);
  EXPECT_FALSE(zoom->zoom);
}

TEST_F(CameraZoomTest, ChangesAlwaysStartFromTheFarEndOfTheRange) {
  enum class Act { press, release };
  struct Event {
    Act act;
    // Frames run after this act and before the next. Press 6, release 18, release 1 therefore ends
    // 19 frames into the return, at 55 + 5 × 19/36 = 57.64; had the second release restarted it,
    // the view would be back near 55.14.
    int framesAfter;
  };
  const struct {
    const char* name;
    std::vector<Event> events;
    float fov;
    bool zoomed;
  } cases[] = {
      {"held for the whole zoom time", {{Act::press, 36}}, 55, true},
      {"held longer stays zoomed", {{Act::press, 50}}, 55, true},
      {"release while at rest changes nothing", {{Act::release, 1}}, 60, false},
      {"second release does not restart the ease back",
       {{Act::press, 6}, {Act::release, 18}, {Act::release, 1}},
       55 + 5 * (19.0f / 36.0f),
       false},
      {"press during the ease back jumps to 60",
       {{Act::press, 36}, {Act::release, 12}, {Act::press, 1}},
       60 - 5 * (1.0f / 36.0f),
       true},
      {"second press restarts the zoom from 60", {{Act::press, 18}, {Act::press, 1}}, 60 - 5 * (1.0f / 36.0f), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one zoom component, so a case that ended zoomed or halfway is first put back
    // to rest. The assertion below stops the test if that failed, since later numbers would mean
    // nothing.
    zoom->DeactivateZoom();
    zoom->currentTime = 1;  // back at rest
    Frames(1);
    ASSERT_FLOAT_EQ(Fov(), 60);
    for (const Event& e : c.events) {
      if (e.act == Act::press)
        zoom->ActivateZoom();
      else
        zoom->DeactivateZoom();
      Frames(e.framesAfter);
    }
    EXPECT_NEAR(Fov(), c.fov, 1e-3f);
    EXPECT_EQ(zoom->zoom, c.zoomed);
  }
}

TEST_F(CameraZoomTest, EndPoseGlideLandsOnTheTargetInSevenTenths) {
  GameObject* end = engine.CreateObject("CameraEndPos");
  end->transform().SetPosition({2.4f, 1, -3});
  end->transform().SetEulerAngles({30, -20, 0});
  zoom->targeEndPos = end->transform();
  zoom->transform().SetEulerAngles({10, 0, 0});
  // Both poses are copied before the glide, because the camera's own transform changes with every
  // step and could not serve as the starting point later.
  const Vector3 p0 = zoom->transform().position();
  const Quaternion q0 = zoom->transform().rotation();
  const Vector3 p1 = end->transform().position();
  const Quaternion q1 = end->transform().rotation();
  Frames(1);

  // The glide takes 0.7 s, or 42 steps. This call makes step 1, so the position right after it is
  // already 1/42 of the way.
  zoom->MoveEndPos();
  EXPECT_TRUE(zoom->atEndPosition);
  // The first step is taken at once.
  EXPECT_LT(glm::length(zoom->transform().position() - Lerp(p0, p1, kDt / 0.7f)), 1e-4f);
  Frames(20);  // 21 steps: halfway
  EXPECT_LT(glm::length(zoom->transform().position() - Lerp(p0, p1, 0.5f)), 1e-4f);
  // A quaternion and its negation describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_GT(std::abs(glm::dot(zoom->transform().rotation(), Nlerp(q0, q1, 0.5f))), 1 - 1e-6f);
  // That makes 43 steps, one more than the glide needs, so rounding in the summed time cannot
  // leave it just short of the target.
  Frames(22);
  EXPECT_LT(glm::length(zoom->transform().position() - p1), 1e-5f);
  EXPECT_GT(std::abs(glm::dot(zoom->transform().rotation(), q1)), 1 - 1e-6f);

  // Over: moving the target no longer drags the camera.
  end->transform().SetPosition({9, 9, 9});
  Frames(3);
  EXPECT_LT(glm::length(zoom->transform().position() - p1), 1e-5f);
}

TEST_F(CameraZoomTest, EndPoseWithoutATargetLogsAndLeavesTheCamera) {
  Frames(1);
  const Vector3 p0 = zoom->transform().position();
  zoom->MoveEndPos();
  // 45 frames outlast the 0.7 s glide, so a late jump would show as well. The end flag is still
  // set although the camera has not moved.
  Frames(45);
  EXPECT_TRUE(zoom->atEndPosition);
  EXPECT_EQ(zoom->transform().position(), p0);
  EXPECT_TRUE(engine.log().Contains("Camera end position not set"));
}

TEST_F(CameraZoomTest, FirstZoomTakesTheSlotAndASecondStaysUnregistered) {
  EXPECT_EQ(CameraZoomEffect::instance.get(), zoom);
  GameObject* other = MakeCamera("Other Camera", {});
  // Unlike a second CameraShake, a second zoom does not destroy its object; it leaves the slot
  // alone and keeps driving the camera beside it.
  auto* second = other->AddComponent<CameraZoomEffect>();
  EXPECT_EQ(CameraZoomEffect::instance.get(), zoom);
  Frames(1);
  EXPECT_TRUE(other->IsAlive());
  EXPECT_FLOAT_EQ(other->GetComponent<Camera>()->fieldOfView, 60);  // it still works
  second->ActivateZoom();
  Frames(36);
  EXPECT_NEAR(other->GetComponent<Camera>()->fieldOfView, 55, 1e-3f);
  // Zoom state belongs to each component, so zooming the other camera leaves the first at rest.
  EXPECT_FLOAT_EQ(Fov(), 60);
}

TEST_F(CameraEffectsTest, ZoomWithoutACameraDoesNothingButLog) {
  GameObject* object = engine.CreateObject("Bare");
  auto* zoom = object->AddComponent<CameraZoomEffect>();
  Frames(1);
  zoom->ActivateZoom();
  Frames(5);
  EXPECT_TRUE(engine.log().Contains("Camera zoom without a camera on Bare"));
}

// ---------------------------------------------------------------------------------------
// Shake

class CameraShakeTest : public CameraEffectsTest {
 protected:
  CameraShakeTest() {
    Engine::BuildScope scope(engine);
    cameraObject = MakeCamera("Main Camera", kStart);
    shake = cameraObject->AddComponent<CameraShake>();
    shake->endshakeMagnetude = 0.3f;  // tells the strong shake from the normal one
    shake->endshakeTime = 0.25f;
  }
  Vector3 Position() const { return cameraObject->transform().position(); }

  // No axis is zero, so a camera reset to the origin cannot pass for one returned to its start.
  static inline const Vector3 kStart{1, 2, -10};
  GameObject* cameraObject = nullptr;
  CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, EachShakeWandersWithinItsStepAndReturnsOnTime) {
  const struct {
    const char* name;
    // A pointer to member lets one loop drive all four entry points, each called without
    // arguments.
    void (CameraShake::*start)();
    float magnitude, duration;
  } cases[] = {
      {"ShakeIt", &CameraShake::ShakeIt, 0.05f, 0.5f},
      {"WeakShake", &CameraShake::WeakShake, 0.05f, 0.5f},
      {"ShakeItDeath", &CameraShake::ShakeItDeath, 0.3f, 0.25f},
      {"ShakeItIEnumerator", &CameraShake::ShakeItIEnumerator, 0.05f, 0.5f},
  };
  Frames(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Position(), kStart);
    (shake->*c.start)();
    // Read after the start call, so the first frame's step is measured from wherever that call
    // left the camera.
    Vector3 last = Position();
    float largestStep = 0;
    int framesAway = 0;
    // Sixty frames are twice the longest shake. One that never returned would leave framesAway at
    // 60 and fail the duration check.
    for (int frame = 1; frame <= 60; ++frame) {
      Frames(1);
      const Vector3 now = Position();
      // The comparison is exact because the end of a shake puts the stored position back rather
      // than easing towards it.
      if (now == kStart) break;
      // The magnitude bounds the move from one frame to the next, not the distance from the start,
      // so the camera may drift further away than one magnitude.
      const Vector3 step = now - last;
      EXPECT_LE(std::abs(step.x), c.magnitude + 1e-6f);
      EXPECT_LE(std::abs(step.y), c.magnitude + 1e-6f);
      EXPECT_EQ(now.z, kStart.z);  // only in the view plane
      largestStep = std::max({largestStep, std::abs(step.x), std::abs(step.y)});
      last = now;
      framesAway = frame;
    }
    // Back at the start on the first frame at or past the shake's length.
    EXPECT_NEAR((framesAway + 1) * kDt, c.duration, kDt + 1e-4f);
    EXPECT_GT(framesAway, 0);
    // Some step must exceed half the magnitude. For the death shake that is 0.15, out of reach for
    // a 0.05 shake, while the upper bound above keeps the 0.3 shake out of the weak cases.
    EXPECT_GT(largestStep, c.magnitude * 0.5f);
    Frames(10);
    EXPECT_EQ(Position(), kStart);  // nothing keeps shaking
    EXPECT_FALSE(shake->IsInvoking());
  }
}

TEST_F(CameraShakeTest, StopShakingRestoresATenthLaterEvenAfterAnotherMove) {
  Frames(1);
  shake->StartShaking();
  // A full second is twice the length of ShakeIt, so a shake that ended by itself would be caught
  // here.
  Frames(60);  // no end of its own
  EXPECT_TRUE(shake->IsInvoking(&CameraShake::StartCameraShaking));
  EXPECT_NE(Position(), kStart);

  cameraObject->transform().SetPosition({50, 50, 50});  // something else moves the camera
  shake->StopShaking();
  // The restore is due 0.1 s after the stop, which is six frames. Splitting them five and one
  // shows that the camera is still displaced just before and exactly back at kStart on the sixth.
  Frames(5);
  EXPECT_NE(Position(), kStart);
  EXPECT_GT(Position().x, 49.0f);  // still shaking where it was put
  Frames(1);                       // 0.1 s
  EXPECT_EQ(Position(), kStart);
  EXPECT_FALSE(shake->IsInvoking());
}

TEST_F(CameraShakeTest, AShakeDuringAnotherReturnsToTheSecondStart) {
  Frames(1);
  shake->ShakeIt();
  Frames(10);
  const Vector3 second = Position();
  ASSERT_NE(second, kStart);
  // The new start replaces the remembered return point. Counted from the first call, the first
  // shake ends at frame 30 and the second at frame 40, and both bring the camera to this position
  // instead of kStart.
  shake->ShakeIt();
  // The first shake's end falls due first and already lands on the second start.
  Frames(20);
  EXPECT_EQ(Position(), second);
  Frames(30);
  EXPECT_EQ(Position(), second);
  EXPECT_FALSE(shake->IsInvoking());
}

TEST_F(CameraShakeTest, ASecondShakeDestroysItsObjectAndAFreedSlotIsTaken) {
  EXPECT_EQ(CameraShake::instance.get(), shake);
  GameObject* other = engine.CreateObject("SecondShake");
  // The component destroys its own object while being added, so the test asks this reference,
  // which turns false on destruction, instead of the raw pointer.
  Ref<GameObject> otherRef = other;
  other->AddComponent<CameraShake>();
  EXPECT_FALSE(otherRef);
  EXPECT_EQ(CameraShake::instance.get(), shake);

  engine.Destroy(cameraObject);
  // The slot is checked after a frame has passed since Destroy; a camera added later can then
  // claim it.
  Frames(1);
  EXPECT_FALSE(CameraShake::instance);
  GameObject* third = MakeCamera("ThirdCamera", {});
  auto* taker = third->AddComponent<CameraShake>();
  EXPECT_EQ(CameraShake::instance.get(), taker);
  EXPECT_TRUE(third->IsAlive());
}

TEST_F(CameraEffectsTest, ShakeMovesTheCameraItWasGiven) {
  GameObject* camera = MakeCamera("Main Camera", {0, 0, -10});
  GameObject* holder = engine.CreateObject("Effects");
  {
    Engine::BuildScope scope(engine);
    // The camera is assigned before the scope closes. The holder has no camera of its own, so
    // movement can come only from the one given here.
    holder->AddComponent<CameraShake>()->mainCamera = camera->GetComponent<Camera>();
  }
  Frames(1);
  CameraShake::instance->ShakeIt();
  Frames(5);
  EXPECT_NE(camera->transform().position(), Vector3(0, 0, -10));
  EXPECT_EQ(holder->transform().position(), Vector3(0.0f));
  // 35 frames since the start, past the 30 that a half-second shake lasts.
  Frames(30);
  EXPECT_EQ(camera->transform().position(), Vector3(0, 0, -10));
}

// ---------------------------------------------------------------------------------------
// Follow

// The exact critically damped spring from rest: gap × (1 + ωt) × e^(−ωt), ω = 2 / smooth time.
float SpringGap(float gap, float smoothTime, float t) {
  const float omega = 2 / smoothTime;
  // The gap keeps its sign and is returned whole at t = 0. With a smooth time of 0.1, ω is 20, so
  // after 0.1 s a gap of −3 has shrunk to −3 × 3 × e^(−2) = −1.22.
  return gap * (1 + omega * t) * std::exp(-omega * t);
}

TEST_F(CameraEffectsTest, FollowKeepsXAndSpringsYAndZWithoutOvershoot) {
  for (float smoothTime : {0.1f, 0.3f}) {
    SCOPED_TRACE(smoothTime);
    GameObject* target = engine.CreateObject("Target");
    GameObject* follower = engine.CreateObject("Follower");
    follower->transform().SetPosition({1, 2, 3});
    CameraFollow* follow;
    {
      Engine::BuildScope scope(engine);
      follow = follower->AddComponent<CameraFollow>();
      follow->target = target->transform();
      follow->SmoothTime = smoothTime;
    }
    // The follower already stands at target plus offset, so these frames must capture the offset
    // without moving it.
    Frames(3);
    EXPECT_EQ(follow->offset, Vector3(1, 2, 3));
    EXPECT_EQ(follower->transform().position(), Vector3(1, 2, 3));

    target->transform().SetPosition({4, 3, -2});  // goal (5, 5, 1)
    // The follow advances with physics steps, so the spring is timed by the fixed clock and not by
    // frames. A 1/60 s frame may contain no 0.02 s step, in which case t and the position stay as
    // they were.
    const double t0 = engine.time().fixedTime;
    float lastY = 2, lastZ = 3;
    for (int frame = 0; frame < 120; ++frame) {
      Frames(1);
      const Vector3 p = follower->transform().position();
      const auto t = static_cast<float>(engine.time().fixedTime - t0);
      if (t > 0) {
        EXPECT_EQ(p.x, 5);
      }
      // The step uses a rational fit of the exponential, a few thousandths off at most.
      EXPECT_NEAR(p.y, 5 + SpringGap(2 - 5, smoothTime, t), 1e-2f);
      EXPECT_NEAR(p.z, 1 + SpringGap(3 - 1, smoothTime, t), 1e-2f);
      // Y climbs from 2 to 5 and Z falls from 3 to 1. The bounds allow equality because a frame
      // without a physics step repeats the last position.
      EXPECT_GE(p.y, lastY);
      EXPECT_LE(p.y, 5);
      EXPECT_LE(p.z, lastZ);
      EXPECT_GE(p.z, 1);
      lastY = p.y;
      lastZ = p.z;
    }
    // After two seconds even the slower spring has a gap of less than 0.0001 left, so this
    // tolerance mainly covers the fitted exponential.
    EXPECT_NEAR(lastY, 5, 2e-3f);
    EXPECT_NEAR(lastZ, 1, 2e-3f);
    // Both objects go before the next smooth time is tried, so each round has one follower and one
    // target.
    engine.Destroy(target);
    engine.Destroy(follower);
    Frames(1);
  }
}

TEST_F(CameraEffectsTest, FollowWaitsForATargetAndSetTargetTakesTheOffset) {
  GameObject* follower = engine.CreateObject("Follower");
  follower->transform().SetPosition({1, 1, 1});
  auto* follow = follower->AddComponent<CameraFollow>();
  Frames(5);
  EXPECT_EQ(follower->transform().position(), Vector3(1, 1, 1));

  GameObject* target = engine.CreateObject("Target");
  target->transform().SetPosition({0, 0, 4});
  // The offset is taken at the moment of the call, follower minus target: (1, 1, 1) − (0, 0, 4) =
  // (1, 1, −3).
  follow->SetTarget(&target->transform());
  EXPECT_EQ(follow->offset, Vector3(1, 1, -3));
  target->transform().SetPosition({3, 0, 4});
  // Two frames last 0.033 s, enough for at least one physics step. X is copied rather than sprung,
  // so it reads 3 + 1 = 4 at once.
  Frames(2);
  EXPECT_EQ(follower->transform().position().x, 4);
  EXPECT_FLOAT_EQ(follower->transform().position().y, 1);

  engine.Destroy(target);  // a destroyed target stops the follow where it stands
  Frames(2);
  const Vector3 stopped = follower->transform().position();
  Frames(5);
  EXPECT_EQ(follower->transform().position(), stopped);
}

TEST(SmoothDampTest, StepsTheSpringAndNeverPassesTheTarget) {
  const struct {
    const char* name;
    float current, target, velocity, smoothTime, dt;
    // In the fast case the unclamped spring would reach 10 + (−10 + 800 × 0.02) × e^(−0.4), about
    // 14, so the result is cut to the target and the speed drops to zero.
    float output, outVelocity;
    float tolerance;
  } cases[] = {
      // From rest, one physics step: the exact spring gives 6 − 5.6 e^(−0.4), moving at
      // 4 × 20² × 0.02 × e^(−0.4).
      {"one step from rest", 2, 6, 0, 0.1f, 0.02f, 6 - 5.6f * std::exp(-0.4f), 32 * std::exp(-0.4f), 2e-3f},
      {"moving fast at the target snaps onto it", 0, 10, 1000, 0.1f, 0.02f, 10, 0, 0},
      {"downwards past the target snaps onto it", 0, -1, -500, 0.1f, 0.02f, -1, 0, 0},
      {"no time passes", 3, 7, 2, 0.1f, 0, 3, 2, 0},
      {"at the target from rest stays", 4, 4, 0, 0.1f, 0.02f, 4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SmoothDamp reads the speed and writes the new one back through this argument, so it gets a
    // copy of the constant table entry.
    float velocity = c.velocity;
    EXPECT_NEAR(SmoothDamp(c.current, c.target, velocity, c.smoothTime, c.dt), c.output, c.tolerance);
    // Speed is allowed ten times the position error. Cases with zero tolerance must match exactly
    // in both.
    EXPECT_NEAR(velocity, c.outVelocity, c.tolerance * 10);
  }
}

// ---------------------------------------------------------------------------------------
// Depth and billboard

TEST_F(CameraEffectsTest, DepthModeGoesToTheGivenCameraOrTheOwnOne) {
  // Differs from the 0 expected on the camera that must stay untouched.
  constexpr int kDepth = 1;
  const struct {
    const char* name;
    bool ownCamera, givenCamera;
  } cases[] = {
      {"own camera, none given", true, false},
      {"another camera given", true, true},
      {"no camera at all", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine is shared by the cases, so an earlier message must not count for this one.
    engine.log().Clear();
    GameObject* object = c.ownCamera ? MakeCamera("DepthCamera", {}) : engine.CreateObject("DepthCamera");
    // Present in every case, so a mode set on the wrong camera is noticed.
    GameObject* other = MakeCamera("OtherCamera", {});
    {
      Engine::BuildScope scope(engine);
      auto* depth = object->AddComponent<CameraDepthEnable>();
      depth->depthTextureMode = kDepth;
      if (c.givenCamera) depth->mainCamera = other->GetComponent<Camera>();
    }
    Frames(1);
    if (c.ownCamera) {
      EXPECT_EQ(object->GetComponent<Camera>()->depthTextureMode, c.givenCamera ? 0 : kDepth);
    }
    EXPECT_EQ(other->GetComponent<Camera>()->depthTextureMode, c.givenCamera ? kDepth : 0);
    // The message is expected exactly when there is neither an own nor a given camera.
    EXPECT_EQ(engine.log().Contains("Camera depth without a camera on DepthCamera"), !c.ownCamera && !c.givenCamera);
    engine.Destroy(object);
    engine.Destroy(other);
    Frames(1);
  }
}

// Moves a transform in Update, before the billboard turns.
class MoveInUpdate : public Component {
 public:
  Ref<Transform> what;
  Vector3 to{0.0f};

 private:
  void Update() override {
    if (what) what->SetPosition(to);
  }
};

TEST_F(CameraEffectsTest, BillboardFacesTheCameraWhereverItMovedThisFrame) {
  GameObject* camera = MakeCamera("Main Camera", {0, 5, -10});
  GameObject* sign = engine.CreateObject("Sign");
  sign->transform().SetPosition({2, 0, 0});
  sign->AddComponent<BillBoard>()->mainCAmera = camera->GetComponent<Camera>();
  // Updated after the billboard's object, so only a turn after every Update sees the move.
  auto* mover = engine.CreateObject("Mover")->AddComponent<MoveInUpdate>();
  mover->what = camera->transform();
  mover->to = camera->transform().position();

  // The camera visits both sides of the sign and goes above and below it, so a turn that works
  // from one side alone would fail.
  for (const Vector3& to : {Vector3(0, 5, -10), Vector3(6, 1, 3), Vector3(-4, 8, 0), Vector3(2, -3, 7)}) {
    SCOPED_TRACE(to.x);
    mover->to = to;
    Frames(1);
    const Vector3 facing = glm::normalize(to - sign->transform().position());
    EXPECT_GT(glm::dot(sign->transform().forward(), facing), 1 - 1e-5f);
    EXPECT_NEAR(sign->transform().right().y, 0, 1e-5f);  // no roll: world up kept
    // A level right axis would also fit a sign hanging upside down; this rules that out.
    EXPECT_GT(sign->transform().up().y, 0);
  }
}

TEST_F(CameraEffectsTest, BillboardWithoutACameraKeepsItsRotation) {
  GameObject* sign = engine.CreateObject("Sign");
  sign->transform().SetEulerAngles({0, 40, 0});
  const Quaternion before = sign->transform().rotation();
  sign->AddComponent<BillBoard>();
  Frames(3);
  // Exact equality holds because without a camera the rotation is not written at all.
  EXPECT_EQ(sign->transform().rotation(), before);
}

}  // namespace
}  // namespace lb
