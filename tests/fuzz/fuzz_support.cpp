/*
 * Puts one data asset's bytes through the game's loader and aborts the process unless the outcome
 * is usable data or a one-line error. FuzzDataAsset overwrites the asset in a private copy of the
 * assets folder, loads that whole folder, then walks the data or inspects the error. The content,
 * the catalog and the folder copies are made once and reused, so calls must come one at a time.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/level_data.h"
#include "platform/http_client.h"
#include "scenes/content.h"

namespace lb::fuzz {

namespace fs = std::filesystem;

void CheckFailed(const char* condition, const char* file, int line, std::string_view detail) {
  // The view need not end in a zero byte, so its length goes along as the precision, which printf
  // takes as an int.
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s: %.*s\n", file, line, condition, static_cast<int>(detail.size()),
               detail.data());
  // Abort runs no static destructors, so a failed check leaves the process folder on disk.
  std::abort();
}

namespace {

// Removed at exit; a crashed run leaves it behind for a look at what the reader saw.
struct ProcessFolder {
  fs::path path = fs::temp_directory_path() / ("lustrabee-fuzz-" + std::to_string(::getpid()));
  ProcessFolder() { fs::create_directories(path); }
  ~ProcessFolder() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& Root() {
  static const ProcessFolder folder;
  return folder.path;
}

}  // namespace

fs::path EmptyFolder(std::string_view name) {
  const fs::path folder = Root() / name;
  // create_directories keeps what an existing folder holds, so the old one must go first. Removing
  // a missing folder is no error.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void WriteBytes(const fs::path& file, std::span<const std::uint8_t> bytes) {
  // Truncation keeps the tail of a longer earlier input out of a shorter one.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good(), file.string());
}

namespace {

// One folder per fuzzed file, so the replay, which runs every target in one process, never
// loads one target's broken file in another's run.
const fs::path& AssetsFolderFor(std::string_view file) {
  static std::map<std::string, fs::path, std::less<>> folders;
  if (auto found = folders.find(file); found != folders.end()) return found->second;
  const fs::path folder = EmptyFolder("assets-" + std::string(file)) / "assets";
  fs::copy(LUSTRABEE_SOURCE_ASSETS, folder, fs::copy_options::recursive);
  // Map nodes stay put when others are added, so the returned reference remains valid across later
  // calls.
  return folders.emplace(std::string(file), folder).first->second;
}

// What every consumer of the data relies on once the load has said yes.
void CheckUsable(const GameData& data, const AssetCatalog& catalog) {
  const auto& orders = data.neackleasVariationData.neackleasVariationDatas;
  FUZZ_CHECK(!orders.empty(), "no orders");
  for (const VariationItem& order : orders) {
    FUZZ_CHECK(static_cast<int>(order.mainShapesID.size()) <= catalog.boxPointCount, "box layout too long");
    for (std::int32_t id : order.mainShapesID)
      FUZZ_CHECK(id >= 0 && id < catalog.boxTemplateCount, "box template out of range");
  }
  const auto& requests = data.requestInGameData.data;
  FUZZ_CHECK(!requests.empty(), "no reference pictures");
  for (size_t i = 0; i < requests.size(); ++i) {
    FUZZ_CHECK(!requests[i].sprites.empty(), "a day without pictures");
    // Levels must strictly rise: 1, 3, 7 passes, 1, 3, 3 stops. The first entry has no predecessor
    // to compare.
    FUZZ_CHECK(i == 0 || requests[i].level > requests[i - 1].level, "days out of order");
    for (const SpriteRef& sprite : requests[i].sprites) FUZZ_CHECK(sprite != nullptr, "null picture");
  }
  // Unlike the other lists, this one may be empty.
  for (const LockedItem& prize : data.lockedItemsData.lockedItems)
    for (const SpriteRef& sprite : prize.sprites) FUZZ_CHECK(sprite != nullptr, "null prize");
  FUZZ_CHECK(!data.charctersPrefabs_Data.charcterPrefabs.empty(), "no customers");
  for (const PrefabRef& prefab : data.charctersPrefabs_Data.charcterPrefabs) FUZZ_CHECK(prefab != nullptr, "null customer");
  FUZZ_CHECK(!data.textEffectData.phrases.empty(), "no phrases");
  FUZZ_CHECK(!data.words_Data.goodWords.empty(), "no words");
  for (const std::string* url : {&data.settings.timeEndpoint, &data.settings.privacyPolicyUrl,
                                 &data.settings.androidStoreUrl, &data.settings.iosStoreUrl, &data.settings.shareLink})
    FUZZ_CHECK(IsAllowedWebAddress(*url), *url);
}

}  // namespace

int FuzzDataAsset(std::string_view file, std::span<const std::uint8_t> bytes) {
  static const std::shared_ptr<const GameContent> content = BuildGameContent();
  static const AssetCatalog catalog = content->Catalog();
  const fs::path& folder = AssetsFolderFor(file);
  WriteBytes(folder / file, bytes);

  const GameDataResult result = LoadGameData(folder, catalog);
  // Exactly one must be present: data with an error gives true == false, neither gives false ==
  // true, and both stop the run.
  FUZZ_CHECK((result.data != nullptr) == result.error.empty(), result.error);
  if (result.data) {
    CheckUsable(*result.data, catalog);
    return 0;
  }
  // Every other file is good, so the fault must be this file's, told on one line.
  FUZZ_CHECK(result.error.starts_with("assets/" + std::string(file) + ": "), result.error);
  FUZZ_CHECK(std::none_of(result.error.begin(), result.error.end(), [](char c) { return c == '\n' || c == '\r'; }),
             result.error);
  return 0;
}

}  // namespace lb::fuzz
