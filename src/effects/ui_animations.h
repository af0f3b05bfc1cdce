#pragma once
// Small self-running animations that the screens put on UI elements (and one on a sprite
// in the scene): fades, pulses, wobbles, a spin-in, a click bounce and flashes. Each works
// on its own object (or the image it names) and keeps no state beyond its fields.
//
// Most animations are timed sequences of the component, so they stop where they stand
// when the object is deactivated. They share one way of running a phase of length D: a
// clock starts at 0; each frame, while the clock is below D, the frame time is added, the
// value is set from t = clamp(clock / D, 0, 1) by linear interpolation, and one frame
// passes. Where a component differs it says so:
//   real time         the frame time ignores the game's time scale (pause screens);
//   at most           the phase goes on while the clock is at most D, one frame longer;
//   set before adding the value is set before the frame time is added, so the last value
//                     falls just short of the end.
// Scales are local scales; rotations set here are world rotations about z.

#include <functional>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/texture.h"
#include "platform/ui.h"

namespace lb {

// A glint: endlessly turns `image` to a random whole angle, fades it in from `clearColor`
// to opaque white over a random 1 to 3 s, back over another random 1 to 3 s, and repeats.
// Runs while enabled.
class UIAnimateAlpha : public Component {
 public:
  Ref<Image> image;
  RoutineHandle rotine;
  Color clearColor{1, 1, 1, 0};

 private:
  void OnEnable() override;
  void OnDisable() override;
  Routine Animate();
};

// A one-off flash in real time: colour (t, t, t, t) up to white over `timeTo`, back down to
// clear over `timeTo`, then the object deactivates itself. Runs each time it is enabled.
class AnimateImageAlpha : public Component {
 public:
  float timeTo = 0.5f;
  Ref<Image> image;

 private:
  void OnEnable() override;
  Routine Flash();
};

// Fades a canvas group. Enabling it fades in from 0 to 1: one frame later the opacity is
// set to 0, then after `delayWait` seconds of game time a real-time phase of `timeAll`
// (at most) runs, and the opacity ends at exactly 1. FadeOut(false) fades 1 to 0 the same
// way and leaves the object up; FadeOut(true) fades at once (no frame wait, no delay) and
// then deactivates the object, and does nothing if the object is not active in the
// hierarchy. Fades are not cancelled by later ones: callers start one at a time.
class CanvasGroubAlphaAnim : public Component {
 public:
  float timeAll = 0.5f;
  float delayWait = 0;
  Ref<CanvasGroup> canvasGroup;  // when empty, the one on this object, taken when enabled

  void FadeIn();
  void FadeOut(bool disappear);
  CanvasGroup* ReturnCanvasGroup() const { return canvasGroup.get(); }

 private:
  void OnEnable() override;
  Routine Fade(float from, float to);
  Routine FadeAndHide(float from, float to);
};

// A heartbeat: scale 1 up to `scaleMultiplier` over `duration` / 2, back to 1 over
// `duration` / 2, rest for `delay`, endlessly. Starts when enabled if `startAutomaticly`,
// or by StartEffect(). PauseEffect() (also run when disabled) stops it and levels the
// rotation, leaving the scale wherever the pulse was.
class UIPulsingEffect : public Component {
 public:
  float duration = 0;
  float delay = 0;
  float scaleMultiplier = 1.15f;
  bool startAutomaticly = false;
  // The rest between beats, built from `delay` when enabled: ChangeDuration takes effect on
  // the rest only from the next enable.
  WaitAwaiter delayWait;
  RoutineHandle effectCorotine;

  // Restarts the loop from a scale of 1 (a loop already running is stopped first, so the
  // handle always names the one running loop).
  void StartEffect();
  void PauseEffect();
  void ChangeDuration(float newDuration, float newDelay);

 private:
  void OnEnable() override;
  void OnDisable() override;
  Routine Pulse();
};

// A wobble in real time, so it goes on under a paused game: angle 0 to `fromAngle` over
// `duration` / 4, to `toAngle` over `duration` / 2, back to 0 over `duration` / 4, rest for
// `delay` real seconds, endlessly. Starts when enabled if `startAutomaticly`, or by
// StartEffect(); PauseEffect() (also run when disabled) stops it and levels the rotation.
class UIShaker : public Component {
 public:
  float duration = 0;
  float delay = 0;
  float fromAngle = 0;  // degrees
  float toAngle = 0;    // degrees
  bool startAutomaticly = false;
  WaitAwaiter delayWait;  // a real-time wait of `delay`, built when enabled
  RoutineHandle effectCorotine;

  // Restarts the wobble from 0 (a running one is stopped first).
  void StartEffect();
  void PauseEffect();

 private:
  void OnEnable() override;
  void OnDisable() override;
  Routine Shake();
};

// A spin-in, once per enable, set before adding: each frame `image` turns further about
// its own z by frame time x (duration - clock) x 500 degrees, a spin that slows to a stop
// (about 562 degrees in all with the default duration), while its scale grows with t. No
// final value is forced: it stops just short of scale 1. PauseEffect() (also run when
// disabled) stops it where it stands.
class UIRotateScale : public Component {
 public:
  float duration = 1.5f;
  Ref<Image> image;
  RoutineHandle effectCorotine;

  // Starts a spin-in (a running one is stopped first).
  void StartEffect();
  void PauseEffect();

 private:
  void OnEnable() override;
  void OnDisable() override;
  Routine RotateScale();
};

// A flip-book that fades out, set before adding: each frame `image` shows
// sprites[currentNumber], the number moves on round the sprites, and the alpha falls with t;
// after `duration` the object deactivates itself. `currentNumber` is kept, so the next run
// carries on the cycle where this one stopped. Runs when enabled and on StartEffect().
class UITextureAnimate : public Component {
 public:
  std::vector<SpriteRef> sprites;
  float duration = 1.5f;
  Ref<Image> image;
  int currentNumber = 0;

  void StartEffect();
  void PauseEffect() {}  // the flip-book is short; it always plays to the end

 private:
  void OnEnable() override;
  Routine Animate();
};

// A breathing element: from the scale S it has when the loop starts to `toSize` over
// `duration`, back to S over `duration`, rest for `delay`, endlessly. Runs when enabled.
class UIExpand : public Component {
 public:
  float duration = 0;
  float delay = 0;
  Vector3 toSize{0.0f};
  WaitAwaiter delayWait;  // a wait of `delay`, built when enabled

 private:
  void OnEnable() override;
  Routine Expand();
};

// The bounce every pressable button gets: registered as a click listener of the Button on
// its object when created. On a click it scales up by `target` and back, each half of
// `durationTime`, and only then plays "pop" and runs `onClick`, the button's real actions
// (0.3 s after the tap with the defaults). With `blockUI` the event system is off during
// the bounce, so no second button reacts before the first has acted.
// The bounce is a pair of tweens rather than a timed sequence: it must finish, and turn
// the event system back on, even if the button's panel is deactivated under it. A button
// destroyed mid-bounce takes its tweens with it, so it turns the event system back on as
// it goes, and its actions do not run.
class ButtonClickTween : public Component {
 public:
  float target = 1.1f;
  float durationTime = 0.3f;
  bool blockUI = true;
  std::vector<std::function<void()>> onClick;

 private:
  void Awake() override;
  void OnDestroy() override;
  void OnClicked();
  // Turns back on the event system that this bounce switched off, if it did.
  void Unblock();
  Ref<EventSystem> blocked;
};

// Slides its rectangle up into place when enabled: anchored y jumps to `upRange`.x, then
// tweens to `upRange`.y over 0.3 s with the default ease; x is kept.
class AnimateAnchorPosition : public Component {
 public:
  Vector2 upRange{0.0f};

 private:
  void OnEnable() override;
};

// The marker under the fortune wheel's slider: its anchored x follows the slider's value
// (clamped to 0..1) across `moveRange`; y is kept.
class FortuneWheelSliderImage : public Component {
 public:
  Vector2 moveRange{-175, 175};
  Ref<RectTransform> rectTransform;

  // Bound to the slider's value event.
  void OnWheelSliderValueChanged(float value);
};

// A scene sprite that blinks `flashesCount` times (white to half transparent and back,
// 0.4 s each way) and then fades to (0, 0, 0, 0) over 0.5 s. The object stays active, so
// the caller decides when it goes. Runs when enabled.
class SpriteFlashDisappear : public Component {
 public:
  Ref<SpriteRenderer> spriteRenderer;
  int flashesCount = 4;

 private:
  void OnEnable() override;
  Routine FlashAndDisappear();
};

// A screen flash on hits and gold: DamageEffect() flashes from `colorTranspaarent` to
// `myColor` and back over `duration` each way, GoldEffect() the same with the second pair.
// Both phases run set before adding on the one clock `currentTime`; each call resets it,
// so a second flash while one runs restarts the clock and both then advance it (each frame
// by twice the frame time) until they end.
class DamageImageEffect : public Component {
 public:
  float duration = 0.2f;
  Ref<Image> myimage;  // when empty, the one on this object, taken before the first frame
  Color myColor;
  Color colorTranspaarent;
  Color myColor2;
  Color colorTranspaarent2;
  float currentTime = 0;

  void DamageEffect();
  void GoldEffect();

 private:
  void Start() override;
  Routine Flash(Color first, Color second);
};

}  // namespace lb
