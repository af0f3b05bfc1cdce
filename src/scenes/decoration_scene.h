#pragma once
// The scene objects of the decoration step: the decoration bar, the tongs and their skins.

#include "scenes/step_scene.h"

namespace lb {

class DragingItems_Manager;
struct GameContent;
class Engine;

void BuildDecorationStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, DragingItems_Manager& step);

}  // namespace lb
