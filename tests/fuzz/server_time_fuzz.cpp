// The daily rewards' two time texts: the time server's reply and the claim time the store
// kept ("LastTime"), given as one input split at its first NUL byte (reply, then stored
// text). Both are read as the calendar reads them and the span between them split for its
// countdown.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "screens/daily_rewards.h"

namespace lb::fuzz {

int FuzzServerTime(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = std::min(input.find('\0'), input.size());
  const std::string_view reply = input.substr(0, split);
  const std::string_view stored = input.substr(std::min(split + 1, input.size()));

  const std::optional<ServerTime> now = ParseServerTime(reply);
  const ServerTime claimed = ParseServerTime(stored).value_or(EarliestServerTime());
  if (!now) return 0;  // no answer: the calendar asks again
  const TimeSpanParts span = SplitSpan(*now - claimed);
  FUZZ_CHECK(std::abs(span.hours) < 24 && std::abs(span.minutes) < 60 && std::abs(span.seconds) < 60,
             std::to_string(span.totalSeconds));
  FUZZ_CHECK(span.days * 86400 + span.hours * 3600 + span.minutes * 60 + span.seconds == span.totalSeconds,
             std::to_string(span.totalSeconds));
  return 0;
}

}  // namespace lb::fuzz
