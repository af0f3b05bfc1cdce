#pragma once
// The scene objects of the decoration step: the decoration bar ("DecorationBar", buttons
// "DecorationButton0"... by decoration id, hidden until the step starts), the tongs
// ("Tongs", hidden until the first decoration is chosen) with their attach point and the
// free skin on, and the step's editor values: where a decoration may land (the pendant's
// resin), where the tongs hang relative to the finger and how they are turned.

#include "scenes/step_scene.h"

namespace lb {

class DragingItems_Manager;
struct GameContent;
class Engine;

// The prefix of the decoration buttons' "new" marker keys ("Decoration0", ...).
inline constexpr const char* kDecorationCategoryId = "Decoration";

void BuildDecorationStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, DragingItems_Manager& step);

}  // namespace lb
