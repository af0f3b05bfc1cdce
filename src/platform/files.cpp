/*
 * Works out an application's data and cache folders from the environment, and reads or writes
 * whole files as bytes. A write goes to a temporary file beside the target, is flushed and closed,
 * and only then renamed over it, so the target's name leads to either the old content or the
 * complete new one. A failed write logs its reason and returns false, while a failed read just
 * gives an empty optional. Writes share only the counter that numbers temporary files.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace lb {

namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::filesystem::path HomeFolder() {
  // An empty HOME counts as unset; the user database comes next, then the temporary folder.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return std::filesystem::temp_directory_path();
}

std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback) {
  const char* value = std::getenv(variable);
  // A relative value is ignored, so the result does not depend on the working directory.
  if (value && *value && std::filesystem::path(value).is_absolute()) return value;
  return HomeFolder() / fallback;
}

// Closes the descriptor on every way out of WriteBytesAtomically.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd; }
  // Returns 0 or the errno of a failed close (which can report a failed delayed write).
  int Close() {
    if (fd < 0) return 0;
    int result = ::close(fd);
    // Cleared even when close fails, so the destructor cannot close a number that has since been
    // reused.
    fd = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd;
};

// Creates a temporary file next to the target, so the final rename stays in one file system.
int CreateTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
  static std::atomic<unsigned> counter{0};
  // Only a name already taken is worth another try. For "save.dat" in process 42 the first name is
  // ".save.dat.tmp-42-0", the next ends in "-1".
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = file.parent_path() / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(counter++));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

FileFolders DesktopFolders(const std::string& appName) {
  return {XdgFolder("XDG_DATA_HOME", ".local/share") / appName, XdgFolder("XDG_CACHE_HOME", ".cache") / appName};
}

FileFolders FoldersUnder(const std::filesystem::path& root) { return {root / "data", root / "cache"}; }

bool WriteBytesAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, Log& log) {
  auto fail = [&](const std::string& why) {
    log.Error("Could not write " + file.string() + ": " + why);
    return false;
  };
  if (!file.has_filename()) return fail("not a file name");
  // A bare "save.dat" has an empty parent path, which becomes "." so that there is a folder to
  // create and open.
  std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail("cannot create folder " + folder.string() + ": " + error.message());

  std::filesystem::path temporary;
  FileDescriptor out(CreateTemporary(folder / file.filename(), temporary));
  if (out.Get() < 0) return fail("cannot create a temporary file: " + ErrnoText(errno));
  // Takes the error by value, because close and unlink may overwrite errno.
  auto failAndRemove = [&](const std::string& why, int errorNumber) {
    out.Close();
    ::unlink(temporary.c_str());
    return fail(why + ": " + ErrnoText(errorNumber));
  };

  size_t written = 0;
  while (written < bytes.size()) {
    // May accept fewer bytes than asked; the loop then continues from the first unwritten one.
    ssize_t result = ::write(out.Get(), bytes.data() + written, bytes.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) return failAndRemove("write failed", errno);
    written += static_cast<size_t>(result);
  }
  // Must come before the rename, or a power cut could leave the new name on incomplete content.
  if (::fsync(out.Get()) != 0) return failAndRemove("flush to disk failed", errno);
  if (int closeError = out.Close(); closeError != 0) return failAndRemove("close failed", closeError);
  if (::rename(temporary.c_str(), file.c_str()) != 0) return failAndRemove("rename failed", errno);

  // The rename itself only survives a power cut once the folder is flushed too.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& file) {
  FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return std::nullopt;
  struct stat info {};
  // Opening a folder for reading succeeds, so it is turned away here.
  if (::fstat(in.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::vector<std::uint8_t> bytes;
  // The size is only a hint; reading goes on until end of file.
  bytes.reserve(static_cast<size_t>(info.st_size));
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t result = ::read(in.Get(), chunk, sizeof chunk);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) return std::nullopt;
    if (result == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + result);
  }
  // An empty file gives an empty vector, distinct from the empty optional of a failure.
  return bytes;
}

}  // namespace lb
