/*
 * Fills the curve list of one loudspeaker's detail plot: an optional equaliser overlay, a curve
 * for each chosen microphone and an optional power mean. detailSpeaker picks the loudspeaker, then
 * computeDetail sets the frequency axis in the shared calibration state before it plots, because
 * the point count of the measured curves comes from that axis. They are turned into decibels
 * together at the end. A library error ends the run early, with the failure in the result.
 */
#include "detail_curves.h"

#include <algorithm>

#include "project_bits.h"

int32_t detailSpeaker(const ProjectState& live, int32_t librarySpeakers) {
  const int32_t speakers =
      std::clamp<int32_t>(std::min(live.measurement.nchan_spk, librarySpeakers), 0, PROJECT_MAX_SPEAKERS);
  const int32_t speaker = live.main.spk_select;
  // The smaller count wins: with 8 loudspeakers in the project and 6 in the library, a selection
  // of 6 gives -1.
  return speaker >= 0 && speaker < speakers ? speaker : -1;
}

DetailResult computeDetail(const ProjectState& live, FrequencyCurves& curves) {
  const MainSettings& main = live.main;
  const DetailSettings& view = live.detail;
  CalState* cal = cal_main_state();
  DetailResult result;
  result.levels = plotLevels(main, live.measurement);
  curves.clear();
  const int32_t speaker = detailSpeaker(live, cal->nspk);
  // Without a valid loudspeaker the result still carries the levels, and the curve list is empty.
  if (speaker < 0) return result;

  const bool bassManagement = live.dsp.apply_bm != 0;
  const int32_t options = plotOptions(live.dsp, main, bassManagement ? CAL_PLOT_APPLY_XO : 0);
  if (view.eq_plot != 0) {
    result.failure =
        addEqOverlay(curves, live, speaker, bassManagement, result.levels, "EQ", &result.overlayOffset_dB);
    if (result.failure) return result;
    result.overlay = true;
  }

  const SmoothingPair smoothing = smoothingPair(main.smoothing);
  cal_setfreqaxis(cal, smoothing.fraction, smoothing.pointsPerOctave, main.f_min_Hz, main.f_max_Hz);
  const int32_t points = std::clamp<int32_t>(cal->axis.count, 0, CAL_AXIS_MAX_POINTS);
  auto plot = [&](FrequencyCurve* curve, uint64_t mics) {
    // A null curve has nowhere to put values, so it is skipped and counts as success.
    if (curve == nullptr) return 0;
    return cal_plot(cal, cal_main_buffers(), options, uint64_t{1} << speaker, mics, cal->lfe_mask,
                    main.ir_stop_ms - main.ir_start_ms, main.ir_start_ms, result.levels.reference_dB, 0.0f,
                    0.0f, 0.0f, -1, CAL_PLOT_FREQ, curve->values);
  };
  const int32_t mics = std::clamp<int32_t>(cal->nmic, 0, CAL_MAX_MIC);
  for (int32_t i = 0; i < mics; ++i) {
    if (!hasBit(view.mic_plot, i)) continue;
    if (const int32_t code = plot(curves.add(CURVE_MEASURED, nameOf(live.measurement.names_mic[i]), points),
                                  uint64_t{1} << i)) {
      result.failure = frequencyPlotFailure(code);
      return result;
    }
  }
  if (view.mic_mean_plot != 0) {
    // The mean takes the microphones of mic_include, whichever single curves mic_plot shows.
    if (const int32_t code = plot(curves.add(CURVE_MEAN, "Mic Power Mean", points), main.mic_include)) {
      result.failure = frequencyPlotFailure(code);
      return result;
    }
  }
  curves.convertToDecibels();
  curves.takeAxis(cal->axis);
  return result;
}
