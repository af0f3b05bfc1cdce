#pragma once
// Writes pictures as PNG files on a worker thread of its own, so that neither the encoding
// nor the disk's flush holds a frame up. Each file is written under a temporary name,
// flushed and renamed over its target (WriteBytesAtomically), so a process killed at any
// moment leaves either the whole picture or none, never a part of one.
//
// The main thread asks and, on a later frame, takes the answer. As with the image loader,
// two ways to take it: waiting (headless runs and tests: the answer comes on the frame it
// is first asked for, whatever the machine's speed, so a run stays the same from one
// machine to the next) or not waiting (the window: nothing until it is done).
//
// Destroying the writer finishes what was asked (a picture a player made is not dropped
// because the game is closing) and joins the thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/image.h"
#include "platform/texture.h"

namespace lb {

class PictureWriter {
 public:
  using Ticket = std::uint64_t;
  struct Result {
    bool written = false;
    std::string error;  // why not, in one line, when not written
  };

  PictureWriter() = default;
  ~PictureWriter();
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Queues the picture (the writer keeps its own copy) and returns at once.
  Ticket Write(Texture picture, std::filesystem::path file, PngEncoding encoding = {});
  // The answer once the file is written (or failed), handed over once; nothing for a ticket
  // never given or already taken. wait: block until it is done.
  std::optional<Result> Take(Ticket ticket, bool wait);
  // Every write asked for so far has ended.
  bool Idle() const;

 private:
  struct Job {
    Ticket ticket = 0;
    Texture picture;
    std::filesystem::path file;
    PngEncoding encoding;
  };
  void Work(std::stop_token quit);

  mutable std::mutex mutex;
  std::condition_variable_any wake;  // a job was queued, or the thread is to quit
  std::condition_variable finished;  // a write ended
  std::deque<Job> queue;
  Ticket running = 0;
  std::map<Ticket, Result> results;
  Ticket lastTicket = 0;
  std::jthread worker;  // last: joined before anything it reads goes away
};

}  // namespace lb
