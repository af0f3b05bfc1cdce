#include "scenes/resin_scene.h"

#include "effects/camera_effects.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/painting.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "scenes/scene_helpers.h"
#include "scenes/sound_synth.h"
#include "steps/resin_step.h"

namespace lb {

namespace {

// The finger's world point lies on the camera's view ray one unit above the pendant. At
// the play pose the pour ray straight down from it lands 0.33 further along z, so the
// offset moves the ray (x, z) there and the resin falls under the finger. The drawn tool
// is lowered (y) to hang just above where it pours: at the finger's own height it would
// loom at the top of the screen, most of the way to the camera.
constexpr Vector3 kToolOffset{0.0f, -0.55f, 0.33f};
constexpr float kPourBrushScale = 0.12f;  // the colouring step halves it and more
constexpr Vector3 kLiquidFullScale{0.9f, 0.957f, 0.9f};
constexpr int kResinTextureSize = 256;

}  // namespace

ColorDropper* BuildResinTool(Engine& engine, const GameContent& content, ResinStep_Manager& step, GameObject& parent,
                             CameraZoomEffect* zoom) {
  GameObject* toolObject = scene::Child(engine, "ResinTool", &parent);
  auto* dropper = toolObject->AddComponent<ColorDropper>();

  step.resignToolsPrefabs = content.resinToolSkins;
  step.fillerTransform = dropper;
  step.offset = kToolOffset;
  step.cameraZoomEffect = zoom;
  step.brush.color = layout::kResinPour;
  step.brush.scale = kPourBrushScale;
  step.brush.shape = BrushShape::roundSoft;

  auto* sound = step.gameObject().AddComponent<AudioSource>();
  sound->clip = FindSound(content.sounds, "pour");
  sound->loop = true;
  step.pouringSound = sound;

  if (!step.resignToolsPrefabs.empty()) step.UpdateResignToolPrefab(0);
  toolObject->SetActive(false);
  return dropper;
}

void SetUpResinSurface(GameObject& resin) {
  resin.AddComponent<PaintableSurface>(kResinTextureSize, kResinTextureSize, layout::kResinPour);
  resin.AddComponent<MeshCollider>();
}

void SetUpResinToolSkin(GameObject& skin) {
  auto* bottle = skin.GetComponentInChildren<MeshRenderer>(true);
  GameObject* liquid = skin.engine().CreateObject("Liquid", &skin.transform());
  liquid->transform().SetLocalScale(kLiquidFullScale);
  auto* mesh = liquid->AddComponent<MeshRenderer>();
  if (bottle) {
    mesh->meshName = bottle->meshName;
    mesh->mesh = bottle->mesh;
  }
  mesh->material.color = Color{1, 1, 1, 1};
  skin.AddComponent<ColorDroperPrefab>()->colorMesh = mesh;
}

}  // namespace lb
