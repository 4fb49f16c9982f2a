#pragma once
// What the calibration library's curves take of the mixer, output by
// output (cal_updateparams): trims, level offset, crossover and the cells,
// the library's last cells carrying the tone control.

#include <stdint.h>

#include "cal.h"
#include "project_state.h"

// The crossover subwoofers take when the loudspeakers leave it open: 1 when
// only SMALL 1 loudspeakers are counted, 2 when only SMALL 2 ones, 0 when
// both or neither. A loudspeaker in a channel-copy group counts only as the
// group's source; with includedOnly only loudspeakers of spk_include count.
int subwooferCrossoverChoice(const ProjectState& live, bool includedOnly);

// The library's crossover for a mixer crossover: order codes 1..3
// Butterworth of order 2..4, 4 and 5 Linkwitz-Riley of order 2 and 4, with
// frequency and switches copied; any other code gives kind none, order 2,
// 100 Hz and all switches 0.
CalXover calCrossoverFor(const DspCrossover& crossover);

// One output as the library takes it.
struct CalOutputParams {
  int32_t polarity;
  float gain_dB;
  float delay_ms;
  float level_dB;  // subwoofers: the mixer's sub overhead less the measured one
  float subsonic_Hz;
  float eq_gain_dB;
  CalXover crossover;
  EqCell cells[CAL_MAX_EQ];
};

// Loudspeaker `channel` of the live project for a library of `cellCount`
// cells: cells below neq are the mixer's; from neq on the tone control
// (type 0 at 2000 Hz, 0 dB when apply_tc is clear; else the bass low shelf
// at neq and the treble high shelf after it), all with Q 2. subChoice is
// subwooferCrossoverChoice's result.
CalOutputParams calOutputParams(const ProjectState& live, int channel, int subChoice, int cellCount);

// Holds the values the library would refuse to its ranges (cells: type
// 0..36, otherwise Off; 20..24000 Hz; -20..+20 dB; Q 0.1..100; crossover
// 20..24000 Hz; gain trim at most +20 dB; delay -50..+50 ms; polarity 0 or
// 1), NaN becoming the neutral value, and writes one warning line to the
// error stream per value changed. Cells from `cellCount` on are not looked
// at. Returns how many values were changed.
int clampCalOutputParams(CalOutputParams& params, int channel, int cellCount);
