#include "customer/swipe_hint.h"

#include <functional>
#include <utility>

#include "core/level_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/inline_function.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace lb {

namespace {

// Frame times are floats summed into a double clock; without the slack, 18 frames of
// 1/60 s could miss a 0.3 s limit by a rounding error and run a frame long. The engine's
// waits and tweens use the same slack, so a phase and a wait of equal length end together.
constexpr double kClockSlack = 1e-6;

constexpr int kDefaultFlashes = 20;
constexpr float kFadeTime = 0.3f;          // fade in and grow, fade out and swell
constexpr float kFadeOutHold = 0.5f;       // the faded-out hand waits before the next cycle
constexpr float kSwipeTime = 0.75f;        // one-way swipes and drags
constexpr float kLoopSlideTime = 1.0f;     // each way of the left-right loop
constexpr float kPointsLegTime = 0.3f;     // each leg of the zig-zag
constexpr float kFlashInTime = 0.5f;       // a flash: fade in at double speed...
constexpr float kFlashOutTime = 0.65f;     // ...then out, transparent for the last 0.15 s

constexpr float kPulseLow = 0.6f;
constexpr float kPulseFadeTime = 0.6f;
const Vector2 kPulseChildPosition{25.0f, -50.0f};

const Vector2 kSecondHandLeft{-175.0f, -500.0f};
const Vector2 kSecondHandRight{175.0f, -500.0f};
constexpr int kSecondHandPasses = 3;

Vector2 Lerp2(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }

Color LerpColor(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// One phase (see the header): apply(t) once per frame until the clock reaches limit, or
// until keepGoing, when given, reads false before a frame. The looping hints start a phase
// every few frames, so its functions keep their captures inside and allocate nothing.
Routine Phase(const Time& time, float duration, float limit, InlineFunction<void(float), 48> apply,
              InlineFunction<bool(), 16> keepGoing = {}) {
  double clock = 0;
  while (clock + kClockSlack < limit && (!keepGoing || keepGoing())) {
    clock += time.deltaTime;
    apply(Clamp01(static_cast<float>(clock / duration)));
    co_await NextFrame();
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// HintAnimateCanvas

void HintAnimateCanvas::OnEnable() {
  if (startAutamticly) StartAnimation();
}

void HintAnimateCanvas::StartAnimation() { StartRoutine(AnimateCanvasUI()); }

Routine HintAnimateCanvas::Ramp(float from, float to, float duration) {
  const Time& time = engine().time();
  double clock = 0;
  while (clock <= duration + kClockSlack) {
    if (CanvasGroup* group = canvasGroup.get())
      group->alpha = Lerp(from, to, Clamp01(static_cast<float>(clock / duration)));
    clock += time.deltaTime;
    co_await NextFrame();
  }
}

Routine HintAnimateCanvas::AnimateCanvasUI() {
  for (int i = 0; i < flashsCount; ++i) {
    co_await Ramp(1.0f, kPulseLow, flashTime);
    co_await Ramp(kPulseLow, 1.0f, flashTime);
  }
  co_await Ramp(1.0f, 0.0f, kPulseFadeTime);
  if (CanvasGroup* group = canvasGroup.get()) group->alpha = 0;
  // The pulse may have been shown over a moved or scaled picture; leave it where the
  // next showing expects it.
  if (transform().childCount() > 0) {
    Transform& child = *transform().GetChild(0);
    child.SetLocalScale(Vector3(1.0f));
    if (auto* rect = child.gameObject().GetComponent<RectTransform>()) rect->anchoredPosition = kPulseChildPosition;
  }
}

// ---------------------------------------------------------------------------------------
// SwipeHintImage: set-up

void SwipeHintImage::Awake() {
  myrect = gameObject().GetComponent<RectTransform>();
  canvasGroup = gameObject().GetComponent<CanvasGroup>();
  hintAnimateCanvas = gameObject().GetComponent<HintAnimateCanvas>();
  // Callers keep reaching the first hand; this one stays in the scene, unused.
  if (instance && instance.get() != this) {
    engine().log().Debug("hint error");
    return;
  }
  instance = this;
}

void SwipeHintImage::Start() {
  if (!mainCamera) mainCamera = Camera::Main(engine());
}

// ---------------------------------------------------------------------------------------
// SwipeHintImage: operations

void SwipeHintImage::SwipeUp(float xpos) {
  StopSequence();
  Begin(MoveImage({xpos, moveYRange.x}, {xpos, moveYRange.y}));
  ShowHand();
}

void SwipeHintImage::SwipeUpFromTo(float from, float to) {
  StopSequence();
  Begin(MoveImage({0.0f, from}, {0.0f, to}));
  ShowHand();
}

void SwipeHintImage::SwipeDown(float xpos) {
  StopSequence();
  Begin(MoveImage({xpos, moveYRange.y}, {xpos, moveYRange.x}));
  ShowHand();
}

void SwipeHintImage::SwipeRight(float yPos) {
  StopSequence();
  Begin(MoveImage({moveXRange.x, yPos}, {moveXRange.y, yPos}));
  ShowHand();
}

void SwipeHintImage::SwipeLeft(float yPos) {
  StopSequence();
  const Vector2 start{moveXRange.y, yPos};
  if (myrect) myrect->anchoredPosition = start;
  Begin(MoveImage(start, {moveXRange.x, yPos}));
  ShowHand();
}

void SwipeHintImage::SwipeLeftRight(float yPos) {
  StopSequence();
  moveBetween = true;
  Begin(MoveImageLoop({moveXRange.y, yPos}, {moveXRange.x, yPos}));
  ShowHand();
}

void SwipeHintImage::SwipeBetweenPoints(std::vector<Vector2> points, float timeToMove) {
  // With one point the loop would have no leg to wait in and would never give the frame back.
  if (points.size() < 2) {
    engine().log().Error("SwipeBetweenPoints needs at least two points");
    return;
  }
  StopSequence();
  moveBetween = true;
  Begin(MoveImagePoints(std::move(points), timeToMove));
  ShowHand();
}

void SwipeHintImage::SwipeFromTo(const Vector3& posTarget1, const Vector3& posTarget2) {
  StopSequence();
  if (canvasGroup) canvasGroup->alpha = 1;
  moveBetween = true;
  const Vector3 start = ScreenPointOf(posTarget1);
  const Vector3 end = ScreenPointOf(posTarget2);
  Begin(MoveImageGlopalPosition(start, end));
  ShowHand();
}

void SwipeHintImage::SwipeFromToTransform(Transform& trans1, Transform& trans2) {
  StopSequence();
  if (canvasGroup) canvasGroup->alpha = 1;
  moveBetween = true;
  Begin(MoveImageTransform(Ref<Transform>(trans1), Ref<Transform>(trans2)));
  ShowHand();
}

void SwipeHintImage::EndMovment() {
  moveBetween = false;
  StopSequence();
  StopGliding();
  HideHand();
}

void SwipeHintImage::StopHand() {
  StopSequence();
  StopGliding();
  HideHand();
  if (hintHolder) hintHolder->SetActive(false);
}

void SwipeHintImage::ResetHand() {
  if (myrect) myrect->anchoredPosition = Vector2(0.0f);
  SetHandColor(whiteColor);
  SetHandScale(1.0f);
}

void SwipeHintImage::FlashHand() { FlashHand(kDefaultFlashes); }

void SwipeHintImage::FlashHand(int countValue) {
  StopSequence();
  ShowHand();
  if (myrect) myrect->anchoredPosition = Vector2(0.0f);
  Begin(FlashHandAnim(countValue));
}

void SwipeHintImage::FlashHandInSamePos(int countValue) {
  StopSequence();
  ShowHand();
  Begin(FlashHandAnim(countValue));
}

void SwipeHintImage::ChangeHandPos(const Vector3& posTarget) {
  ShowHand();
  SetHandScreenPosition(ScreenPointOf(posTarget));
}

void SwipeHintImage::ChangeHandPosUI(const Vector3& pos) {
  ShowHand();
  SetHandScreenPosition(pos);
}

void SwipeHintImage::ChangeHandPosAnchorUI(const Vector2& anchorPos) {
  ShowHand();
  if (myrect) myrect->anchoredPosition = anchorPos;
}

void SwipeHintImage::ChangeHandPos(RectTransform& posTarget) {
  StopSequence();
  ShowHand();
  // The target's world position is taken as a point in its own local space once more;
  // that is the place this overload has always put the hand, and the scenes are laid out
  // for it.
  const Transform& target = posTarget.transform();
  SetHandScreenPosition(target.TransformPoint(target.position()));
}

void SwipeHintImage::ChangeHandPos(const Vector3& posTarget, int flashCounts) {
  StopSequence();
  ShowHand();
  SetHandScreenPosition(ScreenPointOf(posTarget));
  Begin(FlashHandAnim(flashCounts));
}

void SwipeHintImage::SetHandText(const std::string& value) {
  if (hintHolder) hintHolder->SetActive(true);
  if (hintText) hintText->text = value;
}

void SwipeHintImage::DisableHintText() {
  if (hintHolder) hintHolder->SetActive(false);
}

// ---------------------------------------------------------------------------------------
// SwipeHintImage: sequences

Routine SwipeHintImage::MoveImage(Vector2 start, Vector2 end) {
  const Time& time = engine().time();
  auto slide = [this, start, end](float t) {
    if (myrect) myrect->anchoredPosition = Lerp2(start, end, t);
  };
  for (;;) {
    // On the very first cycle the hand fades in wherever it already stands.
    co_await Phase(time, kFadeTime, kFadeTime, [this](float t) { FadeInAndGrow(t); });
    co_await Phase(time, kSwipeTime, kSwipeTime, slide);
    co_await Phase(time, kFadeTime, kFadeOutHold, [this](float t) { FadeOutAndSwell(t); });
    if (myrect) myrect->anchoredPosition = start;
  }
}

Routine SwipeHintImage::MoveImageLoop(Vector2 start, Vector2 end) {
  const Time& time = engine().time();
  auto flagSet = [this] { return moveBetween; };
  if (myrect) myrect->anchoredPosition = start;
  co_await Phase(time, kFadeTime, kFadeTime, [this](float t) { SetHandScale(Lerp(0.6f, 1.0f, t)); });
  while (moveBetween) {
    co_await Phase(
        time, kLoopSlideTime, kLoopSlideTime,
        [this, start, end](float t) { if (myrect) myrect->anchoredPosition = Lerp2(start, end, t); }, flagSet);
    co_await Phase(
        time, kLoopSlideTime, kLoopSlideTime,
        [this, start, end](float t) { if (myrect) myrect->anchoredPosition = Lerp2(end, start, t); }, flagSet);
  }
  co_await Phase(time, kFadeTime, kFadeTime, [this](float t) { SetHandScale(Lerp(0.5f, 1.0f, t)); });
}

Routine SwipeHintImage::MoveImagePoints(std::vector<Vector2> points, float timeToMove) {
  const Time& time = engine().time();
  if (myrect) myrect->anchoredPosition = points[0];
  co_await Phase(time, kFadeTime, kFadeTime, [this](float t) { FadeInAndGrow(t); });
  while (moveBetween) {
    // points[0] is only where the hand starts: each round goes 1, 2, ..., last.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const Vector2 target = points[i + 1];
      // A fresh tween every frame, none stopped: the running ones pull towards the
      // previous points for a while, so the legs blend into one gliding zig-zag.
      co_await Phase(
          time, kPointsLegTime, kPointsLegTime,
          [this, target, timeToMove](float) { if (myrect) DOAnchorPos(engine(), *myrect, target, timeToMove); },
          [this] { return moveBetween; });
    }
  }
  co_await Phase(time, kFadeTime, kFadeTime,
                 [this](float t) { SetHandColor(LerpColor(whiteColor, clearcolor, t)); });
}

Routine SwipeHintImage::MoveImageGlopalPosition(Vector3 start, Vector3 end) {
  const Time& time = engine().time();
  auto flagSet = [this] { return moveBetween; };
  for (;;) {
    SetHandScreenPosition(start);
    if (!moveBetween) co_return;
    co_await Phase(time, kFadeTime, kFadeTime, [this](float t) { FadeInAndGrow(t); }, flagSet);
    co_await Phase(
        time, kSwipeTime, kSwipeTime, [this, start, end](float t) { SetHandScreenPosition(Lerp(start, end, t)); },
        flagSet);
    // The fade-out always finishes, so a cleared flag never leaves the hand half shown.
    co_await Phase(time, kFadeTime, kFadeOutHold, [this](float t) { FadeOutAndSwell(t); });
  }
}

Routine SwipeHintImage::MoveImageTransform(Ref<Transform> trans1, Ref<Transform> trans2) {
  const Time& time = engine().time();
  auto flagSet = [this] { return moveBetween; };
  for (;;) {
    // A target destroyed with its object leaves nothing to follow.
    if (!trans1 || !trans2) co_return;
    // Taken afresh every cycle so the hand follows objects that move.
    const Vector3 start = ScreenPointOf(trans1->position());
    const Vector3 end = ScreenPointOf(trans2->position());
    SetHandScreenPosition(start);
    if (!moveBetween) co_return;
    co_await Phase(time, kFadeTime, kFadeTime, [this](float t) { FadeInAndGrow(t); }, flagSet);
    co_await Phase(
        time, kSwipeTime, kSwipeTime, [this, start, end](float t) { SetHandScreenPosition(Lerp(start, end, t)); },
        flagSet);
    co_await Phase(time, kFadeTime, kFadeOutHold, [this](float t) { FadeOutAndSwell(t); });
  }
}

Routine SwipeHintImage::FlashHandAnim(int count) {
  const Time& time = engine().time();
  // t runs at double speed: fully shown at 0.5 s, and the fade back is over by 0.5 s of
  // its 0.65 s, leaving the hand transparent for a beat before the next flash.
  constexpr float kFlashRamp = 0.5f;
  for (int i = 0; i < count; ++i) {
    co_await Phase(time, kFlashRamp, kFlashInTime,
                   [this](float t) { SetHandColor(LerpColor(clearcolor, whiteColor, t)); });
    co_await Phase(time, kFlashRamp, kFlashOutTime,
                   [this](float t) { SetHandColor(LerpColor(whiteColor, clearcolor, t)); });
  }
}

// ---------------------------------------------------------------------------------------
// SwipeHintImage: helpers

void SwipeHintImage::FadeInAndGrow(float t) {
  SetHandColor(LerpColor(clearcolor, whiteColor, t));
  SetHandScale(Lerp(0.5f, 1.0f, t));
}

void SwipeHintImage::FadeOutAndSwell(float t) {
  SetHandColor(LerpColor(whiteColor, clearcolor, t));
  SetHandScale(Lerp(1.0f, 1.3f, t));
}

void SwipeHintImage::SetHandColor(const Color& color) {
  if (Image* image = targetImgRect.get()) image->color = color;
}

void SwipeHintImage::SetHandScale(float scale) {
  if (Image* image = targetImgRect.get()) image->transform().SetLocalScale(Vector3(scale));
}

void SwipeHintImage::StopSequence() {
  if (rotine) StopRoutine(rotine);
}

void SwipeHintImage::StopGliding() {
  // The zig-zag's glides outlive its sequence by design, but not the hand's end: a step
  // that ends its hand and the next step that starts one in the same frame would see the
  // new hand dragged towards the old step's points.
  if (myrect) engine().tweens().Kill(*myrect);
}

void SwipeHintImage::Begin(Routine sequence) { rotine = StartRoutine(std::move(sequence)); }

void SwipeHintImage::ShowHand() {
  if (Image* image = targetImgRect.get()) image->gameObject().SetActive(true);
}

void SwipeHintImage::HideHand() {
  if (Image* image = targetImgRect.get()) image->gameObject().SetActive(false);
}

void SwipeHintImage::SetHandScreenPosition(const Vector3& screen) {
  RectTransform* rect = myrect.get();
  if (!rect) return;
  // The rectangle's pivot moves one canvas unit per unit of anchored position, so the
  // offset from where the pivot stands now to the wanted point is all there is to add.
  const Canvas* canvas = rect->canvas();
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  const Rect now = rect->CanvasRect();
  const Vector2 pivotNow = now.min + now.size * rect->pivot;
  rect->anchoredPosition += Vector2(screen) / scale - pivotNow;
}

Vector3 SwipeHintImage::ScreenPointOf(const Vector3& world) {
  if (Camera* camera = mainCamera.get()) return camera->WorldToScreenPoint(world);
  engine().log().Error("Hint hand has no camera to place it");
  return world;
}

// ---------------------------------------------------------------------------------------
// SecondHintImage

void SecondHintImage::OnEnable() { StartRoutine(Show()); }

Routine SecondHintImage::Show() {
  const Time& time = engine().time();
  RectTransform* own = gameObject().GetComponent<RectTransform>();
  auto place = [own](const Vector2& p) {
    if (own) own->anchoredPosition = p;
  };
  // The second hand fades through grey: every channel, alpha included, equals t.
  auto tint = [this](float channel) {
    if (Image* image = targetImgRect.get()) image->color = {channel, channel, channel, channel};
  };
  auto grow = [this](float t) {
    if (Image* image = targetImgRect.get()) image->transform().SetLocalScale(Vector3(Lerp(0.5f, 1.0f, t)));
  };
  place(kSecondHandLeft);
  co_await Phase(time, kFadeTime, kFadeTime, [&](float t) {
    tint(t);
    grow(t);
  });
  while (counts < kSecondHandPasses) {
    co_await Phase(time, kLoopSlideTime, kLoopSlideTime,
                   [&place](float t) { place(Lerp2(kSecondHandLeft, kSecondHandRight, t)); });
    co_await Phase(time, kLoopSlideTime, kLoopSlideTime,
                   [&place](float t) { place(Lerp2(kSecondHandRight, kSecondHandLeft, t)); });
    ++counts;
  }
  co_await Phase(time, kFadeTime, kFadeTime, [&tint](float t) { tint(1.0f - t); });
  gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------
// StepInstructionCaption

void StepInstructionCaption::OnEnable() { shownStep = -1; }

void StepInstructionCaption::Update() {
  LevelManager* level = LevelManager::instance.get();
  SwipeHintImage* hand = SwipeHintImage::instance.get();
  if (!level || !hand || !level->showHint) return;
  const int step = static_cast<int>(level->currentStep);
  if (step == shownStep) return;
  shownStep = step;
  if (step >= 0 && step < kSteps && !instructions[static_cast<size_t>(step)].empty())
    hand->SetHandText(instructions[static_cast<size_t>(step)]);
  else
    hand->DisableHintText();
}

}  // namespace lb
