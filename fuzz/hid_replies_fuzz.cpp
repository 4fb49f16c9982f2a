// The device library on replies that come from the input, through the HID
// backend table: the box is opened and identified, then every record and
// name is read (or, in the bootloader, its version and memory). A reader
// that succeeds hands back names of well-formed UTF-8 with their
// terminators and counts within its arrays; one that fails leaves the
// caller's record as it was.
//
// The input: a first byte whose bit 0 lets the application's product ID
// open and bit 1 the bootloader's, then one entry per read the library
// makes: a byte L and the reply's bytes. L 0xFF is a failed read, 0xFE a
// time-out; else L & 0x3F bytes follow: the reply from its first byte when
// bit 7 is set, otherwise its bytes after the echo of the request's command
// bytes (2 in the application, 6 in the bootloader). With bit 6 the reply is
// a whole report of 64 bytes, zero after those given, as a box sends it;
// without, it ends after them. An input that has ended times out.
//
// A box that opens and hands over every record (in the bootloader: its
// version and memory) is "application" or "bootloader", by the personality
// it opened in; single values and names may fail, as they do on models and
// firmware without them.

#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "sim/clock.h"
#include "voq.h"

namespace {

struct Replies {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool applicationOpens = false;
  bool bootloaderOpens = false;
  bool bootloader = false;                 // the personality opened last
  uint8_t request[VOQ_HID_REPORT_SIZE]{};  // the last report written
};

Replies replies;
uint8_t deviceTag;  // what the backend hands out as its open device
bool everyRecordRead = true;

// Whether a record's read succeeded; a failure counts against the input.
bool recordRead(int result) {
  everyRecordRead = everyRecordRead && result == VOQ_OK;
  return result == VOQ_OK;
}

int noOp() { return 0; }
int notListed(unsigned short, unsigned short) { return 0; }

voq_hid_device* openDevice(unsigned short, unsigned short productId, const wchar_t*) {
  const bool application = productId == VOQ_USB_APPLICATION_PRODUCT_ID;
  if (application ? !replies.applicationOpens : !replies.bootloaderOpens) return nullptr;
  replies.bootloader = !application;
  return reinterpret_cast<voq_hid_device*>(&deviceTag);
}

int write(voq_hid_device*, const unsigned char* data, size_t length) {
  std::memcpy(replies.request, data, std::min(length, sizeof replies.request));
  return static_cast<int>(length);
}

int readTimeout(voq_hid_device*, unsigned char* data, size_t length, int) {
  if (replies.at >= replies.size) return 0;
  const uint8_t entry = replies.data[replies.at++];
  if (entry == 0xFF) return -1;
  if (entry == 0xFE) return 0;
  const size_t count = std::min<size_t>(entry & 0x3F, replies.size - replies.at);
  size_t filled = 0;
  if (!(entry & 0x80)) {
    filled = std::min<size_t>(replies.bootloader ? 6 : 2, length);
    std::memcpy(data, replies.request + 1, filled);
  }
  const size_t copied = std::min(count, length - filled);
  std::memcpy(data + filled, replies.data + replies.at, copied);
  replies.at += count;
  filled += copied;
  if (!(entry & 0x40)) return static_cast<int>(filled);
  const size_t whole = std::min<size_t>(VOQ_HID_REPLY_SIZE, length);
  std::memset(data + filled, 0, whole - filled);
  return static_cast<int>(whole);
}

void closeDevice(voq_hid_device*) {}

template <size_t Size>
void checkName(const char (&name)[Size]) {
  fuzz::checkNameField(name, "a name from the box is UTF-8");
}

// The box's format as it sent it is raw (voq_speakers.h); normalised for
// the model it is a known format, and normalising again changes nothing.
void checkNormalisedFormat(const voq_speaker_format& format, int model) {
  voq_speaker_format normalised = format;
  voq_speaker_format_validate(&normalised, &format, model);
  fuzz::check(normalised.speaker_fmt >= 0 && normalised.speaker_fmt < VOQ_SPEAKER_FORMATS,
              "a normalised format is known");
  voq_speaker_format again = normalised;
  fuzz::check(voq_speaker_format_validate(&again, &normalised, model) == 0,
              "normalising twice changes nothing");
}

// Reads a record; a failed read leaves it as it was.
template <typename Record, typename Read, typename Check>
void readRecord(Read read, Check check) {
  Record record;
  std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
  const Record before = record;
  if (recordRead(read(&record)))
    check(record);
  else
    fuzz::check(std::memcmp(&record, &before, sizeof record) == 0, "a failed read leaves the record alone");
}

void readApplication(voq_device* device) {
  int value = 0, flag = 0;
  voq_get_power_state(device, &value);
  voq_network_info network;
  voq_get_network_info(device, &network);
  if (voq_get_measurement_mode(device, &value, &flag) == VOQ_OK)
    fuzz::check(value >= 0 && value < 18, "the measurement mode is one of 18");
  voq_get_line_level(device, &value);
  for (unsigned channel : {0u, 1u, 2u, 3u, 4u, 15u}) {
    uint32_t mask = 0;
    voq_get_channel_map(device, channel, &mask);
  }
  readRecord<voq_control>(
      [&](voq_control* r) { return voq_get_control(device, r); },
      [](const voq_control& r) { fuzz::check(r.input < VOQ_MAX_INPUTS, "the input fits"); });
  readRecord<voq_adhoc>([&](voq_adhoc* r) { return voq_get_adhoc(device, r); }, [](const voq_adhoc&) {});
  const int model = device->version.model_code;
  readRecord<voq_speaker_format>([&](voq_speaker_format* r) { return voq_get_speaker_format(device, r); },
                                 [model](const voq_speaker_format& r) { checkNormalisedFormat(r, model); });
  readRecord<voq_setup>([&](voq_setup* r) { return voq_get_setup(device, r); },
                        [model](const voq_setup& r) {
                          for (const auto& name : r.room_name) checkName(name);
                          checkNormalisedFormat(r.speaker_format, model);
                        });
  for (unsigned room = 0; room < 16; ++room) {
    char name[VOQ_ROOM_NAME_SIZE];
    std::memset(name, 0xA5, sizeof name);
    if (voq_get_room_name(device, name, room) == VOQ_OK) checkName(name);
  }
  for (unsigned preset = 0; preset < VOQ_MAX_PRESETS; ++preset) {
    char name[VOQ_NAME_SIZE];
    std::memset(name, 0xA5, sizeof name);
    if (voq_get_preset_name(device, name, preset) == VOQ_OK) checkName(name);
  }
  readRecord<voq_presets>([&](voq_presets* r) { return voq_get_presets(device, r); },
                          [](const voq_presets& r) {
                            fuzz::check(r.num_presets <= VOQ_MAX_PRESETS, "the preset count fits");
                            for (const voq_preset& preset : r.presets) checkName(preset.name);
                          });
  readRecord<voq_inputs>([&](voq_inputs* r) { return voq_get_inputs(device, r); },
                         [](const voq_inputs& r) {
                           fuzz::check(r.num_inputs <= VOQ_MAX_INPUTS, "the input count fits");
                           checkName(r.dlna_name);
                           for (const voq_input& input : r.inputs) checkName(input.name);
                         });
  readRecord<voq_calibration>([&](voq_calibration* r) { return voq_get_calibration(device, r); },
                              [](const voq_calibration& r) {
                                fuzz::check(r.num_channels <= VOQ_MAX_OUTPUTS, "the channel count fits");
                                fuzz::check(r.num_eq <= VOQ_MAX_EQ_CELLS, "the cell count fits");
                              });
}

void readBootloader(voq_device* device) {
  uint8_t major = 0, minor = 0;
  recordRead(voq_boot_get_version(device->hid, &major, &minor));
  uint8_t pic[VOQ_BOOT_PIC_CHUNK];
  recordRead(voq_boot_read_pic(device->hid, 0x6000, pic, VOQ_BOOT_PIC_CHUNK));
  uint8_t dsp[VOQ_BOOT_DSP_CHUNK];
  recordRead(voq_boot_read_dsp(device->hid, dsp, VOQ_BOOT_DSP_CHUNK));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sim::useVirtualClock();
  static const voq_hid_backend backend{noOp, noOp, notListed, openDevice, write, readTimeout, closeDevice};
  voq_hid_set_backend(&backend);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return fuzz::refused();
  replies = Replies{};
  everyRecordRead = true;
  replies.applicationOpens = data[0] & 1;
  replies.bootloaderOpens = data[0] & 2;
  replies.data = data + 1;
  replies.size = size - 1;
  voq_device device;
  if (voq_open(&device) != VOQ_OK) return fuzz::refused();
  fuzz::check(device.hid != nullptr, "an open box has its transport");
  const bool application = device.hid->mode == VOQ_HID_MODE_APPLICATION;
  if (application)
    readApplication(&device);
  else
    readBootloader(&device);
  voq_close(&device);
  if (!everyRecordRead) return fuzz::refused();
  return fuzz::taken(application ? "application" : "bootloader");
}
