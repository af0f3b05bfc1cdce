#pragma once
// The gallery of past creations in the game scene: the finale's picture camera, the start
// screen's Gallery button, the grid and the large view.

namespace lb {

class Engine;
class GameManager;
class GameObject;
class LevelManager;
class UIManager;
struct BuildSettings;
struct GameContent;

// Layer 10 holds the pendant alone while the gallery's camera draws it.
inline constexpr int kPieceCaptureLayer = 10;

void BuildGallery(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
                  LevelManager& levelManager, GameManager& gameManager, const BuildSettings& settings);

}  // namespace lb
