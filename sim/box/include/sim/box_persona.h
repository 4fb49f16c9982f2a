#pragma once
// Who the simulated box is: model, firmware and hardware versions, the layout
// of its version record, power state and network identity.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "voq_records.h"

namespace sim {

enum class VersionLayout {
  Newer,  // 26 bytes, model code at bytes 23..24
  Older,  // 20 bytes, model code at bytes 17..18
};

// The settings a box holds at power-up.
struct BoxSettings {
  voq_control control;
  voq_setup setup;
  voq_presets presets;
  voq_inputs inputs;
  voq_calibration calibration;  // num_eq is the cell count the box reports
  voq_adhoc adhoc;
};

// The library's defaults of a model with the box's own format: 577 and 1089
// "2" without sub, 2113 "5-I" with sub, 4096 and 4161 "5-I + 4H" with sub.
BoxSettings defaultSettings(uint16_t modelCode);

struct Persona {
  uint16_t modelCode = 4161;
  uint8_t firmwareMajor = 4;
  uint8_t firmwareMinor = 0;
  uint8_t firmwarePatch = 1;
  uint8_t dspMajor = 6;
  uint8_t dspMinor = 0;
  uint8_t hdmiHardware = 0x38;     // 0x0B HDMI 1.4, 0x2C HDMI 2.0, 0x38 HDMI 2.0b
  uint8_t hdmiFirmwareMajor = 46;  // 46.52
  uint8_t hdmiFirmwareMinor = 52;
  std::array<uint8_t, 6> reserved{};
  uint8_t nmrMajor = 1;
  uint8_t nmrMinor = 7;
  uint16_t nmrBuild1 = 210;
  uint16_t nmrBuild2 = 4;
  uint8_t bootloaderMajor = 1;
  uint8_t bootloaderMinor = 2;
  uint8_t hardwareRevision = 2;  // 0 prototype, 1 MK2, 2 MK3
  bool aesOutput = false;
  VersionLayout layout = VersionLayout::Newer;
  bool poweredOn = true;
  std::array<uint8_t, 6> mac{0x00, 0x1E, 0xC0, 0x4A, 0x10, 0x2B};
  std::array<uint8_t, 4> ipv4{23, 1, 168, 192};  // wire order: 192.168.1.23
  uint8_t networkStatus = 1;
  BoxSettings settings = defaultSettings(4161);

  // major * 100 + minor, as the library's capability checks count.
  int firmwareNumber() const { return firmwareMajor * 100 + firmwareMinor; }
  // The power byte of a box that is on: 1 below firmware 2.07, else 2.
  uint8_t poweredOnValue() const { return firmwareNumber() < 207 ? 1 : 2; }
  void setFirmware(uint8_t major, uint8_t minor, uint8_t patch = 0);

  // The version record the box sends for (0,6), in its layout.
  std::vector<uint8_t> versionRecord() const;
};

// The default persona of a model: firmware 4.0.1, DSP 6.0, revision 2,
// powered on, the model's default settings.
Persona defaultPersona(uint16_t modelCode);

// A model name (VOQ02A, VOQ04A, VOQ08A, VOQ16A; any case) or a decimal model
// code (also one the library does not know); nothing for anything else.
std::optional<uint16_t> modelCodeFor(const std::string& nameOrCode);

}  // namespace sim
