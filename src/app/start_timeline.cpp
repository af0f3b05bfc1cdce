/*
 * Splits the time up to the first shown frame into consecutive stages. Each mark closes the stage
 * begun by the one before; the first swap adds the last stage and freezes the list, after which
 * the JSON report becomes available.
 */
#include "app/start_timeline.h"

#include <cstdio>

namespace lb {

namespace {

double Milliseconds(StartTimeline::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

void StartTimeline::Mark(std::string stage, Clock::time_point at) {
  if (firstSwap) return;  // the start is over; later stages are frames
  // Measured from the previous mark, not from the start: marks at 40 ms and 100 ms give stages of
  // 40 and 60.
  stages.push_back({std::move(stage), Milliseconds(at - last)});
  last = at;
}

void StartTimeline::FirstSwap(Clock::time_point at) {
  if (firstSwap) return;
  // Must come before firstSwap is set, because Mark ignores calls from then on and the swap stage
  // would be lost.
  Mark("swap", at);
  firstSwap = at;
}

double StartTimeline::milliseconds() const { return firstSwap ? Milliseconds(*firstSwap - started) : 0; }

nlohmann::json StartTimeline::Report() const {
  if (!firstSwap) return nullptr;
  nlohmann::json list = nlohmann::json::array();
  for (const Stage& stage : stages) list.push_back({{"stage", stage.name}, {"ms", stage.ms}});
  const auto steadyNs = std::chrono::duration_cast<std::chrono::nanoseconds>(firstSwap->time_since_epoch()).count();
  return {{"firstSwapMs", milliseconds()}, {"firstSwapSteadyNs", static_cast<std::int64_t>(steadyNs)}, {"stages", list}};
}

std::string StartTimeline::LogLine() const {
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", milliseconds());
  std::string line = std::string("Start: first frame shown after ") + number + " ms (";
  for (size_t i = 0; i < stages.size(); ++i) {
    std::snprintf(number, sizeof number, "%.1f", stages[i].ms);
    line += (i ? ", " : "") + stages[i].name + " " + number;
  }
  return line + ")";
}

}  // namespace lb
