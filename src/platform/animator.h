#pragma once
// Animation controllers, the platform's own. A controller is shared, read-only data (what an
// editor saves as a controller asset): parameters (triggers and booleans), layers, and in
// each layer states joined by transitions. An Animator component plays one controller on
// its object and drives, procedurally, the local placement of named parts below it:
//
// - A state is a pose, for each part an offset from the part's rest placement (position
//   added, rotation applied after the rest rotation, scale multiplied), plus waves over the
//   state's time (a bob, a swing, a tremble). The rest placement is each part's local
//   placement when the animator bound it, so a controller does not depend on the layout.
// - A transition moves a layer to another state when its conditions hold, cross-fading
//   from the layer's pose at that moment to the new state over its duration.
// - Layers stack in order. The base layer (index 0) always counts in full; each later layer
//   counts by its weight, either overriding what lies below (blend towards its pose) or
//   adding to it (an expression laid over whatever the body is doing). A layer only touches
//   the parts its states name.
//
// Parameters follow the usual animator rules: a trigger stays set until a transition that
// tests it fires, and that firing resets every trigger the transition tests; a boolean holds
// its value until set again. Each frame, in Update, every layer tests at most one
// transition's worth: first its transitions from any state, then those of its current state,
// in the order given; then time advances and the parts are written.
//
// A disabled animator does not evaluate: the parts keep the placement last written, and
// states, times, weights and parameters are kept, so enabling it again resumes where it
// paused.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace lb {

class Transform;

// One part's place in a pose, relative to its rest placement.
struct PartPose {
  std::string part;         // a descendant's name, or a '/' path of child names
  Vector3 position{0.0f};   // added to the rest local position
  Vector3 rotation{0.0f};   // Euler degrees, applied after the rest local rotation
  Vector3 scale{1.0f};      // multiplies the rest local scale
};

// A periodic motion of one part while a state plays: amplitude x shape(frequency x time +
// phase), added to the pose (to the scale offset, for the scale channel).
struct PoseWave {
  enum class Channel { position, rotation, scale };
  enum class Shape {
    sine,    // swings to both sides of the pose
    bounce,  // |sine|: hops up from the pose and lands back on it
  };
  std::string part;
  Channel channel = Channel::position;
  Vector3 amplitude{0.0f};  // units, degrees or scale fractions by channel
  float frequency = 1;      // cycles per second
  float phase = 0;          // in cycles
  Shape shape = Shape::sine;
};

struct AnimatorState {
  std::string name;
  std::vector<PartPose> pose;
  std::vector<PoseWave> waves;
};

struct AnimatorParameter {
  enum class Type { trigger, boolean };
  std::string name;
  Type type = Type::trigger;
  bool defaultBool = false;
};

struct AnimatorCondition {
  enum class Mode {
    trigger,  // the trigger is set
    isTrue,   // the boolean is true
    isFalse,  // the boolean is false
  };
  std::string parameter;
  Mode mode = Mode::trigger;
};

struct AnimatorTransition {
  std::string from;  // a state of the same layer; empty: from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold; none: only the exit time counts
  float duration = 0.25f;  // cross-fade in seconds; 0 jumps to the new pose
  float exitTime = -1;     // at or above 0: only once the current state has played this long
  // From any state into the state already playing: restart it (true) or leave the
  // transition untaken, its triggers still set (false).
  bool canTransitionToSelf = true;
};

struct AnimatorLayer {
  enum class Blending { override, additive };
  std::string name;
  Blending blending = Blending::override;
  float defaultWeight = 1;   // the base layer always counts in full
  std::string defaultState;  // empty: the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  // Seconds a layer's effect takes to follow a newly set weight; 0 follows at once. The
  // weight reads back as set either way.
  float layerWeightFade = 0;
};

using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

class Animator : public Component {
 public:
  // The controller played. Setting one (before the first frame, or later as a controller
  // swap) returns the parts of the previous one to rest, resets parameters, states and
  // weights to the new controller's defaults and binds its parts on the next evaluation.
  // A transition naming an unknown state or parameter is reported once in the error log
  // and never fires.
  void SetController(AnimatorControllerRef value);
  const AnimatorControllerRef& controller() const { return playing; }

  // Parameters. A name the controller lacks, or of the other type, writes a debug line and
  // changes nothing (and reads as false).
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  // Layers by index. Weights are clamped to 0..1; an index out of range writes a debug line
  // and is ignored (reads 0). The base layer's weight reads 1 and cannot be changed.
  int layerCount() const;
  int GetLayerIndex(std::string_view name) const;  // -1 when absent
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;

  // What a layer plays: its current state (empty without a controller or layer), how long
  // it has played it, and whether a cross-fade into it is still running.
  std::string_view CurrentStateName(int layer = 0) const;
  float StateTime(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;

  // Returns the parts to rest and finds them again, taking a part new to the hierarchy at
  // its present local placement as its rest; for a hierarchy changed after the first frame.
  void Rebind();

 private:
  struct Sample {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f};
  };
  struct Binding {
    std::string part;
    Ref<Transform> target;  // empty when the part is missing (optional parts)
    Vector3 restPosition{0.0f};
    Quaternion restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 restScale{1.0f};
  };
  struct Track {  // one state's motion of one part
    const PartPose* pose = nullptr;  // none: the part rests, waves aside
    std::vector<const PoseWave*> waves;
  };
  struct CompiledState {
    std::vector<Track> tracks;  // by binding
  };
  struct CompiledCondition {
    int parameter = -1;
    AnimatorCondition::Mode mode = AnimatorCondition::Mode::trigger;
  };
  struct CompiledTransition {
    int from = -1;  // -1: any state
    int to = -1;
    std::vector<CompiledCondition> conditions;
    const AnimatorTransition* source = nullptr;
  };
  struct LayerRun {
    const AnimatorLayer* layer = nullptr;
    std::vector<CompiledState> states;
    std::vector<CompiledTransition> transitions;  // any-state ones first
    std::vector<bool> touches;                     // by binding
    int state = -1;
    float stateTime = 0;
    bool blending = false;
    float blendClock = 0;
    float blendDuration = 0;
    std::vector<Sample> from;  // by binding: the pose the cross-fade leaves
    float weight = 1;          // as set
    float shownWeight = 1;     // as applied, following weight over layerWeightFade
  };

  void Update() override;

  void Prepare();  // runtime state and part names for the controller, parts not yet found
  void Bind();     // finds the parts and takes their rest placement
  void ReturnToRest();
  void Evaluate(float deltaTime);
  void TakeTransition(LayerRun& run);
  bool Holds(const CompiledTransition& transition, const LayerRun& run) const;
  Sample StateSample(const LayerRun& run, int state, float time, int binding) const;
  Sample LayerSample(const LayerRun& run, int binding) const;
  int ParameterIndex(std::string_view name, AnimatorParameter::Type type, const char* operation) const;
  const LayerRun* LayerAt(int layer, const char* operation) const;

  AnimatorControllerRef playing;
  std::vector<bool> values;  // by parameter: trigger set or boolean value
  std::vector<LayerRun> runs;
  std::vector<Binding> bindings;
  bool bound = false;
};

}  // namespace lb
