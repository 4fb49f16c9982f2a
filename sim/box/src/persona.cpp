/*
 * Builds the identity and initial settings of a simulated box and encodes its version record. A
 * default persona starts from a model code, which also selects the defaults of its setup, inputs
 * and calibration. The version record is put together from the persona's current fields on every
 * call, so later changes to them show up in the next record. Text naming a model is turned into
 * such a code separately.
 */
#include <cctype>
#include <cstdlib>

#include "sim/box_persona.h"

namespace sim {
namespace {

// Low byte first: 577 (0x0241) is appended as 0x41, 0x02.
void appendU16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

const struct {
  const char* name;
  uint16_t code;
} kModelNames[] = {{"VOQ02A", 577}, {"VOQ04A", 1089}, {"VOQ08A", 2113}, {"VOQ16A", 4161}};

bool sameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  // Both strings must end together, so a mere prefix does not match.
  return i == a.size() && !b[i];
}

}  // namespace

void Persona::setFirmware(uint8_t major, uint8_t minor, uint8_t patch) {
  firmwareMajor = major;
  firmwareMinor = minor;
  firmwarePatch = patch;
}

// The order is the format. The record has 20 bytes, and the newer layout inserts the reserved
// bytes after the first seven, which shifts everything behind them.
std::vector<uint8_t> Persona::versionRecord() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(26);
  for (uint8_t b :
       {firmwareMajor, firmwareMinor, dspMajor, dspMinor, hdmiHardware, hdmiFirmwareMajor, hdmiFirmwareMinor})
    bytes.push_back(b);
  if (layout == VersionLayout::Newer)
    for (uint8_t b : reserved) bytes.push_back(b);
  bytes.push_back(nmrMajor);
  bytes.push_back(nmrMinor);
  appendU16(bytes, nmrBuild1);
  appendU16(bytes, nmrBuild2);
  bytes.push_back(bootloaderMajor);
  bytes.push_back(bootloaderMinor);
  bytes.push_back(hardwareRevision);
  bytes.push_back(aesOutput ? 0x80 : 0x00);
  appendU16(bytes, modelCode);
  bytes.push_back(firmwarePatch);
  return bytes;
}

BoxSettings defaultSettings(uint16_t modelCode) {
  BoxSettings s{};
  voq_control_defaults(&s.control);
  voq_setup_defaults(&s.setup, modelCode);
  // These choices follow `voq_setup_defaults` because they overwrite part of the setup it filled
  // in. Other models keep the format they got there.
  voq_speaker_format& format = s.setup.speaker_format;
  if (modelCode == VOQ_MODEL_VOQ08A) {
    format.speaker_fmt = 11;
    format.sub = 1;
  } else if (modelCode == VOQ_MODEL_ZUMATIC || modelCode == VOQ_MODEL_VOQ16A) {
    format.speaker_fmt = 13;
    format.sub = 1;
  }
  voq_speaker_format_validate(&format, &format, modelCode);
  voq_presets_defaults(&s.presets);
  voq_inputs_defaults(&s.inputs, modelCode);
  voq_calibration_defaults(&s.calibration, modelCode);
  return s;
}

Persona defaultPersona(uint16_t modelCode) {
  Persona persona;
  persona.modelCode = modelCode;
  persona.settings = defaultSettings(modelCode);
  return persona;
}

std::optional<uint16_t> modelCodeFor(const std::string& nameOrCode) {
  for (const auto& model : kModelNames)
    if (sameIgnoringCase(nameOrCode, model.name)) return model.code;
  // Five digits at most keep `strtol` far from overflow, and the digit test below shuts out signs
  // and spaces. Then 65535 passes and 65536 does not. A number need not belong to a listed model.
  if (nameOrCode.empty() || nameOrCode.size() > 5) return std::nullopt;
  for (char c : nameOrCode)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const long code = std::strtol(nameOrCode.c_str(), nullptr, 10);
  if (code > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(code);
}

}  // namespace sim
