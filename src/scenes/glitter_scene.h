#pragma once
// The scene objects of the glitter step: the glitter bar, the can and its glitters.

#include "scenes/step_scene.h"

namespace lb {

class GlitterCanMover_Manager;
struct GameContent;
class Engine;

void BuildGlitterStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, GlitterCanMover_Manager& step);

}  // namespace lb
