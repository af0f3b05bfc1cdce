#pragma once
// What the harness knows of the game: what each action pays or costs, read from the real
// game scene so a change of prices or rewards needs no change here, and the input scripts
// that play it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lb::endurance {

struct Economy {
  struct Tab {
    int type = 0;            // the tool type, as the script's "ShopTab<type>" names it
    std::string prefix;      // its store key prefix: prefix + index marks an owned item
    std::vector<int> prices; // by item index; item 0 is free and never stored
  };
  std::vector<Tab> tabs;
  int randomUnlockPrice = 0;
  std::vector<int> dayValues;  // the daily reward of day n at n - 1
  std::vector<int> specialDays;
  // The prizes shown at the end of each day (index: day), as many presses as the prize
  // panel takes; days past the list show none.
  std::vector<int> prizesByDay;

  const Tab* TabOfType(int type) const;
  int PrizesOfDay(int day) const;
};

// Builds the game scene once in a scratch folder and reads the shop, the daily rewards and
// the prize list off it. Nothing when the game cannot start; error says why.
std::optional<Economy> ReadEconomy(const std::filesystem::path& assets, std::string& error);

// The day of a level and whether it is the day's last customer, as the game reckons them.
int DayOfLevel(int level);
bool IsLastCustomerOfDay(int level);

// An input script being put together: actions at times from its start.
class ScriptBuilder {
 public:
  void Tap(double t, const std::string& target);
  // The actions of a whole-level script (from the start screen to the reward press),
  // shifted to start at t. Returns the time of its "CollectButton" press.
  double Level(double t, const nlohmann::json& level);
  // The prize panel's presses after the reward pressed at collectAt, and the time the next
  // customer's start screen takes presses.
  double AfterReward(double collectAt, int prizes);
  // One settings-panel reload of the game scene from the start screen at t; the time the
  // reloaded start screen takes presses.
  double Reload(double t);

  const nlohmann::json& actions() const { return script; }
  double end() const { return last; }

 private:
  void Add(nlohmann::json action);
  nlohmann::json script = nlohmann::json::array();
  double last = 0;
};

// Reads a whole-level script; nothing (with error) when it is not one.
std::optional<nlohmann::json> ReadLevelScript(const std::filesystem::path& file, std::string& error);

}  // namespace lb::endurance
