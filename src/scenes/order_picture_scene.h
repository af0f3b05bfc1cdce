#pragma once
// The rig the HUD's order picture is drawn from (see customer/order_picture.h).

namespace lb {

class Engine;
class GameManager;
struct GameContent;

// The layer only the picture camera draws; every screen camera in the scene leaves it out.
inline constexpr int kOrderPictureLayer = 9;

// Builds "OrderPicture" (the component) with its rig out of the way of the level, from the
// game's frame meshes, decoration templates and glitter flakes, takes the rig's layer out of
// every camera already in the scene and hands the picture to the game manager. Call it after
// the scene's cameras are built.
void BuildOrderPicture(Engine& engine, const GameContent& content, GameManager& gameManager);

}  // namespace lb
