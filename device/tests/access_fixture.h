#pragma once
// An open box of a chosen model and firmware, and what the library sent it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "box_fixture.h"

namespace devicetest {

using Addresses = std::vector<std::pair<int, int>>;
using Bytes = std::vector<uint8_t>;

template <typename Record>
bool sameBytes(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A whole warning line about a feature older firmware lacks.
inline std::string outdated(const std::string& feature) {
  return "Warning: Outdated VOQ firmware does not support " + feature + "\n";
}

struct Firmware {
  uint8_t major, minor, patch;
  std::string text() const {
    return std::to_string(major) + "." + std::to_string(minor) + (patch ? "." + std::to_string(patch) : "");
  }
};

// The firmware versions the access tests run against.
inline const Firmware kFirmware203{2, 3, 0}, kFirmware205{2, 5, 0}, kFirmware207{2, 7, 0},
    kFirmware300{3, 0, 0}, kFirmware301{3, 1, 0}, kFirmware302{3, 2, 0}, kFirmware400{4, 0, 0},
    kFirmware401{4, 0, 1};

class AccessTest : public BoxTest {
 protected:
  // Opens the box with this persona; the logs start empty.
  void open(const sim::Persona& persona) {
    box.setPersona(persona);
    ASSERT_EQ(voq_open(&device), VOQ_OK);
    box.clearLogs();
  }

  void open(Firmware firmware, uint16_t model = 4161) {
    sim::Persona persona = sim::defaultPersona(model);
    persona.setFirmware(firmware.major, firmware.minor, firmware.patch);
    open(persona);
  }

  // The (group, index) of every write, in order.
  std::vector<std::pair<int, int>> writtenAddresses() const {
    std::vector<std::pair<int, int>> addresses;
    for (const auto& w : box.writeLog()) addresses.emplace_back(w.group, w.index);
    return addresses;
  }

  // The first payload bytes of the n-th write to an address.
  std::vector<uint8_t> written(int group, int index, size_t length, size_t occurrence = 0) const {
    for (const auto& w : box.writeLog())
      if (w.group == group && w.index == index && occurrence-- == 0)
        return std::vector<uint8_t>(w.payload.begin(), w.payload.begin() + length);
    return {};
  }

  void expectNoViolations() const {
    for (const auto& v : box.violationLog()) ADD_FAILURE() << "violation: " << v.text;
  }
};

inline std::string firmwareName(const testing::TestParamInfo<Firmware>& info) {
  return "v" + std::to_string(info.param.major) + std::to_string(info.param.minor);
}

// Runs `action` and returns what it wrote to standard error.
template <typename Action>
std::string stderrOf(Action action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

}  // namespace devicetest
