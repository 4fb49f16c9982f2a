// The allocation-failure tests ask for more memory than any address space
// holds; under AddressSanitizer such a request must fail like calloc does
// instead of ending the test.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
