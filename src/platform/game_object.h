#pragma once
// A scene object: a name, a tag, a layer, an active flag, a Transform and its components.
// It is active in the hierarchy when it and every ancestor are active. The engine that
// created it owns it; everything else holds a Ref.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/component.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/transform.h"

namespace lb {

class Engine;

class GameObject final : public Object {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  const std::string& name() const { return objectName; }
  void SetName(std::string value) { objectName = std::move(value); }
  const std::string& tag() const { return objectTag; }
  void SetTag(std::string value) { objectTag = std::move(value); }
  bool CompareTag(std::string_view value) const { return objectTag == value; }
  int layer() const { return objectLayer; }
  void SetLayer(int value) { objectLayer = value; }

  Transform& transform() { return ownTransform; }
  const Transform& transform() const { return ownTransform; }
  Engine& engine() const { return *ownerEngine; }

  bool activeSelf() const { return selfActive; }
  // Kept as objects are activated, deactivated and moved between parents, so asking costs
  // nothing however deep the object lies.
  bool activeInHierarchy() const { return hierarchyActive; }
  // Runs OnEnable/OnDisable on the components whose state changes, at once; deactivating
  // also stops their routines.
  void SetActive(bool value);

  // Adds a component. Outside a build, Awake and OnEnable run at once when the object is
  // active in the hierarchy; inside a build (a prefab or a scene being made) they run when
  // the build ends, after every field has been set.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components)
      if (auto* found = dynamic_cast<T*>(c.get()); found && !c->destroyPending) return found;
    return nullptr;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (int i = 0; i < ownTransform.childCount(); ++i)
      if (T* found = ownTransform.GetChild(i)->gameObject().GetComponentInChildren<T>(includeInactive))
        return found;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  // The same into a caller's vector, cleared first, which keeps its capacity: no
  // allocation once it has grown to size.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    CollectInChildren(out, includeInactive);
  }
  // The first component of this type on this object or below it (depth first) that pred
  // accepts, without gathering the others.
  template <class T, class Pred>
  T* FindComponentInChildren(Pred&& pred, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    for (const auto& c : components)
      if (auto* found = dynamic_cast<T*>(c.get()); found && !c->destroyPending && pred(*found)) return found;
    for (int i = 0; i < ownTransform.childCount(); ++i)
      if (T* found = ownTransform.GetChild(i)->gameObject().FindComponentInChildren<T>(pred, includeInactive))
        return found;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &ownTransform; t; t = t->parent())
      if (T* found = t->gameObject().GetComponent<T>()) return found;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

  // The template this object was built from, if any; cloning the object builds it again.
  const PrefabRef& prefab() const { return sourcePrefab; }
  bool IsDestroyPending() const { return destroyPending; }
  // "Parent/Child/Name", for logs and reports.
  std::string Path() const;

 private:
  friend class Engine;
  friend class Transform;

  void Attach(std::unique_ptr<Component> component);
  // After a change of the own flag or of the parent: the kept state of this object and
  // everything below it first, then OnEnable or OnDisable where it changed.
  void HierarchyChanged(bool wasActiveInHierarchy);
  void RefreshHierarchyActive();
  int RootIndex() const;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components)
      if (auto* found = dynamic_cast<T*>(c.get()); found && !c->destroyPending) out.push_back(found);
    for (int i = 0; i < ownTransform.childCount(); ++i)
      ownTransform.GetChild(i)->gameObject().CollectInChildren(out, includeInactive);
  }

  Engine* ownerEngine;
  std::string objectName;
  std::string objectTag = "Untagged";
  int objectLayer = 0;
  bool selfActive = true;
  bool hierarchyActive = true;  // selfActive and every ancestor's
  bool destroyPending = false;
  bool survivesLoads = false;
  PrefabRef sourcePrefab;
  Transform ownTransform;
  std::vector<std::unique_ptr<Component>> components;
};

}  // namespace lb
