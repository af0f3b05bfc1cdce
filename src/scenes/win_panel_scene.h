#pragma once
// The win panel's scene objects: the rating with its bar and stars, the reward buttons,
// the prize panel and what sharing hides and enlarges. Hidden until a level completes.

#include <memory>

namespace lb {

class Engine;
class GameObject;
class UIManager;
class WinPanel;
struct GameContent;
struct GameData;

WinPanel* BuildWinPanel(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
                        const std::shared_ptr<const GameData>& data);

}  // namespace lb
