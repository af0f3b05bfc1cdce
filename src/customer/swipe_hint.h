#pragma once
// The tutorial hand. On the first levels each crafting step shows a hand that performs the
// gesture the step expects; the steps drive it through SwipeHintImage::instance and decide
// when it shows and hides (only while their hint flag is on). This file owns the motion
// only. Two small companions live here too: HintAnimateCanvas pulses a canvas group a few
// times and fades it out, SecondHintImage is a second hand that swipes along the bottom of
// the screen by itself when it is shown.
//
// Every animation here is a timed sequence that advances by the frame's game time: a phase
// of duration D and limit L runs a clock from 0, adds the frame time each frame, sets the
// value from t = clamp(clock / D, 0, 1) and waits a frame, and ends at the first check
// that finds the clock at or past L (the value holds its end when L > D).
//
// What the scene provides for the hand: an object with a RectTransform (all hand positions
// are set on it), a CanvasGroup and this component, under a canvas, and kept active; the
// hand picture as an Image on a child object (that child is what shows and hides; were it
// the hand's own object, hiding would stop the hand's sequence); optionally a caption
// holder with a Text, a camera, and a HintAnimateCanvas on the hand's object.

#include <array>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace lb {

class Camera;
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;

// Pulses a canvas group's opacity flashsCount times (1 down to 0.6 and back, flashTime
// each way), then fades it out over 0.6 s and puts the object's first child back at local
// scale 1 and anchored position (25, -50). Nothing in the game code starts it: it starts
// itself when enabled with startAutamticly, or from an editor-bound event. Starting it
// while it runs lets the two pulses write the opacity in turn.
class HintAnimateCanvas : public Component {
 public:
  Ref<CanvasGroup> canvasGroup;
  int flashsCount = 4;
  float flashTime = 0.4f;  // seconds, one way
  bool startAutamticly = false;

  void StartAnimation();

 private:
  void OnEnable() override;
  Routine AnimateCanvasUI();
  // Opacity from..to over duration; unlike the hand's phases the value is set before the
  // clock advances and the phase runs while the clock is at most the duration.
  Routine Ramp(float from, float to, float duration);
};

class SwipeHintImage : public Component {
 public:
  // The registered hand. A second hand created while this one lives stays unregistered
  // (and says "hint error" in the debug log) instead of destroying itself.
  static inline Ref<SwipeHintImage> instance;

  Vector2 moveYRange{-200.0f, 200.0f};  // lower and upper anchored y of the vertical swipes
  Vector2 moveXRange{-125.0f, 125.0f};  // left and right anchored x of the horizontal swipes
  // The hand picture: its colour and local scale animate; its object shows and hides.
  Ref<Image> targetImgRect;
  // Turns world positions into screen points; the scene's main camera when left empty.
  Ref<Camera> mainCamera;
  Ref<Text> hintText;
  Ref<GameObject> hintHolder;  // the caption's holder; may be empty
  RoutineHandle rotine;        // the running hand sequence, empty when none was started
  Ref<CanvasGroup> canvasGroup;              // on the hand's object, fetched when created
  Ref<HintAnimateCanvas> hintAnimateCanvas;  // on the hand's object if any; the hand never uses it
  Color clearcolor{1, 1, 1, 0};     // the hand fully transparent
  Color whiteColor{1, 1, 1, 0.75f};  // the hand at its visible opacity
  // Set by the looping operations, cleared by EndMovment; the loops run while it is set.
  bool moveBetween = false;
  Ref<RectTransform> myrect;  // this object's rectangle, fetched when created

  // One-way swipes that repeat for ever: fade in and grow, slide, fade out and swell.
  void SwipeUp(float xpos);
  void SwipeUpFromTo(float from, float to);
  void SwipeDown(float xpos);
  void SwipeRight(float yPos);
  void SwipeLeft(float yPos);
  // Back and forth at anchored height yPos, right to left first, while moveBetween holds.
  void SwipeLeftRight(float yPos);
  // A gliding zig-zag that starts at points[0] and then cycles points[1..last]. Needs at
  // least two points; with fewer it writes an error line and starts nothing.
  void SwipeBetweenPoints(std::vector<Vector2> points, float timeToMove);
  // A drag between two world positions, turned into screen points once, now.
  void SwipeFromTo(const Vector3& posTarget1, const Vector3& posTarget2);
  // As SwipeFromTo, but the screen points are taken afresh each cycle so the hand follows
  // the two objects.
  void SwipeFromToTransform(Transform& trans1, Transform& trans2);
  // The normal end of a loop: clears moveBetween, stops the sequence and the zig-zag's
  // glides and hides the hand at once (so the loops' own end phases do not run). The
  // caption stays as it is.
  void EndMovment();
  // Stops the sequence and the glides and hides the hand and the caption; moveBetween
  // stays as it is.
  void StopHand();
  // Centre, visible colour, scale 1; the sequence is left alone.
  void ResetHand();
  // Flashes at the centre: 20 times (about 23 s) or countValue times.
  void FlashHand();
  void FlashHand(int countValue);
  void FlashHandInSamePos(int countValue);
  // The ChangeHandPos family shows the hand and places it; only the overloads that start a
  // flash (or take a rectangle) stop the running sequence, the others let it go on and
  // move the hand again the next time it sets a position.
  void ChangeHandPos(const Vector3& posTarget);  // a world position, through mainCamera
  void ChangeHandPosUI(const Vector3& pos);      // a screen position
  void ChangeHandPosAnchorUI(const Vector2& anchorPos);
  void ChangeHandPos(RectTransform& posTarget);
  void ChangeHandPos(const Vector3& posTarget, int flashCounts);
  void SetHandText(const std::string& value);
  void DisableHintText();

 private:
  void Awake() override;
  void Start() override;

  // The hand's sequences, one at a time in rotine.
  Routine MoveImage(Vector2 start, Vector2 end);
  Routine MoveImageLoop(Vector2 start, Vector2 end);
  Routine MoveImagePoints(std::vector<Vector2> points, float timeToMove);
  Routine MoveImageGlopalPosition(Vector3 start, Vector3 end);
  Routine MoveImageTransform(Ref<Transform> trans1, Ref<Transform> trans2);
  Routine FlashHandAnim(int count);

  // The looks the sequences share, for a phase fraction t.
  void FadeInAndGrow(float t);
  void FadeOutAndSwell(float t);
  void SetHandColor(const Color& color);
  void SetHandScale(float scale);

  void StopSequence();
  // Ends the glides the zig-zag started, where they stand.
  void StopGliding();
  void Begin(Routine sequence);
  void ShowHand();
  void HideHand();
  // Places the hand's pivot on a screen point (pixels, origin bottom left); z is unused.
  void SetHandScreenPosition(const Vector3& screen);
  Vector3 ScreenPointOf(const Vector3& world);
};

// Says what the current crafting step wants while hints are on (the first levels): each
// time the step changes it hands the step's line to the hand's SetHandText, or hides the
// caption for a step without one (the photo choice, the finale). The scene puts it on the
// in-level HUD, so it says nothing before the level starts or once the win panel is up.
class StepInstructionCaption : public Component {
 public:
  static constexpr int kSteps = 6;  // the frame, resin, colouring, decoration, glitter and curing steps
  std::array<std::string, kSteps> instructions;  // by step number, from the hints asset

 private:
  void OnEnable() override;
  void Update() override;
  int shownStep = -1;  // the step whose line the caption holds, -1 for none yet
};

// A second hand that, each time it is shown, fades in at anchored (-175, -500), swipes to
// (175, -500) and back while fewer than three passes were made since it was created, then
// fades out and hides its own object. counts is never reset, so only the first showing
// swipes (three passes, about 6.6 s); later ones only fade in and out.
// The scene provides a RectTransform on its object and the picture as an Image (on a
// child, or on the same object).
class SecondHintImage : public Component {
 public:
  Ref<Image> targetImgRect;
  int counts = 0;  // left-right passes made so far

 private:
  void OnEnable() override;
  Routine Show();
};

}  // namespace lb
