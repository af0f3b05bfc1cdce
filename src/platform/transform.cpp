/*
 * Computes world placement by walking up the parent chain on every call. Nothing is cached, so a
 * moved parent shows in its descendants at once and the cost grows with depth. World setters
 * convert into the parent's space and store only local values. A link is held twice, as the
 * child's parent pointer and as an entry in the parent's list, and both sides must change
 * together.
 */
#include "platform/transform.h"

#include <algorithm>
#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/game_object.h"

namespace lb {

Transform::~Transform() {
  // The engine detaches objects before freeing them; this only guards direct deletes.
  DetachFromParent();
  // Children outlive this transform as roots. Their local values stay, and now count as world
  // values.
  for (Transform* child : children) child->parentTransform = nullptr;
}

// The parent's rotation and scale move the point too: local (1, 0, 0) under an unrotated root at
// (10, 0, 0) with scale 2 is at (12, 0, 0).
Vector3 Transform::position() const {
  return parentTransform ? parentTransform->TransformPoint(localPos) : localPos;
}

Quaternion Transform::rotation() const {
  return parentTransform ? glm::normalize(parentTransform->rotation() * localRot) : localRot;
}

// Multiplies axis by axis and ignores rotation, so under a rotated child of an unevenly scaled
// parent it only approximates the matrix's scale.
Vector3 Transform::lossyScale() const {
  return parentTransform ? parentTransform->lossyScale() * localScl : localScl;
}

void Transform::SetPosition(const Vector3& world) {
  localPos = parentTransform ? parentTransform->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(const Quaternion& world) {
  // World is parent * local, so the parent's inverse goes on the left.
  localRot = parentTransform ? glm::normalize(glm::inverse(parentTransform->rotation()) * world)
                             : glm::normalize(world);
}

Matrix4 Transform::localToWorldMatrix() const {
  // Applied right to left: scale, then rotation, then translation.
  Matrix4 local = glm::translate(Matrix4(1.0f), localPos) * glm::mat4_cast(localRot) *
                  glm::scale(Matrix4(1.0f), localScl);
  return parentTransform ? parentTransform->localToWorldMatrix() * local : local;
}

// Needs nonzero scale on every axis up the chain, since a flattened matrix has no inverse.
Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  return Vector3(worldToLocalMatrix() * Vector4(world, 1.0f));
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
  const Vector3 dir = worldTarget - position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (glm::length(dir) < 1e-6f) return;
  // quatLookAt looks down -z; the engine's forward is +z.
  SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parentTransform) return;
  assert(newParent != this && (!newParent || !newParent->IsChildOf(*this)) &&
         "SetParent would make a cycle");
  // These depend on the old parent, so they must be read before detaching.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  const bool wasActive = owner->activeInHierarchy();

  DetachFromParent();
  parentTransform = newParent;
  if (newParent) newParent->children.push_back(this);

  if (worldPositionStays) {
    // Runs after relinking, because both setters convert through the new parent.
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3(1.0f);
    // World scale 4 under a parent scale of 2 becomes local 2. An axis where the parent is 0 takes
    // the world scale undivided.
    localScl = Vector3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                       parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                       parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
  }
  owner->HierarchyChanged(wasActive);
}

Transform* Transform::GetChild(int index) const {
  assert(index >= 0 && index < childCount() && "GetChild index out of range");
  if (index < 0 || index >= childCount()) return nullptr;
  return children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!parentTransform) return owner->RootIndex();
  const auto& siblings = parentTransform->children;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  // Roots are left where they are.
  if (!parentTransform) return;
  auto& siblings = parentTransform->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  // The index counts positions after removal: in A, B, C, moving A to 1 gives B, A, C. Negative or
  // too large means last, which SetAsLastSibling relies on.
  if (index < 0 || index > static_cast<int>(siblings.size())) index = static_cast<int>(siblings.size());
  siblings.insert(siblings.begin() + index, this);
}

Transform* Transform::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children) {
    // A child destroyed this frame reads as gone, as every Ref to it does.
    if (child->owner->destroyPending || child->owner->name() != head) continue;
    if (slash == std::string_view::npos) return child;
    // A failed branch does not end the search: with two children named "Panel", the second is
    // tried when the first has no "Button".
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parentTransform)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parentTransform) t = t->parentTransform;
  return *t;
}

// Leaves local values alone and does not tell the owner; SetParent does both jobs itself.
void Transform::DetachFromParent() {
  if (!parentTransform) return;
  auto& siblings = parentTransform->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parentTransform = nullptr;
}

}  // namespace lb
