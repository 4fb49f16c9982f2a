/*
 * Gathers the project's measurement, main and mixer settings into the calibration library's set-up
 * parameters, explains in words why the library refuses a set, and tells whether two projects need
 * the same set-up. calInitParamsFor is the one place where the parameters are derived, and the
 * comparison runs both projects through it, so a new parameter has to be added to the comparison
 * as well.
 */
#include "cal_setup.h"

#include <algorithm>
#include <cmath>

// The result holds the sweep and microphone curve as pointers, so `measurement` and `sweep` must
// stay alive while it is used.
CalInitParams calInitParamsFor(const MeasurementSettings& measurement, const MainSettings& main,
                               const DspParams& mixer, const float* sweep, int32_t segmentLength) {
  const double fs = measurement.sfreq_Hz;
  CalInitParams params{};
  params.fs = measurement.sfreq_Hz;
  params.nmic = measurement.nchan_mic;
  params.nspk = measurement.nchan_spk;
  params.lfe_mask = measurement.subs;
  params.excitation = sweep;
  // Without a sweep the length is worked out from the times: 2 s plus a 1 s pad at 48000 Hz is
  // 144000 samples.
  params.segment_len = sweep ? segmentLength
                             : static_cast<int32_t>(std::lround(
                                   (double{measurement.sweep_len_s} + measurement.sweep_pad_s) * fs));
  params.pad_len = static_cast<int32_t>(std::lround(fs * measurement.sweep_pad_s));
  params.f_start = CAL_SETUP_F_START_HZ;
  params.f_end = CAL_SETUP_F_END_HZ;
  params.ir_len_ms = main.ir_len_max_ms;
  params.axis_resolution = CAL_SETUP_AXIS_RESOLUTION;
  params.axis_density = CAL_SETUP_AXIS_DENSITY;
  // Makes room for the tone cells that follow the mixer's own EQ cells.
  params.neq = mixer.neq + CAL_SETUP_TONE_CELLS;
  params.miccal_count = measurement.mic_cal_loaded ? PROJECT_MIC_CAL_POINTS : 0;
  params.miccal_hz = measurement.mic_cal_Hz;
  params.miccal_db = measurement.mic_cal_dB;
  return params;
}

// Returns nullptr when the library accepts the parameters, else a constant text that the caller
// must not free.
const char* calSetupRefusal(const CalInitParams& params) {
  switch (cal_checkparams(&params)) {
    case CAL_OK:
      return nullptr;
    case CAL_ERR_MIC_COUNT:
      return "The number of microphone positions must be 1 to 32.";
    case CAL_ERR_SPK_COUNT:
      return "The number of loudspeakers must be 1 to 16.";
    case CAL_ERR_EQ_COUNT:
      return "The number of equaliser cells is invalid.";
    case CAL_ERR_TOO_LARGE:
      return "The sweep is too long.";
    default:
      break;
  }
  // The library gives one code for several invalid values: find which, in
  // the order it checks them.
  const float fs = params.fs;
  if (fs != 44100.0f && fs != 48000.0f && fs != 96000.0f)
    return "The sample rate must be 44100, 48000 or 96000 Hz.";
  if ((params.lfe_mask & 1u) != 0) return "The first loudspeaker cannot be a subwoofer.";
  // For example, 300 ms at 48000 Hz is 14400 samples.
  const double irSamples = std::round(static_cast<double>(params.ir_len_ms / 1000.0f * fs));
  // Written as a negated comparison so that a NaN length is refused as well.
  if (!(irSamples >= 1.0) || irSamples > params.segment_len)
    return "The impulse-response length must be longer than 0 ms and not longer than the sweep with its pad.";
  // Reached by elimination, so a new library check that shares this code would need its own test
  // above.
  return "The sweep pad leaves no room for the sweep.";
}

bool sameCalLibrarySetUp(const ProjectState& a, const ProjectState& b) {
  const CalInitParams x = calInitParamsFor(a.measurement, a.main, a.dsp, nullptr, 0);
  const CalInitParams y = calInitParamsFor(b.measurement, b.main, b.dsp, nullptr, 0);
  // The counts are compared first, since the point comparisons read x's count from both curves.
  // With no curve loaded on either side, leftover points are ignored.
  const bool sameCurve = x.miccal_count == y.miccal_count &&
                         std::equal(x.miccal_hz, x.miccal_hz + x.miccal_count, y.miccal_hz) &&
                         std::equal(x.miccal_db, x.miccal_db + x.miccal_count, y.miccal_db);
  // mic_cal_on is not among the library parameters, so it is compared separately.
  return a.measurement.mic_cal_on == b.measurement.mic_cal_on && sameCurve && x.fs == y.fs &&
         x.nmic == y.nmic && x.nspk == y.nspk && x.lfe_mask == y.lfe_mask && x.segment_len == y.segment_len &&
         x.pad_len == y.pad_len && x.f_start == y.f_start && x.f_end == y.f_end &&
         x.ir_len_ms == y.ir_len_ms && x.axis_resolution == y.axis_resolution &&
         x.axis_density == y.axis_density && x.neq == y.neq;
}
