#include "scenes/resin_scene.h"

#include "effects/camera_effects.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/painting.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "scenes/generated/meshes.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "scenes/sound_synth.h"
#include "steps/resin_step.h"

namespace lb {

namespace {

// The finger's world point is where its ray meets the resin's level. The tool's tip hangs
// above and behind it (up and to the right on screen), and the skin leans the same way,
// so the bottle never covers the spot it pours on: from the play camera the tip sits
// about 45 pixels up and to the right of the finger on a 540-pixel-wide screen.
constexpr Vector3 kToolOffset{0.05f, 0.13f, 0.06f};
// The way the skin's bottle leans from its tip: along the stream, away from the spot.
const Vector3 kToolLean{0.33f, 0.86f, 0.39f};
constexpr float kToolSkinScale = 0.6f;
// Where the tool rests while no finger is down: beside the pendant, right of its face.
const Vector3 kToolRestSpot{0.40f, 1.14f, 0.02f};
// The pour's stamp: the colouring step divides it by 2.5, which leaves a colour spot a
// sixth of the resin's width across; the pour's spread reaches past every corner.
constexpr float kPourBrushScale = 0.2f;
constexpr float kPourSpread = 1.5f;
constexpr float kBrushHardness = 0.75f;
constexpr float kStreamWidth = 0.006f;  // radius: a couple of pixels on a phone screen
constexpr float kStreamAlpha = 0.9f;
constexpr Vector3 kLiquidFullScale{0.9f, 0.957f, 0.9f};
constexpr int kResinTextureSize = 256;

}  // namespace

ColorDropper* BuildResinTool(Engine& engine, const GameContent& content, ResinStep_Manager& step, GameObject& parent,
                             CameraZoomEffect* zoom) {
  GameObject* toolObject = scene::Child(engine, "ResinTool", &parent);
  toolObject->transform().SetPosition(kToolRestSpot);
  auto* dropper = toolObject->AddComponent<ColorDropper>();

  GameObject* streamObject = scene::Child(engine, "ResinStream", toolObject);
  auto* stream = streamObject->AddComponent<MeshRenderer>();
  stream->meshName = std::string(meshgen::kResinStreamMesh);
  stream->mesh = content.meshes->Find(meshgen::kResinStreamMesh);
  stream->material.color = Color{layout::kResinPour.r, layout::kResinPour.g, layout::kResinPour.b, kStreamAlpha};
  stream->material.shader = "Glossy";
  streamObject->SetActive(false);
  step.stream = stream;
  step.streamWidth = kStreamWidth;
  step.pourSpread = kPourSpread;

  step.resignToolsPrefabs = content.resinToolSkins;
  step.fillerTransform = dropper;
  step.offset = kToolOffset;
  step.cameraZoomEffect = zoom;
  step.brush.color = layout::kResinPour;
  step.brush.scale = kPourBrushScale;
  step.brush.shape = BrushShape::roundSoft;
  // A firm edge: a quick stroke, blended once per pixel, still reads its full width.
  step.brush.hardness = kBrushHardness;

  auto* sound = step.gameObject().AddComponent<AudioSource>();
  sound->clip = FindSound(content.sounds, "pour");
  sound->loop = true;
  step.pouringSound = sound;

  if (!step.resignToolsPrefabs.empty()) step.UpdateResignToolPrefab(0);
  toolObject->SetActive(false);
  return dropper;
}

void SetUpResinSurface(GameObject& resin) {
  // The frame starts empty: the pour lays resin where it lands and spreads it from there.
  const Color empty{layout::kResinPour.r, layout::kResinPour.g, layout::kResinPour.b, 0};
  resin.AddComponent<PaintableSurface>(kResinTextureSize, kResinTextureSize, empty);
  resin.AddComponent<MeshCollider>();
  if (auto* renderer = resin.GetComponent<MeshRenderer>()) renderer->material.shader = "Glossy";
}

void SetUpResinToolSkin(GameObject& skin) {
  // Small and leaning away from its tip, the tool pours beside the finger, not over it.
  skin.transform().SetLocalRotation(Quaternion(Vector3(0, 1, 0), glm::normalize(kToolLean)));
  skin.transform().SetLocalScale(Vector3(kToolSkinScale));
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
