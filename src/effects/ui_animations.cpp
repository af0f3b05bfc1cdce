/*
 * Animates UI elements and sprites by changing their colour, scale, rotation or position over
 * time. Most effects start a routine when enabled, and many of those build their sequence from
 * Phase, which turns elapsed time into a t from 0 to 1 and hands it to a small function that sets
 * the value. Looping effects chain phases and a wait without end, and the ones that can be started
 * by hand stop their previous routine first. The button click and the anchor slide go through the
 * tween engine instead, and the click also holds back UI input until its tween has finished.
 */
#include "effects/ui_animations.h"

#include <utility>

#include "platform/engine.h"
#include "platform/tween.h"
#include "services/audio_manager.h"

namespace lb {

namespace {

// Real time ignores the game's time scale, so a phase on it keeps running while game time stands
// still.
enum class Clock { game, real };
enum class End { below, atMost };

Color Mix(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

float FrameTime(const Engine& engine, Clock clock) {
  return clock == Clock::real ? engine.time().unscaledDeltaTime : engine.time().deltaTime;
}

// One phase of length `length`: the clock advances by the frame time, `apply` gets
// t = clamp(clock / length, 0, 1), one frame passes; while the clock is below the length
// (or, with End::atMost, not above it).
Routine Phase(Engine& engine, float length, std::function<void(float t)> apply, Clock clock = Clock::game,
              End end = End::below) {
  // A length of 1 with frames of 0.5 gives t = 0.5 and then 1. With End::atMost a clock at exactly
  // 1 passes the test again, so t = 1 is applied for one more frame. A zero length applies nothing
  // under End::below.
  float elapsed = 0;
  while (end == End::atMost ? elapsed <= length : elapsed < length) {
    elapsed += FrameTime(engine, clock);
    apply(Clamp01(elapsed / length));
    co_await NextFrame();
  }
}

// Waits held in a field are copied before each use: an awaited wait is spent.
WaitAwaiter Again(const WaitAwaiter& wait) { return wait; }

void SetWorldZ(Transform& transform, float degrees) { transform.SetRotation(Euler(0, 0, degrees)); }

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kHalfWhite{1, 1, 1, 0.5f};
constexpr Color kGone{0, 0, 0, 0};

}  // namespace

// ---------------------------------------------------------------------------------------
// UIAnimateAlpha

void UIAnimateAlpha::OnEnable() { rotine = StartRoutine(Animate()); }

void UIAnimateAlpha::OnDisable() { StopRoutine(rotine); }

Routine UIAnimateAlpha::Animate() {
  Random& random = engine().random();
  while (true) {
    SetWorldZ(image->transform(), static_cast<float>(random.Range(0, 360)));
    // Copied once per cycle, so both fades use the same colour even if the field changes in
    // between.
    const Color clear = clearColor;
    co_await Phase(engine(), random.Range(1.0f, 3.0f), [this, clear](float t) { image->color = Mix(clear, kWhite, t); });
    co_await Phase(engine(), random.Range(1.0f, 3.0f), [this, clear](float t) { image->color = Mix(kWhite, clear, t); });
    image->color = clearColor;
  }
}

// ---------------------------------------------------------------------------------------
// AnimateImageAlpha

void AnimateImageAlpha::OnEnable() { StartRoutine(Flash()); }

Routine AnimateImageAlpha::Flash() {
  co_await Phase(engine(), timeTo, [this](float t) { image->color = {t, t, t, t}; }, Clock::real);
  co_await Phase(engine(), timeTo, [this](float t) {
    const float v = 1 - t;
    image->color = {v, v, v, v};
  }, Clock::real);
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------
// CanvasGroubAlphaAnim

void CanvasGroubAlphaAnim::OnEnable() {
  if (!canvasGroup) canvasGroup = gameObject().GetComponent<CanvasGroup>();
  FadeIn();
}

void CanvasGroubAlphaAnim::FadeIn() { StartRoutine(Fade(0, 1)); }

void CanvasGroubAlphaAnim::FadeOut(bool disappear) {
  if (!disappear) {
    StartRoutine(Fade(1, 0));
  } else if (gameObject().activeInHierarchy()) {
    StartRoutine(FadeAndHide(1, 0));
  }
}

Routine CanvasGroubAlphaAnim::Fade(float from, float to) {
  co_await NextFrame();
  canvasGroup->alpha = from;
  co_await Seconds(delayWait);
  co_await Phase(engine(), timeAll, [this, from, to](float t) { canvasGroup->alpha = Lerp(from, to, t); }, Clock::real,
                 End::atMost);
  canvasGroup->alpha = to;
}

Routine CanvasGroubAlphaAnim::FadeAndHide(float from, float to) {
  co_await Phase(engine(), timeAll, [this, from, to](float t) { canvasGroup->alpha = Lerp(from, to, t); }, Clock::real,
                 End::atMost);
  canvasGroup->alpha = to;
  // Has to come last: deactivating the object stops its routines, so the final alpha must already
  // be set.
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------
// UIPulsingEffect

void UIPulsingEffect::OnEnable() {
  delayWait = Seconds(delay);
  if (startAutomaticly) StartEffect();
}

void UIPulsingEffect::OnDisable() { PauseEffect(); }

void UIPulsingEffect::StartEffect() {
  // Ends any pulse already running; two at once would set the scale against each other.
  StopRoutine(effectCorotine);
  effectCorotine = StartRoutine(Pulse());
}

void UIPulsingEffect::PauseEffect() {
  StopRoutine(effectCorotine);
  transform().SetRotation(Quaternion(1, 0, 0, 0));
}

void UIPulsingEffect::ChangeDuration(float newDuration, float newDelay) {
  duration = newDuration;
  delay = newDelay;
}

// Scale 1 is the resting size, whatever the object had before. With duration 1 and scaleMultiplier
// 1.2 it grows to 1.2 in half a second, shrinks back in the next half, then waits.
Routine UIPulsingEffect::Pulse() {
  while (true) {
    const Vector3 big(scaleMultiplier);
    co_await Phase(engine(), duration / 2, [this, big](float t) { transform().SetLocalScale(Lerp(Vector3(1), big, t)); });
    co_await Phase(engine(), duration / 2, [this, big](float t) { transform().SetLocalScale(Lerp(big, Vector3(1), t)); });
    co_await Again(delayWait);
  }
}

// ---------------------------------------------------------------------------------------
// UIShaker

void UIShaker::OnEnable() {
  delayWait = RealSeconds(delay);
  if (startAutomaticly) StartEffect();
}

void UIShaker::OnDisable() { PauseEffect(); }

void UIShaker::StartEffect() {
  StopRoutine(effectCorotine);
  effectCorotine = StartRoutine(Shake());
}

void UIShaker::PauseEffect() {
  StopRoutine(effectCorotine);
  // Stopping in mid-swing would leave the element tilted, so it is set upright again.
  transform().SetRotation(Quaternion(1, 0, 0, 0));
}

Routine UIShaker::Shake() {
  while (true) {
    // The angles are captured by value because the returned function is used after turn's own
    // arguments are gone.
    auto turn = [this](float from, float to) {
      return [this, from, to](float t) { SetWorldZ(transform(), Lerp(from, to, t)); };
    };
    // Quarter, half and quarter make one full swing. With duration 0.4 and angles -10 and 10 it
    // turns 10 degrees in 0.1 s, 20 in 0.2 s and 10 in 0.1 s, an even 100 degrees per second.
    co_await Phase(engine(), duration / 4, turn(0, fromAngle), Clock::real);
    co_await Phase(engine(), duration / 2, turn(fromAngle, toAngle), Clock::real);
    co_await Phase(engine(), duration / 4, turn(toAngle, 0), Clock::real);
    co_await Again(delayWait);
  }
}

// ---------------------------------------------------------------------------------------
// UIRotateScale

void UIRotateScale::OnEnable() { StartEffect(); }

void UIRotateScale::OnDisable() { PauseEffect(); }

void UIRotateScale::StartEffect() {
  StopRoutine(effectCorotine);
  effectCorotine = StartRoutine(RotateScale());
}

void UIRotateScale::PauseEffect() { StopRoutine(effectCorotine); }

Routine UIRotateScale::RotateScale() {
  // 500 degrees per second per second of time left: the spin slows to a stop at the end.
  constexpr float kSpin = 500;
  float clock = 0;
  while (clock < duration) {
    const float dt = engine().time().deltaTime;
    // Over the whole run this adds up to about 250 x duration x duration degrees: 250 for one
    // second, 1000 for two.
    image->transform().Rotate(Vector3(0, 0, dt * (duration - clock) * kSpin));
    image->transform().SetLocalScale(Vector3(Clamp01(clock / duration)));
    clock += dt;
    co_await NextFrame();
  }
}

// ---------------------------------------------------------------------------------------
// UITextureAnimate

void UITextureAnimate::OnEnable() { StartEffect(); }

void UITextureAnimate::StartEffect() { StartRoutine(Animate()); }

Routine UITextureAnimate::Animate() {
  float clock = 0;
  while (clock < duration) {
    if (!sprites.empty()) {
      // Three sprites run 0, 1, 2, 0, one per frame. The number is not reset between runs, so the
      // next enable carries on where the strip stopped.
      image->sprite = sprites[static_cast<size_t>(currentNumber) % sprites.size()];
      currentNumber = (currentNumber + 1) % static_cast<int>(sprites.size());
    }
    image->color = {1, 1, 1, 1 - Clamp01(clock / duration)};
    clock += engine().time().deltaTime;
    co_await NextFrame();
  }
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------
// UIExpand

void UIExpand::OnEnable() {
  delayWait = Seconds(delay);
  StartRoutine(Expand());
}

Routine UIExpand::Expand() {
  const Vector3 start = transform().localScale();
  while (true) {
    co_await Phase(engine(), duration, [this, start](float t) { transform().SetLocalScale(Lerp(start, toSize, t)); });
    co_await Phase(engine(), duration, [this, start](float t) { transform().SetLocalScale(Lerp(toSize, start, t)); });
    co_await Again(delayWait);
  }
}

// ---------------------------------------------------------------------------------------
// ButtonClickTween

void ButtonClickTween::Awake() {
  if (Button* button = gameObject().GetComponent<Button>()) {
    // The button keeps the listener, which may outlive this component; the Ref turns a late click
    // into nothing.
    Ref<ButtonClickTween> self(this);
    button->AddListener([self] {
      if (self) self->OnClicked();
    });
  }
}

// If the component is destroyed before its tween completes, the input it switched off is restored
// here.
void ButtonClickTween::OnDestroy() { Unblock(); }

void ButtonClickTween::Unblock() {
  // This is the very system that was switched off, which may no longer be the current one.
  // Clearing the reference afterwards makes a second call do nothing.
  if (blocked) blocked->SetEnabled(true);
  blocked.reset();
}

void ButtonClickTween::OnClicked() {
  if (EventSystem::current) {
    EventSystem::current->SetEnabled(!blockUI);
    if (blockUI) blocked = EventSystem::current;
  }
  const Vector3 scale = transform().localScale();
  const float half = durationTime / 2;
  DOScale(engine(), transform(), scale * target, half);
  Ref<ButtonClickTween> self(this);
  // The delay starts this half as the first one ends: with durationTime 0.2 and target 0.9 the
  // button is at 0.9 of its scale after 0.1 s and back after 0.2 s. Input is restored before the
  // actions run, so an action that disables it again is not undone.
  DOScale(engine(), transform(), scale, half).SetDelay(half).OnComplete([self] {
    if (self) self->Unblock();
    if (EventSystem::current) EventSystem::current->SetEnabled(true);
    if (AudioManagerMain::instance) AudioManagerMain::instance->Play("pop");
    if (!self) return;
    // A listener may rebind the list (a button that changes its own action); run a copy.
    const auto actions = self->onClick;
    for (const auto& action : actions)
      if (action) action();
  });
}

// ---------------------------------------------------------------------------------------
// AnimateAnchorPosition

void AnimateAnchorPosition::OnEnable() {
  RectTransform* rect = gameObject().GetComponent<RectTransform>();
  if (!rect) return;
  rect->anchoredPosition.y = upRange.x;
  const Ref<RectTransform> ref(rect);
  const float goal = upRange.y;
  engine().tweens().To(*rect, 0.3f, [ref, goal] {
    const float from = ref->anchoredPosition.y;
    // At the end the goal is taken as it is, so rounding in Lerp cannot leave the position
    // slightly off.
    return [ref, from, goal](float e) { ref->anchoredPosition.y = e == 1.0f ? goal : Lerp(from, goal, e); };
  });
}

// ---------------------------------------------------------------------------------------
// FortuneWheelSliderImage

void FortuneWheelSliderImage::OnWheelSliderValueChanged(float value) {
  // With moveRange (-100, 100) a value of 0.25 gives -50; values outside 0 to 1 stop at the ends.
  rectTransform->anchoredPosition.x = moveRange.x + Clamp01(value) * (moveRange.y - moveRange.x);
}

// ---------------------------------------------------------------------------------------
// SpriteFlashDisappear

void SpriteFlashDisappear::OnEnable() { StartRoutine(FlashAndDisappear()); }

// Each flash takes about 0.8 s, so three of them and the final fade last about 2.9 s. A count of 0
// goes straight to the fade.
Routine SpriteFlashDisappear::FlashAndDisappear() {
  for (int i = 0; i < flashesCount; ++i) {
    co_await Phase(engine(), 0.4f, [this](float t) { spriteRenderer->color = Mix(kWhite, kHalfWhite, t); });
    co_await Phase(engine(), 0.4f, [this](float t) { spriteRenderer->color = Mix(kHalfWhite, kWhite, t); });
  }
  co_await Phase(engine(), 0.5f, [this](float t) { spriteRenderer->color = Mix(kWhite, kGone, t); });
}

// ---------------------------------------------------------------------------------------
// DamageImageEffect

void DamageImageEffect::Start() {
  if (!myimage) myimage = gameObject().GetComponent<Image>();
}

void DamageImageEffect::DamageEffect() {
  currentTime = 0;
  StartRoutine(Flash(colorTranspaarent, myColor));
}

void DamageImageEffect::GoldEffect() {
  currentTime = 0;
  StartRoutine(Flash(colorTranspaarent2, myColor2));
}

// Time is counted in the currentTime field, which both callers zero first. A finished flash leaves
// it at duration or more, and starting from there would skip the way out.
Routine DamageImageEffect::Flash(Color first, Color second) {
  auto show = [this](const Color& from, const Color& to) {
    if (myimage) myimage->color = Mix(from, to, Clamp01(currentTime / duration));
  };
  while (currentTime < duration) {
    show(first, second);
    currentTime += engine().time().deltaTime;
    co_await NextFrame();
  }
  // The first half ends with the clock at or past duration, so without this reset the way back
  // would be skipped.
  currentTime = 0;
  while (currentTime < duration) {
    show(second, first);
    currentTime += engine().time().deltaTime;
    co_await NextFrame();
  }
}

}  // namespace lb
