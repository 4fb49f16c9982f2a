/*
 * Fills an engine parameter record with its defaults: the record is zeroed, the engine's own
 * levels, filters and delays are set, and each stage then writes its nested record.
 */
#include <algorithm>

#include "engine_params_internal.h"

void m2n_engine_defaults(M2nEngineParams* p) {
  *p = M2nEngineParams{};
  // Fields not assigned below keep the zero from the line above, which for levels such as
  // input_gain_dB means 0 dB.
  p->sample_rate = 48000.0f;
  p->block = 512;
  p->flags = M2N_ENGINE_DEFAULT_FLAGS;
  p->depth_exponent = 1.8f;
  p->immersion_exponent = 3.0f;
  p->clarity_exponent = 1.8f;
  p->immersion_level_dB = 3.0f;
  p->present_room_cut_dB = -3.0f;
  p->band_center_mix_dB = -20.0f;
  p->depth_level_dB = -19.0f;
  p->side_rear_balance_dB = -9.8f;
  p->feed_center_mix_dB = -120.0f;
  p->pair_center_mix_dB = -12.0f;
  p->side_feed_level_dB = -19.0f;
  p->extras_shelf_Hz = 100.0f;
  p->extras_shelf_dB = -10.0f;
  // Each entry is frequency, gain and q. At 0 dB the audible test in m2n_init leaves every peak
  // filter off until a gain is set.
  const M2nPeakSpec roomPeaks[M2N_PEAK_FILTERS] = {{6050, 0, 3.0f}, {870, 0, 1.6f},  {3670, 0, 1.3f},
                                                   {280, 0, 3.6f},  {1900, 0, 2.1f}, {1110, 0, 2.6f}};
  std::copy(roomPeaks, roomPeaks + M2N_PEAK_FILTERS, p->room_peak);
  p->room_shelf_Hz = 16000.0f;
  p->room_shelf_dB = -12.0f;
  const M2nPeakSpec feedPeaks[M2N_PEAK_FILTERS] = {{6580, 0, 1.1f}, {1440, 0, 1.9f}, {220, 0, 1.2f},
                                                   {3560, 0, 2.1f}, {510, 0, 0.9f},  {860, 0, 2.6f}};
  std::copy(feedPeaks, feedPeaks + M2N_PEAK_FILTERS, p->feed_peak);
  p->feed_shelf_Hz = 1400.0f;
  p->feed_shelf_dB = -2.0f;
  p->rear_shelf_Hz = 2000.0f;
  p->rear_shelf_dB = -2.5f;
  p->center_lp_Hz = 3000.0f;
  p->center_hp_Hz = 300.0f;
  const float predelay[M2N_ALLPASS_UNITS] = {0.011f, 0.007f, 0.013f, 0.019f};
  const float loop[M2N_ALLPASS_UNITS] = {0.005f, 0.009f, 0.011f, 0.007f};
  std::copy(predelay, predelay + M2N_ALLPASS_UNITS, p->allpass_predelay_s);
  std::copy(loop, loop + M2N_ALLPASS_UNITS, p->allpass_loop_s);
  std::fill(p->allpass_coefficient, p->allpass_coefficient + M2N_ALLPASS_UNITS, 0.6f);
  p->tilt_low_Hz = 2000.0f;
  p->tilt_high_Hz = 10000.0f;
  m2n_spectral_defaults(&p->spectral);
  // Only the parameter records are filled here; m2n_alloc builds the clarity and multiband
  // configurations itself.
  m2n_clarity_defaults(nullptr, &p->clarity);
  m2n_multiband_defaults(nullptr, &p->multiband);
  m2n_extractor_defaults(&p->extractor);
  p->room_level_dB = -8.0f;
  p->spectral_level2_dB = -10.0f;
  // Both scales lie below the 1.5 and 3.0 for which allocateRoom sizes the delay lines.
  p->room_predelay_scale = 0.47f;
  p->room_loop_scale = 0.94f;
}
