/*
 * Shows the saved pieces as a grid of reused cells, and one piece large, with the pictures decoded
 * by the gallery's loader. Opening the panel sizes the scroll content and runs Layout, which binds
 * cells to pieces and asks for thumbnails; Update then collects finished decodes and lays out
 * again once the content has moved. A nonzero ticket stands for a request still outstanding, and
 * it is taken or cancelled before its number is dropped. A pressed cell hands its piece to the
 * piece view, which keeps a copy and follows one ticket of its own.
 */
#include "screens/gallery_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/scroll_view.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "services/audio_manager.h"

namespace lb {

namespace {

constexpr int kPressVibrationMs = 25;

void PressFeedback(Engine& engine) {
  engine.app().haptics().Vibrate(kPressVibrationMs);
  if (AudioManagerMain* audio = AudioManagerMain::instance.get()) audio->Play("button");
}

// The whole percent, as the win panel shows the rating and pays for it.
std::string PercentText(float rating) {
  // NaN is turned to zero first, since clamp would let it through and converting it to an integer
  // is undefined. The cast cuts the fraction off: 79.9 reads "79%", and 120 is held to "100%".
  return std::to_string(static_cast<int>(std::isnan(rating) ? 0.0f : std::clamp(rating, 0.0f, 100.0f))) + "%";
}

SpriteRef SpriteOf(const TextureRef& texture, const std::string& name) {
  return std::make_shared<Sprite>(Sprite{name, texture});
}

}  // namespace

std::string BreakdownLineText(const RatingLine& line) {
  switch (line.kind) {
    case RatingLine::Kind::style: return "Style";
    case RatingLine::Kind::frame: return line.met ? "Frame right" : "Frame wrong";
    case RatingLine::Kind::colour: return line.met ? "Colour found" : "Colour missing";
    case RatingLine::Kind::noColours: return "No colour wanted";
    case RatingLine::Kind::decorations:
      return "Decorations " + std::to_string(line.found) + " of " + std::to_string(line.wanted);
    case RatingLine::Kind::glitter: return line.met ? "Glitter as wanted" : "Glitter not as wanted";
  }
  return "";
}

std::string ShareText(float share) {
  // Rounds to the nearest whole percent, where PercentText cuts off: a share of 0.126 reads
  // "+13%". A negative share is printed as "+0%".
  const int percent = static_cast<int>(std::lround(std::isnan(share) ? 0.0f : share * 100.0f));
  return "+" + std::to_string(std::max(percent, 0)) + "%";
}

// --- GalleryPanel -------------------------------------------------------------------------

PieceGallery* GalleryPanel::Gallery() const { return PieceGallery::Of(engine()); }

int GalleryPanel::pieceCount() const {
  PieceGallery* gallery = Gallery();
  return gallery ? static_cast<int>(gallery->Pieces().size()) : 0;
}

const GalleryPiece* GalleryPanel::PieceAt(int index) const {
  PieceGallery* gallery = Gallery();
  if (!gallery || index < 0) return nullptr;
  const std::vector<GalleryPiece>& pieces = gallery->Pieces();
  if (static_cast<size_t>(index) >= pieces.size()) return nullptr;
  // Index 0 is the last element: with five pieces, 0 gives pieces[4] and 4 gives pieces[0]. The
  // pointer leads into the gallery's own vector, so it must not be kept across a change to that
  // list.
  return &pieces[pieces.size() - 1 - static_cast<size_t>(index)];
}

size_t GalleryPanel::thumbnailsPending() const {
  return static_cast<size_t>(std::count_if(thumbnails.begin(), thumbnails.end(),
                                           [](const auto& entry) { return entry.second.ticket != 0; }));
}

void GalleryPanel::OnGalleryButtonPressed() {
  PressFeedback(engine());
  gameObject().SetActive(true);
}

void GalleryPanel::OnCloseButtonPressed() {
  PressFeedback(engine());
  gameObject().SetActive(false);
}

void GalleryPanel::OnCellPressed(size_t cell) {
  if (cell >= cells.size()) return;
  // A cell without a piece holds -1, which PieceAt answers with null, so pressing it gives neither
  // sound nor vibration.
  const GalleryPiece* piece = PieceAt(cells[cell].index);
  if (!piece || !pieceView) return;
  PressFeedback(engine());
  pieceView->Show(*piece);
}

void GalleryPanel::OnEnable() {
  const int count = pieceCount();
  if (countText) countText->text = count == 1 ? "1 piece" : std::to_string(count) + " pieces";
  if (emptyNote) emptyNote->SetActive(count == 0);
  if (pieceView) pieceView->gameObject().SetActive(false);
  if (content) {
    // Rounds up so that a part-filled last row gets its height: 7 pieces in 3 columns make (7 + 2)
    // / 3 = 3 rows, and no pieces make 0.
    const int rows = (count + columns - 1) / columns;
    content->sizeDelta.y = topPadding + static_cast<float>(rows) * (cellSize.y + cellGap.y);
    content->anchoredPosition.y = 0;  // the newest at the top
  }
  laidOutAt = -1;
  Layout();
}

void GalleryPanel::OnDisable() {
  // Nothing decodes for a closed gallery, and its thumbnails go with it.
  if (PieceGallery* gallery = Gallery())
    for (auto& [id, thumbnail] : thumbnails)
      if (thumbnail.ticket) gallery->loader().Cancel(thumbnail.ticket);
  thumbnails.clear();
  // The cells must forget their pieces too. Layout skips a cell whose index has not changed, so a
  // reopened grid would otherwise never ask again for the thumbnails just dropped.
  for (Cell& cell : cells) cell.index = -1;
}

void GalleryPanel::Update() {
  // Taken before the layout, so that cells bound in this same frame already find the sprites that
  // have just arrived.
  TakeThumbnails();
  if (content && content->anchoredPosition.y != laidOutAt) Layout();
}

void GalleryPanel::Layout() {
  if (!content) return;
  // Serves as the clock for lastSeen: the lower a thumbnail's stamp, the longer its piece has been
  // out of view.
  ++layouts;
  const float scrolled = std::max(content->anchoredPosition.y, 0.0f);
  // Keeps the raw offset, not the clamped one. While the content is pulled past its top the offset
  // is negative, and storing 0 would make Update lay out on every frame.
  laidOutAt = content->anchoredPosition.y;
  const float rowHeight = cellSize.y + cellGap.y;
  // With the default sizes a row takes 400, so an offset of 850 gives (850 - 20) / 400, cut to row
  // 2, and the grid starts at index 6.
  const int firstRow = static_cast<int>(std::max(scrolled - topPadding, 0.0f) / rowHeight);
  firstIndex = firstRow * columns;
  const int count = pieceCount();
  PieceGallery* gallery = Gallery();
  const float rowWidth = static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * cellGap.x;
  for (size_t i = 0; i < cells.size(); ++i) {
    Cell& cell = cells[i];
    if (!cell.rect) continue;
    // Each cell keeps its column; rows wrap round as the content scrolls.
    const int index = firstIndex + static_cast<int>(i);
    const GalleryPiece* piece = index < count ? PieceAt(index) : nullptr;
    cell.rect->gameObject().SetActive(piece != nullptr);
    if (!piece) {
      cell.index = -1;
      continue;
    }
    const int row = index / columns, column = index % columns;
    // The columns are centred on x = 0 and rows run downwards. By default rowWidth is 1000, so the
    // column centres lie at -340, 0 and 340, and the first two rows at -210 and -610.
    cell.rect->anchoredPosition = {-rowWidth * 0.5f + cellSize.x * 0.5f + static_cast<float>(column) * (cellSize.x + cellGap.x),
                                   -topPadding - cellSize.y * 0.5f - static_cast<float>(row) * rowHeight};
    // While scrolling stays within one row the indices do not change, and the label and picture
    // need no work.
    if (cell.index == index) continue;
    cell.index = index;
    if (cell.label) cell.label->text = PercentText(piece->rating);
    Thumbnail& thumbnail = thumbnails[piece->id];
    thumbnail.lastSeen = layouts;
    // Asks once per piece while a sprite or a ticket exists. A failed decode leaves neither, so
    // the piece is tried again when a cell is next bound to it.
    if (!thumbnail.sprite && !thumbnail.ticket && gallery)
      thumbnail.ticket = gallery->loader().Load(gallery->PathOf(*piece), thumbnailSide, kDecodeMaxPixels);
    if (cell.picture) {
      cell.picture->sprite = thumbnail.sprite;
      cell.picture->gameObject().SetActive(thumbnail.sprite != nullptr);
    }
  }
  // Cells skipped above were not stamped in this pass. Without this loop their thumbnails would
  // count as out of view and could be erased while on screen.
  for (const Cell& cell : cells)
    if (const GalleryPiece* piece = PieceAt(cell.index)) thumbnails[piece->id].lastSeen = layouts;
  LetGoOfThumbnails();
}

void GalleryPanel::TakeThumbnails() {
  PieceGallery* gallery = Gallery();
  if (!gallery) return;
  // In a run that waits for its workers, the answers asked for on the last frame come now.
  gallery->loader().SetWaitForResults(gallery->waitsForWork());
  bool changed = false;
  for (auto& [id, thumbnail] : thumbnails) {
    if (!thumbnail.ticket) continue;
    std::optional<DecodedImage> decoded = gallery->loader().Take(thumbnail.ticket);
    if (!decoded) continue;
    thumbnail.ticket = 0;
    // An answer without a texture is a failed decode: the ticket is cleared all the same, and the
    // cell keeps its plain card.
    if (decoded->texture) {
      thumbnail.sprite = SpriteOf(decoded->texture, "GalleryThumbnail");
      changed = true;
    } else {
      engine().log().Debug("Gallery thumbnail not shown: " + decoded->error);
    }
  }
  if (!changed) return;
  // Cells bound while the decode was running were given no sprite, and Layout will not revisit
  // them at an unchanged index, so the sprites are handed over here.
  for (Cell& cell : cells) {
    const GalleryPiece* piece = PieceAt(cell.index);
    if (!piece || !cell.picture) continue;
    auto found = thumbnails.find(piece->id);
    if (found == thumbnails.end() || !found->second.sprite) continue;
    cell.picture->sprite = found->second.sprite;
    cell.picture->gameObject().SetActive(true);
  }
}

void GalleryPanel::LetGoOfThumbnails() {
  if (thumbnails.size() <= cells.size() + thumbnailsKept) return;
  // Sorted by stamp, then by id. Thumbnails seen in the current pass are left out, so none on
  // screen is erased. With 15 cells and 72 kept, 90 entries lose their 3 oldest.
  std::vector<std::pair<std::uint64_t, int>> byAge;
  for (const auto& [id, thumbnail] : thumbnails)
    if (thumbnail.lastSeen != layouts) byAge.emplace_back(thumbnail.lastSeen, id);
  std::sort(byAge.begin(), byAge.end());
  PieceGallery* gallery = Gallery();
  size_t excess = thumbnails.size() - (cells.size() + thumbnailsKept);
  for (size_t i = 0; i < byAge.size() && excess > 0; ++i, --excess) {
    auto found = thumbnails.find(byAge[i].second);
    // The entry holds the only copy of the ticket, so the request is cancelled before the entry
    // goes.
    if (found->second.ticket && gallery) gallery->loader().Cancel(found->second.ticket);
    thumbnails.erase(found);
  }
}

// --- GalleryPieceView ---------------------------------------------------------------------

void GalleryPieceView::Show(const GalleryPiece& piece) {
  // A copy, so that sharing later does not depend on the gallery's list staying as it is.
  shown = piece;
  gameObject().SetActive(true);
  PieceGallery* gallery = PieceGallery::Of(engine());
  // A request left from an earlier piece is cancelled, or its picture could arrive under this
  // piece's text.
  if (ticket && gallery) gallery->loader().Cancel(ticket);
  ticket = 0;
  pictureReady = false;
  if (picture) picture->sprite = loadingSprite;
  if (gallery) ticket = gallery->loader().Load(gallery->PathOf(piece), pictureSide, kDecodeMaxPixels);

  if (titleText) titleText->text = "Level " + std::to_string(piece.level) + "  " + piece.date;
  if (ratingText) ratingText->text = PercentText(piece.rating);
  if (coinsText) coinsText->text = "+" + std::to_string(piece.coins) + " coins";
  if (photoText) photoText->text = piece.photo ? "With a photo" : "";
  for (size_t i = 0; i < lineTexts.size(); ++i) {
    // Labels beyond the end of the breakdown are blanked, so nothing stays from a piece with more
    // lines. Lines beyond the last label are not shown.
    const RatingLine* line = i < piece.breakdown.size() ? &piece.breakdown[i] : nullptr;
    if (lineTexts[i]) lineTexts[i]->text = line ? BreakdownLineText(*line) : "";
    if (i < shareTexts.size() && shareTexts[i]) shareTexts[i]->text = line ? ShareText(line->share) : "";
    if (i < swatches.size() && swatches[i]) {
      const bool colour = line && line->kind == RatingLine::Kind::colour;
      swatches[i]->gameObject().SetActive(colour);
      if (colour) swatches[i]->color = ToColor(line->colour);
    }
  }
}

void GalleryPieceView::Update() {
  if (!ticket) return;
  PieceGallery* gallery = PieceGallery::Of(engine());
  if (!gallery) return;
  gallery->loader().SetWaitForResults(gallery->waitsForWork());
  std::optional<DecodedImage> decoded = gallery->loader().Take(ticket);
  if (!decoded) return;
  ticket = 0;
  // On failure the loading sprite stays and pictureReady remains false. With the ticket cleared,
  // the view does not ask again until the next Show.
  if (!decoded->texture) {
    engine().log().Debug("Gallery picture not shown: " + decoded->error);
    return;
  }
  if (picture) picture->sprite = SpriteOf(decoded->texture, "GalleryPicture");
  pictureReady = true;
}

void GalleryPieceView::OnDisable() {
  if (PieceGallery* gallery = PieceGallery::Of(engine()); gallery && ticket) gallery->loader().Cancel(ticket);
  ticket = 0;
  pictureReady = false;
  if (picture) picture->sprite = loadingSprite;  // the decoded picture goes with the view
}

void GalleryPieceView::OnShareButtonPressed() {
  PressFeedback(engine());
  PieceGallery* gallery = PieceGallery::Of(engine());
  ShareSheet* sheet = ShareSheet::Of(engine());
  if (!gallery || !sheet) {
    engine().log().Debug("No share sheet: the piece is not shared");
    return;
  }
  // The callback holds the log and not the view, so an answer that comes after the view has closed
  // touches none of its members. The sheet is given the picture's path, so sharing need not wait
  // for the decode.
  Log& log = engine().log();
  sheet->Share({gallery->PathOf(shown), kShareSubject, kShareText + shareLink},
               [&log](ShareResult result, const std::string&) {
                 log.Debug(std::string("Gallery share: ") + ShareResultName(result));
               });
}

void GalleryPieceView::OnBackButtonPressed() {
  PressFeedback(engine());
  gameObject().SetActive(false);
}

}  // namespace lb
