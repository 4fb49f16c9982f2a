// The Intel HEX parser on any bytes: its result is one it documents, and
// the image it leaves (also after a failure) is a list of segments whose
// bytes lie within their buffers and came from the text, two digits each.
// An image parsed without an error is "read".

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "voq_ihex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ihex_image* image = nullptr;
  const int result = ihex_parse(&image, reinterpret_cast<const char*>(data), size);
  fuzz::check(result >= -2 && result <= 255, "the result is one the parser documents");
  fuzz::check(image != nullptr || result == 1, "an image is left unless memory ran out");
  uint64_t bytes = 0;
  for (const ihex_image* segment = image; segment; segment = segment->next) {
    fuzz::check(segment->start <= segment->end, "a segment ends after its start");
    fuzz::check(segment->end - segment->start <= segment->capacity, "a segment's bytes fit its buffer");
    fuzz::check(segment->data != nullptr || segment->capacity == 0, "a segment has its buffer");
    bytes += segment->end - segment->start;
    // Every byte is copied, as the flasher copies them into its requests.
    const std::vector<uint8_t> copied(segment->data, segment->data + (segment->end - segment->start));
  }
  fuzz::check(bytes <= size / 2, "every byte of the image came from two digits of the text");
  ihex_free(&image);
  fuzz::check(image == nullptr, "the freed image is null");
  return result == 0 ? fuzz::taken("read") : fuzz::refused();
}
