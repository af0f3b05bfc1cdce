#pragma once
// The game's two folders and the few file operations it needs: the end-screen photo and the
// share captures are written here, and read back when shown again.
//
// Writes are atomic: a reader (or the next run after a crash) sees either the old file or
// the whole new one, never a half-written picture.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/log.h"

namespace lb {

struct FileFolders {
  std::filesystem::path persistentData;  // kept between runs (saved photos, analytics)
  std::filesystem::path temporaryCache;  // may be cleared by the system at any time
};

// The desktop folders, following the XDG base directories: $XDG_DATA_HOME/appName and
// $XDG_CACHE_HOME/appName, defaulting to ~/.local/share/appName and ~/.cache/appName.
// A relative XDG variable is ignored, as the XDG rules say. The folders are not created.
FileFolders DesktopFolders(const std::string& appName);
// root/data and root/cache: for --data-dir and for tests, which must never touch the home.
FileFolders FoldersUnder(const std::filesystem::path& root);

// Writes bytes to a temporary file in the target's folder, flushes it to the disk and
// renames it over the target, creating missing parent folders first. On failure logs an
// error line naming the file and the reason, leaves no temporary file behind (the old
// content, if any, is untouched) and returns false.
bool WriteBytesAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, Log& log);
// The whole content of a regular file, or nothing when it is missing or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& file);

}  // namespace lb
