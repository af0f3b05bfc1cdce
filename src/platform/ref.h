#pragma once
// Weak references between scene objects. The scene owns every object; everything else
// holds a Ref, which reads as empty once its target has been destroyed. That is how
// "a slot whose object was destroyed counts as empty" holds, and why no component can
// reach freed memory through another.

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace lb {

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct Liveness {
  bool alive = true;
};

// Base of everything a Ref can point at (game objects and components).
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life->alive = false; }

  const std::shared_ptr<Liveness>& Life() const { return life; }
  bool IsAlive() const { return life->alive; }

 private:
  friend class Engine;      // marks objects destroyed the moment Destroy is called
  friend class GameObject;  // and a component added to an object already going
  void MarkDestroyed() { life->alive = false; }


  std::shared_ptr<Liveness> life = std::make_shared<Liveness>();
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr(target), life(target ? target->Life() : nullptr) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : ptr(other.ptr), life(other.life) {}

  // The target, or nullptr once it was destroyed (or was never set).
  T* get() const { return life && life->alive ? ptr : nullptr; }
  T* operator->() const {
    T* target = get();
    assert(target && "Ref used after its target was destroyed");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ptr = nullptr;
    life.reset();
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  template <class U>
  friend class Ref;
  T* ptr = nullptr;
  std::shared_ptr<Liveness> life;
};

}  // namespace lb
