/*
 * Decodes the messages of a head tracker. readSysEx first tries the three values reports, told
 * apart by length and sub-type, and then the settings report, a list of parameter and value pairs.
 * Decoded values go straight to the listener, while settings are kept in the caller's Settings
 * object, and some of them notify the listener as well. Listener calls happen inside readSysEx,
 * before it returns.
 */
#include "tracker_sysex.h"

#include <cstddef>

namespace Tracker {

namespace {

constexpr uint8_t kCommandValues = 0x40;
constexpr uint8_t kCommandSettingsReport = 0x42;
// Indices count from the byte after F0, so the first three bytes come before the command.
constexpr size_t kCommandIndex = 3;
constexpr size_t kPayloadIndex = 4;
constexpr size_t kFirstValueIndex = 5;

// Values reports: sub-type and byte count between F0 and F7.
constexpr uint8_t kSubTypeAngles = 0x00, kSubTypeQuaternion = 0x01, kSubTypeMatrix = 0x02;
// Five leading bytes plus two per value: 3 values make 11, 4 make 13 and 9 make 23.
constexpr uint64_t kAnglesLength = 11, kQuaternionLength = 13, kMatrixLength = 23;
constexpr uint64_t kShortestSettingsReport = 6;

void decodeInto(const uint8_t* bytes, float* values, size_t count) {
  for (size_t i = 0; i < count; ++i)
    values[i] = decodeValue(bytes[kFirstValueIndex + 2 * i], bytes[kFirstValueIndex + 2 * i + 1]);
}

Report readValues(const uint8_t* bytes, uint64_t count, Listener& listener) {
  // The length is checked before any byte is read, so the indices used below exist.
  if (count != kAnglesLength && count != kQuaternionLength && count != kMatrixLength) return Report::other;
  if (bytes[kCommandIndex] != kCommandValues) return Report::other;
  const uint8_t subType = bytes[kPayloadIndex];
  float values[9];
  if (count == kMatrixLength && subType == kSubTypeMatrix) {
    decodeInto(bytes, values, 9);
    listener.trackerMatrixChanged(values);
    return Report::matrix;
  }
  if (count == kQuaternionLength && subType == kSubTypeQuaternion) {
    decodeInto(bytes, values, 4);
    listener.trackerQuaternionChanged(values[0], values[1], values[2], values[3]);
    return Report::quaternion;
  }
  if (count == kAnglesLength && subType == kSubTypeAngles) {
    decodeInto(bytes, values, 3);
    listener.trackerOrientationChanged(values[0], values[1], values[2]);
    return Report::orientation;
  }
  return Report::other;
}

void applySetting(uint8_t parameter, uint8_t value, Settings& settings, Listener& listener) {
  switch (parameter) {
    case 3: {
      static constexpr int kRateOfLowBits[4] = {0, 5, 4, 1};
      settings.param3Bit4 = (value & 0x10) != 0;
      settings.param3Bit3Clear = (value & 0x08) == 0;
      // The low two bits select the rate code: a value of 0x12 sets bit 4, leaves bit 3 clear and
      // gives code 4.
      settings.rateCode = kRateOfLowBits[value & 0x03];
      listener.trackerRateChanged(settings.rateCode);
      break;
    }
    case 4:
      // Each test needs both of its bits set. This parameter is stored without a call to the
      // listener.
      settings.param4Low = (value & 0x03) == 0x03;
      settings.param4Bits2And4 = (value & 0x14) == 0x14;
      settings.param4Bits3And4 = (value & 0x18) == 0x18;
      break;
    case 5: {
      static constexpr int kRateOfValue[6] = {0, 1, 2, 3, 5, 4};
      if (value == 0) break;
      if (value == 6) {
        listener.trackerRateSixReceived();
        break;
      }
      // Values 4 and 5 map to codes 5 and 4. A value above 6 keeps the old code, but the listener
      // is still told.
      if (value <= 5) settings.rateCode = kRateOfValue[value];
      listener.trackerRateChanged(settings.rateCode);
      break;
    }
    case 17: {
      const int lowBits = value & 0x07;
      // Only the two highest patterns matter: 7 gives 2, 6 gives 1, and anything lower gives 0.
      settings.param17State = lowBits == 7 ? 2 : lowBits == 6 ? 1 : 0;
      listener.trackerSettingsChanged(&settings);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Joins two 7-bit halves into a signed 14-bit number with 11 fractional bits, so results run from
// -4 to just under 4. Bytes 0x10 and 0x00 give 2048, which is 1.0; 0x7F and 0x7F give 16383, which
// wraps to -1, about -0.0005.
float decodeValue(uint8_t high, uint8_t low) {
  int raw = (high & 0x7F) * 128 + (low & 0x7F);
  if (raw >= 8192) raw -= 16384;
  return static_cast<float>(raw) / 2048.0f;
}

Report readSysEx(const uint8_t* bytes, uint64_t count, Settings& settings, Listener& listener) {
  if (const Report values = readValues(bytes, count, listener); values != Report::other) return values;
  // The values reports have odd lengths, so no message is both.
  if (count < kShortestSettingsReport || count % 2 != 0 || bytes[kCommandIndex] != kCommandSettingsReport)
    return Report::other;
  // Pairs are applied in the order received, so a later one overrides an earlier one for the same
  // setting. The shortest report, six bytes, holds one pair.
  for (uint64_t i = kPayloadIndex; i + 1 < count; i += 2)
    applySetting(bytes[i], bytes[i + 1], settings, listener);
  return Report::settings;
}

}  // namespace Tracker
