/*
 * Reads the game's SQLite store from outside the game, through a connection that cannot write to
 * it. ReadStore copies the entries into a snapshot for lookup by key, while ReadLevel fetches one
 * value and is cheap enough to poll. Both open the file through OpenReadOnly and report failure in
 * what they return: a fault text in the snapshot, or an empty optional.
 */
#include "store_snapshot.h"

#include <sqlite3.h>

#include <memory>

#include "core/store_keys.h"

namespace lb::endurance {

namespace {

// A game stopped half-way through opening its store may hold the write-ahead log's index
// locked; waiting that long and then giving up keeps a trial from hanging on it.
constexpr int kBusyTimeoutMs = 500;

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

Db OpenReadOnly(const std::filesystem::path& file, std::string& fault) {
  if (!std::filesystem::exists(file)) {
    fault = "no store file";
    return nullptr;
  }
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // SQLite usually hands back a handle even when opening fails, so it is owned before the code is
  // checked. The error text must be copied out while the handle is still open.
  Db db(raw);
  if (code != SQLITE_OK) {
    fault = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code);
    return nullptr;
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return db;
}

// A NULL column becomes an empty string. The byte count is asked for after the text, because
// fetching the text may convert the value and change its length.
std::string Text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

}  // namespace

// A key that is absent and a key that holds a string both give the default.
int StoreSnapshot::Int(std::string_view key, int defaultValue) const {
  const auto found = entries.find(key);
  if (found == entries.end() || found->second.text) return defaultValue;
  return static_cast<int>(found->second.number);
}

std::optional<std::string> StoreSnapshot::Text(std::string_view key) const {
  const auto found = entries.find(key);
  if (found == entries.end() || !found->second.text) return std::nullopt;
  return found->second.string;
}

StoreSnapshot ReadStore(const std::filesystem::path& file, bool check) {
  StoreSnapshot snapshot;
  // Declared before the statements so that it is destroyed after them; closing it also ends the
  // read transaction, which is never committed.
  Db db = OpenReadOnly(file, snapshot.fault);
  if (!db) return snapshot;
  auto prepare = [&](const char* sql) {
    sqlite3_stmt* raw = nullptr;
    const int code = sqlite3_prepare_v2(db.get(), sql, -1, &raw, nullptr);
    if (code != SQLITE_OK) snapshot.fault = sqlite3_errmsg(db.get());
    return Statement(raw);
  };
  // One read transaction, so both statements see the same commit.
  if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    snapshot.fault = sqlite3_errmsg(db.get());
    return snapshot;
  }
  if (check) {
    // The argument stops the check at the first problem; an intact database gives the single row
    // "ok".
    Statement integrity = prepare("PRAGMA quick_check(1)");
    if (!integrity) return snapshot;
    if (sqlite3_step(integrity.get()) != SQLITE_ROW) {
      snapshot.fault = sqlite3_errmsg(db.get());
      return snapshot;
    }
    if (const std::string verdict = Text(integrity.get(), 0); verdict != "ok") {
      snapshot.fault = "damaged: " + verdict;
      return snapshot;
    }
  }
  Statement rows = prepare("SELECT key, type, value FROM entries");
  if (!rows) return snapshot;
  int code = SQLITE_OK;
  while ((code = sqlite3_step(rows.get())) == SQLITE_ROW) {
    StoreSnapshot::Value value;
    value.text = Text(rows.get(), 1) == "string";
    if (value.text)
      value.string = Text(rows.get(), 2);
    else
      value.number = sqlite3_column_int64(rows.get(), 2);
    snapshot.entries[Text(rows.get(), 0)] = std::move(value);
  }
  // The loop also ends on an error, and the rows read so far are dropped so that a partial store
  // is not taken for a whole one.
  if (code != SQLITE_DONE) {
    snapshot.fault = sqlite3_errmsg(db.get());
    snapshot.entries.clear();
    return snapshot;
  }
  snapshot.readable = true;
  return snapshot;
}

// An empty result means the level could not be read this time, so a polling caller can simply try
// again. The soak takes one off the value: a stored 4 means 3 levels completed.
std::optional<int> ReadLevel(const std::filesystem::path& file) {
  std::string fault;
  Db db = OpenReadOnly(file, fault);
  if (!db) return std::nullopt;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT value FROM entries WHERE key = ?1", -1, &raw, nullptr) != SQLITE_OK)
    return std::nullopt;
  Statement statement(raw);
  const std::string_view key = store_keys::kLevel;
  sqlite3_bind_text(raw, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int code = sqlite3_step(raw);
  // No row means the store opened but holds no level yet, which counts as the default and not as a
  // failure.
  if (code == SQLITE_DONE) return store_keys::kLevelDefault;
  if (code != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int(raw, 0);
}

}  // namespace lb::endurance
