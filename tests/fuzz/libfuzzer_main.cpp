// The entry libFuzzer calls, one binary per target: LUSTRABEE_FUZZ_TARGET names the target
// (as in kFuzzTargets) that the build compiled this copy for. Not part of the test suite.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

namespace {

lb::fuzz::FuzzTarget FindTarget() {
  for (const lb::fuzz::NamedTarget& target : lb::fuzz::kFuzzTargets)
    if (target.name == LUSTRABEE_FUZZ_TARGET) return target.run;
  std::fprintf(stderr, "no fuzz target named %s\n", LUSTRABEE_FUZZ_TARGET);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const lb::fuzz::FuzzTarget target = FindTarget();
  return target(data, size);
}
