/*
 * Runs tweens: each one is a shared state that waits in a list and is advanced by Update until it
 * ends or its target dies. To stores a setup function; once the delay is over, Advance calls it to
 * read the start value and get the apply function, which then receives the eased fraction frame by
 * frame. Handles and lists share the state, so a killed tween is marked first and swept out by
 * Update later, perhaps to be reused. Tweens created during Update wait in a second list until it
 * ends. The DO functions supply setups for transforms.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine.h"
#include "platform/transform.h"

namespace lb {

namespace {
// Frame times are floats: sixty frames of 1/60 s add up to a hair under one second in float
// and a hair over it in double. Clocks are summed in double and compared with this slack so
// that a one-second tween at 60 frames per second ends in exactly the sixtieth frame.
constexpr double kClockSlack = 1e-6;
// Ended tweens kept for reuse, at most: more than any scene runs at once.
constexpr size_t kSpareTweens = 256;
}  // namespace

// Shared by the handles and the engine's lists. The flags tell its stage: complete without killed
// is a kept tween that stays listed for a Restart, while killed is final.
struct TweenState {
  // The target's shared life record, readable after the object itself is gone. Tweens::Kill also
  // compares it to find the tweens of an object.
  std::shared_ptr<Liveness> target;
  float duration = 0;
  float delay = 0;
  double elapsed = 0;  // within the current loop
  double delayElapsed = 0;
  Ease ease = Ease::outQuad;
  bool autoKill = true;
  bool unscaled = false;
  // Negative runs forever; SetLoops turns 0 into 1.
  int loops = 1;
  int loopsDone = 0;
  std::string id;
  TweenSetup setup;
  TweenApply apply;
  TweenCallback onComplete;
  // Set once setup has filled apply; until then apply must not be called.
  bool started = false;
  bool complete = false;
  bool killed = false;
};

// The first test is written as a negation so that a NaN also gives 0. Past both guards t lies
// strictly between 0 and 1.
float EaseValue(Ease ease, float t) {
  using std::numbers::pi_v;
  // Exact ends, whatever rounding the curves below would give: a finished tween sits on
  // its goal.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  constexpr float kBack = 1.70158f;
  switch (ease) {
    case Ease::linear: return t;
    case Ease::inQuad: return t * t;
    case Ease::outQuad: return t * (2 - t);
    case Ease::inOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::inCubic: return t * t * t;
    case Ease::outCubic: {
      const float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::inOutCubic: return t < 0.5f ? 4 * t * t * t : 1 + 4 * (t - 1) * (t - 1) * (t - 1);
    case Ease::inSine: return 1 - std::cos(t * pi_v<float> / 2);
    case Ease::outSine: return std::sin(t * pi_v<float> / 2);
    case Ease::inOutSine: return -(std::cos(pi_v<float> * t) - 1) / 2;
    // Dips below 0 before rising: t = 0.25 gives about -0.064. The mirrored outBack passes the
    // goal instead, about 1.064 at t = 0.75.
    case Ease::inBack: return t * t * ((kBack + 1) * t - kBack);
    case Ease::outBack: {
      const float u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
    case Ease::inOutBack: {
      constexpr float s = kBack * 1.525f;
      const float u = 2 * t;
      if (u < 1) return 0.5f * (u * u * ((s + 1) * u - s));
      const float v = u - 2;
      return 0.5f * (v * v * ((s + 1) * v + s) + 2);
    }
    // Four parabolas that meet at 1, where the value touches the goal. The first rises from 0; the
    // dips of the others bottom out at 0.75, 0.9375 and 0.984375, each shallower than the last.
    case Ease::outBounce: {
      constexpr float n = 7.5625f, d = 2.75f;
      if (t < 1 / d) return n * t * t;
      if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
      }
      if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
      }
      t -= 2.625f / d;
      return n * t * t + 0.984375f;
    }
    case Ease::outElastic: {
      if (t == 0 || t == 1) return t;
      // A sine with a period of 0.3 in t, fading by powers of two around the goal. At t = 0.15 the
      // sine is 1 and the fade 2^-1.5, so the value peaks near 1.354.
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * pi_v<float> / 3)) + 1;
    }
  }
  return t;
}

Tween& Tween::SetDelay(float seconds) {
  if (state) state->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetEase(Ease ease) {
  if (state) state->ease = ease;
  return *this;
}
Tween& Tween::SetAutoKill(bool value) {
  if (state) state->autoKill = value;
  return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
  if (state) state->unscaled = unscaledTime;
  return *this;
}
Tween& Tween::SetId(std::string id) {
  if (state) state->id = std::move(id);
  return *this;
}
Tween& Tween::OnComplete(TweenCallback callback) {
  if (state) state->onComplete = std::move(callback);
  return *this;
}
Tween& Tween::SetLoops(int count) {
  if (state) state->loops = count == 0 ? 1 : count;
  return *this;
}

// With complete, the remaining delay and loops are skipped. A tween still waiting has no apply
// yet, so setup runs first. One that is already complete is neither applied nor reported again,
// and a dead target gets no call at all.
void Tween::Kill(bool complete) {
  if (!state || state->killed) return;
  if (complete && !state->complete && state->target && state->target->alive) {
    if (!state->started) {
      state->apply = state->setup();
      state->started = true;
    }
    state->apply(EaseValue(state->ease, 1));
    state->complete = true;
    if (state->onComplete) state->onComplete();
  }
  // The state stays in its list until Update sweeps it, so a callback can kill tweens without
  // disturbing the loop that called it.
  state->killed = true;
}

void Tween::Restart() {
  // A killed tween (auto-killed when it finished, or killed by hand) has left the engine's
  // list; only a kept one can run again.
  if (!state || state->killed || !state->target->alive) return;
  state->complete = false;
  // Makes Advance call setup again, which replaces apply with one built on the current start
  // value.
  state->started = false;
  state->elapsed = 0;
  state->delayElapsed = 0;
  state->loopsDone = 0;
}

// Also true while the delay is still running.
bool Tween::IsActive() const { return state && !state->killed && !state->complete && state->target->alive; }
// Stays true after an auto-kill: the handle's own reference keeps the state from being reused.
bool Tween::IsComplete() const { return state && state->complete; }
float Tween::Elapsed() const { return state ? static_cast<float>(state->elapsed) : 0; }

Tweens::Tweens() {
  active.reserve(kSeededStates);
  adding.reserve(kSeededStates);
  spare.reserve(kSpareTweens);
  for (size_t i = 0; i < kSeededStates; ++i) spare.push_back(std::make_shared<TweenState>());
}

// Spare states are either new or were reset before they were stored, so they need no clearing
// here.
std::shared_ptr<TweenState> Tweens::NewState() {
  if (spare.empty()) return std::make_shared<TweenState>();
  std::shared_ptr<TweenState> state = std::move(spare.back());
  spare.pop_back();
  return state;
}

// Setup is not run yet, so the caller can still chain a delay, ease or loops. While Update runs,
// the new tween goes to the waiting list, because growing the active one could move the array
// under the sweep; it first advances in the next Update. A negative duration becomes 0, which ends
// at the first advance.
Tween Tweens::To(const Object& target, float duration, Setup setup) {
  std::shared_ptr<TweenState> state = NewState();
  state->target = target.Life();
  state->duration = std::max(0.0f, duration);
  state->setup = std::move(setup);
  (updating ? adding : active).push_back(state);
  return Tween(state);
}

Tween Tweens::Value(const Object& owner, float from, float to, float duration, TweenStep onStep) {
  return To(owner, duration, [from, to, onStep = std::move(onStep)] {
    // The goal is handed over as given because the formula can round: from 100000000 to 1, the
    // float difference becomes -100000000 and the sum 0. The step is copied, not moved, so setup
    // can run again after a Restart.
    return [from, to, onStep](float e) { onStep(e == 1.0f ? to : from + (to - from) * e); };
  });
}

// Searches the waiting list too, since a tween may have been added earlier in the same Update. The
// count includes kept tweens that had already finished.
int Tweens::Kill(const Object& target, bool complete) {
  int count = 0;
  for (auto* list : {&active, &adding})
    for (auto& t : *list)
      if (!t->killed && t->target == target.Life()) {
        Tween(t).Kill(complete);
        ++count;
      }
  return count;
}

int Tweens::KillById(const std::string& id, bool complete) {
  int count = 0;
  for (auto* list : {&active, &adding})
    for (auto& t : *list)
      if (!t->killed && t->id == id) {
        Tween(t).Kill(complete);
        ++count;
      }
  return count;
}

// Counts tweens still in their delay, but not finished ones kept for a Restart.
int Tweens::PlayingCount() const {
  int count = 0;
  for (auto* list : {&active, &adding})
    for (auto& t : *list)
      if (!t->killed && !t->complete && t->target->alive) ++count;
  return count;
}

void Tweens::Advance(TweenState& tween, float frameDelta) {
  double dt = frameDelta;
  // The delay is waited out once, not before each loop. The frame that ends it passes its surplus
  // on: with a delay of 0.5 and frames of 0.2, the third frame reaches 0.6 and the tween starts
  // with 0.1 already elapsed.
  if (tween.delayElapsed + kClockSlack < tween.delay) {
    tween.delayElapsed += dt;
    if (tween.delayElapsed + kClockSlack < tween.delay) return;
    // The slack can end the delay a hair early, which would make this difference negative.
    dt = std::max(0.0, tween.delayElapsed - tween.delay);
  }
  if (!tween.started) {
    tween.apply = tween.setup();
    tween.started = true;
  }
  tween.elapsed += dt;
  // One long frame can finish several loops. With a duration of 0.5, three loops and a frame of
  // 1.2, the end is applied twice, elapsed falls to 0.7 and then 0.2, and the frame finishes at t
  // = 0.4 of the third loop.
  while (true) {
    const bool atEnd = tween.duration <= 0 || tween.elapsed + kClockSlack >= tween.duration;
    const float t = atEnd ? 1.0f : static_cast<float>(tween.elapsed / tween.duration);
    tween.apply(EaseValue(tween.ease, t));
    if (!atEnd) return;
    ++tween.loopsDone;
    if (tween.loops > 0 && tween.loopsDone >= tween.loops) break;
    // Another loop: start over from the start value, carrying the overshoot.
    tween.elapsed = tween.duration > 0 ? std::max(0.0, tween.elapsed - tween.duration) : 0;
    // Without a duration no time is ever used up, so an endless tween would spin here forever; it
    // does one loop per frame instead.
    if (tween.duration <= 0) return;
  }
  // The flags are set before the callback so that OnComplete can Restart a kept tween; set
  // afterwards, they would undo the restart.
  tween.complete = true;
  if (tween.autoKill) tween.killed = true;
  if (tween.onComplete) tween.onComplete();
}

// Works in two passes: the first advances tweens, the second compacts the list. The active list
// does not grow in either, as To diverts new tweens while updating is set.
void Tweens::Update(float deltaTime, float unscaledDeltaTime) {
  updating = true;
  for (size_t i = 0; i < active.size(); ++i) {
    TweenState& tween = *active[i];
    if (tween.killed || tween.complete) continue;
    if (!tween.target->alive) {
      // A tween whose target died ends silently, without a last apply or OnComplete.
      tween.killed = true;
      continue;
    }
    Advance(tween, tween.unscaled ? unscaledDeltaTime : deltaTime);
  }
  // Clearing an ended tween lets go of what it held, which may start a tween: it waits in
  // the list of those added.
  size_t kept = 0;
  // Survivors slide down over the gaps in their old order: with A, B, C and B killed, C moves to
  // slot 1 and kept ends at 2. An ended state is reused only when this list holds the last
  // reference; otherwise a handle to the old tween would start controlling a new one.
  for (std::shared_ptr<TweenState>& t : active) {
    if (!t->killed && t->target->alive) {
      if (&active[kept] != &t) active[kept] = std::move(t);
      ++kept;
    } else if (t.use_count() == 1 && spare.size() < kSpareTweens) {
      // Nobody can see it any more: cleared (letting go of what its functions held, as
      // destroying it would) and kept for the next tween.
      *t = TweenState{};
      spare.push_back(std::move(t));
    }
  }
  // Must come before updating is cleared: dropping the tail may destroy states, and what they
  // release may start tweens too.
  active.resize(kept);
  updating = false;
  active.insert(active.end(), adding.begin(), adding.end());
  adding.clear();
}

namespace {

// Captures a start value when the tween starts and interpolates it towards the goal.
template <class Get, class Set, class V>
Tweens::Setup Lerping(Get get, Set set, V goal) {
  return [get, set, goal] {
    const V from = get();
    return [from, set, goal](float e) { set(e == 1.0f ? goal : from + (goal - from) * e); };
  };
}

// Moves one coordinate. The position is read afresh at each step and the other two are written
// back unchanged, so X, Y and Z tweens can run on one transform together. The reference needs no
// check inside, as Update and Kill test that the target is alive before they call in.
Tween Axis(Engine& engine, Transform& target, int axis, float goal, float duration, bool local) {
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, [ref, axis, goal, local] {
    const float from = local ? ref->localPosition()[axis] : ref->position()[axis];
    return [ref, axis, goal, local, from](float e) {
      Vector3 p = local ? ref->localPosition() : ref->position();
      p[axis] = e == 1.0f ? goal : from + (goal - from) * e;
      if (local)
        ref->SetLocalPosition(p);
      else
        ref->SetPosition(p);
    };
  });
}

// Entry i is the distance travelled from the first sample to sample i, so the list starts at 0 and
// never falls: points at x = 0, 3, 7 give 0, 3, 7.
std::vector<float> CumulativeLengths(const std::vector<Vector3>& samples) {
  std::vector<float> lengths(samples.size(), 0.0f);
  for (size_t i = 1; i < samples.size(); ++i) lengths[i] = lengths[i - 1] + glm::length(samples[i] - samples[i - 1]);
  return lengths;
}

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the bend.
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// A curved path is flattened into short straight pieces so that its speed stays even.
std::vector<Vector3> Flatten(const std::vector<Vector3>& points, PathType type) {
  if (type == PathType::linear || points.size() < 3) return points;
  constexpr int kPiecesPerSegment = 16;
  std::vector<Vector3> out;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    // The first and last segments lack an outer neighbour, so the end point stands in for it.
    const Vector3& p0 = points[i == 0 ? 0 : i - 1];
    const Vector3& p3 = points[std::min(i + 2, points.size() - 1)];
    // Each segment leaves out its end, which the next one adds as its own start; the last point is
    // added after the loop. Four points give 3 * 16 + 1 = 49 samples.
    for (int k = 0; k < kPiecesPerSegment; ++k)
      out.push_back(CatmullRom(p0, points[i], points[i + 1], p3, static_cast<float>(k) / kPiecesPerSegment));
  }
  out.push_back(points.back());
  return out;
}

// Finds the point by distance, not by index. With lengths 0, 3, 7 and t = 0.5 the distance is 3.5;
// the first greater length is 7, so the point lies 0.5 / 4 = 0.125 along the second piece. As t is
// clamped, eases that overshoot stop at the ends of the path.
Vector3 AlongPolyline(const std::vector<Vector3>& line, const std::vector<float>& lengths, float t) {
  if (line.empty()) return Vector3(0.0f);
  if (line.size() == 1 || lengths.back() <= 0) return line.back();
  const float distance = std::clamp(t, 0.0f, 1.0f) * lengths.back();
  const auto it = std::upper_bound(lengths.begin(), lengths.end(), distance);
  if (it == lengths.end()) return line.back();
  // At least 1, because the first length is 0 and the distance is never below it; i - 1 is
  // therefore valid.
  const size_t i = static_cast<size_t>(it - lengths.begin());
  const float span = lengths[i] - lengths[i - 1];
  const float f = span > 0 ? (distance - lengths[i - 1]) / span : 1.0f;
  return line[i - 1] + (line[i] - line[i - 1]) * f;
}

// The path is built once, when the tween starts, with the target's current position as its first
// point. Without waypoints that is the only point, and the target stays put.
Tween PathTween(Engine& engine, Transform& target, std::vector<Vector3> waypoints, float duration, PathType type,
                bool local) {
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, [ref, waypoints = std::move(waypoints), type, local] {
    std::vector<Vector3> points;
    points.push_back(local ? ref->localPosition() : ref->position());
    points.insert(points.end(), waypoints.begin(), waypoints.end());
    // Shared, so copying the apply function copies pointers and not the samples.
    auto line = std::make_shared<const std::vector<Vector3>>(Flatten(points, type));
    auto lengths = std::make_shared<const std::vector<float>>(CumulativeLengths(*line));
    return [ref, line, lengths, local](float e) {
      const Vector3 p = AlongPolyline(*line, *lengths, e);
      if (local)
        ref->SetLocalPosition(p);
      else
        ref->SetPosition(p);
    };
  });
}

}  // namespace

// Uses the points as given and measures the path again at each call, so its cost grows with their
// number. No points give the zero vector.
Vector3 PathPoint(const std::vector<Vector3>& points, float t, PathType type) {
  const std::vector<Vector3> line = Flatten(points, type);
  return AlongPolyline(line, CumulativeLengths(line), t);
}

Tween DOMove(Engine& engine, Transform& target, const Vector3& goal, float duration) {
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, Lerping([ref] { return ref->position(); },
                                                     [ref](const Vector3& v) { ref->SetPosition(v); }, goal));
}

Tween DOLocalMove(Engine& engine, Transform& target, const Vector3& goal, float duration) {
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, Lerping([ref] { return ref->localPosition(); },
                                                     [ref](const Vector3& v) { ref->SetLocalPosition(v); }, goal));
}

Tween DOMoveX(Engine& e, Transform& t, float goal, float d) { return Axis(e, t, 0, goal, d, false); }
Tween DOMoveY(Engine& e, Transform& t, float goal, float d) { return Axis(e, t, 1, goal, d, false); }
Tween DOMoveZ(Engine& e, Transform& t, float goal, float d) { return Axis(e, t, 2, goal, d, false); }
Tween DOLocalMoveX(Engine& e, Transform& t, float goal, float d) { return Axis(e, t, 0, goal, d, true); }
Tween DOLocalMoveY(Engine& e, Transform& t, float goal, float d) { return Axis(e, t, 1, goal, d, true); }
Tween DOLocalMoveZ(Engine& e, Transform& t, float goal, float d) { return Axis(e, t, 2, goal, d, true); }

Tween DORotateQuaternion(Engine& engine, Transform& target, const Quaternion& goal, float duration) {
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, [ref, goal] {
    const Quaternion from = ref->rotation();
    // slerp takes the shorter arc, so a goal more than half a turn away is reached the other way
    // round; DORotate is the one for long turns.
    return [ref, from, goal](float e) { ref->SetRotation(e == 1.0f ? goal : glm::slerp(from, goal, e)); };
  });
}

Tween DORotate(Engine& engine, Transform& target, const Vector3& goalEulerDegrees, float duration) {
  // Euler goals interpolate the angles themselves, so a goal of 345 degrees turns the long
  // way round as asked instead of 15 degrees backwards.
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, Lerping([ref] { return ref->eulerAngles(); },
                                                     [ref](const Vector3& v) { ref->SetEulerAngles(v); },
                                                     goalEulerDegrees));
}

Tween DOLocalRotate(Engine& engine, Transform& target, const Vector3& goalEulerDegrees, float duration) {
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, Lerping([ref] { return ref->localEulerAngles(); },
                                                     [ref](const Vector3& v) { ref->SetLocalEulerAngles(v); },
                                                     goalEulerDegrees));
}

Tween DOScale(Engine& engine, Transform& target, const Vector3& goal, float duration) {
  Ref<Transform> ref(target);
  return engine.tweens().To(target, duration, Lerping([ref] { return ref->localScale(); },
                                                     [ref](const Vector3& v) { ref->SetLocalScale(v); }, goal));
}

Tween DOScale(Engine& engine, Transform& target, float goal, float duration) {
  return DOScale(engine, target, Vector3(goal), duration);
}

// The base moves straight to the goal while the hops are added on Y. Linear ease gives the hops
// equal time; a caller can still replace it with SetEase on the returned handle.
Tween DOJump(Engine& engine, Transform& target, const Vector3& goal, float jumpPower, int numJumps, float duration) {
  Ref<Transform> ref(target);
  const int jumps = std::max(1, numJumps);
  return engine.tweens().To(target, duration, [ref, goal, jumpPower, jumps] {
    const Vector3 from = ref->position();
    return [ref, from, goal, jumpPower, jumps](float e) {
      // The whole part of phase counts finished hops, the fraction is the place within the current
      // one. With two jumps, e = 0.25 gives a fraction of 0.5 and the full jumpPower as height; e
      // = 0.5 gives 0, a landing halfway.
      const float phase = e * static_cast<float>(jumps);
      const float local = phase - std::floor(phase);
      if (e >= 1) {
        ref->SetPosition(goal);
        return;
      }
      const float height = 4 * jumpPower * local * (1 - local);
      ref->SetPosition(from + (goal - from) * e + Vector3(0, height, 0));
    };
  }).SetEase(Ease::linear);
}

Tween DOPath(Engine& engine, Transform& target, std::vector<Vector3> waypoints, float duration, PathType type) {
  return PathTween(engine, target, std::move(waypoints), duration, type, false);
}

Tween DOLocalPath(Engine& engine, Transform& target, std::vector<Vector3> waypoints, float duration,
                  PathType type) {
  return PathTween(engine, target, std::move(waypoints), duration, type, true);
}

}  // namespace lb
