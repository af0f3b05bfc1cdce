#include "scenes/uv_scene.h"

#include <cmath>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "scenes/content.h"
#include "scenes/layout.h"
#include "scenes/scene_helpers.h"
#include "scenes/sound_synth.h"
#include "steps/uv_step.h"

namespace lb {

namespace {

// The scanner's rotation while held, and the pose the skin shows in it: its lit panel
// tipped towards the camera and its handle raised a little, so the beam reads from the
// play camera instead of hiding under the lamp's head.
const Quaternion kHeldRotation = Euler(0, -80, 50);
// Held, the lamp is drawn kLampShift beyond the spot it cures, seen from the camera above
// it on the screen, and tipped to shine back down onto the spot: the resin clearing under
// the finger stays in view instead of under the lamp's head.
const Vector3 kLampShift{0, 0, 0.17f};
const Quaternion kHeldPose = Euler(38, 0, -12);
// The skin's children turn by this, so that held they show kHeldPose.
Quaternion SkinTurn() { return glm::inverse(kHeldRotation) * kHeldPose; }
// At rest the lamp lies level on the bench, its long side pointing away from the camera so
// it fits between the "Match the picture!" line and the reference picture.
const Quaternion kRestPose = Euler(0, 90, 0);

// The finger's world point lies at castDistance in front of the camera, and castDistance
// is the distance from the camera to one unit above the scanner's resting place. The rest
// is chosen so that a finger on the pendant's middle holds the scanner kHover above the
// resin on the camera's line of sight through it. The ray straight down from there lands
// 0.09 short of the finger's point, towards the camera, as the beam shows: inside every
// frame's resin for a finger on its middle (the star's notch under its middle is 0.115
// away) or its far half; on the nearest part of the pendant the lamp, seen from the
// camera, hangs over the resin but shines past its near rim. A higher hover would shine
// further off; a lower one would hang the lamp's head in the frame and move the rest
// under the reference picture. This rest lies on the bench right of and behind the
// pendant, left of the reference picture at the top of the plastic sheet.
constexpr float kHover = 0.2f;
constexpr float kRestX = 0.34f;
// The lamp's head is well under half the pendant's width, so the resin curing under it
// shows all round it.
constexpr float kScannerScale = 0.5f;

constexpr int kPendantLayer = 0;  // the pendant's resin sits on the default layer

// The lamp's beam: the panel's own box stretched below it, and the light it casts. At
// startScale the beam is a thin lip under the panel; at endScale it reaches the resin. It
// is a faint haze, so the resin clearing under it shows through.
constexpr float kBeamLength = 0.25f;
constexpr float kPanelThickness = 0.012f;  // the light panel mesh's height
constexpr Color kBeamColor{0.66f, 0.42f, 1.0f, 0.16f};
constexpr Color kGlowColor{0.6f, 0.35f, 1.0f, 1.0f};
constexpr float kGlowIntensity = 0.9f;
constexpr float kGlowRange = 0.5f;
const Vector3 kLampRestScale{0.9f, 0.05f, 0.9f};
const Vector3 kLampHeldScale{1.1f, 1.0f, 1.1f};

// Where the lamp is drawn from the scanner's own place when it rests: the held shift,
// turned with the skin into its rest pose.
Vector3 RestLampShift() { return kRestPose * glm::inverse(kHeldPose) * kLampShift; }

Vector3 ScannerRest() {
  const Vector3 camera = layout::kCameraPlay;
  const Vector3 pendant = layout::kPendantSpot;
  const Vector3 held = pendant + (camera - pendant) * (kHover / (camera.y - pendant.y));
  const float distance = glm::length(held - camera);
  // The lamp itself lies on the bench at kRestX; the scanner's place is shifted from it.
  const Vector3 shift = RestLampShift();
  const float x = kRestX - shift.x;
  const float y = layout::kBenchTop - shift.y;
  const float dy = y + 1 - camera.y;
  const float dz = std::sqrt(distance * distance - x * x - dy * dy);
  return {x, y, camera.z + dz};
}

}  // namespace

void SetUpUvScannerSkin(GameObject& skin, GameObject& lamp) {
  Engine& engine = skin.engine();
  GameObject* pivot = engine.CreateObject("Pivot", &skin.transform());
  pivot->transform().SetLocalRotation(SkinTurn());
  pivot->transform().SetLocalPosition(glm::inverse(kHeldRotation) * kLampShift / kScannerScale);
  std::vector<Transform*> parts;
  for (int i = 0; i < skin.transform().childCount(); ++i)
    if (Transform* part = skin.transform().GetChild(i); part != &pivot->transform()) parts.push_back(part);
  for (Transform* part : parts) part->SetParent(&pivot->transform(), false);

  const auto* panel = lamp.GetComponent<MeshRenderer>();
  GameObject* beam = engine.CreateObject("Beam", &lamp.transform());
  beam->transform().SetLocalPosition({0, -kBeamLength, 0});
  beam->transform().SetLocalScale({0.95f, kBeamLength / kPanelThickness, 0.95f});
  auto* beamMesh = beam->AddComponent<MeshRenderer>();
  if (panel) {
    beamMesh->meshName = panel->meshName;
    beamMesh->mesh = panel->mesh;
  }
  beamMesh->material.color = kBeamColor;

  GameObject* glowObject = engine.CreateObject("Glow", &lamp.transform());
  glowObject->transform().SetLocalPosition({0, -kBeamLength / 2, 0});
  auto* glow = glowObject->AddComponent<Light>();
  glow->kind = Light::Kind::point;
  glow->color = kGlowColor;
  glow->range = kGlowRange;
  glow->intensity = 0;

  auto* marker = skin.AddComponent<UvScannerSkin>();
  marker->lamp = &lamp.transform();
  marker->glow = glow;
}

void BuildUvStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, UVStep_Manager& step) {
  GameObject* scannerObject = scene::Child(engine, "UVScanner", &parts.level);
  scannerObject->transform().SetPosition(ScannerRest());
  scannerObject->transform().SetRotation(kRestPose * glm::inverse(SkinTurn()));
  scannerObject->transform().SetLocalScale(Vector3(kScannerScale));
  auto* scanner = scannerObject->AddComponent<UvScanner>();
  scanner->startScale = kLampRestScale;
  scanner->endScale = kLampHeldScale;
  scanner->glowIntensity = kGlowIntensity;

  step.uvScanner = scanner;
  step.holdRotation = kHeldRotation;
  step.targetLayer = 1 << kPendantLayer;
  // The cure's tint keeps the step's own values: a milky white that clears to a faint
  // one, so the decorations and the glitter cast in the resin show through it once cured.
  step.uvscannerPrefabs = content.uvScannerSkins;

  auto* hum = step.gameObject().AddComponent<AudioSource>();
  hum->clip = FindSound(content.sounds, "uvHum");
  hum->loop = true;
  step.uvSoundsource = hum;
  step.uvEndSound = FindSound(content.sounds, "uvEnd");

  if (!step.uvscannerPrefabs.empty()) step.UpdateUvScannerPrefab(0);
  scannerObject->SetActive(false);
}

}  // namespace lb
