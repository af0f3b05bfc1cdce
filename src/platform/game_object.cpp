#include "platform/game_object.h"

#include "platform/engine.h"

namespace lb {

GameObject::GameObject(Engine& engine, std::string name)
    : ownerEngine(&engine), objectName(std::move(name)), ownTransform(*this) {}

GameObject::~GameObject() {
  // Components go first: their destructors may still look at the transform.
  components.clear();
}

void GameObject::SetActive(bool value) {
  if (selfActive == value) return;
  const bool wasActive = activeInHierarchy();
  selfActive = value;
  HierarchyChanged(wasActive);
}

void GameObject::RefreshHierarchyActive() {
  const Transform* parent = ownTransform.parent();
  const bool now = selfActive && (!parent || parent->gameObject().hierarchyActive);
  hierarchyActive = now;
  // A child whose kept state still holds keeps its whole subtree's too.
  for (int i = 0; i < ownTransform.childCount(); ++i) {
    GameObject& child = ownTransform.GetChild(i)->gameObject();
    if (child.hierarchyActive != (child.selfActive && now)) child.RefreshHierarchyActive();
  }
}

void GameObject::HierarchyChanged(bool wasActiveInHierarchy) {
  RefreshHierarchyActive();
  const bool nowActive = activeInHierarchy();
  if (nowActive == wasActiveInHierarchy) return;
  if (nowActive)
    ownerEngine->ActivateTree(*this);
  else
    ownerEngine->DeactivateTree(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner = this;
  components.push_back(std::move(component));
  if (destroyPending) {
    // Added to an object that is already going: it never wakes and goes with the object.
    raw->destroyPending = true;
    raw->MarkDestroyed();
    return;
  }
  ownerEngine->RegisterComponent(raw);
}

int GameObject::RootIndex() const {
  int index = 0;
  for (GameObject* root : ownerEngine->RootObjects()) {
    if (root == this) return index;
    ++index;
  }
  return -1;
}

std::string GameObject::Path() const {
  std::string path = objectName;
  for (const Transform* t = ownTransform.parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
  return path;
}

}  // namespace lb
