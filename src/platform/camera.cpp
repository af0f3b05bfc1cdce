/*
 * Converts points between world, viewport and screen space through view and projection matrices
 * that are rebuilt on each call, so a change to the transform or a lens field counts at once. The
 * screen conversions only scale by the screen size and leave the matrix work to the viewport ones,
 * and picking rays are built from two screen conversions in turn. Depth is measured along the
 * camera's forward axis throughout, which lets a converted point be converted back.
 */
#include "platform/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine.h"

namespace lb {

Camera* Camera::Main(const Engine& engine) {
  // Asked every frame (the tap dispatcher, the steps): found in place, with no list made.
  Camera* found = nullptr;
  engine.FirstRoot([&found](const GameObject& root) {
    found = root.FindComponentInChildren<Camera>(
        [](const Camera& camera) { return camera.gameObject().CompareTag("MainCamera") && camera.isActiveAndEnabled(); });
    return found != nullptr;
  });
  return found;
}

float Camera::aspect() const {
  // Both sides must be positive for the texture to count; otherwise the screen decides, and 1080
  // by 1920 gives 0.5625.
  if (targetTexture && targetTexture->width > 0 && targetTexture->height > 0)
    return static_cast<float>(targetTexture->width) / static_cast<float>(targetTexture->height);
  const AppServices& app = engine().app();
  return app.screenHeight() > 0 ? static_cast<float>(app.screenWidth()) / static_cast<float>(app.screenHeight()) : 1;
}

Matrix4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  // The transform's scale is left out on purpose of the matrix, since it would otherwise stretch
  // the view and its depths.
  const Matrix4 world = glm::translate(Matrix4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(world);
}

Matrix4 Camera::ProjectionMatrix() const {
  if (orthographic) {
    // Half extents: size 5 at aspect 0.5625 gives 5 up and 2.8125 sideways.
    const float h = orthographicSize, w = orthographicSize * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector4 view = ViewMatrix() * Vector4(world, 1.0f);
  const Vector4 clip = ProjectionMatrix() * view;
  // In perspective, w is 0 for a point level with the camera, so a tiny value avoids dividing by
  // zero.
  const float w = clip.w != 0 ? clip.w : 1e-6f;
  // Maps -1..1 to 0..1, while z stays the view-space distance, which is positive in front because
  // the view is left-handed.
  return Vector3((clip.x / w + 1) / 2, (clip.y / w + 1) / 2, view.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  const AppServices& app = engine().app();
  return Vector3(v.x * static_cast<float>(app.screenWidth()), v.y * static_cast<float>(app.screenHeight()), v.z);
}

// Unprojects the viewport position on the near and far planes to get a ray, then follows it to the
// wanted depth. This serves perspective and orthographic views alike.
Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const Matrix4 inverse = glm::inverse(ProjectionMatrix() * ViewMatrix());
  const Vector2 ndc(viewport.x * 2 - 1, viewport.y * 2 - 1);
  Vector4 nearPoint = inverse * Vector4(ndc, -1, 1);
  Vector4 farPoint = inverse * Vector4(ndc, 1, 1);
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  const Vector3 dir = glm::normalize(Vector3(farPoint - nearPoint));
  // Walk along the ray to the point whose distance along the camera's forward is z.
  const Vector3 forward = transform().forward();
  const Vector3 origin = transform().position();
  const float along = glm::dot(dir, forward);
  const Vector3 start(nearPoint);
  const float startDepth = glm::dot(start - origin, forward);
  // Dividing by the forward share of the direction turns depth into ray length: from depth 0.3 to
  // 10 with a share of 0.97, s is 10.
  const float s = along != 0 ? (viewport.z - startDepth) / along : 0;
  return start + dir * s;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const AppServices& app = engine().app();
  return ViewportToWorldPoint(Vector3(screen.x / static_cast<float>(app.screenWidth()),
                                      screen.y / static_cast<float>(app.screenHeight()), screen.z));
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
  // Two points one unit apart in depth fix the direction, whichever projection is in use.
  const Vector3 nearPoint = ScreenToWorldPoint(Vector3(screen, nearClipPlane));
  const Vector3 farPoint = ScreenToWorldPoint(Vector3(screen, nearClipPlane + 1));
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Tween DOFieldOfView(Engine& engine, Camera& camera, float goal, float duration) {
  Ref<Camera> ref(camera);
  return engine.tweens().To(camera, duration, [ref, goal] {
    const float from = ref->fieldOfView;
    // Blends from the captured start: 60 towards 40 at e 0.25 gives 55.
    return [ref, from, goal](float e) { ref->fieldOfView = from + (goal - from) * e; };
  });
}

}  // namespace lb
