#include "scenes/decoration_scene.h"

#include "steps/decoration_step.h"

namespace lb {

void BuildDecorationStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, DragingItems_Manager& step) {
  (void)engine;
  (void)content;
  (void)parts;
  (void)step;
}

}  // namespace lb
