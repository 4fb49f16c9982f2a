/*
 * Turns typed reads and writes of the application firmware into single report exchanges. Each
 * public function only shapes its arguments for readRequest or writeRequest, which bring the box
 * into application mode, fill the shared report buffer and let voq_hid_exchange send it and check
 * the echo. Reads return the number of data bytes received, writes return 0, and both return a
 * negative code when the exchange fails.
 */
#include <algorithm>
#include <cstring>

#include "hid_internal.h"
#include "voq_hid.h"

namespace {

int readRequest(voq_hid* hid, uint16_t address, const uint8_t* arguments, int argumentCount,
                uint8_t* destination, int capacity) {
  if (capacity > 0 && !destination) return VOQ_HID_IO;
  // Comes before any use of the report because it also rejects a null hid, and because a mode
  // switch overwrites the report buffer.
  const int mode = voq_hid_set_mode(hid, VOQ_HID_MODE_APPLICATION);
  if (mode != 0) return mode;
  voq_hid_prepare(hid, address, false);
  // The report holds command and index at 1 and 2, so arguments start at 3. The reply has no
  // leading byte, so its data starts at 2.
  if (argumentCount > 0) std::memcpy(hid->report + 3, arguments, static_cast<size_t>(argumentCount));
  const int length = voq_hid_exchange(hid);
  if (length < 0) return length;
  // Only the data bytes the reply carried count, so a short reply can never
  // pass for a complete value.
  const int count = std::min({length - 2, capacity, static_cast<int>(VOQ_HID_MAX_PAYLOAD)});
  // A reply of 5 bytes with a capacity of 2 gives min(3, 2, limit) = 2. A bare echo of 2 bytes
  // gives 0, which is no error, so callers must check the count.
  if (count <= 0) return 0;
  std::memcpy(destination, hid->reply + 2, static_cast<size_t>(count));
  return count;
}

int writeRequest(voq_hid* hid, uint16_t address, const uint8_t* head, int headLength, const uint8_t* bytes,
                 int length) {
  const int mode = voq_hid_set_mode(hid, VOQ_HID_MODE_APPLICATION);
  if (mode != 0) return mode;
  // Head and bytes share one payload. Checked before the copies below, which would otherwise run
  // past the report.
  if (length < 0 || headLength + length > VOQ_HID_MAX_PAYLOAD) return VOQ_HID_TOO_LONG;
  if (length > 0 && !bytes) return VOQ_HID_IO;
  voq_hid_prepare(hid, address, true);
  // The tests keep null pointers away from memcpy, which does not allow them even for zero bytes.
  if (headLength > 0) std::memcpy(hid->report + 3, head, static_cast<size_t>(headLength));
  if (length > 0) std::memcpy(hid->report + 3 + headLength, bytes, static_cast<size_t>(length));
  const int result = voq_hid_exchange(hid);
  return result < 0 ? result : 0;
}

}  // namespace

extern "C" {

int voq_hid_read(voq_hid* hid, uint16_t address, uint8_t* destination, int capacity) {
  return readRequest(hid, address, nullptr, 0, destination, capacity);
}

int voq_hid_read_one_arg(voq_hid* hid, uint16_t address, uint8_t argument, uint8_t* destination,
                         int capacity) {
  return readRequest(hid, address, &argument, 1, destination, capacity);
}

int voq_hid_read_two_args(voq_hid* hid, uint16_t address, uint8_t first, uint8_t second, uint8_t* destination,
                          int capacity) {
  const uint8_t arguments[2] = {first, second};
  return readRequest(hid, address, arguments, 2, destination, capacity);
}

int voq_hid_command(voq_hid* hid, uint16_t address) {
  return writeRequest(hid, address, nullptr, 0, nullptr, 0);
}

int voq_hid_write_u8(voq_hid* hid, uint16_t address, uint8_t value) {
  return writeRequest(hid, address, &value, 1, nullptr, 0);
}

int voq_hid_write_u8x2(voq_hid* hid, uint16_t address, uint8_t argument, uint8_t value) {
  const uint8_t bytes[2] = {argument, value};
  return writeRequest(hid, address, bytes, 2, nullptr, 0);
}

int voq_hid_write_buf(voq_hid* hid, uint16_t address, const uint8_t* bytes, int length) {
  return writeRequest(hid, address, nullptr, 0, bytes, length);
}

// The argument takes one payload byte, so at most VOQ_HID_MAX_PAYLOAD - 1 bytes may follow.
int voq_hid_write_u8_buf(voq_hid* hid, uint16_t address, uint8_t argument, const uint8_t* bytes, int length) {
  return writeRequest(hid, address, &argument, 1, bytes, length);
}

}  // extern "C"
