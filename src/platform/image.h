#pragma once
// Image files in and out: PNG encoding for screenshots and shares, and decoding of the
// pictures the player picks (PNG or JPEG, told apart by their first bytes, not by the
// file name) into textures no larger than the game asks for, standing upright as a
// JPEG's Exif orientation says (a phone stores a photo as its sensor saw it).
//
// Decoding treats every file as hostile: the size in the header is checked against the
// pixel limit before any pixel memory is taken, corrupt or cut-short data is an error
// (never an abort or a crash), and any failure gives the same one-line message the game
// logs, "Couldn't load texture from " + the file, with a null texture.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/texture.h"

namespace lb {

// How hard a PNG is squeezed. The default is what screenshots want: zlib level 1 and one
// fixed row filter (Up), which skips libpng's trial of every filter on every row, most of
// its time, and on a game's smooth frames still writes a smaller file than level 1 with
// that trial does.
struct PngEncoding {
  int compressionLevel = 1;      // zlib, 0..9
  bool adaptiveFilters = false;  // libpng's own choice of filter per row (its default)
};

// An 8-bit RGBA PNG of the texture (rows bottom-up in the texture, top-down in the file).
// Empty for an empty texture. Touches nothing but its arguments, so a worker thread can
// encode while frames go on (as long as nobody writes the texture meanwhile); the decoders
// below are the same.
std::vector<std::uint8_t> EncodePng(const Texture& texture, PngEncoding encoding = {});

// The usual bound on width x height: no phone photo comes near it, a hostile file might.
inline constexpr std::int64_t kDecodeMaxPixels = 40'000'000;

struct DecodedImage {
  TextureRef texture;  // rows bottom-up; null on failure
  std::string error;   // empty on success
  std::string detail;  // on failure, what went wrong, for the debug log and tests
};

// maxLargestSide > 0 scales a larger picture down (keeping its aspect ratio, area-averaged)
// so its longer side is that many pixels; maxPixels bounds width x height as the header
// states it, so an absurd size is refused before decoding. The size limits hold for the
// upright picture too: a quarter turn swaps width and height, never the largest side. An
// Exif block that does not parse, or a value outside 1..8, leaves the picture as stored.
// A stop requested on `stop` (from another thread) ends a JPEG decode or the scaling at
// its next row and fails the decode with the detail "cancelled"; a PNG is only checked
// before and after its pixels are read.
DecodedImage DecodeImageFile(const std::filesystem::path& file, int maxLargestSide = 0,
                             std::int64_t maxPixels = kDecodeMaxPixels, std::stop_token stop = {});
DecodedImage DecodeImageBytes(std::span<const std::uint8_t> bytes, std::string_view label, int maxLargestSide = 0,
                              std::int64_t maxPixels = kDecodeMaxPixels, std::stop_token stop = {});

// Area-averaged reduction so the longer side is at most largestSide (a copy when it
// already is). Colour is averaged weighted by alpha, so transparent pixels do not darken
// the edges of what they surround.
Texture ScaleDownToLargestSide(const Texture& texture, int largestSide);

// Decodes picture files on one worker thread of its own, in the order they were asked
// for, so that a large photo (a 36-megapixel one takes about a second) does not hold the
// frames up. The main thread asks and, on a later frame, takes the result; textures are
// only CPU pixels here, uploaded by the renderer on the main thread as any other.
//
// Two ways to take a result:
//   - waiting (the default: headless runs and tests), Take blocks until the decode asked
//     for is done, so whoever takes on the frame after asking gets it on exactly that
//     frame and a run stays the same from one machine to the next;
//   - not waiting (the window), Take gives nothing until it is done and frames go on.
//
// The thread starts with the first load. Destroying the loader drops what still waits,
// stops the decode under way at its next check and joins the thread; no result is given
// after that.
class ImageLoader {
 public:
  using Ticket = std::uint64_t;
  // How a file is decoded: DecodeImageFile unless given (a test holds a decode back).
  using Decoder = std::function<DecodedImage(const std::filesystem::path& file, int maxLargestSide,
                                             std::int64_t maxPixels, std::stop_token stop)>;

  explicit ImageLoader(Decoder decoder = {});
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Queues the file and returns at once.
  Ticket Load(std::filesystem::path file, int maxLargestSide, std::int64_t maxPixels);
  // The decoded picture (or its failure) once ready, handed over once: a second call gives
  // nothing, as does a ticket cancelled or never given.
  std::optional<DecodedImage> Take(Ticket ticket);
  // Drops the load: never decoded if it has not begun, stopped at its next check if it has,
  // and its result never given.
  void Cancel(Ticket ticket);

  void SetWaitForResults(bool wait) { waitForResults = wait; }
  bool waitsForResults() const { return waitForResults; }

 private:
  struct Job {
    Ticket ticket = 0;
    std::filesystem::path file;
    int maxLargestSide = 0;
    std::int64_t maxPixels = 0;
  };
  void Work(std::stop_token quit);
  bool PendingLocked(Ticket ticket) const;

  Decoder decoder;
  bool waitForResults = true;
  mutable std::mutex mutex;
  std::condition_variable_any wake;  // a job was queued, or the thread is to quit
  std::condition_variable finished;  // a decode ended
  std::deque<Job> queue;
  Ticket running = 0;           // the ticket being decoded, 0 for none
  std::stop_source runningStop;  // stops that decode
  std::map<Ticket, DecodedImage> results;
  Ticket lastTicket = 0;
  std::jthread worker;  // last: it is joined before anything it reads goes away
};

}  // namespace lb
