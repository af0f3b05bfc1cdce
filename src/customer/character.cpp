/*
 * Builds the animation controller that customers share and passes simple commands on to it. Body
 * states change through triggers and the walk boolean, while moods are weights of additive layers,
 * so a mood can lie over any body state. Awake makes sure there is an animator with a controller;
 * after that each command fetches the animator through Controller and does nothing if there is
 * none. The parameter names and layer numbers at the top tie the commands to the controller, so
 * both sides have to change together.
 */
#include "customer/character.h"

#include <memory>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace lb {

namespace {

constexpr const char* kHappy = "happy";
constexpr const char* kIdle = "idle";
constexpr const char* kHold = "hold";
constexpr const char* kHoldImmediate = "holdImdt";
constexpr const char* kWalk = "walk";
constexpr int kContentLayer = 1;
constexpr int kSadLayer = 2;
constexpr int kAngryLayer = 3;

using Channel = PoseWave::Channel;
using Shape = PoseWave::Shape;

PoseWave Wave(std::string part, Channel channel, Vector3 amplitude, float frequency, float phase = 0,
              Shape shape = Shape::sine) {
  return PoseWave{std::move(part), channel, amplitude, frequency, phase, shape};
}

// Turn and Stretch fill in only one part of a pose: Turn leaves the offset at zero and the scale
// at PartPose's default, Stretch leaves offset and rotation at zero.
PartPose Turn(std::string part, Vector3 degrees) { return PartPose{std::move(part), Vector3(0.0f), degrees}; }
PartPose Stretch(std::string part, Vector3 scale) { return PartPose{std::move(part), Vector3(0.0f), Vector3(0.0f), scale}; }

AnimatorCondition Trigger(std::string name) { return {std::move(name), AnimatorCondition::Mode::trigger}; }

AnimatorController BuildCustomerController() {
  AnimatorController c;
  c.name = "Customer";
  c.layerWeightFade = 0.3f;  // a mood change shows over a moment, not in one frame
  c.parameters = {
      {kHappy, AnimatorParameter::Type::trigger},
      {kIdle, AnimatorParameter::Type::trigger},
      {kHold, AnimatorParameter::Type::trigger},
      {kHoldImmediate, AnimatorParameter::Type::trigger},
      {kWalk, AnimatorParameter::Type::boolean, false},
  };

  // The head and the arms are not children of the body, so every bob moves them together.
  AnimatorLayer base;
  base.name = "Base";
  base.defaultState = "Idle";
  // In each state Body and Head share the amplitude, frequency and shape of their position wave;
  // changing just one would make the head slide against the body. The arms use opposite signs,
  // which mirrors them when raised and swings them in opposition while walking (28 against -28).
  base.states = {
      {"Idle",
       {},
       {Wave("Body", Channel::position, {0, 0.015f, 0}, 0.5f), Wave("Head", Channel::position, {0, 0.015f, 0}, 0.5f),
        Wave("Head", Channel::rotation, {0, 0, 2}, 0.25f), Wave("ArmLeft", Channel::rotation, {0, 0, 3}, 0.5f),
        Wave("ArmRight", Channel::rotation, {0, 0, -3}, 0.5f),
        Wave("Hair", Channel::rotation, {2, 0, 0}, 0.5f, 0.25f)}},
      {"Happy",
       {Turn("Head", {-12, 0, 0}), Turn("ArmLeft", {0, 0, 150}), Turn("ArmRight", {0, 0, -150}),
        Stretch("Smile", {1.15f, 1.3f, 1})},
       {Wave("Body", Channel::position, {0, 0.12f, 0}, 1.5f, 0, Shape::bounce),
        Wave("Head", Channel::position, {0, 0.12f, 0}, 1.5f, 0, Shape::bounce),
        Wave("ArmLeft", Channel::rotation, {0, 0, 12}, 3), Wave("ArmRight", Channel::rotation, {0, 0, -12}, 3),
        Wave("Hair", Channel::rotation, {6, 0, 0}, 3)}},
      {"Hold",
       {Turn("Head", {15, 0, 0}), Turn("Body", {5, 0, 0}), Turn("ArmLeft", {-75, 0, 10}),
        Turn("ArmRight", {-75, 0, -10})},
       {Wave("Body", Channel::position, {0, 0.008f, 0}, 0.5f), Wave("Head", Channel::position, {0, 0.008f, 0}, 0.5f)}},
      {"Walk",
       {Turn("Body", {4, 0, 0})},
       {Wave("Body", Channel::position, {0, 0.05f, 0}, 1, 0, Shape::bounce),
        Wave("Head", Channel::position, {0, 0.05f, 0}, 1, 0, Shape::bounce),
        Wave("Body", Channel::rotation, {0, 0, 3}, 1), Wave("Head", Channel::rotation, {0, 4, 0}, 1),
        Wave("ArmLeft", Channel::rotation, {28, 0, 0}, 1), Wave("ArmRight", Channel::rotation, {-28, 0, 0}, 1),
        Wave("Hair", Channel::rotation, {4, 0, 0}, 2)}},
  };
  // The number after the conditions is the blend time, so "holdImdt" with 0 cuts straight to the
  // pose that "hold" reaches in 0.3. Happy returns to Idle without a condition. Walk is entered
  // only from Idle, so a walk boolean set during Hold or Happy shows no walking until Idle has
  // been reached.
  base.transitions = {
      {"", "Happy", {Trigger(kHappy)}, 0.2f},
      {"", "Idle", {Trigger(kIdle)}, 0.25f},
      {"", "Hold", {Trigger(kHold)}, 0.3f},
      {"", "Hold", {Trigger(kHoldImmediate)}, 0},
      {"Happy", "Idle", {}, 0.3f, 1.6f},
      {"Idle", "Walk", {{kWalk, AnimatorCondition::Mode::isTrue}}, 0.25f},
      {"Walk", "Idle", {{kWalk, AnimatorCondition::Mode::isFalse}}, 0.25f},
  };

  // Starts at full weight and adds to the base pose: Hold tips the head by 15 degrees and this
  // layer by -5, which leaves 10 before the waves.
  AnimatorLayer content;
  content.name = "Content";
  content.blending = AnimatorLayer::Blending::additive;
  content.defaultWeight = 1;
  content.states = {{"Content", {Turn("Head", {-5, 0, 0})}, {Wave("Head", Channel::rotation, {0, 0, 3}, 0.3f)}}};

  // At weight 0 until MakeCharcterSad raises it. The body's squash to 0.95 does not carry the head
  // down, as the head is no child of it; the head's own offset of -0.06 does.
  AnimatorLayer sad;
  sad.name = "Sad";
  sad.blending = AnimatorLayer::Blending::additive;
  sad.defaultWeight = 0;
  sad.states = {{"Sad",
                 {PartPose{"Head", {0, -0.06f, 0}, {25, 0, 0}}, PartPose{"Body", {0, 0, 0}, {8, 0, 0}, {1, 0.95f, 1}},
                  Turn("ArmLeft", {0, 0, -10}), Turn("ArmRight", {0, 0, 10}), Turn("Hair", {10, 0, 0}),
                  Stretch("Smile", {1, 0.35f, 1}), Stretch("Eyes", {1, 0.8f, 1})},
                 {Wave("Head", Channel::rotation, {0, 5, 0}, 0.25f)}}};

  // The waves run at 7 and 9, where the base states go no higher than 3; with their small
  // amplitudes this reads as trembling.
  AnimatorLayer angry;
  angry.name = "Angry";
  angry.blending = AnimatorLayer::Blending::additive;
  angry.defaultWeight = 0;
  angry.states = {{"Angry",
                   {Turn("Head", {10, 0, 0}), PartPose{"Body", {0, 0, 0}, {-6, 0, 0}, {1.05f, 1, 1.05f}},
                    Turn("ArmLeft", {0, 0, 45}), Turn("ArmRight", {0, 0, -45}), Stretch("Smile", {0.7f, 0.25f, 1}),
                    Stretch("Eyes", {1, 0.55f, 1})},
                   {Wave("Head", Channel::rotation, {0, 0, 3}, 7), Wave("Body", Channel::position, {0.01f, 0, 0}, 9)}}};

  // The position in this list is the layer number: base 0, then the values of kContentLayer,
  // kSadLayer and kAngryLayer. A layer inserted in between would send the mood weights to the
  // wrong one.
  c.layers = {std::move(base), std::move(content), std::move(sad), std::move(angry)};
  return c;
}

}  // namespace

// Built on the first call; later calls return the same const object, so one customer cannot alter
// it for the others.
AnimatorControllerRef CustomerAnimatorController() {
  // Immutable and shared by every customer, like a controller asset.
  static const AnimatorControllerRef controller = std::make_shared<const AnimatorController>(BuildCustomerController());
  return controller;
}

// Tries the assigned animator, then one on the same object, then adds one. A controller already
// set is kept, so a template that brings its own has to offer the parameter names and layer
// numbers used here.
void CharcterHolder::Awake() {
  if (!charcterAnimator) charcterAnimator = gameObject().GetComponent<Animator>();
  if (!charcterAnimator) charcterAnimator = gameObject().AddComponent<Animator>();
  if (!charcterAnimator->controller()) charcterAnimator->SetController(CustomerAnimatorController());
}

// Returns the animator, or null when the reference is empty, for instance before Awake has filled
// it. Callers must test the result; the operation name only serves the log line.
Animator* CharcterHolder::Controller(const char* operation) {
  Animator* animator = charcterAnimator.get();
  if (!animator) engine().log().Debug(std::string("CharcterHolder ") + operation + ": no animator on " + gameObject().Path());
  return animator;
}

void CharcterHolder::MakeCharacterHappy() {
  if (Animator* a = Controller("MakeCharacterHappy")) a->SetTrigger(kHappy);
}

void CharcterHolder::MakeCharcteIdle() {
  if (Animator* a = Controller("MakeCharcteIdle")) a->SetTrigger(kIdle);
}

void CharcterHolder::MakeCharcterHold() {
  if (Animator* a = Controller("MakeCharcterHold")) a->SetTrigger(kHold);
}

void CharcterHolder::MakeCharcterHoldImd() {
  if (Animator* a = Controller("MakeCharcterHoldImd")) a->SetTrigger(kHoldImmediate);
}

void CharcterHolder::ChangeCharcterWalkState(bool value) {
  if (Animator* a = Controller("ChangeCharcterWalkState")) a->SetBool(kWalk, value);
}

// Writes the same boolean as ChangeCharcterWalkState, so the latest call through either one
// decides.
void CharcterHolder::SetWalkState(bool value) {
  if (Animator* a = Controller("SetWalkState")) a->SetBool(kWalk, value);
}

// Only weights change here, so the body goes on with its current state. Content is turned off so
// that its -5 degree head tilt does not work against the droop: in Hold the head ends at 15 + 25 =
// 40 degrees.
void CharcterHolder::MakeCharcterSad() {
  if (Animator* a = Controller("MakeCharcterSad")) {
    a->SetLayerWeight(kContentLayer, 0);
    a->SetLayerWeight(kSadLayer, 1);
  }
}

// Swaps Content for the angry layer in the same way, with the base state untouched.
void CharcterHolder::MakecharcterAngry() {
  if (Animator* a = Controller("MakecharcterAngry")) {
    a->SetLayerWeight(kContentLayer, 0);
    a->SetLayerWeight(kAngryLayer, 1);
  }
}

// No other command in this class enables the animator, so the pause outlasts trigger and mood
// calls until ResumeAnimator.
void CharcterHolder::PauseAnimator() {
  if (Animator* a = Controller("PauseAnimator")) a->SetEnabled(false);
}

void CharcterHolder::ResumeAnimator() {
  if (Animator* a = Controller("ResumeAnimator")) a->SetEnabled(true);
}

}  // namespace lb
