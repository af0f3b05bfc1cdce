#include "scenes/uv_scene.h"

#include "steps/uv_step.h"

namespace lb {

void BuildUvStep(Engine& engine, const GameContent& content, const StepSceneParts& parts, UVStep_Manager& step) {
  (void)engine;
  (void)content;
  (void)parts;
  (void)step;
}

}  // namespace lb
