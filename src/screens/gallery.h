#pragma once
// The gallery of past creations: every completed level keeps its piece, a picture of the
// finished necklace and what it was (the order it answered, what was made, the rating
// with its breakdown, the coins and the date).
//
// Where it lives. The pictures are PNG files in the data folder's "gallery" folder, one per
// piece ("piece_<id>.png"); the index is in the persistent store, one string entry per
// piece (kPieceKeyPrefix + id, the piece as JSON) and the next id (kNextIdKey). A piece's
// entry is written in the store commit that advances the level (GameManager's level
// commit), after its picture is on disk under its final name, so a kill leaves at most a
// picture without an entry, never an entry without its picture. Loading the index drops
// the one (and deletes the other, with any half-written temporary file) and says so in one
// line, so the gallery the player sees always has a picture for every entry.
//
// PieceGallery is the engine's service, attached like the photo album: it outlives the
// game scene's reloads, and so do its two worker threads (the picture writer, and the
// loader that decodes thumbnails for the grid).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rating.h"
#include "platform/color.h"
#include "platform/image.h"
#include "platform/picture_writer.h"

namespace lb {

class Engine;
class Log;
class PersistentStore;

struct GalleryPiece {
  int id = 0;
  std::string date;  // "YYYY-MM-DD", the player's local date at the finale
  int level = 0;     // the level it was made in
  // What the customer asked for.
  std::int32_t orderFrame = -1;
  std::vector<Color32> orderColours;
  std::vector<std::int32_t> orderDecorations;
  bool orderGlitter = false;
  // What was made.
  MadePendant made;
  bool photo = false;  // a photo went into the frame
  float rating = 0;    // percent
  std::vector<RatingLine> breakdown;
  int coins = 0;       // what the level paid

  std::string FileName() const { return "piece_" + std::to_string(id) + ".png"; }
};

// The piece as its index entry holds it, and back. Reading never throws: an entry that is
// not a piece gives nothing and the fault in one line.
std::string PieceJson(const GalleryPiece& piece);
std::optional<GalleryPiece> ReadPieceJson(std::string_view text, std::string& fault);

class PieceGallery {
 public:
  static constexpr std::string_view kPieceKeyPrefix = "galleryPiece";
  static constexpr std::string_view kNextIdKey = "galleryNextSaveId";
  static constexpr const char* kFolderName = "gallery";

  // folder: the data folder; the pictures go into its kFolderName folder.
  explicit PieceGallery(const std::filesystem::path& dataFolder);
  ~PieceGallery();
  PieceGallery(const PieceGallery&) = delete;
  PieceGallery& operator=(const PieceGallery&) = delete;

  void Attach(Engine& engine);
  void Detach();
  static PieceGallery* Of(const Engine& engine);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path PathOf(const GalleryPiece& piece) const { return folder_ / piece.FileName(); }

  // The player's local date, "YYYY-MM-DD"; a test sets a day of its own.
  std::function<std::string()> today;

  // Every piece, oldest first. The first call reads the index and puts it and the folder
  // in agreement (see above).
  const std::vector<GalleryPiece>& Pieces();
  size_t Count() { return Pieces().size(); }

  // The id the next piece takes.
  int NextId();
  // Writes the piece's entry and the next id into the store, unsaved: the caller's commit
  // (the level's) takes them to disk. The picture must already be in place.
  void AddToStore(const GalleryPiece& piece);

  PictureWriter& writer() { return writer_; }
  // Decodes pictures for the grid and the large view off the main thread.
  ImageLoader& loader() { return *loader_; }
  // Whether answers from the two workers are waited for (headless runs and tests, so a run
  // plays the same on any machine) or taken when ready (the window, whose frames take real
  // time).
  bool waitsForWork() const;
  // A benchmark or test that plays headless as the window does sets it.
  void SetWaitForWork(bool wait) { waitOverride = wait; }

 private:
  void Load();
  PersistentStore& store() const;
  Log& log() const;

  std::filesystem::path folder_;
  Engine* attachedTo = nullptr;
  bool loaded = false;
  std::optional<bool> waitOverride;
  std::vector<GalleryPiece> pieces;
  PictureWriter writer_;
  std::unique_ptr<ImageLoader> loader_;
};

}  // namespace lb
