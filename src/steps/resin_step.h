#pragma once
// The resin steps: pouring resin into the pendant, then colouring it from the colour cups.
// One controller runs both sub-steps with the same tool and the same touch handling: the
// tool hovers in front of the camera a little off the finger, and every frame in which a
// ray dropped straight down from it lands on the pendant's paintable surface, the brush
// stamps there, the resin rises, the tool's liquid sinks and the pouring sound plays.
//
// Per frame of touch it casts one ray and stamps the brush at most once, and allocates
// nothing of its own.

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
};

}  // namespace lb

// The colouring sub-step's cups.
#include "steps/color_cups.h"
