#pragma once
// A decoder for the gallery's image loader that holds every decode back until the test
// lets them go (or the decode is stopped), and records how many began, how many were
// stopped while held, and whether any ran on the test's own thread. With it a test sees
// frames go on while a decode is under way, and what a cancel or a shutdown does to it,
// without timing anything.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/image.h"

namespace lb::testing {

class HeldDecoder {
 public:
  // Decodes for real (DecodeImageFile) once let go.
  ImageLoader::Decoder decoder() const {
    return [state = state](const std::filesystem::path& file, int side, std::int64_t pixels, std::stop_token stop) {
      {
        std::unique_lock lock(state->mutex);
        ++state->started;
        // Held on the test's thread it would never be let go: note it and go on, so the
        // test fails on its check instead of hanging.
        if (std::this_thread::get_id() == state->testThread) state->ranOnTestThread = true;
        state->changed.notify_all();
        if (!state->ranOnTestThread) state->changed.wait(lock, stop, [&] { return state->released; });
        if (stop.stop_requested()) {
          ++state->stopped;
          state->changed.notify_all();
        }
      }
      return DecodeImageFile(file, side, pixels, stop);
    };
  }

  // Lets every decode go, the held ones and those to come.
  void Release() {
    std::lock_guard lock(state->mutex);
    state->released = true;
    state->changed.notify_all();
  }
  // Until `count` decodes have begun; false if that has not happened in ten seconds (a
  // worker that never runs), so a broken loader fails the test rather than hanging it.
  bool WaitUntilStarted(int count) const {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state->started >= count; });
  }

  // Until `count` held decodes have seen their stop (the stop reaches the worker a moment
  // after it is asked for); false after ten seconds.
  bool WaitUntilStopped(int count) const {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state->stopped >= count; });
  }

  int started() const {
    std::lock_guard lock(state->mutex);
    return state->started;
  }
  int stopped() const {
    std::lock_guard lock(state->mutex);
    return state->stopped;
  }
  bool ranOnTestThread() const {
    std::lock_guard lock(state->mutex);
    return state->ranOnTestThread;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::thread::id testThread = std::this_thread::get_id();
    bool released = false;
    bool ranOnTestThread = false;
    int started = 0;
    int stopped = 0;
  };
  // Shared with the decoder, which the loader's thread may still hold after the test's copy goes.
  std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace lb::testing
