#pragma once
// The scene objects of the UV curing step: the scanner and its skins.

#include "scenes/step_scene.h"

namespace lb {

class UVStep_Manager;
struct GameContent;
class Engine;

void BuildUvStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, UVStep_Manager& step);

}  // namespace lb
