// assets/colour_names.json: any bytes as that file. The names never stop the game: whatever
// the bytes, the reader gives one entry per cup colour, each with a name a cup can show and
// a mark of its own, and tells a fault in one line naming the file, or nothing when the
// bytes were good.
#include <algorithm>
#include <string>
#include <vector>

#include "core/colour_names.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "scenes/content.h"

namespace lb::fuzz {

int FuzzColourNames(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Color32> authored = BuildGameContent()->Catalog().authoredColours;
  const std::string label = "assets/" + std::string(kColourNamesFile);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ColourNames names = ParseColourNames(bytes, label, authored);

  FUZZ_CHECK(names.entries.size() == authored.size(), names.problem);
  std::vector<bool> markUsed(kPatternMarkCount, false);
  for (size_t i = 0; i < names.entries.size(); ++i) {
    const ColourName& entry = names.entries[i];
    FUZZ_CHECK(entry.colour == authored[i], entry.name);
    FUZZ_CHECK(!entry.name.empty() && entry.name.size() <= kLongestColourName + 3, entry.name);
    FUZZ_CHECK(static_cast<int>(entry.mark) < kPatternMarkCount, entry.name);
    if (authored.size() <= static_cast<size_t>(kPatternMarkCount)) {
      FUZZ_CHECK(!markUsed[static_cast<size_t>(entry.mark)], entry.name);
      markUsed[static_cast<size_t>(entry.mark)] = true;
    }
    for (size_t j = 0; j < i; ++j) FUZZ_CHECK(names.entries[j].name != entry.name, entry.name);
    FUZZ_CHECK(names.Find(entry.colour) == &entry, entry.name);
  }
  if (!names.problem.empty()) {
    FUZZ_CHECK(names.problem.starts_with(label + ": "), names.problem);
    FUZZ_CHECK(std::none_of(names.problem.begin(), names.problem.end(), [](char c) { return c == '\n' || c == '\r'; }),
               names.problem);
  }
  return 0;
}

}  // namespace lb::fuzz
