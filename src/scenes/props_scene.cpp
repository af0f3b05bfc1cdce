#include "scenes/props_scene.h"

#include <array>
#include <memory>
#include <string>

#include "effects/scene_decorations.h"
#include "platform/render.h"
#include "scenes/content.h"
#include "scenes/generated/meshes.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"

namespace lb {

namespace {

// Charms floating either side of the customer, in the open wall beside her head and below
// the reference picture, and far enough back that the play camera's view of the bench
// never reaches them; both stay out of the win panel's view of the necklace holder.
struct CharmSpot {
  const char* name;
  Vector3 at;
  float scale;
};
constexpr std::array<CharmSpot, 2> kCharms = {{
    {"FloatingCharmLeft", {-0.75f, 1.75f, 2.0f}, 0.34f},
    {"FloatingCharmRight", {0.6f, 1.45f, 1.6f}, 0.28f},
}};
// The bob's step is per frame: at 60 frames per second this rises about 0.1 and comes back
// over one swing.
constexpr float kCharmBob = 0.0006f;

// The backdrop panel on the back wall, high up on the left, just proud of the wall: the win
// panel's camera, level with the holder on the right, looks past its right edge.
const Vector3 kBackdropSpot{-0.95f, 3.05f, layout::kWallZ - 0.06f};
const Vector3 kBackdropScale{1.5f, 0.9f, 1};
constexpr std::array<Color, 4> kBackdropColors = {layout::Rgb(0xFF, 0xD6, 0xE5), layout::Rgb(0xD8, 0xEC, 0xFF),
                                                  layout::Rgb(0xE2, 0xF6, 0xDF), layout::Rgb(0xFF, 0xF0, 0xC8)};

// The workshop's back wall, behind the customer: shelves of jars of resin and glitter on the
// left under the pastel poster, where the start screen sees them and neither the play camera
// (looking down on the bench) nor the win panel's (level with the holder on the right) does;
// and on the wall itself a painted dado under a white rail.
constexpr float kWallFront = layout::kWallZ - 0.05f;  // the wall's face, as the props see it
constexpr float kDadoHeight = 1.45f;
constexpr Color kDado = layout::Rgb(0xF4, 0xC9, 0xB8);
constexpr Color kRail = layout::Rgb(0xFF, 0xF6, 0xF0);
constexpr Color kShelfWood = layout::Rgb(0xC8, 0x8E, 0x64);
constexpr Color kJarGlass = {0.92f, 0.97f, 1.0f, 0.35f};
constexpr std::array<Color, 4> kJarFillings = {layout::Rgb(0xFF, 0x7E, 0xB3), layout::Rgb(0x7C, 0xC8, 0xFF),
                                               layout::Rgb(0xFF, 0xCC, 0x4D), layout::Rgb(0x8E, 0xE0, 0xB5)};
constexpr std::array<float, 2> kShelfHeights = {2.05f, 2.55f};
constexpr float kShelfLeft = -1.85f, kShelfRight = -0.55f, kShelfDepth = 0.22f;
constexpr int kJarsPerShelf = 4;
// The shelves' object stands here; their meshes are built around it.
const Vector3 kShelvesSpot{(kShelfLeft + kShelfRight) / 2, 2.3f, kWallFront - kShelfDepth / 2};

struct WallMeshes {
  MeshRef dado, rail, shelves, glass;  // the dado and rail in the wall's own units
  std::array<MeshRef, kJarFillings.size()> fillings;
};

MeshRef Keep(Mesh mesh, const char* name) {
  mesh.name = name;
  return std::make_shared<Mesh>(std::move(mesh));
}

// Built once per process: a scene load only places them.
const WallMeshes& Wall() {
  static const WallMeshes meshes = [] {
    WallMeshes m;
    const float face = kWallFront - layout::kWallZ;
    m.dado = Keep(meshgen::Box({layout::kWallSize.x, kDadoHeight, 0.04f}, {0, kDadoHeight / 2, face - 0.02f}), "wall.dado");
    m.rail = Keep(meshgen::Box({layout::kWallSize.x, 0.06f, 0.07f}, {0, kDadoHeight, face - 0.05f}), "wall.rail");
    Mesh shelves, glass;
    std::array<Mesh, kJarFillings.size()> fillings;
    const float width = kShelfRight - kShelfLeft, step = width / kJarsPerShelf;
    for (size_t row = 0; row < kShelfHeights.size(); ++row) {
      const float y = kShelfHeights[row];
      meshgen::Append(shelves, meshgen::Box({width, 0.04f, kShelfDepth},
                                            Vector3((kShelfLeft + kShelfRight) / 2, y, kWallFront - kShelfDepth / 2) - kShelvesSpot));
      for (float x : {kShelfLeft + 0.1f, kShelfRight - 0.1f})
        meshgen::Append(shelves, meshgen::Box({0.03f, 0.12f, 0.03f}, Vector3(x, y - 0.08f, kWallFront - 0.03f) - kShelvesSpot));
      for (int j = 0; j < kJarsPerShelf; ++j) {
        const float x = kShelfLeft + step * (static_cast<float>(j) + 0.5f);
        const float height = 0.22f + 0.06f * static_cast<float>((j + row) % 3);
        const float radius = 0.075f + 0.015f * static_cast<float>((j * 3 + row) % 2);
        const Matrix4 at = glm::translate(Matrix4(1.0f), Vector3(x, y + 0.02f, kWallFront - kShelfDepth / 2) - kShelvesSpot);
        meshgen::Append(glass, meshgen::Cylinder(radius, radius, height, 20), at);
        meshgen::Append(fillings[(j + row * 2) % fillings.size()],
                        meshgen::Cylinder(radius * 0.86f, radius * 0.86f, height * 0.7f, 20), at);
      }
    }
    m.shelves = Keep(std::move(shelves), "wall.shelves");
    m.glass = Keep(std::move(glass), "wall.jars");
    for (size_t i = 0; i < fillings.size(); ++i) m.fillings[i] = Keep(std::move(fillings[i]), "wall.jar.filling");
    return m;
  }();
  return meshes;
}

void AddWallPart(Engine& engine, GameObject& wall, const char* name, const MeshRef& mesh, Color color,
                 std::string_view shader = "Standard") {
  auto* renderer = scene::Child(engine, name, &wall)->AddComponent<MeshRenderer>();
  renderer->meshName = mesh->name;
  renderer->mesh = mesh;
  renderer->material.color = color;
  renderer->material.shader = std::string(shader);
}

void BuildShelves(Engine& engine, GameObject& props) {
  const WallMeshes& meshes = Wall();
  GameObject* shelves = scene::Child(engine, "WallShelves", &props, kShelvesSpot);
  AddWallPart(engine, *shelves, "Shelves", meshes.shelves, kShelfWood);
  for (size_t i = 0; i < meshes.fillings.size(); ++i)
    AddWallPart(engine, *shelves, "JarFilling", meshes.fillings[i], kJarFillings[i]);
  AddWallPart(engine, *shelves, "Jars", meshes.glass, kJarGlass, "Glossy");
}

}  // namespace

void BuildProps(Engine& engine, const GameContent& content, GameObject& level) {
  GameObject* props = scene::Child(engine, "Props", &level);

  for (const CharmSpot& spot : kCharms) {
    GameObject* charm = scene::Child(engine, spot.name, props, spot.at);
    charm->transform().SetLocalScale(Vector3(spot.scale));
    // Stood up to face the start camera: decorations are modelled lying flat.
    charm->transform().SetLocalEulerAngles({-90, 0, 0});
    const auto& first = layout::kDecorationLooks.front();
    scene::AddMesh(*charm, content, meshgen::DecorationMeshName(first.kind), first.color);
    auto* shape = charm->AddComponent<RandomMesh>();
    auto* look = charm->AddComponent<RandomMaterial>();
    for (const auto& decoration : layout::kDecorationLooks) {
      if (MeshRef mesh = content.FindMesh(meshgen::DecorationMeshName(decoration.kind))) shape->meshes.push_back(mesh);
      Material material;
      material.color = decoration.color;
      look->materials.push_back(material);
    }
    charm->AddComponent<SinWaveMovment>()->magnitude = kCharmBob;
  }

  GameObject* backdrop = scene::Child(engine, "BackdropPanel", props, kBackdropSpot);
  backdrop->transform().SetLocalScale(kBackdropScale);
  scene::AddMesh(*backdrop, content, meshgen::kQuadMesh, kBackdropColors.front());
  auto* sky = backdrop->AddComponent<SkyboxRandomColors>();
  for (const Color& color : kBackdropColors) sky->skyColors.push_back({color});

  BuildShelves(engine, *props);

  scene::Child(engine, "PublisherManagers", nullptr)->AddComponent<CLK>();
}

}  // namespace lb

namespace lb {

std::vector<MeshRef> WorkshopWallMeshes() {
  const WallMeshes& meshes = Wall();
  std::vector<MeshRef> all{meshes.dado, meshes.rail, meshes.shelves, meshes.glass};
  all.insert(all.end(), meshes.fillings.begin(), meshes.fillings.end());
  return all;
}

void BuildWallDado(Engine& engine, GameObject& wall) {
  const WallMeshes& meshes = Wall();
  AddWallPart(engine, wall, "Dado", meshes.dado, kDado);
  AddWallPart(engine, wall, "Rail", meshes.rail, kRail);
}

}  // namespace lb
