/*
 * Turns the content files into typed game data, and answers which prize sprites belong to a level.
 * LoadGameData takes the files one after another: LoadFile reads the bytes, a Parse function hands
 * them to its reader through ParseAsset, and the reader checks each value against the AssetCatalog
 * while it builds the asset. The first fault ends the load with one line naming the file, and no
 * partly filled data reaches the caller. The colour names come last and sit outside that rule,
 * since a fault in them is kept with the data instead of failing the load.
 */
#include "core/level_data.h"

#include "platform/http_client.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <system_error>

#include "platform/json_reader.h"

namespace lb {

// Convenience form that builds a fresh vector through the overload below, so the matching rule
// lives in one place.
std::vector<SpriteRef> LockedItemsData::GetSpriteForLevel(int count) const {
  std::vector<SpriteRef> sprites;
  GetSpriteForLevel(count, sprites);
  return sprites;
}

// Matches the level exactly and joins the sprites of every entry that has it, in authored order.
// With entries for levels 3 (two sprites), 5 (one) and 3 (one), a count of 3 gives three sprites
// and a count of 4 gives none.
void LockedItemsData::GetSpriteForLevel(int count, std::vector<SpriteRef>& into) const {
  // Cleared first, so a caller can pass the same vector again without old sprites staying in it,
  // and a level without prizes leaves it empty.
  into.clear();
  for (const LockedItem& item : lockedItems) {
    if (item.level == count) into.insert(into.end(), item.sprites.begin(), item.sprites.end());
  }
}

namespace {

using Node = JsonNode;

// Takes the count apart from the node because the callers have already read the list; the node
// only places the fault.
void RequireEntries(const Node& node, size_t count) {
  if (count == 0) node.Fail("must hold at least one entry");
}

// The colour readers index entries 0 to 3 straight after this call, so they depend on Fail not
// returning.
void RequireFourChannels(const Node& node, std::string_view range) {
  if (!node.value().is_array() || node.value().size() != 4) {
    // An array of the wrong length is told by its channel count, anything else by its kind, so the
    // author sees which of the two mistakes was made.
    const std::string found =
        node.value().is_array() ? CountOf(long(node.value().size()), "channel") : JsonKind(node.value());
    node.Fail("expected a colour \"#RRGGBBAA\" or [r, g, b, a] of numbers " + std::string(range) + ", found " +
              found);
  }
}

// Authors write colours the same way everywhere: as "#RRGGBBAA" text, or as four numbers.
Color ReadColor(const Node& node) {
  // Text holds byte channels, so it is converted to the 0..1 floats that the number form gives
  // directly.
  if (node.value().is_string()) return ToColor(ReadHexColor(node));
  RequireFourChannels(node, "0..1");
  float channels[4];
  for (size_t i = 0; i < 4; ++i) {
    const Node channel = node[i];
    if (!channel.value().is_number()) channel.Fail("expected a number 0..1, found " + JsonKind(channel.value()));
    const double value = ReadNumber(channel);
    // Written as a negated "inside the range" test so that a NaN would fail as well; both ends, 0
    // and 1, are allowed.
    if (!(value >= 0.0 && value <= 1.0)) channel.Fail(channel.value().dump() + " is outside 0..1");
    channels[i] = static_cast<float>(value);
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

// The number form is in bytes here but in fractions in ReadColor: [1, 0, 0, 1] is opaque red there
// and an almost transparent near-black here. The text form means the same colour in both.
Color32 ReadColor32(const Node& node) {
  if (node.value().is_string()) return ReadHexColor(node);
  RequireFourChannels(node, "0..255");
  std::uint8_t channels[4];
  for (size_t i = 0; i < 4; ++i) {
    const Node channel = node[i];
    // Tested before ReadInt so that a fraction such as 0.5, easily carried over from the other
    // colour form, is answered with the 0..255 range.
    if (!channel.value().is_number_integer()) {
      channel.Fail("expected an integer 0..255, found " + JsonKind(channel.value()));
    }
    const std::int32_t value = ReadInt(channel);
    // The range has to be checked before the cast, which would wrap 256 to 0 without a word.
    if (value < 0 || value > 255) channel.Fail(std::to_string(value) + " is outside 0..255");
    channels[i] = static_cast<std::uint8_t>(value);
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

SpriteRef ReadSprite(const Node& node, const AssetCatalog& catalog) {
  const std::string name = ReadString(node);
  // A catalog without a lookup function resolves nothing, so each name is then reported as unknown
  // rather than an empty function being called.
  SpriteRef sprite = catalog.findSprite ? catalog.findSprite(name) : nullptr;
  if (!sprite) node.Fail("unknown sprite " + JsonQuoted(name));
  return sprite;
}

PrefabRef ReadPrefab(const Node& node, const AssetCatalog& catalog) {
  const std::string name = ReadString(node);
  // Same rule as for sprites: no lookup function, or a null answer from it, is a fault, so a
  // PrefabRef returned from here is never null.
  PrefabRef prefab = catalog.findPrefab ? catalog.findPrefab(name) : nullptr;
  if (!prefab) node.Fail("unknown template " + JsonQuoted(name));
  return prefab;
}

std::vector<SpriteRef> ReadSprites(const Node& node, const AssetCatalog& catalog) {
  return ReadArray(node, [&](const Node& entry) { return ReadSprite(entry, catalog); });
}

// An index into one of the content's lists: what is there is all there is, so an id past
// it would be a wish no player could meet.
std::int32_t ReadIndex(const Node& node, int count, std::string_view holder, std::string_view item) {
  const std::int32_t index = ReadInt(node);
  // A count of 5 accepts 0 to 4; a count of 0 accepts nothing, so an order naming an item from an
  // empty list always fails.
  if (index < 0 || index >= count)
    node.Fail(std::to_string(index) + " is out of range (" + std::string(holder) + " " + CountOf(count, item) + ")");
  return index;
}

// Entries index the box's decoration templates and fill its placement points in order.
std::vector<std::int32_t> ReadBoxLayout(const Node& node, const AssetCatalog& catalog) {
  // Position and value mean different things: [2, 0] puts template 2 at the first placement point
  // and template 0 at the second. BoxOfObjectsHolder::PrepareItems relies on both having been
  // checked here.
  std::vector<std::int32_t> layout = ReadArray(node, [&](const Node& entry) {
    return ReadIndex(entry, catalog.boxTemplateCount, "the box holds", "decoration template");
  });
  // Fewer entries than points is fine and leaves the later points empty; only a surplus has
  // nowhere to go.
  if (static_cast<long>(layout.size()) > catalog.boxPointCount) {
    node.Fail("holds " + CountOf(long(layout.size()), "entry", "entries") + " but the box has only " +
              CountOf(catalog.boxPointCount, "placement point"));
  }
  return layout;
}

VariationItem ReadVariationItem(const Node& node, const AssetCatalog& catalog) {
  // The keys, odd spellings included, are the ones the asset files use, so renaming one here means
  // changing the files with it.
  const JsonObject item(node, {"shapeId", "sprite", "colors", "mainShapesID", "rihgtColors", "rightShapesID",
                               "containsGlitter", "firstFlowerChildID"});
  VariationItem order;
  order.shapeId = ReadIndex(item.Field("shapeId"), catalog.frameCount, "the game has", "frame");
  // The sprite may be absent or null, and both leave order.sprite at its default. A name that is
  // present must still resolve.
  if (std::optional<Node> sprite = item.OptionalField("sprite"); sprite && !sprite->value().is_null()) {
    order.sprite = ReadSprite(*sprite, catalog);
  }
  order.colors = ReadArray(item.Field("colors"), ReadColor);
  order.mainShapesID = ReadBoxLayout(item.Field("mainShapesID"), catalog);
  order.rihgtColors = ReadArray(item.Field("rihgtColors"), ReadColor32);
  order.rightShapesID = ReadArray(item.Field("rightShapesID"), [&](const Node& entry) {
    return ReadIndex(entry, catalog.decorationCount, "the game has", "decoration");
  });
  order.containsGlitter = ReadBool(item.Field("containsGlitter"));
  // Read as a plain integer with no range check, unlike the ids above, so code that indexes with
  // it cannot count on a bound from here.
  order.firstFlowerChildID = ReadInt(item.Field("firstFlowerChildID"));
  return order;
}

// The sequence of entries matters: GameManager picks the order at level modulo the number of
// orders. With 10 orders, level 1 plays entry 1 and level 10 plays entry 0, so inserting an entry
// shifts which level gets which order.
NeackleasVariationData ReadOrders(const Node& root, const AssetCatalog& catalog) {
  const Node list = JsonObject(root, {"neackleasVariationDatas"}).Field("neackleasVariationDatas");
  NeackleasVariationData asset;
  asset.neackleasVariationDatas = ReadArray(list, [&](const Node& entry) { return ReadVariationItem(entry, catalog); });
  // GameManager::GetVariationData indexes this list without checking it for emptiness, so an empty
  // one has to be stopped here.
  RequireEntries(list, asset.neackleasVariationDatas.size());
  return asset;
}

RequestInGameData ReadRequests(const Node& root, const AssetCatalog& catalog) {
  const Node list = JsonObject(root, {"data"}).Field("data");
  RequestInGameData asset;
  asset.data = ReadArray(list, [&](const Node& entry) {
    const JsonObject request(entry, {"level", "sprites"});
    RequestData data{ReadInt(request.Field("level")), ReadSprites(request.Field("sprites"), catalog)};
    // An entry without sprites would be chosen for its days and then yield a null picture in
    // GameManager::GetSelectedSprite.
    RequireEntries(request.Field("sprites"), data.sprites.size());
    return data;
  });
  RequireEntries(list, asset.data.size());
  // The picture lookup walks back from the last entry, so an entry out of order (or a
  // repeated day) would silently never be shown.
  for (size_t i = 1; i < asset.data.size(); ++i) {
    // Each entry is compared with its neighbour only, which is enough for the whole list to rise
    // strictly: levels 1, 3, 3 fail at the third entry. A single entry skips the loop.
    const std::int32_t level = asset.data[i].level, previous = asset.data[i - 1].level;
    if (level <= previous) {
      // The values have already been copied out of the JSON, so the entry is opened again to get
      // the node of its level field and place the fault there.
      JsonObject(list[i], {"level", "sprites"})
          .Field("level")
          .Fail("level " + std::to_string(level) + " does not come after level " + std::to_string(previous) +
                " of the entry before (entries go in ascending order of day)");
    }
  }
  return asset;
}

// Looser than the picture requests: the list or an entry's sprites may be empty, and levels may
// repeat or come in any order, because GetSpriteForLevel scans all entries and joins the matches.
LockedItemsData ReadPrizes(const Node& root, const AssetCatalog& catalog) {
  LockedItemsData asset;
  asset.lockedItems = ReadArray(JsonObject(root, {"lockedItems"}).Field("lockedItems"), [&](const Node& entry) {
    const JsonObject item(entry, {"level", "sprites"});
    return LockedItem{ReadInt(item.Field("level")), ReadSprites(item.Field("sprites"), catalog)};
  });
  return asset;
}

CharctersPrefabs_Data ReadCharacters(const Node& root, const AssetCatalog& catalog) {
  const Node list = JsonObject(root, {"charcterPrefabs"}).Field("charcterPrefabs");
  CharctersPrefabs_Data asset;
  asset.charcterPrefabs = ReadArray(list, [&](const Node& entry) { return ReadPrefab(entry, catalog); });
  RequireEntries(list, asset.charcterPrefabs.size());
  return asset;
}

// Both lists are drawn from at random, so an empty one would leave nothing to show.
TextEffectData ReadPhrases(const Node& root) {
  const Node list = JsonObject(root, {"phrases"}).Field("phrases");
  TextEffectData asset{ReadArray(list, ReadString)};
  RequireEntries(list, asset.phrases.size());
  return asset;
}

// Only https leaves the machine; plain http is for a server on this machine.
std::string ReadWebAddress(const Node& node) {
  const std::string text = ReadString(node);
  // The host is read as the HTTP client reads it, so "http://127.0.0.1.example.com" or
  // "http://localhost@example.com" do not pass for this machine, nor "https://ex~ample.com"
  // for a host.
  if (!IsAllowedWebAddress(text))
    node.Fail(JsonQuoted(text) + " is not an https address with a well-formed host (plain http only to this machine)");
  return text;
}

BuildSettings ReadSettings(const Node& root) {
  const JsonObject settings(root, {"timeEndpoint", "privacyPolicyUrl", "androidStoreUrl", "iosStoreUrl", "shareLink"});
  // The values fill BuildSettings by position. All are strings, so swapping two would still
  // compile and send players to the wrong address; keep this in step with the struct's field
  // order.
  return {ReadWebAddress(settings.Field("timeEndpoint")), ReadWebAddress(settings.Field("privacyPolicyUrl")),
          ReadWebAddress(settings.Field("androidStoreUrl")), ReadWebAddress(settings.Field("iosStoreUrl")),
          ReadWebAddress(settings.Field("shareLink"))};
}

Words_Data ReadWords(const Node& root) {
  const Node list = JsonObject(root, {"goodWords"}).Field("goodWords");
  Words_Data asset{ReadArray(list, ReadString)};
  RequireEntries(list, asset.goodWords.size());
  return asset;
}

// The step names as the steps are known in the game, in step order.
constexpr std::array<const char*, StepInstructions::kSteps> kInstructionSteps = {
    "selectingRing", "puttingResin", "coloringResin", "puttingDecorations", "glitterPutting", "uvPart"};

// A hint is stored under its step's position in kInstructionSteps, so reordering that array would
// show hints at the wrong steps. The key list below repeats the same names and has to change
// together with it.
StepInstructions ReadHints(const Node& root) {
  const JsonObject steps(JsonObject(root, {"stepInstructions"}).Field("stepInstructions"),
                         {"selectingRing", "puttingResin", "coloringResin", "puttingDecorations", "glitterPutting",
                          "uvPart"});
  StepInstructions asset;
  for (size_t i = 0; i < kInstructionSteps.size(); ++i) {
    const Node field = steps.Field(kInstructionSteps[i]);
    asset.byStep[i] = ReadString(field);
    // An empty string is caught too, as the search then also finds nothing. Only spaces, tabs and
    // newlines count as blank.
    if (asset.byStep[i].find_first_not_of(" \t\n") == std::string::npos) field.Fail("an instruction cannot be blank");
  }
  return asset;
}

template <typename Asset>
AssetResult<Asset> ParseAsset(std::string_view bytes, std::string_view label,
                              const std::function<Asset(const JsonNode&)>& read) {
  // The reader knows fields but not files, so the label is put in front of its fault here. A
  // result has either an asset and an empty error, or no asset and a one-line error.
  JsonReadResult<Asset> result = ReadJson<Asset>(bytes, read);
  if (!result.value) return {std::nullopt, std::string(label) + ": " + result.fault.Text()};
  return {std::move(result.value), ""};
}

// "assets/orders.json": the folder's own name and the file, enough to find it.
std::string FileLabel(const std::filesystem::path& dir, std::string_view file) {
  std::error_code ec;
  // Made absolute so that a folder given as "." still gets a real name. If that fails, the path is
  // used as it was given, since a label is no reason to stop a load.
  std::filesystem::path folder = std::filesystem::absolute(dir, ec);
  if (ec) folder = dir;
  folder = folder.lexically_normal();
  // A trailing slash leaves an empty last part: "/game/assets/" has no filename, so its parent
  // "/game/assets" supplies "assets".
  if (!folder.has_filename()) folder = folder.parent_path();
  return (folder.filename() / file).generic_string();
}

// Returns the reason when the file cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  // Opened as binary so the parser gets the bytes exactly as stored, without line-ending
  // translation.
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (!stream) return std::strerror(errno);
  char buffer[1 << 14];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, read);
  // fread gives 0 both at the end of the file and on an error, so ferror tells them apart. errno
  // is copied before fclose, which may overwrite it.
  const int error = std::ferror(stream) ? errno : 0;
  std::fclose(stream);
  if (error != 0) return std::strerror(error);
  return std::nullopt;
}

// Reads one file and hands its bytes to its parser; on a fault fills error and returns false.
template <typename Parse>
bool LoadFile(const std::filesystem::path& dir, std::string_view file, std::string& error, Parse parse) {
  const std::string label = FileLabel(dir, file);
  std::string text;
  try {
    // An empty file counts as read; whether its content is acceptable is left to the parser.
    if (std::optional<std::string> reason = ReadWholeFile(dir / file, text)) {
      error = label + ": cannot be read (" + *reason + ")";
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = label + ": too large to read (out of memory)";
    return false;
  }
  // The parser gets a view into text, which lives until this function returns. The asset itself is
  // not passed back from here: parse has to have stored it already, as the wrappers in
  // LoadGameData do.
  auto result = parse(text, label);
  if (!result.asset) {
    error = std::move(result.error);
    return false;
  }
  return true;
}

}  // namespace

AssetResult<NeackleasVariationData> ParseOrders(std::string_view bytes, std::string_view label,
                                                const AssetCatalog& catalog) {
  return ParseAsset<NeackleasVariationData>(bytes, label, [&](const Node& root) { return ReadOrders(root, catalog); });
}

AssetResult<RequestInGameData> ParseRequests(std::string_view bytes, std::string_view label, const AssetCatalog& catalog) {
  return ParseAsset<RequestInGameData>(bytes, label, [&](const Node& root) { return ReadRequests(root, catalog); });
}

AssetResult<LockedItemsData> ParsePrizes(std::string_view bytes, std::string_view label, const AssetCatalog& catalog) {
  return ParseAsset<LockedItemsData>(bytes, label, [&](const Node& root) { return ReadPrizes(root, catalog); });
}

AssetResult<CharctersPrefabs_Data> ParseCharacters(std::string_view bytes, std::string_view label,
                                                   const AssetCatalog& catalog) {
  return ParseAsset<CharctersPrefabs_Data>(bytes, label,
                                           [&](const Node& root) { return ReadCharacters(root, catalog); });
}

AssetResult<TextEffectData> ParsePhrases(std::string_view bytes, std::string_view label) {
  return ParseAsset<TextEffectData>(bytes, label, ReadPhrases);
}

AssetResult<Words_Data> ParseWords(std::string_view bytes, std::string_view label) {
  return ParseAsset<Words_Data>(bytes, label, ReadWords);
}

AssetResult<StepInstructions> ParseHints(std::string_view bytes, std::string_view label) {
  return ParseAsset<StepInstructions>(bytes, label, ReadHints);
}

AssetResult<BuildSettings> ParseSettings(std::string_view bytes, std::string_view label) {
  return ParseAsset<BuildSettings>(bytes, label, ReadSettings);
}

GameDataResult LoadGameData(const std::filesystem::path& assetsDir, const AssetCatalog& catalog) {
  auto data = std::make_shared<GameData>();
  std::string error;
  // Each parser's result lands in the shared data as it succeeds.
  const auto into = [](auto& slot, auto parse) {
    // The slot is held by reference and points into data, which outlives the LoadFile call that
    // runs this wrapper.
    return [&slot, parse](std::string_view bytes, std::string_view label) {
      auto result = parse(bytes, label);
      // Moving the asset out leaves the optional engaged, so LoadFile still sees a success in the
      // result returned below. Resetting it here would turn each good file into a failure.
      if (result.asset) slot = std::move(*result.asset);
      return result;
    };
  };
  // Binds the catalog so that the parsers needing it take the same two arguments as those that
  // don't, which is the form LoadFile calls.
  const auto withCatalog = [&catalog](auto parse) {
    return [&catalog, parse](std::string_view bytes, std::string_view label) { return parse(bytes, label, catalog); };
  };
  // The && chain stops at the first file that fails, so error holds that file's line and later
  // files are not opened. Two bad files are therefore reported one run at a time.
  const bool loaded =
      LoadFile(assetsDir, kOrdersFile, error, into(data->neackleasVariationData, withCatalog(ParseOrders))) &&
      LoadFile(assetsDir, kRequestsFile, error, into(data->requestInGameData, withCatalog(ParseRequests))) &&
      LoadFile(assetsDir, kPrizesFile, error, into(data->lockedItemsData, withCatalog(ParsePrizes))) &&
      LoadFile(assetsDir, kCharactersFile, error, into(data->charctersPrefabs_Data, withCatalog(ParseCharacters))) &&
      LoadFile(assetsDir, kPhrasesFile, error, into(data->textEffectData, ParsePhrases)) &&
      LoadFile(assetsDir, kWordsFile, error, into(data->words_Data, ParseWords)) &&
      LoadFile(assetsDir, kSettingsFile, error, into(data->settings, ParseSettings)) &&
      LoadFile(assetsDir, kHintsFile, error, into(data->stepInstructions, ParseHints));
  // The slots filled before the fault are dropped with data, so a caller sees either the full
  // content or a null pointer and a reason.
  if (!loaded) return {nullptr, error};
  // Outside the chain because LoadColourNames always gives usable entries; a fault in its file
  // travels in colourNames.problem and leaves the error returned here empty.
  data->colourNames = LoadColourNames(assetsDir, catalog.authoredColours);
  return {std::move(data), ""};
}

}  // namespace lb
