#pragma once
// Cameras: a perspective or orthographic view from a transform, with the conversions the
// game needs between the world, the screen (pixels, origin bottom left) and the viewport
// (0..1). The main camera is the one tagged "MainCamera".

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/tween.h"

namespace lb {

struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  int depthTextureMode = 0;  // 0 none; the renderer keeps a depth texture when nonzero
  int depth = 0;             // drawing order among cameras
  Color backgroundColor{0.12f, 0.12f, 0.14f, 1};  // what the view is cleared to
  // The first camera drawn always clears the view to its background; a later one draws over
  // what is there unless it clears too (a camera that takes the whole screen over).
  bool clearsView = false;

  // The first active camera tagged "MainCamera", or null.
  static Camera* Main(const Engine& engine);

  float aspect() const;
  Matrix4 ViewMatrix() const;
  Matrix4 ProjectionMatrix() const;
  // x, y in pixels; z the distance in front of the camera along its forward axis.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  // z is the distance in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Ray ScreenPointToRay(const Vector2& screen) const;
};

Tween DOFieldOfView(Engine& engine, Camera& camera, float goal, float duration);

}  // namespace lb
