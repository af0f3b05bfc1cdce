// liblustrabee-crashpoint.so: loaded into the game with LD_PRELOAD by lustrabee-endurance, it
// stops the game at an exact moment of the store's disk traffic, so the harness can look at
// the store and then kill the game there.
//
// The store's disk traffic is a numbered sequence of events: every write to the store file
// or its write-ahead log (counted before it happens) and every flush of them to disk
// (counted once it has returned). Environment:
//   LUSTRABEE_CRASH_STORE  the store file's path; its "-wal" and "-journal" count too
//   LUSTRABEE_CRASH_AT     an event number from 0: the game stops itself (SIGSTOP) before
//                          that write happens, or after that flush has returned; unset:
//                          the game runs on and the events are only counted
//   LUSTRABEE_CRASH_COUNT  a file that gets "<events> <flushes>" when the game exits
//                          normally (how long a clean run's sequence is)
// Nothing else changes: every call goes on to the C library as before.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Settings {
  std::string store;   // empty: count nothing
  long stopAt = -1;    // -1: never stop
  std::string countFile;
};

// Never destroyed: the counts are written after the exit handlers have run.
const Settings& Config() {
  static const Settings* settings = [] {
    auto* s = new Settings;
    if (const char* store = std::getenv("LUSTRABEE_CRASH_STORE")) s->store = store;
    if (const char* at = std::getenv("LUSTRABEE_CRASH_AT"); at && *at) s->stopAt = std::strtol(at, nullptr, 10);
    if (const char* count = std::getenv("LUSTRABEE_CRASH_COUNT")) s->countFile = count;
    return s;
  }();
  return *settings;
}

std::atomic<long> events{0};
std::atomic<long> flushes{0};

// Whether fd is the store or one of its companions (not the shared-memory index, which is
// mapped memory rather than disk traffic).
bool IsStoreFile(int fd) {
  if (fd <= STDERR_FILENO) return false;
  const Settings& settings = Config();
  if (settings.store.empty()) return false;
  const int saved = errno;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  errno = saved;
  if (length <= 0) return false;
  const std::string path(target, static_cast<size_t>(length));
  return path == settings.store || path == settings.store + "-wal" || path == settings.store + "-journal";
}

// Counts one event and stops the process when it is the chosen one.
void Event() {
  const long number = events.fetch_add(1);
  if (number == Config().stopAt) ::raise(SIGSTOP);
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void WriteCounts() {
  const Settings& settings = Config();
  if (settings.countFile.empty()) return;
  if (FILE* out = std::fopen(settings.countFile.c_str(), "w")) {
    std::fprintf(out, "%ld %ld\n", events.load(), flushes.load());
    std::fclose(out);
  }
}

}  // namespace

extern "C" {

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (IsStoreFile(fd)) Event();
  return next(fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (IsStoreFile(fd)) Event();
  return next(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (IsStoreFile(fd)) Event();
  return next(fd, buffer, count);
}

int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  const int result = next(fd);
  if (IsStoreFile(fd)) {
    flushes.fetch_add(1);
    Event();
  }
  return result;
}

int fdatasync(int fd) {
  static const auto next = Next<int (*)(int)>("fdatasync");
  const int result = next(fd);
  if (IsStoreFile(fd)) {
    flushes.fetch_add(1);
    Event();
  }
  return result;
}

}  // extern "C"
