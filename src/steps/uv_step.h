#pragma once
// The UV curing step: the player holds the UV scanner over the pendant to cure its resin.
// While the finger is down the scanner follows it in its tilted working pose with its lamp
// grown and humming; every frame in which a ray dropped straight down from the scanner
// lands on the pendant adds curing time, fades the resin's milky tint and fills the
// progress tracker. Once the curing time reaches RiseTime the next button is asked for,
// once; curing time keeps growing while the player holds on, but the tint stops at its
// cured colour.
//
// Per frame of touch it casts at most one ray and allocates nothing of its own.

#include <vector>

#include "core/level_manager.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace lb {

class Transform;

// The skin marker on each scanner template: names the skin's lamp, the part that grows
// while the scanner is pressed, and the light it casts (optional).
class UvScannerSkin : public Component {
 public:
  Ref<Transform> lamp;
  Ref<Light> glow;
};

// The scanner the player holds. Its lamp grows to endScale while pressed and shrinks back
// to startScale on release; the lamp's light, when it has one, shines in step with that
// growth (dark at startScale, glowIntensity at endScale), so it is never lit at rest.
class UvScanner : public Component {
 public:
  Ref<Transform> scannerUV;  // the lamp, set by the skin
  float animTime = 0.25f;
  Vector3 startScale{1.0f};
  Vector3 endScale{1.0f};
  Ref<Light> glow;           // the lamp's light, set by the skin
  float glowIntensity = 0;   // the light's intensity with the lamp fully grown

  void ActivateScanner();
  void DisableScanner();
  // Stops a grow or shrink where it stands; the step's end calls it as the scanner hides.
  void StopScaling();
  // How far the lamp has grown from startScale towards endScale, 0 to 1.
  float Grown() const;

 private:
  void LateUpdate() override;
  void ScaleTo(const Vector3& goal);
  Tween scaling;  // the latest grow or shrink; a new one replaces it
};

class UVStep_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::uvPart;
  bool isPlaying = false;

  // Set by the scene.
  Ref<UvScanner> uvScanner;
  int targetLayer = kAllLayers;  // layers the curing ray tests
  float RiseTime = 4;            // seconds of curing needed
  float CurrrentTime = 0;        // seconds of curing so far, across every press
  std::vector<PrefabRef> uvscannerPrefabs;  // scanner skins in the shop's order
  Ref<GameObject> spawnedPrefab;            // the clone of the current skin
  Ref<AudioSource> uvSoundsource;           // the hum while the finger is down
  AudioClipRef uvEndSound;                  // played once when the finger lifts
  bool soundPlayed = false;                 // the hum was started by the current press

  Ref<Camera> mainCamera;
  float castDistance = 0;  // depth in front of the camera of the finger's world point
  RaycastHit hit;          // the last curing ray's hit
  Vector3 newPos{0.0f};    // the finger's world point
  Ref<MeshRenderer> targetMesh;  // the pendant's resin, handed in at the start
  Ref<MeshRenderer> curing;      // the sequencer's name for targetMesh; always equal to it
  Touch touch;
  Quaternion holdRotation = Euler(0, -80, 50);  // the scanner's world rotation while pressed
  Color startColor{1, 1, 1, 0.4f};              // resin tint before curing
  Color endcolor{1, 1, 1, 0.15f};               // resin tint once cured
  bool done = false;  // the next button has been asked for
  bool showHint = false;

  Vector3 scannerStartPos{0.0f};  // where the scanner stood when the step began
  int scannerSkin = 0;            // the skin index last asked for

  // `value` is the pendant's resin (the frame's second child).
  void StartStepPlaying(MeshRenderer* value, bool hintActive);
  // Hides the scanner and the tracker and silences the hum; the lamp's tween and a hand
  // that no press ended (a touch that began on the UI cures without one) end here too.
  void StopPlayingStep();
  // Replaces the scanner's look with skin `index`; the skin's lamp becomes the part that
  // grows. An index outside the skins keeps the current look.
  void UpdateUvScannerPrefab(int index);
  // The resin tint after `seconds` of curing: startColor to endcolor over RiseTime.
  Color TintAfter(float seconds) const;

  // The per-frame touch handling, public for tests.
  void MousePressed();
  void MouseHold();
  void MouseRleased();

 private:
  void Start() override;
  void Update() override;
};

}  // namespace lb
