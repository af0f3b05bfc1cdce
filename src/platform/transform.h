#pragma once
// Placement in the scene: local position, rotation and scale relative to a parent, and the
// ordered list of children. World values are derived from the chain of parents on demand.

#include <string_view>
#include <algorithm>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

namespace lb {

class GameObject;

class Transform final : public Object {
 public:
  explicit Transform(GameObject& owner) : owner(&owner) {}
  ~Transform() override;

  GameObject& gameObject() const { return *owner; }

  // Local placement, relative to the parent.
  const Vector3& localPosition() const { return localPos; }
  const Quaternion& localRotation() const { return localRot; }
  const Vector3& localScale() const { return localScl; }
  void SetLocalPosition(const Vector3& value) { localPos = value; }
  void SetLocalRotation(const Quaternion& value) { localRot = glm::normalize(value); }
  void SetLocalScale(const Vector3& value) { localScl = value; }
  Vector3 localEulerAngles() const { return EulerAngles(localRot); }
  void SetLocalEulerAngles(const Vector3& deg) { localRot = Euler(deg); }

  // World placement.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  Vector3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetPosition(const Vector3& world);
  void SetRotation(const Quaternion& world);
  void SetEulerAngles(const Vector3& deg) { SetRotation(Euler(deg)); }

  Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
  Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
  Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }

  void Translate(const Vector3& worldOffset) { SetPosition(position() + worldOffset); }
  // Rotates by Euler angles in degrees about the object's own axes.
  void Rotate(const Vector3& deg) { localRot = glm::normalize(localRot * Euler(deg)); }
  void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));

  // Hierarchy. With worldPositionStays the object keeps its world placement under the new
  // parent; without it the local values are kept and the world placement follows the parent.
  Transform* parent() const { return parentTransform; }
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children.size()); }
  // Room for this many children, so adding them later takes nothing from the heap.
  void ReserveChildren(int count) { children.reserve(static_cast<size_t>(std::max(count, 0))); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  // First descendant by a '/'-separated path of child names ("Panel/Button"), skipping
  // children that are being destroyed.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;
  Transform& root();

 private:
  friend class Engine;
  void DetachFromParent();

  GameObject* owner;
  Transform* parentTransform = nullptr;
  std::vector<Transform*> children;
  Vector3 localPos{0.0f};
  Quaternion localRot{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScl{1.0f};
};

}  // namespace lb
