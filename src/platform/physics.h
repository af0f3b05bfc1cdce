#pragma once
// Colliders, rigid bodies, ray casts, contact callbacks and taps on colliders. Bullet does
// the work behind a PhysicsWorld; game code sees only the components and types below.
//
// A collider takes part while it is active and enabled, on its object's layer
// (GameObject::layer()). Before every step and every ray cast each collider is placed where
// its transform is now: world position, rotation and lossy scale. An object with an active
// Rigidbody is simulated instead, and after each step its position and rotation are written
// back to its transform; moving the transform by hand teleports the body.
//
// Like the audio system, a world is made by the application (or a test), one per engine,
// and attached; components on an engine without one keep their fields and collide with
// nothing. Detach or destroy the world whenever suits: it never touches the engine again.

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/ref.h"

namespace lb {

class Engine;
class GameObject;
class Input;

inline constexpr int kAllLayers = ~0;

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center{0.0f};
  Vector3 size{0.0f};
  Vector3 extents() const { return size * 0.5f; }
  Vector3 min() const { return center - extents(); }
  Vector3 max() const { return center + extents(); }
  bool Contains(const Vector3& point) const;
};

class Collider : public Component {
 public:
  // Reports contacts and ray hits but never pushes anything.
  bool isTrigger = false;

  // The world box around the collider as its transform places it now.
  virtual Bounds bounds() const = 0;
  ~Collider() override;

 protected:
  Collider() = default;

 private:
  void OnEnable() override;
  void OnDisable() override;
};

// A box of the given size around center, both in the object's local units.
class BoxCollider final : public Collider {
 public:
  Vector3 center{0.0f};
  Vector3 size{1.0f};
  Bounds bounds() const override;
};

// A sphere around center; the radius scales with the largest axis of the lossy scale.
class SphereCollider final : public Collider {
 public:
  Vector3 center{0.0f};
  float radius = 0.5f;
  Bounds bounds() const override;
};

// The triangles of a mesh, never simulated as a body (an object with a Rigidbody and a
// MeshCollider uses the mesh as a fixed surface that follows the transform). Without a mesh
// set here it takes the mesh of the object's MeshRenderer. A changed mesh (a new version)
// is rebuilt at the next step or ray cast. Ray hits report the hit triangle's texture
// coordinate.
class MeshCollider final : public Collider {
 public:
  MeshRef mesh;
  Bounds bounds() const override;
  // The mesh in use: the one set here, else the MeshRenderer's.
  MeshRef ResolvedMesh() const;
};

enum class ForceMode {
  force,           // newtons, acting through the next fixed step
  impulse,         // newton seconds, all of it at the next fixed step
  velocityChange,  // metres per second, at the next fixed step, whatever the mass
};

// Moves its object under gravity, forces and contacts, using the first box or sphere collider
// on the same object as its shape (any further colliders there follow the transform as fixed
// shapes). A kinematic body follows its transform and pushes dynamic bodies without being
// pushed. Without a box or sphere collider it is not simulated; removing the body leaves its
// collider behind as a fixed shape where the body came to rest.
class Rigidbody : public Component {
 public:
  float mass = 1;  // kilograms
  bool useGravity = true;
  bool isKinematic = false;
  float drag = 0;  // linear damping, 0..1 per second
  float angularDrag = 0.05f;
  bool freezeRotation = false;

  // Metres per second; as of the last step, or as set since.
  Vector3 velocity() const { return currentVelocity; }
  void SetVelocity(const Vector3& value);
  // Forces add up until the next step, which applies them and clears them.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::force);

  ~Rigidbody() override;

 private:
  friend class PhysicsWorld;
  void OnEnable() override;
  void OnDisable() override;

  Vector3 currentVelocity{0.0f};
  Vector3 pendingForce{0.0f};
  Vector3 pendingVelocityChange{0.0f};
  bool velocitySet = false;
};

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  // unit, facing the ray
  float distance = 0;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  // For a MeshCollider: the hit triangle and the mesh's UVs there, interpolated; for other
  // colliders -1 and zero.
  int triangleIndex = -1;
  Vector2 textureCoord{0.0f};
};

// Inherit it in a component to hear of contacts: each call comes once when two colliders
// start touching, after the step that found it, to active and enabled components of both
// objects. A trigger in the pair makes it OnTriggerEnter instead.
class CollisionListener {
 public:
  virtual ~CollisionListener() = default;
  virtual void OnCollisionEnter(GameObject& other) { (void)other; }
  virtual void OnTriggerEnter(GameObject& other) { (void)other; }
};

// Inherit it in a component to hear of taps: a press and a release both over this object's
// collider (the nearest along the ray through the pointer).
class TapListener {
 public:
  virtual ~TapListener() = default;
  virtual void OnTapped() = 0;
};

// Inherit it in a component to hear of presses: a press that begins over this object's
// collider (the nearest along the ray through the pointer), whatever the finger does after.
class PressListener {
 public:
  virtual ~PressListener() = default;
  virtual void OnPressed() = 0;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Colliders and bodies of this engine live in this world from now on, and each of the
  // engine's fixed steps steps it (through engine.onPhysicsStep). Attaching another world
  // to the same engine replaces this one.
  void Attach(Engine& engine);
  void Detach();
  static PhysicsWorld* Of(const Engine& engine);

  Vector3 gravity() const { return gravityValue; }
  void SetGravity(const Vector3& value) { gravityValue = value; }

  // One simulation step of fixedDelta seconds, then transforms written back, then contact
  // callbacks.
  void Step(float fixedDelta);

  // Rays longer than this are cut to it (a float ray this long still lands within a
  // millimetre at the workshop's scale).
  static constexpr float kMaxRayLength = 10000;
  // The nearest hit within maxDistance on the layers of layerMask; triggers are skipped
  // unless hitTriggers. No hit for a zero direction.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                    int layerMask = kAllLayers, bool hitTriggers = false);
  // Every hit, nearest first.
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                     int layerMask = kAllLayers, bool hitTriggers = false);

  // Taps: call once per frame (TapDispatcher does). A press over a collider (triggers
  // count) calls OnPressed on the PressListeners of its object and remembers it; a release
  // over the same collider calls OnTapped on the TapListeners of its object. A press that
  // does not reach the scene (pressReachesScene false in its frame) presses and remembers
  // nothing, so its release taps nothing.
  void DispatchTaps(const Camera& camera, const Input& input, int layerMask = kAllLayers,
                    bool pressReachesScene = true);

  // How many colliders take part (tests and the report).
  int ColliderCount() const;
  // Room for this many more colliders and their contacts, made now: a burst of objects
  // coming into the world later (pooled flakes falling) then takes nothing from the heap.
  void Reserve(int moreColliders);

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;

  void Add(Collider& collider);
  void Remove(const Collider& collider);
  void BodyChanged(const GameObject& object);
  void Sync();

  // The contacts of the step being reported, kept for the next step's.
  struct Contact {
    Ref<GameObject> a, b;
    bool trigger;
  };
  std::vector<Contact> contacts;
  std::unique_ptr<Impl> impl;
  const Engine* attachedTo = nullptr;
  std::shared_ptr<bool> hookAlive;
  Vector3 gravityValue{0.0f, -9.81f, 0.0f};
  Ref<Collider> pressed;
};

// Put one in a scene (on the camera, say) to have taps on colliders dispatched each frame
// through the engine's world, from the given camera or else the main one. A press on a UI
// element is the UI's: whatever is drawn over a collider keeps its taps.
class TapDispatcher : public Component {
 public:
  Ref<Camera> camera;
  int layerMask = kAllLayers;

 private:
  void Update() override;
};

}  // namespace lb
