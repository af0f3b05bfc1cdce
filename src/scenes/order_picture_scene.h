#pragma once
// The rig the HUD's order picture is drawn from (see customer/order_picture.h).

#include <memory>

namespace lb {

class Engine;
class GameManager;
struct ColourNames;
struct GameContent;

// The layer only the picture camera draws; every screen camera in the scene leaves it out.
inline constexpr int kOrderPictureLayer = 9;

// Builds "OrderPicture" (the component) with its rig out of the way of the level, from the
// game's frame meshes, decoration templates and glitter flakes, takes the rig's layer out of
// every camera already in the scene and hands the picture to the game manager. Call it after
// the scene's cameras are built. Under the HUD's "ReferenceImage" it adds the colour-names
// legend ("OrderColourName0", ...), hidden until the "Colour names" setting shows it.
void BuildOrderPicture(Engine& engine, const GameContent& content, GameManager& gameManager,
                       std::shared_ptr<const ColourNames> colourNames = nullptr);

}  // namespace lb
