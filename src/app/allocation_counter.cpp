/*
 * Replaces the global operator new and delete so that a request made through new bumps a counter
 * belonging to the calling thread. The new forms funnel into two helpers, one for default and one
 * for explicit alignment, which count first and then allocate. Deletes leave the counter alone, so
 * it measures requests, not live blocks.
 */
#include "app/allocation_counter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Plain integer, no constructor: operator new runs before anything else on a thread.
thread_local std::uint64_t threadAllocations = 0;

void* Allocate(std::size_t size) {
  // Counted before the attempt, so a request that ends in bad_alloc is included too.
  ++threadAllocations;
  // malloc(0) may give nullptr, which operator new must not.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  ++threadAllocations;
  // posix_memalign rejects alignments below pointer size: with 8-byte pointers, a request for 4 is
  // raised to 8.
  const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  void* p = nullptr;
  if (posix_memalign(&p, align, size == 0 ? 1 : size) == 0) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace lb {

// Nothing resets the total, so measure by difference: 100 before and 103 after means three
// allocations.
std::uint64_t AllocationsOnThisThread() { return threadAllocations; }

}  // namespace lb

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would terminate the program, so failure becomes
  // nullptr here.
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Forwards to the scalar form, which does the counting; another increment here would count twice.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}

// Memory from both malloc and posix_memalign is released with free, so the size and alignment
// arguments of the overloads below can be ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
