#include "alloc_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> failFrom{SIZE_MAX};

void* allocate(std::size_t size) noexcept {
  const std::size_t index = allocations.fetch_add(1, std::memory_order_relaxed);
  if (index >= failFrom.load(std::memory_order_relaxed)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  void* p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace upmix_test {

std::size_t allocationCount() { return allocations.load(std::memory_order_relaxed); }

FailAllocationsFrom::FailAllocationsFrom(std::size_t failAt) {
  failFrom.store(allocations.load(std::memory_order_relaxed) + failAt, std::memory_order_relaxed);
}

FailAllocationsFrom::~FailAllocationsFrom() { failFrom.store(SIZE_MAX, std::memory_order_relaxed); }

}  // namespace upmix_test

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
