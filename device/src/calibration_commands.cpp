// Device operations of VOQ Calibration: measurement mode, clarity tuning,
// single bass-management values, the session flag and the default angles of
// the outputs. The validators are with the others (record_validate.cpp).

#include <algorithm>

#include "access_internal.h"
#include "speakers_internal.h"
#include "voq_calibration_commands.h"

namespace {

using namespace voq;

constexpr uint16_t kMeasurementMode = address(0, 4);
constexpr uint16_t kClarity = address(2, 19);
constexpr uint16_t kSessionFlag = address(2, 20);
constexpr uint16_t kLimiter = address(4, 2);
constexpr uint16_t kSubsonic = address(4, 6);
constexpr uint16_t kSubOverhead = address(5, 4);
constexpr uint16_t kBassTrim = address(5, 6);

constexpr int kClaritySince = 300;
constexpr unsigned kClarityBands = 4;
// Sub-indices of (2,19): the switch, then four bands of each value.
constexpr uint8_t kClaritySwitch = 0;
constexpr uint8_t kEarlyReflections = 1;
constexpr uint8_t kReverbGain = 5;
constexpr uint8_t kReverbTime = 9;

// One clarity value of a band: the band first, then the firmware.
int writeClarityBand(voq_device* device, const char* feature, uint8_t first, unsigned band, double value) {
  if (band >= kClarityBands) return VOQ_BAD_ARGUMENT;
  if (firmware(device) < kClaritySince) {
    warnOutdated(feature, kPlain);
    return VOQ_OK;
  }
  return writeArgU8(device, kClarity, static_cast<uint8_t>(first + band),
                    static_cast<uint8_t>(roundToInt(value)));
}

// ==== Default angles (degrees, azimuth positive to the left) per channel.
// Row 1 moves the rear centres for the formats whose name row 1 renames
// channels 5/6 and 13/14.
constexpr int kAzimuth[2][VOQ_CHANNELS] = {
    {30, -30, 0, 110, -110, 140, -140, 70, -70, 30, -30, 110, -110, 140, -140, 0},
    {30, -30, 0, 110, -110, 180, 180, 70, -70, 30, -30, 110, -110, 70, -70, 0},
};
constexpr int kElevation[2][VOQ_CHANNELS] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 30, 30, 30, 30, 30, 0},
    {0, 0, 0, 0, 0, 0, 30, 0, 0, 30, 30, 30, 30, 30, 30, 0},
};
constexpr int kTopAzimuth = 0;
constexpr int kTopElevation = 90;

// The table row of a channel. The formats' name rows go up to 2 (a combined
// name), but the tables have rows 0 and 1 only.
int angleRow(const OutputRole& role) {
  int row = 0;
  if (role.channel == VOQ_CH_RLCH || role.channel == VOQ_CH_RRCH) row = role.row13and14;
  if (role.channel == VOQ_CH_RLC || role.channel == VOQ_CH_RRC) row = role.row5and6;
  return std::clamp(row, 0, 1);
}

int outputAngle(const int (&table)[2][VOQ_CHANNELS], int top, const voq_speaker_format* format,
                int model_code, unsigned output) {
  const OutputRole role = outputRole(format, model_code, output);
  switch (role.kind) {
    case OutputRole::Unused:
      return VOQ_NO_ANGLE;
    case OutputRole::Top:
      return top;
    case OutputRole::Channel:
      return table[angleRow(role)][role.channel];
    case OutputRole::Copy:
      return table[0][role.channel];
    case OutputRole::Unnamed:
      break;
  }
  return table[0][VOQ_CH_FL];
}

}  // namespace

extern "C" {

int voq_set_measurement_mode(voq_device* device, int mode, int flag) {
  if (!measurementModeAccepted(mode)) return VOQ_FAILED;
  const uint8_t bytes[2] = {static_cast<uint8_t>(mode), static_cast<uint8_t>(flag & 0xFF)};
  return writeBytes(device, kMeasurementMode, bytes, 2);
}

int voq_set_clarity_tuning_on(voq_device* device, int on) {
  if (firmware(device) < kClaritySince) {
    warnOutdated("clarity tuning on/off", kPlain);
    return VOQ_OK;
  }
  return writeArgU8(device, kClarity, kClaritySwitch, switchByte(on));
}

int voq_set_clarity_er(voq_device* device, unsigned band, float er_ms) {
  return writeClarityBand(device, "clarity er", kEarlyReflections, band, er_ms * 0.2);
}

int voq_set_clarity_rgain(voq_device* device, unsigned band, float r_gain_dB) {
  return writeClarityBand(device, "clarity rgain", kReverbGain, band, r_gain_dB * -10.0);
}

int voq_set_clarity_rtime(voq_device* device, unsigned band, float rt60_ms) {
  return writeClarityBand(device, "clarity rtime", kReverbTime, band, rt60_ms * 0.02);
}

int voq_set_limiter(voq_device* device, int mode) {
  return writeU8(device, kLimiter, static_cast<uint8_t>(mode & 0xFF));
}

int voq_set_bass_hp_freq(voq_device* device, float freq_Hz) {
  return writeU16(device, kSubsonic, static_cast<uint16_t>(roundToInt(freq_Hz)));
}

int voq_set_sub_overhead(voq_device* device, float sub_overhead_dB) {
  return writeU16(device, kSubOverhead, gainCode(subOverheadFor(device, sub_overhead_dB)));
}

int voq_set_bass_gain(voq_device* device, float bass_trim_dB) {
  return writeU16(device, kBassTrim, gainCode(bass_trim_dB));
}

int voq_set_session_flag(voq_device* device, int on) {
  return writeU8(device, kSessionFlag, on == 1 ? 1 : 0);
}

int voq_get_output_azimuth(const voq_speaker_format* format, int model_code, unsigned output) {
  return outputAngle(kAzimuth, kTopAzimuth, format, model_code, output);
}

int voq_get_output_elevation(const voq_speaker_format* format, int model_code, unsigned output) {
  return outputAngle(kElevation, kTopElevation, format, model_code, output);
}

}  // extern "C"
