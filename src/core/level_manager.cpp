/*
 * Walks a level through its crafting steps: a next press moves currentStep on, stops one step
 * controller and starts the one after it, looking up the frame object the first step produced. Two
 * passes call the same method again, so a single press can run on to the finale or halt at the
 * photo panel. RunFinale starts the pendant's flight to the stand, rates what Made gathers from
 * the controllers against the order, and passes the result to the gallery, the UI and the
 * customer. Timed parts run as routines beside this flow. An unset controller skips its own part
 * while the step still advances.
 */
#include "core/level_manager.h"

#include <charconv>
#include <cmath>

#include "core/game_manager.h"
#include "customer/character.h"
#include "customer/reactions.h"
#include "effects/camera_effects.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/tween_animation.h"
#include "screens/gallery_capture.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/neacleas_holder.h"
#include "steps/step_controllers.h"

namespace lb {

namespace {

constexpr int kNextPressVibrationMs = 25;
constexpr int kWinVibrationMs = 60;
constexpr float kReactionChance = 0.35f;  // a reaction follows when the draw is above this
constexpr float kPhotoCameraX = 0.4f;
constexpr float kCameraSlideSeconds = 0.5f;
constexpr float kPhotoFov = 65;
constexpr float kFlightWait = 0.25f;
constexpr float kFlightSeconds = 0.7f;
// Longer than the pendant's flight, which takes 0.25 + 0.7 = 0.95 seconds, so the win sound comes
// once the pendant has had time to reach the stand.
constexpr float kWinSoundWait = 2;
constexpr float kButtonsOffWait = 0.5f;

// to_chars writes the shortest text that reads back as the same float, so 0.1f becomes 0.1, and 32
// bytes are enough for that form. It adds no terminating zero, so the string is built from the
// range up to result.ptr.
std::string FloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// The switch has no default label, so a compiler with switch warnings on can point out a newly
// added step that has no name here. A value outside the enum falls through to "unknown".
const char* GameStepName(GameSteps step) {
  switch (step) {
    case GameSteps::selectingRing: return "selectingRing";
    case GameSteps::puttingResin: return "puttingResin";
    case GameSteps::coloringResin: return "coloringResin";
    case GameSteps::puttingDecorations: return "puttingDecorations";
    case GameSteps::glitterPutting: return "glitterPutting";
    case GameSteps::uvPart: return "uvPart";
    case GameSteps::neaclesHolder: return "neaclesHolder";
    case GameSteps::pickImage: return "pickImage";
  }
  return "unknown";
}

// The first rig to wake keeps the instance; a later one stays in the scene but is not reachable
// through it.
void CameraRig::Awake() {
  if (!instance) instance = this;
}

// Both tweens share animTime, so the move and the turn end together. With either transform unset
// the camera stays where it is.
void CameraRig::MoveCameraToPlayPos() {
  if (!cameraTrans || !gamePlayPos) return;
  DOMove(engine(), *cameraTrans, gamePlayPos->position(), animTime);
  DORotateQuaternion(engine(), *cameraTrans, gamePlayPos->rotation(), animTime);
}

void CameraRig::SetFovSecondry(float value) {
  if (secondryRenderCamera) DOFieldOfView(engine(), *secondryRenderCamera, value, 0.35f);
}

// The first manager wins and a duplicate destroys its own object. registered stays false on the
// duplicate, so its Start would add no second customer even if it still ran.
void LevelManager::Awake() {
  if (instance) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  registered = true;
}

void LevelManager::Start() {
  if (!registered || !charctersPrefabs_Data || charctersPrefabs_Data->charcterPrefabs.empty()) return;
  const auto& templates = charctersPrefabs_Data->charcterPrefabs;
  // The upper bound passed is the list's size, so the index relies on Range leaving that bound
  // out: three templates must give 0, 1 or 2.
  const int index = engine().random().Range(0, static_cast<int>(templates.size()));
  GameObject* customer = engine().Instantiate(templates[static_cast<size_t>(index)], charcterTransHolder.get());
  if (customer) charcterHolder = customer->GetComponent<CharcterHolder>();
}

void LevelManager::StartPlaying() {
  currentStep = GameSteps::selectingRing;
  if (UIManager* ui = UIManager::instance.get()) ui->ChangeProgressState(0);
  StartRoutine(StartFrameStepNextFrame());
}

Routine LevelManager::StartFrameStepNextFrame() {
  // showHint is read after this wait, so a ShowHintInGame call made in the same frame as
  // StartPlaying still reaches the frame step.
  co_await NextFrame();
  if (selectingFrame_Manager) selectingFrame_Manager->StartPlaying(showHint);
}

GameObject* LevelManager::FrameObject() const {
  return selectingFrame_Manager ? selectingFrame_Manager->instantiatedPrefab.get() : nullptr;
}

// With a draw spread evenly over 0 to 1, about 65 passes in 100 bring a reaction.
void LevelManager::PlayReactionMaybe() {
  if (engine().random().Value() > kReactionChance)
    if (EmojiParticles_Manager* reactions = EmojiParticles_Manager::instance.get())
      reactions->PlayRandomGoodAnimatedEmoji();
}

// currentStep names the step being left, and its case sets the new step before touching any
// controller. Nested calls are full passes: each one vibrates, looks the frame up again and makes
// its own reaction draw. A press after the level has ended still does those things, but RunFinale
// returns at once.
void LevelManager::OnNextButtonPressed() {
  engine().app().haptics().Vibrate(kNextPressVibrationMs);
  UIManager* ui = UIManager::instance.get();
  GameObject* frame = FrameObject();

  switch (currentStep) {
    case GameSteps::selectingRing:
      currentStep = GameSteps::puttingResin;
      if (selectingFrame_Manager) selectingFrame_Manager->OnStopStepPlaying();
      if (resinStep_Manager)
        resinStep_Manager->StartStepPlaying(frame ? frame->GetComponent<NeacleasHolder>() : nullptr, showHint);
      if (ui) ui->ChangeProgressState(1);
      break;
    case GameSteps::puttingResin:
      currentStep = GameSteps::coloringResin;
      if (resinStep_Manager) resinStep_Manager->ToResinColorStep();
      if (colorCubs) colorCubs->gameObject().SetActive(true);
      break;
    case GameSteps::coloringResin: {
      currentStep = GameSteps::puttingDecorations;
      if (resinStep_Manager) resinStep_Manager->StopPlaying();
      if (colorCubs) colorCubs->FAdeOut();
      const int childID = GameManager::instance ? GameManager::instance->GetVariationData().firstFlowerChildID : 0;
      if (dragingItems_Manager) dragingItems_Manager->StartStepPlaying(showHint, childID);
      if (ui) ui->ChangeProgressState(2);
      break;
    }
    case GameSteps::puttingDecorations:
      currentStep = GameSteps::glitterPutting;
      if (dragingItems_Manager) dragingItems_Manager->StopStepPlaying();
      if (glitterCanMover_Manager) glitterCanMover_Manager->StartLevelPlaying(showHint);
      if (glitterSelectHolderUI) glitterSelectHolderUI->SetActive(true);
      if (ui) ui->ChangeProgressState(3);
      break;
    case GameSteps::glitterPutting: {
      currentStep = GameSteps::uvPart;
      if (glitterSelectHolderUI) glitterSelectHolderUI->SetActive(false);
      if (glitterCanMover_Manager) glitterCanMover_Manager->StopLevelPlaying();
      // The curing step works on the renderer of the frame's second child, so the order of
      // children in a frame prefab matters. With fewer than two children, or no renderer there, it
      // is handed null.
      MeshRenderer* resin = nullptr;
      if (frame && frame->transform().childCount() > 1)
        resin = frame->transform().GetChild(1)->gameObject().GetComponent<MeshRenderer>();
      if (uVStep_Manager) uVStep_Manager->StartStepPlaying(resin, showHint);
      if (ui) ui->ChangeProgressState(4);
      break;
    }
    case GameSteps::uvPart:
      // pickImage lasts only until the nested call below, which moves on to neaclesHolder in the
      // same press. The customer is hidden here and comes back in ReactToRating.
      currentStep = GameSteps::pickImage;
      if (ui) ui->ChangeProgressState(5);
      if (uVStep_Manager) uVStep_Manager->StopPlayingStep();
      if (selectingNeacklesHolder) selectingNeacklesHolder->StartStepPlaying();
      if (charcterHolder) charcterHolder->gameObject().SetActive(false);
      OnNextButtonPressed();
      break;
    case GameSteps::pickImage:
      // The step already reads neaclesHolder while the photo panel is open. WaitingForPhoto
      // depends on this, and tells the open panel from a finished level by levelEnded.
      currentStep = GameSteps::neaclesHolder;
      neacleasHolder = frame ? frame->GetComponent<NeacleasHolder>() : nullptr;
      if (!neacleasHolder) engine().log().Error("The chosen frame carries no pendant");
      if (neacleasHolder && neacleasHolder->hasPhotoFrame) {
        if (CameraRig* rig = CameraRig::instance.get(); rig && rig->cameraTrans)
          DOMoveX(engine(), *rig->cameraTrans, kPhotoCameraX, kCameraSlideSeconds);
        if (ui) ui->EnablePickImagePanel();
        neacleasHolder->ActivateFrame();
        photoFrame = neacleasHolder->photoFrame;
        if (ui) ui->SetTakePhotoComponenetsState(false);
      } else {
        // Without a photo frame there is nothing to wait for, so the finale runs within the same
        // press: uvPart, pickImage and neaclesHolder make three passes in all.
        OnNextButtonPressed();
      }
      break;
    // Reached by the nested call, by a picked photo, or by a next press that skips the photo; in
    // the last case imageSelected is still false.
    case GameSteps::neaclesHolder:
      RunFinale();
      break;
  }
  PlayReactionMaybe();
}

// levelEnded is set before anything else, so a second press or a late picture cannot rate the
// level or start the flight twice.
void LevelManager::RunFinale() {
  if (levelEnded) return;
  levelEnded = true;
  if (plasticSheet) plasticSheet->DOPlayById("moveout");
  StartRoutine(MoveToOuterring());
  if (pointLight) pointLight->SetActive(true);
  if (Light* key = keyLight.get()) {
    key->color = finaleKeyLightColor;
    key->intensity = finaleKeyLightIntensity;
  }
  for (const Ref<ParticleSystem>& particles : endParticles)
    if (particles) particles->Play();

  SelectingNeacklesHolder* holder = selectingNeacklesHolder.get();
  if (neacleasHolder && neacleasHolder->hasPhotoFrame && imageSelected) {
    // The camera comes back from the pick-image panel's place to face the stand, where the
    // pendant with its photo hangs as every other one does.
    if (CameraRig* rig = CameraRig::instance.get(); rig && rig->cameraTrans && holder && holder->attachPoint)
      DOMoveX(engine(), *rig->cameraTrans, holder->attachPoint->position().x, kCameraSlideSeconds);
    if (holder) holder->RotateForOneRound();
    neacleasHolder->SetFrameState(true);
  } else {
    // This branch also takes a pendant whose photo was skipped, so its photo frame is disabled
    // rather than shown empty.
    if (holder) holder->EnableRotation();
    if (neacleasHolder) neacleasHolder->DisableFrame();
  }

  // The order matters from here: KeepPiece reads lastRatingPercent and lastBreakdown, and it
  // places its hold on the level's commit before the UI is told the level is complete. The stored
  // percentage is reused because another CalculateRating call would draw a new style value and
  // could give a different result.
  lastRatingPercent = CalculateRating() * 100;
  KeepPiece();
  if (UIManager* ui = UIManager::instance.get()) ui->LevelCompleted(lastRatingPercent);
  StartRoutine(OnLevelCompleted(kWinSoundWait));
  ReactToRating(lastRatingPercent);
}

// A rating equal to happyRatingPercent counts as happy: with the default of 66, 66 pleases the
// customer and 65.9 does not. The holder is moved rather than the customer, who was instantiated
// under it.
void LevelManager::ReactToRating(float percent) {
  CharcterHolder* customer = charcterHolder.get();
  if (!customer) return;
  // Sent away while the pendant cured, the customer comes back to see it, where the
  // finale's camera sees her whole.
  if (charcterTransHolder && customerFinaleSpot) {
    charcterTransHolder->SetPosition(customerFinaleSpot->position());
    charcterTransHolder->SetRotation(customerFinaleSpot->rotation());
  }
  customer->gameObject().SetActive(true);
  if (percent >= happyRatingPercent)
    customer->MakeCharacterHappy();
  else
    customer->MakeCharcterSad();
}

// Does nothing without a gallery capture or an order to record. The coins drop the fraction, so
// 72.9 pays 72; a NaN rating is turned into 0 first, because clamp would let it through and
// converting it to int is undefined.
void LevelManager::KeepPiece() {
  GameManager* game = GameManager::instance.get();
  if (!pieceCapture || !game || !game->neackleasVariationData ||
      game->neackleasVariationData->neackleasVariationDatas.empty())
    return;
  const VariationItem& order = game->GetVariationData();
  GalleryPiece piece;
  piece.level = game->currentLevel;
  piece.orderFrame = order.shapeId;
  piece.orderColours = order.rihgtColors;
  piece.orderDecorations = order.rightShapesID;
  piece.orderGlitter = order.containsGlitter;
  piece.made = Made();
  piece.photo = imageSelected;
  piece.rating = lastRatingPercent;
  piece.breakdown = lastBreakdown.lines;
  // What the win panel pays for the rating: its whole percent.
  piece.coins = static_cast<int>(std::isnan(lastRatingPercent) ? 0.0f : std::clamp(lastRatingPercent, 0.0f, 100.0f));
  // The commit is held only when the capture accepts the piece; otherwise no picture is coming
  // that it could wait for.
  if (pieceCapture->Keep(std::move(piece), FrameObject())) game->HoldLevelCommit();
}

// Shared by the rating and the gallery, so both read the player's choices the same way. A missing
// controller leaves its field at the default, and glitter counts as unused.
MadePendant LevelManager::Made() const {
  MadePendant made;
  if (selectingFrame_Manager) made.frameId = selectingFrame_Manager->selectedID;
  if (resinStep_Manager) made.colours = resinStep_Manager->selectedColors;
  if (dragingItems_Manager) made.decorationIds = dragingItems_Manager->dragedItemsIds;
  made.glitterUsed = glitterCanMover_Manager && glitterCanMover_Manager->glitterUsed;
  return made;
}

// Returns a fraction, which RunFinale turns into a percentage. Without a game manager it gives the
// fixed 0.35, shown as 35 percent, and leaves lastBreakdown untouched.
float LevelManager::CalculateRating() {
  if (!GameManager::instance) {
    engine().log().Error("No game manager to rate the pendant against");
    return 0.35f;
  }
  const VariationItem& order = GameManager::instance->GetVariationData();
  const float style = engine().random().Range(0.35f, 0.55f);
  lastBreakdown = RateOrder(order, Made(), style);
  engine().log().Debug("Final " + FloatText(lastBreakdown.unclamped));
  return lastBreakdown.rating;
}

void LevelManager::NativeGaleeryPickerCallBack(const TextureRef& value) {
  // The player may skip, or open the gallery and the camera both, while a picker is open.
  if (!WaitingForPhoto()) {
    engine().log().Debug(kLatePictureLine);
    return;
  }
  if (photoFrame)
    photoFrame->SetFramePhoto(value);
  else
    engine().log().Error("Photo Frame not set");
  if (UIManager* ui = UIManager::instance.get()) ui->DisablepickImagePanel();
  // Must be set before the next press below, since RunFinale reads it to choose between showing
  // the photo and disabling the frame. A missing photo frame is only logged, and the level still
  // goes on to its end.
  imageSelected = true;
  if (neacleasHolder) neacleasHolder->ActivateFrame();
  OnNextButtonPressed();
  if (CameraRig* rig = CameraRig::instance.get()) rig->SetFovSecondry(kPhotoFov);
  // The attach point stays on the stand: a pendant with a photo hangs there too, never
  // beside it in the air.
}

// Flies the pendant to the stand in a straight line and hangs it there. Leaving early, because the
// frame or the attach point is gone, means WatchNecklace never starts and necklaceSeen stays
// false.
Routine LevelManager::MoveToOuterring() {
  co_await Seconds(kFlightWait);
  if (cameraEffects) cameraEffects->MoveEndPos();
  GameObject* frame = FrameObject();
  if (!frame || !selectingNeacklesHolder || !selectingNeacklesHolder->attachPoint) co_return;
  Ref<Transform> target(frame->transform());
  const Vector3 p0 = target->position();
  const Quaternion q0 = target->rotation();
  const Quaternion q1 = Euler(Vector3(90, 0, 0));
  float t = 0;
  while (t < kFlightSeconds) {
    t += engine().time().deltaTime;
    const float f = Clamp01(t / kFlightSeconds);
    // The attach point is looked up again each frame, since the stand may turn during the flight
    // and either object may disappear between frames. The start pose stays fixed: at 0.35 of 0.7
    // seconds the pendant is halfway between p0 and the attach point's present position.
    Transform* attach = selectingNeacklesHolder ? selectingNeacklesHolder->attachPoint.get() : nullptr;
    if (!target || !attach) co_return;
    target->SetPosition(Lerp(p0, attach->position(), f));
    target->SetRotation(Nlerp(q0, q1, f));
    co_await NextFrame();
  }
  Transform* attach = selectingNeacklesHolder ? selectingNeacklesHolder->attachPoint.get() : nullptr;
  if (!target || !attach) co_return;
  // The stand may have moved during the loop's last wait, so the exact pose is set once more
  // before parenting. From then on the pendant follows the attach point.
  target->SetRotation(q1);
  target->SetPosition(attach->position());
  target->SetParent(attach, true);
  StartRoutine(WatchNecklace(target));
}

// Counts unbroken time in view: after 1.4 seconds, one frame partly outside sets the count to 0
// and the full 1.5 seconds are needed again.
Routine LevelManager::WatchNecklace(Ref<Transform> necklace) {
  float seen = 0;
  while (seen < kNecklaceSeenSeconds) {
    co_await NextFrame();
    if (!necklace) co_return;
    // A necklace cut off at the view's edge, or turned out of it, starts the count again.
    seen = SeenWhole(*necklace) ? seen + engine().time().deltaTime : 0;
  }
  necklaceSeen = true;
}

// Projects the bounding box of each active direct child that has a mesh, and fails on the first
// corner outside the view. It tests only the view's limits, not whether something stands in front.
// With no such part it returns false, so an empty object never counts as seen.
bool LevelManager::SeenWhole(const Transform& necklace) const {
  const Camera* camera = Camera::Main(engine());
  if (!camera) return false;
  // The frame's own parts, its outline and its resin, span the whole pendant.
  bool anyPart = false;
  for (int i = 0; i < necklace.childCount(); ++i) {
    const Transform* part = necklace.GetChild(i);
    const MeshRenderer* renderer = part->gameObject().GetComponent<MeshRenderer>();
    if (!renderer || !renderer->mesh || !part->gameObject().activeInHierarchy()) continue;
    anyPart = true;
    Vector3 low, high;
    renderer->mesh->Bounds(low, high);
    // The three low bits of corner choose low or high for x, y and z: corner 5, binary 101, takes
    // high x, low y and high z.
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 local(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
      const Vector3 at = camera->WorldToViewportPoint(part->TransformPoint(local));
      // Viewport coordinates run from 0 to 1 across the view, and the borders themselves count as
      // inside. The z test is needed because a point behind the camera can still project into that
      // range.
      if (at.z <= 0 || at.x < 0 || at.x > 1 || at.y < 0 || at.y > 1) return false;
    }
  }
  return anyPart;
}

// Started by the finale with 2 seconds, so the end particles play a second time then, and the
// buttons go off at 2.5 seconds.
Routine LevelManager::OnLevelCompleted(float startWait) {
  co_await Seconds(startWait);
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play("win");
  engine().app().haptics().Vibrate(kWinVibrationMs);
  for (const Ref<ParticleSystem>& particles : endParticles)
    if (particles) particles->Play();
  co_await Seconds(kButtonsOffWait);
  for (const Ref<GameObject>& button : decativateButtons)
    if (button) button->SetActive(false);
}

// The meaning of id depends on the current step: a frame, a decoration, a glitter or a necklace
// stand. Steps without a case ignore it. While the photo panel is open the step is already
// neaclesHolder, so an id goes to the stand.
void LevelManager::OnNeaclesSelectButtonPressed(int id) {
  switch (currentStep) {
    case GameSteps::selectingRing:
      if (selectingFrame_Manager) selectingFrame_Manager->OnNeaclesSelectButtonPressed(id);
      break;
    case GameSteps::puttingDecorations:
      if (dragingItems_Manager) dragingItems_Manager->OnSelectItemButtonPressed(id);
      break;
    case GameSteps::glitterPutting:
      if (glitterCanMover_Manager) glitterCanMover_Manager->ChangeGlitterPrefabs(id);
      break;
    case GameSteps::neaclesHolder:
      if (selectingNeacklesHolder) selectingNeacklesHolder->OnNeaclesHolderSelectButtonPressed(id);
      break;
    default:
      break;
  }
}

void LevelManager::OnChangeColorCalled(const Color& value) {
  if (resinStep_Manager) resinStep_Manager->ChangeBrushColor(value);
}

// Passes the skin to the controller that owns the tool whatever the current step is, so a change
// is not held back until that step begins.
void LevelManager::UpdatePlayerItem(StoreItemType itemType, int index) {
  switch (itemType) {
    case StoreItemType::uvScanner:
      if (uVStep_Manager) uVStep_Manager->UpdateUvScannerPrefab(index);
      break;
    case StoreItemType::resintool:
      if (resinStep_Manager) resinStep_Manager->UpdateResignToolPrefab(index);
      break;
    case StoreItemType::tong:
      if (dragingItems_Manager) dragingItems_Manager->UpdateTongPrefab(index);
      break;
  }
}

void LevelManager::DisableWorld() {
  if (levelHolder) levelHolder->SetActive(false);
}

void LevelManager::DisablePhotoFrame() {
  if (photoFrame) photoFrame->gameObject().SetActive(false);
}

void LevelManager::SetNeacklessRotationState(bool value) {
  if (!selectingNeacklesHolder) return;
  if (value)
    selectingNeacklesHolder->EnableRotation();
  else
    selectingNeacklesHolder->DisableRotation();
}

// Null when no stand is set, so callers must check the result.
Rotate* LevelManager::GetRotateObject() {
  return selectingNeacklesHolder ? selectingNeacklesHolder->GetRotateScript() : nullptr;
}

}  // namespace lb
