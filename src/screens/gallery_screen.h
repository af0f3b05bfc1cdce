#pragma once
// The gallery's two screens, opened from the start screen's Gallery button.
//
// GalleryPanel: a scrolling grid of every piece, newest first. However many pieces there
// are, the grid has only the cells the view shows and one row more; as the content scrolls
// they are moved and given the pieces that come into view, so opening it costs the same
// with ten pieces or a thousand. Each cell shows its piece's thumbnail once decoded on the
// gallery's loader (off the main thread); until then a plain card. Thumbnails of pieces out
// of view are let go beyond a few screens' worth, so memory stays flat while scrolling.
//
// GalleryPieceView: one piece large, with its date and level, its rating and coins, the
// rating's breakdown line by line, and a Share button that hands the piece's picture to the
// share sheet.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/image.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/texture.h"
#include "screens/gallery.h"

namespace lb {

class GameObject;
class GalleryPieceView;
class Image;
class RectTransform;
class ScrollView;
class Text;

// The words of a breakdown line, without its share ("Frame right", "Decorations 1 of 2").
std::string BreakdownLineText(const RatingLine& line);
// A share of the rating as the screens print it: "+12%".
std::string ShareText(float share);

class GalleryPanel : public Component {
 public:
  struct Cell {
    Ref<RectTransform> rect;
    Ref<Image> picture;
    Ref<Text> label;
    int index = -1;  // the piece it shows, counted from the newest; -1 none
  };

  Ref<ScrollView> scroll;
  Ref<RectTransform> content;  // the scroll view's content: the cells' parent
  std::vector<Cell> cells;     // the view's worth and a row more
  Ref<Text> countText;         // how many pieces
  Ref<GameObject> emptyNote;   // shown while there is no piece yet
  Ref<GalleryPieceView> pieceView;
  int columns = 3;
  Vector2 cellSize{320, 380};
  Vector2 cellGap{20, 20};
  float topPadding = 20;
  int thumbnailSide = 256;
  size_t thumbnailsKept = 72;  // decoded thumbnails held for pieces out of view

  void OnGalleryButtonPressed();
  void OnCloseButtonPressed();
  void OnCellPressed(size_t cell);

  int pieceCount() const;
  // The piece index-th from the newest, or null.
  const GalleryPiece* PieceAt(int index) const;
  // The first piece the grid shows (its top row's first).
  int firstShownIndex() const { return firstIndex; }
  // Thumbnails asked for and not yet decoded.
  size_t thumbnailsPending() const;
  size_t thumbnailsHeld() const { return thumbnails.size(); }

 private:
  struct Thumbnail {
    SpriteRef sprite;
    ImageLoader::Ticket ticket = 0;  // nonzero while decoding
    std::uint64_t lastSeen = 0;
  };
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Layout();
  void TakeThumbnails();
  void LetGoOfThumbnails();
  PieceGallery* Gallery() const;

  int firstIndex = 0;
  float laidOutAt = -1;
  std::uint64_t layouts = 0;
  std::map<int, Thumbnail> thumbnails;  // by piece id
};

class GalleryPieceView : public Component {
 public:
  Ref<Image> picture;
  SpriteRef loadingSprite;  // shown until the picture is decoded
  Ref<Text> titleText;      // level and date
  Ref<Text> ratingText;
  Ref<Text> coinsText;
  Ref<Text> photoText;      // says whether a photo went into the frame
  std::vector<Ref<Text>> lineTexts;   // the breakdown, one label per line, top down
  std::vector<Ref<Text>> shareTexts;  // each line's share beside it
  std::vector<Ref<Image>> swatches;   // a colour line's colour
  int pictureSide = 512;
  std::string shareLink;  // the game's page, ending the share text

  static constexpr const char* kShareSubject = "Lustrabee";
  static constexpr const char* kShareText = "A piece from my Lustrabee workshop! ";

  void Show(const GalleryPiece& piece);
  void OnShareButtonPressed();
  void OnBackButtonPressed();
  int shownId() const { return shown.id; }
  bool pictureShown() const { return pictureReady; }

 private:
  void Update() override;
  void OnDisable() override;
  GalleryPiece shown;
  ImageLoader::Ticket ticket = 0;
  bool pictureReady = false;
};

}  // namespace lb
