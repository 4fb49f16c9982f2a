// The head tracker's system-exclusive reader (Tracker::readSysEx) on any
// bytes, taken as those between F0 and F7 of one message. A report calls
// the listener as its kind says (one call with three, four or nine values
// for the values reports; a call for each parameter 3, 5 and 17 of a
// settings report, no other), every value lies within -4..4 in steps of
// 2^-11, and the settings record holds codes of its ranges. A message that
// is none of them calls nothing and leaves the settings alone. The outcome
// is the report's kind ("orientation", "quaternion", "matrix",
// "settings").

#include <cmath>
#include <vector>

#include "fuzz_support.h"
#include "tracker_sysex.h"

namespace {

// The listener's calls, by kind, with the values handed over.
struct Calls : Tracker::Listener {
  int orientation = 0, quaternion = 0, matrix = 0, rate = 0, settings = 0, rateSix = 0;
  std::vector<float> values;

  void trackerOrientationChanged(float yaw, float pitch, float roll) override {
    ++orientation;
    values.insert(values.end(), {yaw, pitch, roll});
  }
  void trackerQuaternionChanged(float a, float b, float c, float d) override {
    ++quaternion;
    values.insert(values.end(), {a, b, c, d});
  }
  void trackerMatrixChanged(const float* nine) override {
    ++matrix;
    values.insert(values.end(), nine, nine + 9);
  }
  void trackerRateChanged(int rateCode) override {
    ++rate;
    fuzz::check(rateCode >= 0 && rateCode <= 5, "a reported rate code is 0 to 5");
  }
  void trackerSettingsChanged(const Tracker::Settings* record) override {
    ++settings;
    fuzz::check(record != nullptr, "the settings record is handed over");
  }
  void trackerRateSixReceived() override { ++rateSix; }

  int valueReports() const { return orientation + quaternion + matrix; }
  int settingsCalls() const { return rate + settings + rateSix; }
};

struct Snapshot {
  bool param4Low, param3Bit4, param3Bit3Clear, param4Bits2And4, param4Bits3And4;
  int param17State, rateCode;
  bool operator==(const Snapshot& other) const {
    return param4Low == other.param4Low && param3Bit4 == other.param3Bit4 &&
           param3Bit3Clear == other.param3Bit3Clear && param4Bits2And4 == other.param4Bits2And4 &&
           param4Bits3And4 == other.param4Bits3And4 && param17State == other.param17State &&
           rateCode == other.rateCode;
  }
};

Snapshot snapshot(const Tracker::Settings& s) {
  return {s.param4Low,       s.param3Bit4,   s.param3Bit3Clear, s.param4Bits2And4,
          s.param4Bits3And4, s.param17State, s.rateCode};
}

// The (parameter, value) pairs of a settings report that call the listener.
int settingsCallsOf(const uint8_t* bytes, size_t size) {
  int calls = 0;
  for (size_t i = 4; i + 1 < size; i += 2) {
    const uint8_t parameter = bytes[i], value = bytes[i + 1];
    calls += parameter == 3 || parameter == 17 || (parameter == 5 && value != 0);
  }
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tracker::Settings settings;
  const Snapshot before = snapshot(settings);
  Calls calls;
  const Tracker::Report report = Tracker::readSysEx(data, size, settings, calls);

  const Snapshot after = snapshot(settings);
  fuzz::check(after.rateCode >= 0 && after.rateCode <= 5, "the rate code is 0 to 5");
  fuzz::check(after.param17State >= 0 && after.param17State <= 2, "parameter 17's state is 0 to 2");
  for (const float value : calls.values)
    fuzz::check(value >= -4.0f && value < 4.0f && value * 2048.0f == std::round(value * 2048.0f),
                "a value lies within -4..4 in steps of 2^-11");

  switch (report) {
    case Tracker::Report::other:
      fuzz::check(calls.valueReports() == 0 && calls.settingsCalls() == 0, "another message calls nothing");
      fuzz::check(after == before, "another message leaves the settings alone");
      return fuzz::refused();
    case Tracker::Report::orientation:
      fuzz::check(calls.orientation == 1 && calls.values.size() == 3 && calls.settingsCalls() == 0,
                  "an orientation report is three values");
      return fuzz::taken("orientation");
    case Tracker::Report::quaternion:
      fuzz::check(calls.quaternion == 1 && calls.values.size() == 4 && calls.settingsCalls() == 0,
                  "a quaternion report is four values");
      return fuzz::taken("quaternion");
    case Tracker::Report::matrix:
      fuzz::check(calls.matrix == 1 && calls.values.size() == 9 && calls.settingsCalls() == 0,
                  "a matrix report is nine values");
      return fuzz::taken("matrix");
    case Tracker::Report::settings:
      fuzz::check(size >= 6 && size % 2 == 0, "a settings report has an even length of at least 6");
      fuzz::check(calls.valueReports() == 0 && calls.settingsCalls() == settingsCallsOf(data, size),
                  "a settings report calls the listener for parameters 3, 5 and 17");
      return fuzz::taken("settings");
  }
  return fuzz::refused();
}
