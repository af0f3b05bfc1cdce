#include "platform/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/store.h"
#include "platform/tween.h"

namespace lb {

namespace {
constexpr size_t kFrameQueueRoom = 64;
// Entries of the tree walks' stacked snapshots: a component or a child each, down a whole branch.
constexpr size_t kTreeSnapshotRoom = 1024;
}  // namespace

Engine::Engine(EngineOptions options)
    : rng(options.seed),
      persistentStore(options.store ? std::move(options.store) : PersistentStore::InMemory()),
      tweenEngine(std::make_unique<Tweens>()) {
  logger.SetEcho(options.echoLog);
  application.SetScreenSize(options.screenWidth, options.screenHeight);
  // The per-frame queues start with room for a busy frame, so the first frames that destroy
  // or start several things at once do not grow them.
  for (auto* queue : {&startQueue, &componentDestroyQueue}) queue->reserve(kFrameQueueRoom);
  destroyQueue.reserve(kFrameQueueRoom);
  // So do the lists that a burst of coins with their delayed calls and timed destroys
  // fills, and the walk that switches a panel's tree off.
  delayedDestroys.reserve(kFrameQueueRoom);
  invocations.reserve(kFrameQueueRoom);
  treeSnapshot.reserve(kTreeSnapshotRoom);
}

Engine::~Engine() {
  // Objects go before the services their components might still reach in OnDestroy.
  // Roots already waiting for the end of a frame are freed here too, with their hooks.
  std::vector<GameObject*> roots;
  for (const auto& o : objects)
    if (!o->transform().parent()) roots.push_back(o.get());
  destroyQueue.clear();
  componentDestroyQueue.clear();
  for (GameObject* root : roots)
    if (Owns(root)) DestroyNow(*root);
  objects.clear();
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
  objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject* object = objects.back().get();
  if (parent) object->transform().SetParent(parent, false);
  return object;
}

GameObject* Engine::Instantiate(const PrefabRef& prefab, Transform* parent) {
  assert(prefab && prefab->build && "Instantiate needs a template");
  if (!prefab || !prefab->build) return nullptr;
  BuildScope scope(*this);
  GameObject* root = CreateObject(prefab->name, parent);
  root->sourcePrefab = prefab;
  prefab->build(*root);
  return root;
}

GameObject* Engine::Instantiate(const PrefabRef& prefab, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
  BuildScope scope(*this);
  GameObject* root = Instantiate(prefab, parent);
  if (!root) return nullptr;
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  return root;
}

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
  assert(original.prefab() && "only objects built from a template can be cloned");
  if (!original.prefab()) return nullptr;
  BuildScope scope(*this);
  GameObject* clone = Instantiate(original.prefab(), parent);
  const Transform& from = original.transform();
  clone->transform().SetLocalPosition(from.localPosition());
  clone->transform().SetLocalRotation(from.localRotation());
  clone->transform().SetLocalScale(from.localScale());
  if (!parent && from.parent()) {
    clone->transform().SetPosition(from.position());
    clone->transform().SetRotation(from.rotation());
  }
  clone->SetName(original.name() + "(Clone)");
  clone->SetActive(original.activeSelf());
  return clone;
}

namespace {

// One of a pool's lists for the length of a scope, emptied; the pool grows only when
// destroys nest deeper than before (each list has its own block, so growing the pool moves
// none that an outer scope holds).
template <class T>
class ScratchList {
 public:
  ScratchList(std::vector<std::unique_ptr<std::vector<T>>>& pool, int& inUse) : inUse(inUse) {
    if (static_cast<int>(pool.size()) <= inUse) pool.push_back(std::make_unique<std::vector<T>>());
    list = pool[static_cast<size_t>(inUse++)].get();
    list->clear();
  }
  ~ScratchList() { --inUse; }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;
  std::vector<T>& operator*() { return *list; }

 private:
  std::vector<T>* list;
  int& inUse;
};

void CollectTree(GameObject& object, std::vector<GameObject*>& out) {
  out.push_back(&object);
  for (int i = 0; i < object.transform().childCount(); ++i)
    CollectTree(object.transform().GetChild(i)->gameObject(), out);
}
}  // namespace

void Engine::Destroy(GameObject* object, float delay) {
  if (!object || object->destroyPending) return;
  if (delay > 0) {
    delayedDestroys.push_back({Ref<GameObject>(object), clock.time + delay});
    return;
  }
  ScratchList<GameObject*> scratch(destroyTrees, destroyTreesInUse);
  std::vector<GameObject*>& tree = *scratch;
  CollectTree(*object, tree);
  for (GameObject* o : tree) {
    o->destroyPending = true;
    o->MarkDestroyed();
    o->transform().MarkDestroyed();
    for (auto& c : o->components) {
      scheduler.StopAllOf(c.get());
      CancelInvocations(c.get(), {});
      c->destroyPending = true;
      c->MarkDestroyed();
    }
  }
  destroyQueue.push_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroyPending) return;
  scheduler.StopAllOf(component);
  CancelInvocations(component, {});
  component->destroyPending = true;
  component->MarkDestroyed();
  componentDestroyQueue.push_back(component);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // Only a root survives; a child is carried along by its root.
  object->transform().root().gameObject().survivesLoads = true;
}

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> roots;
  RootObjects(roots);
  return roots;
}

void Engine::RootObjects(std::vector<GameObject*>& out) const {
  out.clear();
  for (const auto& o : objects)
    if (!o->transform().parent() && !o->destroyPending) out.push_back(o.get());
}

size_t Engine::ObjectCount() const {
  return static_cast<size_t>(
      std::count_if(objects.begin(), objects.end(), [](const auto& o) { return !o->destroyPending; }));
}

Engine::PassSizes Engine::FramePassSizes() const {
  const auto live = [](const std::vector<Component*>& list) {
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [](const Component* c) { return c != nullptr; }));
  };
  return {live(fixedUpdaters), live(updaters), live(lateUpdaters)};
}

GameObject* Engine::FindByName(std::string_view name, bool includeInactive) const {
  // "Panel/Button" is a path below any object named Panel; "/Canvas/Panel" starts at a root.
  const bool fromRoot = name.starts_with('/');
  if (fromRoot) name.remove_prefix(1);
  const size_t slash = name.find('/');
  const std::string_view head = name.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
  for (const auto& o : objects) {
    if (o->destroyPending || o->name() != head || (fromRoot && o->transform().parent())) continue;
    Transform* found = rest.empty() ? &o->transform() : o->transform().Find(rest);
    if (!found) continue;
    GameObject& object = found->gameObject();
    if (!object.destroyPending && (includeInactive || object.activeInHierarchy())) return &object;
  }
  return nullptr;
}

bool Engine::Owns(const GameObject* object) const {
  return std::any_of(objects.begin(), objects.end(), [object](const auto& p) { return p.get() == object; });
}

GameObject* Engine::Find(std::string_view name) const { return FindByName(name, false); }
GameObject* Engine::FindIncludingInactive(std::string_view name) const { return FindByName(name, true); }

void Engine::BeginBuild() { ++buildDepth; }

void Engine::EndBuild() {
  assert(buildDepth > 0);
  if (--buildDepth > 0) return;
  // Components of one build wake in the order they were added, after all of them exist.
  // The batch stays where DestroyComponentNow can clear it: a component woken first may
  // destroy one still waiting. An Awake that builds again appends its own batch and
  // removes it when done.
  const size_t first = wakingComponents.size();
  wakingComponents.insert(wakingComponents.end(), builtComponents.begin(), builtComponents.end());
  builtComponents.clear();
  const size_t last = wakingComponents.size();
  for (size_t i = first; i < last; ++i) {
    Component* c = wakingComponents[i];
    if (c && !c->destroyPending) Wake(*c);
  }
  wakingComponents.resize(first);
}

bool Engine::WaitsForBuild(const Component* component) const {
  return std::find(builtComponents.begin(), builtComponents.end(), component) != builtComponents.end();
}

void Engine::RegisterComponent(Component* component) {
  fixedUpdaters.push_back(component);
  updaters.push_back(component);
  lateUpdaters.push_back(component);
  if (buildDepth > 0)
    builtComponents.push_back(component);
  else
    Wake(*component);
}

void Engine::Wake(Component& c) {
  if (c.destroyPending || !c.owner->activeInHierarchy()) return;
  if (!c.awoken) {
    c.awoken = true;
    c.Awake();
  }
  if (c.enabledFlag && !c.enableCalled && !c.destroyPending && c.owner->activeInHierarchy()) {
    c.enableCalled = true;
    c.OnEnable();
    if (!c.started) startQueue.push_back(&c);
  }
}

// Snapshots of an object's components and children for the walks below, taken first
// because a hook may add components or children. They stack on shared lists (a nested walk,
// or a hook's own SetActive, appends its own and takes it off again), read by index, so
// switching objects on and off allocates nothing once the lists have grown.
size_t Engine::SnapshotTree(GameObject& object) {
  const size_t start = treeSnapshot.size();
  for (auto& c : object.components) treeSnapshot.push_back(c.get());
  treeSnapshot.push_back(nullptr);  // between the components and the children
  for (int i = 0; i < object.transform().childCount(); ++i)
    treeSnapshot.push_back(&object.transform().GetChild(i)->gameObject());
  return start;
}

void Engine::ActivateTree(GameObject& object) {
  if (!object.activeInHierarchy() || object.destroyPending) return;
  const size_t start = SnapshotTree(object);
  size_t i = start;
  for (; treeSnapshot[i]; ++i) {
    auto* c = static_cast<Component*>(treeSnapshot[i]);
    if (buildDepth > 0 && WaitsForBuild(c)) continue;  // the open build wakes it
    Wake(*c);
  }
  for (++i; i < treeSnapshot.size() && i > start; ++i) {
    auto* child = static_cast<GameObject*>(treeSnapshot[i]);
    if (child->selfActive) ActivateTree(*child);
  }
  treeSnapshot.resize(start);
}

void Engine::DeactivateTree(GameObject& object) {
  const size_t start = SnapshotTree(object);
  size_t i = start;
  for (; treeSnapshot[i]; ++i) {
    auto* c = static_cast<Component*>(treeSnapshot[i]);
    scheduler.StopAllOf(c);
    if (c->enableCalled) {
      c->enableCalled = false;
      c->OnDisable();
    }
  }
  for (++i; i < treeSnapshot.size() && i > start; ++i) {
    auto* child = static_cast<GameObject*>(treeSnapshot[i]);
    if (child->selfActive) DeactivateTree(*child);
  }
  treeSnapshot.resize(start);
}

void Engine::DestroyComponentNow(Component& c) {
  scheduler.StopAllOf(&c);
  CancelInvocations(&c, {});
  if (c.enableCalled) {
    c.enableCalled = false;
    c.OnDisable();
  }
  if (c.awoken) c.OnDestroy();
  for (auto* list : {&fixedUpdaters, &updaters, &lateUpdaters, &startQueue, &builtComponents, &wakingComponents, &componentDestroyQueue})
    std::replace(list->begin(), list->end(), &c, static_cast<Component*>(nullptr));
  needsCompaction = true;
}

void Engine::DestroyNow(GameObject& object) {
  ScratchList<GameObject*> scratch(destroyTrees, destroyTreesInUse);
  std::vector<GameObject*>& tree = *scratch;
  CollectTree(object, tree);
  for (GameObject* o : tree) {
    o->destroyPending = true;
    o->MarkDestroyed();
    o->transform().MarkDestroyed();
  }
  for (GameObject* o : tree) {
    // A snapshot: a hook may still touch the list (AddComponent on a dying object only
    // adds a dead component).
    ScratchList<Component*> ownScratch(destroyComponents, destroyComponentsInUse);
    std::vector<Component*>& own = *ownScratch;
    for (auto& c : o->components) own.push_back(c.get());
    for (Component* c : own) {
      c->destroyPending = true;
      c->MarkDestroyed();
      DestroyComponentNow(*c);
    }
  }
  object.transform().DetachFromParent();
  // Children before parents, so no transform outlives the one it points at.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* o = *it;
    auto found = std::find_if(objects.begin(), objects.end(), [o](const auto& p) { return p.get() == o; });
    if (found != objects.end()) objects.erase(found);
  }
}

void Engine::FreeDestroyed() {
  if (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
    FreeQueued();
    // A child moved out from under a destroyed parent before the frame ended was marked with
    // it and reads as destroyed: it goes now as well.
    for (const auto& o : objects) {
      const Transform* parent = o->transform().parent();
      if (o->destroyPending && (!parent || !parent->gameObject().destroyPending)) destroyQueue.push_back(o.get());
    }
    FreeQueued();
  }
  if (needsCompaction) {
    std::erase(fixedUpdaters, nullptr);
    std::erase(updaters, nullptr);
    std::erase(lateUpdaters, nullptr);
    std::erase(startQueue, nullptr);
    std::erase(builtComponents, nullptr);
    std::erase(componentDestroyQueue, nullptr);
    needsCompaction = false;
  }
}

void Engine::FreeQueued() {
  // Destroying may queue more (an OnDestroy that destroys another object).
  while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
    // Taken out, as destroying may queue more; the lists go back afterwards with their room.
    std::vector<Component*> components;
    components.swap(componentDestroyQueue);
    for (Component* c : components) {
      if (!c) continue;  // freed with its object meanwhile
      GameObject* owner = c->owner;
      if (owner->destroyPending) continue;  // goes with its object
      DestroyComponentNow(*c);
      auto& list = owner->components;
      list.erase(std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }));
    }
    std::vector<GameObject*> queue;
    queue.swap(destroyQueue);
    for (GameObject* o : queue)
      if (Owns(o)) DestroyNow(*o);  // a child whose ancestor was queued too went with it
    components.clear();
    queue.clear();
    if (componentDestroyQueue.empty()) componentDestroyQueue.swap(components);
    if (destroyQueue.empty()) destroyQueue.swap(queue);
  }
}

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  std::erase_if(sceneEntries, [buildIndex](const SceneEntry& e) { return e.buildIndex == buildIndex; });
  sceneEntries.push_back({buildIndex, std::move(name), std::move(builder)});
}

const std::string& Engine::activeSceneName() const {
  static const std::string none;
  for (const auto& e : sceneEntries)
    if (e.buildIndex == activeScene) return e.name;
  return none;
}

void Engine::LoadScene(int buildIndex) {
  // A load asked for while a scene is being built (from an Awake, say) waits for that
  // build to finish: loading at once would free the very components being woken.
  if (!inFrame && !loading) {
    CarryOutLoad(buildIndex);
    return;
  }
  pendingLoad = {buildIndex, clock.frameCount, nullptr};
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  auto operation = std::make_shared<AsyncOperation>();
  // Done on a later frame: the frame that asked goes on undisturbed.
  pendingLoad = {buildIndex, clock.frameCount + 1, operation};
  return operation;
}

void Engine::CarryOutLoad(int buildIndex) {
  const auto entry = std::find_if(sceneEntries.begin(), sceneEntries.end(),
                                  [buildIndex](const SceneEntry& e) { return e.buildIndex == buildIndex; });
  if (entry == sceneEntries.end()) {
    logger.Error("Scene with build index " + std::to_string(buildIndex) + " is not registered");
    return;
  }
  const bool wasLoading = std::exchange(loading, true);
  for (GameObject* root : RootObjects())
    if (!root->survivesLoads) Destroy(root);
  FreeDestroyed();
  // Invocations and sequences of the unloaded objects ended with them; delayed destroys of
  // survivors stay.
  activeScene = buildIndex;
  {
    BuildScope scope(*this);
    entry->builder(*this);
  }
  ++loadsDone;
  loading = wasLoading;
  if (onSceneLoaded) onSceneLoaded(buildIndex);
  // A load the new scene asked for while it was being built.
  if (!inFrame && !loading) CarryOutPendingLoad();
}

void Engine::CarryOutPendingLoad() {
  if (pendingLoad.buildIndex < 0 || clock.frameCount < pendingLoad.notBeforeFrame) return;
  PendingLoad load = std::move(pendingLoad);
  pendingLoad = {};
  if (load.operation) load.operation->progress = 0.9f;
  CarryOutLoad(load.buildIndex);
  if (load.operation) {
    load.operation->progress = 1;
    load.operation->isDone = true;
  }
}

void Engine::Schedule(const Component* owner, const InvokeKey& key, InvokeCall call, float delay, float rate) {
  invocations.push_back({owner, key, std::move(call), clock.time + std::max(0.0f, delay), rate});
}

void Engine::CancelInvocations(const Component* owner, const InvokeKey& key) {
  for (auto& inv : invocations)
    if (inv.owner == owner && (key.any() || inv.key == key)) inv.cancelled = true;
}

bool Engine::IsInvoking(const Component* owner, const InvokeKey& key) const {
  return std::any_of(invocations.begin(), invocations.end(), [&](const Invocation& inv) {
    return !inv.cancelled && inv.owner == owner && (key.any() || inv.key == key);
  });
}

void Engine::RunInvocations() {
  // Invocations due this frame run in the order they fall due; new ones wait for a later
  // frame, so a repeating call at rate 0 cannot spin.
  const size_t count = invocations.size();
  for (size_t i = 0; i < count; ++i) {
    if (invocations[i].cancelled || invocations[i].at > clock.time + 1e-6) continue;
    // A one-off call is taken out rather than copied.
    InvokeCall call;
    if (invocations[i].rate < 0) {
      call = std::move(invocations[i].call);
      invocations[i].cancelled = true;
    } else {
      call = invocations[i].call;
    }
    if (invocations[i].rate >= 0)
      invocations[i].at += std::max(invocations[i].rate, clock.deltaTime > 0 ? 1e-4f : 0.0f);
    call();
  }
  std::erase_if(invocations, [](const Invocation& inv) { return inv.cancelled; });
}

void Engine::RunStarts() {
  // Starts can enable more components; those start in this same pass.
  for (size_t i = 0; i < startQueue.size(); ++i) {
    Component* c = startQueue[i];
    if (!c || c->started || !c->isActiveAndEnabled()) continue;
    c->started = true;
    c->Start();
  }
  startQueue.clear();
}

template <std::uint8_t kWithout, class Hook>
void Engine::RunPass(std::vector<Component*>& list, Hook hook) {
  // Components added by a hook wait for the next pass (they have not started anyway).
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (!c || !c->started || !c->isActiveAndEnabled()) continue;
    hook(*c);
    if (c->withoutHooks & kWithout) {
      list[i] = nullptr;
      needsCompaction = true;
    }
  }
}

void Engine::Step(float unscaledDelta) {
  inFrame = true;
  const float unscaled = std::max(0.0f, unscaledDelta);
  const float scaledStep = std::min(unscaled, clock.maximumDeltaTime) * clock.timeScale;
  clock.unscaledDeltaTime = unscaled;
  clock.deltaTime = scaledStep;
  clock.unscaledTime += unscaled;
  clock.realtimeSinceStartup += unscaled;
  clock.time += scaledStep;
  ++clock.frameCount;

  inputState.BeginFrame();

  // Objects whose delayed destroy fell due.
  for (auto& d : delayedDestroys)
    if (d.object && d.at <= clock.time + 1e-6) {
      Destroy(d.object.get());
      d.object.reset();
    }
  std::erase_if(delayedDestroys, [](const DelayedDestroy& d) { return !d.object; });

  RunStarts();

  // Fixed steps that fit into the game time reached so far.
  if (clock.fixedDeltaTime > 0 && clock.timeScale > 0) {
    const float frameDelta = clock.deltaTime;
    while (clock.fixedTime + clock.fixedDeltaTime <= clock.time + 1e-6) {
      clock.fixedTime += clock.fixedDeltaTime;
      clock.inFixedStep = true;
      clock.deltaTime = clock.fixedDeltaTime;
      RunPass<Component::kNoFixedUpdate>(fixedUpdaters, [](Component& c) { c.FixedUpdate(); });
      if (onPhysicsStep) onPhysicsStep(clock.fixedDeltaTime);
      clock.inFixedStep = false;
      clock.deltaTime = frameDelta;
    }
  }

  RunPass<Component::kNoUpdate>(updaters, [](Component& c) { c.Update(); });
  scheduler.ResumeFramePass();
  RunInvocations();
  tweenEngine->Update(clock.deltaTime, clock.unscaledDeltaTime);
  RunPass<Component::kNoLateUpdate>(lateUpdaters, [](Component& c) { c.LateUpdate(); });
  if (onRender) onRender();
  scheduler.ResumeEndOfFrame();

  FreeDestroyed();
  scheduler.Cleanup();
  inFrame = false;
  CarryOutPendingLoad();
}

}  // namespace lb
