/*
 * Turns the live project into a device calibration record, and writes or reads settings files made
 * of several such records. voqExportRefusal has to accept the project before exportedCalibration
 * runs, because the latter uses the project's counts and output numbers as array indices without
 * testing them again. Saving commits the file only after all requested sections were written.
 * Loading goes section by section and ends at the first that fails, with the reason in problem.
 */
#include "voq_export.h"

#include <functional>

#include "base/safe_file.h"
#include "eq_types.h"
#include "voq_file_messages.h"

namespace {

// "ERROR: <what> (<value>)"
std::string refusal(const char* what, long long value) {
  return std::string("ERROR: ") + what + " (" + std::to_string(value) + ")";
}

voq_xover deviceCrossover(const DspCrossover& x) {
  return voq_xover{x.order, x.f_Hz, x.lp_inv, x.f_overlap, x.lp_off, x.hp_off};
}

}  // namespace

// A software type that is not listed gives 0, which is none of the model codes here.
int modelCodeForSoftwareType(int softwareType) {
  switch (softwareType) {
    case 2000:
      return 577;
    case 4000:
      return 1089;
    case 8000:
      return 2113;
    case 16000:
      return 4161;
    default:
      return 0;
  }
}

// Reports the first obstacle to an export; an empty text means that there is none.
std::string voqExportRefusal(const ProjectState& live) {
  // A negative count turns into a very large unsigned number, -1 into 4294967295, so the upper
  // bounds below refuse it as well.
  const uint32_t channels = static_cast<uint32_t>(live.measurement.nchan_spk);
  const uint32_t cells = static_cast<uint32_t>(live.dsp.neq);
  if (channels > VOQ_MAX_OUTPUTS) return refusal("invalid number of channels", channels);
  if (cells > VOQ_MAX_EQ_CELLS) return refusal("invalid number of EQs", cells);
  for (uint32_t c = 0; c < channels; ++c) {
    const int32_t output = live.measurement.chmap_spk[c];
    if (output < 0 || output >= VOQ_MAX_OUTPUTS) return refusal("invalid output", output);
    for (uint32_t k = 0; k < cells; ++k) {
      const int32_t type = live.dsp.eq_cells[c][k].type;
      // exportedCalibration stores the result of deviceEqType in the cell, so a type without a
      // device counterpart has to stop the export here.
      if (deviceEqType(type) < 0) return refusal("Invalid VOQ EQ type", type);
    }
  }
  return {};
}

// Touches only the clarity fields; the rest of setup keeps what it held.
void copyClarityToSetup(const DspParams& dsp, voq_setup& setup) {
  setup.clarity_tuning = dsp.clarity_tuning;
  for (int band = 0; band < VOQ_CLARITY_BANDS; ++band) {
    setup.clarity_er_ms[band] = dsp.er_ms[band];
    setup.clarity_r_gain_dB[band] = dsp.r_gain_dB[band];
    setup.clarity_rt60_ms[band] = dsp.r_rt60_ms[band];
  }
}

voq_calibration exportedCalibration(const ProjectState& live, float lfeGain_dB, int modelCode) {
  const DspParams& dsp = live.dsp;
  const MeasurementSettings& m = live.measurement;
  voq_calibration out{};
  // The model's defaults go in first and the project's values over them, so outputs that no
  // speaker maps to, and cells from neq on, keep their defaults.
  voq_calibration_defaults(&out, modelCode);
  out.limiter = dsp.limiter;
  out.eq_on_gain_dB = dsp.apply_eq_gain;
  out.xover[0] = deviceCrossover(dsp.cross_over_1);
  out.xover[1] = deviceCrossover(dsp.cross_over_2);
  out.subsonic_freq_Hz = dsp.bass_hp_Hz;
  out.sub_overhead_dB = dsp.sub_overhead_dB;
  out.lfe_gain_dB = lfeGain_dB;
  out.bass_trim_dB = dsp.bass_gain_dB;
  for (int c = 0; c < m.nchan_spk; ++c) {
    // Outputs are addressed by the speaker's mapped device output, not by its own number: with
    // chmap_spk[0] = 4, speaker 0 fills outputs[4]. If two speakers share an output, the later one
    // overwrites the earlier.
    voq_output& o = out.outputs[m.chmap_spk[c]];
    o.gain_dB = dsp.gain_trim[c];
    // Only the second speaker, index 1, can borrow a delay, and it takes that of the first.
    o.delay_ms = c == 1 && dsp.ch2_uses_ch1_del ? dsp.delay_trim[0] : dsp.delay_trim[c];
    o.polarity = dsp.polarity[c] != 0 ? 1 : 0;
    o.spk_size = dsp.spk_size[c];
    for (int k = 0; k < dsp.neq; ++k) {
      const EqCell& cell = dsp.eq_cells[c][k];
      o.eq[k] = voq_eq_cell{deviceEqType(cell.type), cell.freq, cell.gain, cell.qfct};
    }
  }
  return out;
}

// Writes version, control, setup, inputs, presets and calibration in that order; control, inputs
// and presets are left out without device settings. After one failed write the remaining ones are
// skipped and the file is aborted.
bool saveVoqExport(const char* path, int modelCode, const VoqRecords& records, bool withDeviceSettings) {
  base_safe_file file;
  if (path == nullptr || base_safe_file_open(&file, path) != 0) return false;
  bool written = voq_config_write_version(file.fp, modelCode) == VOQ_OK;
  if (written && withDeviceSettings) written = voq_config_save_control(&records.control, file.fp) == VOQ_OK;
  if (written) written = voq_config_save_setup(&records.setup, file.fp, modelCode) == VOQ_OK;
  if (written && withDeviceSettings)
    written = voq_config_save_inputs(&records.inputs, file.fp, modelCode) == VOQ_OK &&
              voq_config_save_presets(&records.presets, file.fp) == VOQ_OK;
  if (written) written = voq_config_save_calibration(&records.calibration, file.fp) == VOQ_OK;
  if (!written) {
    base_safe_file_abort(&file);
    return false;
  }
  // A failed commit counts as a failed save, even though all sections were written.
  return base_safe_file_commit(&file) == 0;
}

// The sections are loaded straight into records. After a failure the earlier sections may already
// hold values from the file, so a caller that needs its old records should pass a copy.
bool loadVoqRecords(const char* path, int modelCode, VoqRecords& records, std::string& problem,
                    std::string& warnings) {
  voq::FileMessages messages;
  warnings.clear();
  const base::IniFilePtr file(voq_config_file_read(path));
  int format = 0, fileModel = 0;
  if (voq_config_file_read_version(&format, &fileModel, file.get()) != VOQ_OK) {
    problem = messages.take();
    return false;
  }
  // This test comes before the first loader, so a file of an unsupported format leaves records
  // untouched.
  if (format < VOQ_FILE_FORMAT_OLDEST || format > VOQ_FILE_FORMAT) {
    problem = "It is a settings file of format " + std::to_string(format) +
              ", which this program does not read (it reads formats " +
              std::to_string(VOQ_FILE_FORMAT_OLDEST) + " to " + std::to_string(VOQ_FILE_FORMAT) + ").";
    return false;
  }
  // The loaders run in the order of this table. They capture by reference, which is sound because
  // they are used only within this call.
  const std::function<int()> loaders[] = {
      [&] { return voq_config_file_load_control(&records.control, file.get()); },
      [&] { return voq_config_file_load_setup(&records.setup, file.get(), modelCode); },
      [&] { return voq_config_file_load_inputs(&records.inputs, file.get(), modelCode); },
      [&] { return voq_config_file_load_presets(&records.presets, file.get()); },
      [&] { return voq_config_file_load_calibration(&records.calibration, file.get(), modelCode); },
  };
  for (const auto& load : loaders) {
    const bool loaded = load() == VOQ_OK;
    // A section that loaded said only what it replaced.
    std::string said = messages.take();
    if (loaded) {
      if (!said.empty()) warnings += said + "\n";
      continue;
    }
    // The loader names the section the file lacks or the key that stops it.
    problem = said;
    // Warnings of the sections that did load are dropped, since the load as a whole failed and
    // problem carries the reason.
    warnings.clear();
    return false;
  }
  return true;
}
