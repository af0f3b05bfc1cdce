/*
 * Mirrors the scene's active box, sphere and mesh colliders as objects in a Bullet world, and
 * turns what happens there into moved transforms, listener calls and ray hits. Colliders join and
 * leave through their enable, disable and destroy hooks, while the Bullet objects are built or
 * replaced later, in Sync, which compares what each was built from with what the components say
 * now. A step syncs, applies pending forces, simulates, writes the results back and only then
 * reports new contacts, so hooks see settled transforms. Ray casts sync first too, and the tap
 * code is built on them. The entry list ties it all together: each Bullet object points back to
 * its entry, and the entry to its collider.
 */
#include "platform/physics.h"

#include "platform/engine_slot.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace lb {

namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
// Bullet keeps w last while this Quaternion constructor takes it first, so the components must not
// be passed straight through.
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

// The sign is dropped so that a mirrored scale still gives a positive radius: a scale of (-3, 1,
// 2) gives 3.
float LargestAxis(const Vector3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// The world-aligned box around a local box, found by transforming its eight corners and keeping
// the extremes. It grows as the object turns: a unit cube turned 45 degrees about y comes out
// about 1.41 wide in x and z.
Bounds BoundsOfBox(const Transform& transform, const Vector3& center, const Vector3& size) {
  const Matrix4 toWorld = transform.localToWorldMatrix();
  Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of the corner number picks a side on one axis: corner 5, binary 101, is +x, -y, +z.
    const Vector3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
    const Vector3 world = Vector3(toWorld * Vector4(center + sign * size, 1.0f));
    lo = glm::min(lo, world);
    hi = glm::max(hi, world);
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

// Calls hook on every active and enabled component of the object that is a Listener,
// taking the list first: a hook may add or destroy components.
template <class Listener, class Hook>
void Notify(GameObject& object, Hook hook) {
  // An object has a listener or two: they are taken on the stack, as contacts come every
  // step while glitter falls. Any beyond that go in a list.
  constexpr size_t kOnStack = 8;
  Ref<Component> first[kOnStack];
  size_t count = 0;
  std::vector<Ref<Component>> more;
  for (const auto& c : object.Components()) {
    if (!dynamic_cast<Listener*>(c.get()) || !c->IsAlive() || !c->isActiveAndEnabled()) continue;
    if (count < kOnStack)
      first[count++] = Ref<Component>(c.get());
    else
      more.emplace_back(c.get());
  }
  const auto call = [&hook](const Ref<Component>& ref) {
    // Checked again at the moment of the call, because a hook that ran earlier in this round may
    // have destroyed or disabled this component.
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) hook(*dynamic_cast<Listener*>(c));
  };
  for (size_t i = 0; i < count; ++i) call(first[i]);
  for (const Ref<Component>& ref : more) call(ref);
}

enum class ShapeKind { box, sphere, mesh };

// Everything a collider's Bullet object was built from; any change rebuilds it.
struct ShapeKey {
  ShapeKind kind = ShapeKind::box;
  Vector3 center{0.0f};
  Vector3 size{0.0f};
  float radius = 0;
  Vector3 scale{1.0f};
  const Mesh* mesh = nullptr;
  // Catches a mesh edited in place, where the pointer stays the same and only the version moves
  // on.
  std::uint64_t meshVersion = 0;
  bool trigger = false;
  bool simulated = false;
  bool kinematic = false;
  float mass = 0;
  bool freezeRotation = false;
  // Every field takes part, so a field added here triggers rebuilds by itself. Floats are compared
  // exactly, which works because both sides are read from the same component values.
  bool operator==(const ShapeKey&) const = default;
};

}  // namespace

// --- The world ---------------------------------------------------------------------------

struct PhysicsWorld::Impl {
  static constexpr size_t kSpareEntryRoom = 64;
  struct Entry {
    Collider* collider = nullptr;
    ShapeKind kind = ShapeKind::box;
    // Shared with the collider, so it can still be read once the collider is gone; check it before
    // following the collider pointer.
    std::shared_ptr<Liveness> life;
    Ref<Rigidbody> body;  // set when this collider is its object's simulated shape
    bool dirty = true;    // which collider carries the body must be worked out again
    ShapeKey built;
    bool hasObject = false;
    std::unique_ptr<btCollisionShape> shape;
    // A mesh's triangles, copied because Bullet reads them in place.
    MeshRef mesh;
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    std::vector<Vector2> uvs;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody when simulated
    // Where the transform was when last read or written, to tell a hand-made move.
    Vector3 lastPosition{0.0f};
    Quaternion lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 offset{0.0f};  // the collider's center in world units, before rotation

    // The cast rests on built.simulated, which Rebuild sets back to false whenever it makes a
    // plain collision object. The two must change together.
    btRigidBody* rigidBody() const { return built.simulated ? static_cast<btRigidBody*>(object.get()) : nullptr; }
  };

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // Holds pointers to the four members above, so it must stay declared after them: members are
  // destroyed in reverse order, and the world has to go first.
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  // The colliders of one object never touch each other.
  struct SameObjectFilter : btOverlapFilterCallback {
    // This callback replaces Bullet's own group and mask test, so that test is repeated here
    // before the same-object rule is added. Objects without an entry behind them pass.
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
      const auto* ea = static_cast<const Entry*>(static_cast<btCollisionObject*>(a->m_clientObject)->getUserPointer());
      const auto* eb = static_cast<const Entry*>(static_cast<btCollisionObject*>(b->m_clientObject)->getUserPointer());
      return !ea || !eb || &ea->collider->gameObject() != &eb->collider->gameObject();
    }
  } sameObjectFilter;

  std::vector<std::unique_ptr<Entry>> entries;
  // Kept sorted, since FindNewContacts takes a set difference against it; erasing pairs does not
  // disturb the order.
  std::vector<std::pair<const Collider*, const Collider*>> touching;  // after the last step

  Impl() {
    world.setForceUpdateAllAabbs(false);  // Sync updates what it moves
    world.getPairCache()->setOverlapFilterCallback(&sameObjectFilter);
    // A scene's props switched off at a level's end retire their entries in one frame.
    spareEntries.reserve(kSpareEntryRoom);
  }
  // The entries are declared after the world and so die before it. Their objects must have left
  // the world by then, or it would hold dangling pointers.
  ~Impl() { Clear(); }

  Entry* Find(const Collider& collider) {
    for (auto& e : entries)
      if (e->collider == &collider) return e.get();
    return nullptr;
  }

  void RemoveObject(Entry& e) {
    if (!e.hasObject) return;
    world.removeCollisionObject(e.object.get());
    e.hasObject = false;
  }

  void Clear() {
    for (auto& e : entries) RemoveObject(*e);
    entries.clear();
    spareEntries.clear();
    touching.clear();
  }

  // Entries of colliders that left, emptied, for the next collider that comes: objects
  // switched on and off (pooled flakes) take nothing from the heap for their entry.
  std::vector<std::unique_ptr<Entry>> spareEntries;

  // Empties the entry and moves it to the spare list, leaving the caller's slot null; the caller
  // must then erase that slot from entries.
  void Retire(std::unique_ptr<Entry>& e) {
    RemoveObject(*e);
    // The Bullet objects go in the order they point at each other, as in Rebuild.
    e->object.reset();
    e->shape.reset();
    e->meshShape.reset();
    e->triangles.reset();
    *e = Entry{};
    spareEntries.push_back(std::move(e));
  }

  std::unique_ptr<Entry> NewEntry() {
    if (spareEntries.empty()) return std::make_unique<Entry>();
    std::unique_ptr<Entry> e = std::move(spareEntries.back());
    spareEntries.pop_back();
    return e;
  }

  void Erase(const Collider& collider) {
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->collider == &collider; });
    if (found == entries.end()) return;
    Retire(*found);
    entries.erase(found);
    // Pairs hold bare pointers, so they go with the collider. If it returns while still touching
    // the same thing, the contact counts as new and is reported again.
    std::erase_if(touching, [&](const auto& p) { return p.first == &collider || p.second == &collider; });
    // Whatever rested on it falls now.
    for (auto& e : entries)
      if (btRigidBody* body = e->rigidBody()) body->activate(true);
  }

  // The object's body, when this collider is the first box or sphere on it that takes part.
  static Rigidbody* BodyFor(const Collider& collider) {
    // Component order decides: with a box and then a sphere on one object, the box carries the
    // body and the sphere gets null, so it is built as a plain static object.
    GameObject& object = collider.gameObject();
    auto* body = object.GetComponent<Rigidbody>();
    if (!body || !body->isActiveAndEnabled()) return nullptr;
    for (const auto& c : object.Components()) {
      auto* candidate = dynamic_cast<Collider*>(c.get());
      if (!candidate || !candidate->IsAlive() || !candidate->isActiveAndEnabled()) continue;
      // Mesh colliders are passed over, not treated as the first: a mesh listed before a box
      // leaves the body to the box.
      if (dynamic_cast<MeshCollider*>(candidate)) continue;
      return candidate == &collider ? body : nullptr;
    }
    return nullptr;
  }

  static std::optional<ShapeKind> KindOf(const Collider& collider) {
    if (dynamic_cast<const BoxCollider*>(&collider)) return ShapeKind::box;
    if (dynamic_cast<const SphereCollider*>(&collider)) return ShapeKind::sphere;
    if (dynamic_cast<const MeshCollider*>(&collider)) return ShapeKind::mesh;
    return std::nullopt;
  }

  // Gathers the values the collider's object depends on at this moment. Fields that do not apply
  // to its kind keep their defaults, so they can never cause a rebuild. The casts rely on e.kind,
  // which Add took from KindOf.
  static ShapeKey KeyOf(const Entry& e, const Vector3& scale) {
    ShapeKey key;
    key.kind = e.kind;
    key.scale = scale;
    key.trigger = e.collider->isTrigger;
    switch (e.kind) {
      case ShapeKind::box: {
        const auto& box = static_cast<const BoxCollider&>(*e.collider);
        key.center = box.center;
        key.size = box.size;
        break;
      }
      case ShapeKind::sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(*e.collider);
        key.center = sphere.center;
        key.radius = sphere.radius;
        break;
      }
      case ShapeKind::mesh: {
        const MeshRef mesh = static_cast<const MeshCollider&>(*e.collider).ResolvedMesh();
        key.mesh = mesh.get();
        key.meshVersion = mesh ? mesh->version : 0;
        break;
      }
    }
    // Mass, kinematic and freezeRotation are part of the key, so changing one of them replaces the
    // Bullet body; drag and gravity are not, and Sync passes those on directly.
    if (const Rigidbody* body = e.body.get()) {
      key.simulated = true;
      key.kinematic = body->isKinematic;
      key.mass = body->mass;
      key.freezeRotation = body->freezeRotation;
    }
    return key;
  }

  // Copies the mesh and builds Bullet's triangle tree over the copy, without the scale. The old
  // shape and triangle array are freed before the vectors they point into are touched. Indices are
  // taken in threes, so one or two left over at the end are ignored.
  void BuildMesh(Entry& e) {
    const auto& collider = static_cast<const MeshCollider&>(*e.collider);
    e.mesh = collider.ResolvedMesh();
    e.meshShape.reset();
    e.triangles.reset();
    e.vertices.clear();
    e.indices.clear();
    e.uvs.clear();
    if (!e.mesh) return;
    const Mesh& mesh = *e.mesh;
    e.vertices = mesh.positions;
    e.uvs = mesh.uvs;
    // Gives each vertex a UV, with (0, 0) where the mesh has none, so that Convert can index uvs
    // by vertex without a check.
    e.uvs.resize(e.vertices.size(), Vector2(0.0f));
    // Triangles naming a missing vertex are dropped rather than read out of bounds.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
      if (mesh.indices[i] < e.vertices.size() && mesh.indices[i + 1] < e.vertices.size() &&
          mesh.indices[i + 2] < e.vertices.size())
        for (size_t k = 0; k < 3; ++k) e.indices.push_back(static_cast<int>(mesh.indices[i + k]));
    // With no triangle left, meshShape stays null, and Rebuild then leaves the collider without an
    // object.
    if (e.indices.empty()) return;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(e.indices.size() / 3);
    // Bullet keeps these raw pointers, so indices and vertices must not be resized or freed while
    // e.triangles and the shape over it exist.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(e.indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(e.vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(e.vertices.data());
    part.m_vertexStride = sizeof(Vector3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    e.triangles = std::make_unique<btTriangleIndexVertexArray>();
    e.triangles->addIndexedMesh(part, PHY_INTEGER);
    e.meshShape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
  }

  // Throws away the entry's Bullet object and makes a new one from the key. The old object leaves
  // the world first, then object and shape are freed in that order, because the object points at
  // the shape.
  void Rebuild(Entry& e, const ShapeKey& key, const Vector3& position, const Quaternion& rotation) {
    Vector3 keptVelocity(0.0f);
    // Read before anything is replaced, so that a body rebuilt in mid-fall, say for a new mass,
    // goes on at the same linear velocity.
    if (const btRigidBody* old = e.rigidBody()) keptVelocity = FromBt(old->getLinearVelocity());
    RemoveObject(e);
    e.object.reset();
    e.shape.reset();
    // Must be worked out before e.built is overwritten. When only the scale or the trigger flag
    // changed, the triangle tree is kept and just the thin scaled wrapper around it is remade.
    const bool meshChanged = key.kind == ShapeKind::mesh &&
                             (e.built.kind != ShapeKind::mesh || key.mesh != e.built.mesh ||
                              key.meshVersion != e.built.meshVersion || !e.meshShape);
    e.built = key;
    const Vector3 scale = glm::abs(key.scale);
    // Uses the signed scale, so a mirrored object has its center on the other side: center x = 1
    // at scale x = -2 gives an offset of -2. The box size takes the absolute scale instead.
    e.offset = key.center * key.scale;
    switch (key.kind) {
      case ShapeKind::box:
        // Bullet wants half extents: a size of 2 at scale 3 gives 3, a box 6 wide.
        e.shape = std::make_unique<btBoxShape>(ToBt(key.size * scale * 0.5f));
        break;
      case ShapeKind::sphere:
        // A sphere cannot be stretched, so the largest axis sets it: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5. SphereCollider::bounds follows the same rule.
        e.shape = std::make_unique<btSphereShape>(key.radius * LargestAxis(key.scale));
        break;
      case ShapeKind::mesh:
        if (meshChanged) BuildMesh(e);
        if (!e.meshShape) return;  // nothing to hit
        e.shape = std::make_unique<btScaledBvhTriangleMeshShape>(e.meshShape.get(), ToBt(key.scale));
        break;
    }
    // The Bullet object sits at the collider's center, not at the transform's origin; WriteBack
    // takes the offset off again.
    const btTransform placement(ToBt(rotation), ToBt(position + rotation * e.offset));
    if (key.simulated && key.kind != ShapeKind::mesh) {
      // Bullet reads a mass of zero as immovable. Kinematic bodies need exactly that, while a
      // dynamic one is held to at least 1e-4 so that a mass of zero or less still falls.
      const float mass = key.kinematic ? 0.0f : std::max(key.mass, 1e-4f);
      btVector3 inertia(0, 0, 0);
      if (!key.kinematic) e.shape->calculateLocalInertia(mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
      info.m_startWorldTransform = placement;
      auto body = std::make_unique<btRigidBody>(info);
      // Keeps the world from writing its own gravity over the body's when it is added; Sync sets
      // gravity for each body from useGravity.
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      if (key.kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet skips sleeping bodies when it derives kinematic velocity from movement, so this
        // one is never allowed to sleep.
        body->setActivationState(DISABLE_DEACTIVATION);
      } else {
        body->setLinearVelocity(ToBt(keptVelocity));
        // A zero angular factor stops contacts and torques from turning the body, while it still
        // moves freely.
        if (key.freezeRotation) body->setAngularFactor(0);
      }
      e.object = std::move(body);
    } else {
      e.built.simulated = false;
      e.object = std::make_unique<btCollisionObject>();
      e.object->setCollisionShape(e.shape.get());
      e.object->setWorldTransform(placement);
    }
    // Bullet measures a kinematic body's velocity from this transform to the current one. Starting
    // them equal keeps the first step from seeing a jump from the origin.
    e.object->setInterpolationWorldTransform(placement);
    // Must be set before the object is added to the world, since the overlap filter reads it. The
    // pointer stays good because entries are held by unique_ptr, so a growing vector moves the
    // pointers and not the entries.
    e.object->setUserPointer(&e);
    if (key.trigger)
      e.object->setCollisionFlags(e.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // For a body, Bullet picks the filter group from its flags, so the kinematic flag has to be
    // set by now. The plain objects go in the static group, whose mask leaves out static, so they
    // are never paired with each other.
    if (btRigidBody* body = e.rigidBody())
      world.addRigidBody(body);
    else
      world.addCollisionObject(e.object.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    e.hasObject = true;
  }

  // Places every collider where its transform is and passes on what game code changed.
  void Sync(const Vector3& gravity) {
    std::erase_if(entries, [this](std::unique_ptr<Entry>& e) {
      if (!e || e->life->alive) return !e;
      // The collider is already dead here, so its address is only compared and never followed.
      const Collider* gone = e->collider;
      std::erase_if(touching, [&](const auto& p) { return p.first == gone || p.second == gone; });
      Retire(e);
      return true;
    });
    for (auto& owned : entries) {
      Entry& e = *owned;
      const Transform& transform = e.collider->transform();
      const Vector3 position = transform.position();
      const Quaternion rotation = transform.rotation();
      // Besides the dirty mark, a mismatch asks for a new look: if the Rigidbody has died, body
      // reads null while the built object is still simulated. An object not built yet with a body
      // waiting also lands here.
      if (e.dirty || (e.body.get() == nullptr) != (e.built.simulated == false)) {
        e.body = BodyFor(*e.collider);
        e.dirty = false;
      }
      const ShapeKey key = KeyOf(e, transform.lossyScale());
      // A mesh collider without usable triangles has no object, so it comes through here on each
      // Sync and is picked up once its mesh has some.
      if (!(key == e.built) || !e.object) {
        Rebuild(e, key, position, rotation);
        e.lastPosition = position;
        e.lastRotation = rotation;
      }
      if (!e.hasObject) continue;
      btRigidBody* body = e.rigidBody();
      // Compared with what was last read or written here, so a difference means game code moved
      // the object. Only then does the transform override the simulation.
      const bool moved = position != e.lastPosition || rotation != e.lastRotation;
      const auto placement = [&] { return btTransform(ToBt(rotation), ToBt(position + rotation * e.offset)); };
      if (body && !e.built.kinematic) {
        Rigidbody& rb = *e.body;
        if (moved) {
          body->setWorldTransform(placement());
          body->setInterpolationWorldTransform(placement());
          body->activate(true);
          world.updateSingleAabb(body);
        }
        body->setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        // Bullet's damping is the share of velocity lost per second: a drag of 0.5 leaves half
        // after one second, about 0.986 of it after a step of 0.02.
        body->setDamping(Clamp01(rb.drag), Clamp01(rb.angularDrag));
        // The flag separates a velocity set by the game from the one WriteBack stores in the same
        // field; without it the body would be handed its own velocity back and woken on each Sync.
        if (rb.velocitySet) {
          body->setLinearVelocity(ToBt(rb.currentVelocity));
          body->activate(true);
          rb.velocitySet = false;
        }
      } else if (moved) {
        // A kinematic body gets its velocity from the move, at the step.
        e.object->setWorldTransform(placement());
        // Moving both transforms together leaves a static object with no apparent velocity. A
        // kinematic body keeps the old one, so that the step can measure the distance.
        if (!body) e.object->setInterpolationWorldTransform(e.object->getWorldTransform());
        world.updateSingleAabb(e.object.get());
      }
      e.lastPosition = position;
      e.lastRotation = rotation;
    }
  }

  // Runs after Sync, so pending changes add to a velocity set in the same frame, whichever call
  // came first: SetVelocity(0) and a velocity change of 3 give 3 in either order.
  void ApplyForces() {
    for (auto& e : entries) {
      btRigidBody* body = e->rigidBody();
      Rigidbody* rb = e->body.get();
      if (!body || !rb || e->built.kinematic) continue;
      if (rb->pendingForce != Vector3(0.0f) || rb->pendingVelocityChange != Vector3(0.0f)) {
        // Works over the coming step, unlike the velocity change below: a force of 10 on mass 2
        // for 0.02 seconds adds 0.1 to the speed.
        body->applyCentralForce(ToBt(rb->pendingForce));
        body->setLinearVelocity(body->getLinearVelocity() + ToBt(rb->pendingVelocityChange));
        body->activate(true);
      }
      rb->pendingForce = Vector3(0.0f);
      rb->pendingVelocityChange = Vector3(0.0f);
    }
  }

  void WriteBack() {
    for (auto& e : entries) {
      btRigidBody* body = e->rigidBody();
      Rigidbody* rb = e->body.get();
      if (!body || !rb) continue;
      // Its transform belongs to game code, so nothing is written to it and its reported velocity
      // is zero.
      if (e->built.kinematic) {
        rb->currentVelocity = Vector3(0.0f);
        continue;
      }
      const btTransform& placement = body->getWorldTransform();
      const Quaternion rotation = glm::normalize(FromBt(placement.getRotation()));
      Transform& transform = e->collider->transform();
      // The reverse of the placement in Rebuild: with offset (0, 1, 0) and no rotation, a body at
      // height 5 puts the transform at height 4.
      transform.SetPosition(FromBt(placement.getOrigin()) - rotation * e->offset);
      transform.SetRotation(rotation);
      // Read back from the transform instead of reusing the values just set, so that rounding in a
      // parent's space does not look like a hand-made move at the next Sync.
      e->lastPosition = transform.position();
      e->lastRotation = transform.rotation();
      rb->currentVelocity = FromBt(body->getLinearVelocity());
    }
  }

  // The pairs touching after the last step, and of those the ones new since the step before;
  // both lists are kept, so a step with contacts takes nothing from the heap.
  using Pair = std::pair<const Collider*, const Collider*>;
  std::vector<Pair> touchingNow;
  std::vector<Pair> freshContacts;

  // Fills freshContacts with the pairs that started touching in this step.
  void FindNewContacts() {
    touchingNow.clear();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
      // A manifold can exist for two objects whose bounds overlap although they do not touch.
      if (manifold->getNumContacts() == 0) continue;
      const auto* a = static_cast<const Entry*>(manifold->getBody0()->getUserPointer());
      const auto* b = static_cast<const Entry*>(manifold->getBody1()->getUserPointer());
      if (!a || !b) continue;
      // The lower address goes first, so a pair is the same whichever way round Bullet lists it,
      // and duplicates can be removed after sorting.
      touchingNow.emplace_back(std::min(a->collider, b->collider), std::max(a->collider, b->collider));
    }
    std::sort(touchingNow.begin(), touchingNow.end());
    touchingNow.erase(std::unique(touchingNow.begin(), touchingNow.end()), touchingNow.end());
    freshContacts.clear();
    // Both lists must be sorted. If A-B touched before and A-B and A-C touch now, only A-C is
    // fresh.
    std::set_difference(touchingNow.begin(), touchingNow.end(), touching.begin(), touching.end(),
                        std::back_inserter(freshContacts));
    touching.swap(touchingNow);
  }

  // Collects ray hits the world's filters let through: layer mask, triggers.
  struct RayCollector : btCollisionWorld::RayResultCallback {
    struct Raw {
      const btCollisionObject* object;
      float fraction;
      btVector3 normal;
      int triangle;
    };
    bool all = false;
    int layerMask = kAllLayers;
    bool hitTriggers = false;
    std::vector<Raw> hits;       // every hit, when all is set
    std::optional<Raw> closest;  // otherwise the nearest; no storage to take per cast

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* e = static_cast<const Entry*>(object->getUserPointer());
      if (!e || !e->life->alive) return false;
      if (e->built.trigger && !hitTriggers) return false;
      const int layer = e->collider->gameObject().layer();
      // The range is tested before the shift, which is undefined for a negative count or one of 32
      // and up. Layer 3 passes when the mask has the bit of value 8.
      return layer >= 0 && layer < 32 && (static_cast<unsigned>(layerMask) & (1u << layer)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
      const btVector3 normal = normalInWorldSpace
                                   ? result.m_hitNormalLocal
                                   : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      Raw raw{result.m_collisionObject, result.m_hitFraction, normal,
              result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1};
      m_collisionObject = result.m_collisionObject;
      if (all) {
        hits.push_back(raw);
        // Returning the fraction unchanged keeps the ray at full length, so farther hits still
        // arrive. The nearest-only case below shortens it with each hit, and whatever lies beyond
        // is skipped.
        return m_closestHitFraction;
      }
      closest = raw;
      m_closestHitFraction = result.m_hitFraction;
      return result.m_hitFraction;
    }
  };

  // One hit as the game reads it; for a mesh, with the UVs of the point in its triangle.
  static RaycastHit Convert(const RayCollector::Raw& raw, const Vector3& origin, const Vector3& direction,
                            float length) {
    const auto& e = *static_cast<const Entry*>(raw.object->getUserPointer());
    RaycastHit hit;
    hit.distance = raw.fraction * length;
    hit.point = origin + direction * hit.distance;
    hit.normal = glm::normalize(FromBt(raw.normal));
    hit.collider = e.collider;
    hit.gameObject = &e.collider->gameObject();
    const size_t triangle = static_cast<size_t>(raw.triangle);
    // The sign is tested first because -1 becomes a huge number as size_t. The index counts the
    // triangles BuildMesh kept, in their order in e.indices.
    if (raw.triangle < 0 || e.built.kind != ShapeKind::mesh || 3 * triangle + 2 >= e.indices.size()) return hit;
    hit.triangleIndex = raw.triangle;
    // Barycentric weights of the hit point in the triangle as placed in the world.
    const btTransform& placement = raw.object->getWorldTransform();
    Vector3 corner[3];
    Vector2 uv[3];
    for (size_t k = 0; k < 3; ++k) {
      const auto index = static_cast<size_t>(e.indices[3 * triangle + k]);
      // Scaled and placed just as Bullet has the triangle, so the corners and the hit point share
      // world space.
      corner[k] = FromBt(placement * ToBt(e.vertices[index] * e.built.scale));
      uv[k] = e.uvs[index];
    }
    const Vector3 ab = corner[1] - corner[0], ac = corner[2] - corner[0], ap = hit.point - corner[0];
    const float d00 = glm::dot(ab, ab), d01 = glm::dot(ab, ac), d11 = glm::dot(ac, ac);
    const float d20 = glm::dot(ap, ab), d21 = glm::dot(ap, ac);
    const float denominator = d00 * d11 - d01 * d01;
    // Zero means a triangle with no area, and textureCoord is then left as it was. For a hit
    // halfway along the first edge of a right triangle with unit legs, v is 0.5 and w is 0, which
    // gives the mean of the first two UVs.
    if (denominator != 0) {
      const float v = (d11 * d20 - d01 * d21) / denominator;
      const float w = (d00 * d21 - d01 * d20) / denominator;
      hit.textureCoord = uv[0] * (1 - v - w) + uv[1] * v + uv[2] * w;
    }
    return hit;
  }

  // Casts the ray, cut to its length and made unit; no hits when there is nothing to cast.
  RayCollector Cast(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers, bool all, Vector3& direction,
                    float& length) {
    RayCollector collector;
    collector.all = all;
    collector.layerMask = layerMask;
    collector.hitTriggers = hitTriggers;
    // Turns an infinite distance into a finite one; otherwise the ray's end point would not be a
    // number Bullet can work with.
    length = std::min(maxDistance, kMaxRayLength);
    const float directionLength = glm::length(ray.direction);
    // Written as negations so that NaN is refused too. The direction is left unset on this path,
    // so callers may read it only when there are hits.
    if (!(length > 0) || !(directionLength > 0)) return collector;
    direction = ray.direction / directionLength;
    world.rayTest(ToBt(ray.origin), ToBt(ray.origin + direction * length), collector);
    return collector;
  }
};

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() { Detach(); }

// An engine has one world at a time, so both this world's earlier engine and the engine's earlier
// world are let go first.
void PhysicsWorld::Attach(Engine& engine) {
  Detach();
  if (PhysicsWorld* previous = Of(engine)) previous->Detach();
  EngineSlot<PhysicsWorld>::Put(engine, *this);
  attachedTo = &engine;
  hookAlive = std::make_shared<bool>(true);
  // The engine keeps this function even after Detach. It shares ownership of the flag and tests it
  // before using this, which may be gone by then.
  engine.onPhysicsStep = [this, alive = hookAlive](float fixedDelta) {
    if (*alive) Step(fixedDelta);
  };
  // Colliders enabled before the world was attached found no world to join, so they are gathered
  // here; later ones add themselves in OnEnable.
  for (GameObject* root : engine.RootObjects())
    for (Collider* collider : root->GetComponentsInChildren<Collider>())
      if (collider->isActiveAndEnabled()) Add(*collider);
}

void PhysicsWorld::Detach() {
  if (!attachedTo) return;
  EngineSlot<PhysicsWorld>::Remove(*this);
  *hookAlive = false;  // the engine may be gone already: its hook is left to do nothing
  hookAlive.reset();
  attachedTo = nullptr;
  impl->Clear();
  pressed.reset();
}

PhysicsWorld* PhysicsWorld::Of(const Engine& engine) { return EngineSlot<PhysicsWorld>::Of(engine); }

int PhysicsWorld::ColliderCount() const {
  return static_cast<int>(std::count_if(impl->entries.begin(), impl->entries.end(),
                                        [](const auto& e) { return e->life->alive; }));
}

// Makes room for colliders on top of those present: with 10 in the world, asking for 30 reserves
// 40 entries and 80 contact pairs.
void PhysicsWorld::Reserve(int moreColliders) {
  if (moreColliders <= 0) return;
  const size_t colliders = impl->entries.size() + static_cast<size_t>(moreColliders);
  impl->entries.reserve(colliders);
  impl->spareEntries.reserve(colliders);
  // A falling body touches a surface or two at a time.
  for (auto* pairs : {&impl->touching, &impl->touchingNow, &impl->freshContacts}) pairs->reserve(2 * colliders);
  contacts.reserve(2 * colliders);
}

void PhysicsWorld::Add(Collider& collider) {
  // A collider can come both from Attach and from its own OnEnable, so a second call does nothing.
  if (impl->Find(collider)) return;
  const std::optional<ShapeKind> kind = Impl::KindOf(collider);
  assert(kind && "only box, sphere and mesh colliders are simulated");
  if (!kind) return;
  std::unique_ptr<Impl::Entry> entry = impl->NewEntry();
  entry->collider = &collider;
  entry->kind = *kind;
  entry->life = collider.Life();
  impl->entries.push_back(std::move(entry));
  // Marks the object's other colliders as well as the new one, since whichever comes first among
  // the components carries the body. The Bullet object itself is made at the next Sync.
  BodyChanged(collider.gameObject());
}

void PhysicsWorld::Remove(const Collider& collider) {
  // The destructor calls this even after OnDisable has done the work, so an absent collider is
  // normal here.
  if (!impl->Find(collider)) return;
  GameObject& object = collider.gameObject();
  impl->Erase(collider);
  // If the collider carried the body, another box or sphere on the object may take it over at the
  // next Sync.
  BodyChanged(object);
}

void PhysicsWorld::BodyChanged(const GameObject& object) {
  for (auto& e : impl->entries)
    if (&e->collider->gameObject() == &object) e->dirty = true;
}

void PhysicsWorld::Sync() { impl->Sync(gravityValue); }

void PhysicsWorld::Step(float fixedDelta) {
  Sync();
  impl->ApplyForces();
  // With zero substeps Bullet advances by exactly fixedDelta in one go and keeps no time of its
  // own, so the engine alone sets the pace.
  if (fixedDelta > 0) impl->world.stepSimulation(fixedDelta, 0);
  impl->WriteBack();

  // Hooks may destroy objects: hold them by Ref and read each before use.
  impl->FindNewContacts();
  contacts.clear();
  for (const auto& [a, b] : impl->freshContacts)
    contacts.push_back({&a->gameObject(), &b->gameObject(), a->isTrigger || b->isTrigger});
  for (const Contact& contact : contacts) {
    for (int side = 0; side < 2; ++side) {
      // Read afresh for each side, because the first side's hooks may have destroyed either
      // object.
      GameObject* self = (side == 0 ? contact.a : contact.b).get();
      GameObject* other = (side == 0 ? contact.b : contact.a).get();
      if (!self || !other) continue;
      Notify<CollisionListener>(*self, [&](CollisionListener& l) {
        if (contact.trigger)
          l.OnTriggerEnter(*other);
        else
          l.OnCollisionEnter(*other);
      });
    }
  }
  contacts.clear();  // keeps its room for the next step
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers) {
  // Brings in moves made since the last step, so the ray meets objects where their transforms are
  // now.
  Sync();
  Vector3 direction;
  float length;
  const auto collector = impl->Cast(ray, maxDistance, layerMask, hitTriggers, true, direction, length);
  std::vector<RaycastHit> out;
  out.reserve(collector.hits.size());
  for (const auto& raw : collector.hits) out.push_back(Impl::Convert(raw, ray.origin, direction, length));
  // Bullet reports hits in the order it searches, not by distance.
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return out;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers) {
  Sync();
  Vector3 direction;
  float length;
  const auto collector = impl->Cast(ray, maxDistance, layerMask, hitTriggers, false, direction, length);
  if (!collector.closest) return std::nullopt;
  return Impl::Convert(*collector.closest, ray.origin, direction, length);
}

void PhysicsWorld::DispatchTaps(const Camera& camera, const Input& input, int layerMask, bool pressReachesScene) {
  const auto colliderUnderPointer = [&]() -> Collider* {
    const auto hit = Raycast(camera.ScreenPointToRay(input.mousePosition()), std::numeric_limits<float>::infinity(),
                             layerMask, true);
    return hit ? hit->collider : nullptr;
  };
  if (input.GetMouseButtonDown(0)) {
    if (pressReachesScene)
      pressed = colliderUnderPointer();
    else
      pressed.reset();
    if (Collider* at = pressed.get()) Notify<PressListener>(at->gameObject(), [](PressListener& l) { l.OnPressed(); });
  }
  if (input.GetMouseButtonUp(0)) {
    // Forgotten before the hook runs, so a tap is delivered once per press. The copy reads as null
    // if the collider was destroyed while held, and no tap follows.
    const Ref<Collider> was = pressed;
    pressed.reset();
    if (!was || colliderUnderPointer() != was.get()) return;
    Notify<TapListener>(was->gameObject(), [](TapListener& l) { l.OnTapped(); });
  }
}

// --- Components --------------------------------------------------------------------------

bool Bounds::Contains(const Vector3& point) const {
  const Vector3 lo = min(), hi = max();
  // The faces count as inside, so a box of zero size still contains its own center.
  return point.x >= lo.x && point.y >= lo.y && point.z >= lo.z && point.x <= hi.x && point.y <= hi.y &&
         point.z <= hi.z;
}

Collider::~Collider() {
  if (PhysicsWorld* world = PhysicsWorld::Of(engine())) world->Remove(*this);
}

void Collider::OnEnable() {
  if (PhysicsWorld* world = PhysicsWorld::Of(engine())) world->Add(*this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* world = PhysicsWorld::Of(engine())) world->Remove(*this);
}

Bounds BoxCollider::bounds() const { return BoundsOfBox(transform(), center, size); }

Bounds SphereCollider::bounds() const {
  const float worldRadius = radius * LargestAxis(transform().lossyScale());
  // The sphere is the same from every side, so rotation is ignored: radius 0.5 at scale (1, 2, 1)
  // gives a box 2 wide on each axis.
  return {transform().TransformPoint(center), Vector3(2 * worldRadius)};
}

MeshRef MeshCollider::ResolvedMesh() const {
  // A mesh set on the collider wins; otherwise the object's MeshRenderer supplies one, and without
  // either the result is null.
  if (mesh) return mesh;
  const auto* renderer = gameObject().GetComponent<MeshRenderer>();
  return renderer ? renderer->mesh : nullptr;
}

Bounds MeshCollider::bounds() const {
  const MeshRef used = ResolvedMesh();
  if (!used || used->positions.empty()) return {transform().position(), Vector3(0.0f)};
  Vector3 lo, hi;
  used->Bounds(lo, hi);
  // Boxes the mesh in its own space and then boxes that box in the world, so for a turned object
  // the result can be larger than the mesh itself.
  return BoundsOfBox(transform(), (lo + hi) * 0.5f, hi - lo);
}

void Rigidbody::SetVelocity(const Vector3& value) {
  // Readable straight away, while the body receives it at the next Sync.
  currentVelocity = value;
  velocitySet = true;
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  switch (mode) {
    case ForceMode::force:
      pendingForce += force;
      break;
    case ForceMode::impulse:
      // An impulse is divided by the mass at the time of the call: 4 on a mass of 2 adds 2 to the
      // speed. The floor matches the one used when the body is built.
      pendingVelocityChange += force / std::max(mass, 1e-4f);
      break;
    case ForceMode::velocityChange:
      pendingVelocityChange += force;
      break;
  }
}

Rigidbody::~Rigidbody() {
  if (PhysicsWorld* world = PhysicsWorld::Of(engine())) world->BodyChanged(gameObject());
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* world = PhysicsWorld::Of(engine())) world->BodyChanged(gameObject());
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* world = PhysicsWorld::Of(engine())) world->BodyChanged(gameObject());
}

void TapDispatcher::Update() {
  PhysicsWorld* world = PhysicsWorld::Of(engine());
  const Camera* view = camera ? camera.get() : Camera::Main(engine());
  if (!world || !view) return;
  const Input& input = engine().input();
  // The UI is asked only on the frame of the press. Releases always go through, so a press begun
  // on a collider is ended even if the pointer is over the UI by then.
  const bool overUi = input.GetMouseButtonDown(0) && EventSystem::current && EventSystem::current->IsPointerOverGameObject();
  world->DispatchTaps(*view, input, layerMask, !overUi);
}

}  // namespace lb
