/*
 * Animates a pendant and manages the photo it can hold. Enabling it starts a routine that scales
 * the whole object through the curve, while pouring moves and scales only the resin surface's own
 * transform. The rise needs its end points recorded first, by Start or by the first Rise if that
 * comes sooner. Poured time accumulates across calls, so pouring can pause and resume.
 */
#include "steps/neacleas_holder.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render.h"
#include "screens/ui_manager.h"

namespace lb {

float AnimationCurve::Evaluate(float time) const {
  if (keys.empty()) return 1;
  if (time <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Keyframe& a = keys[i - 1];
    const Keyframe& b = keys[i];
    // Skips to the first key at or after time; keys (0, 0) and (1, 2) give 0.5 at time 0.25.
    if (time > b.time) continue;
    const float span = b.time - a.time;
    return span > 0 ? Lerp(a.value, b.value, (time - a.time) / span) : b.value;
  }
  return keys.back().value;
}

void PhotoFrame::SetFramePhoto(const TextureRef& imageTex) {
  if (meshRenderer && materialIndex == 0) {
    meshRenderer->material.mainTexture = imageTex;
    meshRenderer->material.color = Color{1, 1, 1, 1};  // the picture as taken, untinted
  } else {
    engine().log().Error("Photo frame has no material " + std::to_string(materialIndex) + " to show the photo on");
  }
  photoSelected = true;
  if (plusIcon) plusIcon->SetActive(false);
}

TextureRef PhotoFrame::Photo() const {
  return meshRenderer && materialIndex == 0 ? meshRenderer->material.mainTexture : nullptr;
}

void NeacleasHolder::OnEnable() {
  // A second enable while the first grow-in runs starts it again from nothing.
  StopRoutine(growIn);
  growIn = StartRoutine(GrowIn());
}

Routine NeacleasHolder::GrowIn() {
  float clock = 0;
  // A zero or negative length skips the loop, so the division never sees zero.
  while (clock < onEnableAnimTime) {
    clock += engine().time().deltaTime;
    transform().SetLocalScale(Vector3(1.0f) * startAnimationCurve.Evaluate(clock / onEnableAnimTime));
    co_await NextFrame();
  }
  // The last step can overshoot and the curve may end at another value, so full size is set
  // explicitly.
  transform().SetLocalScale(Vector3(1.0f));
}

void NeacleasHolder::Start() { RecordRise(); }

void NeacleasHolder::RecordRise() {
  if (!drawArea) {
    engine().log().Debug("The pendant has no resin surface to raise");
    return;
  }
  drawAreaTrans = drawArea->transform();
  const Vector3 scale = drawAreaTrans->localScale();
  const Vector3 pos = drawAreaTrans->localPosition();
  // Only x and z are read from the surface, so recording again after a rise has changed y gives
  // the same end points.
  fromScale = Vector3(scale.x, yScaleFromTo.x, scale.z);
  toScale = Vector3(scale.x, yScaleFromTo.y, scale.z);
  fromPos = Vector3(pos.x, yPosFromTo.x, pos.z);
  ToPos = Vector3(pos.x, yPosFromTo.y, pos.z);
  done = false;
}

void NeacleasHolder::Rise() {
  // Pouring can begin in the frame the pendant was cloned, before its Start.
  if (!drawAreaTrans && drawArea) RecordRise();
  currentRiseTime += engine().time().deltaTime;
  // With riseTime 3, 1.5 seconds poured gives t = 0.5, and the default y scale reaches 0.10.
  const float t = Clamp01(currentRiseTime / riseTime);
  if (drawAreaTrans) {
    drawAreaTrans->SetLocalPosition(fromPos + (ToPos - fromPos) * t);
    drawAreaTrans->SetLocalScale(fromScale + (toScale - fromScale) * t);
  }
  UIManager* ui = UIManager::instance.get();
  if (ui) ui->SetProressFillValue(currentRiseTime / riseTime);
  // Runs without a resin surface too: poured time alone decides when the frame is full.
  if (!done && currentRiseTime >= riseTime) {
    done = true;
    if (ui) ui->ActivateNextButton();
  }
}

void NeacleasHolder::ActivateFrame() {
  if (photoFrame) photoFrame->gameObject().SetActive(true);
}

void NeacleasHolder::DisableFrame() {
  if (photoFrame) photoFrame->gameObject().SetActive(false);
}

void NeacleasHolder::SetFrameState(bool isOpen) {
  // Recorded even when there is no photo frame to turn.
  frameOpen = isOpen;
  if (photoFrame)
    photoFrame->transform().SetLocalEulerAngles(Vector3(0, 0, isOpen ? frameAngle.y : frameAngle.x));
}

}  // namespace lb
