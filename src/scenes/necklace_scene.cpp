#include "scenes/necklace_scene.h"

#include <array>

#include "scenes/scene_helpers.h"
#include "steps/neacleas_holder.h"
#include "steps/necklace_holder.h"

namespace lb {

namespace {

// The holder looks the selection bar offers, in the bar's order.
constexpr std::array<Color, 3> kHolderLooks = {
    layout::kHolderColor,
    layout::Rgb(0xE8, 0xC5, 0x6A),  // gold
    layout::Rgb(0x3A, 0x34, 0x44),  // black velvet
};

}  // namespace

SelectingNeacklesHolder* BuildNecklaceHolder(Engine& engine, const GameContent& content, GameObject& level) {
  GameObject* holderObject = scene::Child(engine, "NecklaceHolder", &level, layout::kHolderSpot);
  GameObject* ring = scene::Child(engine, "Ring", holderObject);
  MeshRenderer* mesh = scene::AddMesh(*ring, content, meshgen::kHolderMesh, layout::kHolderColor);
  auto* spin = ring->AddComponent<Rotate>();
  spin->SetEnabled(false);
  // Under the spinning ring, so the hung pendant turns with it.
  GameObject* attach = scene::Child(engine, "AttachPoint", ring, layout::kAttachOffset);
  scene::AddShadow(*ring, layout::kHolderShadow);

  auto* holder = holderObject->AddComponent<SelectingNeacklesHolder>();
  holder->holderMesh = mesh;
  holder->ring = ring->transform();
  holder->rotate = spin;
  holder->attachPoint = attach->transform();
  for (const Color& look : kHolderLooks) {
    Material material = mesh->material;
    material.color = look;
    holder->holdMaterials.push_back(material);
  }
  ring->SetActive(false);
  return holder;
}

ParticleSystem* BuildNecklaceSparkle(Engine& engine, SelectingNeacklesHolder& holder) {
  GameObject* sparkle =
      scene::Child(engine, "Sparkle", &holder.gameObject(), layout::kAttachOffset + layout::kSparkleOffset);
  auto* particles = sparkle->AddComponent<ParticleSystem>();
  // Small, slow glints all round the pendant that twinkle out where they are.
  particles->burstCount = 28;
  particles->lifetime = 1.2f;
  particles->startSpeed = 0.3f;
  particles->coneAngle = 180;
  particles->gravity = 0;
  particles->startSize = 0.04f;
  particles->endSize = 0.004f;
  particles->startColor = layout::kSparkleColor;
  particles->endColor = Color{layout::kSparkleColor.r, layout::kSparkleColor.g, layout::kSparkleColor.b, 0};
  return particles;
}

void SetUpPendantGrowth(NeacleasHolder& pendant) {
  // A quick pop: from nothing past full size, then settling.
  pendant.startAnimationCurve.keys = {{0, 0}, {0.7f, 1.12f}, {1, 1}};
  // The resin keeps its base; only its thickness grows. The frame's parts are authored
  // turned over about x, so the base lies at -kResinLift in the frame's own units.
  pendant.yPosFromTo = Vector2(-layout::kResinLift, -layout::kResinLift);
}

}  // namespace lb
