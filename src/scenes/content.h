#pragma once
// What an editor would have authored for Lustrabee, built in code: the generated meshes
// and sprites, the template objects (pendant frames, decorations, customers, tool looks),
// and the two scenes. Layout, colours and every look-and-feel number live here or in
// layout.h, never in game code.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/level_data.h"
#include "platform/audio.h"
#include "platform/mesh.h"
#include "platform/prefab.h"
#include "platform/texture.h"
#include "scenes/generated/meshes.h"
#include "scenes/sound_synth.h"

namespace lb {

class Engine;

struct GameContent {
  std::map<std::string, SpriteRef, std::less<>> sprites;
  std::map<std::string, PrefabRef, std::less<>> prefabs;
  std::shared_ptr<const meshgen::MeshLibrary> meshes;
  std::vector<PrefabRef> frameTemplates;       // by frame id
  std::vector<PrefabRef> decorationTemplates;  // by decoration kind
  int boxPointCount = 0;
  // Tool looks in the shop's order (item 0 is the free one); the glitter can and one
  // glitter flake, which the glitter step tints per glitter kind.
  std::vector<PrefabRef> resinToolSkins;
  std::vector<PrefabRef> tongSkins;
  std::vector<PrefabRef> uvScannerSkins;
  PrefabRef glitterCan;
  PrefabRef glitterFlake;
  SynthesisedSoundSet sounds;  // every synthesised sound (scenes/sound_synth.h), shared read-only

  // Resolves the names the data assets use.
  AssetCatalog Catalog() const;
  // A generated mesh or sprite by name; null for a name not generated.
  MeshRef FindMesh(std::string_view name) const { return meshes ? meshes->Find(name) : nullptr; }
  SpriteRef FindSprite(std::string_view name) const;
};

// Builds every mesh, sprite, sound and template once per run; shared read-only afterwards.
std::shared_ptr<const GameContent> BuildGameContent();

// Registers scene 0 (splash) and scene 1 (the game) with the engine.
void RegisterScenes(Engine& engine, std::shared_ptr<const GameContent> content, std::shared_ptr<const GameData> data);

// Scene build indices.
inline constexpr int kSplashScene = 0;
inline constexpr int kGameScene = 1;

}  // namespace lb
