#pragma once
// Fuzz targets: one per reader of outside input. Each takes any bytes, hands them to the
// reader the way the game does, and aborts (through FUZZ_CHECK) when the reader breaks its
// promise of a clear error or usable data. They return 0 and keep no state between calls
// beyond what they set up once, so libFuzzer (build-fuzz, `./scripts/test --fuzz S`) and the
// corpus replay of the ordinary suite (corpus_replay_test.cpp) run the very same code.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lb::fuzz {

int FuzzOrders(const std::uint8_t* data, std::size_t size);
int FuzzRequests(const std::uint8_t* data, std::size_t size);
int FuzzPrizes(const std::uint8_t* data, std::size_t size);
int FuzzCharacters(const std::uint8_t* data, std::size_t size);
int FuzzPhrases(const std::uint8_t* data, std::size_t size);
int FuzzWords(const std::uint8_t* data, std::size_t size);
int FuzzSettings(const std::uint8_t* data, std::size_t size);
int FuzzInputScript(const std::uint8_t* data, std::size_t size);
int FuzzStore(const std::uint8_t* data, std::size_t size);
int FuzzImage(const std::uint8_t* data, std::size_t size);
int FuzzServerTime(const std::uint8_t* data, std::size_t size);
int FuzzColourNames(const std::uint8_t* data, std::size_t size);
int FuzzGalleryPiece(const std::uint8_t* data, std::size_t size);

using FuzzTarget = int (*)(const std::uint8_t*, std::size_t);

struct NamedTarget {
  std::string_view name;  // also the corpus folder, tests/corpus/<name>/, and the binary's suffix
  FuzzTarget run;
};

inline constexpr NamedTarget kFuzzTargets[] = {
    {"orders", FuzzOrders},     {"requests", FuzzRequests},         {"prizes", FuzzPrizes},
    {"characters", FuzzCharacters}, {"phrases", FuzzPhrases},       {"words", FuzzWords},
    {"settings", FuzzSettings}, {"input_script", FuzzInputScript},  {"store", FuzzStore},
    {"image", FuzzImage},       {"server_time", FuzzServerTime}, {"colour_names", FuzzColourNames},
    {"gallery_piece", FuzzGalleryPiece},
};

}  // namespace lb::fuzz
