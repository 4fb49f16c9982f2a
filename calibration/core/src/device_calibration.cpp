/*
 * Copies the settings held by a device into the project's DspParams and turns off equaliser
 * sections that lack their other half. copyDeviceOutputs follows each loudspeaker's output number
 * to its gain, delay, polarity and equaliser cells, while the bass management and clarity copies
 * fill separate fields. dsp.neq must be set before the outputs are copied, since it bounds the
 * cells that are written. A filter of two sections fills two cells, which removeLoneEqSections
 * pairs by type, frequency and gain.
 */
#include "device_calibration.h"

#include <algorithm>

#include "eq_cells.h"
#include "eq_types.h"

namespace {

constexpr float kDeviceOutputOffDb = -20.1f;
constexpr float kGainTrimOffDb = -120.0f;
constexpr int32_t kLargeSize = 0;

int loudspeakersInUse(const MeasurementSettings& measurement) {
  return std::clamp<int>(measurement.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
}

bool isBoxOutput(int32_t output) { return output >= 0 && output < VOQ_MAX_OUTPUTS; }

// A second section has the type that follows its first: 9 is a first section, so 10 is a second.
bool isSecondSection(int32_t type) { return isFirstSectionEqType(type - 1); }

// Another cell of the loudspeaker of this type with the cell's frequency and gain.
bool hasPartner(const EqCell* cells, int count, int cell, int32_t partnerType) {
  for (int j = 0; j < count; ++j) {
    // The comparison is exact and leaves out Q, so the two sections may differ in it.
    if (j != cell && cells[j].type == partnerType && cells[j].freq == cells[cell].freq &&
        cells[j].gain == cells[cell].gain)
      return true;
  }
  return false;
}

DspCrossover crossoverFromDevice(const voq_xover& x) {
  return DspCrossover{x.order, x.cutoff_Hz, x.lp_inv, x.f_overlap, x.lp_off, x.hp_off};
}

}  // namespace

// Only the exact float -20.1f means off and becomes -120 dB; -20.0 passes unchanged.
float gainTrimFromDevice(float gain_dB) { return gain_dB == kDeviceOutputOffDb ? kGainTrimOffDb : gain_dB; }

int32_t copyDeviceOutputs(DspParams& dsp, const MeasurementSettings& measurement,
                          const voq_calibration& calibration) {
  dsp.ch2_uses_ch1_del = 0;
  const int cells = eqCellsInUse(dsp);
  for (int i = 0; i < loudspeakersInUse(measurement); ++i) {
    const int32_t output = measurement.chmap_spk[i];
    // A loudspeaker without a valid output keeps its present trims and cells.
    if (!isBoxOutput(output)) continue;
    const voq_output& device = calibration.outputs[output];
    dsp.gain_trim[i] = gainTrimFromDevice(device.gain_dB);
    dsp.delay_trim[i] = device.delay_ms;
    dsp.polarity[i] = device.polarity;
    for (int k = 0; k < cells; ++k) {
      EqCell& cell = dsp.eq_cells[i][k];
      // The device holds no values for these cells, so they are turned off and no earlier filter
      // stays active in them.
      if (k >= VOQ_MAX_EQ_CELLS) {
        cell.type = 0;
        continue;
      }
      const voq_eq_cell& stored = device.eq[k];
      const int32_t type = libraryEqType(stored.type);
      // The caller gets the raw stored type. The loudspeakers before this one are already copied
      // by then.
      if (type < 0) return stored.type;
      cell = EqCell{type, stored.freq_Hz, stored.gain_dB, stored.Q};
    }
  }
  dsp.apply_eq_gain = calibration.eq_on_gain_dB;
  return -1;
}

void copyDeviceBassManagement(DspParams& dsp, const MeasurementSettings& measurement,
                              const voq_calibration& calibration) {
  constexpr int32_t kLastSizedOutput = 14;  // the sixteenth output is always LARGE
  for (int k = 0; k < DSP_MAX_CHANNELS; ++k) {
    // Channels without an output are set to LARGE as well, so no earlier size survives.
    const int32_t output = measurement.chmap_spk[k];
    dsp.spk_size[k] =
        output >= 0 && output <= kLastSizedOutput ? calibration.outputs[output].spk_size : kLargeSize;
  }
  dsp.cross_over_1 = crossoverFromDevice(calibration.xover[0]);
  dsp.cross_over_2 = crossoverFromDevice(calibration.xover[1]);
  dsp.bass_gain_dB = calibration.bass_trim_dB;
  dsp.bass_hp_Hz = calibration.subsonic_freq_Hz;
  dsp.sub_overhead_dB = calibration.sub_overhead_dB;
  dsp.limiter = calibration.limiter;
}

void copyDeviceClarity(DspParams& dsp, const voq_setup& setup) {
  dsp.clarity_tuning = setup.clarity_tuning;
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
    dsp.er_ms[b] = setup.clarity_er_ms[b];
    dsp.r_gain_dB[b] = setup.clarity_r_gain_dB[b];
    dsp.r_rt60_ms[b] = setup.clarity_rt60_ms[b];
  }
}

int removeLoneEqSections(DspParams& dsp, int loudspeakers) {
  const int channels = std::clamp<int>(loudspeakers, 0, DSP_MAX_CHANNELS);
  const int cells = eqCellsInUse(dsp);
  int removed = 0;
  // Matching works both ways, so turning off a lone first section never orphans a second. A 9 at
  // 80 Hz and 3 dB stays only with a 10 at 80 Hz and 3 dB.
  for (const bool firstSections : {true, false}) {
    for (int i = 0; i < channels; ++i) {
      EqCell* row = dsp.eq_cells[i];
      for (int k = 0; k < cells; ++k) {
        const int32_t type = row[k].type;
        const bool candidate = firstSections ? isFirstSectionEqType(type) : isSecondSection(type);
        if (!candidate || hasPartner(row, cells, k, firstSections ? type + 1 : type - 1)) continue;
        row[k].type = 0;
        ++removed;
      }
    }
  }
  return removed;
}
