#pragma once
// Heap allocations counted per thread. The executable, the tests and the benchmarks replace
// the global operator new with one that counts (allocation_counter.cpp), so a frame's count
// is what the frame took from the heap on the thread that ran it, whatever allocated it:
// the game, the engine or a library. Workers' allocations (a decode, a transfer) land on
// their own threads and never in a frame of the main thread.

#include <cstdint>

namespace lb {

// Allocations made on the calling thread since it started.
std::uint64_t AllocationsOnThisThread();

}  // namespace lb
