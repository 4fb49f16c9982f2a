// The HID backend table that routes the device library to the active box.

#include <mutex>

#include "box_core.h"

namespace sim::detail {
namespace {

// Guards `activeBox` only. It is held just long enough to copy or replace the pointer, so calls
// into a box run without it.
std::mutex activeMutex;
std::shared_ptr<BoxCore> activeBox;

// Returns a shared copy, which keeps the box alive for the caller even if `activate` replaces it
// meanwhile.
std::shared_ptr<BoxCore> active() {
  std::lock_guard<std::mutex> lock(activeMutex);
  return activeBox;
}

Handle* asHandle(voq_hid_device* device) { return reinterpret_cast<Handle*>(device); }

// The entries are positional. Without an active box, init and exit still succeed, nothing is
// listed and open returns null.
const voq_hid_backend kBackend = {
    [] {
      if (auto box = active()) box->hidInit();
      return 0;
    },
    [] {
      if (auto box = active()) box->hidExit();
      return 0;
    },
    [](unsigned short vendorId, unsigned short productId) {
      auto box = active();
      return box && box->listed(vendorId, productId) ? 1 : 0;
    },
    [](unsigned short vendorId, unsigned short productId, const wchar_t*) -> voq_hid_device* {
      auto box = active();
      return box ? reinterpret_cast<voq_hid_device*>(box->open(vendorId, productId)) : nullptr;
    },
    [](voq_hid_device* device, const unsigned char* data, size_t length) {
      // Open handles use their own box, not the active one, so activating another box does not
      // redirect them.
      return device ? asHandle(device)->box->write(*asHandle(device), data, length) : -1;
    },
    [](voq_hid_device* device, unsigned char* data, size_t length, int timeout_ms) {
      return device ? asHandle(device)->box->read(*asHandle(device), data, length, timeout_ms) : -1;
    },
    [](voq_hid_device* device) { delete asHandle(device); },
};

}  // namespace

void activate(std::shared_ptr<BoxCore> box) {
  {
    std::lock_guard<std::mutex> lock(activeMutex);
    activeBox = std::move(box);
  }
  voq_hid_set_backend(&kBackend);
}

}  // namespace sim::detail
