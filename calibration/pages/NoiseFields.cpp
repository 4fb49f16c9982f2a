/*
 * Holds the tables that let the tab's handlers edit a settings block by searching rows instead of
 * branching for each control. A handler finds the row of the changed control, calls its function
 * with a NoiseSettings block and a preset index, and writes through the returned pointer. Each
 * table is built on its first call and shared by later ones.
 */
#include "NoiseFields.h"

#include <algorithm>

#include "NoiseComponent.h"

namespace noiseFields {

namespace {

using N = NoiseComponent;
// Stored for the low end of the gain sliders: a road gain of -12.5 lies below its limit of -12 and
// becomes -120.
constexpr float kOffDb = -120.0f;

}  // namespace

// The lambda captures nothing, so it converts to the plain function pointer in Field. The pointer
// it returns is valid only as long as the block passed in.
#define FIELD(member) [](NoiseSettings& n, int) { return &n.member; }
// Indexes without a check, so `sel` must come from presetIndex().
#define PRESET_FIELD(member) [](NoiseSettings& n, int sel) { return &n.member[sel]; }

const std::vector<Field<int32_t>>& toggles() {
  static const std::vector<Field<int32_t>> table{
      {N::referenceToggle, FIELD(reference)},  {N::bypassToggle, FIELD(bypass_hrtf)},
      {N::hrtfEqToggle, FIELD(hrtf_eq)},       {N::trackingToggle, FIELD(tracking)},
      {N::headphoneEqToggle, FIELD(hp_eq)},    {N::swapToggle, PRESET_FIELD(bin_LR_swap)},
      {N::brirToggle, PRESET_FIELD(brir)},     {N::brirNormToggle, FIELD(brir_nrm)},
      {N::sub1Toggle, FIELD(binaural_sub_on)}, {N::sub2Toggle, FIELD(binaural_sub2_on)},
      {N::rotationToggle, FIELD(rotation)},
  };
  return table;
}

const std::vector<Field<float>>& sliders() {
  // Rows without a limit keep the default of -1e30, so a delay of 0 is stored as 0.
  static const std::vector<Field<float>> table{
      {N::referenceGainSlider, FIELD(reference_gain_dB)},
      {N::rangeSlider, PRESET_FIELD(tracking_range_deg)},
      {N::tuningSlider, PRESET_FIELD(tracking_tuning)},
      {N::sub1Gain, FIELD(binaural_sub_dB), -20.0f, kOffDb},
      {N::sub2Gain, FIELD(binaural_sub2_dB), -20.0f, kOffDb},
      {N::sub1RoadGain, FIELD(binaural_sub_ext_dB), -12.0f, kOffDb},
      {N::sub2RoadGain, FIELD(binaural_sub2_ext_dB), -12.0f, kOffDb},
      {N::sub1Delay, FIELD(binaural_sub_ms)},
      {N::sub2Delay, FIELD(binaural_sub2_ms)},
  };
  return table;
}

const std::vector<Field<float>>& values() {
  static const std::vector<Field<float>> table{
      {N::lowShelfGain, FIELD(hp_eq_ls_dB)},
      {N::lowShelfFrequency, FIELD(hp_eq_ls_Hz)},
      {N::highShelfGain, FIELD(hp_eq_hs_dB)},
      {N::highShelfFrequency, FIELD(hp_eq_hs_Hz)},
      {N::micDistanceValue, PRESET_FIELD(mic_LR_dist)},
      {N::micRDelayValue, PRESET_FIELD(mic_R_delay)},
      {N::sub1Ratio, FIELD(binaural_sub_Cratio)},
      {N::sub1Threshold, FIELD(binaural_sub_Cthr_dB)},
      {N::sub1Limiter, FIELD(binaural_sub_Lthr_dB)},
      {N::sub1Lowpass, FIELD(binaural_sub_Hz)},
      {N::sub2Ratio, FIELD(binaural_sub2_Cratio)},
      {N::sub2Threshold, FIELD(binaural_sub2_Cthr_dB)},
      {N::sub2Limiter, FIELD(binaural_sub2_Lthr_dB)},
      {N::sub2Lowpass, FIELD(binaural_sub2_Hz)},
  };
  return table;
}

#undef FIELD
#undef PRESET_FIELD

int presetIndex(const NoiseSettings& noise) {
  // A negative selection gives 0 and one past the end gives the last preset; the setting itself
  // stays as it is.
  return std::clamp<int>(noise.auralization_select, 0, PROJECT_PRESETS - 1);
}

}  // namespace noiseFields
