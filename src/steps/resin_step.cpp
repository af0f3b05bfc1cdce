#include "steps/resin_step.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "customer/swipe_hint.h"
#include "effects/camera_effects.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/neacleas_holder.h"

namespace lb {

namespace {

constexpr float kPourRayLength = 10;
constexpr float kCupRayLength = 12;
constexpr float kSoundGap = 0.1f;  // seconds of not pouring before the sound pauses
constexpr float kLiquidWidth = 0.9f;
constexpr float kLiquidSink = 0.65f;  // the liquid sinks to 1 - this of its height
constexpr float kLiquidFull = 0.957f;
constexpr float kRefillTime = 0.5f;
constexpr float kColourBrushShrink = 2.5f;
constexpr float kHintMoveTime = 0.29f;

}  // namespace

// --- ColorDropper -----------------------------------------------------------------------

void ColorDropper::DeccreaseLiquid() {
  currentTime += engine().time().deltaTime;
  if (!colorMeshRend) return;
  const float sunk = std::clamp(currentTime / timeDecrease, 0.0f, 1.0f);
  colorMeshRend->transform().SetLocalScale(Vector3(kLiquidWidth, 1 - kLiquidSink * sunk, kLiquidWidth));
}

void ColorDropper::SetColor(const Color& value) {
  myColor = value;
  if (colorMeshRend) colorMeshRend->material.color = value;
  if (LevelManager::instance) LevelManager::instance->OnChangeColorCalled(value);
  currentTime = 0;
  StopRoutine(refill);
  refill = StartRoutine(IncreaseScale());
}

Routine ColorDropper::IncreaseScale() {
  if (!colorMeshRend) co_return;
  const float start = colorMeshRend->transform().localScale().y;
  float t = 0;
  while (t < kRefillTime) {
    t += engine().time().deltaTime;
    if (!colorMeshRend) co_return;
    const float y = start + (kLiquidFull - start) * std::clamp(2 * t, 0.0f, 1.0f);
    colorMeshRend->transform().SetLocalScale(Vector3(kLiquidWidth, y, kLiquidWidth));
    co_await NextFrame();
  }
}

// --- ResinStep_Manager -------------------------------------------------------------------

void ResinStep_Manager::Start() { mainCamera = Camera::Main(engine()); }

void ResinStep_Manager::UpdateCastDistance() {
  if (!mainCamera || !currentPainter) return;
  const Vector3 above = currentPainter->transform().position() + Vector3(0, 1, 0);
  castDistance = glm::length(above - mainCamera->transform().position());
}

void ResinStep_Manager::StartStepPlaying(NeacleasHolder* holder, bool hintActive) {
  neacleasHolder = holder;
  showHint = hintActive;
  isPlaying = true;
  if (!mainCamera) mainCamera = Camera::Main(engine());
  currentPainter = nullptr;
  if (holder && holder->drawArea) currentPainter = holder->drawArea->gameObject().GetComponent<PaintableSurface>();
  UpdateCastDistance();
  if (currentPainter) currentPainter->Paint(brush, Vector2(0, 0));
  if (fillerTransform) {
    fillerStartPos = fillerTransform->transform().position();
    fillerTransform->gameObject().SetActive(true);
  }
  HideStream();
  if (UIManager::instance) UIManager::instance->SetProgessTrackerActive(true);
  if (showHint && SwipeHintImage::instance)
    SwipeHintImage::instance->SwipeBetweenPoints({{-100, 200}, {100, 75}, {-100, -75}, {100, -200}}, kHintMoveTime);
}

void ResinStep_Manager::ToResinColorStep() {
  gameStep = GameSteps::coloringResin;
  if (fillerTransform) fillerTransform->transform().SetPosition(fillerStartPos);
  resinColorStep = true;
  colouring = true;
  colorColored = false;
  brush.scale /= kColourBrushShrink;
  if (UIManager::instance) UIManager::instance->SetProgessTrackerActive(false);
  if (neacleasHolder)
    if (auto* flow = neacleasHolder->gameObject().GetComponentInChildren<PaintableSurface>(true)) flow->flowSpeed = 1;
}

void ResinStep_Manager::StopPlaying() {
  isPlaying = false;
  StopRoutine(parking);
  HideStream();
  stroking = false;
  // The flow shows only while the player colours; afterwards the resin sets as it is and
  // costs nothing more.
  if (neacleasHolder)
    if (auto* flow = neacleasHolder->gameObject().GetComponentInChildren<PaintableSurface>(true)) flow->flowSpeed = 0;
  if (fillerTransform) fillerTransform->gameObject().SetActive(false);
  if (cameraZoomEffect) cameraZoomEffect->DeactivateZoom();
  playSound = false;
  // The per-frame pause after a tenth of a second of not pouring no longer runs, so a next
  // pressed sooner than that after lifting the finger would leave the loop on for good.
  if (pouringSound) pouringSound->Stop();
}

void ResinStep_Manager::ChangeToolColor(const Color& value) {
  if (fillerTransform) fillerTransform->SetColor(value);
}

void ResinStep_Manager::ChangeBrushColor(const Color& value) {
  brush.color = value;
  // The rating compares 8-bit colours, so two floats that round to the same bytes are one
  // colour.
  const Color32 bytes = ToColor32(value);
  if (std::find(selectedColors.begin(), selectedColors.end(), bytes) == selectedColors.end())
    selectedColors.push_back(bytes);
}

void ResinStep_Manager::UpdateResignToolPrefab(int index) {
  toolSkin = index;
  // Refused before the old look goes, so the tool never leaves the level.
  if (!fillerTransform || index < 0 || index >= static_cast<int>(resignToolsPrefabs.size())) {
    engine().log().Debug("Resin tool skin " + std::to_string(index) + " not Found");
    return;
  }
  if (fillerPrefab) engine().Destroy(fillerPrefab.get());
  GameObject* clone = engine().Instantiate(resignToolsPrefabs[static_cast<size_t>(index)], &fillerTransform->transform());
  fillerPrefab = clone;
  auto* marker = clone->GetComponentInChildren<ColorDroperPrefab>(true);
  fillerTransform->colorMeshRend = marker ? marker->colorMesh.get() : nullptr;
}

void ResinStep_Manager::Update() {
  if (!isPlaying) return;
  // The scene's view of the finger: under the exit question it hears none, and a pour
  // already going when the question opens ends as on a release.
  if (const Touch* first = engine().input().SceneTouch()) {
    touch = *first;
    switch (touch.phase) {
      case TouchPhase::began: {
        const bool overUi = EventSystem::current && EventSystem::current->IsPointerOverGameObject(touch.fingerId);
        if (!overUi) {
          UpdateCastDistance();
          MousePressed(Vector3(touch.position.x, touch.position.y, 0));
        }
        break;
      }
      case TouchPhase::moved:
      case TouchPhase::stationary:
        newPos = FingerPoint(touch.position);
        MouseDown(Vector3(touch.position.x, touch.position.y, 0));
        break;
      case TouchPhase::ended:
      case TouchPhase::canceled: MouseReleased(); break;
    }
  }
  // The gap adds up from the moment the sound last started, so short bursts of pouring
  // still let it pause once the off-time totals a tenth of a second. With sound effects
  // switched off pouring counts as a gap too.
  if (playSound && AudioManagerMain::SoundEffectsOn()) {
    if (pouringSound && !pouringSound->isPlaying()) {
      timeToStopSound = 0;
      pouringSound->Play();
    }
  } else {
    timeToStopSound += engine().time().deltaTime;
    if (timeToStopSound > kSoundGap && pouringSound) pouringSound->Pause();
  }
}

Vector3 ResinStep_Manager::FingerPoint(Vector2 screen) const {
  if (!mainCamera) return newPos;
  const Ray ray = mainCamera->ScreenPointToRay(screen);
  const float level = currentPainter ? currentPainter->transform().position().y : ray.origin.y - 1;
  // A finger above the horizon never meets the resin's level: take the point at the cast
  // distance, as far in front of the camera as the resin.
  if (ray.direction.y < -1e-4f) {
    const float along = (level - ray.origin.y) / ray.direction.y;
    if (along > 0) return ray.origin + ray.direction * along;
  }
  return mainCamera->ScreenToWorldPoint(Vector3(screen.x, screen.y, castDistance));
}

void ResinStep_Manager::ShowStream(const Vector3& from, const Vector3& to) {
  if (!stream) return;
  const Vector3 along = to - from;
  const float length = glm::length(along);
  if (!(length > 1e-4f)) return HideStream();
  Transform& t = stream->transform();
  t.SetPosition(from);
  t.SetRotation(Quaternion(Vector3(0, 1, 0), along / length));  // the turn from +y onto the stream
  // The stream's parent may be scaled; its own scale makes up for it.
  const Vector3 parentScale = t.parent() ? t.parent()->lossyScale() : Vector3(1.0f);
  t.SetLocalScale(Vector3(streamWidth, length, streamWidth) / parentScale);
  stream->material.color = Color{brush.color.r, brush.color.g, brush.color.b, stream->material.color.a};
  if (!stream->gameObject().activeSelf()) stream->gameObject().SetActive(true);
}

void ResinStep_Manager::HideStream() {
  if (stream && stream->gameObject().activeSelf()) stream->gameObject().SetActive(false);
}

Routine ResinStep_Manager::Park() {
  if (!fillerTransform) co_return;
  Transform& tool = fillerTransform->transform();
  const Vector3 from = tool.position();
  float t = 0;
  while (t < parkTime) {
    t += engine().time().deltaTime;
    const float k = std::clamp(t / parkTime, 0.0f, 1.0f);
    tool.SetPosition(from + (fillerStartPos - from) * (k * (2 - k)));
    co_await NextFrame();
  }
  tool.SetPosition(fillerStartPos);
}

void ResinStep_Manager::MousePressed(Vector3 pos) {
  engine().app().haptics().Vibrate(25);
  stroking = false;
  if (resinColorStep) {
    fingerUp = fingerDown = Vector2(pos.x, pos.y);
    PhysicsWorld* world = PhysicsWorld::Of(engine());
    if (world && mainCamera && world->Raycast(mainCamera->ScreenPointToRay(fingerDown), kCupRayLength, colorContainerMask)) {
      hitContainers = true;
      return;
    }
  }
  if (cameraZoomEffect) cameraZoomEffect->ActivateZoom();
}

void ResinStep_Manager::MouseDown(Vector3 pos) {
  (void)pos;
  if (resinColorStep && hitContainers) {
    const Vector2 pointer = engine().input().mousePosition();
    fingerDown = pointer;
    checkSwipe();
    return;
  }
  StopRoutine(parking);
  if (fillerTransform) fillerTransform->transform().SetPosition(newPos + offset);
  // The finger's own ray: the resin lands under the finger, the tool pours from beside it.
  PhysicsWorld* world = PhysicsWorld::Of(engine());
  std::optional<RaycastHit> found;
  if (world && mainCamera)
    found = world->Raycast(mainCamera->ScreenPointToRay(Vector2(pos.x, pos.y)), kPourRayLength, targetLayer);
  if (!found) {
    playSound = false;
    stroking = false;
    HideStream();
    return;
  }
  hit = *found;
  if (hit.collider)
    if (auto* surface = hit.collider->gameObject().GetComponent<PaintableSurface>()) currentPainter = surface;
  engine().app().haptics().Vibrate(4);
  if (currentPainter) {
    Brush stamp = brush;
    // Poured resin spreads around the stream as the frame fills, so by the time it is full
    // it covers the frame wherever the player poured; a full frame needs no more spreading.
    // The spread is slow at first (the cube of the fill), so half a pour still shows bare
    // frame around the puddle and the player sees it grow.
    if (!resinColorStep && neacleasHolder && !neacleasHolder->done && neacleasHolder->riseTime > 0) {
      const float fill = Clamp01(neacleasHolder->currentRiseTime / neacleasHolder->riseTime);
      stamp.scale = brush.scale + (std::max(pourSpread, brush.scale) - brush.scale) * fill * fill * fill;
    }
    const Vector2 from = stroking && currentPainter == lastPainter ? lastStrokeCoord : hit.textureCoord;
    currentPainter->PaintStroke(stamp, from, hit.textureCoord);
    lastPainter = currentPainter;
  }
  stroking = true;
  lastStrokeCoord = hit.textureCoord;
  ShowStream(newPos + offset, hit.point);
  if (neacleasHolder) neacleasHolder->Rise();
  if (fillerTransform) fillerTransform->DeccreaseLiquid();
  colorColored = true;
  playSound = true;
  if (showHint) {
    showHint = false;
    if (SwipeHintImage::instance) SwipeHintImage::instance->EndMovment();
  }
}

void ResinStep_Manager::MouseReleased() {
  if (resinColorStep && colorColored && UIManager::instance) UIManager::instance->ActivateNextButton();
  stroking = false;
  HideStream();
  // The finger is up: the tool goes back beside the pendant so the whole piece shows.
  StopRoutine(parking);
  if (isPlaying && fillerTransform) parking = StartRoutine(Park());
  if (cameraZoomEffect) cameraZoomEffect->DeactivateZoom();
  playSound = false;
  hitContainers = false;
}

float ResinStep_Manager::verticalMove() const { return std::fabs(fingerDown.y - fingerUp.y); }
float ResinStep_Manager::horizontalValMove() const { return std::fabs(fingerDown.x - fingerUp.x); }

void ResinStep_Manager::checkSwipe() {
  const float dx = fingerDown.x - fingerUp.x;
  if (verticalMove() > SWIPE_THRESHOLD && verticalMove() > horizontalValMove()) {
    fingerUp = fingerDown;
  } else if (horizontalValMove() > SWIPE_THRESHOLD && horizontalValMove() > verticalMove()) {
    if (dx > 0) OnSwipeRight();
    else if (dx < 0) OnSwipeLeft();
    fingerUp = fingerDown;
  }
}

void ResinStep_Manager::MoveContainers(float deltaX) {
  if (!containersParent) return;
  Vector3 local = containersParent->localPosition();
  local.x += deltaX;
  if (local.x < containersMoveRange.x) local.x = containersMoveRange.x;
  else if (local.x > containersMoveRange.y) local.x = containersMoveRange.y;
  containersParent->SetLocalPosition(local);
}

void ResinStep_Manager::OnSwipeRight() { MoveContainers(-engine().time().deltaTime * containerMoveSpeed); }
void ResinStep_Manager::OnSwipeLeft() { MoveContainers(engine().time().deltaTime * containerMoveSpeed); }


}  // namespace lb
