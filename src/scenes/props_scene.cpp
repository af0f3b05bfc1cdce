#include "scenes/props_scene.h"

#include <array>
#include <string>

#include "effects/scene_decorations.h"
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

  scene::Child(engine, "PublisherManagers", nullptr)->AddComponent<CLK>();
}

}  // namespace lb
