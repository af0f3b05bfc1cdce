/*
 * Turns gallery pieces into JSON text and back, and keeps their index in step with the picture
 * folder. The index is read lazily: Pieces() runs Load() once, on the first call with an engine
 * attached, and NextId() and AddToStore() go through Pieces() first so that neither works on an
 * unread list. Load() pairs store entries with picture files and deletes whatever has no partner.
 * Store and log belong to the attached engine, so AddToStore() needs Attach() before it, and what
 * it writes stays unsaved until the caller saves.
 */
#include "screens/gallery.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <system_error>

#include "platform/engine.h"
#include "platform/engine_slot.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/store.h"

namespace lb {

namespace {

Json ColoursJson(const std::vector<Color32>& colours) {
  Json list = Json::array();
  for (const Color32& c : colours) list.push_back({c.r, c.g, c.b, c.a});
  return list;
}

// These names are the stored form of a kind, and LineKind() finds a kind by comparing against
// them. Renaming one makes older entries unreadable, and Load() deletes unreadable entries. A new
// kind needs a case here and a place in LineKind()'s list.
const char* LineName(RatingLine::Kind kind) {
  switch (kind) {
    case RatingLine::Kind::style: return "style";
    case RatingLine::Kind::frame: return "frame";
    case RatingLine::Kind::colour: return "colour";
    case RatingLine::Kind::noColours: return "noColours";
    case RatingLine::Kind::decorations: return "decorations";
    case RatingLine::Kind::glitter: return "glitter";
  }
  return "style";
}

// The inverse of LineName(), by trying each kind's name in turn. Control must not come back from
// Fail(), since there is no kind to return after it.
RatingLine::Kind LineKind(const JsonNode& node) {
  const std::string name = ReadString(node);
  for (RatingLine::Kind kind : {RatingLine::Kind::style, RatingLine::Kind::frame, RatingLine::Kind::colour,
                                RatingLine::Kind::noColours, RatingLine::Kind::decorations, RatingLine::Kind::glitter})
    if (name == LineName(kind)) return kind;
  node.Fail("not a rating line: " + JsonQuoted(name));
}

std::uint8_t ReadByte(const JsonNode& node) {
  const std::int32_t value = ReadInt(node);
  // The range is checked before the cast, which would otherwise wrap silently: 256 would become 0.
  if (value < 0 || value > 255) node.Fail("a colour byte is 0 to 255, not " + std::to_string(value));
  return static_cast<std::uint8_t>(value);
}

Color32 ReadColour(const JsonNode& node) {
  const std::vector<std::uint8_t> bytes = ReadArray(node, ReadByte);
  // The count is checked before the four elements are indexed. Their order is the one
  // ColoursJson() writes: red, green, blue, alpha.
  if (bytes.size() != 4) node.Fail("a colour has four bytes");
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // A date such as 2031-04-09 takes ten characters and the terminator, so 16 is enough.
  char text[16];
  std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
  return text;
}

}  // namespace

// The key names must stay the same as those ReadPieceJson() asks for, or pieces already stored
// can't be read back.
std::string PieceJson(const GalleryPiece& piece) {
  Json breakdown = Json::array();
  for (const RatingLine& line : piece.breakdown) {
    Json entry = {{"line", LineName(line.kind)}, {"share", line.share}};
    // Each line carries only the extra fields its kind uses: a decorations line has "found" and
    // "wanted", a colour line "met" and "color", a style line nothing beyond its name and share.
    switch (line.kind) {
      case RatingLine::Kind::frame:
      case RatingLine::Kind::glitter: entry["met"] = line.met; break;
      case RatingLine::Kind::colour:
        entry["met"] = line.met;
        entry["color"] = {line.colour.r, line.colour.g, line.colour.b, line.colour.a};
        break;
      case RatingLine::Kind::decorations:
        entry["found"] = line.found;
        entry["wanted"] = line.wanted;
        break;
      default: break;
    }
    breakdown.push_back(std::move(entry));
  }
  const Json json = {
      {"id", piece.id},
      {"date", piece.date},
      {"level", piece.level},
      {"order",
       {{"frame", piece.orderFrame},
        {"colors", ColoursJson(piece.orderColours)},
        {"decorations", piece.orderDecorations},
        {"glitter", piece.orderGlitter}}},
      {"made",
       {{"frame", piece.made.frameId},
        {"colors", ColoursJson(piece.made.colours)},
        {"decorations", piece.made.decorationIds},
        {"glitter", piece.made.glitterUsed},
        {"photo", piece.photo}}},
      {"rating", piece.rating},
      {"breakdown", breakdown},
      {"coins", piece.coins},
  };
  return json.dump();
}

std::optional<GalleryPiece> ReadPieceJson(std::string_view text, std::string& fault) {
  const std::function<GalleryPiece(const JsonNode&)> read = [](const JsonNode& root) {
    const JsonObject top(root, {"id", "date", "level", "order", "made", "rating", "breakdown", "coins"});
    GalleryPiece piece;
    piece.id = ReadInt(top.Field("id"));
    // Ids start at 0 in an empty gallery and count up, so a negative one can't have come from
    // NextId().
    if (piece.id < 0) top.Field("id").Fail("a piece's id is not negative");
    piece.date = ReadString(top.Field("date"));
    piece.level = ReadInt(top.Field("level"));
    const JsonObject order(top.Field("order"), {"frame", "colors", "decorations", "glitter"});
    piece.orderFrame = ReadInt(order.Field("frame"));
    piece.orderColours = ReadArray(order.Field("colors"), ReadColour);
    piece.orderDecorations = ReadArray(order.Field("decorations"), ReadInt);
    piece.orderGlitter = ReadBool(order.Field("glitter"));
    const JsonObject made(top.Field("made"), {"frame", "colors", "decorations", "glitter", "photo"});
    piece.made.frameId = ReadInt(made.Field("frame"));
    piece.made.colours = ReadArray(made.Field("colors"), ReadColour);
    piece.made.decorationIds = ReadArray(made.Field("decorations"), ReadInt);
    piece.made.glitterUsed = ReadBool(made.Field("glitter"));
    piece.photo = ReadBool(made.Field("photo"));
    piece.rating = ReadFloat(top.Field("rating"));
    piece.breakdown = ReadArray(top.Field("breakdown"), [](const JsonNode& node) {
      const JsonObject entry(node, {"line", "share", "met", "color", "found", "wanted"});
      RatingLine line;
      line.kind = LineKind(entry.Field("line"));
      line.share = ReadFloat(entry.Field("share"));
      // These four are optional because PieceJson() leaves them out for kinds that don't use them;
      // an absent one keeps RatingLine's default.
      if (auto met = entry.OptionalField("met")) line.met = ReadBool(*met);
      if (auto colour = entry.OptionalField("color")) line.colour = ReadColour(*colour);
      if (auto found = entry.OptionalField("found")) line.found = ReadInt(*found);
      if (auto wanted = entry.OptionalField("wanted")) line.wanted = ReadInt(*wanted);
      return line;
    });
    piece.coins = ReadInt(top.Field("coins"));
    return piece;
  };
  JsonReadResult<GalleryPiece> result = ReadJson<GalleryPiece>(text, read);
  // The fault text is set only on failure; after a good read the caller's string is as it was.
  if (!result.value) {
    fault = result.fault.Text();
    return std::nullopt;
  }
  return std::move(result.value);
}

PieceGallery::PieceGallery(const std::filesystem::path& dataFolder)
    : today(LocalDate), folder_(dataFolder / kFolderName), loader_(std::make_unique<ImageLoader>()) {}

PieceGallery::~PieceGallery() { Detach(); }

void PieceGallery::Attach(Engine& engine) {
  // Any earlier engine's slot is given up before the new one is taken, so the gallery is
  // registered with one engine at a time. A list already loaded is kept.
  Detach();
  attachedTo = &engine;
  EngineSlot<PieceGallery>::Put(engine, *this);
}

void PieceGallery::Detach() {
  if (!attachedTo) return;
  EngineSlot<PieceGallery>::Remove(*this);
  attachedTo = nullptr;
}

PieceGallery* PieceGallery::Of(const Engine& engine) { return EngineSlot<PieceGallery>::Of(engine); }

// An explicit override wins. Without one, an unattached gallery waits, and so does any platform
// other than "desktop".
bool PieceGallery::waitsForWork() const {
  if (waitOverride) return *waitOverride;
  return !attachedTo || attachedTo->app().platform() != "desktop";
}

// Both accessors dereference attachedTo unchecked, so they may be called only while attached.
PersistentStore& PieceGallery::store() const { return attachedTo->store(); }
Log& PieceGallery::log() const { return attachedTo->log(); }

const std::vector<GalleryPiece>& PieceGallery::Pieces() {
  // Without an engine nothing is read and loaded stays false, so a later call after Attach() still
  // loads the index.
  if (!loaded && attachedTo) Load();
  return pieces;
}

int PieceGallery::NextId() {
  Pieces();
  const int stored = attachedTo ? store().GetInt(kNextIdKey, 0) : 0;
  // The larger of the saved counter and the last id plus one. With counter 8 and last piece 5 the
  // answer is 8, so ids of vanished pieces aren't reused; with no counter and last piece 5 it is
  // 6. This relies on pieces being sorted, so that back() has the highest id.
  return std::max(stored, pieces.empty() ? 0 : pieces.back().id + 1);
}

void PieceGallery::AddToStore(const GalleryPiece& piece) {
  // The index must be loaded before the entry is written. Loaded afterwards, it would already
  // contain this piece, and the push_back below would list it twice.
  Pieces();
  PersistentStore& s = store();
  s.SetString(std::string(kPieceKeyPrefix) + std::to_string(piece.id), PieceJson(piece));
  // The counter only moves forward: piece 5 with counter 9 leaves 9, piece 9 makes it 10.
  s.SetInt(kNextIdKey, std::max(piece.id + 1, s.GetInt(kNextIdKey, 0)));
  pieces.push_back(piece);
  std::sort(pieces.begin(), pieces.end(), [](const GalleryPiece& a, const GalleryPiece& b) { return a.id < b.id; });
}

// Collects the folder's file names, strikes off each one an entry claims, and treats the rest as
// strays. It must therefore run before a new picture is written, or that picture, still without an
// entry, would be deleted.
void PieceGallery::Load() {
  loaded = true;
  pieces.clear();
  PersistentStore& s = store();
  std::set<std::string> files;
  // With the error_code overloads a missing folder doesn't throw; the loop ends at once and files
  // stays empty.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) files.insert(it->path().filename().string());

  int withoutPicture = 0, unreadable = 0;
  std::vector<std::string> dropped;
  for (const PersistentStore::Entry& entry : s.Entries()) {
    // rfind from position 0 is a starts-with test. It passes over other settings in the store, the
    // next id's key among them.
    if (entry.key.rfind(kPieceKeyPrefix, 0) != 0) continue;
    std::string fault;
    std::optional<GalleryPiece> piece =
        entry.type == PersistentStore::Entry::Type::text ? ReadPieceJson(entry.textValue, fault) : std::nullopt;
    // An entry must sit under its own id: galleryPiece7 holding a piece with id 5 counts as
    // unreadable. This also keeps two entries from claiming the same piece.
    if (piece && entry.key != std::string(kPieceKeyPrefix) + std::to_string(piece->id)) piece.reset();
    if (!piece) {
      ++unreadable;
      dropped.push_back(entry.key);
      continue;
    }
    // erase() returns 1 when the picture was there and 0 when not, so one call both checks for the
    // file and strikes it off.
    if (!files.erase(piece->FileName())) {
      ++withoutPicture;
      dropped.push_back(entry.key);
      continue;
    }
    pieces.push_back(std::move(*piece));
  }
  std::sort(pieces.begin(), pieces.end(), [](const GalleryPiece& a, const GalleryPiece& b) { return a.id < b.id; });
  // What is left in the folder has no entry: a picture written by a game that ended before
  // its level's commit, or the temporary file of one cut short.
  int strays = 0;
  for (const std::string& name : files) {
    std::filesystem::remove(folder_ / name, error);
    ++strays;
  }
  // Keys are gathered during the walk and deleted after it, so the store isn't changed while its
  // entries are being read. A gallery already in order costs no save.
  for (const std::string& key : dropped) s.DeleteKey(key);
  if (!dropped.empty()) s.Save();
  if (withoutPicture + unreadable + strays > 0)
    log().Debug("Gallery put in order: " + std::to_string(withoutPicture) + " entries without a picture, " +
                std::to_string(unreadable) + " unreadable entries and " + std::to_string(strays) +
                " pictures without an entry removed");
}

}  // namespace lb
