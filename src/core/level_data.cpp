#include "core/level_data.h"

#include "platform/http_client.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace lb {

std::vector<SpriteRef> LockedItemsData::GetSpriteForLevel(int count) const {
  std::vector<SpriteRef> sprites;
  for (const LockedItem& item : lockedItems) {
    if (item.level == count) sprites.insert(sprites.end(), item.sprites.begin(), item.sprites.end());
  }
  return sprites;
}

namespace {

using Json = nlohmann::json;

// The first fault found in a file. Reading stops there, so the readers below throw it and
// LoadGameData turns it into the one-line error; it never leaves this file.
struct Fault {
  std::string path;  // field path inside the file; empty for the document itself
  std::string message;
};

std::string Describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return value.dump();  // a number says most by its value
  }
}

// "1 channel", "3 channels"; words with another plural give it ("entry", "entries").
std::string Count(long n, std::string_view one, std::string_view many = {}) {
  if (n == 1) return "1 " + std::string(one);
  return std::to_string(n) + " " + (many.empty() ? std::string(one) + "s" : std::string(many));
}

// Names from the file are quoted the JSON way, so a stray "\n" in one cannot break the
// error across lines.
std::string Quote(const std::string& text) { return Json(text).dump(); }

// A JSON value and the field path that led to it, so that every fault says where it is.
struct Node {
  const Json& value;
  std::string path;

  Node operator[](size_t i) const { return {value[i], path + "[" + std::to_string(i) + "]"}; }
  [[noreturn]] void Fail(std::string message) const { throw Fault{path, std::move(message)}; }
};

// An object whose field names are checked against the ones its record knows, so that a
// misspelt name is reported instead of silently leaving a field at its default.
class ObjectNode {
 public:
  ObjectNode(Node node, std::initializer_list<std::string_view> fields) : node(std::move(node)) {
    const Node& self = this->node;
    if (!self.value.is_object()) self.Fail("expected an object, found " + Describe(self.value));
    for (const auto& [key, value] : self.value.get_ref<const Json::object_t&>()) {
      if (std::find(fields.begin(), fields.end(), key) != fields.end()) continue;
      std::string known;
      for (std::string_view field : fields) known += (known.empty() ? "" : ", ") + std::string(field);
      self.Fail("unknown field " + Quote(key) + " (known fields: " + known + ")");
    }
  }

  Node Field(std::string_view key) const {
    std::optional<Node> field = OptionalField(key);
    if (!field) node.Fail("missing field \"" + std::string(key) + "\"");
    return *field;
  }

  std::optional<Node> OptionalField(std::string_view key) const {
    const auto it = node.value.find(std::string(key));
    if (it == node.value.end()) return std::nullopt;
    return Node{*it, node.path.empty() ? std::string(key) : node.path + "." + std::string(key)};
  }

 private:
  Node node;
};

// Also takes the unsigned form nlohmann gives every non-negative integer.
bool IsIntegerIn(const Json& value, std::int64_t low, std::int64_t high) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high);
  const std::int64_t n = value.get<std::int64_t>();
  return n >= low && n <= high;
}

std::int32_t ReadInt(const Node& node) {
  if (!node.value.is_number_integer()) node.Fail("expected an integer, found " + Describe(node.value));
  using Limits = std::numeric_limits<std::int32_t>;
  if (!IsIntegerIn(node.value, Limits::min(), Limits::max())) {
    node.Fail(node.value.dump() + " is outside the 32-bit integer range");
  }
  return static_cast<std::int32_t>(node.value.get<std::int64_t>());
}

bool ReadBool(const Node& node) {
  if (!node.value.is_boolean()) node.Fail("expected true or false, found " + Describe(node.value));
  return node.value.get<bool>();
}

std::string ReadString(const Node& node) {
  if (!node.value.is_string()) node.Fail("expected a string, found " + Describe(node.value));
  return node.value.get<std::string>();
}

template <typename ReadItem>
auto ReadArray(const Node& node, ReadItem readItem) {
  if (!node.value.is_array()) node.Fail("expected an array, found " + Describe(node.value));
  std::vector<std::invoke_result_t<ReadItem, const Node&>> items;
  items.reserve(node.value.size());
  for (size_t i = 0; i < node.value.size(); ++i) items.push_back(readItem(node[i]));
  return items;
}

void RequireEntries(const Node& node, size_t count) {
  if (count == 0) node.Fail("must hold at least one entry");
}

void RequireFourChannels(const Node& node, std::string_view range) {
  if (!node.value.is_array() || node.value.size() != 4) {
    const std::string found = node.value.is_array() ? Count(long(node.value.size()), "channel") : Describe(node.value);
    node.Fail("expected a colour \"#RRGGBBAA\" or [r, g, b, a] of numbers " + std::string(range) + ", found " +
              found);
  }
}

// "#RRGGBBAA", or "#RRGGBB" for an opaque colour.
Color32 ReadHexColor(const Node& node) {
  const std::string text = node.value.get<std::string>();
  const bool wellFormed = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                          std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
  if (!wellFormed) node.Fail(Quote(text) + " is not a colour (write \"#RRGGBBAA\" or \"#RRGGBB\")");
  const auto byte = [&](size_t at) { return static_cast<std::uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16)); };
  return {byte(1), byte(3), byte(5), text.size() == 9 ? byte(7) : std::uint8_t{255}};
}

// Authors write colours the same way everywhere: as "#RRGGBBAA" text, or as four numbers.
Color ReadColor(const Node& node) {
  if (node.value.is_string()) return ToColor(ReadHexColor(node));
  RequireFourChannels(node, "0..1");
  float channels[4];
  for (size_t i = 0; i < 4; ++i) {
    const Node channel = node[i];
    if (!channel.value.is_number()) channel.Fail("expected a number 0..1, found " + Describe(channel.value));
    const double value = channel.value.get<double>();
    if (!(value >= 0.0 && value <= 1.0)) channel.Fail(channel.value.dump() + " is outside 0..1");
    channels[i] = static_cast<float>(value);
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

Color32 ReadColor32(const Node& node) {
  if (node.value.is_string()) return ReadHexColor(node);
  RequireFourChannels(node, "0..255");
  std::uint8_t channels[4];
  for (size_t i = 0; i < 4; ++i) {
    const Node channel = node[i];
    if (!channel.value.is_number_integer()) {
      channel.Fail("expected an integer 0..255, found " + Describe(channel.value));
    }
    if (!IsIntegerIn(channel.value, 0, 255)) channel.Fail(channel.value.dump() + " is outside 0..255");
    channels[i] = static_cast<std::uint8_t>(channel.value.get<std::int64_t>());
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

SpriteRef ReadSprite(const Node& node, const AssetCatalog& catalog) {
  const std::string name = ReadString(node);
  SpriteRef sprite = catalog.findSprite ? catalog.findSprite(name) : nullptr;
  if (!sprite) node.Fail("unknown sprite " + Quote(name));
  return sprite;
}

PrefabRef ReadPrefab(const Node& node, const AssetCatalog& catalog) {
  const std::string name = ReadString(node);
  PrefabRef prefab = catalog.findPrefab ? catalog.findPrefab(name) : nullptr;
  if (!prefab) node.Fail("unknown template " + Quote(name));
  return prefab;
}

std::vector<SpriteRef> ReadSprites(const Node& node, const AssetCatalog& catalog) {
  return ReadArray(node, [&](const Node& entry) { return ReadSprite(entry, catalog); });
}

// Entries index the box's decoration templates and fill its placement points in order.
std::vector<std::int32_t> ReadBoxLayout(const Node& node, const AssetCatalog& catalog) {
  std::vector<std::int32_t> layout = ReadArray(node, [&](const Node& entry) {
    const std::int32_t index = ReadInt(entry);
    if (index < 0 || index >= catalog.boxTemplateCount) {
      entry.Fail(std::to_string(index) + " is out of range (the box holds " +
                 Count(catalog.boxTemplateCount, "decoration template") + ")");
    }
    return index;
  });
  if (static_cast<long>(layout.size()) > catalog.boxPointCount) {
    node.Fail("holds " + Count(long(layout.size()), "entry", "entries") + " but the box has only " +
              Count(catalog.boxPointCount, "placement point"));
  }
  return layout;
}

VariationItem ReadVariationItem(const Node& node, const AssetCatalog& catalog) {
  const ObjectNode item(node, {"shapeId", "sprite", "colors", "mainShapesID", "rihgtColors", "rightShapesID",
                               "containsGlitter", "firstFlowerChildID"});
  VariationItem order;
  order.shapeId = ReadInt(item.Field("shapeId"));
  if (std::optional<Node> sprite = item.OptionalField("sprite"); sprite && !sprite->value.is_null()) {
    order.sprite = ReadSprite(*sprite, catalog);
  }
  order.colors = ReadArray(item.Field("colors"), ReadColor);
  order.mainShapesID = ReadBoxLayout(item.Field("mainShapesID"), catalog);
  order.rihgtColors = ReadArray(item.Field("rihgtColors"), ReadColor32);
  order.rightShapesID = ReadArray(item.Field("rightShapesID"), ReadInt);
  order.containsGlitter = ReadBool(item.Field("containsGlitter"));
  order.firstFlowerChildID = ReadInt(item.Field("firstFlowerChildID"));
  return order;
}

NeackleasVariationData ReadOrders(const Node& root, const AssetCatalog& catalog) {
  const Node list = ObjectNode(root, {"neackleasVariationDatas"}).Field("neackleasVariationDatas");
  NeackleasVariationData asset;
  asset.neackleasVariationDatas = ReadArray(list, [&](const Node& entry) { return ReadVariationItem(entry, catalog); });
  RequireEntries(list, asset.neackleasVariationDatas.size());
  return asset;
}

RequestInGameData ReadRequests(const Node& root, const AssetCatalog& catalog) {
  const Node list = ObjectNode(root, {"data"}).Field("data");
  RequestInGameData asset;
  asset.data = ReadArray(list, [&](const Node& entry) {
    const ObjectNode request(entry, {"level", "sprites"});
    RequestData data{ReadInt(request.Field("level")), ReadSprites(request.Field("sprites"), catalog)};
    RequireEntries(request.Field("sprites"), data.sprites.size());
    return data;
  });
  RequireEntries(list, asset.data.size());
  // The picture lookup walks back from the last entry, so an entry out of order (or a
  // repeated day) would silently never be shown.
  for (size_t i = 1; i < asset.data.size(); ++i) {
    const std::int32_t level = asset.data[i].level, previous = asset.data[i - 1].level;
    if (level <= previous) {
      const Node entry = list[i];
      const Node levelNode{entry.value.at("level"), entry.path + ".level"};
      levelNode.Fail("level " + std::to_string(level) + " does not come after level " + std::to_string(previous) +
                     " of the entry before (entries go in ascending order of day)");
    }
  }
  return asset;
}

LockedItemsData ReadPrizes(const Node& root, const AssetCatalog& catalog) {
  LockedItemsData asset;
  asset.lockedItems = ReadArray(ObjectNode(root, {"lockedItems"}).Field("lockedItems"), [&](const Node& entry) {
    const ObjectNode item(entry, {"level", "sprites"});
    return LockedItem{ReadInt(item.Field("level")), ReadSprites(item.Field("sprites"), catalog)};
  });
  return asset;
}

CharctersPrefabs_Data ReadCharacters(const Node& root, const AssetCatalog& catalog) {
  const Node list = ObjectNode(root, {"charcterPrefabs"}).Field("charcterPrefabs");
  CharctersPrefabs_Data asset;
  asset.charcterPrefabs = ReadArray(list, [&](const Node& entry) { return ReadPrefab(entry, catalog); });
  RequireEntries(list, asset.charcterPrefabs.size());
  return asset;
}

// Both lists are drawn from at random, so an empty one would leave nothing to show.
TextEffectData ReadPhrases(const Node& root) {
  const Node list = ObjectNode(root, {"phrases"}).Field("phrases");
  TextEffectData asset{ReadArray(list, ReadString)};
  RequireEntries(list, asset.phrases.size());
  return asset;
}

// Only https leaves the machine; plain http is for a server on this machine.
std::string ReadWebAddress(const Node& node) {
  const std::string text = ReadString(node);
  // The host is read as the HTTP client reads it, so "http://127.0.0.1.example.com" or
  // "http://localhost@example.com" do not pass for this machine.
  if (!IsAllowedWebAddress(text)) node.Fail(Quote(text) + " is not an https address (plain http only to this machine)");
  return text;
}

BuildSettings ReadSettings(const Node& root) {
  const ObjectNode settings(root, {"timeEndpoint", "privacyPolicyUrl", "androidStoreUrl", "iosStoreUrl", "shareLink"});
  return {ReadWebAddress(settings.Field("timeEndpoint")), ReadWebAddress(settings.Field("privacyPolicyUrl")),
          ReadWebAddress(settings.Field("androidStoreUrl")), ReadWebAddress(settings.Field("iosStoreUrl")),
          ReadWebAddress(settings.Field("shareLink"))};
}

Words_Data ReadWords(const Node& root) {
  const Node list = ObjectNode(root, {"goodWords"}).Field("goodWords");
  Words_Data asset{ReadArray(list, ReadString)};
  RequireEntries(list, asset.goodWords.size());
  return asset;
}

// "assets/orders.json": the folder's own name and the file, enough to find it.
std::string FileLabel(const std::filesystem::path& dir, std::string_view file) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(dir, ec);
  if (ec) folder = dir;
  folder = folder.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  return (folder.filename() / file).generic_string();
}

// Returns the reason when the file cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (!stream) return std::strerror(errno);
  char buffer[1 << 14];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, read);
  const int error = std::ferror(stream) ? errno : 0;
  std::fclose(stream);
  if (error != 0) return std::strerror(error);
  return std::nullopt;
}

// nlohmann already says "line L, column C: what went wrong"; keep that, drop its prefix.
std::string ParseFaultText(const Json::parse_error& fault) {
  std::string text = fault.what();
  const std::string_view marker = "parse error at ";
  if (const size_t at = text.find(marker); at != std::string::npos) text.erase(0, at + marker.size());
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Reads, parses and hands one file to its reader; on a fault fills error and returns false.
template <typename ReadAsset>
bool LoadFile(const std::filesystem::path& dir, std::string_view file, std::string& error, ReadAsset readAsset) {
  const std::string label = FileLabel(dir, file);
  std::string text;
  if (std::optional<std::string> reason = ReadWholeFile(dir / file, text)) {
    error = label + ": cannot be read (" + *reason + ")";
    return false;
  }
  try {
    const Json root = Json::parse(text);
    readAsset(Node{root, ""});
    return true;
  } catch (const Json::parse_error& fault) {
    error = label + ": not valid JSON (" + ParseFaultText(fault) + ")";
  } catch (const Fault& fault) {
    error = label + ": " + (fault.path.empty() ? "" : fault.path + ": ") + fault.message;
  } catch (const std::exception& fault) {  // from the catalogue, or out of memory
    error = label + ": " + fault.what();
    std::replace_if(error.begin(), error.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  }
  return false;
}

}  // namespace

GameDataResult LoadGameData(const std::filesystem::path& assetsDir, const AssetCatalog& catalog) {
  auto data = std::make_shared<GameData>();
  std::string error;
  const bool loaded =
      LoadFile(assetsDir, kOrdersFile, error,
               [&](const Node& root) { data->neackleasVariationData = ReadOrders(root, catalog); }) &&
      LoadFile(assetsDir, kRequestsFile, error,
               [&](const Node& root) { data->requestInGameData = ReadRequests(root, catalog); }) &&
      LoadFile(assetsDir, kPrizesFile, error,
               [&](const Node& root) { data->lockedItemsData = ReadPrizes(root, catalog); }) &&
      LoadFile(assetsDir, kCharactersFile, error,
               [&](const Node& root) { data->charctersPrefabs_Data = ReadCharacters(root, catalog); }) &&
      LoadFile(assetsDir, kPhrasesFile, error, [&](const Node& root) { data->textEffectData = ReadPhrases(root); }) &&
      LoadFile(assetsDir, kWordsFile, error, [&](const Node& root) { data->words_Data = ReadWords(root); }) &&
      LoadFile(assetsDir, kSettingsFile, error, [&](const Node& root) { data->settings = ReadSettings(root); });
  if (!loaded) return {nullptr, error};
  return {std::move(data), ""};
}

}  // namespace lb
