#pragma once
// The scene objects of the shop: the panel, its tabs of tool skins and the buttons that open it.
// Hidden until the start screen's "ShopButton" opens it. Names scripts use: "ShopPanel",
// "ShopCloseButton", "ShopTab<t>" (t the StoreItemType), "ShopItem<t>_<i>" (look i of that
// tool, 0 the free one) and "UnlockRandomButton". The panel's coin label joins the HUD's
// coin labels, so every change of the balance shows in it.

#include <memory>

namespace lb {

class Engine;
class GameObject;
class UIManager;
struct GameContent;
struct GameData;

// Builds the manager (always active, so the equipped looks go on at every load), the panel
// and its tabs, and binds ShopButton; call after the start screen and its buttons exist.
void BuildShop(Engine& engine, const GameContent& content, GameObject& canvas, UIManager& ui,
               const std::shared_ptr<const GameData>& data);

}  // namespace lb
