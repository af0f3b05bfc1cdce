#pragma once
// Small components that move or adjust cameras and camera-facing objects.
//
// CameraZoomEffect is the one the game drives from code: the resin step zooms the main
// camera in while the finger is down, and the level's finale glides the camera to its end
// pose. CameraShake, CameraFollow, CameraDepthEnable and BillBoard work from their own
// engine callbacks and from operations a scene or an animation may call.
//
// None of them reads input: the callers decide when a press or a release happened.

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/transform.h"

namespace lb {

// Eases the field of view of the camera on its own object between a zoomed-in and a rest
// value, and glides that object to the finale's pose. Sits on the main camera; the first
// one created takes `instance`, a second stays unregistered.
class CameraZoomEffect : public Component {
 public:
  static inline Ref<CameraZoomEffect> instance;

  // Field of view zoomed in (x) and at rest (y), in degrees.
  Vector2 cameralerpRange{55, 60};
  float zoomTime = 0.6f;  // seconds a zoom change takes
  // The camera's pose for the finale; the scene must set it, or the glide is skipped
  // with a debug log line.
  Ref<Transform> targeEndPos;
  bool zoom = false;  // zoomed in, or zooming in
  // The camera on this object, taken before the first frame.
  Ref<Camera> mainCamera;
  // Seconds since the last zoom change. Starting past zoomTime shows the rest value from
  // the first frame.
  float currentTime = 1;
  // Set once MoveEndPos was asked for (the finale has begun), whether or not the glide
  // could run.
  bool atEndPosition = false;

  // Every change eases from the far end of the range, not from the current field of
  // view, so a change that interrupts another makes the view jump.
  void ActivateZoom();
  // Only while zoomed: releasing twice does not restart the ease back.
  void DeactivateZoom();
  // Glides this object's world position and rotation to targeEndPos over 0.7 s.
  void MoveEndPos();

 private:
  void Awake() override;
  void Start() override;
  void Update() override;
  Routine CameraEndPosMove();
};

// Jitters a camera in its view plane and puts it back where the shake began. The first
// one created takes `instance`; a later one destroys its own object.
class CameraShake : public Component {
 public:
  static inline Ref<CameraShake> instance;

  float shakeTime = 0.5f;         // seconds of a normal shake
  float shakeMagnetude = 0.05f;   // largest step of a normal shake, per axis
  // The camera that shakes; the one on this object when the scene leaves it empty.
  Ref<Camera> mainCamera;
  float endshakeTime = 0.5f;      // seconds of the strong shake
  float endshakeMagnetude = 0.1f; // largest step of the strong shake, per axis
  // Where the camera returns when a shake ends: the position at the latest shake start,
  // so a shake started during another returns to the second start.
  Vector3 cameraInitialPosition{0.0f};

  // A normal shake of shakeTime seconds (the two are the same shake).
  void ShakeIt();
  void WeakShake();
  // The strong shake: endshakeMagnetude for endshakeTime seconds.
  void ShakeItDeath();
  // A normal shake run as a timed sequence, one step per frame.
  void ShakeItIEnumerator();
  // A normal shake with no end, until StopShaking.
  void StartShaking();
  // Ends the shake 0.1 s later, back at the remembered position even if something else
  // moved the camera meanwhile.
  void StopShaking();

  // The steps the shakes invoke by name. A step moves the camera from where it stands,
  // so steps add up until the shake's end puts it back. Repeated every 0.005 s, a step
  // runs at most once per frame.
  void StartCameraShaking();
  void StopCameraShaking();
  void StartEndCameraShaking();
  void StopEndCameraShaking();

 private:
  void Awake() override;
  Routine ShakeIEnumerator();
  void RememberPosition();
  void ShakeStep(float magnitude);
};

// Keeps the offset to a target: x exactly, y and z through a critically damped spring, on
// every physics step.
class CameraFollow : public Component {
 public:
  Ref<Transform> target;
  float SmoothTime = 0.1f;  // seconds the spring takes to close most of a gap
  Vector3 offset{0.0f};     // own position minus the target's, taken at Start and SetTarget
  float yVelocity = 0;      // the spring's state, per axis
  float zVelocity = 0;

  void SetTarget(Transform* trans);

 private:
  void Start() override;
  void FixedUpdate() override;
  void TakeOffset();
};

// Gives a camera the depth texture the scene's effects sample.
class CameraDepthEnable : public Component {
 public:
  // The camera on this object when the scene leaves it empty.
  Ref<Camera> mainCamera;
  int depthTextureMode = 0;  // the renderer's depth-texture flags, set by the scene

 private:
  void Start() override;
};

// Turns its object to face a camera (world up kept), after the frame's other movement.
class BillBoard : public Component {
 public:
  Ref<Camera> mainCAmera;  // set by the scene

 private:
  void LateUpdate() override;
};

// One step of a critically damped spring from current towards target over deltaTime,
// with velocity carrying the spring's state between steps and no speed limit. It never
// passes the target: landing beyond it snaps onto it.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

}  // namespace lb
