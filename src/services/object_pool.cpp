/*
 * Builds a ring of inactive copies for each pool tag and hands them out in turn instead of
 * creating objects during play. MakePools fills the dictionary and has to run before anything is
 * spawned. The spawn methods go through Rotate, which picks and activates the next copy and then
 * runs the caller's steps on it, such as placing or resetting. A copy stays in its ring while in
 * use, so nothing has to be given back; ResetPool puts the copies away together.
 */
#include "services/object_pool.h"

#include "platform/engine.h"
#include "platform/render.h"

namespace lb {

void MyObjectPool::Awake() {
  if (!instance)
    instance = this;
  else if (instance.get() != this)
    engine().Destroy(&gameObject());
  if (makeBoolsAuto) MakePools();
}

void MyObjectPool::MakePools() {
  poolDictionary.clear();
  creatingObjectsDone = false;
  Engine& e = engine();
  for (const Pool& pool : pools) {
    // Tested before any copy of this pool is made. On a repeated tag the pools built so far stay
    // usable, but creatingObjectsDone remains false.
    if (poolDictionary.contains(pool.indexTag)) {
      e.log().Error("Object pool: tag " + std::to_string(pool.indexTag) +
                    " is listed twice; the pools after it are not built");
      return;
    }
    PoolQueue queue;
    // Without a prefab the loop makes nothing, yet the tag is still registered with an empty
    // queue, which Rotate reports as empty rather than unknown.
    for (int i = 0; i < pool.size && pool.prefap; ++i) {
      GameObject* clone = e.Instantiate(pool.prefap);
      if (!clone) continue;
      clone->SetActive(false);
      clone->transform().SetParent(&transform(), true);
      queue.PushBack(clone);
    }
    poolDictionary.emplace(pool.indexTag, std::move(queue));
  }
  creatingObjectsDone = true;
}

// Handing out ignores whether a copy is still in use: with three copies, the fourth request gets
// the first one again, moved from wherever it was. On failure the steps are not run and the result
// is null.
template <class Steps>
GameObject* MyObjectPool::Rotate(int id, Steps steps) {
  const auto found = poolDictionary.find(id);
  if (found == poolDictionary.end()) {
    engine().log().Error("Object pool: no pool with tag " + std::to_string(id));
    return nullptr;
  }
  PoolQueue& queue = found->second;
  if (queue.empty()) {
    engine().log().Error("Object pool: the pool with tag " + std::to_string(id) + " is empty");
    return nullptr;
  }
  GameObject* object = queue.Front().get();
  // Turned before the null test, so a destroyed copy costs one failed request and the next request
  // reaches the copy behind it.
  queue.Rotate();
  if (!object) {
    // A copy destroyed by someone else keeps its place in the ring but is never handed out.
    engine().log().Error("Object pool: a copy of tag " + std::to_string(id) + " was destroyed");
    return nullptr;
  }
  object->SetActive(true);
  steps(*object);
  return object;
}

// Only the first component that implements the interface is found; with none, the spawn goes ahead
// without a reset.
IObjectPoolObjects* MyObjectPool::Resettable(GameObject& object) {
  for (const auto& component : object.Components())
    if (auto* resettable = dynamic_cast<IObjectPoolObjects*>(component.get())) return resettable;
  return nullptr;
}

void MyObjectPool::SpawnFromPool(int id, const Vector3& position) {
  Rotate(id, [&](GameObject& o) { o.transform().SetPosition(position); });
}

void MyObjectPool::SpawnFromPool(int id, const Vector3& position, const Quaternion& rotation) {
  Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    o.transform().SetRotation(rotation);
  });
}

void MyObjectPool::SpawnFromPool(int id, const Vector3& position, Transform& parent) {
  Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    // The copy keeps this parent on later spawns that name none, until ResetPool takes it back.
    o.transform().SetParent(&parent, true);
  });
}

GameObject* MyObjectPool::SpawnFromPoolAndReturn(int id, const Vector3& position) {
  return Rotate(id, [&](GameObject& o) { o.transform().SetPosition(position); });
}

GameObject* MyObjectPool::SpawnFromPoolAndReturn(int id, const Vector3& position, const Quaternion& rotation) {
  return Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    o.transform().SetRotation(rotation);
  });
}

void MyObjectPool::SpawnResetableFromPool(int id, const Vector3& position) {
  Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    if (IObjectPoolObjects* r = Resettable(o)) r->ResetBeforeRespawn();
  });
}

void MyObjectPool::SpawnResetableFromPool(int id, const Vector3& position, const Quaternion& rotation) {
  Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    // The reset runs between the two placements: it sees the new position but the previous
    // rotation, and any rotation it sets is overwritten by the next step.
    if (IObjectPoolObjects* r = Resettable(o)) r->ResetBeforeRespawn();
    o.transform().SetRotation(rotation);
  });
}

void MyObjectPool::SpawnResetableFromPool(int id, const Vector3& position, const Quaternion& rotation,
                                          const Vector3& target) {
  Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    if (IObjectPoolObjects* r = Resettable(o)) r->ResetBeforeRespawn(target);
    o.transform().SetRotation(rotation);
  });
}

void MyObjectPool::SpawnResetableFromPool(int id, const Vector3& position, const Vector3& target) {
  Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    if (IObjectPoolObjects* r = Resettable(o)) r->ResetBeforeRespawn(target);
  });
}

void MyObjectPool::SpawnParticleFromPool(int id, const Vector3& position) {
  Rotate(id, [&](GameObject& o) {
    o.transform().SetPosition(position);
    for (ParticleSystem* particles : o.GetComponentsInChildren<ParticleSystem>()) particles->Play();
  });
}

// Despite the name, this takes the next copy out, active and still where its last use left it.
GameObject* MyObjectPool::ReturnFromPool(int id) {
  return Rotate(id, [](GameObject&) {});
}

void MyObjectPool::ChangeSpriteFromPool(int id, int /*spriteID: what it should change is still open*/) {
  const auto found = poolDictionary.find(id);
  if (found == poolDictionary.end()) return;
  PoolQueue& queue = found->second;
  for (size_t i = 0; i < queue.size(); ++i) queue.Rotate();
}

void MyObjectPool::ResetPool() {
  for (auto& [tag, queue] : poolDictionary) {
    // Reads by index without turning the ring, so the next spawn continues with the copy that was
    // due anyway.
    for (size_t i = 0; i < queue.size(); ++i) {
      if (GameObject* object = queue.At(i).get()) {
        object->SetActive(false);
        object->transform().SetParent(&transform(), true);
      }
    }
  }
}

}  // namespace lb
