#pragma once
// Small helpers for tests that run the real executable through the shell and read what it
// wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lb::testing {

// The whole file, or empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Single quotes keep the shell away from everything in a temporary path.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace lb::testing
