#pragma once
// The box's flash memories: the microcontroller's program region and the DSP
// flash, which the bootloader writes, and the HDMI board's images, which the
// application's HDMI writer takes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/box.h"

namespace sim::detail {

// Region 2 of the microcontroller flash, the only one the bootloader writes.
constexpr uint32_t kPicProgramStart = 0x6000;
constexpr uint32_t kPicProgramEnd = 0x557F4;
constexpr size_t kDspFlashSize = 262144;
// The DSP bootloader moves by this many bytes per write or read.
constexpr size_t kDspChunk = 60;
constexpr size_t kHdmiImageCapacity = 1 << 20;
constexpr uint32_t kHdmiMicrocontrollerBase = 0x3000;

// A number as the violation log writes it, in hex.
inline std::string hexNumber(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", address);
  return text;
}

struct PicFlash {
  // Until the first erase the region holds the persona's firmware (modelled
  // as programmed bytes, 0x00).
  std::vector<uint8_t> program = std::vector<uint8_t>(kPicProgramEnd - kPicProgramStart, 0x00);
  bool rewritten = false;  // erased or written since the application last started
  uint64_t eraseDuration_us = 3500000;
  uint64_t busyUntil_us = 0;
  std::optional<uint32_t> readBackDifference;
  int segmentEnds = 0;

  bool busy(uint64_t now_us) const { return now_us < busyUntil_us; }
};

struct DspFlash {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kDspFlashSize, 0x00);
  // Separate positions: the verify reads from the start what was written.
  size_t writePosition = 0;
  size_t readPosition = 0;
  bool rewritten = false;
};

struct HdmiFlash {
  std::optional<HdmiImage> writing;  // the writer entered, for this target
  std::vector<uint8_t> incoming;
  std::optional<uint32_t> lastChunkAddress;
  size_t lastChunkLength = 0;
  std::array<std::vector<uint8_t>, 3> taken;  // by HdmiImage
  int partsWritten = 0;
};

struct FlashMemory {
  PicFlash pic;
  DspFlash dsp;
  HdmiFlash hdmi;
};

}  // namespace sim::detail
