// The device-wide setup: display, switches, standby light, remote control,
// measurement mode, loudspeaker format, line level, clarity tuning, rooms.

#include <cstdio>
#include <cstring>

#include "access_internal.h"
#include "voq_setup_access.h"

namespace {

using namespace voq;

// Reads the device-wide setup from the box into one structure and sends it back, parameter by
// parameter. Each parameter has a two-part address, and those with values per band or room also
// take a sub-index. The firmware version decides what is exchanged: on older boxes some fields are
// skipped with a warning and, when reading, stay zero or get fixed values. Reading hands over its
// result only after the required reads have succeeded. Writing stops at the first error it checks
// and does not take back what was already sent.
constexpr uint16_t kBrightness = address(0, 0);
constexpr uint16_t kDisplaySleep = address(0, 1);
constexpr uint16_t kDisplayOsd = address(0, 2);
constexpr uint16_t kRemote = address(0, 3);
constexpr uint16_t kMeasurementMode = address(0, 4);
constexpr uint16_t kStandbyLight = address(0, 10);
constexpr uint16_t kLockSettings = address(0, 16);
constexpr uint16_t kVolumeOff = address(0, 21);
constexpr uint16_t kSaveOff = address(0, 22);
constexpr uint16_t kOutputDigital = address(0, 23);
constexpr uint16_t kRoomMute = address(1, 6);
constexpr uint16_t kRoomGain = address(1, 7);
constexpr uint16_t kRoomName = address(1, 8);
constexpr uint16_t kClarityTuning = address(2, 19);
constexpr uint16_t kLineLevel = address(4, 3);

constexpr int kDigitalSwitchesSince = 302;  // output digital, volume off, save off
// Firmware versions are compared as whole numbers, so 300 is version 3.00.
constexpr int kClarityAndRoomsSince = 300;
constexpr int kSaveOffTimeoutMs = 5000;
// Limits the functions for a single room name to rooms 0 to 15; the whole setup loops over
// VOQ_ROOMS instead.
constexpr int kRoomIndices = 16;
constexpr int kRoomNameBytes = 15;

// Sub-indices of the clarity parameter: 0 the switch, then per band 1..4
// the early reflections, 5..8 the reverb gain, 9..12 the reverb time.
constexpr uint8_t kEarlyReflections = 1;
constexpr uint8_t kReverbGain = 5;
constexpr uint8_t kReverbTime = 9;

// Clarity values of firmware below 3.00, per band.
constexpr float kOldEarlyReflections_ms = 20.0f;
constexpr float kOldReverbGain_dB = -3.0f;
constexpr float kOldReverbTime_ms = 600.0f;

// On failure the field keeps its value, so a caller may ignore the result for an optional
// parameter, as voq_get_setup does with the on-screen display.
bool readSwitch(voq_device* device, uint16_t address, int32_t* field) {
  uint8_t value;
  if (!readAtLeast(device, address, &value, 1)) return false;
  *field = switchByte(value);
  return true;
}

// Covers one band; callers repeat it for each band they skip.
void warnClarityBand() {
  warnOutdated("clarity er", kPlain);
  warnOutdated("clarity rgain", kPlain);
  warnOutdated("clarity rtime", kPlain);
}

void warnRoom() {
  warnOutdated("room mute on/off", kPlain);
  warnOutdated("room gain", kPlain);
}

// Reads the clarity tuning; a value that cannot be read stays as it is.
void readClarity(voq_device* device, voq_setup& setup) {
  uint8_t value;
  if (readArgByte(device, kClarityTuning, 0, &value)) setup.clarity_tuning = switchByte(value);
  for (uint8_t i = 0; i < VOQ_CLARITY_BANDS; ++i) {
    // One byte carries each value in fixed steps: 4 is 20 ms here and 12 is a reverb time of 600
    // ms. writeClarity uses the inverse factors, so both must change together.
    if (readArgByte(device, kClarityTuning, kEarlyReflections + i, &value))
      setup.clarity_er_ms[i] = value * 5.0f;
    // The code has no sign of its own, and the factor supplies it: 30 becomes -3.0 dB.
    if (readArgByte(device, kClarityTuning, kReverbGain + i, &value))
      setup.clarity_r_gain_dB[i] = static_cast<float>(value * -0.1);
    if (readArgByte(device, kClarityTuning, kReverbTime + i, &value))
      setup.clarity_rt60_ms[i] = value * 50.0f;
  }
}

bool readRooms(voq_device* device, voq_setup& setup) {
  for (uint8_t room = 0; room < VOQ_ROOMS; ++room) {
    if (firmware(device) >= kClarityAndRoomsSince) {
      uint8_t mute;
      // Unlike the clarity values, a room value that cannot be read ends the whole read.
      if (!readArgByte(device, kRoomMute, room, &mute)) return false;
      setup.room_mute[room] = switchByte(mute);
      uint8_t data[3];
      if (!readArgAtLeast(device, kRoomGain, room, data, 3)) return false;
      // The gain code starts at the second byte of the answer, hence three bytes for a two-byte
      // value.
      setup.room_gain_dB[room] = gainFromCode(data + 1);
    } else {
      // Mute and gain then keep the zeros that voq_get_setup started with.
      warnRoom();
    }
    // Called for old firmware too, where it supplies a made-up name.
    if (voq_get_room_name(device, setup.room_name[room], room) != VOQ_OK) return false;
  }
  return true;
}

int writeClarity(voq_device* device, const voq_setup& setup) {
  // Old firmware counts as success, so the rest of the setup is still sent.
  if (firmware(device) < kClarityAndRoomsSince) {
    warnOutdated("clarity tuning on/off", kPlain);
    for (int band = 0; band < VOQ_CLARITY_BANDS; ++band) warnClarityBand();
    return VOQ_OK;
  }
  // The box may not answer the switch alone; the bands tell.
  writeArgU8(device, kClarityTuning, 0, switchByte(setup.clarity_tuning));
  for (uint8_t i = 0; i < VOQ_CLARITY_BANDS; ++i) {
    // Values between two steps go to the nearest one: 22 ms gives 4.4 and is sent as 4.
    int result = writeArgU8(device, kClarityTuning, kEarlyReflections + i,
                            static_cast<uint8_t>(roundToInt(setup.clarity_er_ms[i] * 0.2)));
    if (result == 0)
      result = writeArgU8(device, kClarityTuning, kReverbGain + i,
                          static_cast<uint8_t>(roundToInt(setup.clarity_r_gain_dB[i] * -10.0)));
    if (result == 0)
      result = writeArgU8(device, kClarityTuning, kReverbTime + i,
                          static_cast<uint8_t>(roundToInt(setup.clarity_rt60_ms[i] * 0.02)));
    if (result != 0) return result;
  }
  return VOQ_OK;
}

// Sends mute, gain and name room by room and stops at the first error, so earlier rooms may
// already have their new values.
int writeRooms(voq_device* device, const voq_setup& setup) {
  for (uint8_t room = 0; room < VOQ_ROOMS; ++room) {
    int result = VOQ_OK;
    if (firmware(device) >= kClarityAndRoomsSince) {
      result = writeArgU8(device, kRoomMute, room, switchByte(setup.room_mute[room]));
      if (result == 0) result = writeArgU16(device, kRoomGain, room, gainCode(setup.room_gain_dB[room]));
    } else {
      warnRoom();
    }
    if (result == 0) result = voq_set_room_name(device, setup.room_name[room], room);
    if (result != 0) return result;
  }
  return VOQ_OK;
}

}  // namespace

namespace voq {

bool measurementModeAccepted(int mode) {
  // The cast turns a negative mode into a very large number, so one comparison covers both ends of
  // the range.
  if (static_cast<uint32_t>(mode) < kMeasurementModes) return true;
  std::fprintf(stderr, "Error: invalid measurement mode (%d).\n", mode);
  return false;
}

}  // namespace voq

extern "C" {

int voq_get_setup(voq_device* device, voq_setup* setup) {
  if (!setup) return VOQ_BAD_ARGUMENT;
  // Collected apart from the caller's structure, which stays untouched if a later read fails. The
  // zeros also stand in for values that are not read, such as the on-screen display on a box that
  // does not answer.
  voq_setup read{};
  uint8_t data[2];
  if (!readAtLeast(device, kBrightness, data, 1)) return VOQ_FAILED;
  // The box counts in hundredths: 75 becomes 0.75.
  read.display_brightness = data[0] * 0.01f;
  if (!readSwitch(device, kDisplaySleep, &read.display_sleep)) return VOQ_FAILED;
  readSwitch(device, kDisplayOsd, &read.display_osd);  // optional on some boxes
  if (!readSwitch(device, kLockSettings, &read.lock_settings)) return VOQ_FAILED;

  if (firmware(device) >= kDigitalSwitchesSince) {
    if (!readSwitch(device, kOutputDigital, &read.output_digital) ||
        !readSwitch(device, kVolumeOff, &read.volume_off) || !readSwitch(device, kSaveOff, &read.save_off))
      return VOQ_FAILED;
  } else {
    // The three fields stay 0, which means off.
    warnOutdated("output digital", kSetToDefault);
    warnOutdated("volume off", kSetToDefault);
    warnOutdated("save off", kSetToDefault);
  }

  if (!readAtLeast(device, kStandbyLight, data, 2)) return VOQ_FAILED;
  // The code is signed, in steps of 0.005: 100 becomes 0.5. Writing multiplies by 200.
  read.standby_led = static_cast<float>(s16At(data) * 0.005);
  if (!readAtLeast(device, kRemote, data, 2)) return VOQ_FAILED;
  // Pairing and remote number share one parameter, so they are read together and must be sent
  // together.
  read.remote_pairing = switchByte(data[0]);
  read.remote_id = data[1];

  int result = voq_get_measurement_mode(device, &read.measurement_mode, &read.measurement_flag);
  if (result == VOQ_OK) result = voq_get_speaker_format(device, &read.speaker_format);
  if (result == VOQ_OK) result = voq_get_line_level(device, &read.line_level);
  if (result != VOQ_OK) return result;

  if (firmware(device) >= kClarityAndRoomsSince) {
    readClarity(device, read);
  } else {
    // The switch itself stays 0 here, while the bands get the fixed values below.
    warnOutdated("clarity tuning on/off", kPlain);
    for (int band = 0; band < VOQ_CLARITY_BANDS; ++band) {
      read.clarity_er_ms[band] = kOldEarlyReflections_ms;
      read.clarity_r_gain_dB[band] = kOldReverbGain_dB;
      read.clarity_rt60_ms[band] = kOldReverbTime_ms;
      warnClarityBand();
    }
  }
  if (!readRooms(device, read)) return VOQ_FAILED;
  *setup = read;
  return VOQ_OK;
}

int voq_set_setup(voq_device* device, const voq_setup* setup) {
  if (!setup) return VOQ_BAD_ARGUMENT;
  // The negated form also rejects NaN, which fails both comparisons. Nothing has been sent yet at
  // this point.
  if (!(setup->display_brightness >= 0.0f && setup->display_brightness <= 1.0f)) {
    std::fprintf(stderr, "Error: invalid screen brightness (%.1f).\n", setup->display_brightness);
    return VOQ_BAD_ARGUMENT;
  }
  // Rounding matters because 0.29 as a float is slightly less than 0.29; cutting off would send 28
  // instead of 29.
  int result =
      writeU8(device, kBrightness, static_cast<uint8_t>(roundToInt(setup->display_brightness * 100.0)));
  if (result == 0) result = writeU8(device, kDisplaySleep, switchByte(setup->display_sleep));
  if (result == 0) writeU8(device, kDisplayOsd, switchByte(setup->display_osd));  // optional on some boxes
  if (result == 0) result = writeU8(device, kLockSettings, switchByte(setup->lock_settings));
  if (result != 0) return result;

  if (firmware(device) >= kDigitalSwitchesSince) {
    // save_off belongs to the same firmware step but is left for the end of this function.
    result = writeU8(device, kOutputDigital, switchByte(setup->output_digital));
    if (result == 0) result = writeU8(device, kVolumeOff, switchByte(setup->volume_off));
    if (result != 0) return result;
  } else {
    warnOutdated("output digital", kNotSent);
    warnOutdated("volume off", kNotSent);
  }

  // A negative value survives the cast: -0.5 gives -100, sent as 65436 and read back as -100
  // through the signed conversion.
  result = writeU16(device, kStandbyLight, static_cast<uint16_t>(roundToInt(setup->standby_led * 200.0)));
  const uint8_t remote[2] = {switchByte(setup->remote_pairing), setup->remote_id};
  if (result == 0) result = writeBytes(device, kRemote, remote, 2);
  if (result != 0) return result;

  // The mode must be checked before it is cut to one byte, or 256 would go out as 0.
  if (!measurementModeAccepted(setup->measurement_mode)) return VOQ_FAILED;
  const uint8_t mode[2] = {static_cast<uint8_t>(setup->measurement_mode),
                           static_cast<uint8_t>(setup->measurement_flag & 0xFF)};
  result = writeBytes(device, kMeasurementMode, mode, 2);
  if (result == 0) result = voq_set_speaker_format(device, &setup->speaker_format);
  // Only the value 1 is sent as 1; anything else goes out as 0.
  if (result == 0) result = writeU8(device, kLineLevel, setup->line_level == 1 ? 1 : 0);
  if (result == 0) result = writeClarity(device, *setup);
  if (result == 0) result = writeRooms(device, *setup);
  if (result != 0) return result;
  return voq_set_save_off(device, setup->save_off);
}

int voq_get_line_level(voq_device* device, int* line_level) {
  uint8_t value;
  if (!line_level) return VOQ_BAD_ARGUMENT;
  if (!readAtLeast(device, kLineLevel, &value, 1)) return VOQ_FAILED;
  *line_level = switchByte(value);
  return VOQ_OK;
}

int voq_get_room_name(voq_device* device, char* name, unsigned room) {
  if (!name) return VOQ_BAD_ARGUMENT;
  if (room >= kRoomIndices) return VOQ_BAD_ARGUMENT;
  if (firmware(device) < kClarityAndRoomsSince) {
    std::memset(name, 0, VOQ_ROOM_NAME_SIZE);
    // The made-up name counts from 1, so room 0 becomes "ROOM 1".
    std::snprintf(name, 14, "%s %u", "ROOM", room + 1);
    warnOutdated("room name", kPlain);
    return VOQ_OK;
  }
  // One byte more than the name field, because the answer has a byte ahead of the name. The count
  // includes it, so fewer than 2 means that no name arrived.
  uint8_t data[1 + VOQ_ROOM_NAME_SIZE] = {};
  const int count = readArgData(device, kRoomName, static_cast<uint8_t>(room), data, sizeof data);
  if (count < 2) return VOQ_FAILED;
  takeName(name, VOQ_ROOM_NAME_SIZE, data + 1, count - 1);
  return VOQ_OK;
}

int voq_set_room_name(voq_device* device, const char* name, unsigned room) {
  if (!name) return VOQ_BAD_ARGUMENT;
  if (room >= kRoomIndices) return VOQ_BAD_ARGUMENT;
  // The name is checked before the firmware, so a bad name fails on old boxes as well.
  if (!nameAcceptable(name, kRoomNameBytes)) {
    std::fprintf(stderr, "Warning:    invalid room name: '%.*s'.\n", kRoomNameBytes, name);
    return VOQ_FAILED;
  }
  if (firmware(device) < kClarityAndRoomsSince) {
    warnOutdated("room name", kPlain);
    return VOQ_OK;
  }
  uint8_t bytes[kRoomNameBytes];
  nameBytes(bytes, kRoomNameBytes, name, kRoomNameBytes);
  // The full 15 bytes are sent, however short the name is.
  return writeArgBytes(device, kRoomName, static_cast<uint8_t>(room), bytes, kRoomNameBytes);
}

// Uses the slow write with its own timeout of 5000 ms. The result of that write is not passed on,
// so VOQ_OK does not tell whether the box took the value.
int voq_set_save_off(voq_device* device, int save_off) {
  if (firmware(device) >= kDigitalSwitchesSince)
    writeU8Slowly(device, kSaveOff, switchByte(save_off), kSaveOffTimeoutMs);
  else
    warnOutdated("save off", kNotSent);
  return VOQ_OK;
}

}  // extern "C"
