// Physics: ray casts against boxes, spheres and meshes as their transforms place them,
// bodies falling, pushed and resting, contact callbacks and taps on colliders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace lb {
namespace {

// Drives a PhysicsWorld attached to an Engine and compares what its ray casts, bodies, callbacks
// and taps report with values worked out from plain sizes and positions. The fixture attaches the
// world before a test makes its objects, and its helpers create an object, place it and add a
// collider, to which a body can then be added. Ray casts go straight to the world and must reflect
// a changed transform at once, whereas bodies move and contacts are reported only as the engine
// steps. Purely geometric results are held to tight tolerances and simulated ones to looser ones.
constexpr float kFrame = 1 / 60.0f;

// Checks each axis on its own and does not stop the test, so a failure shows which coordinates are
// off.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A unit quad in the XY plane facing -z, UV (0,0) at its lower left corner.
MeshRef UnitQuad() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "quad";
  mesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  mesh->normals.assign(4, Vector3(0, 0, -1));
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Wound so that each triangle's cross product points along -z like the normals: for 0, 2, 1 it
  // is (1, 1, 0) x (1, 0, 0) = (0, 0, -1). Both triangles share the diagonal from corner 0 to
  // corner 2.
  mesh->indices = {0, 2, 1, 0, 3, 2};
  return mesh;
}

// Records who it touched and how often it was pressed and tapped.
class Recorder : public Component, public CollisionListener, public TapListener, public PressListener {
 public:
  std::vector<std::string> collisions;
  std::vector<std::string> triggers;
  int taps = 0;
  int presses = 0;
  // Keeps the tag in order of arrival, so a repeated contact shows up as a repeated entry.
  void OnCollisionEnter(GameObject& other) override { collisions.push_back(other.tag()); }
  void OnTriggerEnter(GameObject& other) override { triggers.push_back(other.tag()); }
  void OnTapped() override { ++taps; }
  void OnPressed() override { ++presses; }
};

// Pushes its body with a constant force every fixed step.
class Pusher : public Component {
 public:
  Vector3 force{0.0f};

 private:
  // The body is looked up every step and used unchecked, so a Pusher needs a Rigidbody on its own
  // object.
  void FixedUpdate() override { gameObject().GetComponent<Rigidbody>()->AddForce(force); }
};

class PhysicsTest : public testing::Test {
 protected:
  // Runs once both members exist, so colliders made by a test find the world already attached.
  PhysicsTest() { world.Attach(engine); }

  // The size is the full extent, so a default box at z = 5 has its front face at z = 4.5. The
  // engine's object owns the collider; the pointer returned only lends it.
  BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size = Vector3(1.0f)) {
    GameObject* object = engine.CreateObject(name);
    object->transform().SetPosition(position);
    auto* box = object->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }
  SphereCollider* Sphere(const std::string& name, const Vector3& position, float radius) {
    GameObject* object = engine.CreateObject(name);
    object->transform().SetPosition(position);
    auto* sphere = object->AddComponent<SphereCollider>();
    sphere->radius = radius;
    return sphere;
  }
  // A quad drawn by a MeshRenderer, its collider taking the renderer's mesh.
  MeshCollider* Quad(const std::string& name, const Vector3& position) {
    GameObject* object = engine.CreateObject(name);
    object->transform().SetPosition(position);
    object->AddComponent<MeshRenderer>()->mesh = UnitQuad();
    return object->AddComponent<MeshCollider>();
  }
  // A collider without a body stays where it is put. Adding one makes gravity and contacts move
  // it, unless the test turns gravity off or makes it kinematic.
  Rigidbody* Body(Collider* collider) { return collider->gameObject().AddComponent<Rigidbody>(); }
  void Run(float seconds) {
    // Rounds to whole frames before truncating, since the float quotient may fall just short: 0.5
    // s must give 30 frames and not 29.
    for (int frames = static_cast<int>(seconds / kFrame + 0.5f); frames > 0; --frames) engine.Step(kFrame);
  }
  // Casts along +z from the plane z = 0, so the hit distance equals the z of the face that was
  // struck.
  std::optional<RaycastHit> CastForward(float x, float y, float maxDistance = 1000) {
    return world.Raycast({{x, y, 0}, {0, 0, 1}}, maxDistance);
  }

  // Declared before the world, so it is built first and destroyed last.
  Engine engine{EngineOptions{.echoLog = false}};
  PhysicsWorld world;
};

TEST_F(PhysicsTest, RayHitsEachShapeWithPointNormalAndDistance) {
  struct Case {
    const char* name;
    Collider* collider;
    Ray ray;
    Vector3 point, normal;
    float distance;
  };
  BoxCollider* box = Box("box", {0, 0, 5}, {2, 2, 2});
  SphereCollider* sphere = Sphere("sphere", {10, 0, 5}, 1);
  MeshCollider* quad = Quad("quad", {20, 0, 5});
  // The box and the sphere both span z = 4 to 6. The unnormalised ray starts at x = -6 and meets
  // the face at x = -1, so the distance must be 5 in world units and not 5/3 of its direction's
  // length. Seen from behind, the quad's normal turns round to face the ray.
  const Case cases[] = {
      {"box front", box, {{0, 0, 0}, {0, 0, 1}}, {0, 0, 4}, {0, 0, -1}, 4},
      {"box top", box, {{0.5f, 10, 5}, {0, -1, 0}}, {0.5f, 1, 5}, {0, 1, 0}, 9},
      {"box side, unnormalised direction", box, {{-6, 0, 5.5f}, {3, 0, 0}}, {-1, 0, 5.5f}, {-1, 0, 0}, 5},
      {"sphere front", sphere, {{10, 0, 0}, {0, 0, 1}}, {10, 0, 4}, {0, 0, -1}, 4},
      {"sphere from above", sphere, {{10, 7, 5}, {0, -1, 0}}, {10, 1, 5}, {0, 1, 0}, 6},
      {"quad front", quad, {{20.2f, 0.1f, 0}, {0, 0, 1}}, {20.2f, 0.1f, 5}, {0, 0, -1}, 5},
      {"quad from behind", quad, {{20, 0, 9}, {0, 0, -1}}, {20, 0, 5}, {0, 0, 1}, 4},
  };
  for (const Case& c : cases) {
    const auto hit = world.Raycast(c.ray);
    // Fatal, because the lines below dereference the hit.
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->collider, c.collider) << c.name;
    EXPECT_EQ(hit->gameObject, &c.collider->gameObject()) << c.name;
    ExpectNear(hit->point, c.point, 2e-3f, c.name);
    ExpectNear(hit->normal, c.normal, 2e-3f, c.name);
    EXPECT_NEAR(hit->distance, c.distance, 2e-3f) << c.name;
  }
  EXPECT_FALSE(world.Raycast({{0, 0, 0}, {0, 0, -1}})) << "nothing behind the ray";
  EXPECT_FALSE(world.Raycast({{0, 0, 0}, {0, 0, 0}})) << "a ray with no direction";
}

TEST_F(PhysicsTest, MasksDistancesTriggersAndDisabledCollidersFilterHits) {
  BoxCollider* box = Box("box", {0, 0, 5});  // front face at z = 4.5
  box->gameObject().SetLayer(3);
  // Stands in front of the box, its face at z = 1.5, so a cast that failed to skip triggers would
  // report it instead of the box.
  BoxCollider* trigger = Box("trigger", {0, 0, 2});
  trigger->isTrigger = true;

  struct Case {
    const char* name;
    float maxDistance;
    int layerMask;
    bool hitTriggers;
    Collider* expected;
  };
  // The mask holds one bit per layer, so 1 << 3 lets through layer 3 alone and its complement
  // everything else. The lengths 4.4 and 4.6 bracket the face at 4.5. In the last case the trigger
  // is asked for but lies on another layer, so the box behind it is hit.
  const Case cases[] = {
      {"everything, triggers skipped", 100, kAllLayers, false, box},
      {"its layer", 100, 1 << 3, false, box},
      {"other layers only", 100, ~(1 << 3), false, nullptr},
      {"short of it", 4.4f, kAllLayers, false, nullptr},
      {"just reaching it", 4.6f, kAllLayers, false, box},
      {"triggers asked for", 100, kAllLayers, true, trigger},
      {"triggers asked for, on box's layer only", 100, 1 << 3, true, box},
  };
  for (const Case& c : cases) {
    const auto hit = world.Raycast({{0, 0, 0}, {0, 0, 1}}, c.maxDistance, c.layerMask, c.hitTriggers);
    EXPECT_EQ(hit ? hit->collider : nullptr, c.expected) << c.name;
  }

  // No step comes between a change and its cast, so the cast itself must honour the new state. The
  // trigger is still in the way but skipped by default, so a miss means that the box is gone.
  box->SetEnabled(false);
  EXPECT_FALSE(CastForward(0, 0)) << "disabled";
  box->SetEnabled(true);
  EXPECT_TRUE(CastForward(0, 0)) << "enabled again";
  box->gameObject().SetActive(false);
  EXPECT_FALSE(CastForward(0, 0)) << "inactive object";
  box->gameObject().SetActive(true);
  EXPECT_EQ(world.ColliderCount(), 2);
  // Casts must drop the box at once, while the count is checked only after a step has ended the
  // frame. The one left is the trigger.
  engine.Destroy(&box->gameObject());
  EXPECT_FALSE(CastForward(0, 0)) << "destroyed, before the frame ends";
  engine.Step(kFrame);
  EXPECT_EQ(world.ColliderCount(), 1);
}

TEST_F(PhysicsTest, RaycastAllReturnsEveryHitNearestFirst) {
  // Created far to near, so a result left in creation order would fail.
  BoxCollider* far = Box("far", {0, 0, 20});
  BoxCollider* trigger = Box("trigger", {0, 0, 15});
  trigger->isTrigger = true;
  BoxCollider* near = Box("near", {0, 0, 10});
  // Spans x = 4.5 to 5.5, so the ray along x = 0 passes it by.
  Box("aside", {5, 0, 10});

  const auto hits = world.RaycastAll({{0, 0, 0}, {0, 0, 1}});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].collider, near);
  EXPECT_EQ(hits[1].collider, far);
  EXPECT_NEAR(hits[1].distance, 19.5f, 2e-3f);
  EXPECT_EQ(CastForward(0, 0)->collider, near);

  // The limit of 17 takes in the faces at 9.5 and 14.5 but not the far one at 19.5, so there are
  // two hits again, the second now the trigger.
  const auto withTriggers = world.RaycastAll({{0, 0, 0}, {0, 0, 1}}, 17, kAllLayers, true);
  ASSERT_EQ(withTriggers.size(), 2u);
  EXPECT_EQ(withTriggers[1].collider, trigger);
}

// Each step changes the placement and the ray along +z through (x, y) must meet the new
// front face.
TEST_F(PhysicsTest, CollidersFollowTheirTransforms) {
  GameObject* parent = engine.CreateObject("parent");
  BoxCollider* box = Box("box", {0, 0, 10});
  box->transform().SetParent(&parent->transform());
  SphereCollider* sphere = Sphere("sphere", {30, 0, 10}, 0.5f);
  // Puts the sphere's middle at z = 11 and its near side at 10.5. The offset scales with the
  // object: at twice the size the middle is at 12 and the radius 1, which gives 11.
  sphere->center = {0, 0, 1};

  struct Case {
    const char* name;
    std::function<void()> change;
    float x;
    Collider* expected;
    float distance;
  };
  // The cases build on each other, so their order matters. Stretched to 4 along z, the box reaches
  // 2 either way and its face is at 8. Turned, that length lies along x from 1 to 5, so x = 4.9
  // now hits and the face is back at 9.5. After the turn the local x size runs along world z, so
  // widening it to 2 brings the face to 9.
  const Case cases[] = {
      {"as placed", [] {}, 0, box, 9.5f},
      {"moved", [&] { box->transform().SetPosition({3, 0, 10}); }, 3, box, 9.5f},
      {"not where it was", [] {}, 0, nullptr, 0},
      {"stretched along z", [&] { box->transform().SetLocalScale({1, 1, 4}); }, 3, box, 8},
      {"turned a quarter about y", [&] { box->transform().SetLocalEulerAngles({0, 90, 0}); }, 3, box, 9.5f},
      {"turned, so wide along x", [] {}, 4.9f, box, 9.5f},
      {"its collider widened across the ray", [&] { box->size = {2, 1, 2}; }, 3, box, 9},
      // The parent scales the child's place too: (3, 0, 10) becomes (6, 0, 20).
      {"parent scaled twice", [&] { parent->transform().SetLocalScale(Vector3(2)); }, 6, box, 18},
      {"sphere offset by its center", [] {}, 30, sphere, 10.5f},
      {"sphere scaled", [&] { sphere->transform().SetLocalScale(Vector3(2)); }, 30, sphere, 11},
  };
  for (const Case& c : cases) {
    // The cast follows straight after the change, with no step to bring the colliders up to date.
    c.change();
    const auto hit = CastForward(c.x, 0);
    EXPECT_EQ(hit ? hit->collider : nullptr, c.expected) << c.name;
    if (hit && c.expected) {
      EXPECT_NEAR(hit->distance, c.distance, 2e-3f) << c.name;
    }
  }
  // The size (2, 1, 2) times the scale (1, 1, 4) is (2, 1, 8). The quarter turn swaps x and z to
  // (8, 1, 2), and the parent doubles that to (16, 2, 4).
  const Bounds bounds = box->bounds();
  ExpectNear(bounds.center, {6, 0, 20}, 1e-4f, "bounds of the turned, stretched box");
  ExpectNear(bounds.size, {16, 2, 4}, 1e-4f, "bounds of the turned, stretched box");
}

TEST_F(PhysicsTest, MeshHitsReportTheTextureCoordinateThere) {
  MeshCollider* quad = Quad("quad", {0, 0, 5});
  struct Case {
    Vector2 at;
    Vector2 uv;
  };
  // On this quad the texture coordinate is the position plus 0.5. The first three points lie on
  // the diagonal the triangles share, the last two on either side of it, so both triangles are
  // sampled.
  const Case cases[] = {
      {{0, 0}, {0.5f, 0.5f}},   {{0.4f, 0.4f}, {0.9f, 0.9f}},   {{-0.4f, -0.4f}, {0.1f, 0.1f}},
      {{0.4f, -0.4f}, {0.9f, 0.1f}}, {{-0.45f, 0.3f}, {0.05f, 0.8f}},
  };
  for (const Case& c : cases) {
    const auto hit = CastForward(c.at.x, c.at.y);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, quad);
    // Only the sign is checked, since a point on the shared diagonal may be reported for either
    // triangle.
    EXPECT_GE(hit->triangleIndex, 0);
    EXPECT_NEAR(hit->textureCoord.x, c.uv.x, 1e-3f) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(hit->textureCoord.y, c.uv.y, 1e-3f) << c.at.x << "," << c.at.y;
  }

  // Scaled up, the same corner of the picture lies twice as far out; an explicit mesh wins
  // over the renderer's, and a bumped version is picked up.
  quad->transform().SetLocalScale(Vector3(2));
  // Halving the position undoes the scale: 0.8 / 2 + 0.5 = 0.9 and -0.8 / 2 + 0.5 = 0.1.
  EXPECT_NEAR(CastForward(0.8f, -0.8f)->textureCoord.x, 0.9f, 1e-3f);
  EXPECT_NEAR(CastForward(0.8f, -0.8f)->textureCoord.y, 0.1f, 1e-3f);
  quad->mesh = UnitQuad();
  // With every corner at zero the result is zero anywhere, whereas the renderer's mesh would still
  // give 0.9.
  quad->mesh->uvs = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_NEAR(CastForward(0.8f, -0.8f)->textureCoord.x, 0, 1e-6f);
  // The mesh is edited in place, so its pointer stays the same and the version has to tell of the
  // change. Corner 1 has a weight of 0.8 at this point, so u rises to about 0.8.
  quad->mesh->uvs[1] = {1, 1};
  ++quad->mesh->version;
  EXPECT_GT(CastForward(0.8f, -0.8f)->textureCoord.x, 0.5f);
  EXPECT_FALSE(CastForward(1.1f, 0)) << "outside the quad";

  Box("box", {10, 0, 5});
  // A box has no triangles to name: its hits carry a zero coordinate and the index -1, which sets
  // them apart from mesh hits.
  EXPECT_EQ(CastForward(10, 0)->textureCoord, Vector2(0.0f));
  EXPECT_EQ(CastForward(10, 0)->triangleIndex, -1);
}

TEST_F(PhysicsTest, AFallingBodyLandsOnAStaticBoxAndItsTransformFollows) {
  // The top of the ground is at y = 0, so a unit crate comes to rest with its centre at 0.5 and
  // its top at 1.
  Box("ground", {0, -0.5f, 0}, {10, 1, 10});
  BoxCollider* crate = Box("crate", {0, 5, 0});
  Rigidbody* body = Body(crate);

  Run(0.5f);
  const float fallen = 5 - crate->transform().position().y;
  // Half of 9.81 times 0.5 squared is about 1.23. The tolerance leaves room for the error of
  // moving in steps.
  EXPECT_NEAR(fallen, 0.5f * 9.81f * 0.25f, 0.1f) << "free fall for half a second";
  EXPECT_LT(body->velocity().y, -4);
  // The drop of 4.5 takes just under a second, so most of this time is left for settling.
  Run(3);
  ExpectNear(crate->transform().position(), {0, 0.5f, 0}, 0.03f, "resting on the ground");
  EXPECT_NEAR(glm::length(body->velocity()), 0, 0.05f);
  const auto hit = world.Raycast({{0, 10, 0}, {0, -1, 0}});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, crate);
  EXPECT_NEAR(hit->point.y, 1, 0.03f) << "the collider moved with the body";

  // Lifted by hand, it falls again from there.
  crate->transform().SetPosition({0, 3, 0});
  // In a tenth of a second it falls only about 0.05, so a height above 2.5 shows that the body
  // accepted the new place and was not put back on the ground.
  Run(0.1f);
  EXPECT_GT(crate->transform().position().y, 2.5f);
  Run(2);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, GravityCanBeChangedOrSwitchedOffPerBody) {
  Rigidbody* floating = Body(Sphere("floating", {0, 5, 0}, 0.5f));
  floating->useGravity = false;
  Rigidbody* slow = Body(Sphere("slow", {5, 5, 0}, 0.5f));
  // Set after both bodies exist, so it must reach bodies already in the world. One second at 1
  // gives a fall of 0.5 and a speed of 1.
  world.SetGravity({0, -1, 0});
  Run(1);
  // Compared almost exactly, because a body that no force acts on must not drift at all.
  EXPECT_FLOAT_EQ(floating->transform().position().y, 5);
  EXPECT_NEAR(slow->transform().position().y, 4.5f, 0.05f);
  EXPECT_NEAR(slow->velocity().y, -1, 0.02f);
}

TEST_F(PhysicsTest, ForcesImpulsesAndVelocitiesMoveABody) {
  struct Case {
    const char* name;
    ForceMode mode;
    bool everyStep;  // as a force pushing through FixedUpdate, else once
    Vector3 push;
    Vector3 velocityAfterOneSecond;
  };
  // All with a mass of 2: a force of 4 accelerates by 2 for a second, an impulse of 6 gives 6 / 2
  // = 3 at once, and a velocity change ignores the mass.
  const Case cases[] = {
      {"force, every step", ForceMode::force, true, {4, 0, 0}, {2, 0, 0}},
      {"impulse, once", ForceMode::impulse, false, {0, 0, 6}, {0, 0, 3}},
      {"velocity change, once", ForceMode::velocityChange, false, {0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // Each case gets its own engine and world, so no puck can meet the one before it.
    Engine run{EngineOptions{.echoLog = false}};
    PhysicsWorld space;
    space.Attach(run);
    GameObject* object = run.CreateObject("puck");
    object->AddComponent<SphereCollider>();
    Rigidbody* body = object->AddComponent<Rigidbody>();
    body->mass = 2;
    body->useGravity = false;
    if (c.everyStep)
      object->AddComponent<Pusher>()->force = c.push;
    else
      body->AddForce(c.push, c.mode);
    for (int i = 0; i < 60; ++i) run.Step(kFrame);
    ExpectNear(body->velocity(), c.velocityAfterOneSecond, 0.05f, c.name);
    // Under a constant force the speed grows from zero, so the distance covered is half the final
    // speed: 1 for the first case. A single push gives the full speed from the start.
    ExpectNear(object->transform().position(), c.everyStep ? c.velocityAfterOneSecond * 0.5f : c.velocityAfterOneSecond,
               0.1f, c.name);
  }

  Rigidbody* thrown = Body(Sphere("thrown", {0, 0, 0}, 0.5f));
  thrown->useGravity = false;
  thrown->SetVelocity({0, 0, 3});
  // Read back before any step, so the new velocity must be visible at once and unchanged.
  EXPECT_EQ(thrown->velocity(), Vector3(0, 0, 3));
  Run(1);
  EXPECT_NEAR(thrown->transform().position().z, 3, 0.1f);
}

TEST_F(PhysicsTest, KinematicBodiesFollowTheirTransformAndCarryOthers) {
  // The top of the platform is at y = 0.5, so the crate rests with its centre at 1.
  BoxCollider* platform = Box("platform", {0, 0, 0}, {4, 1, 4});
  Rigidbody* lift = Body(platform);
  lift->isKinematic = true;
  BoxCollider* crate = Box("crate", {0, 2, 0});
  Body(crate);

  Run(2);
  EXPECT_FLOAT_EQ(platform->transform().position().y, 0) << "gravity leaves it alone";
  EXPECT_NEAR(crate->transform().position().y, 1, 0.03f) << "resting on it";

  // Raised by a sixtieth before each step, 1 in all, so the contact carries the crate gradually
  // from 1 to 2. The second that follows lets it settle.
  for (int i = 0; i < 60; ++i) {
    platform->transform().Translate({0, 1 / 60.0f, 0});
    engine.Step(kFrame);
  }
  Run(1);
  // The transform leads a kinematic body, so only the rounding of sixty additions is allowed for.
  EXPECT_NEAR(platform->transform().position().y, 1, 1e-4f);
  EXPECT_NEAR(crate->transform().position().y, 2, 0.05f) << "lifted with it";

  // Made dynamic, it falls.
  lift->isKinematic = false;
  // Half a second of free fall takes it from 1 to about -0.23, well below the limit.
  Run(0.5f);
  EXPECT_LT(platform->transform().position().y, 0.5f);
}

TEST_F(PhysicsTest, CollisionEnterFiresOncePerContactWithTheOtherObject) {
  BoxCollider* ground = Box("ground", {0, -0.5f, 0}, {10, 1, 10});
  ground->gameObject().SetTag("Floor");
  // The ground has no body of its own but must still hear of the contact: one body in the pair is
  // enough for both sides.
  auto* groundEars = ground->gameObject().AddComponent<Recorder>();
  BoxCollider* crate = Box("crate", {0, 3, 0});
  crate->gameObject().SetTag("Drop");
  Body(crate);
  auto* crateEars = crate->gameObject().AddComponent<Recorder>();
  // Spans y = 1.75 to 2.25, right in the path of the crate, whose underside starts at 2.5.
  BoxCollider* mist = Box("mist", {0, 2, 0}, {2, 0.5f, 2});
  mist->isTrigger = true;
  mist->gameObject().SetTag("Mist");
  auto* mistEars = mist->gameObject().AddComponent<Recorder>();
  Box("far wall", {20, 0, 0})->gameObject().AddComponent<Recorder>();

  // The crate lands after about 0.7 s and then lies there for more than two seconds, so a callback
  // repeated while the contact lasts would show as extra entries.
  Run(3);
  EXPECT_EQ(crateEars->collisions, std::vector<std::string>{"Floor"});
  EXPECT_EQ(groundEars->collisions, std::vector<std::string>{"Drop"});
  EXPECT_EQ(crateEars->triggers, std::vector<std::string>{"Mist"}) << "passed through the trigger";
  EXPECT_EQ(mistEars->triggers, std::vector<std::string>{"Drop"});
  EXPECT_TRUE(mistEars->collisions.empty());

  // Lifting the crate ends the contact, so landing again must count as a new one.
  crate->transform().SetPosition({0, 1.5f, 0});  // below the mist, above the floor
  Run(2);
  EXPECT_EQ(crateEars->collisions, (std::vector<std::string>{"Floor", "Floor"})) << "a new contact";

  crateEars->SetEnabled(false);
  crate->transform().SetPosition({0, 1.5f, 0});
  Run(2);
  EXPECT_EQ(crateEars->collisions.size(), 2u) << "a disabled listener hears nothing";
  // The ground's third entry proves that the contact did happen and that only the disabled side
  // missed it.
  EXPECT_EQ(groundEars->collisions.size(), 3u);
}

class TapTest : public PhysicsTest {
 protected:
  // The camera stands at z = -10 in front of a button at the origin. One step is run so that these
  // objects have been through a frame before any pointer event.
  TapTest() {
    GameObject* view = engine.CreateObject("Main Camera");
    view->SetTag("MainCamera");
    view->AddComponent<Camera>();
    view->AddComponent<TapDispatcher>();
    view->transform().SetPosition({0, 0, -10});
    button = Box("button", {0, 0, 0}, {2, 2, 1})->gameObject().AddComponent<Recorder>();
    engine.Step(kFrame);
  }
  Recorder* button = nullptr;
};

// A press that begins over a collider is heard at once, wherever the finger goes after;
// a tap needs the release over the same collider.
TEST_F(TapTest, APressIsHeardWhereItBeginsATapNeedsTheReleaseThereToo) {
  // The camera looks straight at the origin, so the middle of the screen falls on the button,
  // while (20, 20) lies near a corner and misses it.
  const Vector2 centre(540, 960), elsewhere(20, 20);
  struct Case {
    const char* name;
    Vector2 down, up;
    int taps;
    int presses;
  };
  const Case cases[] = {
      {"on it", centre, centre, 1, 1},
      {"released elsewhere", centre, elsewhere, 0, 1},
      {"pressed elsewhere", elsewhere, centre, 0, 0},
      {"nowhere near", elsewhere, elsewhere, 0, 0},
  };
  for (const Case& c : cases) {
    // The button is shared by all the cases, so both counts start afresh.
    button->taps = 0;
    button->presses = 0;
    // Press, move and release each get a frame of their own, and one more follows so that a late
    // or repeated call would be counted.
    engine.input().PointerDown(c.down);
    engine.Step(kFrame);
    engine.input().PointerMove(c.up);
    engine.Step(kFrame);
    engine.input().PointerUp(c.up);
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_EQ(button->taps, c.taps) << c.name;
    EXPECT_EQ(button->presses, c.presses) << c.name;
  }

  // The nearest collider takes the tap.
  Recorder* cover = Box("cover", {0, 0, -2}, {1, 1, 0.1f})->gameObject().AddComponent<Recorder>();
  // Only the taps are cleared: the presses are already zero, since the last case of the table
  // never touches the button.
  button->taps = 0;
  engine.input().PointerDown(centre);
  engine.Step(kFrame);
  engine.input().PointerUp(centre);
  engine.Step(kFrame);
  EXPECT_EQ(cover->taps, 1);
  EXPECT_EQ(button->taps, 0);
  EXPECT_EQ(cover->presses, 1);
  EXPECT_EQ(button->presses, 0);
}

TEST_F(PhysicsTest, AttachingAnotherWorldReplacesTheFirst) {
  BoxCollider* box = Box("box", {0, 0, 5});
  // Without gravity the box stays in front of the rays until the end of the test.
  Body(box)->useGravity = false;
  PhysicsWorld other;
  other.Attach(engine);
  EXPECT_EQ(PhysicsWorld::Of(engine), &other);
  // The first world gives up its colliders, so it can no longer report or move them.
  EXPECT_EQ(world.ColliderCount(), 0);
  EXPECT_FALSE(world.Raycast({{0, 0, 0}, {0, 0, 1}}));
  ASSERT_TRUE(other.Raycast({{0, 0, 0}, {0, 0, 1}}));
  // Only the new world pulls upwards. Half a second at 1 raises the box by 0.125, just over the
  // limit, so a downward pull from the old world as well would fail the test.
  other.SetGravity({0, 1, 0});
  box->gameObject().GetComponent<Rigidbody>()->useGravity = true;
  Run(0.5f);
  EXPECT_GT(box->transform().position().y, 0.1f) << "stepped by the new world only";
}

// Held by pointers instead of the fixture, whose members always end in the same order.
TEST(PhysicsWorldLifetime, EngineAndWorldMayEndInEitherOrder) {
  for (bool engineFirst : {true, false}) {
    auto engine = std::make_unique<Engine>(EngineOptions{.echoLog = false});
    auto world = std::make_unique<PhysicsWorld>();
    engine->CreateObject("box")->AddComponent<BoxCollider>();
    world->Attach(*engine);
    EXPECT_EQ(world->ColliderCount(), 1) << "colliders made before attaching join";
    EXPECT_EQ(PhysicsWorld::Of(*engine), world.get());
    if (engineFirst) {
      engine.reset();
      // A world that outlives its engine must let go of the colliders that went with it.
      EXPECT_EQ(world->ColliderCount(), 0);
      world.reset();
    } else {
      world.reset();
      engine->Step(kFrame);  // its hook is left doing nothing
      EXPECT_EQ(PhysicsWorld::Of(*engine), nullptr);
      engine.reset();
    }
  }
}

}  // namespace
}  // namespace lb
