#pragma once
// One engine per run (and a fresh one per test): it owns every scene object and the
// services the game reaches through it — time, random numbers, routines, tweens, input,
// the persistent store, the log and the application services. Nothing global survives it.
//
// One call of Step() is one frame:
//   time advances; input for the frame is taken; delayed destroys that fell due take
//   effect (those objects read as destroyed from here on); Start for components not yet
//   started; FixedUpdate for each fixed step that fits (physics after each); Update;
//   routines resumed; delayed invocations; tweens; LateUpdate; render; end-of-frame
//   routines; objects destroyed this frame are freed; a requested scene load is carried out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefab.h"
#include "platform/random.h"
#include "platform/routines.h"
#include "platform/store.h"
#include "platform/time.h"

namespace lb {

class PersistentStore;
class Tweens;

// Reports the progress of an asynchronous scene load.
struct AsyncOperation {
  bool isDone = false;
  float progress = 0;
};

struct EngineOptions {
  std::uint32_t seed = 1;
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::unique_ptr<PersistentStore> store;  // in memory when not given
  bool echoLog = true;
};

class Engine {
 public:
  using SceneBuilder = std::function<void(Engine&)>;

  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Services.
  Log& log() { return logger; }
  PersistentStore& store() { return *persistentStore; }
  // For a store that reports through this engine's log (opened once the engine exists).
  void ReplaceStore(std::unique_ptr<PersistentStore> store) {
    if (store) persistentStore = std::move(store);
  }
  Time& time() { return clock; }
  const Time& time() const { return clock; }
  Random& random() { return rng; }
  Input& input() { return inputState; }
  AppServices& app() { return application; }
  Tweens& tweens() { return *tweenEngine; }
  Routines& routines() { return scheduler; }

  // Objects.
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Builds a fresh hierarchy from the template. With a parent, the clone keeps the
  // template's local placement relative to it.
  GameObject* Instantiate(const PrefabRef& prefab, Transform* parent = nullptr);
  GameObject* Instantiate(const PrefabRef& prefab, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  // Clones a live object by building its template again; the clone takes the original's
  // local placement and active flag (without a parent, a child's clone becomes a root at
  // the original's world placement) and is named "<name>(Clone)". An object not built from
  // a template cannot be cloned (a programmer's error: asserted, and an empty result in
  // release builds).
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  // Destroys at the end of this frame (or after delay seconds of game time); outside a
  // frame, at the end of the next one or at the next scene load. The object and its
  // components read as empty from the call on, and their routines stop at once.
  void Destroy(GameObject* object, float delay = 0);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* object);

  // The first object by name that is active in the hierarchy, searching the whole scene.
  // A name with slashes is a path of child names below any object with the first name
  // ("Panel/Button"); a leading slash makes the first name a root ("/Canvas/Panel").
  GameObject* Find(std::string_view name) const;
  GameObject* FindIncludingInactive(std::string_view name) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* root : RootObjects())
      if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
  }
  std::vector<GameObject*> RootObjects() const;
  // The first root object, in scene order, that accept takes; null when none does. Walks
  // the roots in place: no list is made.
  template <class Accept>
  GameObject* FirstRoot(Accept&& accept) const {
    for (const auto& o : objects)
      if (!o->transform().parent() && !o->destroyPending && accept(*o)) return o.get();
    return nullptr;
  }
  // The same into a caller's vector, which keeps its capacity: no allocation per frame.
  void RootObjects(std::vector<GameObject*>& out) const;
  size_t ObjectCount() const;
  // How many components each frame pass holds: those found without the pass's hook have
  // left it (tests and benchmarks).
  struct PassSizes {
    size_t fixedUpdate = 0, update = 0, lateUpdate = 0;
  };
  PassSizes FramePassSizes() const;

  // While a build is open, new components wait for Awake and OnEnable until the outermost
  // build closes, so a builder can set every field and reference first.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine) : engine(engine) { engine.BeginBuild(); }
    ~BuildScope() { engine.EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine;
  };
  void BeginBuild();
  void EndBuild();
  bool IsBuilding() const { return buildDepth > 0; }

  // Scenes by build index.
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  // Unloads every object that does not survive loads, then builds the scene; at the end of
  // this frame (or at once when called outside a frame). Asked for while a scene is being
  // loaded (from an Awake of the new scene, say), it follows right after that load.
  void LoadScene(int buildIndex);
  // Carried out at the end of the next frame; the operation reads done from then on.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  int activeSceneIndex() const { return activeScene; }
  const std::string& activeSceneName() const;
  int sceneLoadCount() const { return loadsDone; }

  // One frame of unscaledDelta real seconds.
  void Step(float unscaledDelta);
  // Hooks a backend or a service fills in: physics after each fixed step, drawing.
  std::function<void(float fixedDelta)> onPhysicsStep;
  std::function<void()> onRender;
  // Called right after every scene load (tests and the report use it).
  std::function<void(int buildIndex)> onSceneLoaded;

 private:
  friend class GameObject;
  friend class Component;

  struct SceneEntry {
    int buildIndex;
    std::string name;
    SceneBuilder builder;
  };
  struct PendingLoad {
    int buildIndex = -1;
    std::int64_t notBeforeFrame = 0;
    std::shared_ptr<AsyncOperation> operation;
  };
  struct DelayedDestroy {
    Ref<GameObject> object;
    double at;
  };
  struct Invocation {
    const Component* owner;
    InvokeKey key;
    InvokeCall call;
    double at;
    float rate;  // below 0: once
    bool cancelled = false;
  };

  void RegisterComponent(Component* component);
  void Wake(Component& component);
  size_t SnapshotTree(GameObject& object);
  void ActivateTree(GameObject& object);
  void DeactivateTree(GameObject& object);
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& component);
  void RunStarts();
  // One frame pass over a list: the hook of every started, active and enabled component.
  template <std::uint8_t kWithout, class Hook>
  void RunPass(std::vector<Component*>& list, Hook hook);
  void RunInvocations();
  void FreeDestroyed();
  void FreeQueued();
  void CarryOutLoad(int buildIndex);
  void CarryOutPendingLoad();
  GameObject* FindByName(std::string_view name, bool includeInactive) const;
  bool Owns(const GameObject* object) const;  // still present (not yet freed)
  bool WaitsForBuild(const Component* component) const;

  void Schedule(const Component* owner, const InvokeKey& key, InvokeCall call, float delay, float rate);
  void CancelInvocations(const Component* owner, const InvokeKey& key);
  bool IsInvoking(const Component* owner, const InvokeKey& key) const;

  Log logger;
  Time clock;
  Random rng;
  Routines scheduler{clock};
  Input inputState;
  AppServices application;
  std::unique_ptr<PersistentStore> persistentStore;
  std::unique_ptr<Tweens> tweenEngine;

  std::vector<std::unique_ptr<GameObject>> objects;
  // Every registered component in creation order, one list per frame pass; a component
  // that turns out not to have the pass's hook leaves that list. Nulls compacted at frame end.
  std::vector<Component*> fixedUpdaters;
  std::vector<Component*> updaters;
  std::vector<Component*> lateUpdaters;
  std::vector<Component*> startQueue;
  std::vector<Component*> builtComponents;  // waiting for the open build to close
  std::vector<Component*> wakingComponents;  // the batches EndBuild is waking right now
  std::vector<void*> treeSnapshot;  // the Activate/DeactivateTree walks' stacked snapshots
  std::vector<GameObject*> destroyQueue;
  std::vector<Component*> componentDestroyQueue;
  std::vector<DelayedDestroy> delayedDestroys;
  std::vector<Invocation> invocations;
  // Lists that destroying an object works in, kept so that a coin or flake that goes mid-level
  // takes nothing from the heap; one per level of a destroy inside another's hooks.
  std::vector<std::unique_ptr<std::vector<GameObject*>>> destroyTrees;
  std::vector<std::unique_ptr<std::vector<Component*>>> destroyComponents;
  int destroyTreesInUse = 0;
  int destroyComponentsInUse = 0;
  std::vector<SceneEntry> sceneEntries;
  PendingLoad pendingLoad;
  int buildDepth = 0;
  int activeScene = -1;
  int loadsDone = 0;
  bool inFrame = false;
  bool loading = false;  // a scene is being unloaded or built
  bool needsCompaction = false;
};

}  // namespace lb
