/*
 * Moves and adjusts cameras from engine callbacks: an eased field of view with a glide to an end
 * pose, a random shake, a spring follow, a depth-texture setting and an object that turns to face
 * a camera. The zoom calls just reset a clock and a flag, and the per-frame update turns these
 * into a field of view. Shakes save the camera's position, let random steps pile up on it and then
 * put it back, so the save must come before the first step. The follow hands its per-axis
 * velocities to SmoothDamp, which keeps no state of its own.
 */
#include "effects/camera_effects.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace lb {

namespace {

constexpr float kEndPosMoveTime = 0.7f;
// Shorter than a frame, so a repeating step runs once per frame.
constexpr float kShakeStepRate = 0.005f;
constexpr float kStopShakingDelay = 0.1f;

}  // namespace

// From 0 towards 1 at rest, with smoothTime 0.1 and deltaTime 0.02: omega is 20, x is 0.4, decay
// about 0.67, so the result is about 0.06 and the velocity about 5.4. The slow first step is the
// spring gathering speed.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  if (deltaTime <= 0) return current;
  // The floor keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // A close rational fit of exp(-x) that stays stable for large steps.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // A large step can carry the approximation past the target; a follower must not swing.
  if ((target - current > 0.0f) == (output > target)) {
    // With the target above current this runs when output is above it; with the target below, when
    // output is at or below it. Clearing the velocity keeps leftover speed out of the next step.
    output = target;
    velocity = 0;
  }
  return output;
}

// ---- CameraZoomEffect ----

void CameraZoomEffect::Awake() {
  if (!instance) instance = this;
}

void CameraZoomEffect::Start() {
  mainCamera = gameObject().GetComponent<Camera>();
  if (!mainCamera) engine().log().Debug("Camera zoom without a camera on " + gameObject().name());
}

void CameraZoomEffect::Update() {
  currentTime += engine().time().deltaTime;
  const float t = Clamp01(currentTime / zoomTime);
  Camera* camera = mainCamera.get();
  if (!camera) return;
  if (zoom)
    camera->fieldOfView = cameralerpRange.y + (cameralerpRange.x - cameralerpRange.y) * t;
  else
    camera->fieldOfView = cameralerpRange.x + (cameralerpRange.y - cameralerpRange.x) * t;
}

void CameraZoomEffect::ActivateZoom() {
  currentTime = 0;
  zoom = true;
}

void CameraZoomEffect::DeactivateZoom() {
  if (!zoom) return;
  currentTime = 0;
  zoom = false;
}

void CameraZoomEffect::MoveEndPos() {
  atEndPosition = true;
  StartRoutine(CameraEndPosMove());
}

// Blends from the pose saved at the start, not from the current one, so the glide is even in time:
// at 0.35 s k is 0.5.
Routine CameraZoomEffect::CameraEndPosMove() {
  if (!targeEndPos) {
    engine().log().Debug("Camera end position not set");
    co_return;
  }
  Transform& self = transform();
  const Vector3 startPosition = self.position();
  const Quaternion startRotation = self.rotation();
  float t = 0;
  while (t < kEndPosMoveTime) {
    // The clock advances before the pose is set, so the pass that crosses the limit has k = 1 and
    // lands exactly on the goal.
    t += engine().time().deltaTime;
    const float k = Clamp01(t / kEndPosMoveTime);
    // The pose is read every frame, so a target that moves is still reached.
    if (Transform* goal = targeEndPos.get()) {
      self.SetPosition(startPosition + (goal->position() - startPosition) * k);
      self.SetRotation(Nlerp(startRotation, goal->rotation(), k));
    }
    co_await NextFrame();
  }
}

// ---- CameraShake ----

void CameraShake::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  if (!mainCamera) mainCamera = gameObject().GetComponent<Camera>();
}

void CameraShake::RememberPosition() {
  if (Camera* camera = mainCamera.get()) cameraInitialPosition = camera->transform().position();
}

void CameraShake::ShakeStep(float magnitude) {
  Camera* camera = mainCamera.get();
  if (!camera) return;
  Random& random = engine().random();
  // Maps a random value from 0..1 to -magnitude..magnitude: 0.75 with magnitude 0.05 gives 0.025.
  const float dx = random.Value() * 2 * magnitude - magnitude;
  const float dy = random.Value() * 2 * magnitude - magnitude;
  camera->transform().Translate(Vector3(dx, dy, 0));
}

void CameraShake::ShakeIt() {
  RememberPosition();
  InvokeRepeating(&CameraShake::StartCameraShaking, 0, kShakeStepRate);
  Invoke(&CameraShake::StopCameraShaking, shakeTime);
}

void CameraShake::WeakShake() { ShakeIt(); }

// Uses its own step and stop callbacks, so a normal shake that ends meanwhile does not cancel
// these steps.
void CameraShake::ShakeItDeath() {
  RememberPosition();
  InvokeRepeating(&CameraShake::StartEndCameraShaking, 0, kShakeStepRate);
  Invoke(&CameraShake::StopEndCameraShaking, endshakeTime);
}

void CameraShake::ShakeItIEnumerator() {
  RememberPosition();
  StartRoutine(ShakeIEnumerator());
}

void CameraShake::StartShaking() {
  RememberPosition();
  InvokeRepeating(&CameraShake::StartCameraShaking, 0, kShakeStepRate);
}

// Shares its stop callback with ShakeIt, so it also ends a timed normal shake. The routine shake
// watches its own clock and runs on.
void CameraShake::StopShaking() { Invoke(&CameraShake::StopCameraShaking, kStopShakingDelay); }

void CameraShake::StartCameraShaking() { ShakeStep(shakeMagnetude); }

void CameraShake::StartEndCameraShaking() { ShakeStep(endshakeMagnetude); }

void CameraShake::StopCameraShaking() {
  // The repeat is cancelled before the position is restored, so no later step moves the camera off
  // it again.
  CancelInvoke(&CameraShake::StartCameraShaking);
  if (Camera* camera = mainCamera.get()) camera->transform().SetPosition(cameraInitialPosition);
}

void CameraShake::StopEndCameraShaking() {
  CancelInvoke(&CameraShake::StartEndCameraShaking);
  if (Camera* camera = mainCamera.get()) camera->transform().SetPosition(cameraInitialPosition);
}

Routine CameraShake::ShakeIEnumerator() {
  float t = 0;
  while (t < shakeTime) {
    StartCameraShaking();
    t += engine().time().deltaTime;
    co_await NextFrame();
  }
  if (Camera* camera = mainCamera.get()) camera->transform().SetPosition(cameraInitialPosition);
}

// ---- CameraFollow ----

void CameraFollow::TakeOffset() {
  if (Transform* followed = target.get()) offset = transform().position() - followed->position();
}

void CameraFollow::Start() { TakeOffset(); }

// Taking the offset anew keeps the camera where it stands when the target changes. From (0, 5,
// -10) with a target at (0, 1, 0) the offset is (0, 4, -10).
void CameraFollow::SetTarget(Transform* trans) {
  target = trans;
  TakeOffset();
}

void CameraFollow::FixedUpdate() {
  Transform* followed = target.get();
  if (!followed) return;
  const Vector3 goal = followed->position() + offset;
  const Vector3 now = transform().position();
  const float dt = engine().time().deltaTime;
  transform().SetPosition(Vector3(goal.x, SmoothDamp(now.y, goal.y, yVelocity, SmoothTime, dt),
                                  SmoothDamp(now.z, goal.z, zVelocity, SmoothTime, dt)));
}

// ---- CameraDepthEnable ----

void CameraDepthEnable::Start() {
  if (!mainCamera) mainCamera = gameObject().GetComponent<Camera>();
  if (Camera* camera = mainCamera.get())
    camera->depthTextureMode = depthTextureMode;
  else
    engine().log().Debug("Camera depth without a camera on " + gameObject().name());
}

// ---- BillBoard ----

void BillBoard::LateUpdate() {
  if (Camera* camera = mainCAmera.get()) transform().LookAt(camera->transform().position(), Vector3(0, 1, 0));
}

}  // namespace lb
