#include "scenes/end_screen_scene.h"

namespace lb {

void BuildEndScreen(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
          const std::shared_ptr<const GameData>& data) {
  (void)engine;
  (void)content;
  (void)canvas;
  (void)ui;
  (void)data;
}

}  // namespace lb
