// Loading the level data assets: the real assets folder, hand-written variants whose every
// value is known, and a table of broken files, each of which must stop the load with one
// line that says which file, which field and what is wrong.

#include "core/level_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lb {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Stands in for the scene content: pictures are "Reference.*" and "Prize.*", customers are
// "Customer.*", the game has 6 frames and 8 decorations, the box holds all 8 as its
// templates and has 6 placement points. The same name always resolves to the same object,
// as a real catalogue would.
AssetCatalog MakeCatalog() {
  // The lambdas below hold these maps through shared pointers, so the objects outlive this
  // function, and a copy of the returned catalog still hands out the same sprites and prefabs as
  // the one it was copied from.
  auto sprites = std::make_shared<std::map<std::string, SpriteRef, std::less<>>>();
  auto prefabs = std::make_shared<std::map<std::string, PrefabRef, std::less<>>>();
  AssetCatalog catalog;
  catalog.findSprite = [sprites](std::string_view name) -> SpriteRef {
    // The name's prefix alone decides whether it exists. A null answer is what the cases with
    // "Photo.Sky" and "Customer.Maya" as sprites rely on to get an "unknown sprite" error.
    if (!name.starts_with("Reference.") && !name.starts_with("Prize.")) return nullptr;
    // try_emplace puts in a null reference for a new name and leaves an old entry alone. The
    // object is therefore built on the first request, and later requests for that name get the
    // same pointer.
    auto [it, added] = sprites->try_emplace(std::string(name));
    if (added) it->second = std::make_shared<const Sprite>(Sprite{std::string(name), nullptr});
    return it->second;
  };
  catalog.findPrefab = [prefabs](std::string_view name) -> PrefabRef {
    // Sprites and prefabs have separate name spaces, so "Reference.A" is valid as a picture but
    // gives null here, which the UnknownTemplate case depends on.
    if (!name.starts_with("Customer.")) return nullptr;
    auto [it, added] = prefabs->try_emplace(std::string(name));
    if (added) it->second = MakePrefab(std::string(name), nullptr);
    return it->second;
  };
  // These four counts are the limits that the orders are checked against, and the expected
  // messages in BrokenCases quote them. With 8 templates the index 7 passes and 8 fails; with 6
  // frames a shapeId of 5 is the last valid one. Change a count and the base files, the edits and
  // the messages must follow.
  catalog.boxTemplateCount = 8;
  catalog.boxPointCount = 6;
  catalog.frameCount = 6;
  // This equals boxTemplateCount, so an index of 8 is too large for both lists. The wording of the
  // error, "decoration templates" or "decorations", is what shows which limit was applied.
  catalog.decorationCount = 8;
  return catalog;
}

// Turns sprites into names so that a failed comparison prints readable text. A null sprite becomes
// "<null>", which fails the comparison or prefix check instead of crashing the test.
std::vector<std::string> Names(const std::vector<SpriteRef>& sprites) {
  std::vector<std::string> names;
  for (const SpriteRef& sprite : sprites) names.push_back(sprite ? sprite->name : "<null>");
  return names;
}

// Small valid files whose every value the tests know. Broken variants are edits of these.
const Json& BaseFile(std::string_view file) {
  // Parsed once, on the first call, and then shared by every test in the process. It is const
  // because a change made through it would leak into later cases; Edited therefore works on a copy
  // and Replaced on the dumped text.
  static const std::map<std::string_view, Json> files = {
      {kOrdersFile, Json::parse(R"({ "neackleasVariationDatas": [
          { "shapeId": 2, "sprite": "Reference.Star.Lemon",
            "colors": ["#FF000080", [0, 0.5, 1, 1]],
            "mainShapesID": [0, 7, 3],
            "rihgtColors": ["#11223344", "#aabbcc", [1, 2, 3, 4]],
            "rightShapesID": [7, 3],
            "containsGlitter": true, "firstFlowerChildID": 1 },
          { "shapeId": 0, "sprite": null, "colors": [], "mainShapesID": [0, 1, 2, 3, 4, 5],
            "rihgtColors": ["#FFFFFF"], "rightShapesID": [1],
            "containsGlitter": false, "firstFlowerChildID": 0 } ] })")},
      {kRequestsFile, Json::parse(R"({ "data": [
          { "level": 1, "sprites": ["Reference.A"] },
          { "level": 4, "sprites": ["Reference.B", "Reference.C"] },
          { "level": 9, "sprites": ["Reference.D"] } ] })")},
      {kPrizesFile, Json::parse(R"({ "lockedItems": [
          { "level": 2, "sprites": ["Prize.A", "Prize.B"] },
          { "level": 1, "sprites": ["Prize.C"] },
          { "level": 2, "sprites": ["Prize.D"] } ] })")},
      {kCharactersFile, Json::parse(R"({ "charcterPrefabs": ["Customer.Maya", "Customer.Theo"] })")},
      {kPhrasesFile, Json::parse(R"({ "phrases": ["So shiny!", "Love it!"] })")},
      {kWordsFile, Json::parse(R"({ "goodWords": ["Lovely"] })")},
      {kSettingsFile, Json::parse(R"({ "timeEndpoint": "http://127.0.0.1:8080",
          "privacyPolicyUrl": "https://shop.test/privacy", "androidStoreUrl": "https://store.test/dev",
          "iosStoreUrl": "https://store.test/ios", "shareLink": "https://shop.test/get" })")},
      {kHintsFile, Json::parse(R"({ "stepInstructions": { "selectingRing": "Frame", "puttingResin": "Pour",
          "coloringResin": "Colour", "puttingDecorations": "Decorate", "glitterPutting": "Glitter",
          "uvPart": "Cure" } })")},
  };
  // A file without an entry in the table makes at() throw, so a new asset file needs a base
  // version here before WriteBase, Edited or Replaced can be used with it.
  return files.at(file);
}

// Gives the base file with one change made to the parsed value. On a non-const Json, operator[]
// adds a missing key rather than failing, so a mistyped key in an edit creates a new field. The
// UnknownField case uses this on purpose.
std::string Edited(std::string_view file, const std::function<void(Json&)>& edit) {
  Json copy = BaseFile(file);
  edit(copy);
  return copy.dump(2);
}

// The base file as text with one piece of it written otherwise: what an edit of the value
// cannot give (a number no double holds, a key written twice, bytes after the document).
std::string Replaced(std::string_view file, std::string_view from, std::string_view to) {
  // The needle must match the dumped form, not the raw text in BaseFile: one space after each
  // colon and, in nlohmann's default object type, keys in alphabetical order.
  std::string text = BaseFile(file).dump(2);
  // Only the first match is replaced, so the needle decides which entry is hit. In the prizes the
  // levels are 2, 1, 2, so "\"level\": 1" lands in lockedItems[1], which is the path that the case
  // expects.
  const size_t at = text.find(from);
  // A needle that is not found leaves the text valid, and a case built from it would break
  // nothing. Reporting it here names the real cause.
  if (at == std::string::npos) ADD_FAILURE() << "no " << from << " in " << file;
  else text.replace(at, from.size(), to);
  return text;
}

// Gives each test its own copy of the real assets folder and its own catalog. A test can overwrite
// or delete one file while the others stay as they are in the source folder, so an error can be
// traced to the file it touched. This needs the real assets to load with this catalog, which
// TheRealAssetsLoad checks.
class LevelDataTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Names of parameterised tests contain slashes, as in "Files/BrokenAssetTest". Left in, they
    // would turn the one folder name into nested folders, and TearDown would remove just the
    // innermost.
    for (char& c : name)
      if (c == '/') c = '_';
    // The test name keeps tests of one run apart, and the process id keeps apart runs that go on
    // at the same time.
    root = fs::path(testing::TempDir()) / ("lustrabee_" + name + "_" + std::to_string(::getpid()));
    // A crashed run may have left a folder behind under a reused process id. It is cleared first
    // so that no stale file gets into the copy.
    fs::remove_all(root);
    // The recursive copy below creates the assets folder itself but not its parent, so root has to
    // exist by then.
    fs::create_directories(root);
    assets = root / "assets";
    fs::copy(LUSTRABEE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  }

  void TearDown() override {
    // With an error code the removal does not throw, so a failed clean-up does not turn a passing
    // test into a failing one.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void Write(std::string_view file, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Load reads it. Binary mode keeps the bytes exactly as given, including the NUL byte and the
    // line breaks that the expected line and column numbers count.
    std::ofstream(assets / file, std::ios::binary | std::ios::trunc) << text;
  }
  void WriteBase(std::string_view file) { Write(file, BaseFile(file).dump(2)); }
  GameDataResult Load() { return LoadGameData(assets, catalog); }

  fs::path root;
  fs::path assets;  // a copy of the real folder, free to spoil
  AssetCatalog catalog = MakeCatalog();
};

TEST_F(LevelDataTest, TheRealAssetsLoad) {
  // Reads the source folder itself, not the copy made in SetUp.
  const GameDataResult result = LoadGameData(LUSTRABEE_SOURCE_ASSETS, catalog);
  // Stops here on a failed load, since the lines below follow the pointer, and prints the loader's
  // own message as the reason.
  ASSERT_NE(result.data, nullptr) << result.error;
  EXPECT_EQ(result.error, "");

  const GameData& data = *result.data;
  EXPECT_FALSE(data.neackleasVariationData.neackleasVariationDatas.empty());
  EXPECT_FALSE(data.requestInGameData.data.empty());
  EXPECT_FALSE(data.charctersPrefabs_Data.charcterPrefabs.empty());
  EXPECT_FALSE(data.textEffectData.phrases.empty());
  EXPECT_FALSE(data.words_Data.goodWords.empty());
  // The steps' instructions, as the first levels show them.
  EXPECT_EQ(data.stepInstructions.byStep,
            (std::array<std::string, 6>{"Pick a frame", "Hold to pour", "Tap a colour, then paint", "Drop a decoration",
                                        "Shake the glitter", "Hold to cure"}));
  // Checks the names as well as the counts: a sprite that came back null would show as "<null>"
  // and fail the prefix check.
  for (const RequestData& request : data.requestInGameData.data) {
    EXPECT_FALSE(request.sprites.empty()) << "day " << request.level;
    for (const std::string& name : Names(request.sprites)) EXPECT_TRUE(name.starts_with("Reference.")) << name;
  }
  for (const LockedItem& item : data.lockedItemsData.lockedItems)
    for (const std::string& name : Names(item.sprites)) EXPECT_TRUE(name.starts_with("Prize.")) << name;
}

// Replaces all the asset files with the base versions, then compares what was loaded with the
// literals in BaseFile. A change to a value there needs the same change here.
TEST_F(LevelDataTest, EveryValueIsReadAsWritten) {
  for (std::string_view file :
       {kOrdersFile, kRequestsFile, kPrizesFile, kCharactersFile, kPhrasesFile, kWordsFile, kSettingsFile, kHintsFile})
    WriteBase(file);
  const GameDataResult result = Load();
  ASSERT_NE(result.data, nullptr) << result.error;

  const std::vector<VariationItem>& orders = result.data->neackleasVariationData.neackleasVariationDatas;
  // Stops the test on a wrong size, because orders[0] and orders[1] are read without a bounds
  // check.
  ASSERT_EQ(orders.size(), 2u);
  const VariationItem& star = orders[0];
  EXPECT_EQ(star.shapeId, 2);
  ASSERT_NE(star.sprite, nullptr);
  EXPECT_EQ(star.sprite->name, "Reference.Star.Lemon");
  // The two lists read number arrays on different scales. In colors the channels are fractions, so
  // [0, 0.5, 1, 1] is used as it stands, while in rihgtColors they are bytes, so [1, 2, 3, 4]
  // stays 1 to 4. Text is red, green, blue, alpha: "#FF000080" gives 255, 0, 0 and 0x80 = 128. The
  // exact comparison is sound for the array because 0.5 has an exact binary form.
  EXPECT_EQ(star.colors, (std::vector<Color>{ToColor(Color32{255, 0, 0, 128}), Color{0, 0.5f, 1, 1}}));
  EXPECT_EQ(star.mainShapesID, (std::vector<std::int32_t>{0, 7, 3}));
  // Text colours are exact bytes, lower case is fine and "#RRGGBB" is opaque.
  EXPECT_EQ(star.rihgtColors,
            (std::vector<Color32>{{0x11, 0x22, 0x33, 0x44}, {0xAA, 0xBB, 0xCC, 0xFF}, {1, 2, 3, 4}}));
  EXPECT_EQ(star.rightShapesID, (std::vector<std::int32_t>{7, 3}));
  EXPECT_TRUE(star.containsGlitter);
  EXPECT_EQ(star.firstFlowerChildID, 1);
  EXPECT_EQ(orders[1].sprite, nullptr);
  EXPECT_EQ(orders[1].mainShapesID.size(), 6u);  // one per placement point is the most allowed
  EXPECT_FALSE(orders[1].containsGlitter);

  const std::vector<RequestData>& requests = result.data->requestInGameData.data;
  ASSERT_EQ(requests.size(), 3u);
  // The days are 1, 4 and 9: gaps are allowed as long as each level is greater than the one before
  // it.
  EXPECT_EQ(requests[1].level, 4);
  EXPECT_EQ(Names(requests[1].sprites), (std::vector<std::string>{"Reference.B", "Reference.C"}));

  std::vector<std::string> customers;
  for (const PrefabRef& prefab : result.data->charctersPrefabs_Data.charcterPrefabs) customers.push_back(prefab->name);
  EXPECT_EQ(customers, (std::vector<std::string>{"Customer.Maya", "Customer.Theo"}));
  EXPECT_EQ(result.data->textEffectData.phrases, (std::vector<std::string>{"So shiny!", "Love it!"}));
  EXPECT_EQ(result.data->words_Data.goodWords, std::vector<std::string>{"Lovely"});
  // The expected order is that of the steps, not of the file. WriteBase dumps the keys
  // alphabetically, with "coloringResin" first, yet "Frame" from "selectingRing" must be at index
  // 0, so the values have to be placed by key.
  EXPECT_EQ(result.data->stepInstructions.byStep,
            (std::array<std::string, 6>{"Frame", "Pour", "Colour", "Decorate", "Glitter", "Cure"}));

  const LockedItemsData& prizes = result.data->lockedItemsData;
  // Day 2 has two entries with day 1 between them. Unlike the requests, prizes may repeat a day
  // and need not be sorted; the sprites of both entries are joined in file order.
  EXPECT_EQ(Names(prizes.GetSpriteForLevel(2)), (std::vector<std::string>{"Prize.A", "Prize.B", "Prize.D"}));
}

TEST_F(LevelDataTest, AnOrderWantingNoColoursAndNoDecorationsIsValid) {
  // Just the orders file is replaced, so the other files are the real ones. mainShapesID still
  // offers a decoration although rightShapesID wants none.
  Write(kOrdersFile, R"({ "neackleasVariationDatas": [
      { "shapeId": 3, "colors": [], "mainShapesID": [2], "rihgtColors": [], "rightShapesID": [],
        "containsGlitter": false, "firstFlowerChildID": 0 } ] })");
  const GameDataResult result = Load();
  ASSERT_NE(result.data, nullptr) << result.error;
  const VariationItem& order = result.data->neackleasVariationData.neackleasVariationDatas.at(0);
  EXPECT_TRUE(order.rihgtColors.empty());
  EXPECT_TRUE(order.rightShapesID.empty());
  EXPECT_EQ(order.sprite, nullptr);  // "sprite" may be left out
}

// Builds the data directly, without files or a catalog, which is why the sprite names need no
// known prefix.
TEST(LockedItemsDataTest, GetSpriteForLevelJoinsEveryEntryOfThatDayInOrder) {
  auto sprite = [](const char* name) { return std::make_shared<const Sprite>(Sprite{name, nullptr}); };
  const LockedItemsData prizes{{
      {2, {sprite("frame.star"), sprite("cup.lilac")}},
      {1, {sprite("frame.drop")}},
      {2, {sprite("cup.coral")}},
      {4, {}},
  }};
  EXPECT_EQ(Names(prizes.GetSpriteForLevel(2)), (std::vector<std::string>{"frame.star", "cup.lilac", "cup.coral"}));
  EXPECT_EQ(Names(prizes.GetSpriteForLevel(1)), std::vector<std::string>{"frame.drop"});
  // Three ways to get nothing: day 3 has no entry, day 4 has an entry without sprites, and day 0
  // lies below all of them. Each gives an empty list, as does data with no entries at all.
  EXPECT_TRUE(prizes.GetSpriteForLevel(3).empty());
  EXPECT_TRUE(prizes.GetSpriteForLevel(4).empty());
  EXPECT_TRUE(prizes.GetSpriteForLevel(0).empty());
  EXPECT_TRUE(LockedItemsData{}.GetSpriteForLevel(1).empty());
}

// One file of the assets folder replaced by a broken variant.
struct BrokenCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::string_view file;
  std::optional<std::string> content;  // nothing: the file is deleted
  std::string field;                   // the field path the error must name; empty for the whole file
  std::string fault;                   // words the error must hold
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// BrokenCase. Failures and test listings then show the case's name instead of a dump of the
// struct.
void PrintTo(const BrokenCase& broken, std::ostream* out) { *out << broken.name; }

// Each row breaks one file in one way and gives the path and words that the error must hold.
// Edited serves wrong values in valid JSON, Replaced serves text that a parsed value cannot hold,
// and a literal serves whole documents. Limits are tried at the first bad value, such as 8 for 8
// templates, 6 for 6 frames and 7 shapes for 6 points. A fault in an entry as a whole, such as a
// missing field, is expected at the entry's path.
std::vector<BrokenCase> BrokenCases() {
  return {
      {"NotJson", kOrdersFile, "{ \"neackleasVariationDatas\": [\n  { \"shapeId\": 1,, }\n", "",
       "not valid JSON at line 2, column 18"},
      {"RootIsNotAnObject", kPrizesFile, "[]", "", "expected an object, found an array"},
      {"FileMissing", kPhrasesFile, std::nullopt, "", "cannot be read"},
      {"WrongType", kOrdersFile, Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["shapeId"] = "2"; }),
       "neackleasVariationDatas[0].shapeId", "expected an integer, found a string"},
      {"FractionForAnInteger", kRequestsFile, Edited(kRequestsFile, [](Json& j) { j["data"][0]["level"] = 1.5; }),
       "data[0].level", "expected an integer, found 1.5"},
      {"MissingField", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][1].erase("rightShapesID"); }),
       "neackleasVariationDatas[1]", "missing field \"rightShapesID\""},
      {"MissingList", kWordsFile, "{}", "", "missing field \"goodWords\""},
      {"UnknownField", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["rightColors"] = Json::array(); }),
       "neackleasVariationDatas[0]", "unknown field \"rightColors\""},
      {"NoOrders", kOrdersFile, R"({ "neackleasVariationDatas": [] })", "neackleasVariationDatas",
       "must hold at least one entry"},
      {"NoRequests", kRequestsFile, R"({ "data": [] })", "data", "must hold at least one entry"},
      {"RequestWithoutSprites", kRequestsFile,
       Edited(kRequestsFile, [](Json& j) { j["data"][1]["sprites"] = Json::array(); }), "data[1].sprites",
       "must hold at least one entry"},
      {"RequestDaysGoingBack", kRequestsFile, Edited(kRequestsFile, [](Json& j) { j["data"][2]["level"] = 3; }),
       "data[2].level", "level 3 does not come after level 4"},
      {"RequestDayRepeated", kRequestsFile, Edited(kRequestsFile, [](Json& j) { j["data"][1]["level"] = 1; }),
       "data[1].level", "level 1 does not come after level 1"},
      {"TemplateIndexPastTheBox", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["mainShapesID"][1] = 8; }),
       "neackleasVariationDatas[0].mainShapesID[1]", "8 is out of range (the box holds 8 decoration templates)"},
      {"NegativeTemplateIndex", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["mainShapesID"][0] = -1; }),
       "neackleasVariationDatas[0].mainShapesID[0]", "-1 is out of range"},
      {"MoreShapesThanPlacementPoints", kOrdersFile,
       Edited(kOrdersFile,
              [](Json& j) { j["neackleasVariationDatas"][1]["mainShapesID"] = {0, 1, 2, 3, 4, 5, 6}; }),
       "neackleasVariationDatas[1].mainShapesID", "holds 7 entries but the box has only 6 placement points"},
      {"UnknownSprite", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["sprite"] = "Photo.Sky"; }),
       "neackleasVariationDatas[0].sprite", "unknown sprite \"Photo.Sky\""},
      {"TemplateNameUsedAsSprite", kPrizesFile,
       Edited(kPrizesFile, [](Json& j) { j["lockedItems"][2]["sprites"][0] = "Customer.Maya"; }),
       "lockedItems[2].sprites[0]", "unknown sprite \"Customer.Maya\""},
      {"NameWithALineBreak", kRequestsFile,
       Edited(kRequestsFile, [](Json& j) { j["data"][0]["sprites"][0] = "Photo\nSky"; }), "data[0].sprites[0]",
       "unknown sprite \"Photo\\nSky\""},
      {"UnknownTemplate", kCharactersFile,
       Edited(kCharactersFile, [](Json& j) { j["charcterPrefabs"][1] = "Reference.A"; }), "charcterPrefabs[1]",
       "unknown template \"Reference.A\""},
      {"NoCharacters", kCharactersFile, R"({ "charcterPrefabs": [] })", "charcterPrefabs",
       "must hold at least one entry"},
      {"PlainHttpLeavingTheMachine", kSettingsFile,
       Edited(kSettingsFile, [](Json& j) { j["privacyPolicyUrl"] = "http://lustrabee.example/privacy"; }),
       "privacyPolicyUrl", "is not an https address"},
      {"PlainHttpToAHostNamedLikeThisMachine", kSettingsFile,
       Edited(kSettingsFile, [](Json& j) { j["timeEndpoint"] = "http://127.0.0.1.lustrabee.example/time"; }),
       "timeEndpoint", "is not an https address"},
      {"PlainHttpWithThisMachineAsTheUserName", kSettingsFile,
       Edited(kSettingsFile, [](Json& j) { j["shareLink"] = "http://localhost@lustrabee.example/get"; }), "shareLink",
       "is not an https address"},
      {"NoPhrases", kPhrasesFile, R"({ "phrases": [] })", "phrases", "must hold at least one entry"},
      {"BadColourText", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["rihgtColors"][0] = "#12345"; }),
       "neackleasVariationDatas[0].rihgtColors[0]", "\"#12345\" is not a colour"},
      {"ColourNamedInWords", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["colors"][0] = "red"; }),
       "neackleasVariationDatas[0].colors[0]", "\"red\" is not a colour"},
      {"ColourByteTooLarge", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["rihgtColors"][2][3] = 256; }),
       "neackleasVariationDatas[0].rihgtColors[2][3]", "256 is outside 0..255"},
      // Every reader holds the text to one document, each key once, every number in range.
      {"NumberBeyondADouble", kOrdersFile, Replaced(kOrdersFile, "\"shapeId\": 2", "\"shapeId\": 1e400"),
       "neackleasVariationDatas[0].shapeId", "the number 1e400 is out of range"},
      {"FourHundredDigitDay", kPrizesFile, Replaced(kPrizesFile, "\"level\": 1", "\"level\": " + std::string(400, '4')),
       "lockedItems[1].level", "the number 444444444444444444444444... (400 characters) is out of range"},
      {"NumberBeyondADoubleForARequestDay", kRequestsFile, Replaced(kRequestsFile, "\"level\": 4", "\"level\": -1e999"),
       "data[1].level", "the number -1e999 is out of range"},
      {"NumberBeyondADoubleForATemplate", kCharactersFile, R"({ "charcterPrefabs": ["Customer.Maya", 1e400] })",
       "charcterPrefabs[1]", "the number 1e400 is out of range"},
      {"NumberBeyondADoubleForAPhrase", kPhrasesFile, R"({ "phrases": [1e400] })", "phrases[0]",
       "the number 1e400 is out of range"},
      {"NumberBeyondADoubleForAWord", kWordsFile, R"({ "goodWords": ["Lovely", -1e400] })", "goodWords[1]",
       "the number -1e400 is out of range"},
      {"NumberBeyondADoubleForAnAddress", kSettingsFile, Replaced(kSettingsFile, "\"https://store.test/ios\"", "1e400"),
       "iosStoreUrl", "the number 1e400 is out of range"},
      {"ColourChannelBeyondADouble", kOrdersFile, Replaced(kOrdersFile, "0.5", "1e400"),
       "neackleasVariationDatas[0].colors[1][1]", "the number 1e400 is out of range"},
      {"KeyWrittenTwice", kOrdersFile, Replaced(kOrdersFile, "\"shapeId\": 2", "\"shapeId\": 2, \"shapeId\": 5"),
       "neackleasVariationDatas[0]", "the key \"shapeId\" appears twice"},
      {"SettingWrittenTwice", kSettingsFile,
       Replaced(kSettingsFile, "\"shareLink\"", "\"timeEndpoint\": \"https://elsewhere.test\", \"shareLink\""), "",
       "the key \"timeEndpoint\" appears twice"},
      {"MoreAfterANulByte", kWordsFile, std::string("{ \"goodWords\": [\"Lovely\"] }\0{ \"goodWords\": 7 }", 46), "",
       "not valid JSON at line 1, column 28: a NUL byte"},
      {"SecondDocumentAfterTheFirst", kPhrasesFile, R"({ "phrases": ["A"] } { "phrases": ["B"] })", "",
       "not valid JSON at line 1, column 22: unexpected '{'; expected end of input"},
      // An order wanting what the game does not have could never be met.
      {"FrameIdPastTheFrames", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][1]["shapeId"] = 99; }),
       "neackleasVariationDatas[1].shapeId", "99 is out of range (the game has 6 frames)"},
      {"FrameIdJustPastTheFrames", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["shapeId"] = 6; }),
       "neackleasVariationDatas[0].shapeId", "6 is out of range (the game has 6 frames)"},
      {"NegativeFrameId", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["shapeId"] = -1; }),
       "neackleasVariationDatas[0].shapeId", "-1 is out of range (the game has 6 frames)"},
      {"WantedDecorationPastTheDecorations", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["rightShapesID"][1] = 255; }),
       "neackleasVariationDatas[0].rightShapesID[1]", "255 is out of range (the game has 8 decorations)"},
      {"WantedDecorationJustPastTheDecorations", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][1]["rightShapesID"][0] = 8; }),
       "neackleasVariationDatas[1].rightShapesID[0]", "8 is out of range (the game has 8 decorations)"},
      {"NegativeWantedDecoration", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["rightShapesID"][0] = -1; }),
       "neackleasVariationDatas[0].rightShapesID[0]", "-1 is out of range (the game has 8 decorations)"},
      // The address check reads the host as a URL parser would.
      {"HostWithATilde", kSettingsFile,
       Edited(kSettingsFile, [](Json& j) { j["privacyPolicyUrl"] = "https://shop~test.example/privacy"; }),
       "privacyPolicyUrl", "is not an https address with a well-formed host"},
      {"HostWithAPercentSign", kSettingsFile,
       Edited(kSettingsFile, [](Json& j) { j["timeEndpoint"] = "https://time%zz.example"; }), "timeEndpoint",
       "is not an https address with a well-formed host"},
      // Every step that takes a gesture says what it wants, in a line of its own.
      {"InstructionMissing", kHintsFile, Edited(kHintsFile, [](Json& j) { j["stepInstructions"].erase("uvPart"); }),
       "stepInstructions", "missing field \"uvPart\""},
      {"InstructionBlank", kHintsFile,
       Edited(kHintsFile, [](Json& j) { j["stepInstructions"]["puttingResin"] = "  "; }),
       "stepInstructions.puttingResin", "an instruction cannot be blank"},
      {"InstructionForAnUnknownStep", kHintsFile,
       Edited(kHintsFile, [](Json& j) { j["stepInstructions"]["polishing"] = "Polish"; }), "stepInstructions",
       "unknown field \"polishing\""},
      {"InstructionNotText", kHintsFile,
       Edited(kHintsFile, [](Json& j) { j["stepInstructions"]["glitterPutting"] = 3; }),
       "stepInstructions.glitterPutting", "expected a string"},
      {"HintsFileMissing", kHintsFile, std::nullopt, "", "cannot be read"},
      {"ColourWithThreeChannels", kOrdersFile,
       Edited(kOrdersFile, [](Json& j) { j["neackleasVariationDatas"][0]["colors"][1] = {0, 0, 1}; }),
       "neackleasVariationDatas[0].colors[1]", "found 3 channels"},
  };
}

// Joins the folder fixture to the table. Every row runs as a test of its own with a fresh copy of
// the assets, so one case cannot spoil the next.
class BrokenAssetTest : public LevelDataTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenAssetTest, StopsTheLoadWithOneLineNamingFileFieldAndFault) {
  const BrokenCase& broken = GetParam();
  // Tests whether there is content, not whether it is empty: an empty string would be written as
  // an empty file, while no value deletes the file.
  if (broken.content)
    Write(broken.file, *broken.content);
  else
    fs::remove(assets / broken.file);

  const GameDataResult result = Load();
  // A failed load must give no data at all, not a partly filled result. EXPECT lets the test go
  // on, so the error text is still checked and printed.
  EXPECT_EQ(result.data, nullptr);
  const std::string& error = result.error;
  // Text taken from a file may itself hold a line break. For NameWithALineBreak the message must
  // show it escaped, as a backslash and an n, to stay on one line.
  EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
  // For FractionForAnInteger this gives "assets/", the file's name and ": data[0].level: ". With
  // an empty field it ends after the file's name and its colon.
  const std::string where = "assets/" + std::string(broken.file) + ": " + (broken.field.empty() ? "" : broken.field + ": ");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check and not a search through the whole message.
  EXPECT_EQ(error.rfind(where, 0), 0u) << error << "\nshould start with: " << where;
  // The fault is looked for anywhere in the message, so a row may give just the telling part of
  // it, as NegativeTemplateIndex does with "-1 is out of range".
  EXPECT_NE(error.find(broken.fault), std::string::npos) << error << "\nshould say: " << broken.fault;
  // The messages of nlohmann's exceptions carry this tag. Its absence shows that the loader words
  // the error itself rather than passing on the library's text.
  EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
}

// The last argument names each test after its row instead of its index, so a single case can be
// picked with a filter and still be found after rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Files, BrokenAssetTest, testing::ValuesIn(BrokenCases()),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lb
