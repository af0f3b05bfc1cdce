// assets/phrases.json: any bytes as that file, the other data assets as shipped.
#include "core/level_data.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"

namespace lb::fuzz {

int FuzzPhrases(const std::uint8_t* data, std::size_t size) { return FuzzDataAsset(kPhrasesFile, {data, size}); }

}  // namespace lb::fuzz
