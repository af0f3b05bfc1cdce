#pragma once
// The level data assets: what each customer orders, the reference pictures unlocked by day,
// the prizes a finished day hands out, the customer characters and the two lists of praise.
//
// They are authored as JSON files in assets/ (assets/README.md describes each field) and
// loaded once at start-up by LoadGameData, which resolves sprite and template names through
// the scene content's catalogue and validates everything the consumers rely on. Afterwards
// the one GameData is shared read-only by every consumer for the whole run; nothing writes
// to it. A consumer that wants to hold just its own asset can alias the shared pointer:
//   std::shared_ptr<const Words_Data> words(data, &data->words_Data);

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour_names.h"
#include "platform/color.h"
#include "platform/prefab.h"
#include "platform/texture.h"

namespace lb {

// One customer's order: the pendant the customer wants.
struct VariationItem {
  std::int32_t shapeId = 0;                // frame shape the rating compares with the chosen frame
  SpriteRef sprite;                        // carried along, read by nothing; may be null
  std::vector<Color> colors;               // carried along, read by nothing
  std::vector<std::int32_t> mainShapesID;  // entry i: decoration template laid out at box point i
  std::vector<Color32> rihgtColors;        // wanted resin colours, matched on all four bytes
  std::vector<std::int32_t> rightShapesID; // wanted decoration ids
  bool containsGlitter = false;
  std::int32_t firstFlowerChildID = 0;     // passed to the decoration step, which ignores it
};

// Order k serves every level whose number modulo the list's length is k. Never empty.
struct NeackleasVariationData {
  std::vector<VariationItem> neackleasVariationDatas;
};

struct RequestData {
  std::int32_t level = 0;          // the first day (not level) this entry applies from
  std::vector<SpriteRef> sprites;  // never empty; one is drawn at random
};

// Reference pictures by day. Never empty, levels strictly ascending.
struct RequestInGameData {
  std::vector<RequestData> data;
};

struct LockedItem {
  std::int32_t level = 0;  // the day at whose last customer these show as unlocked
  std::vector<SpriteRef> sprites;
};

// Prizes by day, in any order; several entries may share a day.
struct LockedItemsData {
  std::vector<LockedItem> lockedItems;

  // The sprites of every entry whose level equals count, concatenated in entry order;
  // empty when no entry names that day. Called by the win panel with the current day.
  std::vector<SpriteRef> GetSpriteForLevel(int count) const;
  // The same into a caller's vector, cleared first (its room kept).
  void GetSpriteForLevel(int count, std::vector<SpriteRef>& into) const;
};

// The customer templates; one is cloned at random per level. Never empty.
struct CharctersPrefabs_Data {
  std::vector<PrefabRef> charcterPrefabs;
};

// Praise shown during play, one drawn at random each time. Never empty.
struct TextEffectData {
  std::vector<std::string> phrases;
};

// Praise on the end screen, one drawn at random. Never empty.
struct Words_Data {
  std::vector<std::string> goodWords;
};

// The short instruction each crafting step shows while hints are on, by step number (the
// frame, resin, colouring, decoration, glitter and curing steps, in that order). Every one
// is a non-empty line.
struct StepInstructions {
  static constexpr int kSteps = 6;
  std::array<std::string, kSteps> byStep;
};

// Settings of the build: addresses the game opens or asks. Web addresses must be https,
// except plain http to this machine (local testing).
struct BuildSettings {
  std::string timeEndpoint;      // the time service's base address; the game adds its path
  std::string privacyPolicyUrl;  // the privacy-policy page
  std::string androidStoreUrl;   // the maker's developer page in the Android app store
  std::string iosStoreUrl;       // the same page in the iOS app store
  std::string shareLink;         // the link in the share text
};

struct GameData {
  NeackleasVariationData neackleasVariationData;
  RequestInGameData requestInGameData;
  LockedItemsData lockedItemsData;
  CharctersPrefabs_Data charctersPrefabs_Data;
  TextEffectData textEffectData;
  Words_Data words_Data;
  BuildSettings settings;
  StepInstructions stepInstructions;
  // Never stops the load: a bad file leaves names of the game's own and its problem line.
  ColourNames colourNames;
};

// What the scene content offers to resolve the names used in the JSON files. An unset
// function, like a null result, means the name is unknown.
struct AssetCatalog {
  std::function<SpriteRef(std::string_view name)> findSprite;
  std::function<PrefabRef(std::string_view name)> findPrefab;
  int boxTemplateCount = 0;  // mainShapesID entries must lie in [0, boxTemplateCount)
  int boxPointCount = 0;     // and mainShapesID may hold at most this many entries
  int frameCount = 0;        // an order's shapeId must be a frame id, in [0, frameCount)
  int decorationCount = 0;   // and its rightShapesID decoration ids, in [0, decorationCount)
  std::vector<Color32> authoredColours;  // the cups' colours, each named in colour_names.json
};

// The files LoadGameData reads from the assets folder, one asset each.
inline constexpr std::string_view kOrdersFile = "orders.json";          // NeackleasVariationData
inline constexpr std::string_view kRequestsFile = "requests.json";      // RequestInGameData
inline constexpr std::string_view kPrizesFile = "prizes.json";          // LockedItemsData
inline constexpr std::string_view kCharactersFile = "characters.json";  // CharctersPrefabs_Data
inline constexpr std::string_view kPhrasesFile = "phrases.json";        // TextEffectData
inline constexpr std::string_view kWordsFile = "words.json";            // Words_Data
inline constexpr std::string_view kSettingsFile = "settings.json";      // BuildSettings
inline constexpr std::string_view kHintsFile = "hints.json";            // StepInstructions

// Exactly one of the two is set.
struct GameDataResult {
  std::shared_ptr<const GameData> data;
  std::string error;  // one line: "<folder>/<file>: <field path>: <fault>"
};

// Reads and validates every file above, stopping at the first fault. Never throws: bad
// content (unreadable file, broken JSON or more after it, a key written twice, a number
// beyond a double, missing, unknown or mistyped field, out-of-range value, a frame or
// decoration id the content lacks, unknown name, an empty list that must not be empty,
// request days out of order) is returned as the error, and the game is expected to refuse
// to start with it. The colour names come last and never refuse (see colour_names.h).
GameDataResult LoadGameData(const std::filesystem::path& assetsDir, const AssetCatalog& catalog);

// One asset from the bytes of its file, as LoadGameData reads it; label stands for the file
// in the error ("<label>: <field path>: <fault>"). Never throws.
template <typename Asset>
struct AssetResult {
  std::optional<Asset> asset;
  std::string error;  // set when asset is not
};
AssetResult<NeackleasVariationData> ParseOrders(std::string_view bytes, std::string_view label,
                                                const AssetCatalog& catalog);
AssetResult<RequestInGameData> ParseRequests(std::string_view bytes, std::string_view label, const AssetCatalog& catalog);
AssetResult<LockedItemsData> ParsePrizes(std::string_view bytes, std::string_view label, const AssetCatalog& catalog);
AssetResult<CharctersPrefabs_Data> ParseCharacters(std::string_view bytes, std::string_view label,
                                                   const AssetCatalog& catalog);
AssetResult<TextEffectData> ParsePhrases(std::string_view bytes, std::string_view label);
AssetResult<Words_Data> ParseWords(std::string_view bytes, std::string_view label);
AssetResult<StepInstructions> ParseHints(std::string_view bytes, std::string_view label);
AssetResult<BuildSettings> ParseSettings(std::string_view bytes, std::string_view label);

}  // namespace lb
