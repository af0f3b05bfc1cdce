/*
 * Drives the picture's scale through routines that advance it frame by frame. The intro and a
 * tap's resize both go through ScaleBetween and hold isAnimating until they finish, which keeps a
 * tap from starting a second animation over a running one. isBig changes only on an accepted tap
 * and picks the direction of that resize.
 */
#include "customer/reference_image.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace lb {

namespace {
constexpr float kIntroDelay = 0.5f;  // the picture keeps its authored scale meanwhile
constexpr float kIntroHold = 0.8f;
constexpr float kScaleDuration = 0.2f;
}  // namespace

void RefrenceImage::Awake() { rectTransform = gameObject().GetComponent<RectTransform>(); }

void RefrenceImage::OnEnable() { StartRoutine(Intro()); }

Routine RefrenceImage::Intro() {
  // Set before the first wait, so taps are ignored for the whole intro, about 1.7 s: 0.5 + 0.2 +
  // 0.8 + 0.2.
  isAnimating = true;
  co_await Seconds(kIntroDelay);
  co_await ScaleBetween(scaleMultiplierSmall, scaleMultiplier);
  co_await Seconds(kIntroHold);
  co_await ScaleBetween(scaleMultiplier, scaleMultiplierSmall);
  isAnimating = false;  // isBig is left alone: the intro ends at rest
}

void RefrenceImage::OnImagePressed() {
  if (isAnimating) return;
  isBig = !isBig;
  if (isBig)
    StartRoutine(Resize(scaleMultiplierSmall, scaleMultiplier));
  else
    StartRoutine(Resize(scaleMultiplier, scaleMultiplierSmall));
}

Routine RefrenceImage::Resize(float from, float to) {
  isAnimating = true;
  co_await ScaleBetween(from, to);
  isAnimating = false;
}

Routine RefrenceImage::ScaleBetween(float from, float to) {
  float clock = 0;
  while (clock < kScaleDuration) {
    // Time is added before scaling, so the first frame already moves: a 0.05 s frame, growing from
    // 0.8 to 3, gives 1.35.
    clock += engine().time().deltaTime;
    SetScale(Lerp(from, to, Clamp01(clock / kScaleDuration)));
    co_await NextFrame();
  }
  SetScale(to);
}

void RefrenceImage::SetScale(float value) {
  Transform& target = rectTransform ? rectTransform->transform() : transform();
  target.SetLocalScale(Vector3(value));
}

void RefrenceImage::SetImageValue(const SpriteRef& value) {
  if (refImage) refImage->sprite = value;
}

}  // namespace lb
