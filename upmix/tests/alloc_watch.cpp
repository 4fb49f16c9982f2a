/*
 * Routes the global new and delete through an atomic counter, or counts in the sanitizer's hook
 * where the runtime owns them. Each request takes the next index, and allocate returns null once
 * that index reaches failFrom. FailAllocationsFrom lowers this threshold for its lifetime.
 */
#include "alloc_watch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// Clang links a sanitizer's runtime, its operator new included, into the
// executable, where a second operator new cannot be defined: there the
// runtime's allocation hook counts, and no allocation can be made to fail.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define UPMIX_RUNTIME_OWNS_NEW 1
#endif
#endif

namespace {

std::atomic<std::size_t> allocations{0};
// The maximum stands for no failures.
std::atomic<std::size_t> failFrom{SIZE_MAX};

#ifdef UPMIX_RUNTIME_OWNS_NEW
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
[[maybe_unused]] const int hookInstalled = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, size_t) { allocations.fetch_add(1, std::memory_order_relaxed); },
    [](const volatile void*) {});
#else
void* allocate(std::size_t size) noexcept {
  // The index is the count before this request. Refused requests are counted too.
  const std::size_t index = allocations.fetch_add(1, std::memory_order_relaxed);
  if (index >= failFrom.load(std::memory_order_relaxed)) return nullptr;
  // malloc(0) may return null, which would look like a failed allocation.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  void* p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
#endif

}  // namespace

namespace upmix_test {

std::size_t allocationCount() { return allocations.load(std::memory_order_relaxed); }

FailAllocationsFrom::FailAllocationsFrom(std::size_t failAt) {
#ifdef UPMIX_RUNTIME_OWNS_NEW
  std::fputs("allocations cannot be made to fail in this sanitizer build\n", stderr);
  std::abort();
#endif
  // Turns the relative index into an absolute one: after 10 allocations, failAt 1 refuses index 11
  // and later.
  failFrom.store(allocations.load(std::memory_order_relaxed) + failAt, std::memory_order_relaxed);
}

// Clears the threshold completely and restores no earlier one, so two of these objects must not
// overlap.
FailAllocationsFrom::~FailAllocationsFrom() { failFrom.store(SIZE_MAX, std::memory_order_relaxed); }

}  // namespace upmix_test

#ifndef UPMIX_RUNTIME_OWNS_NEW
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
#endif
