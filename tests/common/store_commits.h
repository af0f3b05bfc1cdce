#pragma once
// How many transactions reached a store file, read from its write-ahead log the way SQLite
// writes it: every commit ends with one frame that records the database's size in pages.
// While the game keeps the store open the log is not folded back into the file, so the
// difference of two counts is the number of commits the game made between them: where it
// is 2 instead of 1, a process killed between the two would have kept half of what the
// player did.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lb::testing {

inline int CommitsInLog(const std::filesystem::path& store) {
  std::ifstream in(store.string() + "-wal", std::ios::binary);
  const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto word = [&log](size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(log[at + i]);
    return value;
  };
  constexpr size_t kHeader = 32, kFrameHeader = 24;
  if (log.size() < kHeader) return 0;
  const std::uint32_t magic = word(0);
  EXPECT_TRUE(magic == 0x377f0682 || magic == 0x377f0683) << "not a write-ahead log: " << store;
  const size_t pageSize = word(8);
  const std::uint32_t salt1 = word(16), salt2 = word(20);
  int commits = 0;
  // Frames left from before the log last started over carry other salts: the end of this run.
  for (size_t frame = kHeader; frame + kFrameHeader + pageSize <= log.size(); frame += kFrameHeader + pageSize) {
    if (word(frame + 8) != salt1 || word(frame + 12) != salt2) break;
    if (word(frame + 4) != 0) ++commits;
  }
  return commits;
}

}  // namespace lb::testing
