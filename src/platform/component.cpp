/*
 * Ties a component to the engine its owning object belongs to. Switching it on or off calls the
 * matching hook at once and leaves Start to the engine's queue. Routines and delayed calls go to
 * the engine with this component as their key, which is how they are later found and stopped.
 */
#include "platform/component.h"

#include "platform/engine.h"
#include "platform/game_object.h"

namespace lb {

Transform& Component::transform() const { return owner->transform(); }

Engine& Component::engine() const { return owner->engine(); }

bool Component::isActiveAndEnabled() const {
  return enabledFlag && !destroyPending && owner && owner->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
  if (enabledFlag == value) return;
  enabledFlag = value;
  // Before Awake, or while the object is inactive, just the flag changes and no hook runs from
  // here.
  if (!awoken || destroyPending || !owner->activeInHierarchy()) return;
  Engine& e = engine();
  // enableCalled keeps OnEnable and OnDisable strictly paired.
  if (value && !enableCalled) {
    enableCalled = true;
    OnEnable();
    if (!started) e.startQueue.push_back(this);
  } else if (!value && enableCalled) {
    enableCalled = false;
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // An inactive object cannot run sequences, just as it cannot receive Update.
  if (destroyPending || !owner->activeInHierarchy()) return {};
  return engine().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
  engine().routines().Stop(handle);
  handle.Clear();
}

void Component::StopAllRoutines() { engine().routines().StopAllOf(this); }

void Component::Schedule(const InvokeKey& key, InvokeCall call, float delay, float rate) {
  if (destroyPending) return;
  engine().Schedule(this, key, std::move(call), delay, rate);
}

void Component::Cancel(const InvokeKey& key) { engine().CancelInvocations(this, key); }

bool Component::Invoking(const InvokeKey& key) const { return engine().IsInvoking(this, key); }

}  // namespace lb
