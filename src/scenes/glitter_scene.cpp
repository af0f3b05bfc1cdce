#include "scenes/glitter_scene.h"

#include "steps/glitter_step.h"

namespace lb {

void BuildGlitterStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, GlitterCanMover_Manager& step) {
  (void)engine;
  (void)content;
  (void)parts;
  (void)step;
}

}  // namespace lb
