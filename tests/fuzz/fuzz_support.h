#pragma once
// What the fuzz targets share: a temporary folder of this process for readers that want a
// file, and the check that stops a run when a reader breaks its promise.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Not assert: it must hold in the optimised builds the fuzzer and the replay run.
#define FUZZ_CHECK(condition, detail)                                                  \
  do {                                                                                 \
    if (!(condition)) ::lb::fuzz::CheckFailed(#condition, __FILE__, __LINE__, detail); \
  } while (false)

namespace lb::fuzz {

[[noreturn]] void CheckFailed(const char* condition, const char* file, int line, std::string_view detail);

// "<temp>/lustrabee-fuzz-<pid>/<name>", created on first use and emptied on every call, so
// no input sees what the one before left; the whole folder goes when the process exits.
std::filesystem::path EmptyFolder(std::string_view name);

void WriteBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Loads the game's data assets with `file` replaced by the bytes (every other file as in
// assets/, the names resolved by the real scene content) and checks the loader's promise:
// usable data or one line naming the file, never both, never neither.
int FuzzDataAsset(std::string_view file, std::span<const std::uint8_t> bytes);

}  // namespace lb::fuzz
