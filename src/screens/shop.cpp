/*
 * Sells and equips the looks of three kinds of tool, with coins as the price. A press on an item
 * goes to its tab manager, which records ownership and selection in the store and passes the look
 * to the level, while ShopManager takes the price from the balance. A purchase makes these changes
 * unsaved and then calls Save once, so that step has to come last. RefreshItems rebuilds what the
 * items show from the store and the balance; the money fields here are copies, read again at each
 * refresh.
 */
#include "screens/shop.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/tween_animation.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "services/audio_manager.h"
#include "steps/decoration_step.h"
#include "steps/resin_step.h"
#include "steps/uv_step.h"

namespace lb {

namespace {

// Bounds the search for a look not yet owned, so that it ends even when every one is taken.
constexpr int kRandomUnlockDraws = 50;

// GameManager holds the balance; without one (a bench scene) the store's value stands in.
int CoinBalance(Engine& engine) {
  if (GameManager* game = GameManager::instance.get()) return game->GetCoinsAmount();
  return engine.store().GetInt(store_keys::kCoins, store_keys::kCoinsDefault);
}

void Vibrate(Engine& engine) { engine.app().haptics().Vibrate(ShopManager::kVibrationMs); }

void PlaySound(std::string_view name) {
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play(name);
}

void SetActive(const Ref<GameObject>& object, bool value) {
  if (object) object->SetActive(value);
}

void SetInteractable(const Ref<Button>& button, bool value) {
  if (button) button->interactable = value;
}

void EquipInLevel(StoreItemType itemType, int index) {
  // Without a level only the store changes, and ShopManager::Start puts the stored look on when a
  // level next loads.
  if (LevelManager* level = LevelManager::instance.get()) level->UpdatePlayerItem(itemType, index);
}

// Eases in and out for t from 0 to 1: a quarter of the time covers about 16% of the way, and half
// the time covers half. Callers clamp t, since the curve turns back outside that range.
float Smoothstep(float from, float to, float t) { return from + (to - from) * (t * t * (3 - 2 * t)); }

}  // namespace

// --- ShopManager ------------------------------------------------------------------------

void ShopManager::Awake() {
  // The first shop to wake stays the instance; a later one does not replace it.
  if (!instance) instance = this;
}

void ShopManager::Start() {
  currentActiveTap = 0;
  currentMoneyOwned = CoinBalance(engine());
  // The equipped looks go on at every level load, whether or not the shop is opened.
  if (LevelManager* level = LevelManager::instance.get()) {
    if (uvTools && level->uVStep_Manager) level->uVStep_Manager->UpdateUvScannerPrefab(uvTools->StoredSelection());
    if (resignTools && level->resinStep_Manager)
      level->resinStep_Manager->UpdateResignToolPrefab(resignTools->StoredSelection());
    if (tongTools && level->dragingItems_Manager)
      level->dragingItems_Manager->UpdateTongPrefab(tongTools->StoredSelection());
  }
  if (unlockRandomPriceText) unlockRandomPriceText->text = std::to_string(priceToUnclockItem);
}

// Takes a plain int because currentActiveTap is one. A value that matches no kind gives null,
// which callers check.
ItemsTabManager* ShopManager::TabOfType(int type) const {
  switch (type) {
    case static_cast<int>(StoreItemType::uvScanner):
      return uvTools.get();
    case static_cast<int>(StoreItemType::resintool):
      return resignTools.get();
    case static_cast<int>(StoreItemType::tong):
      return tongTools.get();
    default:
      return nullptr;
  }
}

void ShopManager::OnOpenStoreButtonPressed() {
  Vibrate(engine());
  currentMoneyOwned = CoinBalance(engine());
  if (shopPannelRect) shopPannelRect->gameObject().SetActive(true);
  if (UIManager* ui = UIManager::instance.get()) SetActive(ui->startGameHolder, false);
}

void ShopManager::OnCloseStoreButtonPressed() {
  Vibrate(engine());
  PlaySound("button");
  if (shopPannelRect) shopPannelRect->gameObject().SetActive(false);
  if (UIManager* ui = UIManager::instance.get()) SetActive(ui->startGameHolder, true);
}

void ShopManager::OnUnlockRandomButtonPressed() {
  if (currentMoneyOwned < priceToUnclockItem) return;
  if (ItemsTabManager* tab = TabOfType(currentActiveTap)) tab->OnUnlockRandomPressed();
  CutMoneyFromMoney(priceToUnclockItem);
  engine().store().Save();  // the look won and its price in one commit
  RefreshStore();
}

// With switchItems true the two content holders are swapped here, and only for tabs 0 and 1.
// TabButton passes false because it shows and hides its own content.
void ShopManager::OnTabPressedCall(int value, bool switchItems) {
  Vibrate(engine());
  if (switchItems) {
    const bool second = value == 1;
    if (value == 0 || second) {
      if (charcterTap) SetActive(charcterTap->contentHolder, !second);
      if (weoponTap) SetActive(weoponTap->contentHolder, second);
    }
  }
  currentActiveTap = value;
}

void ShopManager::CutMoneyFromMoney(int value) {
  currentMoneyOwned -= value;
  // Lowers the balance without committing it, so the caller must call Save once the rest of the
  // purchase is written.
  if (GameManager* game = GameManager::instance.get()) game->AddCoinsAmountUnsaved(-value);
}

// Refreshes the one tab of the given type and leaves the others as they are.
void ShopManager::RefreshStoreExcept(StoreItemType itemType) {
  currentMoneyOwned = CoinBalance(engine());
  if (ItemsTabManager* tab = TabOfType(static_cast<int>(itemType))) tab->RefreshItems();
}

void ShopManager::RefreshStore() {
  currentMoneyOwned = CoinBalance(engine());
  for (ItemsTabManager* tab : {resignTools.get(), tongTools.get(), uvTools.get()})
    if (tab) tab->RefreshItems();
}

void ShopManager::ShakeMoney() {
  if (!coinsShake) return;
  // A shake cut short would leave the counter off its place for the next one to start from.
  engine().tweens().Kill(coinsShake->transform(), true);
  coinsShake->DOPlayById(kCoinsShakeId);
}

void ShopManager::ShowPrizeUI() { SetActive(prizeUI, true); }

void ShopManager::UnlockSecondWeopon() {
  if (!tongTools) return;
  tongTools->UnlockItemWithID(1);
  tongTools->OnItemButtonPressed(1);
}

Routine ShopManager::Slide(float from, float to) {
  float clock = 0;
  while (clock <= kSlideSeconds) {
    clock += engine().time().deltaTime;
    // The loop ends only after a pass in which the clock has gone beyond the slide's length. The
    // clamp gives that pass t = 1, so the panel stops exactly at its target whatever the frame
    // rate.
    const float t = std::clamp(clock / kSlideSeconds, 0.0f, 1.0f);
    if (shopPannelRect) shopPannelRect->anchoredPosition = {0, Smoothstep(from, to, t)};
    co_await NextFrame();
  }
}

Routine ShopManager::CloseShop() {
  // The coin counter is hidden before the panel moves. OpenShop does the reverse, showing it and
  // accepting input only once the panel is in place.
  SetActive(shopPanelCoins, false);
  co_await Slide(0, -kSlideDistance);
}

Routine ShopManager::OpenShop() {
  co_await Slide(-kSlideDistance, 0);
  if (shopPanneCanvasGroup) shopPanneCanvasGroup->interactable = true;
  SetActive(shopPanelCoins, true);
}

// --- ItemsTabManager --------------------------------------------------------------------

int ItemsTabManager::StoredSelection() {
  const int stored = engine().store().GetInt(SelectKey(), 0);
  // The stored number is checked against the list: with 3 looks, a stored 5 gives 0. The store
  // itself is not corrected, so the number stays there until another look is chosen.
  if (stored >= 0 && stored < static_cast<int>(items.size())) return stored;
  // A save from a build with more looks, or an edited one: the free look stands in until
  // the player picks. The manager and the tab both read it, so it is told once.
  if (!selectionReported)
    engine().log().Debug("Shop selection " + std::to_string(stored) + " not Found under " + SelectKey());
  selectionReported = true;
  return 0;
}

const std::string& ItemsTabManager::SelectKey() {
  // Built on first use, because ShopManager::Start may ask for the selection before this tab's own
  // Start has run.
  if (selectItemKey.empty()) selectItemKey = itemSaveId + std::string(store_keys::kSelectedSuffix);
  return selectItemKey;
}

// Null for an index out of range as well as for an empty slot, so callers need just one check.
ShopItemUI* ItemsTabManager::Item(int index) const {
  if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
  return items[static_cast<size_t>(index)].get();
}

void ItemsTabManager::Start() {
  if (ShopManager* shop = ShopManager::instance.get()) priceToUnlockItem = shop->priceToUnclockItem;
  selectItemKey = itemSaveId + std::string(store_keys::kSelectedSuffix);
  currentSelectedIndex = StoredSelection();
  startCalled = true;
  RefreshItems();
}

void ItemsTabManager::OnEnable() {
  // Until Start has read the stored selection there is nothing right to highlight, so the first
  // refresh is left to Start.
  if (startCalled) RefreshItems();
  StartRoutine(WaitFrameToRegreshProgress());
}

void ItemsTabManager::RefreshItems() {
  // Look 0 is free and has no key in the store, so the count begins at 1 and the loop below at
  // index 1.
  ownedItemsCount = 1;
  if (ShopItemUI* free = Item(0)) {
    SetInteractable(free->mybutton, true);
    free->owned = true;
    free->shakeCoinWhenPressed = false;
    SetActive(free->priceHolder, false);
    SetActive(free->selectStateImage, false);
  }
  currentMoney = CoinBalance(engine());
  PersistentStore& store = engine().store();
  for (int i = 1; i < static_cast<int>(items.size()); ++i) {
    ShopItemUI* item = Item(i);
    if (!item) continue;
    if (store.GetInt(ItemKey(i), 0) != 0) {
      SetInteractable(item->mybutton, true);
      item->owned = true;
      item->shakeCoinWhenPressed = false;
      SetActive(item->selectStateImage, false);
      SetActive(item->priceHolder, false);
      ++ownedItemsCount;
    } else {
      item->owned = false;
      // Makes a press shake the coin counter instead of buying. A balance equal to the price is
      // enough: 100 coins buy a look that costs 100.
      item->shakeCoinWhenPressed = currentMoney < item->price;
      SetActive(item->selectStateImage, false);
    }
  }
  // Every highlight was cleared above, so setting this one last leaves a single look marked.
  if (ShopItemUI* selected = Item(currentSelectedIndex)) SetActive(selected->selectStateImage, true);
  // Needs both the coins and something left to win: with 4 of 4 looks owned the button stays off
  // however high the balance.
  SetInteractable(unlockRandomButton,
                  currentMoney >= priceToUnlockItem && ownedItemsCount < static_cast<int>(items.size()));
}

void ItemsTabManager::Equip(int index) {
  currentSelectedIndex = index;
  // Written but not committed. Callers save afterwards, which lets a purchase go into the same
  // commit.
  engine().store().SetInt(SelectKey(), index);
  EquipInLevel(itemType, index);
}

void ItemsTabManager::OnItemButtonPressed(int id) {
  // The old highlight has to go before Equip overwrites currentSelectedIndex, the only record of
  // which item carries it.
  if (ShopItemUI* current = Item(currentSelectedIndex)) SetActive(current->selectStateImage, false);
  if (ShopItemUI* item = Item(id)) SetActive(item->selectStateImage, true);
  Equip(id);
  engine().store().Save();
}

// Marks the look as owned, then selects and equips it. It neither charges for it nor saves; both
// are left to the caller.
void ItemsTabManager::UnlockAndSelectItemWithIndex(int value) {
  if (ShopItemUI* current = Item(currentSelectedIndex)) SetActive(current->selectStateImage, false);
  if (ShopItemUI* item = Item(value)) {
    SetInteractable(item->mybutton, true);
    SetActive(item->selectStateImage, true);
    item->owned = true;
    SetActive(item->priceHolder, false);
  }
  currentSelectedIndex = value;
  // The look's own index is stored as the mark of ownership. From 1 upwards it is never zero, and
  // nonzero is what RefreshItems tests for.
  engine().store().SetInt(ItemKey(value), value);
  Equip(value);
}

// Does not check the balance. ShopItemUI sends a press here only when shakeCoinWhenPressed is
// false, and RefreshItems works that flag out from the balance and the price.
void ItemsTabManager::OnUnlockItemButtonPressed(int value) {
  UnlockAndSelectItemWithIndex(value);
  ShopManager* shop = ShopManager::instance.get();
  if (ShopItemUI* item = Item(value); shop && item) shop->CutMoneyFromMoney(item->price);
  // The look, its selection and its price in one commit: a game stopped at any moment
  // keeps the look only with the coins spent.
  engine().store().Save();
  // The purchase has lowered the balance, so the other looks in this tab are judged again for
  // whether they can be bought.
  if (shop) shop->RefreshStoreExcept(itemType);
  StartRoutine(RefreshNextFrame());
}

void ItemsTabManager::OnUnlockRandomPressed() {
  const int count = static_cast<int>(items.size());
  if (count > 1) {
    for (int draw = 0; draw < kRandomUnlockDraws; ++draw) {
      // Starts at 1 because look 0 is owned from the outset. An empty slot or an owned look simply
      // leads to another draw.
      const int index = engine().random().Range(1, count);
      ShopItemUI* item = Item(index);
      if (item && !item->owned) {
        UnlockAndSelectItemWithIndex(index);
        break;
      }
    }
  }
  if (ShopManager* shop = ShopManager::instance.get()) shop->RefreshStoreExcept(itemType);
  StartRoutine(RefreshNextFrame());
}

void ItemsTabManager::UnlockItemWithID(int value) {
  currentSelectedIndex = value;
  PersistentStore& store = engine().store();
  store.SetInt(ItemKey(value), value);
  store.SetInt(SelectKey(), value);
  store.Save();
}

Routine ItemsTabManager::RefreshNextFrame() {
  co_await NextFrame();
  RefreshItems();
}

Routine ItemsTabManager::WaitFrameToRegreshProgress() {
  if (progressFillImage) {
    // A fill still running from an earlier opening would work against the new one, so it is
    // stopped and the bar restarts from empty.
    engine().tweens().Kill(*progressFillImage);
    progressFillImage->fillAmount = 0;
  }
  // On the first opening ownedItemsCount is filled in by the refresh in Start, so the text and the
  // bar wait a frame for it. With 2 of 8 looks owned they show "2/8" and fill to 0.25.
  co_await NextFrame();
  const int count = static_cast<int>(items.size());
  if (unlockedCountText) unlockedCountText->text = std::to_string(ownedItemsCount) + "/" + std::to_string(count);
  if (progressFillImage && count > 0)
    DOFillAmount(engine(), *progressFillImage, static_cast<float>(ownedItemsCount) / static_cast<float>(count),
                 kProgressSeconds);
}

// --- ShopItemUI -------------------------------------------------------------------------

void ShopItemUI::Start() {
  if (priceText) priceText->text = std::to_string(price);
}

void ShopItemUI::OnButtonPresses() {
  Vibrate(engine());
  // Tested before ownership, which works because RefreshItems clears this flag for owned looks:
  // they can be equipped at any balance.
  if (shakeCoinWhenPressed) {
    if (ShopManager* shop = ShopManager::instance.get()) shop->ShakeMoney();
    return;
  }
  if (!tabManager) return;
  if (owned)
    tabManager->OnItemButtonPressed(id);
  else
    tabManager->OnUnlockItemButtonPressed(id);
}

void ShopItemUI::SetStateImage(const SpriteRef& value, bool isOwned) {
  if (stateImage) stateImage->sprite = value;
  SetInteractable(mybutton, isOwned);
  // The price and the button are opposites here: an owned look can be pressed and shows no price,
  // while one not owned shows its price and cannot be pressed.
  SetActive(priceHolder, !isOwned);
}

void ShopItemUI::SetPriceHolderState(bool value) { SetActive(priceHolder, value); }

// --- TabButton --------------------------------------------------------------------------

void TabButton::OnTapPressed(bool value) {
  // A tab being switched off only hides its content. The one switched on reports itself to the
  // shop, so currentActiveTap is not changed by the tab being left.
  if (!value) {
    SetActive(contentHolder, false);
    return;
  }
  if (ShopManager* shop = ShopManager::instance.get()) shop->OnTabPressedCall(static_cast<int>(storeItemType), false);
  SetActive(contentHolder, true);
  PlaySound("pop");
  Vibrate(engine());
}

void TabButton::SetTapState(bool value) { SetActive(contentHolder, value); }

}  // namespace lb
