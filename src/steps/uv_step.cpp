#include "steps/uv_step.h"

#include <algorithm>
#include <optional>
#include <string>

#include "customer/swipe_hint.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"

namespace lb {

namespace {

constexpr float kCureRayLength = 10;
constexpr int kPressVibrationMs = 25;
constexpr int kCureVibrationMs = 4;
constexpr float kHintMoveTime = 0.29f;

}  // namespace

// --- UvScanner ---------------------------------------------------------------------------

void UvScanner::ActivateScanner() { ScaleTo(endScale); }

void UvScanner::DisableScanner() { ScaleTo(startScale); }

void UvScanner::ScaleTo(const Vector3& goal) {
  if (!scannerUV) return;
  // A release right after a press (or the other way round) must end on the later goal,
  // so the earlier tween stops where it stands.
  if (scaling) scaling.Kill();
  scaling = DOScale(engine(), *scannerUV, goal, animTime);
}

void UvScanner::StopScaling() {
  if (scaling) scaling.Kill();
  scaling = Tween();
}

float UvScanner::Grown() const {
  if (!scannerUV) return 0;
  const Vector3 span = endScale - startScale;
  const float length2 = glm::dot(span, span);
  if (length2 <= 0) return 0;
  return std::clamp(glm::dot(scannerUV->localScale() - startScale, span) / length2, 0.0f, 1.0f);
}

void UvScanner::LateUpdate() {
  if (glow) glow->intensity = glowIntensity * Grown();
}

// --- UVStep_Manager ----------------------------------------------------------------------

void UVStep_Manager::Start() { mainCamera = Camera::Main(engine()); }

void UVStep_Manager::StartStepPlaying(MeshRenderer* value, bool hintActive) {
  showHint = hintActive;
  isPlaying = true;
  if (uvScanner) {
    uvScanner->gameObject().SetActive(true);
    scannerStartPos = uvScanner->transform().position();
  }
  targetMesh = value;
  curing = value;
  if (UIManager* ui = UIManager::instance.get()) {
    ui->SetProgessTrackerActive(true);
    ui->SetProressFillValue(0);
  }
  if (showHint && SwipeHintImage::instance)
    SwipeHintImage::instance->SwipeBetweenPoints({{-100, 100}, {100, 50}, {-100, -50}, {100, -100}}, kHintMoveTime);
  if (!mainCamera) mainCamera = Camera::Main(engine());
  if (mainCamera && uvScanner) {
    const Vector3 above = uvScanner->transform().position() + Vector3(0, 1, 0);
    castDistance = glm::length(above - mainCamera->transform().position());
  }
}

void UVStep_Manager::StopPlayingStep() {
  isPlaying = false;
  if (uvScanner) {
    uvScanner->StopScaling();
    uvScanner->gameObject().SetActive(false);
  }
  if (UIManager::instance) UIManager::instance->SetProgessTrackerActive(false);
  if (uvSoundsource) uvSoundsource->Pause();
  if (showHint) {
    showHint = false;
    if (SwipeHintImage::instance) SwipeHintImage::instance->EndMovment();
  }
}

void UVStep_Manager::UpdateUvScannerPrefab(int index) {
  scannerSkin = index;
  if (!uvScanner || index < 0 || index >= static_cast<int>(uvscannerPrefabs.size())) {
    engine().log().Debug("UV scanner skin " + std::to_string(index) + " not Found");
    return;
  }
  if (spawnedPrefab) engine().Destroy(spawnedPrefab.get());
  GameObject* clone = engine().Instantiate(uvscannerPrefabs[static_cast<size_t>(index)], &uvScanner->transform());
  spawnedPrefab = clone;
  // The new lamp starts at rest, whatever the old one was doing.
  auto* skin = clone->GetComponentInChildren<UvScannerSkin>(true);
  uvScanner->scannerUV = skin ? skin->lamp.get() : nullptr;
  uvScanner->glow = skin ? skin->glow.get() : nullptr;
  if (uvScanner->scannerUV) uvScanner->scannerUV->SetLocalScale(uvScanner->startScale);
  if (uvScanner->glow) uvScanner->glow->intensity = 0;
}

Color UVStep_Manager::TintAfter(float seconds) const {
  const float t = RiseTime > 0 ? std::clamp(seconds / RiseTime, 0.0f, 1.0f) : 1.0f;
  return Color{startColor.r + (endcolor.r - startColor.r) * t, startColor.g + (endcolor.g - startColor.g) * t,
               startColor.b + (endcolor.b - startColor.b) * t, startColor.a + (endcolor.a - startColor.a) * t};
}

void UVStep_Manager::Update() {
  if (!isPlaying) return;
  // A hum left on by a release over the UI would go on through the settings' switch.
  if (uvSoundsource && !AudioManagerMain::SoundEffectsOn() && uvSoundsource->isPlaying()) uvSoundsource->Pause();
  const Touch* first = engine().input().SceneTouch();
  if (!first) return;
  // Every phase over the UI is ignored, a release too: the lamp then stays grown and the
  // hum goes on until a release off the UI or the end of the step. A touch cancelled by
  // the exit question lies over the question itself, and is let go of all the same.
  if (first->phase != TouchPhase::canceled && EventSystem::current &&
      EventSystem::current->IsPointerOverGameObject(first->fingerId))
    return;
  touch = *first;
  switch (touch.phase) {
    case TouchPhase::began: MousePressed(); break;
    case TouchPhase::moved:
    case TouchPhase::stationary:
      if (mainCamera) newPos = mainCamera->ScreenToWorldPoint(Vector3(touch.position.x, touch.position.y, castDistance));
      MouseHold();
      break;
    case TouchPhase::ended:
    case TouchPhase::canceled: MouseRleased(); break;
  }
}

void UVStep_Manager::MousePressed() {
  if (showHint) {
    showHint = false;
    if (SwipeHintImage::instance) SwipeHintImage::instance->EndMovment();
  }
  engine().app().haptics().Vibrate(kPressVibrationMs);
  if (uvScanner) {
    uvScanner->transform().SetRotation(holdRotation);
    uvScanner->ActivateScanner();
  }
  if (uvSoundsource && AudioManagerMain::SoundEffectsOn()) uvSoundsource->Play();
  soundPlayed = true;
}

void UVStep_Manager::MouseHold() {
  if (uvScanner) uvScanner->transform().SetPosition(newPos);
  PhysicsWorld* world = PhysicsWorld::Of(engine());
  if (!world) return;
  const Vector3 from = uvScanner ? uvScanner->transform().position() : newPos;
  const std::optional<RaycastHit> found = world->Raycast(Ray{from, Vector3(0, -1, 0)}, kCureRayLength, targetLayer);
  if (!found) return;
  hit = *found;
  engine().app().haptics().Vibrate(kCureVibrationMs);
  CurrrentTime += engine().time().deltaTime;
  if (targetMesh) targetMesh->material.color = TintAfter(CurrrentTime);
  // The fill is not clamped: it runs past full while the player keeps curing.
  if (UIManager::instance) UIManager::instance->SetProressFillValue(RiseTime > 0 ? CurrrentTime / RiseTime : 1.0f);
  if (CurrrentTime >= RiseTime && !done) {
    done = true;
    if (UIManager::instance) UIManager::instance->ActivateNextButton();
  }
}

void UVStep_Manager::MouseRleased() {
  engine().app().haptics().Vibrate(kPressVibrationMs);
  if (uvScanner) uvScanner->DisableScanner();
  if (uvSoundsource) uvSoundsource->Pause();
  if (soundPlayed) {
    if (AudioManagerMain::instance) AudioManagerMain::instance->PlaySingle(uvEndSound);
    soundPlayed = false;
  }
}

}  // namespace lb
