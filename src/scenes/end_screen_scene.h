#pragma once
// The scene objects of the end screen: the finished necklace's picture with save, discard and share.

#include <memory>

namespace lb {

class Engine;
class GameObject;
class UIManager;
struct GameContent;
struct GameData;

void BuildEndScreen(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
          const std::shared_ptr<const GameData>& data);

}  // namespace lb
