#pragma once
// A recycling ring of pre-made copies, handed out by tag. Every copy is cloned once when
// the level scene is built; a spawned copy goes straight back to the rear of its queue, so
// spawn k of a tag always gets clone k mod size, in use or not. Nothing is created after
// the building and nothing is returned: spawning allocates nothing.

#include <map>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/prefab.h"
#include "platform/ref.h"

namespace lb {

class GameObject;
class Transform;

// What a pooled object may carry so the resettable spawns can reset it.
class IObjectPoolObjects {
 public:
  virtual ~IObjectPoolObjects() = default;
  virtual void ResetBeforeRespawn() = 0;
  virtual void ResetBeforeRespawn(const Vector3& pos) = 0;
};

// A first-in-first-out ring: the front copy is handed out and goes to the rear at once.
// Kept as a vector and a head index so rotating never allocates.
class PoolQueue {
 public:
  void PushBack(Ref<GameObject> object) { items.push_back(std::move(object)); }
  size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const Ref<GameObject>& Front() const { return items[head]; }
  // The object at position i from the front.
  const Ref<GameObject>& At(size_t i) const { return items[(head + i) % items.size()]; }
  // Front to rear.
  void Rotate() { head = (head + 1) % items.size(); }

 private:
  std::vector<Ref<GameObject>> items;
  size_t head = 0;
};

struct Pool {
  int indexTag = 0;  // unique within the pool list
  PrefabRef prefap;
  int size = 0;
};

class MyObjectPool : public Component {
 public:
  static inline Ref<MyObjectPool> instance;

  bool makeBoolsAuto = true;
  std::vector<Pool> pools;
  std::map<int, PoolQueue> poolDictionary;
  bool creatingObjectsDone = false;

  void MakePools();
  void MakePoolsCall() { MakePools(); }
  void ResetPool();

  void SpawnFromPool(int id, const Vector3& position);
  void SpawnFromPool(int id, const Vector3& position, const Quaternion& rotation);
  void SpawnFromPool(int id, const Vector3& position, Transform& parent);
  GameObject* SpawnFromPoolAndReturn(int id, const Vector3& position);
  GameObject* SpawnFromPoolAndReturn(int id, const Vector3& position, const Quaternion& rotation);
  void SpawnResetableFromPool(int id, const Vector3& position);
  void SpawnResetableFromPool(int id, const Vector3& position, const Quaternion& rotation);
  void SpawnResetableFromPool(int id, const Vector3& position, const Quaternion& rotation, const Vector3& target);
  void SpawnResetableFromPool(int id, const Vector3& position, const Vector3& target);
  // Moves the next copy there and plays its particle systems (children included).
  void SpawnParticleFromPool(int id, const Vector3& position);
  GameObject* ReturnFromPool(int id);
  // Walks the tag's queue once round; nothing in the game calls it.
  void ChangeSpriteFromPool(int id, int spriteID);

 private:
  void Awake() override;
  // Takes the front copy, activates it, runs the steps, puts it back at the rear. Null
  // (with an error line) for a tag without a queue or with an empty one.
  template <class Steps>
  GameObject* Rotate(int id, Steps steps);
  static IObjectPoolObjects* Resettable(GameObject& object);
};

}  // namespace lb
