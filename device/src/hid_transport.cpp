/*
 * Carries reports to and from the box and moves it between its two personalities, application and
 * bootloader, which appear on the bus under different product ids. voq_hid_transfer sends
 * hid->report and collects the matching answer in hid->reply, while voq_hid_set_mode requests a
 * switch, closes the device, waits and reopens whichever personality it finds. The voq_hid struct
 * holds all state: buffers, mode, open device and a stack of saved time-outs. voq_hid_init must
 * come first, then voq_hid_open_ids, which supplies the ids that later switches reopen with.
 */
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "hid_internal.h"
#include "voq_hid.h"

namespace {

// Fetched anew for each call, so a replaced backend takes effect at once.
const voq_hid_backend& backend() { return *voq_hid_get_backend(); }

// The box needs time to leave the bus and come back. Reopening too early could still catch the old
// personality.
constexpr uint32_t kToApplicationPauseUs = 2500000;
constexpr uint32_t kToBootloaderPauseUs = 1500000;
// With a pause after each failed attempt, the search sleeps up to 20 * 0.5 = 10 s on top of the
// first pause.
constexpr int kReopenAttempts = 20;
constexpr uint32_t kReopenPauseUs = 500000;

// The mode changes only together with a successful open, so a failed attempt leaves the previous
// value.
bool tryOpen(voq_hid* hid, uint16_t product_id, int mode) {
  hid->device = backend().open(hid->vendor_id, product_id, nullptr);
  if (!hid->device) return false;
  hid->mode = mode;
  return true;
}

// The application personality is preferred when both are present.
bool reopen(voq_hid* hid) {
  return tryOpen(hid, hid->application_product_id, VOQ_HID_MODE_APPLICATION) ||
         tryOpen(hid, hid->bootloader_product_id, VOQ_HID_MODE_BOOTLOADER);
}

void closeDevice(voq_hid* hid) {
  if (hid->device) backend().close(hid->device);
  hid->device = nullptr;
}

// The report's byte 0 precedes the command, so reply[0] answers report[1]. In application mode bit
// 7 is ignored here: a reply of 0xC3 to command 0x43 ends the wait, and voq_hid_exchange then
// refuses it as VOQ_HID_BAD_REPLY.
bool replyMatches(const voq_hid* hid) {
  if (hid->mode == VOQ_HID_MODE_APPLICATION)
    return (hid->reply[0] & 0x7F) == (hid->report[1] & 0x7F) && hid->reply[1] == hid->report[2];
  return hid->reply[0] == hid->report[1];
}

// Reads until the matching reply; false when the attempt ends without one.
bool awaitReply(voq_hid* hid, int* length) {
  for (int skipped = 0;; ++skipped) {
    // Cleared before each read so that a short reply cannot show bytes of an earlier one.
    std::memset(hid->reply, 0, sizeof hid->reply);
    const int read = backend().read_timeout(hid->device, hid->reply, sizeof hid->reply, hid->read_timeout_ms);
    if (read <= 0) return false;
    if (replyMatches(hid)) {
      *length = read;
      return true;
    }
    // Tested after the mismatch, so a limit of 3 would allow four reads. Each read has the full
    // time-out to itself.
    if (skipped == VOQ_HID_MAX_SKIPPED_REPLIES) return false;
  }
}

// The box's switch to its other personality, before it leaves the bus.
int requestSwitch(voq_hid* hid, int mode) {
  if (mode == VOQ_HID_MODE_APPLICATION) {
    // The bootloader starts the application without answering.
    std::memset(hid->report, 0, sizeof hid->report);
    hid->report[1] = 0x0C;
    // Without an open device nothing is sent, and voq_hid_set_mode goes on to look for the box.
    if (hid->device) backend().write(hid->device, hid->report, sizeof hid->report);
    return 0;
  }
  // The request for the bootloader is an application command, so the application must run first.
  // The nested call takes the branch above and cannot recurse further.
  const int toApplication = voq_hid_set_mode(hid, VOQ_HID_MODE_APPLICATION);
  if (toApplication != 0) return toApplication;
  voq_hid_prepare(hid, voq_hid_address(0, 9), true);
  const int length = voq_hid_exchange(hid);
  return length < 0 ? length : 0;
}

}  // namespace

// For address 0x0503 a read puts 0x03 and 0x05 into bytes 1 and 2, a write 0x43 and 0x05. Byte 0
// stays 0.
void voq_hid_prepare(voq_hid* hid, uint16_t address, bool write) {
  std::memset(hid->report, 0, sizeof hid->report);
  hid->report[1] = static_cast<uint8_t>((address & 0x3F) | (write ? 0x40 : 0));
  hid->report[2] = static_cast<uint8_t>(address >> 8);
}

int voq_hid_exchange(voq_hid* hid) {
  const int length = voq_hid_transfer(hid, 1);
  // Every transfer failure, a time-out included, reaches the callers as VOQ_HID_IO.
  if (length < 0) return VOQ_HID_IO;
  const bool echoed = length >= 2 && hid->reply[0] == hid->report[1] && hid->reply[1] == hid->report[2];
  return echoed ? length : VOQ_HID_BAD_REPLY;
}

extern "C" {

// The index goes into the high byte, the group into the low six bits: group 3, index 5 gives
// 0x0503. Higher bits are cut off.
uint16_t voq_hid_address(unsigned group, unsigned index) {
  return static_cast<uint16_t>(((index & 0xFF) << 8) | (group & 0x3F));
}

int voq_hid_init(voq_hid* hid) {
  if (!hid) return VOQ_HID_BAD_MODE;
  // Forgets any device and saved time-outs without releasing them, so this must not run on a
  // struct still in use.
  std::memset(hid, 0, sizeof *hid);
  hid->retries = VOQ_HID_DEFAULT_RETRIES;
  hid->read_timeout_ms = VOQ_HID_DEFAULT_TIMEOUT_MS;
  backend().init();
  return 0;
}

int voq_hid_open_ids(voq_hid* hid, uint16_t vendor_id, uint16_t bootloader_product_id,
                     uint16_t application_product_id) {
  if (!hid) return VOQ_HID_IO;
  hid->vendor_id = vendor_id;
  hid->bootloader_product_id = bootloader_product_id;
  hid->application_product_id = application_product_id;
  closeDevice(hid);
  return reopen(hid) ? 0 : VOQ_HID_IO;
}

void voq_hid_close(voq_hid* hid) {
  if (!hid) return;
  closeDevice(hid);
  backend().exit();
  while (hid->timeout_stack) voq_hid_pop_timeout(hid);
}

// Saves the current time-out and sets the new one. From 250 ms, a push of 1000 and a pop lead back
// to 250. Each push needs its pop.
void voq_hid_push_timeout(voq_hid* hid, int timeout_ms) {
  if (!hid) return;
  auto* node = static_cast<voq_hid_timeout_node*>(std::malloc(sizeof(voq_hid_timeout_node)));
  if (node) {
    node->timeout_ms = hid->read_timeout_ms;
    node->next = hid->timeout_stack;
    hid->timeout_stack = node;
  }
  hid->read_timeout_ms = timeout_ms;
}

void voq_hid_pop_timeout(voq_hid* hid) {
  if (!hid) return;
  voq_hid_timeout_node* node = hid->timeout_stack;
  // A pop without a push falls back to the default time-out.
  if (!node) {
    hid->read_timeout_ms = VOQ_HID_DEFAULT_TIMEOUT_MS;
    return;
  }
  hid->read_timeout_ms = node->timeout_ms;
  hid->timeout_stack = node->next;
  std::free(node);
}

int voq_hid_transfer(voq_hid* hid, int await_reply) {
  if (!hid || !hid->device) return VOQ_HID_IO;
  // replyMatches picks its rule by mode, so waiting needs a known one; sending alone does not.
  if (await_reply && hid->mode != VOQ_HID_MODE_APPLICATION && hid->mode != VOQ_HID_MODE_BOOTLOADER)
    return VOQ_HID_IO;
  // Two retries mean up to three writes. A missing reply sends the same report again, so the box
  // may receive a request more than once.
  const int attempts = (hid->retries > 0 ? hid->retries : 0) + 1;
  bool writtenWhole = false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const int written = backend().write(hid->device, hid->report, sizeof hid->report);
    if (written < 0) return VOQ_HID_IO;
    writtenWhole = written == static_cast<int>(sizeof hid->report);
    if (!writtenWhole) continue;
    if (!await_reply) return 0;
    int length = 0;
    if (awaitReply(hid, &length)) return length;
  }
  // The last attempt decides: a whole write without an answer is a time-out, a partial write an
  // I/O error.
  return writtenWhole ? VOQ_HID_TIMEOUT : VOQ_HID_IO;
}

int voq_hid_set_mode(voq_hid* hid, int mode) {
  if (!hid) return VOQ_HID_IO;
  if (mode != VOQ_HID_MODE_APPLICATION && mode != VOQ_HID_MODE_BOOTLOADER) return VOQ_HID_BAD_MODE;
  if (hid->mode == mode) return 0;
  const int requested = requestSwitch(hid, mode);
  if (requested != 0) return requested;

  // The old handle belongs to the personality that is leaving the bus, so it is closed before the
  // wait.
  closeDevice(hid);
  voq_sleep_us(mode == VOQ_HID_MODE_APPLICATION ? kToApplicationPauseUs : kToBootloaderPauseUs);
  for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
    if (reopen(hid)) return 0;
    voq_sleep_us(kReopenPauseUs);
  }
  return VOQ_HID_IO;
}

void voq_sleep_us(uint32_t duration_us) { base_sleep_us(duration_us); }

}  // extern "C"
