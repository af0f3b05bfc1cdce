// The workshop's prop components: how they move per frame and per physics step, what the
// random pickers choose, where doors and screen edges end up, and where the props scene
// puts its props.

#include "effects/scene_decorations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/props_scene.h"

namespace lb {
namespace {

constexpr float kDt = 1.0f / 60.0f;

EngineOptions Quiet(std::uint32_t seed = 1) {
  EngineOptions options;
  options.echoLog = false;
  options.seed = seed;
  return options;
}

// An object with the component, built as a scene builds it: fields set before Awake.
template <class T, class Setup>
T* Make(Engine& engine, Setup setup, const char* name = "Prop") {
  Engine::BuildScope scope(engine);
  GameObject* object = engine.CreateObject(name);
  T* component = object->AddComponent<T>();
  setup(*object, *component);
  return component;
}

void Frames(Engine& engine, int frames, float dt = kDt) {
  for (int i = 0; i < frames; ++i) engine.Step(dt);
}

bool Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) { return glm::length(a - b) < eps; }

// ---------------------------------------------------------------------------------------
// Motion

TEST(SinWaveMovmentTest, StepsByTheWaveEachFrameSoTheFrameRateChangesTheDistance) {
  // One second of play at each rate, from the same seed: the per-frame step makes the
  // faster run travel about twice as far.
  auto travelled = [](float fps) {
    Engine engine(Quiet());
    auto* bob = Make<SinWaveMovment>(engine, [](GameObject&, SinWaveMovment& c) { c.magnitude = 0.01f; });
    engine.Step(1 / fps);
    // Redrawn before the first frame, within its range.
    EXPECT_GE(bob->speed, 0.6f);
    EXPECT_LE(bob->speed, 1.1f);
    // Each frame moves straight up by magnitude x sin(game time x speed).
    const Vector3 before = bob->transform().position();
    engine.Step(1 / fps);
    const float wave = 0.01f * std::sin(static_cast<float>(engine.time().time) * bob->speed);
    EXPECT_TRUE(Near(bob->transform().position() - before, Vector3(0, wave, 0), 1e-6f));
    Frames(engine, static_cast<int>(fps) - 2, 1 / fps);
    return bob->transform().position().y;
  };
  const float at30 = travelled(30);
  const float at60 = travelled(60);
  EXPECT_GT(at30, 0.0f);
  EXPECT_NEAR(at60 / at30, 2.0f, 0.15f);
}

TEST(UIRotateConstantTest, TurnsAboutItsOwnZBySpeedPerSecond) {
  Engine engine(Quiet());
  RectTransform* rect = nullptr;
  auto* spin = Make<UIRotateConstant>(engine, [&](GameObject& o, UIRotateConstant& c) {
    rect = o.AddComponent<RectTransform>();
    o.transform().SetLocalEulerAngles({0, 90, 0});  // its own z is the world's -x
    c.rectTransform = rect;
    c.speed = 30;
  });
  Frames(engine, 60);
  // A turn about its own z leaves its z axis where it was and turns its up about it.
  const Transform& t = spin->transform();
  EXPECT_TRUE(Near(t.forward(), Vector3(1, 0, 0)));
  const float turned = glm::degrees(std::atan2(t.up().z, t.up().y));
  EXPECT_NEAR(turned, 30 * 60 * kDt, 0.01f);
}

// A body over water: gravity off, so after one physics step its velocity is the float's
// force alone (mass 1).
class FloatBoatTest : public ::testing::Test {
 protected:
  FloatBoatTest() : engine(Quiet()) { world.Attach(engine); }

  // With a fixed jitter (a range of one value) the lift is (depth factor + jitter) g, so a
  // force wrongly applied at the float line or above would show.
  FloatBoat* Boat(float y, Vector3 velocity = Vector3(0.0f), bool gravity = false, float jitter = kJitter) {
    return Make<FloatBoat>(engine, [&](GameObject& o, FloatBoat& c) {
      c.randomRange = {jitter, jitter};
      o.transform().SetPosition({0, y, 0});
      o.AddComponent<BoxCollider>();
      auto* body = o.AddComponent<Rigidbody>();
      body->useGravity = gravity;
      body->SetVelocity(velocity);
      c.rg = body;
    });
  }
  float FixedDt() const { return engine.time().fixedDeltaTime; }
  static constexpr float kJitter = 0.25f;

  Engine engine;
  PhysicsWorld world;
};

TEST_F(FloatBoatTest, LiftsInProportionToDepthAndNotAtOrAboveTheFloatLine) {
  // Defaults: water at 1, float height 0.5, so the float line is at 1.5.
  struct Case {
    float y;
    float lift;  // the expected lift in g
  } cases[] = {{0.5f, 2.0f + kJitter}, {1.0f, 1.0f + kJitter}, {1.25f, 0.5f + kJitter}, {1.5f, 0.0f}, {2.5f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("y " + std::to_string(c.y));
    FloatBoat* boat = Boat(c.y);
    engine.Step(FixedDt());
    EXPECT_NEAR(boat->rg->velocity().y, 9.81f * c.lift * FixedDt(), 1e-3f);
    EXPECT_NEAR(boat->rg->velocity().x, 0.0f, 1e-6f);
    engine.Destroy(&boat->gameObject());
    engine.Step(FixedDt());
  }
}

TEST_F(FloatBoatTest, AtTheWaterLineItHoldsAgainstGravityAndDampsABounce) {
  // At the water line the lift is exactly one g: a resting body stays at rest.
  FloatBoat* resting = Boat(1.0f, Vector3(0.0f), true, 0);
  // Sinking at 2 m/s the damping adds 2 x 0.05 g.
  FloatBoat* sinking = Boat(1.0f, Vector3(0, -2, 0), false, 0);
  engine.Step(FixedDt());
  EXPECT_NEAR(resting->rg->velocity().y, 0.0f, 1e-3f);
  EXPECT_NEAR(sinking->rg->velocity().y, -2 + 9.81f * 1.1f * FixedDt(), 1e-3f);
}

// ---------------------------------------------------------------------------------------
// Looks

TEST(TextureOfssetAnimTest, OffsetGrowsBySpeedPerSecondWhateverTheFrameRate) {
  for (float fps : {30.0f, 60.0f}) {
    SCOPED_TRACE(fps);
    Engine engine(Quiet());
    MeshRenderer* renderer = nullptr;
    Make<TextureOfssetAnim>(engine, [&](GameObject& o, TextureOfssetAnim& c) {
      renderer = o.AddComponent<MeshRenderer>();
      c.meshRenderer = renderer;
      c.speed = {0.5f, -0.25f};
    });
    Frames(engine, static_cast<int>(fps) * 2, 1 / fps);
    EXPECT_NEAR(renderer->material.mainTextureOffset.x, 1.0f, 1e-3f);
    EXPECT_NEAR(renderer->material.mainTextureOffset.y, -0.5f, 1e-3f);
  }
}

TEST(LerpMatColorTest, FadesInFromClearBlackEachTimeItIsEnabled) {
  Engine engine(Quiet());
  // A routine's first step runs when it starts, on the last frame's time: one frame first
  // makes that step as long as the later ones.
  engine.Step(kDt);
  MeshRenderer* renderer = nullptr;
  auto* fade = Make<LerpMatColor>(engine, [&](GameObject& o, LerpMatColor&) { renderer = o.AddComponent<MeshRenderer>(); });
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const float first = renderer->material.color.r;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.1f);
    EXPECT_EQ(renderer->material.color.a, first);  // (t, t, t, t)
    Frames(engine, 12);
    EXPECT_NEAR(renderer->material.color.g, 13 * kDt / 0.4f, 1e-3f);
    Frames(engine, 20);
    EXPECT_EQ(renderer->material.color, (Color{1, 1, 1, 1}));
    fade->SetEnabled(false);
    fade->SetEnabled(true);
  }
}

// Each picker with three entries, over many seeds: it takes the entry at the engine's
// first draw of an index below three, and across the seeds every entry comes up.
struct Picker {
  const char* name;
  // Builds the component with three entries on `engine` and returns a reader of the index
  // shown after the first frame (-1 for none of them).
  std::function<std::function<int()>(Engine&)> build;
};

std::vector<SpriteRef> ThreeSprites() {
  std::vector<SpriteRef> sprites;
  for (int i = 0; i < 3; ++i) sprites.push_back(std::make_shared<Sprite>());
  return sprites;
}

template <class T>
int IndexOf(const std::vector<T>& items, const T& item) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == item) return static_cast<int>(i);
  return -1;
}

const Color kThree[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};

int ColorIndex(const Color& color) {
  for (int i = 0; i < 3; ++i)
    if (color == kThree[i]) return i;
  return -1;
}

const Picker kPickers[] = {
    {"SkyboxRandomColors",
     [](Engine& engine) -> std::function<int()> {
       MeshRenderer* renderer = nullptr;
       Make<SkyboxRandomColors>(engine, [&](GameObject& o, SkyboxRandomColors& c) {
         renderer = o.AddComponent<MeshRenderer>();
         for (const Color& color : kThree) c.skyColors.push_back({color});
       });
       // Both sky slots are the material's one colour: it is always exactly one entry.
       return [renderer] { return ColorIndex(renderer->material.color); };
     }},
    {"RandomMaterial",
     [](Engine& engine) -> std::function<int()> {
       MeshRenderer* renderer = nullptr;
       Make<RandomMaterial>(engine, [&](GameObject& o, RandomMaterial& c) {
         renderer = o.AddComponent<MeshRenderer>();
         for (const Color& color : kThree) {
           Material material;
           material.color = color;
           material.shader = "Picked";
           c.materials.push_back(material);
         }
       });
       return [renderer] { return renderer->material.shader == "Picked" ? ColorIndex(renderer->material.color) : -1; };
     }},
    {"RandomMesh",
     [](Engine& engine) -> std::function<int()> {
       MeshRenderer* renderer = nullptr;
       auto meshes = std::make_shared<std::vector<MeshRef>>();
       for (int i = 0; i < 3; ++i) {
         auto mesh = std::make_shared<Mesh>();
         mesh->name = "mesh" + std::to_string(i);
         meshes->push_back(mesh);
       }
       Make<RandomMesh>(engine, [&](GameObject& o, RandomMesh& c) {
         renderer = o.AddComponent<MeshRenderer>();
         c.meshes = *meshes;
       });
       return [renderer, meshes] {
         const int index = IndexOf(*meshes, renderer->mesh);
         // The name follows the mesh.
         return index >= 0 && renderer->meshName == "mesh" + std::to_string(index) ? index : -1;
       };
     }},
    {"RandomAnimatorController",
     [](Engine& engine) -> std::function<int()> {
       Animator* animator = nullptr;
       auto controllers = std::make_shared<std::vector<AnimatorControllerRef>>();
       for (int i = 0; i < 3; ++i) controllers->push_back(std::make_shared<AnimatorController>());
       Make<RandomAnimatorController>(engine, [&](GameObject& o, RandomAnimatorController& c) {
         animator = o.AddComponent<Animator>();
         c.runtimeAnimatorControllers = *controllers;
       });
       return [animator, controllers] { return IndexOf(*controllers, animator->controller()); };
     }},
    {"RandomImage",
     [](Engine& engine) -> std::function<int()> {
       Image* image = nullptr;
       auto sprites = std::make_shared<std::vector<SpriteRef>>(ThreeSprites());
       // No image named: it takes the one on its object.
       Make<RandomImage>(engine, [&](GameObject& o, RandomImage& c) {
         image = o.AddComponent<Image>();
         c.images = *sprites;
       });
       return [image, sprites] { return IndexOf(*sprites, image->sprite); };
     }},
    {"RandomSprite",
     [](Engine& engine) -> std::function<int()> {
       SpriteRenderer* sprite = nullptr;
       auto sprites = std::make_shared<std::vector<SpriteRef>>(ThreeSprites());
       Make<RandomSprite>(engine, [&](GameObject& o, RandomSprite& c) {
         sprite = o.AddComponent<SpriteRenderer>();
         c.image = sprite;
         c.images = *sprites;
       });
       return [sprite, sprites] { return IndexOf(*sprites, sprite->sprite); };
     }},
};

class RandomPickerTest : public ::testing::TestWithParam<Picker> {};

TEST_P(RandomPickerTest, PicksTheDrawnEntryAndEveryEntryComesUpOverSeeds) {
  std::set<int> seen;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Engine engine(Quiet(seed));
    const auto shown = GetParam().build(engine);
    engine.Step(kDt);
    const int index = shown();
    Random expected(seed);
    EXPECT_EQ(index, expected.Range(0, 3));
    seen.insert(index);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Pickers, RandomPickerTest, ::testing::ValuesIn(kPickers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomPickerEdgeTest, EmptyArraysLeaveTheLookAndReEnablingDrawsAgain) {
  Engine engine(Quiet());
  MeshRenderer* renderer = nullptr;
  Make<SkyboxRandomColors>(engine, [&](GameObject& o, SkyboxRandomColors&) {
    renderer = o.AddComponent<MeshRenderer>();
    renderer->material.color = {0.2f, 0.3f, 0.4f, 1};
  });
  engine.Step(kDt);
  EXPECT_EQ(renderer->material.color, (Color{0.2f, 0.3f, 0.4f, 1}));

  // A sprite picker draws on every enable.
  const auto sprites = ThreeSprites();
  SpriteRenderer* sprite = nullptr;
  auto* picker = Make<RandomSprite>(engine, [&](GameObject& o, RandomSprite& c) {
    sprite = o.AddComponent<SpriteRenderer>();
    c.image = sprite;
    c.images = sprites;
  });
  std::set<SpriteRef> shown;
  for (int i = 0; i < 30; ++i) {
    picker->SetEnabled(false);
    picker->SetEnabled(true);
    shown.insert(sprite->sprite);
  }
  EXPECT_EQ(shown.size(), 3u);
}

TEST(RandomizeStartTest, ActivatesInOrderOneByOneAndTheLastWithinItsWindow) {
  for (std::uint32_t seed : {1u, 7u, 99u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Engine engine(Quiet(seed));
    std::vector<GameObject*> props;
    Make<RandomizeStart>(engine, [&](GameObject&, RandomizeStart& c) {
      for (int i = 0; i < 3; ++i) {
        props.push_back(engine.CreateObject("Prop" + std::to_string(i)));
        props.back()->SetActive(false);
        c.objects.push_back(props.back());
      }
    });
    // The frame each came up on.
    std::vector<int> cameUp(3, -1);
    for (int frame = 1; frame <= 120; ++frame) {
      engine.Step(kDt);
      for (size_t i = 0; i < props.size(); ++i)
        if (cameUp[i] < 0 && props[i]->activeSelf()) cameUp[i] = frame;
    }
    for (size_t i = 0; i < props.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_GT(cameUp[i], 0);
      const int previous = i == 0 ? 1 : cameUp[i - 1];
      // Each waits 0.1 to 0.5 s after the one before (to the frame).
      EXPECT_GE((cameUp[i] - previous + 1) * kDt, 0.1f);
      EXPECT_LE((cameUp[i] - previous - 1) * kDt, 0.5f);
    }
    EXPECT_GE(cameUp[2] * kDt, 0.3f);
    EXPECT_LE((cameUp[2] - 1) * kDt, 1.5f);
  }
}

// ---------------------------------------------------------------------------------------
// Glass door

TEST(GlassDoorTest, SlidesBothPartsOpenAndClosedKeepingTheirOtherAxes) {
  Engine engine(Quiet());
  GameObject* left = nullptr;
  GameObject* right = nullptr;
  auto* door = Make<GlassDoor>(engine, [&](GameObject& o, GlassDoor& c) {
    left = engine.CreateObject("Left", &o.transform());
    right = engine.CreateObject("Right", &o.transform());
    left->transform().SetLocalPosition({3.55f, 1, 2});
    right->transform().SetLocalPosition({-3.55f, 1, 2});
    c.leftPart = left->transform();
    c.rightPart = right->transform();
    c.time = 0.5f;
  });
  engine.Step(kDt);
  struct Move {
    void (GlassDoor::*call)();
    float x;
  } moves[] = {{&GlassDoor::OpenDoor, 6.5f}, {&GlassDoor::CloseDoor, 3.55f}};
  for (const Move& move : moves) {
    SCOPED_TRACE(move.x);
    (door->*move.call)();
    Frames(engine, 15);  // halfway through the slide
    EXPECT_GT(std::abs(left->transform().localPosition().x - move.x), 0.05f);
    Frames(engine, 20);
    EXPECT_TRUE(Near(left->transform().localPosition(), Vector3(move.x, 1, 2)));
    EXPECT_TRUE(Near(right->transform().localPosition(), Vector3(-move.x, 1, 2)));
  }
}

// ---------------------------------------------------------------------------------------
// Screen edges

class ScreenEdgeCollidersTest : public ::testing::Test {
 protected:
  ScreenEdgeCollidersTest() : engine(Quiet()) {}

  Camera* MainCamera(bool orthographic) {
    Engine::BuildScope scope(engine);
    GameObject* object = engine.CreateObject("Main Camera");
    object->SetTag("MainCamera");
    object->transform().SetPosition({1, 2, -5});
    object->transform().SetEulerAngles({20, 10, 0});
    auto* camera = object->AddComponent<Camera>();
    camera->orthographic = orthographic;
    camera->nearClipPlane = 0.5f;
    return camera;
  }

  ScreenEdgeColliders* Edges() {
    return Make<ScreenEdgeColliders>(engine, [](GameObject& o, ScreenEdgeColliders&) {
      o.transform().SetPosition({4, 0, 0});
      o.transform().SetLocalScale(Vector3(2.0f));  // a scaled parent must not stretch the edge
    }, "ScreenEdges");
  }

  // The edge is a thin trigger box whose long side runs exactly from a to b.
  static void ExpectSpans(const GameObject& edge, const Vector3& a, const Vector3& b) {
    SCOPED_TRACE(edge.name());
    const auto* box = edge.GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    const Bounds local{box->center, box->size};
    const Vector3 la = edge.transform().InverseTransformPoint(a);
    const Vector3 lb = edge.transform().InverseTransformPoint(b);
    EXPECT_TRUE(Near(la, -lb, 1e-3f));  // centred between them
    for (const Vector3& p : {la, lb}) {
      // On the box's outline at the end of its long side.
      EXPECT_NEAR(std::max(std::abs(p.x) - local.extents().x, std::abs(p.y) - local.extents().y), 0.0f, 1e-3f);
      EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    }
    EXPECT_NEAR(std::min(box->size.x, box->size.y), ScreenEdgeColliders::kEdgeThickness, 1e-6f);
    EXPECT_NEAR(std::max(box->size.x, box->size.y), glm::length(b - a), 1e-3f);
  }

  static Vector3 Corner(const Camera& camera, float x, float y) {
    return camera.ViewportToWorldPoint({x, y, camera.nearClipPlane});
  }

  Engine engine;
};

TEST_F(ScreenEdgeCollidersTest, BuildsTheBottomEdgeAsATaggedTriggerChildWhenCreated) {
  Camera* camera = MainCamera(false);
  ScreenEdgeColliders* edges = Edges();
  EXPECT_EQ(edges->camera.get(), camera);
  Transform* lower = edges->transform().Find("lowerEdge");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->gameObject().tag(), "end");
  ExpectSpans(lower->gameObject(), Corner(*camera, 0, 0), Corner(*camera, 1, 0));
  // The plane of the near clip: both ends lie at that distance in front of the camera.
  EXPECT_NEAR(camera->WorldToViewportPoint(lower->position()).z, 0.5f, 1e-3f);
}

TEST_F(ScreenEdgeCollidersTest, WithoutAMainCameraNothingIsBuilt) {
  ScreenEdgeColliders* edges = Edges();
  EXPECT_EQ(edges->transform().childCount(), 0);
  EXPECT_TRUE(engine.log().ErrorLines().empty());
}

TEST_F(ScreenEdgeCollidersTest, GeneratesFourUntaggedRootEdgesAlongTheScreen) {
  Camera* camera = MainCamera(false);
  ScreenEdgeColliders* edges = Edges();
  edges->GenerateCollidersAcrossScreen();
  const struct {
    const char* name;
    Vector2 from, to;
  } expected[] = {{"upperEdge", {0, 1}, {1, 1}},
                  {"lowerEdge", {0, 0}, {1, 0}},
                  {"leftEdge", {0, 0}, {0, 1}},
                  {"rightEdge", {1, 1}, {1, 0}}};
  for (const auto& e : expected) {
    GameObject* edge = nullptr;
    for (GameObject* root : engine.RootObjects())
      if (root->name() == e.name) edge = root;
    ASSERT_NE(edge, nullptr) << e.name;
    EXPECT_EQ(edge->tag(), "Untagged");
    ExpectSpans(*edge, Corner(*camera, e.from.x, e.from.y), Corner(*camera, e.to.x, e.to.y));
  }
}

TEST_F(ScreenEdgeCollidersTest, AddColliderNeedsAnOrthographicMainCamera) {
  ScreenEdgeColliders* edges = Edges();
  edges->AddCollider();
  MainCamera(false);
  edges->AddCollider();
  EXPECT_EQ(engine.log().ErrorLines(),
            (std::vector<std::string>{"Camera.main not found, failed to create edge colliders",
                                      "Camera.main is not Orthographic, failed to create edge colliders"}));
  EXPECT_TRUE(edges->loopPoints.empty());
  EXPECT_EQ(edges->transform().Find("edgeLoop"), nullptr);
}

TEST_F(ScreenEdgeCollidersTest, AddColliderLaysAClosedLoopRoundTheScreenAndReusesIt) {
  Camera* camera = MainCamera(true);
  ScreenEdgeColliders* edges = Edges();
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    if (call == 1) camera->orthographicSize = 3;  // a new view: the same edges move to it
    edges->AddCollider();
    const std::vector<Vector3> corners = {Corner(*camera, 0, 0), Corner(*camera, 0, 1), Corner(*camera, 1, 1),
                                          Corner(*camera, 1, 0), Corner(*camera, 0, 0)};
    ASSERT_EQ(edges->loopPoints.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(Near(edges->loopPoints[i], corners[i], 1e-4f)) << i;
    Transform* loop = edges->transform().Find("edgeLoop");
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->childCount(), 4);
    for (int i = 0; i < 4; ++i) ExpectSpans(loop->GetChild(i)->gameObject(), corners[i], corners[i + 1]);
  }
  EXPECT_TRUE(engine.log().ErrorLines().empty());
}

// ---------------------------------------------------------------------------------------
// Publisher's service

TEST(CLKTest, CreatingItSetsUpThePublishersService) {
  Engine engine(Quiet());
  EXPECT_FALSE(engine.app().analytics().started());
  Make<CLK>(engine, [](GameObject&, CLK&) {});
  EXPECT_TRUE(engine.app().analytics().started());
}

// ---------------------------------------------------------------------------------------
// The props scene

TEST(PropsSceneTest, PropsShowAtTheStartAndStayOutOfThePlayCamerasView) {
  const std::shared_ptr<const GameContent> content = BuildGameContent();
  Engine engine(Quiet());
  GameObject* level = nullptr;
  auto view = [&](const char* name, const Vector3& at, const Vector3& euler, float fov) {
    GameObject* object = engine.CreateObject(name);
    object->transform().SetPosition(at);
    object->transform().SetEulerAngles(euler);
    auto* camera = object->AddComponent<Camera>();
    camera->fieldOfView = fov;
    return camera;
  };
  Camera* start = nullptr;
  Camera* play = nullptr;
  Camera* winPanel = nullptr;  // level with the necklace on its holder
  {
    Engine::BuildScope scope(engine);
    start = view("Start", layout::kCameraStart, layout::kCameraStartEuler, layout::kCameraFieldOfView);
    play = view("Play", layout::kCameraPlay, layout::kCameraPlayEuler, layout::kCameraFieldOfView);
    winPanel = view("WinPanel", layout::kSecondaryCamera, layout::kSecondaryCameraEuler,
                    layout::kSecondaryCameraFieldOfView);
    level = engine.CreateObject("LevelHolder");
    BuildProps(engine, *content, *level);
  }
  auto seenBy = [](const Camera& camera, const Vector3& at, float margin) {
    const Vector3 p = camera.WorldToViewportPoint(at);
    return p.z > 0 && p.x > -margin && p.x < 1 + margin && p.y > -margin && p.y < 1 + margin;
  };
  Frames(engine, 3);
  EXPECT_TRUE(engine.app().analytics().started());
  const std::vector<MeshRenderer*> props = level->GetComponentsInChildren<MeshRenderer>();
  ASSERT_GE(props.size(), 2u);
  bool anyBobs = false;
  for (const MeshRenderer* prop : props) {
    SCOPED_TRACE(prop->gameObject().name());
    const Vector3 at = prop->transform().position();
    EXPECT_TRUE(seenBy(*start, at, 0));
    // No part of it comes into the crafting view or the win panel's view.
    ASSERT_TRUE(prop->mesh);
    for (const Vector3& vertex : prop->mesh->positions) {
      const Vector3 world = prop->transform().TransformPoint(vertex);
      ASSERT_FALSE(seenBy(*play, world, 0.1f));
      ASSERT_FALSE(seenBy(*winPanel, world, 0.02f));
    }
    anyBobs = anyBobs || prop->gameObject().GetComponent<SinWaveMovment>();
  }
  EXPECT_TRUE(anyBobs);
}

}  // namespace
}  // namespace lb
