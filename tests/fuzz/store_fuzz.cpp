// The store file: any bytes as store.db, opened as the game opens it at start-up, read,
// written and saved, then opened again.
#include <bit>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "platform/log.h"
#include "platform/store.h"

namespace lb::fuzz {

int FuzzStore(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = EmptyFolder("store") / "store.db";
  WriteBytes(file, {data, size});
  Log log;
  log.SetEcho(false);
  bool saved = false;
  {
    std::unique_ptr<PersistentStore> store = PersistentStore::Open(file, log);
    FUZZ_CHECK(store != nullptr, "no store");
    // Every key read as every type: its own type gives its value, another the default.
    using Type = PersistentStore::Entry::Type;
    for (const PersistentStore::Entry& entry : store->Entries()) {
      const bool isInt = entry.type == Type::integer, isFloat = entry.type == Type::floating;
      FUZZ_CHECK(store->GetInt(entry.key, 7) == (isInt ? entry.intValue : 7), entry.key);
      const float read = store->GetFloat(entry.key, 7.0f);
      FUZZ_CHECK(std::bit_cast<std::uint32_t>(read) == std::bit_cast<std::uint32_t>(isFloat ? entry.floatValue : 7.0f),
                 entry.key);
      FUZZ_CHECK(store->GetString(entry.key, "7") == (entry.type == Type::text ? entry.textValue : "7"), entry.key);
    }
    store->SetInt("coinSaveId", 1234);
    store->SetString("LastTime", "2026-12-23 09:41:07");
    saved = store->Save();
  }
  // A save that said yes is never lost, whatever the file held before.
  std::unique_ptr<PersistentStore> again = PersistentStore::Open(file, log);
  FUZZ_CHECK(again != nullptr, "no store");
  if (saved) {
    FUZZ_CHECK(again->GetInt("coinSaveId") == 1234, "saved coins lost");
    FUZZ_CHECK(again->GetString("LastTime") == "2026-12-23 09:41:07", "saved claim time lost");
  }
  for (const Log::Line& line : log.Lines()) FUZZ_CHECK(line.text.find_first_of("\r\n") == std::string::npos, line.text);
  return 0;
}

}  // namespace lb::fuzz
