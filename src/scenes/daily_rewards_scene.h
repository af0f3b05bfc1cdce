#pragma once
// The scene objects of the daily rewards: the reward panel with its day tiles and the button that opens it.

#include <memory>

namespace lb {

class Engine;
class GameObject;
class UIManager;
struct GameContent;
struct GameData;

void BuildDailyRewards(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
          const std::shared_ptr<const GameData>& data);

}  // namespace lb
