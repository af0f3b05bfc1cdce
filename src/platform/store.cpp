#include "platform/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

namespace lb {

namespace {

// Marks a database as this game's store, so a file of another program is never taken for one.
constexpr int kApplicationId = 0x4C425354;  // "LBST"
constexpr int kSchemaVersion = 1;
// A second copy of the game holding the write lock gets this long before Save gives up.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kCreateSchema =
    "CREATE TABLE entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value NOT NULL)";
constexpr const char* kSelectAll = "SELECT key, type, value FROM entries";
constexpr const char* kUpsert =
    "INSERT INTO entries (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM entries WHERE key = ?1";

using Type = PersistentStore::Entry::Type;

// Text that came from the file (a key, a type name, SQLite quoting a name from the schema)
// goes into a log line, and the log takes one line per fault.
std::string OneLine(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

const char* TypeName(Type type) {
  switch (type) {
    case Type::integer: return "int";
    case Type::floating: return "float";
    case Type::text: return "string";
  }
  return "int";
}

const char* TypeDescription(Type type) {
  switch (type) {
    case Type::integer: return "an integer";
    case Type::floating: return "a real number";
    case Type::text: return "a string";
  }
  return "an integer";
}

std::optional<Type> TypeFromName(std::string_view name) {
  if (name == "int") return Type::integer;
  if (name == "float") return Type::floating;
  if (name == "string") return Type::text;
  return std::nullopt;
}

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A prepared statement that is reset (bindings cleared) before each use.
class Statement {
 public:
  Statement() = default;
  // Returns the SQLite result code; on failure the statement stays empty.
  int Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    handle.reset(raw);
    return code;
  }
  sqlite3_stmt* Get() const { return handle.get(); }
  void Reset() {
    sqlite3_reset(handle.get());
    sqlite3_clear_bindings(handle.get());
  }
  void BindText(int index, std::string_view text) {
    sqlite3_bind_text(handle.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(handle.get()); }
  std::string ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle.get(), column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(handle.get(), column))) : std::string();
  }

 private:
  std::unique_ptr<sqlite3_stmt, StatementFinalizer> handle;
};

// How a failed open is handled: a file that is not a readable store is moved aside, while
// a store that is merely out of reach (locked, disk error, no room) is left untouched. A
// store that reads but cannot be written (a table of another shape, a header SQLite opens
// read-only) is moved aside too, and what it still reads is carried into the fresh one:
// kept, it would fail every save at every launch.
enum class FaultKind { unreadableFile, unwritableFile, unavailable };

struct Fault {
  FaultKind kind;
  std::string reason;
  std::vector<PersistentStore::Entry> readable;  // the values of a store that read well
};

FaultKind KindOf(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_ERROR:  // a statement over our own schema failing means the schema is not ours
      return FaultKind::unreadableFile;
    default:
      return FaultKind::unavailable;
  }
}

Fault SqlFault(sqlite3* db, int code) {
  std::string reason = OneLine(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
  return {KindOf(code), reason.empty() ? sqlite3_errstr(code) : reason};
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs a statement that yields one row and reads its first column as text.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
  Statement statement;
  int code = statement.Prepare(db, sql);
  if (code != SQLITE_OK) return code;
  code = statement.Step();
  if (code != SQLITE_ROW) return code == SQLITE_DONE ? SQLITE_ERROR : code;
  out = statement.ColumnText(0);
  return SQLITE_OK;
}

int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
  Statement statement;
  int code = statement.Prepare(db, sql);
  if (code != SQLITE_OK) return code;
  code = statement.Step();
  if (code != SQLITE_ROW) return code == SQLITE_DONE ? SQLITE_ERROR : code;
  out = sqlite3_column_int64(statement.Get(), 0);
  return SQLITE_OK;
}

struct Loaded {
  DbHandle db;
  Statement upsert;
  Statement remove;
  std::vector<PersistentStore::Entry> entries;
  std::vector<std::pair<std::string, std::string>> badRows;  // key and why it was skipped
};

// Reads one row into an entry, or says why it cannot be one.
std::optional<std::string> ReadRow(const Statement& rows, PersistentStore::Entry& entry) {
  sqlite3_stmt* row = rows.Get();
  entry.key = rows.ColumnText(0);
  std::optional<Type> type = TypeFromName(rows.ColumnText(1));
  if (!type) return "unknown type '" + OneLine(rows.ColumnText(1)) + "'";
  entry.type = *type;
  int storage = sqlite3_column_type(row, 2);
  switch (*type) {
    case Type::integer: {
      std::int64_t value = sqlite3_column_int64(row, 2);
      if (storage != SQLITE_INTEGER || value < std::numeric_limits<int>::min() ||
          value > std::numeric_limits<int>::max())
        return std::string("value is not a 32-bit integer");
      entry.intValue = static_cast<int>(value);
      return std::nullopt;
    }
    case Type::floating:
      if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return std::string("value is not a number");
      entry.floatValue = static_cast<float>(sqlite3_column_double(row, 2));
      return std::nullopt;
    case Type::text:
      if (storage != SQLITE_TEXT) return std::string("value is not text");
      entry.textValue = rows.ColumnText(2);
      return std::nullopt;
  }
  return std::string("unknown type");
}

// SQLite takes a one-byte file for an empty database and would write over it; no file that
// is not empty and does not begin with the database header can be a store.
std::optional<Fault> CheckHeader(const std::filesystem::path& file) {
  static constexpr char kMagic[] = "SQLite format 3";  // sixteen bytes with its terminator
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error || size == 0) return std::nullopt;  // absent, or a new store: SQLite says the rest
  char head[sizeof kMagic] = {};
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return std::nullopt;
  const size_t read = std::fread(head, 1, sizeof head, in);
  std::fclose(in);
  if (read == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0) return std::nullopt;
  return Fault{FaultKind::unreadableFile, "no database header in its " + std::to_string(size) + "-byte file", {}};
}

// Failures that say nothing about the file itself: another connection holds a lock, the
// disk is full or failing, memory ran out.
bool Transient(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
      return true;
    default:
      return false;
  }
}

// Writes each type of value and a delete inside a transaction that is rolled back: a table
// of another shape fails here (no key to upsert on, a view, a column left without a value,
// keys that must be numbers), as does a file SQLite opened read-only. Another copy of the
// game holding the write lock, or a full disk, proves nothing either way, so it passes: the
// store opens and its saves report their own failures.
int ProbeWrites(sqlite3* db, Loaded& loaded, std::string& reason) {
  constexpr std::string_view kProbeKey = "\x7fwrite probe";
  int code = Exec(db, "BEGIN IMMEDIATE");
  if (Transient(code)) return SQLITE_OK;
  if (code != SQLITE_OK) {
    reason = SqlFault(db, code).reason;
    return code;
  }
  for (Type type : {Type::integer, Type::floating, Type::text}) {
    Statement& upsert = loaded.upsert;
    upsert.Reset();
    upsert.BindText(1, kProbeKey);
    sqlite3_bind_text(upsert.Get(), 2, TypeName(type), -1, SQLITE_STATIC);
    switch (type) {
      case Type::integer: sqlite3_bind_int(upsert.Get(), 3, 1); break;
      case Type::floating: sqlite3_bind_double(upsert.Get(), 3, 0.5); break;
      case Type::text: upsert.BindText(3, "probe"); break;
    }
    code = upsert.Step();
    upsert.Reset();
    if (code != SQLITE_DONE) break;
  }
  if (code == SQLITE_DONE) {
    loaded.remove.Reset();
    loaded.remove.BindText(1, kProbeKey);
    code = loaded.remove.Step();
    loaded.remove.Reset();
  }
  if (code != SQLITE_DONE) reason = SqlFault(db, code).reason;  // the rollback clears SQLite's message
  Exec(db, "ROLLBACK");
  return code == SQLITE_DONE || Transient(code) ? SQLITE_OK : code;
}

// Opens (or creates) the store file, checks that it is ours, intact and writable, sets it up
// for durable commits and reads every entry.
std::variant<Loaded, Fault> Connect(const std::filesystem::path& file) {
  if (std::optional<Fault> fault = CheckHeader(file)) return *fault;
  Loaded loaded;
  sqlite3* raw = nullptr;
  int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  loaded.db.reset(raw);
  if (code != SQLITE_OK) return SqlFault(raw, code);
  sqlite3* db = raw;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  std::int64_t objects = 0;
  std::int64_t applicationId = 0;
  std::int64_t schemaVersion = 0;
  if ((code = QueryInt(db, "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK ||
      (code = QueryInt(db, "PRAGMA application_id", applicationId)) != SQLITE_OK ||
      (code = QueryInt(db, "PRAGMA user_version", schemaVersion)) != SQLITE_OK)
    return SqlFault(db, code);
  // Checked before a file without tables is taken for a new store: damage there would
  // otherwise surface only at the next start, and everything saved since would go with it.
  // The full check, because the quick one does not compare the key index with the table,
  // and an index out of step makes a save update another key's row.
  std::string check;
  if ((code = QueryText(db, "PRAGMA integrity_check(1)", check)) != SQLITE_OK) return SqlFault(db, code);
  if (check != "ok") return Fault{FaultKind::unreadableFile, "damaged: " + OneLine(check), {}};

  bool fresh = objects == 0;
  if (!fresh && (applicationId != kApplicationId || schemaVersion != kSchemaVersion))
    return Fault{FaultKind::unreadableFile, applicationId == kApplicationId
                                                ? "store schema version " + std::to_string(schemaVersion) +
                                                      " is not " + std::to_string(kSchemaVersion)
                                                : std::string("it is another program's database")};

  if (fresh) {
    // WAL must be chosen outside a transaction; it then sticks to the file.
    std::string journalMode;
    if ((code = QueryText(db, "PRAGMA journal_mode = WAL", journalMode)) != SQLITE_OK) return SqlFault(db, code);
    if (journalMode != "wal")
      return Fault{FaultKind::unavailable, "cannot use a write-ahead log (journal mode " + journalMode + ")", {}};
    if ((code = Exec(db, "PRAGMA synchronous = FULL")) != SQLITE_OK) return SqlFault(db, code);
    const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateSchema + "; PRAGMA application_id = " +
                               std::to_string(kApplicationId) + "; PRAGMA user_version = " +
                               std::to_string(kSchemaVersion) + "; COMMIT";
    if ((code = Exec(db, create.c_str())) != SQLITE_OK) {
      Fault fault = SqlFault(db, code);
      fault.kind = FaultKind::unavailable;  // a file we could not even set up is not damaged
      return fault;
    }
  } else {
    Statement rows;
    if ((code = rows.Prepare(db, kSelectAll)) != SQLITE_OK) return SqlFault(db, code);
    while ((code = rows.Step()) == SQLITE_ROW) {
      PersistentStore::Entry entry;
      if (std::optional<std::string> why = ReadRow(rows, entry))
        loaded.badRows.emplace_back(std::move(entry.key), std::move(*why));
      else
        loaded.entries.push_back(std::move(entry));
    }
    if (code != SQLITE_DONE) return SqlFault(db, code);

    // From here on the file reads as ours: whatever keeps it from being written makes it a
    // store to replace, with what it holds. Either way what it read stays in play.
    auto unwritable = [&](int failed, std::string reason) -> Fault {
      return Fault{Transient(failed) ? FaultKind::unavailable : FaultKind::unwritableFile, std::move(reason),
                   std::move(loaded.entries)};
    };
    // The probe comes first: rolled back, it leaves a file to be moved aside as it was.
    if ((code = loaded.upsert.Prepare(db, kUpsert)) != SQLITE_OK ||
        (code = loaded.remove.Prepare(db, kDelete)) != SQLITE_OK)
      return unwritable(code, "cannot be written: " + SqlFault(db, code).reason);
    std::string reason;
    if ((code = ProbeWrites(db, loaded, reason)) != SQLITE_OK) return unwritable(code, "cannot be written: " + reason);
    std::string journalMode;
    if ((code = QueryText(db, "PRAGMA journal_mode = WAL", journalMode)) != SQLITE_OK)
      return unwritable(code, "cannot be written: " + SqlFault(db, code).reason);
    if (journalMode != "wal")
      return unwritable(SQLITE_READONLY, "cannot be written: no write-ahead log (journal mode " + journalMode + ")");
    if ((code = Exec(db, "PRAGMA synchronous = FULL")) != SQLITE_OK)
      return unwritable(code, "cannot be written: " + SqlFault(db, code).reason);
    return loaded;
  }

  if ((code = loaded.upsert.Prepare(db, kUpsert)) != SQLITE_OK ||
      (code = loaded.remove.Prepare(db, kDelete)) != SQLITE_OK) {
    Fault fault = SqlFault(db, code);
    fault.kind = FaultKind::unavailable;
    return fault;
  }
  return loaded;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames a damaged store (and its write-ahead log) out of the way so a fresh one can take
// its place while the player's old data stays on disk for inspection. Returns the new name.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::error_code& error) {
  const std::string base = file.string() + ".corrupt-" + TimeStamp();
  std::filesystem::path aside = base;
  for (int suffix = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++suffix)
    aside = base + "-" + std::to_string(suffix);
  std::filesystem::rename(file, aside, error);
  if (error) return std::nullopt;
  // A log left beside a fresh database would be replayed into it, so it must go too.
  for (const char* companion : {"-wal", "-shm"}) {
    std::filesystem::path from = file.string() + companion;
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(from, ignored))) continue;
    std::filesystem::rename(from, aside.string() + companion, ignored);
    if (ignored) std::filesystem::remove(from, ignored);
  }
  return aside;
}

}  // namespace

struct PersistentStore::Database {
  DbHandle db;
  Statement upsert;
  Statement remove;
};

PersistentStore::PersistentStore() {
  spareValues.reserve(kSpareNodes * 2);
  sparePending.reserve(kSpareNodes * 4);
  // Nodes made by hand, their keys' room reserved: what extract would give back.
  for (size_t i = 0; i < kSpareNodes; ++i) {
    ValueMap valueNode;
    std::string key;
    key.reserve(kSpareKeyLength);
    key.assign(1, static_cast<char>('a' + i));
    valueNode.emplace(std::move(key), Value{});
    spareValues.push_back(valueNode.extract(valueNode.begin()));
    KeySet keyNode;
    std::string pendingKey;
    pendingKey.reserve(kSpareKeyLength);
    keyNode.insert(std::move(pendingKey));
    sparePending.push_back(keyNode.extract(keyNode.begin()));
  }
}

void PersistentStore::MarkPending(std::string_view key) {
  if (pending.find(key) != pending.end()) return;
  if (sparePending.empty()) {
    pending.emplace(key);
    return;
  }
  KeySet::node_type node = std::move(sparePending.back());
  sparePending.pop_back();
  node.value().assign(key);
  pending.insert(std::move(node));
}

void PersistentStore::ClearPending() {
  while (!pending.empty()) {
    if (sparePending.size() == sparePending.capacity()) {
      pending.clear();
      return;
    }
    sparePending.push_back(pending.extract(pending.begin()));
  }
}
PersistentStore::~PersistentStore() = default;

std::unique_ptr<PersistentStore> PersistentStore::InMemory() {
  return std::unique_ptr<PersistentStore>(new PersistentStore());
}

std::unique_ptr<PersistentStore> PersistentStore::Open(const std::filesystem::path& file, Log& log) {
  std::unique_ptr<PersistentStore> store(new PersistentStore());
  store->file = file;
  store->log = &log;
  const std::string name = file.string();
  auto take = [&store](std::vector<Entry>& entries) {
    for (Entry& entry : entries)
      store->values[std::move(entry.key)] = {entry.type, entry.intValue, entry.floatValue, std::move(entry.textValue)};
  };
  // What the file still reads stays in play (and on screen) even when nothing can be saved.
  auto memoryOnly = [&](const std::string& why, std::vector<Entry> readable = {}) {
    log.Error("Store " + name + " cannot be opened (" + why + "); keeping values in memory only, they will not be saved");
    take(readable);
    store->saveFails = true;
    return std::move(store);
  };

  std::error_code error;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return memoryOnly("cannot create folder " + file.parent_path().string() + ": " + error.message());
  }

  std::variant<Loaded, Fault> connected = Connect(file);
  std::vector<Entry> carried;  // the values of a store that could not be written
  if (auto* fault = std::get_if<Fault>(&connected)) {
    bool present = std::filesystem::exists(std::filesystem::symlink_status(file, error));
    carried = std::move(fault->readable);
    if (fault->kind == FaultKind::unavailable || !present) return memoryOnly(fault->reason, std::move(carried));
    std::optional<std::filesystem::path> aside = MoveAside(file, error);
    if (!aside) return memoryOnly(fault->reason + ", and it cannot be moved aside: " + error.message(), std::move(carried));
    if (fault->kind == FaultKind::unwritableFile)
      log.Error("Store " + name + " " + fault->reason + "; moved it to " + aside->string() + " and carried its " +
                std::to_string(carried.size()) + " values into a fresh store");
    else
      log.Error("Store " + name + " is unreadable (" + fault->reason + "); moved it to " + aside->string() +
                " and starting from defaults");
    connected = Connect(file);
    if (auto* again = std::get_if<Fault>(&connected)) return memoryOnly(again->reason, std::move(carried));
  }

  Loaded& loaded = std::get<Loaded>(connected);
  auto database = std::make_unique<Database>();
  database->db = std::move(loaded.db);
  database->upsert = std::move(loaded.upsert);
  database->remove = std::move(loaded.remove);
  store->database = std::move(database);

  take(loaded.entries);
  if (!carried.empty()) {
    // Saved at once: the old file is already out of the way, so a crash before the game's
    // own next save would otherwise lose them.
    for (const Entry& entry : carried) store->pending.insert(entry.key);
    take(carried);
    store->Save();
  }
  for (auto& [key, why] : loaded.badRows) {
    log.Error("Store " + name + " has an unreadable entry '" + OneLine(key) + "' (" + why +
              "); it is ignored and removed at the next save");
    store->pending.insert(std::move(key));
  }
  return store;
}

const PersistentStore::Value* PersistentStore::Find(std::string_view key, Entry::Type type) const {
  auto found = values.find(key);
  if (found == values.end()) return nullptr;
  if (found->second.type == type) return &found->second;
  // Callers keep one type per key, so a mismatch came from outside (a file edited by hand or
  // by another tool); the caller's default stands in and play goes on.
  if (log && reportedTypes.insert(found->first).second)
    log->Error("Store entry '" + OneLine(found->first) + "' holds " + TypeDescription(found->second.type) + ", not " +
               TypeDescription(type) + "; it is ignored");
  return nullptr;
}

void PersistentStore::Put(std::string_view key, Value value) {
  if (auto reported = reportedTypes.find(key); reported != reportedTypes.end()) reportedTypes.erase(reported);
  auto found = values.find(key);
  if (found != values.end()) {
    // Writing back what is already there changes nothing on disk either.
    if (found->second == value) return;
    found->second = std::move(value);
  } else if (spareValues.empty()) {
    values.emplace(std::string(key), std::move(value));
  } else {
    ValueMap::node_type node = std::move(spareValues.back());
    spareValues.pop_back();
    node.key().assign(key);
    node.mapped() = std::move(value);
    values.insert(std::move(node));
  }
  MarkPending(key);
}

int PersistentStore::GetInt(std::string_view key, int defaultValue) const {
  const Value* value = Find(key, Entry::Type::integer);
  return value ? value->intValue : defaultValue;
}

float PersistentStore::GetFloat(std::string_view key, float defaultValue) const {
  const Value* value = Find(key, Entry::Type::floating);
  return value ? value->floatValue : defaultValue;
}

std::string PersistentStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const Value* value = Find(key, Entry::Type::text);
  return value ? value->textValue : std::string(defaultValue);
}

void PersistentStore::SetInt(std::string_view key, int value) { Put(key, {Entry::Type::integer, value, 0.0f, {}}); }

void PersistentStore::SetFloat(std::string_view key, float value) {
  Put(key, {Entry::Type::floating, 0, value, {}});
}

void PersistentStore::SetString(std::string_view key, std::string_view value) {
  Put(key, {Entry::Type::text, 0, 0.0f, std::string(value)});
}

bool PersistentStore::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

void PersistentStore::DeleteKey(std::string_view key) {
  auto found = values.find(key);
  if (found == values.end()) return;
  MarkPending(found->first);
  if (spareValues.size() < spareValues.capacity())
    spareValues.push_back(values.extract(found));
  else
    values.erase(found);
}

void PersistentStore::DeleteAll() {
  for (const auto& [key, value] : values) pending.insert(key);
  values.clear();
}

bool PersistentStore::Save() {
  if (saveFails) {
    log->Error("Store " + file.string() + " was not saved: it could not be opened, so " +
               std::to_string(pending.size()) + " changes stay in memory only");
    return false;
  }
  if (!database) {
    ClearPending();
    return true;
  }
  if (pending.empty()) return true;

  sqlite3* db = database->db.get();
  auto fail = [&](int code, Statement* statement = nullptr) {
    std::string reason = OneLine(sqlite3_errmsg(db));
    if (reason.empty()) reason = sqlite3_errstr(code);
    if (statement) statement->Reset();
    if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
    log->Error("Store " + file.string() + " could not save " + std::to_string(pending.size()) + " changes (" +
               reason + "); they are kept for the next save");
    return false;
  };

  int code = Exec(db, "BEGIN IMMEDIATE");
  if (code != SQLITE_OK) return fail(code);
  for (const std::string& key : pending) {
    auto found = values.find(key);
    Statement& statement = found != values.end() ? database->upsert : database->remove;
    statement.Reset();
    statement.BindText(1, key);
    if (found != values.end()) {
      const Value& value = found->second;
      sqlite3_bind_text(statement.Get(), 2, TypeName(value.type), -1, SQLITE_STATIC);
      switch (value.type) {
        case Entry::Type::integer: sqlite3_bind_int(statement.Get(), 3, value.intValue); break;
        case Entry::Type::floating: sqlite3_bind_double(statement.Get(), 3, value.floatValue); break;
        case Entry::Type::text: statement.BindText(3, value.textValue); break;
      }
    }
    code = statement.Step();
    if (code != SQLITE_DONE) return fail(code, &statement);
    statement.Reset();
  }
  code = Exec(db, "COMMIT");
  if (code != SQLITE_OK) return fail(code);
  ClearPending();
  return true;
}

std::vector<PersistentStore::Entry> PersistentStore::Entries() const {
  std::vector<Entry> entries;
  entries.reserve(values.size());
  for (const auto& [key, value] : values)
    entries.push_back({key, value.type, value.intValue, value.floatValue, value.textValue});
  return entries;
}

}  // namespace lb
