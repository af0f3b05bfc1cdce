/*
 * Sends each line through Write to three places: stderr while echo is on, the file if one is open,
 * and a bounded deque that the query methods search oldest first.
 */
#include "platform/log.h"

#include <cerrno>
#include <cstring>

namespace lb {

Log::~Log() {
  if (file) std::fclose(file);
}

void Log::Debug(std::string_view text) { Write(Kind::debug, text); }
void Log::Error(std::string_view text) { Write(Kind::error, text); }

bool Log::OpenFile(const std::filesystem::path& path) {
  std::FILE* opened = std::fopen(path.c_str(), "a");
  if (!opened) {
    std::fprintf(stderr, "log: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  // The old file is closed only once the new one is open, so a failed call leaves logging on the
  // earlier file.
  if (file) std::fclose(file);
  file = opened;
  return true;
}

bool Log::Contains(std::string_view text) const {
  for (const Line& line : lines)
    if (line.text == text) return true;
  return false;
}

void Log::Clear() {
  lines.clear();
  dropped = 0;
}

void Log::Write(Kind kind, std::string_view text) {
  const char* prefix = kind == Kind::error ? "error: " : "";
  if (echo) std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  if (file) {
    std::fprintf(file, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    // Flushed per line, so what was logged before a crash is already handed to the system.
    std::fflush(file);
  }
  lines.push_back({kind, std::string(text)});
  if (lines.size() > kKeptLines) {
    lines.pop_front();
    ++dropped;
  }
}

std::vector<std::string> Log::Texts(Kind kind) const {
  std::vector<std::string> out;
  for (const Line& line : lines)
    if (line.kind == kind) out.push_back(line.text);
  return out;
}

}  // namespace lb
