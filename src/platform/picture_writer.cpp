/*
 * Carries each job from Write through the queue to Work, and its result through a map to Take, all
 * under one mutex. Encoding and disk writing run outside that lock, so Write and Idle do not wait
 * for them. Tickets start at 1, which leaves 0 in running to mean no job.
 */
#include "platform/picture_writer.h"

#include <vector>

#include "platform/files.h"
#include "platform/log.h"

namespace lb {

PictureWriter::~PictureWriter() {
  {
    std::unique_lock lock(mutex);
    // Passes at once when nothing was ever queued; otherwise the thread is asked to stop only
    // after the last job.
    finished.wait(lock, [this] { return queue.empty() && running == 0; });
  }
  if (worker.joinable()) {
    worker.request_stop();
    wake.notify_all();
    worker.join();
  }
}

PictureWriter::Ticket PictureWriter::Write(Texture picture, std::filesystem::path file, PngEncoding encoding) {
  std::lock_guard lock(mutex);
  const Ticket ticket = ++lastTicket;
  queue.push_back({ticket, std::move(picture), std::move(file), encoding});
  // The first Write starts the thread, so an unused writer has none to join.
  if (!worker.joinable()) worker = std::jthread([this](std::stop_token quit) { Work(quit); });
  wake.notify_one();
  return ticket;
}

std::optional<PictureWriter::Result> PictureWriter::Take(Ticket ticket, bool wait) {
  std::unique_lock lock(mutex);
  // Work moves a job from queue to running under one lock, so an unfinished ticket is always in
  // one of them.
  auto pending = [this, ticket] {
    if (running == ticket) return true;
    for (const Job& job : queue)
      if (job.ticket == ticket) return true;
    return false;
  };
  if (wait) finished.wait(lock, [&] { return !pending(); });
  auto found = results.find(ticket);
  if (found == results.end()) return std::nullopt;
  Result result = std::move(found->second);
  results.erase(found);
  return result;
}

bool PictureWriter::Idle() const {
  std::lock_guard lock(mutex);
  return queue.empty() && running == 0;
}

void PictureWriter::Work(std::stop_token quit) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, quit, [this] { return !queue.empty(); });
      if (queue.empty()) return;  // asked to quit with nothing left to write
      job = std::move(queue.front());
      queue.pop_front();
      running = job.ticket;
    }
    Result result;
    const std::vector<std::uint8_t> png = EncodePng(job.picture, job.encoding);
    if (png.empty()) {
      result.error = "Empty picture, not written: " + job.file.string();
    } else {
      // The game's log belongs to the main thread: the reason travels back with the answer.
      Log quiet;
      quiet.SetEcho(false);
      result.written = WriteBytesAtomically(job.file, png, quiet);
      if (!result.written) {
        const std::vector<std::string> errors = quiet.ErrorLines();
        result.error = errors.empty() ? "Could not write " + job.file.string() : errors.back();
      }
    }
    {
      std::lock_guard lock(mutex);
      // Stored in the same lock that clears running: a Take that stops waiting finds its result
      // already there.
      results[job.ticket] = std::move(result);
      running = 0;
    }
    finished.notify_all();
  }
}

}  // namespace lb
