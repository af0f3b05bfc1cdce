#pragma once
// The desktop's in-game photo picker: a panel over everything in the active scene showing
// a folder's pictures as a grid of square thumbnails that fills the panel and scrolls up and
// down, standing in for the phone's own gallery.
// A tap on a thumbnail answers with that file's path, the Cancel button with an empty path;
// either closes the panel. The native gallery opens it for a pick and hears the answer
// through the callback; the panel knows nothing of the gallery or the game.
//
// What a script or a test can name: the panel `GalleryPicker` (a root object with its own
// canvas, sorted over every scene canvas, whose full-screen backdrop takes every press so
// nothing under the panel reacts), the thumbnails `GalleryItem0`, `GalleryItem1`, ... in the
// folder listing's name order (each a Button with an Image), `GalleryCancelButton`, and,
// for an empty folder, the line `GalleryEmptyText` ("No pictures in <folder>").
//
// Thumbnails are decoded on a worker thread (the gallery's image loader), queued in
// listing order when the panel opens, so the panel shows at once and fills in as they come
// without holding up a frame; a loader that waits for its results (headless runs, tests)
// shows exactly one a frame. Each file is decoded once per opening, no larger than
// kGalleryThumbnailSide, under the decoder's usual pixel limit; closing the panel drops
// the ones not yet shown. A file that does not decode keeps its grey placeholder tile and
// can still be picked: the game then reports it as it reports any unreadable picture. At
// most kGalleryPickerMaxTiles pictures are shown, the first ones in name order, so a huge
// folder cannot stall the game.
//
// The panel lives in the active scene: unloading the scene (or destroying the panel any
// other way) while it waits answers with an empty path, so a pick never hangs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"

namespace lb {

class Engine;
class Image;
class ImageLoader;
struct DecodedImage;

inline constexpr int kGalleryPickerColumns = 3;
inline constexpr int kGalleryPickerMaxTiles = 60;  // twenty rows, scrolled
inline constexpr int kGalleryThumbnailSide = 160;  // pixels, the largest side of a thumbnail
inline constexpr int kGalleryPickerSortingOrder = 1000;  // over every canvas a scene builds

// Receives the chosen file's path, or an empty string for a cancel.
using GalleryPickerAnswer = std::function<void(const std::string& path)>;

class GalleryPicker : public Component {
 public:
  // Each answers once and closes the panel (at the end of the frame, as every destroy);
  // later calls do nothing. An index past the tiles is a cancel.
  void Choose(size_t index);
  void Cancel();
  // Closes without answering: the pick was answered some other way.
  void Dismiss();

  bool answered() const { return finished; }
  // The pictures with a tile, in tile order.
  const std::vector<std::filesystem::path>& pictures() const { return shown; }
  // How many tiles have been through the decoder and onto the panel so far (whether or
  // not the decode succeeded).
  size_t thumbnailsDecoded() const { return nextThumbnail; }

 private:
  friend GalleryPicker* OpenGalleryPicker(Engine& engine, const std::filesystem::path& folder,
                                          GalleryPickerAnswer onAnswer, std::shared_ptr<ImageLoader> loader);

  void Update() override;     // shows the thumbnails decoded meanwhile
  void OnDestroy() override;  // unanswered: a cancel
  void Finish(const std::string& path);
  void ShowThumbnail(size_t index, DecodedImage decoded);
  void DropThumbnails();  // those not shown yet

  GalleryPickerAnswer onAnswer;
  std::vector<std::filesystem::path> shown;
  std::vector<Ref<Image>> tiles;  // one per shown picture
  std::shared_ptr<ImageLoader> loader;
  std::vector<std::uint64_t> thumbnails;  // the loader's ticket of each tile's decode
  size_t nextThumbnail = 0;
  bool finished = false;
};

// Lists the folder (ListGalleryPictures), builds the panel in the active scene and queues
// the thumbnails on the loader (a loader of the panel's own when none is given). The
// answer reaches onAnswer at the tap, inside the frame; the caller decides when to pass it
// on.
GalleryPicker* OpenGalleryPicker(Engine& engine, const std::filesystem::path& folder, GalleryPickerAnswer onAnswer,
                                 std::shared_ptr<ImageLoader> loader = {});

}  // namespace lb
