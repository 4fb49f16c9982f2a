// The dsp_params section: every field of a DspParams in field order, whole
// arrays whatever the counts in use, keys counted from 0. Nothing reads it
// back, so its keys have no reading rules.

#include "ini_walk.h"
#include "project_file.h"

namespace projectfile {

namespace {

// "<prefix>_0" .. "<prefix>_<N-1>".
template <class T, size_t N>
void arrayKeys(IniWriter& io, const char* prefix, const T (&values)[N]) {
  // The length comes from the array's type, so a changed array size changes the number of keys
  // without an edit here.
  for (size_t i = 0; i < N; ++i) io.written(Text("%s_%zu", prefix, i), values[i]);
}

// The prefix already holds the crossover's number, so "cross_over_1" gives "cross_over_1_order" to
// "cross_over_1_hp_off".
void zeroBasedCrossoverKeys(IniWriter& io, const char* prefix, const DspCrossover& xo) {
  io.written(Text("%s_order", prefix), xo.order);
  io.written(Text("%s_f_Hz", prefix), xo.f_Hz);
  io.written(Text("%s_lp_inv", prefix), xo.lp_inv);
  io.written(Text("%s_f_overlap", prefix), xo.f_overlap);
  io.written(Text("%s_lp_off", prefix), xo.lp_off);
  io.written(Text("%s_hp_off", prefix), xo.hp_off);
}

// The section name has to come first, because keys in an ini file belong to the section above
// them. A new field of DspParams needs a line of its own here, at the field's place; nothing else
// adds it.
void dspParamsSection(IniWriter& io, const DspParams& d) {
  io.section("dsp_params");
  // The count is written as it stands, without a limit, and does not shorten the cell loops below.
  io.written("neq", d.neq);
  io.written("apply_trim", d.apply_trim);
  io.written("apply_eq", d.apply_eq);
  io.written("apply_eq_gain", d.apply_eq_gain);
  io.written("apply_tc", d.apply_tc);
  io.written("ch2_uses_ch1_del", d.ch2_uses_ch1_del);
  arrayKeys(io, "gain_trim", d.gain_trim);
  arrayKeys(io, "delay_trim", d.delay_trim);
  arrayKeys(io, "polarity", d.polarity);
  // The channel is the first number in a key and the cell the second: "eq_freq_2_5" is cell 5 of
  // channel 2. Cells that are off are written too, with whatever values they hold.
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c)
    for (int k = 0; k < DSP_MAX_EQ_CELLS; ++k) {
      const EqCell& cell = d.eq_cells[c][k];
      io.written(Text("eq_type_%d_%d", c, k), cell.type);
      io.written(Text("eq_freq_%d_%d", c, k), cell.freq);
      io.written(Text("eq_gain_%d_%d", c, k), cell.gain);
      io.written(Text("eq_qcft_%d_%d", c, k), cell.qfct);
    }
  // The group numbers are an array apart from the cells, so they follow as a block instead of
  // standing beside each cell.
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c)
    for (int k = 0; k < DSP_MAX_EQ_CELLS; ++k) io.written(Text("eq_grps_%d_%d", c, k), d.eq_grps[c][k]);
  io.written("bass_freq", d.bass_freq);
  io.written("bass_gain", d.bass_gain);
  io.written("treble_freq", d.treble_freq);
  io.written("treble_gain", d.treble_gain);
  io.written("apply_bm", d.apply_bm);
  arrayKeys(io, "spk_size", d.spk_size);
  io.written("limiter", d.limiter);
  zeroBasedCrossoverKeys(io, "cross_over_1", d.cross_over_1);
  zeroBasedCrossoverKeys(io, "cross_over_2", d.cross_over_2);
  io.written("bass_gain_dB", d.bass_gain_dB);
  io.written("bass_hp_Hz", d.bass_hp_Hz);
  io.written("ignore_subs", d.ignore_subs);
  io.written("sub_overhead_dB", d.sub_overhead_dB);
  io.written("apply_kestrova", d.apply_kestrova);
  io.written("center", d.center);
  io.written("center_gain_dB", d.center_gain_dB);
  io.written("depth", d.depth);
  io.written("immersion", d.immersion);
  io.written("immersion_high", d.immersion_high);
  io.written("immersion_size", d.immersion_size);
  io.written("clarity", d.clarity);
  io.written("mono_upmix", d.mono_upmix);
  io.written("clarity_tuning", d.clarity_tuning);
  io.written("trm_on", d.trm_on);
  io.written("center_eq", d.center_eq);
  io.written("bass2center", d.bass2center);
  io.written("center_xo", d.center_xo);
  io.written("center_xo_Hz", d.center_xo_Hz);
  io.written("broadcast_upmix", d.broadcast_upmix);
  io.written("clarity_res", d.clarity_res);
  io.written("center_in_dmx", d.center_in_dmx);
  io.written("lfe_gain_dB", d.lfe_gain_dB);
  // Band 0 is "er_ms_0" here, while clarityBandKeys names the same band "er_ms_1". The keys of the
  // two forms cannot be exchanged.
  arrayKeys(io, "er_ms", d.er_ms);
  arrayKeys(io, "r_gain_dB", d.r_gain_dB);
  arrayKeys(io, "r_rt60_ms", d.r_rt60_ms);
  io.written("gain_dB", d.gain_dB);
  io.written("spk_L", d.spk_L);
  io.written("spk_R", d.spk_R);
  arrayKeys(io, "spk_gain", d.spk_gain);
  io.written("hp_immersive_on_gain", d.hp_immersive_on_gain);
}

}  // namespace

}  // namespace projectfile

// Gathers the section in a writer and then dumps it to a file the caller has opened. The result of
// the dump is passed on unchanged, and this function does not close the file.
int writeDspParamsFile(FILE* file, const DspParams& params) {
  projectfile::IniWriter writer;
  projectfile::dspParamsSection(writer, params);
  return writer.dump(file);
}
