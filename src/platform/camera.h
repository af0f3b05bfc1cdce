#pragma once
// Cameras: a perspective or orthographic view from a transform, with the conversions the
// game needs between the world, the screen (pixels, origin bottom left) and the viewport
// (0..1). The main camera is the one tagged "MainCamera".

#include <cstdint>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/texture.h"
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
  // The layers (bit n for layer n) whose objects this camera draws.
  std::uint32_t cullingMask = kEverything;
  // Set: the camera draws into this texture instead of the screen, and only when asked
  // (Render), never every frame. The renderer leaves the drawing in the texture's pixels and
  // bumps its version, so UI images and sprites show it like any other texture and tests
  // read it back; its aspect is the texture's.
  TextureRef targetTexture;

  static constexpr std::uint32_t kEverything = 0xFFFFFFFFu;
  static constexpr std::uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
  bool Draws(int layer) const { return (cullingMask & LayerBit(layer)) != 0; }

  // Asks for one drawing into targetTexture at this frame's render (several asks before it
  // are one drawing). A backend without a GPU draws nothing: renderedCount stays, and the
  // texture keeps whatever its owner put in it.
  void Render() { ++renderRequests; }
  bool renderPending() const { return renderRequests != rendersDone; }
  int renderedCount() const { return rendered; }
  // The renderer's answer to the pending ask.
  void MarkRendered() {
    rendersDone = renderRequests;
    ++rendered;
  }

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

 private:
  std::uint64_t renderRequests = 0, rendersDone = 0;
  int rendered = 0;
};

Tween DOFieldOfView(Engine& engine, Camera& camera, float goal, float duration);

}  // namespace lb
