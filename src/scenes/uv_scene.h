#pragma once
// The scene objects of the UV curing step, as an editor would author them: the scanner
// with its skins, its lamp's beam and light, the hum and the end clip, and the step's
// pose and layer values.

#include "scenes/step_scene.h"

namespace lb {

class UVStep_Manager;
struct GameContent;
class Engine;

// The scanner ("UVScanner") under the world root, hidden until the curing starts, resting
// on the bench beside the pendant and wearing skin 0; the hum on the step's own object.
// Its resting place sets how far in front of the camera the held scanner hovers: a finger
// on the pendant holds it a little above the resin, where the ray straight down lands on it.
// The shop puts on the equipped skin when it starts.
void BuildUvStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, UVStep_Manager& step);

// Gives a scanner skin template its lamp: `lamp` (the light panel, a child of `skin` built
// with the panel's mesh) gets the beam that grows below it and the purple light it casts,
// and `skin` the marker the step finds them by. The skin's children are turned so that the
// scanner's held rotation shows the lamp shining down on the pendant, tipped a little
// towards the player.
void SetUpUvScannerSkin(GameObject& skin, GameObject& lamp);

}  // namespace lb
