#pragma once
// An open box on the virtual clock for the flash writers, and helpers that
// read their console output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_fixture.h"

namespace devicetest {

// Standard output and standard error of one call.
struct Console {
  std::string out;
  std::string err;
};

template <typename Call>
Console captureConsole(Call call) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  call();
  Console console;
  console.out = ::testing::internal::GetCapturedStdout();
  console.err = ::testing::internal::GetCapturedStderr();
  return console;
}

// The percentages a progress line showed, from the label's "[  0 %]" to the
// end of its line; empty when the label is missing.
inline std::vector<int> progressOf(const std::string& out, const std::string& label) {
  std::vector<int> shown;
  size_t at = out.find(label);
  if (at == std::string::npos) return shown;
  at += label.size();
  const size_t end = out.find('\n', at);
  const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
  for (size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1))
    shown.push_back(std::stoi(line.substr(open + 1, 3)));
  return shown;
}

// True when the line was rewritten only with "\b\b\b\b\b\b\b[nnn %]" and ended.
inline bool progressLineWellFormed(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return false;
  const size_t end = out.find('\n', at);
  if (end == std::string::npos) return false;
  std::string rest = out.substr(at + label.size(), end - at - label.size());
  if (rest.size() < 7 || rest.compare(0, 1, "[") != 0 || rest.compare(4, 3, " %]") != 0) return false;
  for (size_t i = 7; i < rest.size(); i += 14)
    if (rest.compare(i, 7, "\b\b\b\b\b\b\b") != 0 || rest.compare(i + 7, 1, "[") != 0 ||
        rest.compare(i + 11, 3, " %]") != 0)
      return false;
  return (rest.size() - 7) % 14 == 0;
}

class FlashTest : public BoxTest {
 protected:
  void SetUp() override { ASSERT_EQ(voq_open(&device), VOQ_OK); }

  size_t requestsWithCommand(sim::Personality personality, uint8_t command) const {
    size_t count = 0;
    for (const auto& record : box.requestLog())
      if (record.delivered && record.personality == personality && record.report[1] == command) ++count;
    return count;
  }

  // The box answers its bootloader's version request.
  bool bootloaderAnswers() {
    uint8_t major = 0, minor = 0;
    return box.personality() == sim::Personality::Bootloader &&
           voq_boot_get_version(device.hid, &major, &minor) == 0 && major == box.persona().bootloaderMajor;
  }

  void expectTimeOutsBalanced() const {
    EXPECT_EQ(device.hid->read_timeout_ms, VOQ_HID_DEFAULT_TIMEOUT_MS);
    EXPECT_EQ(device.hid->timeout_stack, nullptr);
    EXPECT_EQ(device.hid->retries, VOQ_HID_DEFAULT_RETRIES);
  }
};

}  // namespace devicetest
