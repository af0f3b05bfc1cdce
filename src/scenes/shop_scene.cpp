#include "scenes/shop_scene.h"

namespace lb {

void BuildShop(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
          const std::shared_ptr<const GameData>& data) {
  (void)engine;
  (void)content;
  (void)canvas;
  (void)ui;
  (void)data;
}

}  // namespace lb
