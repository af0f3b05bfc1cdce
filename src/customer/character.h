#pragma once
// The customer character every customer template carries: a thin facade over the
// character's animation controller, for animation events and buttons to call. The game's
// own code calls none of these operations; the sequencer only clones the character and
// deactivates it when the UV step ends.
//
// The controller the customers play (CustomerAnimatorController) animates the parts of a
// customer by name: "Body" and "Head", and where a template has them "Hair", "ArmLeft",
// "ArmRight", "Eyes" and "Smile" (anywhere below the root; a missing one is left out). It
// takes each part's placement when it first plays as the part's rest. Its parameters and
// layers are the ones the operations below set:
//   base layer 0: states Idle (a gentle bob), Happy (hops with raised arms, back to Idle
//     after a while), Hold (arms forward, looking down), Walk (stepping bob, swinging arms);
//     triggers "happy", "idle", "hold" (a short blend) and "holdImdt" (straight into Hold);
//     boolean "walk" goes Idle <-> Walk;
//   layer 1 "Content" (weight 1), layer 2 "Sad" (drooping head, flat mouth) and layer 3
//     "Angry" (squint, tight mouth, arms out, trembling) at weight 0: expressions added over
//     whatever the body does, fading in and out over 0.3 s.

#include <string>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/ref.h"

namespace lb {

class CharcterHolder : public Component {
 public:
  std::string look;  // which customer this is, for the report and the log

  // The character's animation controller, the one on the same object. Left empty by the
  // template, it is found on the object at Awake, or added playing the customers'
  // controller; a found one without a controller gets that controller too.
  Ref<Animator> charcterAnimator;

  void MakeCharacterHappy();                // trigger "happy"
  void MakeCharcteIdle();                   // trigger "idle"
  void MakeCharcterHold();                  // trigger "hold"
  void MakeCharcterHoldImd();               // trigger "holdImdt"
  void ChangeCharcterWalkState(bool value);  // boolean "walk"
  void SetWalkState(bool value);             // boolean "walk"
  void MakeCharcterSad();                   // layer 1 weight 0, layer 2 weight 1
  void MakecharcterAngry();                 // layer 1 weight 0, layer 3 weight 1
  void PauseAnimator();                     // disables the controller: the pose freezes
  void ResumeAnimator();                    // enables it again where it stopped

 private:
  void Awake() override;
  // Each operation skips, with a debug line, a character whose controller is gone.
  Animator* Controller(const char* operation);
};

// The animation controller of the customer templates (shared, read-only).
AnimatorControllerRef CustomerAnimatorController();

}  // namespace lb
