// A gallery index entry as the store holds it (the piece as JSON): any bytes are read as the
// gallery reads its index. An entry is a piece or one line of fault, and a piece read back
// writes out as an entry that reads as the same piece.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "screens/gallery.h"

namespace lb::fuzz {

int FuzzGalleryPiece(const std::uint8_t* data, std::size_t size) {
  const std::string_view entry(reinterpret_cast<const char*>(data), size);
  std::string fault;
  const std::optional<GalleryPiece> piece = ReadPieceJson(entry, fault);
  if (!piece) {
    FUZZ_CHECK(!fault.empty(), "a refused entry without a reason");
    FUZZ_CHECK(fault.find('\n') == std::string::npos, fault);
    return 0;
  }
  const std::string written = PieceJson(*piece);
  std::string again;
  const std::optional<GalleryPiece> reread = ReadPieceJson(written, again);
  FUZZ_CHECK(reread.has_value(), again);
  FUZZ_CHECK(PieceJson(*reread) == written, written);
  return 0;
}

}  // namespace lb::fuzz
