#pragma once
// The tween engine: values animated over time towards a goal, advanced by the engine once
// per frame after the routines. Every tween belongs to a target object and dies with it,
// so a tween never writes to a destroyed transform.
//
//   DOMove(engine, transform, goal, 0.5f).SetEase(Ease::inOutSine).OnComplete([] { ... });
//
// Start values are read when the tween starts (after its delay), as callers expect when a
// tween is queued behind another one. The default ease is outQuad. A finished tween is
// removed (auto-kill) unless SetAutoKill(false) keeps it for a later Restart.
//
// Starting a tween takes nothing from the heap once a few have run: a finished tween that no
// handle holds any more is kept for the next one, and its functions keep their callables
// inside (a hint that starts a glide every frame would otherwise allocate every frame).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/inline_function.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace lb {

class Engine;
class Transform;

enum class Ease {
  linear,
  inQuad, outQuad, inOutQuad,
  inCubic, outCubic, inOutCubic,
  inSine, outSine, inOutSine,
  inBack, outBack, inOutBack,
  outBounce,
  outElastic,
};

// Eased fraction for t in 0..1 (back and elastic eases overshoot).
float EaseValue(Ease ease, float t);

enum class PathType { linear, catmullRom };

struct TweenState;

// What a tween calls: room for a reference to its target, a start and a goal, or for a
// std::function; anything bigger still works, from the heap.
using TweenApply = InlineFunction<void(float), 96>;      // applies an eased fraction
using TweenSetup = InlineFunction<TweenApply(), 128>;    // reads the start, returns the apply
using TweenCallback = InlineFunction<void(), 64>;        // on completion
using TweenStep = InlineFunction<void(float), 64>;       // a free value's per-frame step

// A handle to a running tween; copies refer to the same tween. Empty handles ignore calls.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenState> state) : state(std::move(state)) {}

  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease);
  Tween& SetAutoKill(bool value);
  // Advance with unscaled (real) time instead of game time.
  Tween& SetUpdate(bool unscaledTime);
  Tween& SetId(std::string id);
  Tween& OnComplete(TweenCallback callback);
  // Loops: -1 forever; each loop restarts from the start value.
  Tween& SetLoops(int count);

  // Kills the tween where it stands; with complete, jumps to the end first (and calls
  // OnComplete).
  void Kill(bool complete = false);
  // Runs a kept tween (SetAutoKill(false)) again from its delay, reading its start value
  // anew; a killed tween stays dead.
  void Restart();
  bool IsActive() const;
  bool IsComplete() const;
  float Elapsed() const;
  explicit operator bool() const { return static_cast<bool>(state); }

 private:
  std::shared_ptr<TweenState> state;
};

class Tweens {
 public:
  // setup runs when the tween starts and returns the function that applies an eased
  // fraction (0 at the start value, 1 at the goal).
  using Setup = TweenSetup;

  Tweens();

  // A tween of anything owned by target; it dies when target is destroyed.
  Tween To(const Object& target, float duration, Setup setup);
  // A free value from..to handed to onStep every frame.
  Tween Value(const Object& owner, float from, float to, float duration, TweenStep onStep);

  // Kills every tween of the target (or with that id).
  int Kill(const Object& target, bool complete = false);
  int KillById(const std::string& id, bool complete = false);
  int PlayingCount() const;

  // Called by the engine once per frame.
  void Update(float deltaTime, float unscaledDeltaTime);

 private:
  void Advance(TweenState& tween, float frameDelta);
  std::shared_ptr<TweenState> NewState();
  std::vector<std::shared_ptr<TweenState>> active;
  std::vector<std::shared_ptr<TweenState>> spare;  // ended tweens no handle holds, for reuse
  std::vector<std::shared_ptr<TweenState>> adding;
  bool updating = false;
  // Tweens made ready with the engine: a panel that starts a score of them at once mid-level
  // (every coin of a burst scales and flies) takes them from here, not from the heap.
  static constexpr size_t kSeededStates = 48;
};

// Transform tweens (world unless the name says local).
Tween DOMove(Engine& engine, Transform& target, const Vector3& goal, float duration);
Tween DOLocalMove(Engine& engine, Transform& target, const Vector3& goal, float duration);
Tween DOMoveX(Engine& engine, Transform& target, float goal, float duration);
Tween DOMoveY(Engine& engine, Transform& target, float goal, float duration);
Tween DOMoveZ(Engine& engine, Transform& target, float goal, float duration);
Tween DOLocalMoveX(Engine& engine, Transform& target, float goal, float duration);
Tween DOLocalMoveY(Engine& engine, Transform& target, float goal, float duration);
Tween DOLocalMoveZ(Engine& engine, Transform& target, float goal, float duration);
Tween DORotateQuaternion(Engine& engine, Transform& target, const Quaternion& goal, float duration);
Tween DORotate(Engine& engine, Transform& target, const Vector3& goalEulerDegrees, float duration);
Tween DOLocalRotate(Engine& engine, Transform& target, const Vector3& goalEulerDegrees, float duration);
Tween DOScale(Engine& engine, Transform& target, const Vector3& goal, float duration);
Tween DOScale(Engine& engine, Transform& target, float goal, float duration);
// Arcs of height jumpPower from the start to the goal, numJumps of them, ending on the goal.
Tween DOJump(Engine& engine, Transform& target, const Vector3& goal, float jumpPower, int numJumps, float duration);
// Through the waypoints in world space at an even speed, starting where the target stands.
Tween DOPath(Engine& engine, Transform& target, std::vector<Vector3> waypoints, float duration,
             PathType type = PathType::linear);
Tween DOLocalPath(Engine& engine, Transform& target, std::vector<Vector3> waypoints, float duration,
                  PathType type = PathType::linear);

// The point at fraction t (0..1 of the length) along a path through points.
Vector3 PathPoint(const std::vector<Vector3>& points, float t, PathType type);

}  // namespace lb
