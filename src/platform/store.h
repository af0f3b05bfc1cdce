#pragma once
// The persistent store: the small key/value table where the game keeps coins, the level
// number, settings, shop and daily-reward keys and first-time flags between runs.
//
// Each key holds one integer (32-bit), float or string. Every value is read into memory when
// the store opens; Get, Set, HasKey and Delete work on memory only. Nothing reaches disk
// before Save(), which writes the keys changed since the previous save in one SQLite
// transaction (WAL journal, synchronous FULL). So a crash loses only what was never saved,
// and a saved value is never lost.
//
// Bad data from outside never stops the game: a store file that cannot be read is moved
// aside with one error line and play starts from defaults; one that reads but cannot be
// written (a table of another shape, a header SQLite opens read-only) is moved aside too,
// its values carried into the fresh store; a store in a place that cannot be written at
// all still works in memory and says so on every Save.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace lb {

class PersistentStore {
 public:
  struct Entry {
    enum class Type { integer, floating, text };
    std::string key;
    Type type = Type::integer;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string textValue;
  };

  // Opens the store file, or creates it (and its folders) when it does not exist. Never
  // throws and never returns null:
  // - a file that exists but is not a readable store (not SQLite, too short to be one,
  //   damaged, another program's or another schema version's, cannot be opened) is renamed
  //   to "<name>.corrupt-<YYYYMMDD-HHMMSS>" (plus "-2", "-3"... when that name is taken)
  //   beside it, an error line names both files and the fault, and a fresh store is created
  //   in its place;
  // - a store of ours that reads but fails a write made and rolled back at open (an entries
  //   table of another shape, a file SQLite opens read-only) is moved aside the same way,
  //   and the entries it read are carried into the fresh store and saved there at once;
  // - when no store can be opened there (the folder cannot be created or written, the file
  //   cannot be moved aside, the disk is failing), an error line says so and the store lives
  //   in memory only, with whatever the file still read: it works, but every Save() fails.
  // A store whose write lock another process holds opens as it is (its saves wait for the
  // lock). An empty file is a new store, not a damaged one.
  static std::unique_ptr<PersistentStore> Open(const std::filesystem::path& file, Log& log);
  // A store with no file, for tests: Save() succeeds and forgets the pending changes.
  static std::unique_ptr<PersistentStore> InMemory();

  ~PersistentStore();
  PersistentStore(const PersistentStore&) = delete;
  PersistentStore& operator=(const PersistentStore&) = delete;

  // A key that is missing, or holds a value of another type, reads as the default. A value
  // of another type is a hand-edited or foreign store: the first read of that key says so in
  // one error line naming the key and both types (later reads of it stay quiet).
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

  // Setting a key replaces its value and its type. Memory only, until Save().
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every set and delete since the last successful Save, all or nothing. Returns
  // false with an error line when the write fails; memory and the pending changes are kept
  // so a later Save can try again.
  bool Save();

  // Every key and its value, sorted by key (the headless report lists them).
  std::vector<Entry> Entries() const;
  // How many keys were set or deleted since the last successful Save.
  size_t PendingChanges() const { return pending.size(); }

 private:
  struct Database;  // the SQLite connection, known only to store.cpp
  struct Value {
    Entry::Type type = Entry::Type::integer;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string textValue;
    bool operator==(const Value&) const = default;
  };
  using ValueMap = std::map<std::string, Value, std::less<>>;

  PersistentStore();
  const Value* Find(std::string_view key, Entry::Type type) const;
  void Put(std::string_view key, Value value);

  using KeySet = std::set<std::string, std::less<>>;
  // A key marked to be written, and a value's place taken or given back, through the spare
  // nodes below: a level's payout or its progress written mid-panel takes nothing from the
  // heap (keys up to kSpareKeyLength characters).
  void MarkPending(std::string_view key);
  void ClearPending();
  static constexpr size_t kSpareNodes = 16;
  static constexpr size_t kSpareKeyLength = 40;

  ValueMap values;
  KeySet pending;  // keys to write (if in values) or delete
  std::vector<ValueMap::node_type> spareValues;
  std::vector<KeySet::node_type> sparePending;
  // Keys whose value was read as another type and already reported; forgotten when set.
  mutable std::set<std::string, std::less<>> reportedTypes;
  std::unique_ptr<Database> database;          // null for InMemory() and the fallback
  bool saveFails = false;                      // the fallback: no file could be opened
  std::filesystem::path file;
  Log* log = nullptr;
};

}  // namespace lb
