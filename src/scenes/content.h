#pragma once
// What an editor would have authored for Lustrabee, built in code: the named sprites, the
// template objects (pendant frames, decorations, customers), and the two scenes. Layout,
// colours and every look-and-feel number live here or in layout.h, never in game code.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/level_data.h"
#include "platform/prefab.h"
#include "platform/texture.h"

namespace lb {

class Engine;

struct GameContent {
  std::map<std::string, SpriteRef, std::less<>> sprites;
  std::map<std::string, PrefabRef, std::less<>> prefabs;
  std::vector<PrefabRef> frameTemplates;       // by frame id
  std::vector<PrefabRef> decorationTemplates;  // by decoration kind
  int boxPointCount = 0;

  // Resolves the names the data assets use.
  AssetCatalog Catalog() const;
};

// Builds every sprite and template once per run; shared read-only afterwards.
std::shared_ptr<const GameContent> BuildGameContent();

// Registers scene 0 (splash) and scene 1 (the game) with the engine.
void RegisterScenes(Engine& engine, std::shared_ptr<const GameContent> content, std::shared_ptr<const GameData> data);

// Scene build indices.
inline constexpr int kSplashScene = 0;
inline constexpr int kGameScene = 1;

}  // namespace lb
