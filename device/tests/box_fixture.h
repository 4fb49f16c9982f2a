#pragma once
// A simulated box behind the HID backend, on the virtual clock.

#include <gtest/gtest.h>

#include "sim/box.h"
#include "sim/clock.h"
#include "voq.h"

namespace devicetest {

class BoxTest : public ::testing::Test {
 protected:
  ~BoxTest() override { voq_close(&device); }

  // Requests the box received whole.
  size_t delivered() const {
    size_t count = 0;
    for (const auto& record : box.requestLog()) count += record.delivered ? 1 : 0;
    return count;
  }

  sim::VirtualClockScope clock;
  sim::Box box;
  sim::BoxBackendScope backend{box};
  voq_device device{};
};

}  // namespace devicetest
