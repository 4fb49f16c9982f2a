#include "TrackerDriver.h"

namespace Tracker {

float decodeValue(uint8_t high, uint8_t low) {
  int raw = (high & 0x7F) * 128 + (low & 0x7F);
  if (raw >= 8192) raw -= 16384;
  return static_cast<float>(raw) / 2048.0f;
}

}  // namespace Tracker

namespace Midi {

namespace {

constexpr uint8_t kCommandValues = 0x40;
constexpr uint8_t kCommandSettingsReport = 0x42;
constexpr size_t kCommandIndex = 3;
constexpr size_t kPayloadIndex = 4;
constexpr size_t kFirstValueIndex = 5;

// Values reports: sub-type and byte count between F0 and F7.
constexpr uint8_t kSubTypeAngles = 0x00, kSubTypeQuaternion = 0x01, kSubTypeMatrix = 0x02;
constexpr uint64_t kAnglesLength = 11, kQuaternionLength = 13, kMatrixLength = 23;
constexpr uint64_t kShortestSettingsReport = 6;

void decodeInto(const uint8_t* bytes, float* values, size_t count) {
  for (size_t i = 0; i < count; ++i)
    values[i] = Tracker::decodeValue(bytes[kFirstValueIndex + 2 * i], bytes[kFirstValueIndex + 2 * i + 1]);
}

}  // namespace

TrackerDriver::TrackerDriver(std::string primaryName, std::string alternativeName,
                             std::shared_ptr<PortBackend> backend)
    : MidiDuplex(std::move(primaryName), std::move(alternativeName), std::move(backend)) {}

// The input stops before the listener list goes away, and no listener hears
// about this closing.
TrackerDriver::~TrackerDriver() { releasePorts(); }

void TrackerDriver::sendSysEx(const uint8_t* bytes, size_t count) {
  if (output) output->sendMessageNow(bytes, count);
}

void TrackerDriver::handleSysEx(const uint8_t* bytes, uint64_t count) {
  if (decodeValues(bytes, count)) return;
  // The values reports have odd lengths, so no message is both.
  if (count >= kShortestSettingsReport && count % 2 == 0 && bytes[kCommandIndex] == kCommandSettingsReport)
    decodeSettings(bytes, count);
  else
    trackerOtherMessage(bytes, count);
}

// Every length is checked before an index is read.
bool TrackerDriver::decodeValues(const uint8_t* bytes, uint64_t count) {
  if (count != kAnglesLength && count != kQuaternionLength && count != kMatrixLength) return false;
  if (bytes[kCommandIndex] != kCommandValues) return false;
  const uint8_t subType = bytes[kPayloadIndex];
  float values[9];
  if (count == kMatrixLength && subType == kSubTypeMatrix) {
    decodeInto(bytes, values, 9);
    trackerListener->trackerMatrixChanged(values);
  } else if (count == kQuaternionLength && subType == kSubTypeQuaternion) {
    decodeInto(bytes, values, 4);
    trackerListener->trackerQuaternionChanged(values[0], values[1], values[2], values[3]);
  } else if (count == kAnglesLength && subType == kSubTypeAngles) {
    decodeInto(bytes, values, 3);
    trackerListener->trackerOrientationChanged(values[0], values[1], values[2]);
  } else {
    return false;
  }
  return true;
}

// (parameter, value) pairs from index 4 to the end; `count` is even.
void TrackerDriver::decodeSettings(const uint8_t* bytes, uint64_t count) {
  for (uint64_t i = kPayloadIndex; i + 1 < count; i += 2) applySetting(bytes[i], bytes[i + 1]);
}

void TrackerDriver::applySetting(uint8_t parameter, uint8_t value) {
  switch (parameter) {
    case 3: {
      static constexpr int kRateOfLowBits[4] = {0, 5, 4, 1};
      settings.param3Bit4 = (value & 0x10) != 0;
      settings.param3Bit3Clear = (value & 0x08) == 0;
      settings.rateCode = kRateOfLowBits[value & 0x03];
      trackerListener->trackerRateChanged(settings.rateCode);
      break;
    }
    case 4:
      settings.param4Low = (value & 0x03) == 0x03;
      settings.param4Bits2And4 = (value & 0x14) == 0x14;
      settings.param4Bits3And4 = (value & 0x18) == 0x18;
      break;
    case 5: {
      static constexpr int kRateOfValue[6] = {0, 1, 2, 3, 5, 4};
      if (value == 0) break;
      if (value == 6) {
        trackerListener->trackerRateSixReceived();
        break;
      }
      if (value <= 5) settings.rateCode = kRateOfValue[value];
      trackerListener->trackerRateChanged(settings.rateCode);
      break;
    }
    case 17: {
      const int lowBits = value & 0x07;
      settings.param17State = lowBits == 7 ? 2 : lowBits == 6 ? 1 : 0;
      trackerListener->trackerSettingsChanged(&settings);
      break;
    }
    default:
      break;
  }
}

void TrackerDriver::connectionStateChanged() {
  if (state() == 3) sendSysEx(Tracker::kSettingsQuery);
  for (auto* listener : listeners) listener->trackerStateChanged(state());
}

void TrackerDriver::trackerOtherMessage(const uint8_t*, uint64_t) {}

void TrackerDriver::trackerOrientationChanged(float yaw, float pitch, float roll) {
  for (auto* listener : listeners) listener->trackerOrientationChanged(yaw, pitch, roll);
}

void TrackerDriver::trackerQuaternionChanged(float a, float b, float c, float d) {
  for (auto* listener : listeners) listener->trackerQuaternionChanged(a, b, c, d);
}

void TrackerDriver::trackerMatrixChanged(const float* values) {
  for (auto* listener : listeners) listener->trackerMatrixChanged(values);
}

void TrackerDriver::trackerRateChanged(int rateCode) {
  for (auto* listener : listeners) listener->trackerRateChanged(rateCode);
}

void TrackerDriver::trackerSettingsChanged(const Tracker::Settings* record) {
  for (auto* listener : listeners) listener->trackerSettingsChanged(record);
}

}  // namespace Midi
