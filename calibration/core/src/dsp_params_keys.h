#pragma once
// Runs of DspParams keys that two sections of the project file carry alike:
// the crossovers ("bmgt" and the presets), the clarity bands ("clarity" and
// the presets) and the upmix values ("kestrova" and the presets).

#include <algorithm>

#include "ini_walk.h"

namespace projectfile {

// The cells in use per channel ("mixer:neq"): at least 10, and two of the
// record's cells belong to the tone control.
constexpr int32_t kFewestCellsInUse = 10;
constexpr int32_t kMostCellsInUse = DSP_MAX_EQ_CELLS - 2;
// The cells in use a "neq" read gives; the mixer reader refuses more than
// the most.
constexpr int32_t cellsInUse(int32_t neq) { return std::clamp(neq, kFewestCellsInUse, kMostCellsInUse); }

// How a section reads a run it shares: each key with its default, or each
// key required.
enum class Reading { Defaults, Required };

template <class Io, class T>
bool readAs(Io& io, Reading reading, const char* key, T& x, Default<T> otherwise,
            const Limits& limits = kAnyValue) {
  return reading == Reading::Required ? io.required(key, x, limits) : io.value(key, x, otherwise, limits);
}

// What the mixer's controls and the mixer record hold, for the keys that
// the "mixer" and "bmgt" sections and the presets share.
constexpr Limits kGainTrimDb = within(-20.1, 20.0);  // -20.1 is the output off
constexpr Limits kDelayTrimMs = within(-50.0, 50.0);
constexpr Limits kEqType = oneOf(0, CAL_EQ_TYPE_MAX);
constexpr Limits kEqFrequencyHz = within(20.0, 24000.0);
constexpr Limits kEqGainDb = within(-20.0, 20.0);
constexpr Limits kEqQ = within(0.1, 100.0);  // what the calibration library takes
constexpr Limits kBassShelfHz = within(40.0, 1000.0);
constexpr Limits kTrebleShelfHz = within(1000.0, 20000.0);
constexpr Limits kShelfGainDb = within(-12.0, 12.0);
constexpr Limits kEqOnGainDb = within(-6.0, 6.0);
constexpr Limits kSpeakerSize = oneOf(0, 2, 0);  // LARGE, SMALL 1, SMALL 2
// Off, or the five filters; in place of another, the first filter, as the
// box has it after a reset.
constexpr Limits kCrossoverOrder = oneOf(0, 5, 1);
constexpr Limits kCrossoverHz = within(20.0, 300.0);
constexpr Limits kBassGainDb = within(-10.0, 10.0);
constexpr Limits kSubOverheadDb = within(-20.0, 20.0);
constexpr Limits kHeadphoneGainDb = within(-20.0, 20.0);
constexpr Limits kSpeakerHeadphoneGainDb = within(-20.0, 6.0);
constexpr Limits kUpmixLevel = within(0.0, 1.0);

// The limits of a value of a cell: an off cell's values are not used, and
// any number is kept.
template <class Cell>
constexpr Limits cellValue(const Cell& cell, const Limits& limits) {
  return cell.type != 0 ? limits : kAnyValue;
}

// "cross_over_N_order", "_f_Hz" (whole Hz, truncated) and the four
// switches; order and frequency are always required.
template <class Io, class Crossover>
void crossoverKeys(Io& io, int number, Crossover& xo, Reading switches) {
  io.required(Text("cross_over_%d_order", number), xo.order, kCrossoverOrder);
  io.wholeHz(Text("cross_over_%d_f_Hz", number), xo.f_Hz, kCrossoverHz);
  readAs(io, switches, Text("cross_over_%d_lp_inv", number), xo.lp_inv, 0, kSwitch);
  readAs(io, switches, Text("cross_over_%d_f_overlap", number), xo.f_overlap, 0, kSwitch);
  readAs(io, switches, Text("cross_over_%d_lp_off", number), xo.lp_off, 0, kSwitch);
  readAs(io, switches, Text("cross_over_%d_hp_off", number), xo.hp_off, 0, kSwitch);
}

// "er_ms_1".."_4", "r_gain_dB_1".."_4", "r_rt60_ms_1".."_4", within the
// Clarity view's sliders.
template <class Io, class Params>
void clarityBandKeys(Io& io, Params& d, Reading reading) {
  static const float kEarlyMs[DSP_CLARITY_BANDS] = {40.0f, 40.0f, 40.0f, 40.0f};
  static const float kGainDb[DSP_CLARITY_BANDS] = {-3.0f, -4.0f, -5.0f, -6.0f};
  static const float kRt60Ms[DSP_CLARITY_BANDS] = {800.0f, 600.0f, 400.0f, 300.0f};
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b)
    readAs(io, reading, Text("er_ms_%d", b + 1), d.er_ms[b], kEarlyMs[b], within(10.0, 100.0));
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b)
    readAs(io, reading, Text("r_gain_dB_%d", b + 1), d.r_gain_dB[b], kGainDb[b], within(-20.0, 0.0));
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b)
    readAs(io, reading, Text("r_rt60_ms_%d", b + 1), d.r_rt60_ms[b], kRt60Ms[b], within(100.0, 2000.0));
}

// "apply_kestrova" to "center_in_dmx": the switch and the six main values
// by `values`, the rest always with their defaults. The centre gain, the
// LFE gain, the centre crossover mode and its frequency have no control:
// any number is kept.
template <class Io, class Params>
void upmixKeys(Io& io, Params& d, Reading values) {
  readAs(io, values, "apply_kestrova", d.apply_kestrova, 0, kSwitch);
  readAs(io, values, "center", d.center, 1.0f, kUpmixLevel);
  io.value("center_gain_dB", d.center_gain_dB, 0.0f);
  io.value("lfe_gain_dB", d.lfe_gain_dB, 0.0f);
  readAs(io, values, "depth", d.depth, 0.5f, kUpmixLevel);
  readAs(io, values, "immersion", d.immersion, 0.5f, kUpmixLevel);
  readAs(io, values, "immersion_high", d.immersion_high, 0.5f, kUpmixLevel);
  readAs(io, values, "immersion_size", d.immersion_size, 0.5f, kUpmixLevel);
  readAs(io, values, "clarity", d.clarity, 4.0f / 13.0f, kUpmixLevel);
  io.value("mono_upmix", d.mono_upmix, 0, kSwitch);
  io.value("trm_on", d.trm_on, 1, kSwitch);
  io.value("center_eq", d.center_eq, 0, kSwitch);
  io.value("bass2center", d.bass2center, 0, kSwitch);
  io.value("center_xo", d.center_xo, 2);
  io.value("center_xo_Hz", d.center_xo_Hz, 105.0f);
  io.value("broadcast_upmix", d.broadcast_upmix, 0, kSwitch);
  io.value("clarity_res", d.clarity_res, 1, kSwitch);
  io.value("center_in_dmx", d.center_in_dmx, 1, kSwitch);
}

}  // namespace projectfile
