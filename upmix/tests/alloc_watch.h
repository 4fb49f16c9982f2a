#pragma once
// Counts heap allocations of this test executable (global operator new is
// replaced in alloc_watch.cpp) and can make them fail, so tests can check that
// processing allocates nothing and that set-up reports allocation failures.

#include <cstddef>

namespace upmix_test {

// Number of allocations since the program started.
std::size_t allocationCount();

// While alive, the allocation with index `failAt` (0 = the next one) and every
// later one return null from the nothrow forms (and throw from the others).
class FailAllocationsFrom {
 public:
  explicit FailAllocationsFrom(std::size_t failAt);
  ~FailAllocationsFrom();
  FailAllocationsFrom(const FailAllocationsFrom&) = delete;
  FailAllocationsFrom& operator=(const FailAllocationsFrom&) = delete;
};

}  // namespace upmix_test
