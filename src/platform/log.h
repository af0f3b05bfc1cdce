#pragma once
// The debug and error log: plain text lines, echoed to stderr, appended to a log file
// once one is open, and kept in memory so tests and the headless report can read them.

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lb {

class Log {
 public:
  enum class Kind { debug, error };
  struct Line {
    Kind kind;
    std::string text;
  };

  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Debug(std::string_view text);
  void Error(std::string_view text);

  // Appends every later line to this file. Returns false (and says why on stderr) when
  // the file cannot be opened; logging then goes on without it.
  bool OpenFile(const std::filesystem::path& file);
  // Tests mute stderr so expected errors do not clutter the run.
  void SetEcho(bool toStderr) { echo = toStderr; }

  const std::deque<Line>& Lines() const { return lines; }
  std::vector<std::string> DebugLines() const { return Texts(Kind::debug); }
  std::vector<std::string> ErrorLines() const { return Texts(Kind::error); }
  bool Contains(std::string_view text) const;
  // How many of the oldest lines were dropped from memory to keep it bounded.
  size_t Dropped() const { return dropped; }
  void Clear();

  static constexpr size_t kKeptLines = 20000;

 private:
  void Write(Kind kind, std::string_view text);
  std::vector<std::string> Texts(Kind kind) const;

  std::deque<Line> lines;
  size_t dropped = 0;
  std::FILE* file = nullptr;
  bool echo = true;
};

}  // namespace lb
