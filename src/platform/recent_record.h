#pragma once
// A record of the newest entries of something asked for every frame (vibrations, say),
// for tests and the report. It holds at most kept entries in storage taken once, so
// recording never allocates after the first entry and a long session cannot grow it
// without end: when full, the older half is let go and counted.

#include <cstddef>
#include <vector>

namespace lb {

template <typename T, size_t kKept = 4096>
class RecentRecord {
 public:
  static_assert(kKept >= 2);
  static constexpr size_t kKeptEntries = kKept;

  void Add(const T& entry) {
    if (entries.capacity() < kKept) entries.reserve(kKept);
    if (entries.size() == kKept) {
      entries.erase(entries.begin(), entries.begin() + kKept / 2);
      dropped += kKept / 2;
    }
    entries.push_back(entry);
  }
  // The kept entries, oldest first.
  const std::vector<T>& Entries() const { return entries; }
  // How many older entries were let go.
  size_t Dropped() const { return dropped; }

 private:
  std::vector<T> entries;
  size_t dropped = 0;
};

}  // namespace lb
