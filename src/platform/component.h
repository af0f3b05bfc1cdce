#pragma once
// Base of every scene component. The engine drives the lifecycle hooks below, in this
// order: Awake when the object is created (or first activated), OnEnable each time the
// component becomes active and enabled, Start once before its first Update, then every
// frame FixedUpdate (zero or more fixed steps), Update and LateUpdate; OnDisable when it
// stops being active and enabled, OnDestroy when it is destroyed. The hooks are private:
// only the engine calls them, so no subclass can skip a transition.
//
// A component that does not override FixedUpdate, Update or LateUpdate is dropped from that
// pass after its first call (the default hook marks it), so a scene of resting props costs
// the frame loop nothing; the others keep their order.

#include <coroutine>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

#include "platform/inline_function.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace lb {

class Engine;
class GameObject;
class Transform;

// Names a delayed call by the member function it calls: the class and the pointer's bytes,
// held inline, so that scheduling, cancelling or asking about one takes nothing from the
// heap (a coin burst schedules its next coin every few frames). No type: any call.
struct InvokeKey {
  const std::type_info* type = nullptr;
  alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};

  bool any() const { return type == nullptr; }
  bool operator==(const InvokeKey& other) const {
    const bool sameType = type == other.type || (type && other.type && *type == *other.type);
    return sameType && std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
  }
};

// A delayed call: a component and a member function pointer fit inside.
using InvokeCall = InlineFunction<void(), 32>;

class Component : public Object {
 public:
  GameObject& gameObject() const { return *owner; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabledFlag; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  // Timed sequences owned by this component. The routine runs at once up to its first
  // wait. It is stopped where it stands by StopRoutine, and stops with the component's
  // object when that is deactivated or destroyed; disabling the component alone does not.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // Delayed and repeating calls of a member function, in scaled seconds, cancelled by
  // naming the same function. They keep running while the object is inactive, as
  // callers expect of a countdown, and end when the component is destroyed.
  template <class T>
  void Invoke(void (T::*method)(), float delay) {
    Schedule(KeyOf(method), BindTo(method), delay, -1.0f);
  }
  template <class T>
  void InvokeRepeating(void (T::*method)(), float delay, float rate) {
    Schedule(KeyOf(method), BindTo(method), delay, rate);
  }
  template <class T>
  void CancelInvoke(void (T::*method)()) {
    Cancel(KeyOf(method));
  }
  void CancelInvoke() { Cancel(InvokeKey{}); }
  template <class T>
  bool IsInvoking(void (T::*method)()) const {
    return Invoking(KeyOf(method));
  }
  // Any invocation of this component pending.
  bool IsInvoking() const { return Invoking(InvokeKey{}); }

 protected:
  Component() = default;

 private:
  friend class Engine;
  friend class GameObject;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() { withoutHooks |= kNoFixedUpdate; }
  virtual void Update() { withoutHooks |= kNoUpdate; }
  virtual void LateUpdate() { withoutHooks |= kNoLateUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The player tapped (pressed and released over) this object's collider.
  virtual void OnTapped() {}

  template <class T>
  static InvokeKey KeyOf(void (T::*method)()) {
    InvokeKey key;
    static_assert(sizeof(method) <= sizeof(key.bytes));
    key.type = &typeid(T);
    std::memcpy(key.bytes, &method, sizeof(method));
    return key;
  }
  template <class T>
  InvokeCall BindTo(void (T::*method)()) {
    T* self = static_cast<T*>(this);
    return [self, method] { (self->*method)(); };
  }
  void Schedule(const InvokeKey& key, InvokeCall call, float delay, float rate);
  void Cancel(const InvokeKey& key);
  bool Invoking(const InvokeKey& key) const;

  static constexpr std::uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;

  GameObject* owner = nullptr;
  std::uint8_t withoutHooks = 0;  // the per-frame hooks found not overridden
  bool enabledFlag = true;
  bool awoken = false;
  bool started = false;
  bool enableCalled = false;  // between OnEnable and OnDisable
  bool destroyPending = false;
};

}  // namespace lb
