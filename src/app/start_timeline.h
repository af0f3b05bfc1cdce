#pragma once
// Where a window run's start goes, from main() to the first frame on screen: a mark at the
// end of each stage (the window, the content and the session, the first frame's drawing,
// its swap) on the steady clock. A phone player waits through all of it on a blank screen,
// so it is the start that has to stay short.
//
// `--profile` puts Report() into the run's report as `start`; the first swap's absolute
// steady-clock time is there too, so a launcher on the same machine can measure from the
// moment it started the process (CLOCK_MONOTONIC is the same clock in every process).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lb {

class StartTimeline {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts from `started` (main's first line).
  explicit StartTimeline(Clock::time_point started) : started(started), last(started) {}

  // The stage that ends now, named as it reads in the report ("window", "session", ...).
  void Mark(std::string stage, Clock::time_point at = Clock::now());
  // The first frame's swap returned at `at`: the stages up to there are the start, and
  // marks after it are ignored.
  void FirstSwap(Clock::time_point at);

  bool shown() const { return firstSwap.has_value(); }
  // Milliseconds from main to the first swap; 0 before it.
  double milliseconds() const;
  // {"firstSwapMs", "firstSwapSteadyNs", "stages": [{"stage", "ms"}, ...]}: each stage's
  // own length, in order; null before the first swap.
  nlohmann::json Report() const;
  // "Start: first frame shown after 123.4 ms (window 40.1, session 60.2, ...)".
  std::string LogLine() const;

 private:
  struct Stage {
    std::string name;
    double ms;
  };
  Clock::time_point started, last;
  std::optional<Clock::time_point> firstSwap;
  std::vector<Stage> stages;
};

}  // namespace lb
