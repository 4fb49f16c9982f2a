// Writes the synthetic firmware images the build embeds, as one C++ source
// of byte arrays: the microcontroller firmware as Intel HEX text, the DSP
// images per model and the HDMI 2.0b images, each sealed with its version
// marker (voq_firmware.h). The programs are pseudo-random bytes of the sizes
// the real images have.
//
// usage: voq_firmware_generator <output.cpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "voq_firmware.h"

namespace {

// Sizes of the images the box's update takes.
constexpr size_t kHexTextSize = 458960;
constexpr size_t kDspVoq02A04ASize = 221452;
constexpr size_t kDspVoq08ASize = 221440;
constexpr size_t kDspVoq16ASize = 221820;
constexpr size_t kHdmiHdcpSize = 286720;
constexpr size_t kHdmiMicrocontrollerSize = 512000;

// Microcontroller memory the image covers besides the program: the reset
// vector in the bootloader's region and the configuration words.
constexpr uint32_t kConfigurationAddress = 0x557F4;
constexpr size_t kConfigurationSize = 12;

std::vector<uint8_t> pseudoRandom(size_t length, uint64_t seed) {
  std::vector<uint8_t> bytes(length);
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& b : bytes) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    b = static_cast<uint8_t>((state * 0x2545F4914F6CDD1Dull) >> 56);
  }
  return bytes;
}

std::vector<uint8_t> sealedProgram(size_t length, const voq_firmware_marker& marker, uint64_t seed) {
  std::vector<uint8_t> program = pseudoRandom(length, seed);
  voq_firmware_marker sealed = marker;
  sealed.length = static_cast<uint32_t>(length);
  if (voq_firmware_seal(program.data(), &sealed) != 0) {
    std::fprintf(stderr, "voq_firmware_generator: image of %zu bytes is too short\n", length);
    std::exit(1);
  }
  return program;
}

// Intel HEX text, 16 data bytes per record. Every segment starts with an
// extended linear address record, as does every 64 KB page it enters.
class HexWriter {
 public:
  explicit HexWriter(bool countOnly) : countOnly_(countOnly) {}

  void segment(uint32_t address, const std::vector<uint8_t>& bytes) {
    upper(address >> 16);
    for (size_t offset = 0; offset < bytes.size();) {
      const uint32_t at = address + static_cast<uint32_t>(offset);
      if (at >> 16 != upper_) upper(at >> 16);
      size_t count = std::min<size_t>(16, bytes.size() - offset);
      count = std::min<size_t>(count, 0x10000 - (at & 0xFFFF));
      record(0, static_cast<uint16_t>(at & 0xFFFF), bytes.data() + offset, count);
      offset += count;
    }
  }

  void end() { record(1, 0, nullptr, 0); }

  size_t size() const { return size_; }
  const std::string& text() const { return text_; }

 private:
  void upper(uint32_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    record(4, 0, bytes, 2);
    upper_ = value;
  }

  void record(uint8_t type, uint16_t address, const uint8_t* data, size_t count) {
    size_ += 12 + 2 * count;  // ':', count, address, type, data, checksum, line feed
    if (countOnly_) return;
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
    char field[16];
    std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(count), address, type);
    text_ += field;
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(field, sizeof field, "%02X", data[i]);
      text_ += field;
      sum += data[i];
    }
    std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text_ += field;
  }

  bool countOnly_;
  uint32_t upper_ = 0;
  size_t size_ = 0;
  std::string text_;
};

void writeMicrocontroller(HexWriter& writer, size_t vectorSize, size_t programSize) {
  writer.segment(0, pseudoRandom(vectorSize, 11));
  const voq_firmware_marker marker{
      VOQ_FIRMWARE_KIND_MICROCONTROLLER, VOQ_FIRMWARE_MAJOR, VOQ_FIRMWARE_MINOR, VOQ_FIRMWARE_PATCH, 0, 0, 0};
  writer.segment(VOQ_FIRMWARE_MICROCONTROLLER_START, sealedProgram(programSize, marker, 1));
  writer.segment(kConfigurationAddress, pseudoRandom(kConfigurationSize, 12));
  writer.end();
}

// The program size (and reset vector size) that make the text exactly as
// long as the real image's.
std::string microcontrollerHex() {
  const size_t estimate = kHexTextSize / 44 * 16;
  for (size_t vectorSize = 4; vectorSize <= 16; vectorSize += 2) {
    for (size_t programSize = estimate - 2048; programSize < estimate + 2048; ++programSize) {
      HexWriter counter(true);
      writeMicrocontroller(counter, vectorSize, programSize);
      if (counter.size() != kHexTextSize) continue;
      HexWriter writer(false);
      writeMicrocontroller(writer, vectorSize, programSize);
      return writer.text();
    }
  }
  std::fputs("voq_firmware_generator: no layout gives the microcontroller image's size\n", stderr);
  std::exit(1);
}

std::vector<uint8_t> dspImage(size_t size, uint16_t model, uint8_t flags, uint64_t seed) {
  const voq_firmware_marker marker{
      VOQ_FIRMWARE_KIND_DSP, VOQ_FIRMWARE_DSP_MAJOR, VOQ_FIRMWARE_DSP_MINOR, 0, model, flags, 0};
  return sealedProgram(size, marker, seed);
}

std::vector<uint8_t> hdmiImage(size_t size, uint8_t kind, uint64_t seed) {
  const voq_firmware_marker marker{
      kind, VOQ_FIRMWARE_HDMI_MAJOR, VOQ_FIRMWARE_HDMI_MINOR, 0, VOQ_FIRMWARE_HDMI_HARDWARE, 0, 0};
  return sealedProgram(size, marker, seed);
}

// One array as a string literal (every byte escaped) and its image record.
void writeArray(std::FILE* out, const char* name, const uint8_t* bytes, size_t size) {
  std::fprintf(out, "extern const unsigned char %sBytes[%zu] =\n", name, size + 1);
  for (size_t i = 0; i < size; i += 32) {
    std::fputc('"', out);
    for (size_t k = i; k < size && k < i + 32; ++k) std::fprintf(out, "\\x%02x", bytes[k]);
    std::fputs("\"\n", out);
  }
  std::fprintf(out, ";\nextern const voq_firmware_image %s = {%sBytes, %zu};\n\n", name, name, size);
}

void writeArray(std::FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
  writeArray(out, name, bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: voq_firmware_generator <output.cpp>\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs(
      "// Generated by voq_firmware_generator when building; do not edit.\n"
      "#include \"firmware_data.h\"\n\nnamespace voq_firmware_data {\n\n",
      out);
  const std::string hex = microcontrollerHex();
  writeArray(out, "microcontrollerHex", reinterpret_cast<const uint8_t*>(hex.data()), hex.size());
  writeArray(out, "dspVoq02A04A", dspImage(kDspVoq02A04ASize, 577, 0, 2));
  writeArray(out, "dspVoq08A", dspImage(kDspVoq08ASize, 2113, 0, 3));
  writeArray(out, "dspVoq16A", dspImage(kDspVoq16ASize, 4161, 0, 4));
  writeArray(out, "dspVoq16AAes", dspImage(kDspVoq16ASize, 4161, VOQ_FIRMWARE_FLAG_AES_OUTPUT, 5));
  writeArray(out, "hdmiHdcp", hdmiImage(kHdmiHdcpSize, VOQ_FIRMWARE_KIND_HDMI_PART2, 6));
  writeArray(out, "hdmiMicrocontroller",
             hdmiImage(kHdmiMicrocontrollerSize, VOQ_FIRMWARE_KIND_HDMI_MICROCONTROLLER, 7));
  std::fputs("}  // namespace voq_firmware_data\n", out);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
