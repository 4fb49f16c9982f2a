// The input list: the global input settings and one entry per input, each
// field with the input index as its argument.

#include <cstdio>

#include "access_internal.h"
#include "voq_preset_access.h"

namespace {

using namespace voq;

// The fields share the first number, 3, and differ in the second. Count, phono type, USB audio
// class and network name are accessed without an input index, and the analog filter only with
// index 0.
constexpr uint16_t kName = address(3, 0);
constexpr uint16_t kDelay = address(3, 1);
constexpr uint16_t kGain = address(3, 2);
constexpr uint16_t kHide = address(3, 3);
constexpr uint16_t kHdmiShow = address(3, 4);
constexpr uint16_t kPhysical = address(3, 5);
constexpr uint16_t kPreset = address(3, 6);
constexpr uint16_t kInputCount = address(3, 7);
constexpr uint16_t kPhonoType = address(3, 8);
constexpr uint16_t kUsbAudioClass = address(3, 9);
constexpr uint16_t kNetworkName = address(3, 10);
constexpr uint16_t kAnalogFilter = address(3, 11);

// Bytes a name occupies on the wire. Per-input replies carry the input index in front, hence the
// buffers of 1 + kNameBytes.
constexpr int kNameBytes = 15;
constexpr int kPhonoTimeoutMs = 100;
constexpr int kHdmiShows = 5;
constexpr int kFilterTypes = 3;
// Firmware below this number gets input gains capped at kOldInputGainLimit_dB.
constexpr int kHighInputGainsSince = 207;
constexpr float kOldInputGainLimit_dB = 10.0f;

// Sends exactly kNameBytes bytes whatever the name's length. A null argument selects the global
// form, otherwise the input index goes ahead of the name.
int writeName(voq_device* device, uint16_t address, const uint8_t* argument, const char* name) {
  uint8_t bytes[kNameBytes];
  nameBytes(bytes, kNameBytes, name, kNameBytes);
  return argument ? writeArgBytes(device, address, *argument, bytes, kNameBytes)
                  : writeBytes(device, address, bytes, kNameBytes);
}

// Reads the version again for the current hardware revision. A failed read
// keeps what the record held, so no later operation works from a zeroed
// version.
void refreshVersion(voq_device* device) {
  voq_version fresh{};
  if (!device || voq_read_version(device, &fresh) != VOQ_OK) return;
  // The fresh record replaces the old one as a whole, so the output count is carried over from it
  // first.
  fresh.output_count = device->version.output_count;
  device->version = fresh;
}

// Prototype and MK2 boxes know only phono types 0 and 1.
int writePhonoType(voq_device* device, int phono_type) {
  const bool oldHardware = device && device->version.hardware_revision <= 1;
  const uint8_t type =
      oldHardware && static_cast<unsigned>(phono_type) >= 2 ? 0 : static_cast<uint8_t>(phono_type);
  return writeU8Slowly(device, kPhonoType, type, kPhonoTimeoutMs);
}

// Judges only the low byte, which is also all the callers send: 0x102 counts as 2 and passes, -1
// counts as 255 and fails.
bool filterTypeValid(int filter_type) {
  if ((filter_type & 0xFF) < kFilterTypes) return true;
  std::fprintf(stderr, "Error: invalid input filter type (%d).\n", filter_type & 0xFF);
  return false;
}

bool networkNameValid(const char* name) {
  if (nameAcceptable(name, kNameBytes)) return true;
  // The precision stops the output after 15 characters, so a name without a terminator is not read
  // further.
  std::fprintf(stderr, "Warning:    invalid DLNA name: '%.*s'.\n", kNameBytes, name);
  return false;
}

}  // namespace

extern "C" {

int voq_get_inputs(voq_device* device, voq_inputs* inputs) {
  if (!inputs) return VOQ_BAD_ARGUMENT;
  // Everything is collected in a local copy that reaches the caller only at the end, so a failure
  // midway leaves the caller's struct unchanged.
  voq_inputs read{};
  uint8_t data[1 + kNameBytes] = {};
  // The count drives the loop over read.inputs below, so a larger one from the box must be refused
  // here.
  if (!readAtLeast(device, kInputCount, data, 1) || data[0] > VOQ_MAX_INPUTS) return VOQ_FAILED;
  read.num_inputs = data[0];
  if (!readAtLeast(device, kPhonoType, data, 1)) return VOQ_FAILED;
  read.phono_type = data[0];
  if (!readArgAtLeast(device, kAnalogFilter, 0, data, 2)) return VOQ_FAILED;
  // The first byte repeats the input index asked for, which was 0; the filter type follows in the
  // second.
  if (data[0] != 0) return VOQ_BAD_ARGUMENT;
  read.analog_filter = data[1] < 2 ? data[1] : 0;
  if (!readAtLeast(device, kUsbAudioClass, data, 1)) return VOQ_FAILED;
  read.usb_audio_class = switchByte(data[0]);
  const int count = readData(device, kNetworkName, data, kNameBytes);
  if (count < 1) return VOQ_FAILED;
  // This reply has no index in front, so the name starts at the first byte, unlike in
  // voq_get_input.
  takeName(read.dlna_name, sizeof read.dlna_name, data, count);
  for (unsigned i = 0; i < read.num_inputs; ++i) {
    const int result = voq_get_input(device, &read.inputs[i], i);
    if (result != VOQ_OK) return result;
  }
  *inputs = read;
  return VOQ_OK;
}

// Reads one input field by field and hands it over only when every read succeeded and the HDMI,
// physical input and preset values are in range.
int voq_get_input(voq_device* device, voq_input* input, unsigned index) {
  if (!input) return VOQ_BAD_ARGUMENT;
  if (index >= VOQ_MAX_INPUTS) return VOQ_BAD_ARGUMENT;
  const uint8_t arg = static_cast<uint8_t>(index);
  voq_input read{};
  uint8_t data[1 + kNameBytes] = {};
  const int count = readArgData(device, kName, arg, data, sizeof data);
  // One byte would be the index alone, without any character of a name.
  if (count < 2) return VOQ_FAILED;
  takeName(read.name, sizeof read.name, data + 1, count - 1);
  uint8_t value;
  if (!readArgByte(device, kDelay, arg, &value)) return VOQ_FAILED;
  read.delay_ms = value;
  // Three bytes are required: the index and the two bytes of the gain code.
  if (!readArgAtLeast(device, kGain, arg, data, 3)) return VOQ_FAILED;
  read.gain_dB = gainFromCode(data + 1);
  if (!readArgByte(device, kHide, arg, &value)) return VOQ_FAILED;
  read.hide = switchByte(value);
  if (!readArgByte(device, kHdmiShow, arg, &value)) return VOQ_FAILED;
  if (value >= kHdmiShows) {
    std::fprintf(stderr, "Error: invalid default hdmi (%u -> %d).\n", index, value);
    return VOQ_FAILED;
  }
  read.hdmi_show = value;
  if (!readArgByte(device, kPhysical, arg, &value)) return VOQ_FAILED;
  if (value >= VOQ_PHYSICAL_INPUTS) {
    std::fprintf(stderr, "Error: invalid input map (%u -> %d).\n", index, value);
    return VOQ_FAILED;
  }
  read.physical = value;
  if (!readArgByte(device, kPreset, arg, &value)) return VOQ_FAILED;
  if (value >= VOQ_MAX_PRESETS) {
    std::fprintf(stderr, "Error: invalid preset index (%u -> %d).\n", index, value);
    return VOQ_FAILED;
  }
  read.preset = value;
  *input = read;
  return VOQ_OK;
}

// Writes the global settings, then each input. The first failure stops the sequence, and what was
// written before it stays in the box. num_inputs only limits the loop; it is not sent.
int voq_set_inputs(voq_device* device, const voq_inputs* inputs) {
  if (!inputs) return VOQ_BAD_ARGUMENT;
  if (inputs->num_inputs > VOQ_MAX_INPUTS) return VOQ_FAILED;
  // writePhonoType decides by the hardware revision, so the record has to be current before it
  // runs.
  refreshVersion(device);
  int result = writePhonoType(device, inputs->phono_type);
  if (result != VOQ_OK) return result;
  // By now the phono type has been written, so a bad filter type does not undo it.
  if (!filterTypeValid(inputs->analog_filter)) return VOQ_BAD_ARGUMENT;
  result = writeArgU8(device, kAnalogFilter, 0, static_cast<uint8_t>(inputs->analog_filter));
  if (result == VOQ_OK) result = writeU8(device, kUsbAudioClass, switchByte(inputs->usb_audio_class));
  if (result != VOQ_OK) return result;
  if (!networkNameValid(inputs->dlna_name)) return VOQ_FAILED;
  result = writeName(device, kNetworkName, nullptr, inputs->dlna_name);
  // Also skipped as a whole when writing the network name failed, since result still holds that
  // error.
  for (unsigned i = 0; result == VOQ_OK && i < inputs->num_inputs; ++i)
    result = voq_set_input(device, &inputs->inputs[i], i);
  return result;
}

// Checks and writes alternate: a value is checked just before its own write, so a bad preset is
// reported after name, delay, gain and the others have reached the box.
int voq_set_input(voq_device* device, const voq_input* input, unsigned index) {
  if (!input) return VOQ_BAD_ARGUMENT;
  if (index >= VOQ_MAX_INPUTS) return VOQ_BAD_ARGUMENT;
  const uint8_t arg = static_cast<uint8_t>(index);
  if (!nameAcceptable(input->name, kNameBytes)) {
    std::fprintf(stderr, "Warning:    invalid input name: '%.*s'.\n", kNameBytes, input->name);
    return VOQ_FAILED;
  }
  int result = writeName(device, kName, &arg, input->name);
  if (result != VOQ_OK) return result;
  if (input->delay_ms < 0.0f) {
    std::fprintf(stderr, "Error: negative delay (%.1f ms) on virtual input (%u).\n", input->delay_ms, index);
    return VOQ_BAD_ARGUMENT;
  }
  result = writeArgU8(device, kDelay, arg, static_cast<uint8_t>(roundToInt(input->delay_ms)));
  float gain = input->gain_dB;
  // With firmware 206 a gain of 12.5 dB is sent as 10 dB, with 207 as 12.5 dB. The caller's struct
  // keeps its value, and lower gains pass unchanged.
  if (firmware(device) < kHighInputGainsSince && gain > kOldInputGainLimit_dB) gain = kOldInputGainLimit_dB;
  if (result == VOQ_OK) result = writeArgU16(device, kGain, arg, gainCode(gain));
  if (result == VOQ_OK) result = writeArgU8(device, kHide, arg, switchByte(input->hide));
  if (result == VOQ_OK) result = writeArgU8(device, kHdmiShow, arg, static_cast<uint8_t>(input->hdmi_show));
  if (result != VOQ_OK) return result;
  // As an unsigned number -1 becomes 4294967295, so one comparison rejects negative and too large
  // values. The preset check below works the same way.
  if (static_cast<uint32_t>(input->physical) >= VOQ_PHYSICAL_INPUTS) {
    std::fprintf(stderr, "Error: invalid input map (%u -> %d).\n", index, input->physical);
    return VOQ_FAILED;
  }
  result = writeArgU8(device, kPhysical, arg, static_cast<uint8_t>(input->physical));
  if (result != VOQ_OK) return result;
  if (static_cast<uint32_t>(input->preset) >= VOQ_MAX_PRESETS) {
    std::fprintf(stderr, "Error: invalid preset index (%u -> %d).\n", index, input->preset);
    return VOQ_BAD_ARGUMENT;
  }
  return writeArgU8(device, kPreset, arg, static_cast<uint8_t>(input->preset));
}

// Refreshes the version first, as voq_set_inputs does, because the hardware revision limits the
// types that may be sent.
int voq_set_phono_type(voq_device* device, int phono_type) {
  refreshVersion(device);
  return writePhonoType(device, phono_type);
}

// Only input 0 has a filter setting; other indexes are refused before anything is sent.
int voq_set_analog_filter(voq_device* device, int filter_type, unsigned input) {
  if (input != 0) {
    std::fprintf(stderr, "Error: invalid input index for filter type (%u).\n", input);
    return VOQ_BAD_ARGUMENT;
  }
  if (!filterTypeValid(filter_type)) return VOQ_BAD_ARGUMENT;
  return writeArgU8(device, kAnalogFilter, 0, static_cast<uint8_t>(filter_type));
}

int voq_set_usb_audio_class(voq_device* device, int usb_audio_class) {
  return writeU8(device, kUsbAudioClass, switchByte(usb_audio_class));
}

int voq_set_dlna_name(voq_device* device, const char* name) {
  // Tested here because networkNameValid passes the name straight on to the name check and the
  // warning.
  if (!name) return VOQ_BAD_ARGUMENT;
  if (!networkNameValid(name)) return VOQ_FAILED;
  return writeName(device, kNetworkName, nullptr, name);
}

}  // extern "C"
