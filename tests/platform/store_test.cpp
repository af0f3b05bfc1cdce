// The persistent store against real files: what survives a restart, what reaches the disk
// and when, and how a damaged or unreachable store file is survived.

#include "platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace lb {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file with a connection of its own, as another program would.
void ExecSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir = fs::path(testing::TempDir()) / ("lustrabee_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "progress.db";
    log.SetEcho(false);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    // A test may have locked a folder; make it removable again.
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }

  std::unique_ptr<PersistentStore> Open() { return PersistentStore::Open(file, log); }

  // The damaged copies moved aside beside the store file (without their -wal/-shm companions).
  std::vector<fs::path> AsideFiles() const {
    std::vector<fs::path> found;
    const std::string prefix = file.filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0 || name.ends_with("-wal") || name.ends_with("-shm")) continue;
      found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir;
  fs::path file;
  Log log;
};

TEST_F(StoreTest, ValuesAndTheirTypesSurviveARestart) {
  {
    auto store = Open();
    store->SetInt("coinSaveId", 1250);
    store->SetInt("lowest", INT_MIN);
    store->SetInt("highest", INT_MAX);
    store->SetFloat("musicVolume", 0.3f);
    store->SetString("playerName", "Zoë \"the\" maker\n");
    store->SetString("emptyText", "");
    store->SetInt("changedType", 5);
    store->SetString("changedType", "now text");
    ASSERT_TRUE(store->Save());
  }  // destroying the store is the end of the process

  auto store = Open();
  EXPECT_EQ(store->GetInt("coinSaveId"), 1250);
  EXPECT_EQ(store->GetInt("lowest"), INT_MIN);
  EXPECT_EQ(store->GetInt("highest"), INT_MAX);
  EXPECT_EQ(store->GetFloat("musicVolume"), 0.3f);  // exactly: no drift through the disk
  EXPECT_EQ(store->GetString("playerName"), "Zoë \"the\" maker\n");
  EXPECT_TRUE(store->HasKey("emptyText"));
  EXPECT_EQ(store->GetString("emptyText", "default"), "");
  EXPECT_EQ(store->GetString("changedType"), "now text");
  EXPECT_EQ(store->GetInt("changedType", -1), -1);
  EXPECT_EQ(store->PendingChanges(), 0u);

  std::vector<std::string> keys;
  for (const PersistentStore::Entry& entry : store->Entries()) keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"changedType", "coinSaveId", "emptyText", "highest", "lowest",
                                            "musicVolume", "playerName"}));
  // Only the read of the replaced type says anything.
  ASSERT_EQ(log.ErrorLines().size(), 1u);
  EXPECT_NE(log.ErrorLines()[0].find("'changedType'"), std::string::npos) << log.ErrorLines()[0];
}

TEST_F(StoreTest, NothingReachesTheDiskBeforeSave) {
  auto writer = Open();
  writer->SetInt("coinSaveId", 40);
  writer->SetString("shopSaveId", "brush.gold");
  EXPECT_EQ(writer->PendingChanges(), 2u);

  auto other = Open();  // a second copy of the game reading the same file
  EXPECT_FALSE(other->HasKey("coinSaveId"));
  EXPECT_EQ(other->GetInt("coinSaveId", 7), 7);
  EXPECT_EQ(other->GetString("shopSaveId", "none"), "none");
  other.reset();

  ASSERT_TRUE(writer->Save());
  EXPECT_EQ(writer->PendingChanges(), 0u);
  // Changed again but never saved: a crash (here, just going away) loses only these.
  writer->SetInt("coinSaveId", 99);
  writer->DeleteKey("shopSaveId");
  writer.reset();

  auto after = Open();
  EXPECT_EQ(after->GetInt("coinSaveId"), 40);
  EXPECT_EQ(after->GetString("shopSaveId"), "brush.gold");
  EXPECT_TRUE(log.ErrorLines().empty());
}

TEST_F(StoreTest, OneSaveWritesEveryPendingChangeOrNone) {
  {
    auto store = Open();
    store->SetInt("levelSaveId", 3);
    store->SetInt("oldKey", 1);
    ASSERT_TRUE(store->Save());
  }
  auto store = Open();
  store->SetInt("levelSaveId", 4);
  store->SetInt("coinSaveId", 500);
  store->SetFloat("soundSId", 1.0f);
  store->DeleteKey("oldKey");
  ASSERT_EQ(store->PendingChanges(), 4u);

  // Another program holds the write lock, so this save cannot happen at all.
  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(store->Save());
  ASSERT_EQ(log.ErrorLines().size(), 1u);
  EXPECT_NE(log.ErrorLines()[0].find(file.string()), std::string::npos) << log.ErrorLines()[0];
  EXPECT_EQ(store->PendingChanges(), 4u);
  EXPECT_EQ(store->GetInt("levelSaveId"), 4);  // memory keeps the new values
  sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(locker);

  {
    auto reader = Open();  // the failed save wrote nothing, not even part of it
    EXPECT_EQ(reader->GetInt("levelSaveId"), 3);
    EXPECT_FALSE(reader->HasKey("coinSaveId"));
    EXPECT_TRUE(reader->HasKey("oldKey"));
  }

  // The kept changes go out together at the next try.
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(store->PendingChanges(), 0u);
  store.reset();
  auto reader = Open();
  EXPECT_EQ(reader->GetInt("levelSaveId"), 4);
  EXPECT_EQ(reader->GetInt("coinSaveId"), 500);
  EXPECT_EQ(reader->GetFloat("soundSId"), 1.0f);
  EXPECT_FALSE(reader->HasKey("oldKey"));
}

TEST_F(StoreTest, MissingKeysAndKeysOfAnotherTypeReadAsTheDefault) {
  {
    auto store = Open();
    store->SetInt("count", 3);
    store->SetFloat("volume", 0.5f);
    store->SetString("name", "12");
    ASSERT_TRUE(store->Save());
  }
  auto store = Open();
  EXPECT_EQ(store->GetInt("missing", 7), 7);
  EXPECT_EQ(store->GetFloat("missing", 1.5f), 1.5f);
  EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
  EXPECT_EQ(store->GetInt("missing"), 0);
  EXPECT_EQ(store->GetString("missing"), "");
  EXPECT_FALSE(store->HasKey("missing"));

  // No conversion between types: "12" is not the integer 12, 3 is not the float 3.
  EXPECT_EQ(store->GetInt("name", -1), -1);
  EXPECT_EQ(store->GetFloat("name", -1.0f), -1.0f);
  EXPECT_EQ(store->GetFloat("count", -1.0f), -1.0f);
  EXPECT_EQ(store->GetString("count", "none"), "none");
  EXPECT_EQ(store->GetInt("volume", -1), -1);
  EXPECT_TRUE(store->HasKey("name"));
}

// A key read as another type than it holds (a store edited by hand, or by a foreign tool):
// the caller's default, and one error line naming the key and both types, however often the
// game reads it. Setting the key afresh makes it good again.
TEST_F(StoreTest, AValueOfAnotherTypeReadsAsTheDefaultAndIsReportedOnce) {
  using Type = PersistentStore::Entry::Type;
  struct Case {
    const char* key;
    Type stored;
    Type read;
    const char* line;
  };
  const Case cases[] = {
      {"levelSaveId", Type::text, Type::integer,
       "Store entry 'levelSaveId' holds a string, not an integer; it is ignored"},
      {"coinSaveId", Type::floating, Type::integer,
       "Store entry 'coinSaveId' holds a real number, not an integer; it is ignored"},
      {"LastTime", Type::integer, Type::text, "Store entry 'LastTime' holds an integer, not a string; it is ignored"},
      {"FirstTime", Type::floating, Type::text,
       "Store entry 'FirstTime' holds a real number, not a string; it is ignored"},
      {"volume", Type::integer, Type::floating,
       "Store entry 'volume' holds an integer, not a real number; it is ignored"},
      {"gain", Type::text, Type::floating, "Store entry 'gain' holds a string, not a real number; it is ignored"},
  };
  {
    auto store = Open();
    for (const Case& c : cases) {
      switch (c.stored) {
        case Type::integer: store->SetInt(c.key, 12); break;
        case Type::floating: store->SetFloat(c.key, 12.5f); break;
        case Type::text: store->SetString(c.key, "12"); break;
      }
    }
    ASSERT_TRUE(store->Save());
  }
  auto store = Open();
  auto readAsDefault = [&](const Case& c) {
    switch (c.read) {
      case Type::integer: return store->GetInt(c.key, -7) == -7;
      case Type::floating: return store->GetFloat(c.key, -7.0f) == -7.0f;
      case Type::text: return store->GetString(c.key, "default") == "default";
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    log.Clear();
    EXPECT_TRUE(readAsDefault(c));
    EXPECT_TRUE(readAsDefault(c));
    EXPECT_EQ(log.ErrorLines(), std::vector<std::string>{c.line});
    EXPECT_TRUE(store->HasKey(c.key)) << "left for the game to overwrite";
  }
  // Reads of the stored type, and of missing keys, stay quiet.
  log.Clear();
  EXPECT_EQ(store->GetString("levelSaveId"), "12");
  EXPECT_EQ(store->GetInt("LastTime"), 12);
  EXPECT_EQ(store->GetFloat("coinSaveId"), 12.5f);
  EXPECT_EQ(store->GetInt("missing", 3), 3);
  EXPECT_TRUE(log.ErrorLines().empty());

  // Written with the type the game reads, the key is good; a later mismatch is told again.
  store->SetInt("levelSaveId", 4);
  EXPECT_EQ(store->GetInt("levelSaveId", -7), 4);
  EXPECT_TRUE(log.ErrorLines().empty());
  store->SetString("levelSaveId", "5");
  EXPECT_EQ(store->GetInt("levelSaveId", -7), -7);
  EXPECT_EQ(log.ErrorLines().size(), 1u);
}

TEST_F(StoreTest, DeletesPersistOnlyAfterSave) {
  {
    auto store = Open();
    for (const char* key : {"a", "b", "c"}) store->SetInt(key, 1);
    ASSERT_TRUE(store->Save());
    store->DeleteKey("a");
    store->DeleteKey("never-there");
    store->SetInt("b", 2);
    store->DeleteKey("b");
    store->SetInt("b", 3);  // deleted then set again before the save: the set wins
    EXPECT_FALSE(store->HasKey("a"));
    ASSERT_TRUE(store->Save());
  }
  {
    auto store = Open();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("b"), 3);
    EXPECT_EQ(store->GetInt("c"), 1);

    store->DeleteAll();
    EXPECT_TRUE(store->Entries().empty());
    store->SetInt("afterWipe", 9);
  }  // not saved: the wipe never happened
  {
    auto store = Open();
    EXPECT_EQ(store->GetInt("c"), 1);
    EXPECT_FALSE(store->HasKey("afterWipe"));
    store->DeleteAll();
    store->SetInt("afterWipe", 9);
    ASSERT_TRUE(store->Save());
  }
  auto store = Open();
  ASSERT_EQ(store->Entries().size(), 1u);
  EXPECT_EQ(store->Entries()[0].key, "afterWipe");
  EXPECT_EQ(store->GetInt("afterWipe"), 9);
  EXPECT_TRUE(log.ErrorLines().empty());
}

// Ways a store file can be found damaged on disk.
struct CorruptCase {
  const char* name;
  std::function<void(const fs::path& file)> spoil;
};

class CorruptStoreTest : public StoreTest, public testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStoreTest, IsMovedAsideAndPlayStartsFromDefaults) {
  GetParam().spoil(file);
  const std::string damaged = ReadAll(file);
  ASSERT_FALSE(damaged.empty());

  auto store = Open();
  ASSERT_EQ(log.ErrorLines().size(), 1u);
  const std::string line = log.ErrorLines()[0];
  EXPECT_NE(line.find(file.string()), std::string::npos) << line;
  EXPECT_NE(line.find(".corrupt-"), std::string::npos) << line;

  // The player's old file is kept, untouched, under the name the line gives.
  const std::vector<fs::path> aside = AsideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;
  EXPECT_EQ(ReadAll(aside[0]), damaged);

  EXPECT_TRUE(store->Entries().empty());
  EXPECT_EQ(store->GetInt("coinSaveId", 10), 10);
  store->SetInt("coinSaveId", 75);
  EXPECT_TRUE(store->Save());
  store.reset();

  auto reopened = Open();
  EXPECT_EQ(reopened->GetInt("coinSaveId"), 75);
  EXPECT_EQ(log.ErrorLines().size(), 1u);
  EXPECT_EQ(AsideFiles().size(), 1u);
}

std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// A real store whose table pages were overwritten (a bad sector, a half-copied backup).
void DamagedPages(const fs::path& file) {
  {
    Log quiet;
    quiet.SetEcho(false);
    auto store = PersistentStore::Open(file, quiet);
    for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(40, 'x'));
    ASSERT_TRUE(store->Save());
  }
  std::string bytes = ReadAll(file);
  ASSERT_GT(bytes.size(), 3 * 4096u);
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i & 0x7f));
  WriteAll(file, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptStoreTest,
    testing::Values(
        CorruptCase{"RandomBytes", [](const fs::path& file) { WriteAll(file, RandomBytes(8192, 7)); }},
        CorruptCase{"TextFile", [](const fs::path& file) { WriteAll(file, "coins=1200\nlevel=4\n"); }},
        CorruptCase{"AnotherProgramsDatabase",
                    [](const fs::path& file) {
                      ExecSql(file, "CREATE TABLE photos (id INTEGER PRIMARY KEY, path TEXT);"
                                    "INSERT INTO photos (path) VALUES ('a.png')");
                    }},
        CorruptCase{"StoreOfANewerVersion",
                    [](const fs::path& file) {
                      ExecSql(file, "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL,"
                                    " value NOT NULL, changed INTEGER);"
                                    "PRAGMA application_id = 1279415124; PRAGMA user_version = 2");
                    }},
        CorruptCase{"DamagedPages", DamagedPages}),
    [](const testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

TEST_F(StoreTest, EachDamagedCopyIsKeptUnderItsOwnName) {
  WriteAll(file, "first damaged copy");
  Open().reset();
  WriteAll(file, "second damaged copy");  // damaged again, within the same second
  auto store = Open();

  EXPECT_EQ(log.ErrorLines().size(), 2u);
  const std::vector<fs::path> aside = AsideFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents{ReadAll(aside[0]), ReadAll(aside[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damaged copy", "second damaged copy"}));
  store->SetInt("k", 1);
  EXPECT_TRUE(store->Save());
}

// A file too short to hold a database header, or one that does not start with one, is not
// a new store: it is moved aside like any damaged one, never silently overwritten.
TEST_F(StoreTest, AFileThatCannotBeAStoreIsMovedAside) {
  for (const std::string& bytes : {std::string("x"), std::string(1, '\0'), std::string("SQLite format 3"),
                                   std::string("SQLite format 3\0", 16)}) {
    SCOPED_TRACE(bytes.size());
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.Clear();
    WriteAll(file, bytes);

    auto store = Open();
    ASSERT_EQ(log.ErrorLines().size(), 1u);
    const std::vector<fs::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(log.ErrorLines()[0].find(aside[0].string()), std::string::npos) << log.ErrorLines()[0];
    EXPECT_EQ(ReadAll(aside[0]), bytes);
    store->SetInt("coinSaveId", 5);
    EXPECT_TRUE(store->Save());
    store.reset();
    EXPECT_EQ(Open()->GetInt("coinSaveId"), 5);
    EXPECT_EQ(log.ErrorLines().size(), 1u);
  }
}

// A store of ours (our application id and schema version) that reads but cannot be written:
// an entries table of another shape, or a header that makes SQLite open the file read-only.
// Kept, it would fail every save at every launch; it is moved aside with one line, and the
// values it still reads go into the fresh store, saved at once.
struct UnwritableShape {
  const char* name;
  std::function<void(const fs::path& file)> make;
  std::map<std::string, int> readable;  // the values carried into the fresh store
};

void PrintTo(const UnwritableShape& c, std::ostream* out) { *out << c.name; }

constexpr const char* kOurs = "PRAGMA application_id = 1279415124; PRAGMA user_version = 1;";

// A store this game wrote, whose header then says "written by a newer SQLite": read-only.
void ReadOnlyHeader(const fs::path& file) {
  {
    Log quiet;
    quiet.SetEcho(false);
    auto store = PersistentStore::Open(file, quiet);
    store->SetInt("coinSaveId", 500);
    store->SetInt("levelSaveId", 7);
    ASSERT_TRUE(store->Save());
  }
  ASSERT_FALSE(fs::exists(file.string() + "-wal")) << "the last connection folds the log into the file";
  std::string bytes = ReadAll(file);
  ASSERT_GT(bytes.size(), 100u);
  bytes[18] = 3;  // the file format's write version
  WriteAll(file, bytes);
}

class UnwritableShapeTest : public StoreTest, public testing::WithParamInterface<UnwritableShape> {};

TEST_P(UnwritableShapeTest, IsMovedAsideAndItsValuesCarriedIntoAFreshStore) {
  GetParam().make(file);
  const std::string original = ReadAll(file);
  ASSERT_FALSE(original.empty());

  auto store = Open();
  ASSERT_EQ(log.ErrorLines().size(), 1u) << testing::PrintToString(log.ErrorLines());
  const std::string line = log.ErrorLines()[0];
  EXPECT_NE(line.find(file.string()), std::string::npos) << line;
  const std::vector<fs::path> aside = AsideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;
  EXPECT_TRUE(ReadAll(aside[0]) == original) << "the old file is kept as it was";

  std::map<std::string, int> read;
  for (const PersistentStore::Entry& entry : store->Entries()) read[entry.key] = entry.intValue;
  EXPECT_EQ(read, GetParam().readable);
  EXPECT_EQ(store->PendingChanges(), 0u) << "carried values are on disk already";
  store->SetInt("coinSaveId", store->GetInt("coinSaveId") + 75);
  store->SetString("LastTime", "2026-12-23 09:00:00");
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(log.ErrorLines().size(), 1u);
  store.reset();

  // The next launch finds a good store: no line, nothing moved, every value there.
  auto reopened = Open();
  EXPECT_EQ(log.ErrorLines().size(), 1u);
  EXPECT_EQ(AsideFiles().size(), 1u);
  const auto coins = GetParam().readable.find("coinSaveId");
  EXPECT_EQ(reopened->GetInt("coinSaveId"), (coins == GetParam().readable.end() ? 0 : coins->second) + 75);
  EXPECT_EQ(reopened->GetString("LastTime"), "2026-12-23 09:00:00");
  for (const auto& [key, value] : GetParam().readable) {
    if (key == "coinSaveId") continue;
    EXPECT_EQ(reopened->GetInt(key, -1), value) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnwritableShapeTest,
    testing::Values(
        UnwritableShape{"TableWithoutPrimaryKey",
                        [](const fs::path& file) {
                          ExecSql(file, std::string("CREATE TABLE entries (key TEXT NOT NULL, type TEXT NOT NULL,"
                                                    " value NOT NULL);"
                                                    "INSERT INTO entries VALUES ('coinSaveId', 'int', 500),"
                                                    " ('levelSaveId', 'int', 7);") +
                                            kOurs);
                        },
                        {{"coinSaveId", 500}, {"levelSaveId", 7}}},
        UnwritableShape{"View",
                        [](const fs::path& file) {
                          ExecSql(file, std::string("CREATE TABLE kept (k TEXT, t TEXT, v);"
                                                    "INSERT INTO kept VALUES ('coinSaveId', 'int', 500),"
                                                    " ('levelSaveId', 'int', 7);"
                                                    "CREATE VIEW entries AS SELECT k AS key, t AS type, v AS value"
                                                    " FROM kept;") +
                                            kOurs);
                        },
                        {{"coinSaveId", 500}, {"levelSaveId", 7}}},
        UnwritableShape{"ExtraNotNullColumn",
                        [](const fs::path& file) {
                          ExecSql(file, std::string("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL,"
                                                    " type TEXT NOT NULL, value NOT NULL, changed INTEGER NOT NULL);"
                                                    "INSERT INTO entries VALUES ('coinSaveId', 'int', 500, 1),"
                                                    " ('levelSaveId', 'int', 7, 1);") +
                                            kOurs);
                        },
                        {{"coinSaveId", 500}, {"levelSaveId", 7}}},
        UnwritableShape{"IntegerKeys",
                        [](const fs::path& file) {
                          ExecSql(file, std::string("CREATE TABLE entries (key INTEGER PRIMARY KEY, type TEXT NOT NULL,"
                                                    " value NOT NULL);"
                                                    "INSERT INTO entries VALUES (3, 'int', 12);") +
                                            kOurs);
                        },
                        {{"3", 12}}},
        UnwritableShape{"ReadOnlyHeader", ReadOnlyHeader, {{"coinSaveId", 500}, {"levelSaveId", 7}}}),
    [](const testing::TestParamInfo<UnwritableShape>& info) { return std::string(info.param.name); });

// Another copy of the game in the middle of a save holds the write lock: the store is not
// to blame, so it opens with its values and nothing is moved.
TEST_F(StoreTest, AStoreLockedByAnotherCopyOfTheGameOpensAsItIs) {
  {
    auto store = Open();
    store->SetInt("coinSaveId", 40);
    ASSERT_TRUE(store->Save());
  }
  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto store = Open();
  sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(locker);

  EXPECT_TRUE(log.ErrorLines().empty()) << testing::PrintToString(log.ErrorLines());
  EXPECT_TRUE(AsideFiles().empty());
  EXPECT_EQ(store->GetInt("coinSaveId"), 40);
  store->SetInt("coinSaveId", 45);
  EXPECT_TRUE(store->Save());
  store.reset();
  EXPECT_EQ(Open()->GetInt("coinSaveId"), 45);
}

// A folder the game cannot write is not a file of the wrong shape: the store stays where it
// is, in memory only, but what it reads is still played with.
TEST_F(StoreTest, AnUnwritableStoreInAFolderThatCannotBeWrittenKeepsItsValuesInMemory) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can write to any folder";
  ExecSql(file, std::string("CREATE TABLE entries (key TEXT NOT NULL, type TEXT NOT NULL, value NOT NULL);"
                            "INSERT INTO entries VALUES ('coinSaveId', 'int', 500), ('levelSaveId', 'int', 7);") +
                    kOurs);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);

  auto store = Open();
  ASSERT_EQ(log.ErrorLines().size(), 1u);
  EXPECT_NE(log.ErrorLines()[0].find("memory only"), std::string::npos) << log.ErrorLines()[0];
  EXPECT_TRUE(AsideFiles().empty());
  EXPECT_EQ(store->GetInt("coinSaveId"), 500);
  EXPECT_EQ(store->GetInt("levelSaveId"), 7);
  store->SetInt("coinSaveId", 575);
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(log.ErrorLines().size(), 2u);
  EXPECT_EQ(store->GetInt("coinSaveId"), 575);
}

TEST_F(StoreTest, AnEmptyFileIsANewStore) {
  WriteAll(file, "");
  {
    auto store = Open();
    EXPECT_TRUE(store->Entries().empty());
    store->SetString("equippedSkin", "spatula.pink");
    EXPECT_TRUE(store->Save());
  }
  auto store = Open();
  EXPECT_EQ(store->GetString("equippedSkin"), "spatula.pink");
  EXPECT_TRUE(log.ErrorLines().empty());
  EXPECT_TRUE(AsideFiles().empty());
}

// Places where no store file can be made.
struct UnwritableCase {
  const char* name;
  bool needsNonRoot;  // root writes through permissions, so the fault cannot be staged
  std::function<fs::path(const fs::path& dir)> prepare;  // returns the store file to open
};

class UnwritableStoreTest : public StoreTest, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableStoreTest, WorksInMemoryAndEverySaveSaysItFailed) {
  if (GetParam().needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root can write to any folder";
  file = GetParam().prepare(dir);

  auto store = Open();
  ASSERT_EQ(log.ErrorLines().size(), 1u);
  EXPECT_NE(log.ErrorLines()[0].find(file.string()), std::string::npos) << log.ErrorLines()[0];

  store->SetInt("coinSaveId", 30);
  store->SetString("name", "x");
  EXPECT_EQ(store->GetInt("coinSaveId"), 30);
  EXPECT_TRUE(store->HasKey("name"));
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_FALSE(store->Save());
    ASSERT_EQ(log.ErrorLines().size(), 1u + attempt);
    EXPECT_NE(log.ErrorLines().back().find(file.string()), std::string::npos) << log.ErrorLines().back();
  }
  EXPECT_EQ(store->PendingChanges(), 2u);
  EXPECT_EQ(store->GetInt("coinSaveId"), 30);
  EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableStoreTest,
    testing::Values(UnwritableCase{"FolderIsAFile", false,
                                   [](const fs::path& dir) {
                                     WriteAll(dir / "blocker", "not a folder");
                                     return dir / "blocker" / "progress.db";
                                   }},
                    UnwritableCase{"ReadOnlyFolder", true,
                                   [](const fs::path& dir) {
                                     fs::create_directories(dir / "locked");
                                     fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                                     return dir / "locked" / "progress.db";
                                   }}),
    [](const testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
