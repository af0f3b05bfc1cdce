#pragma once
// What is committed in a game's store at one moment, read from outside the game with a
// read-only connection: a stopped game's last commit, or a closed game's file. Reading
// never writes, so it cannot hide or mend what a kill left behind.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lb::endurance {

struct StoreSnapshot {
  bool readable = false;
  std::string fault;  // why it is not readable
  // Every entry as the store keeps it: integers in decimal, strings as they are.
  struct Value {
    bool text = false;
    long long number = 0;
    std::string string;
  };
  std::map<std::string, Value, std::less<>> entries;

  int Int(std::string_view key, int defaultValue) const;
  std::optional<std::string> Text(std::string_view key) const;
};

// check: also runs SQLite's integrity check (a closed store at the end of a trial).
StoreSnapshot ReadStore(const std::filesystem::path& file, bool check = false);

// The level number alone, as cheaply as a poll twice a frame allows; nothing while the
// store cannot be read.
std::optional<int> ReadLevel(const std::filesystem::path& file);

}  // namespace lb::endurance
