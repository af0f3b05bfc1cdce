#include "screens/shop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/game_fixture.h"
#include "common/store_commits.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "core/store_keys.h"
#include "platform/game_object.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"
#include "steps/decoration_step.h"
#include "steps/resin_step.h"
#include "steps/uv_step.h"

namespace lb {
namespace {

using testing::GameFixture;

constexpr StoreItemType kTypes[] = {StoreItemType::uvScanner, StoreItemType::resintool, StoreItemType::tong};

// The real game scene with the shop built into it; the store is seeded as an earlier run
// would have left it.
class ShopTest : public GameFixture {
 protected:
  ShopManager& shop() { return *ShopManager::instance; }
  ItemsTabManager& tab(StoreItemType type) {
    switch (type) {
      case StoreItemType::uvScanner:
        return *shop().uvTools;
      case StoreItemType::resintool:
        return *shop().resignTools;
      case StoreItemType::tong:
        break;
    }
    return *shop().tongTools;
  }
  ShopItemUI& item(StoreItemType type, int index) { return *tab(type).items.at(static_cast<size_t>(index)); }
  static std::string ItemName(StoreItemType type, int index) {
    return "ShopItem" + std::to_string(static_cast<int>(type)) + "_" + std::to_string(index);
  }
  static std::string TabName(StoreItemType type) { return "ShopTab" + std::to_string(static_cast<int>(type)); }
  // The editor's prefixes, read from the scene so the tests follow its data.
  std::string SelectedKey(StoreItemType type) { return tab(type).itemSaveId + "Selected"; }
  int Coins() { return GameManager::instance->currentCoinAmount; }
  std::string PanelCoins() { return shop().shopPanelCoins->GetComponent<Text>()->text; }

  // The skin index each step was last asked to wear.
  int Worn(StoreItemType type) {
    LevelManager& level = *LevelManager::instance;
    switch (type) {
      case StoreItemType::uvScanner:
        return level.uVStep_Manager->scannerSkin;
      case StoreItemType::resintool:
        return level.resinStep_Manager->toolSkin;
      case StoreItemType::tong:
        break;
    }
    return level.dragingItems_Manager->tongSkin;
  }

  void OpenShop() {
    Tap("ShopButton");
    Step();  // the shown tab starts
  }
  // Opens the shop on that tab, started and refreshed.
  void OpenOn(StoreItemType type) {
    OpenShop();
    if (type != StoreItemType::uvScanner) Tap(TabName(type));
    Step();
  }
  // The tabs' store prefixes by StoreItemType, read from a first load of the scene (they
  // are the scene's data); the folder is fresh again afterwards.
  std::vector<std::string> Prefixes() {
    Launch();
    std::vector<std::string> prefixes;
    for (StoreItemType type : kTypes) prefixes.push_back(tab(type).itemSaveId);
    Forget();
    return prefixes;
  }
  // Back to a fresh install for the next case of a table.
  void Forget() {
    session.reset();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  bool Marked(StoreItemType type, int index) { return item(type, index).selectStateImage->activeSelf(); }
};

TEST_F(ShopTest, FreshInstallOwnsAndEquipsOnlyTheFreeLookOfEveryTab) {
  struct Case {
    int coins;
    bool unlockable;
  };
  const Case cases[] = {{0, false}, {119, false}, {120, true}, {5000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    SeedStore({{std::string(store_keys::kCoins), c.coins}});
    Launch();
    ASSERT_EQ(shop().priceToUnclockItem, 120);
    for (StoreItemType type : kTypes) {
      SCOPED_TRACE(static_cast<int>(type));
      EXPECT_EQ(Worn(type), 0);
      if (type == StoreItemType::uvScanner)
        OpenShop();
      else
        Tap(TabName(type));
      Step(2);  // the count shows one frame after the tab is enabled
      ItemsTabManager& t = tab(type);
      const int n = static_cast<int>(t.items.size());
      ASSERT_GE(n, 2);
      EXPECT_EQ(t.ownedItemsCount, 1);
      EXPECT_EQ(t.currentSelectedIndex, 0);
      EXPECT_EQ(t.unlockedCountText->text, "1/" + std::to_string(n));
      EXPECT_TRUE(item(type, 0).owned);
      EXPECT_FALSE(item(type, 0).priceHolder->activeSelf());
      EXPECT_TRUE(Marked(type, 0));
      for (int i = 1; i < n; ++i) {
        EXPECT_FALSE(item(type, i).owned);
        EXPECT_FALSE(Marked(type, i));
        EXPECT_TRUE(item(type, i).priceHolder->activeSelf());
        EXPECT_EQ(item(type, i).priceText->text, std::to_string(item(type, i).price));
        EXPECT_EQ(item(type, i).shakeCoinWhenPressed, c.coins < item(type, i).price);
      }
      EXPECT_EQ(t.unlockRandomButton->interactable, c.unlockable);
    }
    EXPECT_EQ(shop().unlockRandomPriceText->text, "120");
    EXPECT_EQ(PanelCoins(), std::to_string(c.coins));
    Forget();
  }
}

TEST_F(ShopTest, AnUnaffordableItemOnlyShakesTheCoinCounter) {
  SeedStore({{std::string(store_keys::kCoins), 100}});
  Launch();
  OpenOn(StoreItemType::resintool);
  ASSERT_GT(item(StoreItemType::resintool, 1).price, 100);
  Transform& counter = shop().shopPanelCoins->transform();
  const Vector3 rest = counter.localPosition();

  Tap(ItemName(StoreItemType::resintool, 1));
  Step(3);
  EXPECT_NE(counter.localPosition().x, rest.x) << "the counter shakes";
  EXPECT_EQ(Coins(), 100);
  EXPECT_EQ(StoredInt(tab(StoreItemType::resintool).ItemKey(1), 0), 0);
  EXPECT_EQ(StoredInt(SelectedKey(StoreItemType::resintool), 0), 0);
  EXPECT_FALSE(item(StoreItemType::resintool, 1).owned);
  EXPECT_TRUE(Marked(StoreItemType::resintool, 0));
  EXPECT_EQ(Worn(StoreItemType::resintool), 0);
  // A second press mid-shake restarts it from rest, and the counter comes back to rest.
  Tap(ItemName(StoreItemType::resintool, 1));
  StepSeconds(1);
  EXPECT_NEAR(counter.localPosition().x, rest.x, 1e-3f);
}

TEST_F(ShopTest, BuyingStoresOwnershipAndSelectionSpendsThePriceAndEquipsTheStep) {
  for (StoreItemType type : kTypes) {
    SCOPED_TRACE(static_cast<int>(type));
    SeedStore({{std::string(store_keys::kCoins), 500}});
    Launch();
    OpenOn(type);
    const int price = item(type, 3).price;
    ASSERT_LE(price, 500);

    Tap(ItemName(type, 3));
    EXPECT_EQ(StoredInt(tab(type).ItemKey(3), 0), 3);
    EXPECT_EQ(StoredInt(SelectedKey(type), 0), 3);
    EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), 0), 500 - price);
    EXPECT_EQ(Coins(), 500 - price);
    EXPECT_EQ(shop().currentMoneyOwned, 500 - price);
    EXPECT_EQ(PanelCoins(), std::to_string(500 - price));
    EXPECT_EQ(Worn(type), 3);
    // Only this tab's keys were written, and never item 0's.
    for (StoreItemType other : kTypes)
      if (other != type) {
        EXPECT_EQ(StoredInt(SelectedKey(other), -1), -1);
      }
    EXPECT_FALSE(engine().store().HasKey(tab(type).ItemKey(0)));

    Step();  // the second refresh
    EXPECT_TRUE(item(type, 3).owned);
    EXPECT_FALSE(item(type, 3).priceHolder->activeSelf());
    EXPECT_TRUE(Marked(type, 3));
    EXPECT_FALSE(Marked(type, 0));
    EXPECT_EQ(tab(type).ownedItemsCount, 2);
    // What is left no longer pays for the dearer looks.
    for (int i = 1; i < 3; ++i) EXPECT_EQ(item(type, i).shakeCoinWhenPressed, 500 - price < item(type, i).price);
    Forget();
  }
}

// A purchase is the look, its selection and its price together: one commit, so a game
// killed at any moment keeps the look only with the coins spent. Each button pressed twice:
// the second press of a bought look changes nothing, a second random unlock is a second
// purchase in a commit of its own, and a new process finds exactly what was paid.
TEST_F(ShopTest, EveryPurchaseReachesTheDiskInOneCommit) {
  struct Case {
    const char* name;
    StoreItemType type;
    bool random;  // the unlock-random button instead of the look's own
  };
  const Case cases[] = {{"buying a UV scanner", StoreItemType::uvScanner, false},
                        {"buying tongs", StoreItemType::tong, false},
                        {"a random resin tool", StoreItemType::resintool, true},
                        {"random tongs", StoreItemType::tong, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeedStore({{std::string(store_keys::kCoins), 1000}});
    Launch();
    OpenOn(c.type);
    const std::string button = c.random ? std::string("UnlockRandomButton") : ItemName(c.type, 3);
    int spent = 0;
    std::set<int> owned;
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(press);
      const int before = testing::CommitsInLog(StorePath());
      const int coins = Coins();
      Tap(button);
      Step();
      const int index = tab(c.type).currentSelectedIndex;
      ASSERT_GE(index, 1);
      const bool bought = owned.insert(index).second;
      // Equipping the look already worn changes nothing, on disk either.
      EXPECT_EQ(testing::CommitsInLog(StorePath()) - before, bought ? 1 : 0);
      EXPECT_EQ(bought, c.random || press == 1) << "a bought look is not bought again";
      spent += coins - Coins();
      EXPECT_EQ(coins - Coins(), bought ? (c.random ? shop().priceToUnclockItem : item(c.type, 3).price) : 0);
      EXPECT_EQ(StoredInt(tab(c.type).ItemKey(index), 0), index);
      EXPECT_EQ(StoredInt(SelectedKey(c.type), -1), index);
      EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), 1000 - spent);
    }
    const int equipped = tab(c.type).currentSelectedIndex;
    session.reset();  // the next process
    Launch();
    EXPECT_EQ(Coins(), 1000 - spent);
    EXPECT_EQ(Worn(c.type), equipped);
    for (int index : owned) EXPECT_EQ(StoredInt(tab(c.type).ItemKey(index), 0), index);
    Forget();
  }
}

// With all but one look owned, every seed must land on that one; once nothing is left the
// button is off and a press that still arrives changes no look.
TEST_F(ShopTest, RandomUnlockDrawsOnlyLockedItemsOfTheActiveTabUntilNoneIsLeft) {
  const std::vector<std::string> prefixes = Prefixes();
  const std::string& tongPrefix = prefixes[static_cast<size_t>(StoreItemType::tong)];
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    const int locked = 1 + static_cast<int>(seed % 3);
    std::vector<std::pair<std::string, int>> store = {{std::string(store_keys::kCoins), 1000}};
    for (int i = 1; i <= 3; ++i)
      if (i != locked) store.push_back({tongPrefix + std::to_string(i), i});
    SeedStore(store);
    Launch(seed);
    OpenOn(StoreItemType::tong);
    ItemsTabManager& tongs = tab(StoreItemType::tong);
    ASSERT_EQ(tongs.items.size(), 4u);
    ASSERT_TRUE(tongs.unlockRandomButton->interactable);

    Tap("UnlockRandomButton");
    Step();
    EXPECT_EQ(Coins(), 1000 - shop().priceToUnclockItem);
    EXPECT_EQ(tongs.currentSelectedIndex, locked);
    EXPECT_EQ(StoredInt(tongPrefix + std::to_string(locked), 0), locked);
    EXPECT_EQ(StoredInt(SelectedKey(StoreItemType::tong), 0), locked);
    EXPECT_EQ(Worn(StoreItemType::tong), locked);
    EXPECT_TRUE(Marked(StoreItemType::tong, locked));
    // The other tabs were never touched.
    for (StoreItemType other : {StoreItemType::uvScanner, StoreItemType::resintool})
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(StoredInt(tab(other).ItemKey(i), 0), 0);

    EXPECT_EQ(tongs.ownedItemsCount, 4);
    EXPECT_FALSE(tongs.unlockRandomButton->interactable);
    Tap(ItemName(StoreItemType::tong, 0));
    shop().OnUnlockRandomButtonPressed();
    Step();
    EXPECT_EQ(tongs.currentSelectedIndex, 0);
    EXPECT_EQ(Worn(StoreItemType::tong), 0);
    EXPECT_EQ(StoredInt(SelectedKey(StoreItemType::tong), -1), 0);
    EXPECT_EQ(Coins(), 1000 - 2 * shop().priceToUnclockItem) << "the price goes even when nothing was left";
    EXPECT_FALSE(tongs.unlockRandomButton->interactable);
    Forget();
  }
}

// A purchase refreshes only its own tab; the others catch up with the balance when shown.
TEST_F(ShopTest, AnotherTabSeesTheBalanceLeftByAPurchase) {
  SeedStore({{std::string(store_keys::kCoins), 300}});
  Launch();
  OpenShop();
  ASSERT_FALSE(item(StoreItemType::uvScanner, 1).shakeCoinWhenPressed);
  Tap(TabName(StoreItemType::resintool));
  Tap(ItemName(StoreItemType::resintool, 2));
  ASSERT_LT(Coins(), item(StoreItemType::uvScanner, 1).price);
  Tap(TabName(StoreItemType::uvScanner));
  EXPECT_TRUE(item(StoreItemType::uvScanner, 1).shakeCoinWhenPressed);
  Tap(ItemName(StoreItemType::uvScanner, 1));
  EXPECT_FALSE(item(StoreItemType::uvScanner, 1).owned);
  EXPECT_EQ(Coins(), 300 - item(StoreItemType::resintool, 2).price);
}

TEST_F(ShopTest, RandomUnlockNeedsItsPrice) {
  SeedStore({{std::string(store_keys::kCoins), 119}});
  Launch();
  OpenOn(StoreItemType::resintool);
  shop().OnUnlockRandomButtonPressed();
  Step();
  EXPECT_EQ(Coins(), 119);
  EXPECT_EQ(tab(StoreItemType::resintool).ownedItemsCount, 1);
  EXPECT_EQ(StoredInt(SelectedKey(StoreItemType::resintool), -1), -1);
}

TEST_F(ShopTest, ARandomlyUnlockedDearItemIsEquippedByPressingItLater) {
  SeedStore({{std::string(store_keys::kCoins), 120}});
  Launch();
  OpenOn(StoreItemType::resintool);
  Tap("UnlockRandomButton");
  Step();
  ASSERT_EQ(Coins(), 0);
  const int won = tab(StoreItemType::resintool).currentSelectedIndex;
  ASSERT_GE(won, 1);
  ASSERT_GT(item(StoreItemType::resintool, won).price, Coins());

  Tap(ItemName(StoreItemType::resintool, 0));
  EXPECT_EQ(Worn(StoreItemType::resintool), 0);
  EXPECT_EQ(StoredInt(SelectedKey(StoreItemType::resintool), -1), 0);
  Tap(ItemName(StoreItemType::resintool, won));
  EXPECT_EQ(Worn(StoreItemType::resintool), won);
  EXPECT_EQ(StoredInt(SelectedKey(StoreItemType::resintool), -1), won);
  EXPECT_TRUE(Marked(StoreItemType::resintool, won));
  EXPECT_FALSE(Marked(StoreItemType::resintool, 0));
  EXPECT_EQ(Coins(), 0);
}

// Equipping writes the selection at once; the next load of the scene (a new process)
// reads it back and the step wears the look before the shop is ever opened.
TEST_F(ShopTest, TheEquippedItemSurvivesAReloadAndIsWornAtLevelStart) {
  SeedStore({{std::string(store_keys::kCoins), 1000}});
  Launch();
  OpenOn(StoreItemType::tong);
  Tap(ItemName(StoreItemType::tong, 2));  // bought and equipped
  Tap(ItemName(StoreItemType::tong, 0));
  Tap(ItemName(StoreItemType::tong, 2));  // owned: equipped again, nothing spent
  EXPECT_EQ(Coins(), 1000 - item(StoreItemType::tong, 2).price);
  const std::string key = SelectedKey(StoreItemType::tong);
  EXPECT_EQ(StoredInt(key, -1), 2);

  session.reset();
  Launch();
  EXPECT_EQ(Worn(StoreItemType::tong), 2);
  EXPECT_TRUE(LevelManager::instance->dragingItems_Manager->tongPrefab);
  EXPECT_EQ(Worn(StoreItemType::resintool), 0);
  OpenOn(StoreItemType::tong);
  EXPECT_EQ(tab(StoreItemType::tong).currentSelectedIndex, 2);
  EXPECT_TRUE(Marked(StoreItemType::tong, 2));
  EXPECT_TRUE(item(StoreItemType::tong, 2).owned);
}

TEST_F(ShopTest, EveryStepWearsItsStoredLookAtLevelStart) {
  const std::vector<std::string> prefixes = Prefixes();
  ASSERT_EQ(std::set<std::string>(prefixes.begin(), prefixes.end()).size(), 3u) << "prefixes must differ";

  struct Case {
    int uv, resin, tong;
  };
  const Case cases[] = {{1, 2, 3}, {3, 0, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uv) + std::to_string(c.resin) + std::to_string(c.tong));
    const int wanted[] = {c.uv, c.resin, c.tong};
    std::vector<std::pair<std::string, int>> seed;
    for (size_t t = 0; t < 3; ++t) {
      seed.push_back({prefixes[t] + "Selected", wanted[t]});
      if (wanted[t] > 0) seed.push_back({prefixes[t] + std::to_string(wanted[t]), wanted[t]});
    }
    SeedStore(seed);
    Launch();
    for (size_t t = 0; t < 3; ++t) EXPECT_EQ(Worn(kTypes[t]), wanted[t]);
    LevelManager& level = *LevelManager::instance;
    EXPECT_TRUE(level.uVStep_Manager->spawnedPrefab);
    EXPECT_TRUE(level.resinStep_Manager->fillerPrefab);
    EXPECT_TRUE(level.dragingItems_Manager->tongPrefab);
    Forget();
  }
}

// Item 0 is owned whatever the store says, and a stored selection past the list falls back
// to it rather than leaving the tab without an equipped look.
TEST_F(ShopTest, TheFreeLookIsAlwaysOwned) {
  const std::string prefix = Prefixes()[static_cast<size_t>(StoreItemType::resintool)];
  SeedStore({{prefix + "0", 0}, {prefix + "Selected", 99}, {std::string(store_keys::kCoins), 0}});
  Launch();
  OpenOn(StoreItemType::resintool);
  EXPECT_TRUE(item(StoreItemType::resintool, 0).owned);
  EXPECT_TRUE(item(StoreItemType::resintool, 0).mybutton->interactable);
  EXPECT_FALSE(item(StoreItemType::resintool, 0).shakeCoinWhenPressed);
  EXPECT_EQ(tab(StoreItemType::resintool).currentSelectedIndex, 0);
  EXPECT_TRUE(Marked(StoreItemType::resintool, 0));
  // Pressing it with no coins equips it.
  Tap(ItemName(StoreItemType::resintool, 0));
  EXPECT_EQ(StoredInt(prefix + "Selected", -1), 0);
  EXPECT_EQ(Worn(StoreItemType::resintool), 0);
}

// A stored selection that names no item of its tab (an edited store, or one from a build with
// more looks): the step wears the free look, the tab marks it, and one line says so.
enum class OffTheList { negative, justPast, intLimit };
struct StrayCase {
  StoreItemType type;
  OffTheList where;
};
std::string StrayName(const StrayCase& c) {
  const char* types[] = {"UvScanner", "ResinTool", "Tongs"};
  const char* wheres[] = {"Negative", "JustPastTheList", "AtTheIntLimit"};
  return std::string(types[static_cast<int>(c.type)]) + wheres[static_cast<int>(c.where)];
}
void PrintTo(const StrayCase& c, std::ostream* out) { *out << StrayName(c); }

class StraySelectionTest : public ShopTest, public ::testing::WithParamInterface<StrayCase> {
 protected:
  // The clone of the look the step shows, if any.
  GameObject* WornLook(StoreItemType type) {
    LevelManager& level = *LevelManager::instance;
    switch (type) {
      case StoreItemType::uvScanner:
        return level.uVStep_Manager->spawnedPrefab.get();
      case StoreItemType::resintool:
        return level.resinStep_Manager->fillerPrefab.get();
      case StoreItemType::tong:
        break;
    }
    return level.dragingItems_Manager->tongPrefab.get();
  }
};

TEST_P(StraySelectionTest, TheStepWearsTheFreeLookAndTheTabMarksIt) {
  const StrayCase c = GetParam();
  Launch();  // the scene's own data: the tab's prefix and its number of items
  const std::string key = SelectedKey(c.type);
  const int count = static_cast<int>(tab(c.type).items.size());
  const std::string freeLook = WornLook(c.type)->name();
  Forget();
  const int stored = c.where == OffTheList::negative ? -1 : c.where == OffTheList::justPast ? count : INT_MAX;
  SeedStore({{key, stored}, {std::string(store_keys::kCoins), 1000}});

  Launch();
  EXPECT_EQ(Worn(c.type), 0);
  GameObject* look = WornLook(c.type);
  ASSERT_NE(look, nullptr) << "the tool is still in the level";
  EXPECT_EQ(look->name(), freeLook);
  for (StoreItemType other : kTypes) {
    if (other != c.type) {
      EXPECT_NE(WornLook(other), nullptr);
    }
  }
  OpenOn(c.type);
  EXPECT_EQ(tab(c.type).currentSelectedIndex, 0);
  EXPECT_TRUE(Marked(c.type, 0));
  const std::string line = "Shop selection " + std::to_string(stored) + " not Found under " + key;
  const std::vector<std::string> lines = engine().log().DebugLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
  // Nothing is written until the player picks; then the pick stands.
  EXPECT_EQ(StoredInt(key, -2), stored);
  Tap(ItemName(c.type, 1));  // bought with the seeded coins and equipped
  EXPECT_EQ(Worn(c.type), 1);
  EXPECT_EQ(StoredInt(key, -2), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StraySelectionTest,
    ::testing::Values(StrayCase{StoreItemType::uvScanner, OffTheList::justPast},
                      StrayCase{StoreItemType::resintool, OffTheList::justPast},
                      StrayCase{StoreItemType::tong, OffTheList::justPast},
                      StrayCase{StoreItemType::uvScanner, OffTheList::negative},
                      StrayCase{StoreItemType::resintool, OffTheList::negative},
                      StrayCase{StoreItemType::tong, OffTheList::negative},
                      StrayCase{StoreItemType::tong, OffTheList::intLimit}),
    [](const ::testing::TestParamInfo<StrayCase>& info) { return StrayName(info.param); });

TEST_F(ShopTest, SwitchingTabsShowsOneContentAndRestartsItsFillBar) {
  const std::string prefix = Prefixes()[static_cast<size_t>(StoreItemType::resintool)];
  SeedStore({{prefix + "1", 1}, {prefix + "3", 3}});
  Launch();
  OpenShop();
  EXPECT_EQ(shop().currentActiveTap, 0);
  Tap(TabName(StoreItemType::resintool));
  ItemsTabManager& resin = tab(StoreItemType::resintool);
  EXPECT_EQ(shop().currentActiveTap, 1);
  for (StoreItemType type : kTypes)
    EXPECT_EQ(tab(type).gameObject().activeSelf(), type == StoreItemType::resintool) << static_cast<int>(type);
  const float share = 3.0f / static_cast<float>(resin.items.size());
  EXPECT_EQ(resin.progressFillImage->fillAmount, 0.0f);
  Step();  // the count shows one frame after the tab is enabled
  EXPECT_EQ(resin.unlockedCountText->text, "3/" + std::to_string(resin.items.size()));
  StepSeconds(ItemsTabManager::kProgressSeconds / 2);
  EXPECT_GT(resin.progressFillImage->fillAmount, 0.0f);
  EXPECT_LT(resin.progressFillImage->fillAmount, share);
  StepSeconds(ItemsTabManager::kProgressSeconds / 2 + 0.1);
  EXPECT_NEAR(resin.progressFillImage->fillAmount, share, 1e-4f);

  // Away and back: the bar starts from empty again.
  Tap(TabName(StoreItemType::tong));
  EXPECT_EQ(shop().currentActiveTap, 2);
  engine().input().PointerDown(*session->ScreenPointOf(TabName(StoreItemType::resintool)));
  Step();
  engine().input().PointerUp(*session->ScreenPointOf(TabName(StoreItemType::resintool)));
  Step();
  EXPECT_LT(resin.progressFillImage->fillAmount, share / 2);
  StepSeconds(ItemsTabManager::kProgressSeconds + 0.1);
  EXPECT_NEAR(resin.progressFillImage->fillAmount, share, 1e-4f);
  // Pressing the tab on show changes nothing.
  Tap(TabName(StoreItemType::resintool));
  EXPECT_TRUE(resin.gameObject().activeSelf());
  EXPECT_EQ(shop().currentActiveTap, 1);
}

TEST_F(ShopTest, PanelSlidesOutAndBackWithASmoothstep) {
  Launch();
  ShopManager& s = shop();
  s.shopPannelRect->gameObject().SetActive(true);
  s.shopPanneCanvasGroup->interactable = false;
  // The clock advances before the position is set: frame k shows t = 2 k dt.
  auto expectedAt = [](int frames, float from, float to) {
    const float t = std::min(1.0f, 2 * static_cast<float>(frames) * kDt);
    return from + (to - from) * (3 * t * t - 2 * t * t * t);
  };
  s.StartRoutine(s.CloseShop());
  EXPECT_FALSE(s.shopPanelCoins->activeSelf());
  EXPECT_NEAR(s.shopPannelRect->anchoredPosition.y, expectedAt(1, 0, -700), 1e-3f);
  Step(14);
  EXPECT_NEAR(s.shopPannelRect->anchoredPosition.y, expectedAt(15, 0, -700), 1e-2f);
  Step(30);
  EXPECT_NEAR(s.shopPannelRect->anchoredPosition.y, -700, 1e-3f);

  s.StartRoutine(s.OpenShop());
  Step(14);
  EXPECT_NEAR(s.shopPannelRect->anchoredPosition.y, expectedAt(15, -700, 0), 1e-2f);
  EXPECT_FALSE(s.shopPanneCanvasGroup->interactable);
  EXPECT_FALSE(s.shopPanelCoins->activeSelf());
  Step(30);
  EXPECT_NEAR(s.shopPannelRect->anchoredPosition.y, 0, 1e-3f);
  EXPECT_TRUE(s.shopPanneCanvasGroup->interactable);
  EXPECT_TRUE(s.shopPanelCoins->activeSelf());
}

// The whole way through, as a player: open the shop from the start screen, buy a resin tool
// look with the coins of earlier levels, put on another and back, close, start the level.
TEST_F(ShopTest, PlayerBuysAResinToolLookAndPoursWithIt) {
  SeedStore({{std::string(store_keys::kCoins), 300}});
  Launch();
  UIManager& ui = *UIManager::instance;
  Tap("ShopButton");
  EXPECT_TRUE(engine().Find("ShopPanel"));
  EXPECT_FALSE(ui.startGameHolder->activeSelf());
  Tap("ShopTab1");
  Tap("ShopItem1_2");
  Tap("ShopItem1_0");
  Tap("ShopItem1_2");
  const int price = item(StoreItemType::resintool, 2).price;
  EXPECT_EQ(Coins(), 300 - price);
  EXPECT_EQ(StoredInt(std::string(store_keys::kCoins), -1), 300 - price);
  EXPECT_EQ(ui.coinsText.front()->text, std::to_string(300 - price));
  Tap("ShopCloseButton");
  EXPECT_FALSE(engine().Find("ShopPanel"));
  EXPECT_TRUE(ui.startGameHolder->activeSelf());

  Tap("StartButton");
  StepSeconds(2);
  ResinStep_Manager& resin = *LevelManager::instance->resinStep_Manager;
  EXPECT_EQ(resin.toolSkin, 2);
  ASSERT_TRUE(resin.fillerPrefab);
  EXPECT_EQ(resin.fillerPrefab->transform().parent(), &resin.fillerTransform->transform());
  EXPECT_EQ(resin.fillerPrefab->name(), session->content().resinToolSkins[2]->name);
}

}  // namespace
}  // namespace lb
