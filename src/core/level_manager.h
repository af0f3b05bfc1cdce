#pragma once
// The spine of a level: LevelManager owns the current crafting step, advances it on each
// press of the next button, starts and stops the step controllers in their fixed order,
// routes the selection bars' item buttons to the active step, decides whether the photo
// step is needed, runs the finale and rates the pendant against the customer's order.
// CameraRig is the small camera controller it and the level start use.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/level_data.h"
#include "core/rating.h"
#include "platform/color.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class Camera;
class CameraZoomEffect;
class CharcterHolder;
class ColorCubsHolder;
class DragingItems_Manager;
class GalleryPhotoRetriver;
class GameObject;
class GlitterCanMover_Manager;
class Light;
class NeacleasHolder;
class ParticleSystem;
class PhotoFrame;
class PieceCapture;
class ResinStep_Manager;
class Rotate;
class SelectingFrame_Manager;
class SelectingNeacklesHolder;
class Transform;
class TweenAnimation;
class UVStep_Manager;

// The steps of a level, played in the order 0, 1, 2, 3, 4, 5, 7, 6: the photo step comes
// before the finale on the necklace holder although it is numbered after it.
enum class GameSteps : std::int32_t {
  selectingRing = 0,
  puttingResin = 1,
  coloringResin = 2,
  puttingDecorations = 3,
  glitterPutting = 4,
  uvPart = 5,
  neaclesHolder = 6,
  pickImage = 7,
};
const char* GameStepName(GameSteps step);

// Logged for a picture that comes back after the level has ended.
inline constexpr const char* kLatePictureLine = "Picture arrived after the photo step: dropped";

// The tool whose skin a shop tab sells.
enum class StoreItemType : std::int32_t { uvScanner = 0, resintool = 1, tong = 2 };

class CameraRig : public Component {
 public:
  static inline Ref<CameraRig> instance;

  float animTime = 1;
  Ref<Camera> secondryRenderCamera;
  Ref<Transform> cameraTrans;
  Ref<Transform> gamePlayPos;

  // Moves the camera to the play position and rotation over animTime.
  void MoveCameraToPlayPos();
  void SetFovSecondry(float value);

 private:
  void Awake() override;
};

class LevelManager : public Component {
 public:
  static inline Ref<LevelManager> instance;

  GameSteps currentStep = GameSteps::selectingRing;
  std::vector<Ref<GameObject>> decativateButtons;
  Ref<ColorCubsHolder> colorCubs;
  Ref<TweenAnimation> plasticSheet;
  Ref<CameraZoomEffect> cameraEffects;
  Ref<GameObject> pointLight;
  // The workshop's key light, which the finale turns to the warm, softer light it shows
  // the necklace in (left as it is when the scene sets no key light).
  Ref<Light> keyLight;
  Color finaleKeyLightColor{1, 1, 1, 1};
  float finaleKeyLightIntensity = 1;
  Ref<GameObject> levelHolder;
  PrefabRef colorPickerLockObject;
  Ref<GameObject> glitterSelectHolderUI;
  Ref<SelectingFrame_Manager> selectingFrame_Manager;
  Ref<ResinStep_Manager> resinStep_Manager;
  Ref<DragingItems_Manager> dragingItems_Manager;
  Ref<GlitterCanMover_Manager> glitterCanMover_Manager;
  Ref<UVStep_Manager> uVStep_Manager;
  Ref<SelectingNeacklesHolder> selectingNeacklesHolder;
  Ref<Transform> charcterTransHolder;
  // Where the customer stands to see her necklace at the finale (in the finale's view).
  Ref<Transform> customerFinaleSpot;
  std::shared_ptr<const CharctersPrefabs_Data> charctersPrefabs_Data;
  Ref<CharcterHolder> charcterHolder;
  std::vector<Ref<ParticleSystem>> endParticles;
  Ref<GalleryPhotoRetriver> galleryPhotoRetriver;
  bool showHint = false;
  bool imageSelected = false;
  Ref<PhotoFrame> photoFrame;
  Ref<NeacleasHolder> neacleasHolder;
  // Takes the finished piece's picture for the gallery at the finale (none: no gallery).
  Ref<PieceCapture> pieceCapture;

  // Starts the step machine at frame selection; the frame step begins one frame later.
  void StartPlaying();
  // Ends the current step and starts the next one (nested passes included).
  void OnNextButtonPressed();
  // Routes an item button's id to the step that has a selection bar.
  void OnNeaclesSelectButtonPressed(int id);
  void OnChangeColorCalled(const Color& value);
  // A picked photo: into the frame, then the finale. A picture that arrives once the level
  // has ended (skipped, or another picker answered first) is dropped with a log line.
  void NativeGaleeryPickerCallBack(const TextureRef& value);
  // At the photo step with the pick-image panel's answer still to come.
  bool WaitingForPhoto() const { return currentStep == GameSteps::neaclesHolder && !levelEnded; }
  void NoPickImageSelected() {}
  void UpdatePlayerItem(StoreItemType itemType, int index);
  void DisableWorld();
  void DisablePhotoFrame();
  void SetCurrentPhotoFrame(const Ref<PhotoFrame>& value) { photoFrame = value; }
  void SetNeacklessRotationState(bool value);
  Rotate* GetRotateObject();
  void ShowHintInGame() { showHint = true; }

  // Between 0.35 and 1: how well the pendant matches the order.
  float CalculateRating();
  // What the player made so far, as the rating reads it.
  MadePendant Made() const;

  // How long the finished necklace is shown whole on its stand before the win panel may
  // cover it.
  static constexpr float kNecklaceSeenSeconds = 1.5f;
  // The customer is happy with a rating (a percentage) from here on, and sad below it: the
  // rating that earns the win panel's third star.
  float happyRatingPercent = 66;
  // The necklace, hung on its stand, has been in the main camera's view whole for
  // kNecklaceSeenSeconds without a break.
  bool necklaceSeen = false;

  // The last rating computed (as a percentage), or below 0 before the finale.
  float lastRatingPercent = -1;
  // What the last rating was made of (empty lines before the finale).
  RatingBreakdown lastBreakdown;
  // The finale has run: a level is rated, advanced and reported once, whatever comes late.
  bool levelEnded = false;

 private:
  void Awake() override;
  void Start() override;
  Routine StartFrameStepNextFrame();
  void RunFinale();
  Routine MoveToOuterring();
  Routine OnLevelCompleted(float startWait);
  Routine WatchNecklace(Ref<Transform> necklace);
  bool SeenWhole(const Transform& necklace) const;
  void ReactToRating(float percent);
  // Hands the finished piece to the gallery; the level's commit then waits for its picture.
  void KeepPiece();
  GameObject* FrameObject() const;
  void PlayReactionMaybe();
  bool registered = false;
};

}  // namespace lb
