#pragma once
// The glitter step: the player picks a glitter kind from the glitter bar, which shows the
// glitter can; while the finger is down the can follows it, tilts with where it is,
// shakes, and sheds flakes that fall under physics and stick where they land on the
// pendant's draw area. Glitter is optional: the next button comes half a second after the
// step starts whatever the player does, and the rating only asks whether the can was
// shaken at all (glitterUsed).
//
// Flakes are shed one at a time, at most one a frame, from spares the can builds when a
// kind is chosen (a press), so shaking builds nothing while the finger is down until the
// spares run out; those that land leave the simulation and stay on the pendant for the rest
// of the level, those caught under the bench go back to the spares.

#include <vector>

#include "core/level_manager.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace lb {

class Transform;

// One glitter kind: the flake templates it sheds, drawn at random per flake. Every kind
// holds at least one template (an empty kind sheds nothing).
struct GlitterVarientPrefabs {
  std::vector<PrefabRef> varientArray;
};

// On each flake template, which also carries a Rigidbody and a box collider so it falls.
// When the flake touches another physics body (or trigger): on an object tagged
// "drawArea" it leaves the simulation and lies in that object's local y = 0 plane as its
// child; on one tagged "end" it is destroyed; on anything else it falls on.
class GlitterCanHolder;

class GlitterPrefabs : public Component, public CollisionListener {
 public:
  // Set on a flake the can shed: where it goes back to instead of being destroyed.
  Ref<GlitterCanHolder> spareOf;
  static constexpr const char* kDrawAreaTag = "drawArea";
  static constexpr const char* kEndTag = "end";

  void OnCollisionEnter(GameObject& other) override { Touched(other); }
  void OnTriggerEnter(GameObject& other) override { Touched(other); }

 private:
  friend class GlitterCanHolder;
  void Touched(GameObject& other);
  bool landed = false;  // on a draw area: later contacts of the same step change nothing
};

// The glitter can. While startThrowing is set it shakes its cupHolder up and down and
// sheds a flake of the current kind about every spawnTime seconds, somewhere inside
// boxCollider's world box, as a child of the can's parent so flakes do not follow it.
class GlitterCanHolder : public Component {
 public:
  Ref<BoxCollider> boxCollider;            // flakes are born inside its world bounds
  std::vector<PrefabRef> glittersPrefabs;  // the current kind's flake templates
  float spawnTime = 0.1f;                  // seconds between flakes
  float currentSpawnTime = 0;              // seconds since the last flake
  Ref<Transform> cupHolder;                // the part that shakes
  float moveTime = 0.15f;                  // seconds of one half of a shake
  bool startThrowing = false;              // shaking and shedding are on
  float currentTime = 0;                   // position within the current half shake
  bool moveUp = false;                     // direction of the current half shake

  // The kind's templates, and spares of each built now (inactive, under the can's parent).
  void ChangeGlitterPrefabs(const std::vector<PrefabRef>& prefabs);
  // A flake caught under the bench: hidden and kept for the next one of its template.
  void TakeBack(GlitterPrefabs& flake);

  static constexpr int kSparesPerTemplate = 32;  // about ten seconds of shaking a kind
  int SpareCount() const { return static_cast<int>(spares.size()); }

 private:
  // Every frame; does something only while startThrowing is set: the shake's timing (a
  // vibration at each turn), the shaking part's local y on a smoothstep between -0.05 and
  // 0.05, and at most one new flake.
  void Update() override;
  void SpawnFlake();
  void BuildSpares(const PrefabRef& prefab);

  struct Spare {
    PrefabRef prefab;
    Ref<GameObject> flake;
  };
  std::vector<Spare> spares;  // oldest first
};

class GlitterCanMover_Manager : public Component {
 public:
  GameSteps gameStep = GameSteps::glitterPutting;
  bool isPlaying = false;  // touches are read only while set

  // Set by the scene.
  Ref<GlitterCanHolder> glitterCanHolder;
  std::vector<GlitterVarientPrefabs> glitterPrefabs;  // by the ids the glitter buttons send
  // The tilt mapping: the can's x angle runs from 150 at world z = z to 210 at z = w, its
  // z angle from -25 at world x = y to +25 at x = x, each clamped.
  Vector4 xyRanges{3.4f, 1.4f, 0.0f, 4.0f};
  Vector3 offset{0.0f};  // the can is drawn this far from the finger's world point
  Ref<AudioSource> glitterEnter;  // started when shaking begins

  Ref<Camera> mainCamera;   // taken before the first frame
  float castDistance = 0;   // depth in front of the camera at which the finger's point is taken
  Vector3 newPos{0.0f};     // the can's latest world position
  Ref<Transform> canHolder;  // the can's transform, taken at step start
  Vector3 canStartPos{0.0f};  // where the can stood when the step started
  Touch touch;              // the first touch as read this frame
  bool glitterUsed = false;     // the can was shaken at least once in this level
  bool isMousePressed = false;  // the current touch began off the UI
  bool showHint = false;        // the tutorial hand is showing for this step
  int glitterKind = 0;          // the glitter button id last asked for, in range or not

  // By the sequencer when the decoration step ends. castDistance is taken from the can's
  // position then: the distance from the camera to the point two units above the can.
  void StartLevelPlaying(bool hintActive);
  // By the sequencer for a glitter button's id: shows the can with that kind (the first
  // kind, and no burst, for an id out of range).
  void ChangeGlitterPrefabs(int id);
  // Room among the pendant's draw area's children for every spare flake, taken at the press.
  void MakeRoomOnThePendant();
  // By the sequencer when the player presses next here: hides the can and the hand, and
  // drops the wait for the next button if it is still pending.
  void StopLevelPlaying();
  bool IsGliterUsed() const { return glitterUsed; }

  // The start and end of a press off the UI, public for tests.
  void MousePressed();
  void MouseReleased();
  // The tilt the can takes at a world position, as Euler angles in degrees.
  Vector3 TiltAt(const Vector3& position) const;

 private:
  void Start() override;
  void Update() override;
  Routine WaitToActivateNextButton();
  void MoveCan();
  // The half-second wait for the next button; it belongs to this step and ends with it, or
  // a quick next would find the button offered again in the curing step.
  RoutineHandle nextButtonWait;
};

}  // namespace lb
