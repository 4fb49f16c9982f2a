#pragma once
// The calibration library's set-up for a project: the CalInitParams built
// from the measurement settings, the analysis settings and the mixer record,
// why cal_init would refuse them, and whether two projects need the same.

#include "cal.h"
#include "project_state.h"

enum {
  CAL_SETUP_F_START_HZ = 20,
  CAL_SETUP_F_END_HZ = 24000,
  CAL_SETUP_AXIS_RESOLUTION = 3,
  CAL_SETUP_AXIS_DENSITY = 6,
  CAL_SETUP_TONE_CELLS = 2 /* the library's tone-control cells after the mixer's neq */
};

// Sample rate `sfreq_Hz`, nchan_mic microphones, nchan_spk loudspeakers,
// LFE mask `subs`; the sweep with its segment length in samples, or none and
// lround((sweep_len_s + sweep_pad_s) x sfreq_Hz); pad lround(sfreq_Hz x
// sweep_pad_s); 20 to 24000 Hz; `ir_len_max_ms`; axis 3 and 6; neq + 2 cells;
// the 60 microphone-calibration points when loaded. The params point into
// `measurement`, which must outlive their use.
CalInitParams calInitParamsFor(const MeasurementSettings& measurement, const MainSettings& main,
                               const DspParams& mixer, const float* sweep, int32_t segmentLength);

// One line saying why cal_init would refuse these params, or null when it
// takes them (cal_checkparams gives the verdict).
const char* calSetupRefusal(const CalInitParams& params);

// True when the library set up for one project and given its recordings
// holds what it would for the other: the same params (the microphone curve's
// points compared by value) and the curve applied to the recordings alike
// (mic_cal_on).
bool sameCalLibrarySetUp(const ProjectState& a, const ProjectState& b);
