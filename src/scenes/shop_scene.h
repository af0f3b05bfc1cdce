#pragma once
// The scene objects of the shop: the panel, its tabs of tool skins and the buttons that open it.

#include <memory>

namespace lb {

class Engine;
class GameObject;
class UIManager;
struct GameContent;
struct GameData;

void BuildShop(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
          const std::shared_ptr<const GameData>& data);

}  // namespace lb
