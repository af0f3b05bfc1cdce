#include "game_rules.h"

#include <unistd.h>

#include <cmath>
#include <fstream>

#include "app/game_session.h"
#include "core/game_manager.h"
#include "screens/daily_rewards.h"
#include "screens/shop.h"

namespace lb::endurance {

namespace {

using nlohmann::json;

// Timings of the game's end of a level, measured from the reward press: the coins are paid
// 2.5 s after it, the prize panel then takes a press at a time, and the fade and reload
// bring the next start screen soon after the last.
constexpr double kFirstPrizePress = 3.4;   // after the reward press: the prize panel is up
constexpr double kPrizePressGap = 0.6;     // the next prize shows at once; this is a player's pace
constexpr double kNextCustomerAt = 6.0;    // after the reward press, plus one gap per prize
// The settings panel opens at once; its reload loads the scene within the frame.
constexpr double kSettingsPress = 1.0;     // the start screen takes presses by then
constexpr double kReloadPress = 1.2;
constexpr double kReloadCycle = 0.5;       // from one reload's start to the next one's

}  // namespace

const Economy::Tab* Economy::TabOfType(int type) const {
  for (const Tab& tab : tabs)
    if (tab.type == type) return &tab;
  return nullptr;
}

int Economy::PrizesOfDay(int day) const {
  return day >= 0 && day < static_cast<int>(prizesByDay.size()) ? prizesByDay[static_cast<size_t>(day)] : 0;
}

std::optional<Economy> ReadEconomy(const std::filesystem::path& assets, std::string& error) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("lustrabee-endurance-rules-" + std::to_string(::getpid()));
  std::filesystem::remove_all(scratch);
  Economy economy;
  {
    SessionOptions options;
    options.dataDir = scratch;
    options.assetsDir = assets;
    options.echoLog = false;
    GameSession session(options);
    if (!session.ok()) {
      error = session.error();
      return std::nullopt;
    }
    session.StartAtGameScene();
    session.Frame(1.0f / 60.0f);  // every component has started
    ShopManager* shop = ShopManager::instance.get();
    DailyRewardsManagerScript* rewards = DailyRewardsManagerScript::instance.get();
    if (!shop || !rewards) {
      error = "the game scene has no shop or no daily rewards";
      return std::nullopt;
    }
    economy.randomUnlockPrice = shop->priceToUnclockItem;
    for (const Ref<ItemsTabManager>& ref : {shop->uvTools, shop->resignTools, shop->tongTools}) {
      const ItemsTabManager* tab = ref.get();
      if (!tab) continue;
      Economy::Tab entry;
      entry.type = static_cast<int>(tab->itemType);
      entry.prefix = tab->itemSaveId;
      for (const Ref<ShopItemUI>& item : tab->items) entry.prices.push_back(item ? item->price : 0);
      economy.tabs.push_back(std::move(entry));
    }
    economy.dayValues = rewards->daysValues;
    economy.specialDays = rewards->daysSpecialReward;
    // Far enough for any soak: days past the list's last entry show no prize.
    int lastDay = 0;
    for (const LockedItem& item : session.data()->lockedItemsData.lockedItems) lastDay = std::max(lastDay, item.level);
    for (int day = 0; day <= lastDay; ++day)
      economy.prizesByDay.push_back(static_cast<int>(session.data()->lockedItemsData.GetSpriteForLevel(day).size()));
  }
  std::filesystem::remove_all(scratch);
  return economy;
}

int DayOfLevel(int level) { return GameManager::DayOfLevel(level); }
bool IsLastCustomerOfDay(int level) { return GameManager::IsLastClientOfDay(level); }

void ScriptBuilder::Add(json action) {
  last = std::max(last, action["t"].get<double>());
  script.push_back(std::move(action));
}

void ScriptBuilder::Tap(double t, const std::string& target) {
  // Whole milliseconds keep the script readable; frames are 16.7 ms apart anyway.
  Add({{"t", std::round(t * 1000) / 1000}, {"tap", target}});
}

double ScriptBuilder::Level(double t, const json& level) {
  double collectAt = t;
  for (const json& action : level) {
    json shifted = action;
    shifted["t"] = std::round((t + action["t"].get<double>()) * 1000) / 1000;
    if (action.contains("tap") && action["tap"] == "CollectButton") collectAt = shifted["t"];
    if (action.contains("hold")) last = std::max(last, shifted["t"].get<double>() + action["hold"]["for"].get<double>());
    Add(std::move(shifted));
  }
  return collectAt;
}

double ScriptBuilder::AfterReward(double collectAt, int prizes) {
  for (int i = 0; i < prizes; ++i) Tap(collectAt + kFirstPrizePress + kPrizePressGap * i, "UnlockItemButton");
  return collectAt + kNextCustomerAt + kPrizePressGap * prizes;
}

double ScriptBuilder::Reload(double t) {
  Tap(t + kSettingsPress, "SettingsButton");
  Tap(t + kReloadPress, "ReloadButton");
  return t + kReloadCycle;
}

std::optional<json> ReadLevelScript(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  json level = json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!level.is_array() || level.empty()) {
    error = file.string() + ": not a JSON array of actions";
    return std::nullopt;
  }
  bool collects = false;
  for (const json& action : level) {
    if (!action.is_object() || !action.contains("t") || !action["t"].is_number()) {
      error = file.string() + ": an action without a time";
      return std::nullopt;
    }
    collects = collects || (action.contains("tap") && action["tap"] == "CollectButton");
  }
  if (!collects) {
    error = file.string() + ": the level never presses CollectButton";
    return std::nullopt;
  }
  return level;
}

}  // namespace lb::endurance
