#pragma once
// The shop: looks (skins) for the three tools of the crafting steps, one tab per tool type.
// Item 0 of every tab is free and always owned; the others are bought with coins or unlocked
// at random for a fixed price. Exactly one item per tab is equipped, and the equipped look is
// handed to the step that shows the tool when the level loads and whenever the player picks
// another item.
//
// Only the store keys last (P is a tab's itemSaveId): P + "Selected" is the equipped index
// (default 0), P + i is nonzero once item i is owned (the value written is i itself; item 0
// is never written). Everything else is rebuilt from them at every level load, and every
// purchase, random unlock and selection saves the store at once; a purchase or a random
// unlock saves the look, its selection and the balance it costs in that one commit.
//
// Tab numbers are the tabs' StoreItemType values (0 UV scanner, 1 resin tool, 2 tongs):
// the active tab's number picks the tab a random unlock draws from.

#include <cstdint>
#include <string>
#include <vector>

#include "core/level_manager.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/texture.h"

namespace lb {

class Button;
class CanvasGroup;
class Engine;
class GameObject;
class Image;
class ItemsTabManager;
class RectTransform;
class ShopItemUI;
class TabButton;
class Text;
class TweenAnimation;

// How an item is meant to be unlocked. The shop treats both alike: an item not owned is
// bought with coins.
enum class ShopItemUnlockBy : std::int32_t { coins = 0, levelRequirment = 1 };

class ShopManager : public Component {
 public:
  static inline Ref<ShopManager> instance;  // the first manager created

  static constexpr int kVibrationMs = 25;
  static constexpr float kSlideDistance = 700;  // how far below its place the closed panel sits
  static constexpr float kSlideSeconds = 0.5f;
  // The id of coinsShake's animation. Its tweens target the transform of coinsShake's
  // object, so a restart can finish the running shake first and start from rest.
  static constexpr const char* kCoinsShakeId = "shake";

  Ref<RectTransform> shopPannelRect;  // the panel; its object is what opening activates
  Ref<CanvasGroup> shopPanneCanvasGroup;
  Ref<GameObject> shopPanelCoins;  // the balance shown inside the panel
  Ref<TabButton> charcterTap;      // content shown for tab number 0 by OnTabPressedCall
  Ref<TabButton> weoponTap;        // content shown for tab number 1 by OnTabPressedCall
  int priceToUnclockItem = 50;     // price of one random unlock
  Ref<Text> unlockRandomPriceText;
  Ref<ItemsTabManager> resignTools;
  Ref<ItemsTabManager> tongTools;
  Ref<ItemsTabManager> uvTools;
  Ref<GameObject> prizeUI;
  Ref<TweenAnimation> coinsShake;  // shakes the coin counter; played under kCoinsShakeId
  int currentActiveTap = 0;        // the number of the tab switched on last
  int currentMoneyOwned = 0;       // copy of the coin balance, reloaded on start, opening and refreshes

  // The start screen's shop button: shows the panel and hides the start screen.
  void OnOpenStoreButtonPressed();
  // The panel's close button: hides the panel and shows the start screen again.
  void OnCloseStoreButtonPressed();
  // Unlocks a random item of the active tab that is not owned yet, for priceToUnclockItem.
  // Does nothing below that balance. The price is spent even when every draw hit an owned
  // item; the tabs keep the button non-interactable once nothing is left to unlock.
  void OnUnlockRandomButtonPressed();
  // A tab switched on: records its number; with switchItems, also swaps the contents of
  // charcterTap (0) and weoponTap (1).
  void OnTabPressedCall(int value, bool switchItems);
  // Spends coins: the copy here and the balance of GameManager (written, HUD updated). The
  // caller saves, with what the coins bought.
  void CutMoneyFromMoney(int value);
  // Reloads the coin copy and refreshes the tab of that tool type.
  void RefreshStoreExcept(StoreItemType itemType);
  // Reloads the coin copy and refreshes every tab.
  void RefreshStore();
  void ShakeMoney();
  void ShowPrizeUI();
  // Gives the second tong look away and equips it.
  void UnlockSecondWeopon();
  // No video rewards exist in the shop.
  void OnWatchVideoToGetCoinsButtonPressed() {}

  // The panel sliding out downwards and back up over kSlideSeconds (smoothstep); the
  // opening one makes the panel interactable and shows its coins when it has arrived.
  Routine OpenShop();
  Routine CloseShop();

 private:
  void Awake() override;
  void Start() override;
  ItemsTabManager* TabOfType(int type) const;
  Routine Slide(float from, float to);
};

// One tool type's list of items.
class ItemsTabManager : public Component {
 public:
  static constexpr float kProgressSeconds = 0.7f;

  std::string itemSaveId;  // store key prefix of this tab, distinct per tab
  StoreItemType itemType = StoreItemType::uvScanner;
  Ref<Button> unlockRandomButton;  // interactable while a random unlock is affordable and possible
  Ref<Text> unlockedCountText;     // "owned/total"
  Ref<Image> progressFillImage;    // filled to the owned share
  std::vector<Ref<ShopItemUI>> items;  // display order; item i has id i; item 0 is the free one
  int ownedItemsCount = 1;             // item 0 included, as of the last refresh
  int currentSelectedIndex = 0;        // the equipped item
  int currentMoney = 0;                // the coin balance read by the last refresh
  std::string selectItemKey;           // itemSaveId + "Selected", set when the tab starts
  int priceToUnlockItem = 50;          // the manager's random-unlock price, copied at start
  bool startCalled = false;

  // Reads ownership from the store and the balance from GameManager: owned items are
  // interactable without a price, unaffordable ones only shake the coin counter, the
  // equipped one shows its marker, and the unlock-random button is set.
  void RefreshItems();
  // Equips an owned item: marker, store (saved) and the step's tool.
  void OnItemButtonPressed(int id);
  // Buys an item: owned and equipped at once, its price spent, all in one save; the tab
  // refreshed now and again next frame.
  void OnUnlockItemButtonPressed(int value);
  // Marks an item owned and equipped (buttons, store keys, the step's tool); the caller
  // saves, with the price.
  void UnlockAndSelectItemWithIndex(int value);
  // Up to 50 draws among items 1..n-1; the first one not owned is unlocked and equipped.
  // The caller spends the price and saves.
  void OnUnlockRandomPressed();
  // Marks an item owned and equipped in the store only; the buttons are left as they are.
  void UnlockItemWithID(int value);
  // The fill bar from empty to the owned share, and the count, one frame after enabling.
  Routine WaitFrameToRegreshProgress();

  // The store key of item index's ownership.
  std::string ItemKey(int index) const { return itemSaveId + std::to_string(index); }
  // The stored selection (0 when none is stored). An index that is not one of this tab's
  // items reads as the free item 0, reported once, so the step never loses its tool.
  int StoredSelection();

 private:
  void OnEnable() override;
  void Start() override;
  Routine RefreshNextFrame();
  ShopItemUI* Item(int index) const;
  const std::string& SelectKey();
  void Equip(int index);
  bool selectionReported = false;
};

// One item button of a tab.
class ShopItemUI : public Component {
 public:
  Ref<ItemsTabManager> tabManager;
  Ref<Image> stateImage;             // the item's picture
  Ref<GameObject> selectStateImage;  // marks the equipped item
  Ref<Button> mybutton;
  bool owned = false;
  bool shakeCoinWhenPressed = false;  // set by the refresh for items the player cannot afford
  ShopItemUnlockBy shopItemUnlockBy = ShopItemUnlockBy::coins;
  int price = 250;
  Ref<Text> priceText;
  Ref<GameObject> priceHolder;  // the price display, hidden once owned
  int id = 0;

  // The item's button: shakes the coins when unaffordable, equips when owned, buys
  // otherwise. The balance is not tested again here: the last refresh's flag stands for it.
  void OnButtonPresses();
  void SetStateImage(const SpriteRef& value, bool isOwned);
  void SetPriceHolderState(bool value);

 private:
  void Start() override;
};

// A tab's toggle; its number is storeItemType.
class TabButton : public Component {
 public:
  StoreItemType storeItemType = StoreItemType::uvScanner;
  Ref<GameObject> contentHolder;  // the tab's content, with its ItemsTabManager

  // The toggle's change of state: switched off hides the content; switched on makes this
  // the active tab and shows it.
  void OnTapPressed(bool value);
  void SetTapState(bool value);
};

}  // namespace lb
