#pragma once
// The scene objects of the glitter step: the glitter bar ("GlitterBar", one button per
// glitter kind, "GlitterButton0", ...), the glitter can ("GlitterCan") hidden until a kind
// is picked, the kinds' flake templates, the can's sound, and the bench's catcher (tagged
// "end") that takes away flakes missing the pendant.

#include "scenes/step_scene.h"

namespace lb {

class GlitterCanMover_Manager;
struct GameContent;
class Engine;

// Builds the glitter objects under parts.level and parts.hud, wires them to the step and
// makes the bar the level manager's glitter bar (hidden until the step starts).
void BuildGlitterStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, GlitterCanMover_Manager& step);

}  // namespace lb
