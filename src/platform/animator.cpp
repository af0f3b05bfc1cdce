/*
 * Plays an animator controller on the named parts below an object, in three stages. Preparing
 * turns the controller's names into indices and pointers; binding finds the parts and records
 * their rest placement; evaluation, run each frame, advances every layer and then writes each part
 * as rest placement plus the layers' combined offset. Preparing clears the bound flag, so the
 * first evaluation after a controller change binds again. Parameter setters only change a shared
 * table of flags, which the next evaluation reads when it looks for transitions.
 */
#include "platform/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/transform.h"

namespace lb {

namespace {

constexpr float kTwoPi = 6.283185307179586f;

// A bare name is searched for among all descendants, depth first, so a controller need not
// know whether an arm hangs from the root or from the body.
Transform* FindPart(const Transform& root, std::string_view name) {
  // A path is resolved from the animator's own object only. A bare name takes the first match in
  // depth-first order, so with duplicate names the earlier branch wins. A child waiting to be
  // destroyed is skipped along with everything below it.
  if (name.find('/') != std::string_view::npos) return root.Find(name);
  for (int i = 0; i < root.childCount(); ++i) {
    Transform* child = root.GetChild(i);
    if (child->gameObject().IsDestroyPending()) continue;
    if (child->gameObject().name() == name) return child;
    if (Transform* found = FindPart(*child, name)) return found;
  }
  return nullptr;
}

// At 0.25 cycles both shapes give 1; at 0.75 cycles sine gives -1 and bounce gives 1, so a bounce
// makes two hops per cycle.
float WaveShape(PoseWave::Shape shape, float cycles) {
  const float s = std::sin(kTwoPi * cycles);
  return shape == PoseWave::Shape::bounce ? std::fabs(s) : s;
}

}  // namespace

// The parts must go back to rest before Prepare, which clears the bindings that hold the rest
// placements.
void Animator::SetController(AnimatorControllerRef value) {
  if (bound) ReturnToRest();
  playing = std::move(value);
  Prepare();
}

// The tables built here point into the controller's own data instead of copying it. They stay
// valid because `playing` shares ownership of the controller and the tables are rebuilt whenever
// it is replaced. With no controller all of them stay empty.
void Animator::Prepare() {
  values.clear();
  runs.clear();
  bindings.clear();
  bound = false;
  if (!playing) return;
  const AnimatorController& controller = *playing;
  for (const AnimatorParameter& p : controller.parameters)
    values.push_back(p.type == AnimatorParameter::Type::boolean && p.defaultBool);

  // Gives each distinct part string one index, adding it when new. Strings are compared exactly,
  // so a bare name and a path to the same object make two bindings.
  auto bindingOf = [this](const std::string& part) {
    for (size_t i = 0; i < bindings.size(); ++i)
      if (bindings[i].part == part) return static_cast<int>(i);
    bindings.push_back(Binding{part});
    return static_cast<int>(bindings.size() - 1);
  };
  // This first pass collects the parts of all layers, so that the number of bindings is final
  // before the per-binding vectors below are sized by it. The later calls to bindingOf then only
  // look up.
  for (const AnimatorLayer& layer : controller.layers)
    for (const AnimatorState& state : layer.states) {
      for (const PartPose& pose : state.pose) bindingOf(pose.part);
      for (const PoseWave& wave : state.waves) bindingOf(wave.part);
    }

  auto report = [&](const AnimatorLayer& layer, const std::string& what) {
    engine().log().Error("Animator controller " + controller.name + ", layer " + layer.name + ": " + what);
  };
  for (size_t l = 0; l < controller.layers.size(); ++l) {
    const AnimatorLayer& layer = controller.layers[l];
    LayerRun run;
    run.layer = &layer;
    run.touches.assign(bindings.size(), false);
    run.from.assign(bindings.size(), Sample{});
    for (const AnimatorState& state : layer.states) {
      CompiledState compiled;
      compiled.tracks.resize(bindings.size());
      for (const PartPose& pose : state.pose) {
        const int b = bindingOf(pose.part);
        // A second pose for the same part in one state replaces the first, whereas waves on a part
        // add up.
        compiled.tracks[static_cast<size_t>(b)].pose = &pose;
        run.touches[static_cast<size_t>(b)] = true;
      }
      for (const PoseWave& wave : state.waves) {
        const int b = bindingOf(wave.part);
        compiled.tracks[static_cast<size_t>(b)].waves.push_back(&wave);
        run.touches[static_cast<size_t>(b)] = true;
      }
      run.states.push_back(std::move(compiled));
    }

    auto stateIndex = [&layer](std::string_view name) {
      for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
      return -1;
    };
    if (!layer.states.empty()) {
      // A layer without states keeps state -1, and evaluation passes over it.
      run.state = layer.defaultState.empty() ? 0 : stateIndex(layer.defaultState);
      if (run.state < 0) {
        report(layer, "unknown default state " + layer.defaultState);
        run.state = 0;
      }
    }

    std::vector<CompiledTransition> fromAny, fromState;
    for (const AnimatorTransition& t : layer.transitions) {
      CompiledTransition compiled;
      compiled.source = &t;
      // -1 stands both for "any state" and for a name that was not found, so the check below looks
      // at the name itself to keep a misspelt source from turning into an any-state transition.
      compiled.from = t.from.empty() ? -1 : stateIndex(t.from);
      compiled.to = stateIndex(t.to);
      bool usable = true;
      if (!t.from.empty() && compiled.from < 0) {
        report(layer, "transition from unknown state " + t.from);
        usable = false;
      }
      if (compiled.to < 0) {
        report(layer, "transition to unknown state " + t.to);
        usable = false;
      }
      for (const AnimatorCondition& c : t.conditions) {
        const auto wanted = c.mode == AnimatorCondition::Mode::trigger ? AnimatorParameter::Type::trigger
                                                                       : AnimatorParameter::Type::boolean;
        int index = -1;
        for (size_t p = 0; p < controller.parameters.size(); ++p)
          if (controller.parameters[p].name == c.parameter && controller.parameters[p].type == wanted)
            index = static_cast<int>(p);
        if (index < 0) {
          report(layer, "transition to " + t.to + " tests unknown parameter " + c.parameter);
          usable = false;
        }
        compiled.conditions.push_back({index, c.mode});
      }
      // Unusable transitions are dropped only after all their conditions were looked at, so each
      // unknown name gets its own error line. Every index in a kept transition is therefore valid
      // and needs no check at run time.
      if (usable) (compiled.from < 0 ? fromAny : fromState).push_back(std::move(compiled));
    }
    run.transitions = std::move(fromAny);
    run.transitions.insert(run.transitions.end(), fromState.begin(), fromState.end());

    run.weight = l == 0 ? 1.0f : Clamp01(layer.defaultWeight);
    // Starting at the set weight means a layer does not fade in when the controller is first
    // played.
    run.shownWeight = run.weight;
    runs.push_back(std::move(run));
  }
}

void Animator::Bind() {
  for (Binding& b : bindings) {
    Transform* part = FindPart(transform(), b.part);
    b.target = part;
    if (!part) continue;
    b.restPosition = part->localPosition();
    b.restRotation = part->localRotation();
    b.restScale = part->localScale();
  }
  bound = true;
}

// Going back to rest first matters: otherwise the animated offset of the moment would be recorded
// as part of the new rest placement. States, times and parameters are not touched.
void Animator::Rebind() {
  if (bound) ReturnToRest();
  Bind();
}

void Animator::ReturnToRest() {
  for (const Binding& b : bindings) {
    Transform* part = b.target.get();
    if (!part) continue;
    part->SetLocalPosition(b.restPosition);
    part->SetLocalRotation(b.restRotation);
    part->SetLocalScale(b.restScale);
  }
}

void Animator::Update() {
  if (playing) Evaluate(engine().time().deltaTime);
}

// Works in two passes: all layers advance first, then each part is composed from all layers.
// Layers share the parameters, so a trigger used up by a transition of an earlier layer is already
// reset when a later layer tests it in the same frame.
void Animator::Evaluate(float deltaTime) {
  if (!bound) Bind();
  const float fade = playing->layerWeightFade;
  for (LayerRun& run : runs) {
    if (run.state < 0) continue;
    // Transitions are taken before time advances, so a new state already shows one frame of
    // progress. With a 0.25 s cross-fade and 0.1 s frames, the blend stands at 0.4, then 0.8, and
    // ends on the third frame.
    TakeTransition(run);
    run.stateTime += deltaTime;
    if (run.blending) {
      run.blendClock += deltaTime;
      if (run.blendClock >= run.blendDuration) run.blending = false;
    }
    if (fade <= 0) {
      run.shownWeight = run.weight;
    } else {
      // A full change from 0 to 1 takes `fade` seconds. With a fade of 0.5 s and 0.1 s frames the
      // step is 0.2, so going from 0 to 0.5 shows 0.2, 0.4, 0.5; the min and max stop it at the
      // target.
      const float step = deltaTime / fade;
      run.shownWeight = run.shownWeight < run.weight ? std::min(run.weight, run.shownWeight + step)
                                                     : std::max(run.weight, run.shownWeight - step);
    }
  }

  for (size_t b = 0; b < bindings.size(); ++b) {
    Transform* part = bindings[b].target.get();
    if (!part) continue;
    Sample total;
    for (size_t l = 0; l < runs.size(); ++l) {
      const LayerRun& run = runs[l];
      const float weight = l == 0 ? 1.0f : run.shownWeight;
      // `touches` covers all states of the layer, not just the current one. An overriding layer
      // whose current state leaves out a part it names elsewhere still pulls that part towards
      // rest.
      if (run.state < 0 || !run.touches[b] || weight <= 0) continue;
      const Sample s = LayerSample(run, static_cast<int>(b));
      if (run.layer->blending == AnimatorLayer::Blending::override) {
        // For example, a base x of 2 overridden by 6 at weight 0.5 gives 4; an additive layer with
        // x 1 at weight 0.5 then makes it 4.5.
        total.position = Lerp(total.position, s.position, weight);
        total.rotation = Nlerp(total.rotation, s.rotation, weight);
        total.scale = Lerp(total.scale, s.scale, weight);
      } else {
        total.position += s.position * weight;
        total.rotation = glm::normalize(total.rotation * Nlerp(Quaternion(1, 0, 0, 0), s.rotation, weight));
        // Scales combine as factors, so the weight blends from 1: a scale of 1.2 at weight 0.5
        // multiplies by 1.1.
        total.scale *= Lerp(Vector3(1.0f), s.scale, weight);
      }
    }
    const Binding& rest = bindings[b];
    // Written from the rest placement, not the current one, so offsets do not pile up from frame
    // to frame. Other code's changes to a bound part's local placement are overwritten here.
    part->SetLocalPosition(rest.restPosition + total.position);
    part->SetLocalRotation(rest.restRotation * total.rotation);
    part->SetLocalScale(rest.restScale * total.scale);
  }
}

// Takes the first transition in list order that holds, and at most one per call. Triggers are
// reset only once it is certain to fire.
void Animator::TakeTransition(LayerRun& run) {
  for (const CompiledTransition& t : run.transitions) {
    if (t.from >= 0 && t.from != run.state) continue;
    if (t.from < 0 && t.to == run.state && !t.source->canTransitionToSelf) continue;
    if (!Holds(t, run)) continue;
    for (const CompiledCondition& c : t.conditions)
      if (c.mode == AnimatorCondition::Mode::trigger) values[static_cast<size_t>(c.parameter)] = false;
    // The cross-fade leaves the pose shown now, even if that is itself a cross-fade.
    for (size_t b = 0; b < bindings.size(); ++b)
      if (run.touches[b]) run.from[b] = LayerSample(run, static_cast<int>(b));
    // The state may change only after the poses above were sampled, since LayerSample reads the
    // state, its time and the running blend.
    run.state = t.to;
    run.stateTime = 0;
    run.blendClock = 0;
    run.blendDuration = t.source->duration;
    // A zero duration never counts as blending, which also keeps LayerSample from dividing by
    // zero.
    run.blending = run.blendDuration > 0;
    return;
  }
}

bool Animator::Holds(const CompiledTransition& transition, const LayerRun& run) const {
  const float exitTime = transition.source->exitTime;
  // The exit time is in seconds and is compared with the time reached by the previous frame. A
  // negative one is not tested, so a transition with neither exit time nor conditions fires at
  // once.
  if (exitTime >= 0 && run.stateTime < exitTime) return false;
  for (const CompiledCondition& c : transition.conditions) {
    const bool value = values[static_cast<size_t>(c.parameter)];
    if (c.mode == AnimatorCondition::Mode::isFalse ? value : !value) return false;
  }
  return true;
}

Animator::Sample Animator::StateSample(const LayerRun& run, int state, float time, int binding) const {
  const Track& track = run.states[static_cast<size_t>(state)].tracks[static_cast<size_t>(binding)];
  Sample s;
  if (track.pose) {
    s.position = track.pose->position;
    s.rotation = Euler(track.pose->rotation);
    s.scale = track.pose->scale;
  }
  for (const PoseWave* wave : track.waves) {
    // With amplitude 2, frequency 0.5 and phase 0, a time of 0.5 s is 0.25 cycles, the peak, and
    // gives an offset of 2.
    const Vector3 v = wave->amplitude * WaveShape(wave->shape, wave->frequency * time + wave->phase);
    switch (wave->channel) {
      case PoseWave::Channel::position: s.position += v; break;
      case PoseWave::Channel::rotation: s.rotation = s.rotation * Euler(v); break;
      case PoseWave::Channel::scale: s.scale += v; break;
    }
  }
  return s;
}

// During a cross-fade the pose being left is a frozen snapshot, while the new state's waves
// already move.
Animator::Sample Animator::LayerSample(const LayerRun& run, int binding) const {
  const Sample now = StateSample(run, run.state, run.stateTime, binding);
  if (!run.blending) return now;
  const Sample& from = run.from[static_cast<size_t>(binding)];
  const float t = Clamp01(run.blendClock / run.blendDuration);
  return {Lerp(from.position, now.position, t), Nlerp(from.rotation, now.rotation, t),
          Lerp(from.scale, now.scale, t)};
}

// A parameter of the right name but the wrong type counts as absent. `operation` serves only the
// log line.
int Animator::ParameterIndex(std::string_view name, AnimatorParameter::Type type, const char* operation) const {
  if (playing)
    for (size_t i = 0; i < playing->parameters.size(); ++i)
      if (playing->parameters[i].name == name && playing->parameters[i].type == type) return static_cast<int>(i);
  engine().log().Debug(std::string("Animator ") + operation + ": no " +
                       (type == AnimatorParameter::Type::trigger ? "trigger " : "boolean ") + std::string(name) +
                       " on " + gameObject().Path());
  return -1;
}

// The pointer is good only until the next SetController, which rebuilds the layer runs.
const Animator::LayerRun* Animator::LayerAt(int layer, const char* operation) const {
  if (layer >= 0 && layer < static_cast<int>(runs.size())) return &runs[static_cast<size_t>(layer)];
  engine().log().Debug(std::string("Animator ") + operation + ": no layer " + std::to_string(layer) + " on " +
                       gameObject().Path());
  return nullptr;
}

void Animator::SetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimatorParameter::Type::trigger, "SetTrigger");
  if (i >= 0) values[static_cast<size_t>(i)] = true;
}

void Animator::ResetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimatorParameter::Type::trigger, "ResetTrigger");
  if (i >= 0) values[static_cast<size_t>(i)] = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorParameter::Type::trigger, "IsTriggerSet");
  return i >= 0 && values[static_cast<size_t>(i)];
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = ParameterIndex(name, AnimatorParameter::Type::boolean, "SetBool");
  if (i >= 0) values[static_cast<size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = ParameterIndex(name, AnimatorParameter::Type::boolean, "GetBool");
  return i >= 0 && values[static_cast<size_t>(i)];
}

int Animator::layerCount() const { return static_cast<int>(runs.size()); }

int Animator::GetLayerIndex(std::string_view name) const {
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i].layer->name == name) return static_cast<int>(i);
  return -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!LayerAt(layer, "SetLayerWeight") || layer == 0) return;
  LayerRun& run = runs[static_cast<size_t>(layer)];
  // This sets only the target when the controller has a weight fade; evaluation then moves the
  // shown weight towards it.
  run.weight = Clamp01(weight);
  if (playing->layerWeightFade <= 0) run.shownWeight = run.weight;
}

float Animator::GetLayerWeight(int layer) const {
  const LayerRun* run = LayerAt(layer, "GetLayerWeight");
  return run ? run->weight : 0.0f;
}

// During a cross-fade this is already the state being entered. The view points into the
// controller's data, so it must not outlive the controller.
std::string_view Animator::CurrentStateName(int layer) const {
  const LayerRun* run = LayerAt(layer, "CurrentStateName");
  if (!run || run->state < 0) return {};
  return run->layer->states[static_cast<size_t>(run->state)].name;
}

float Animator::StateTime(int layer) const {
  const LayerRun* run = LayerAt(layer, "StateTime");
  return run ? run->stateTime : 0.0f;
}

bool Animator::IsInTransition(int layer) const {
  const LayerRun* run = LayerAt(layer, "IsInTransition");
  return run && run->blending;
}

}  // namespace lb
