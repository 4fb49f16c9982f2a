#pragma once
// Runs of DspParams keys that two sections of the project file carry alike:
// the crossovers ("bmgt" and the presets), the clarity bands ("clarity" and
// the presets) and the upmix values ("kestrova" and the presets).

#include "ini_walk.h"

namespace projectfile {

// How a section reads a run it shares: each key with its default, or each
// key required.
enum class Reading { Defaults, Required };

template <class Io, class T>
bool readAs(Io& io, Reading reading, const char* key, T& x, Default<T> otherwise) {
  return reading == Reading::Required ? io.required(key, x) : io.value(key, x, otherwise);
}

// "cross_over_N_order", "_f_Hz" (whole Hz, truncated) and the four
// switches; order and frequency are always required.
template <class Io, class Crossover>
void crossoverKeys(Io& io, int number, Crossover& xo, Reading switches) {
  io.required(Text("cross_over_%d_order", number), xo.order);
  io.wholeHz(Text("cross_over_%d_f_Hz", number), xo.f_Hz);
  readAs(io, switches, Text("cross_over_%d_lp_inv", number), xo.lp_inv, 0);
  readAs(io, switches, Text("cross_over_%d_f_overlap", number), xo.f_overlap, 0);
  readAs(io, switches, Text("cross_over_%d_lp_off", number), xo.lp_off, 0);
  readAs(io, switches, Text("cross_over_%d_hp_off", number), xo.hp_off, 0);
}

// "er_ms_1".."_4", "r_gain_dB_1".."_4", "r_rt60_ms_1".."_4".
template <class Io, class Params>
void clarityBandKeys(Io& io, Params& d, Reading reading) {
  static const float kEarlyMs[DSP_CLARITY_BANDS] = {40.0f, 40.0f, 40.0f, 40.0f};
  static const float kGainDb[DSP_CLARITY_BANDS] = {-3.0f, -4.0f, -5.0f, -6.0f};
  static const float kRt60Ms[DSP_CLARITY_BANDS] = {800.0f, 600.0f, 400.0f, 300.0f};
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b)
    readAs(io, reading, Text("er_ms_%d", b + 1), d.er_ms[b], kEarlyMs[b]);
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b)
    readAs(io, reading, Text("r_gain_dB_%d", b + 1), d.r_gain_dB[b], kGainDb[b]);
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b)
    readAs(io, reading, Text("r_rt60_ms_%d", b + 1), d.r_rt60_ms[b], kRt60Ms[b]);
}

// "apply_kestrova" to "center_in_dmx": the switch and the six main values
// by `values`, the rest always with their defaults.
template <class Io, class Params>
void upmixKeys(Io& io, Params& d, Reading values) {
  readAs(io, values, "apply_kestrova", d.apply_kestrova, 0);
  readAs(io, values, "center", d.center, 1.0f);
  io.value("center_gain_dB", d.center_gain_dB, 0.0f);
  io.value("lfe_gain_dB", d.lfe_gain_dB, 0.0f);
  readAs(io, values, "depth", d.depth, 0.5f);
  readAs(io, values, "immersion", d.immersion, 0.5f);
  readAs(io, values, "immersion_high", d.immersion_high, 0.5f);
  readAs(io, values, "immersion_size", d.immersion_size, 0.5f);
  readAs(io, values, "clarity", d.clarity, 4.0f / 13.0f);
  io.value("mono_upmix", d.mono_upmix, 0);
  io.value("trm_on", d.trm_on, 1);
  io.value("center_eq", d.center_eq, 0);
  io.value("bass2center", d.bass2center, 0);
  io.value("center_xo", d.center_xo, 2);
  io.value("center_xo_Hz", d.center_xo_Hz, 105.0f);
  io.value("broadcast_upmix", d.broadcast_upmix, 0);
  io.value("clarity_res", d.clarity_res, 1);
  io.value("center_in_dmx", d.center_in_dmx, 1);
}

}  // namespace projectfile
