#pragma once
// The resin steps: pouring resin into the pendant, then colouring it from the colour cups.
// One controller runs both sub-steps with the same tool and the same touch handling: the
// tool hovers a little off the finger, tilted so it pours sideways onto the spot under the
// finger, and every frame in which the finger's ray from the camera lands on the pendant's
// paintable surface, the brush stamps there, a thin stream runs from the tool's tip to the
// spot, the resin rises, the tool's liquid sinks and the pouring sound plays. When the
// finger lifts the tool glides back to its rest spot beside the pendant.
//
// The finger's ray, not one dropped from the tool, decides where paint lands: a ray down
// from a point in front of the camera meets the pendant at only part of the finger's
// distance from the view's middle, so the colour appeared well inside where the player
// touched.
//
// Per frame of touch it casts one ray and sweeps the brush once (from the last spot, so a
// quick drag leaves an unbroken stroke), and allocates nothing of its own.

#include <vector>

#include "core/level_manager.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/painting.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"

namespace lb {

class CameraZoomEffect;
class NeacleasHolder;
class Transform;

// The skin marker on each resin tool template: names the skin's liquid mesh.
class ColorDroperPrefab : public Component {
 public:
  Ref<MeshRenderer> colorMesh;
};

// The resin tool that follows the finger. Its liquid sinks while the player pours and
// refills whenever a colour is picked.
class ColorDropper : public Component {
 public:
  Ref<MeshRenderer> colorMeshRend;  // the liquid inside the tool, set by the skin
  float timeDecrease = 4;           // pouring seconds after which the liquid has sunk all it goes
  float currentTime = 0;            // pouring seconds since the last colour change
  Color myColor{1, 1, 1, 1};

  // One frame of pouring: the liquid sinks linearly to 0.35 of its height over
  // timeDecrease seconds and stays there.
  void DeccreaseLiquid();
  // Colours the liquid, hands the colour to the level manager (which sets the brush) and
  // refills the liquid over half a second.
  void SetColor(const Color& value);

 private:
  Routine IncreaseScale();
  RoutineHandle refill;
};

class ResinStep_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::puttingResin;
  bool isPlaying = false;

  // Set by the scene.
  std::vector<PrefabRef> resignToolsPrefabs;  // tool skins in the shop's order
  Ref<ColorDropper> fillerTransform;           // the tool
  Vector3 offset{0.0f};                        // tool drawn relative to the finger's world point
  int targetLayer = kAllLayers;                // layers the downward ray tests
  Brush brush;
  Ref<CameraZoomEffect> cameraZoomEffect;
  Ref<AudioSource> pouringSound;
  // The thin stream from the tool's tip to where the resin lands: a mesh one unit long
  // along its +y, shown only on frames that pour.
  Ref<MeshRenderer> stream;
  float streamWidth = 0.01f;
  // While pouring, the resin spreads around the stream: the pour stamps at the brush's
  // scale at first and at this scale once the frame is full, so a full frame is covered
  // wherever it was poured.
  float pourSpread = 1.5f;
  float parkTime = 0.2f;  // seconds the tool takes back to its rest spot

  Ref<NeacleasHolder> neacleasHolder;  // the pendant handed in at the start
  Ref<PaintableSurface> currentPainter;  // the pendant's surface, then the one hit last
  Touch touch;
  Vector3 fillerStartPos{0.0f};
  Vector3 newPos{0.0f};
  Ref<Camera> mainCamera;
  float castDistance = 0;
  RaycastHit hit;
  bool playSound = false;
  float timeToStopSound = 0;  // seconds of not pouring since the sound was last started
  bool showHint = false;
  Ref<GameObject> fillerPrefab;  // the clone of the current skin
  int toolSkin = 0;              // the skin index last asked for
  bool stroking = false;         // the last frame of this touch poured, at lastStrokeCoord
  Vector2 lastStrokeCoord{0.0f};
  Ref<PaintableSurface> lastPainter;  // the surface lastStrokeCoord lies on

  // Colouring sub-step.
  int colorContainerMask = 0;             // layers of the colour cups
  Vector2 containersMoveRange{0.0f};      // lowest and highest local x of the cup row
  float containerMoveSpeed = 1;           // local units per second
  float SWIPE_THRESHOLD = 1;              // pixels
  Ref<Transform> containersParent;
  bool resinColorStep = false;
  bool colouring = false;  // the sequencer's name for resinColorStep; always equal to it
  bool colorColored = false;  // resin landed since the colouring began
  bool hitContainers = false;  // the current touch began on the cups
  std::vector<Color32> selectedColors;  // every distinct 8-bit colour the player applied
  Vector2 fingerDown{0.0f};
  Vector2 fingerUp{0.0f};

  void StartStepPlaying(NeacleasHolder* holder, bool hintActive);
  void ToResinColorStep();
  void StopPlaying();
  // A tapped cup's colour: the tool's liquid takes it and passes it on to the brush.
  void ChangeToolColor(const Color& value);
  // Sets the brush colour and records the colour once per distinct 8-bit value.
  void ChangeBrushColor(const Color& value);
  const std::vector<Color32>& GetSelectedColors() const { return selectedColors; }
  // Replaces the tool's look with skin `index`; its liquid keeps the template's colour.
  void UpdateResignToolPrefab(int index);

  // The per-frame touch handling, public for the cups and for tests.
  void MousePressed(Vector3 pos);
  void MouseDown(Vector3 pos);
  void MouseReleased();
  void checkSwipe();
  float verticalMove() const;
  float horizontalValMove() const;
  void OnSwipeLeft();
  void OnSwipeRight();

 private:
  void Start() override;
  void Update() override;
  void UpdateCastDistance();
  void MoveContainers(float deltaX);
  // The finger's world point: where its ray from the camera meets the level of the resin,
  // so the tool keeps the same place beside the finger all over the pendant.
  Vector3 FingerPoint(Vector2 screen) const;
  void ShowStream(const Vector3& from, const Vector3& to);
  void HideStream();
  Routine Park();
  RoutineHandle parking;
};

}  // namespace lb

// The colouring sub-step's cups.
#include "steps/color_cups.h"
