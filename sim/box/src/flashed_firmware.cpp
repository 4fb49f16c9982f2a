// What the box makes of the images flashed through its bootloader when the
// application starts: their version markers become the versions it reports.

#include <cstring>

#include "box_core.h"
#include "voq_firmware.h"

namespace sim::detail {
namespace {

constexpr size_t kDspHeader = 16;

uint32_t u32At(const uint8_t* bytes) {
  // Low byte first. The cast keeps a top byte of 0x80 or more from being shifted into the sign bit
  // of an int.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Mirrors the byte, so 0x01 becomes 0x80 and 0x16 becomes 0x68.
uint8_t bitReversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

// On failure the persona keeps the versions it had.
bool takeMicrocontroller(BoxCore& box, uint64_t now_us) {
  voq_firmware_marker marker{};
  const std::vector<uint8_t>& program = box.flash.pic.program;
  if (voq_firmware_read_marker(program.data(), program.size(), &marker) != 0 ||
      marker.kind != VOQ_FIRMWARE_KIND_MICROCONTROLLER) {
    box.violation(now_us, "no valid microcontroller firmware: the bootloader stays");
    return false;
  }
  box.persona.setFirmware(marker.major, marker.minor, marker.patch);
  return true;
}

// The DSP image as flashed: checked header, the image with its bit order
// restored. Nothing when the header or length is wrong.
std::optional<std::vector<uint8_t>> flashedDspImage(BoxCore& box, uint64_t now_us) {
  const DspFlash& dsp = box.flash.dsp;
  const uint8_t* header = dsp.bytes.data();
  if (dsp.writePosition < kDspHeader || std::memcmp(header, "KEST", 4) != 0) {
    box.violation(now_us, "DSP image without \"KEST\"");
    return std::nullopt;
  }
  const uint64_t length = u32At(header + 4);
  // The image is written in whole chunks, so the expected size is rounded up: a length of 1000
  // plus the 16-byte header needs 17 chunks, 1020 bytes written. The 64-bit sum cannot wrap,
  // however large the length in the header.
  const uint64_t chunks = (length + kDspHeader + kDspChunk - 1) / kDspChunk;
  if (u32At(header + 8) != kDspHeader || u32At(header + 12) != 0 || chunks * kDspChunk != dsp.writePosition) {
    box.violation(now_us, "DSP image of " + std::to_string(length) + " bytes with " +
                              std::to_string(dsp.writePosition) + " bytes written");
    return std::nullopt;
  }
  std::vector<uint8_t> image(header + kDspHeader, header + kDspHeader + length);
  // The version marker can be read only once the bits are back in order.
  for (uint8_t& b : image) b = bitReversed(b);
  return image;
}

std::string modelText(uint16_t model, bool aes) {
  return "model " + std::to_string(model) + (aes ? " with AES output" : "");
}

// 577 and 1089 share an image; a 4161 takes the one for its AES output.
bool suitsModel(const voq_firmware_marker& marker, const Persona& persona) {
  const uint16_t model = persona.modelCode == 1089 ? 577 : persona.modelCode;
  const bool aes = persona.modelCode == 4161 && persona.aesOutput;
  // The AES flag must agree both ways: an image with it is turned down by every model other than
  // 4161, even if the persona has aesOutput set.
  return marker.target == model && ((marker.flags & VOQ_FIRMWARE_FLAG_AES_OUTPUT) != 0) == aes;
}

// A DSP without valid firmware reports version 0.0.
void takeDsp(BoxCore& box, uint64_t now_us) {
  Persona& persona = box.persona;
  // Cleared first, so that each early return below leaves 0.0.
  persona.dspMajor = persona.dspMinor = 0;
  const std::optional<std::vector<uint8_t>> image = flashedDspImage(box, now_us);
  if (!image) return;
  voq_firmware_marker marker{};
  // The marker's own length must equal the image size, which catches a marker belonging to an
  // image of another size.
  if (voq_firmware_read_marker(image->data(), image->size(), &marker) != 0 ||
      marker.kind != VOQ_FIRMWARE_KIND_DSP || marker.length != image->size()) {
    box.violation(now_us, "DSP image without a valid version marker");
    return;
  }
  if (!suitsModel(marker, persona)) {
    box.violation(now_us, "DSP image for " +
                              modelText(marker.target, (marker.flags & VOQ_FIRMWARE_FLAG_AES_OUTPUT) != 0) +
                              " in " + modelText(persona.modelCode, persona.aesOutput));
    return;
  }
  persona.dspMajor = marker.major;
  persona.dspMinor = marker.minor;
}

}  // namespace

// The microcontroller comes first: without valid firmware the DSP is not looked at, and both
// rewritten flags stay as they were, so the next start checks again. A bad DSP image only costs
// the DSP its version; the application still starts.
bool takeFlashedFirmware(BoxCore& box, uint64_t now_us) {
  FlashMemory& flash = box.flash;
  if (flash.pic.rewritten) {
    if (!takeMicrocontroller(box, now_us)) return false;
    flash.pic.rewritten = false;
  }
  if (flash.dsp.rewritten) {
    takeDsp(box, now_us);
    flash.dsp.rewritten = false;
  }
  return true;
}

}  // namespace sim::detail
