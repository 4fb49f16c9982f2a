// The microphone-calibration reader on any bytes. What it stores is what its
// header promises: on loading the grid and a finite level for each of its
// points ("read"); otherwise nothing, or only mic_cal_loaded set to 0.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "mic_calibration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzz::writeScratchFile("microphone.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  auto measurement = std::make_unique<MeasurementSettings>();
  // The fill gives every byte a known nonzero value, so a flag the reader forgot to set fails the
  // checks for 1 and for 0 below.
  std::memset(static_cast<void*>(measurement.get()), 0x5A, sizeof *measurement);
  auto before = std::make_unique<MeasurementSettings>(*measurement);

  const MicCalReading reading = readMicCalibration(path.c_str(), *measurement);
  switch (reading) {
    case MicCalReading::loaded:
      fuzz::check(measurement->mic_cal_loaded == 1, "a loaded curve is marked");
      for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
        // The comparison is exact, without a tolerance: the reader has to store the very value
        // micCalibrationGridHz returns for j.
        fuzz::check(measurement->mic_cal_Hz[j] == micCalibrationGridHz(j), "the curve lies on the grid");
        fuzz::check(std::isfinite(measurement->mic_cal_dB[j]), "the curve's levels are finite");
      }
      // The fields a load may change are put back from the snapshot, so the memcmp after the
      // switch can cover the whole record and a difference left there is a stray write.
      measurement->mic_cal_loaded = before->mic_cal_loaded;
      std::memcpy(measurement->mic_cal_Hz, before->mic_cal_Hz, sizeof before->mic_cal_Hz);
      std::memcpy(measurement->mic_cal_dB, before->mic_cal_dB, sizeof before->mic_cal_dB);
      break;
    case MicCalReading::notOpened:
    case MicCalReading::tooManyLines:
      fuzz::check(measurement->mic_cal_loaded == 0, "a file that did not load unmarks the curve");
      // Only the flag is put back here, so a frequency or level changed before the failure still
      // shows in the comparison.
      measurement->mic_cal_loaded = before->mic_cal_loaded;
      break;
    // Nothing is put back: without a data line even the flag must be as it was.
    case MicCalReading::noDataLine:
      break;
  }
  fuzz::check(std::memcmp(measurement.get(), before.get(), sizeof *before) == 0,
              "the reader changes nothing but the curve");
  return reading == MicCalReading::loaded ? fuzz::taken("read") : fuzz::refused();
}
