#pragma once
// The arithmetic of the time responses that the Time Domain view shows and
// the auralization renders: the window, microphone and processing of each
// kind of response, the options word and the curves cal_plot is asked for,
// the bass-management sets, the loudspeaker counts, the sample spans of the
// long (large-offset) view, the thinning of long curves and the distortion
// markers.
//
// Kinds (the controller's `type`): 0 the Time Domain view; 2 and 3 the
// left-ear and right-ear microphone of the selected auralization preset
// through the mixer processing; 4 and 5 the same without processing.

#include <stdint.h>

#include "cal.h"
#include "frequency_curves.h"
#include "project_state.h"

enum {
  TIME_PLOT_VIEW = 0,
  TIME_PLOT_LEFT_EAR = 2,
  TIME_PLOT_RIGHT_EAR = 3,
  TIME_PLOT_LEFT_EAR_RAW = 4,
  TIME_PLOT_RIGHT_EAR_RAW = 5
};

enum { CAL_TIME_PLOT_SLOTS = 19 /* 16 loudspeakers, "Sum SUB" and two markers */ };

// The curves of one kind of response: pointers into the computing side's
// buffer with their names, the points per curve and the y range. A failing
// library call ends the computation with `failure` set.
struct TimePlotCurves {
  float* curves[CAL_TIME_PLOT_SLOTS] = {};
  const char* names[CAL_TIME_PLOT_SLOTS] = {};
  int count = 0;
  int length = 0;
  float yRange_dB = 0.0f;
  PlotFailure failure;
};

// What a kind of response reads of the project.
struct TimePlotWindow {
  int32_t mic = 0;  // microphone position
  float start_ms = 0.0f;
  float stop_ms = 0.0f;
  float yRange_dB = 0.0f;
  float filter = 0.0f;  // cal_plot's filter choice, with its frequency and width
  float filter_Hz = 0.0f;
  float filter_oct = 0.0f;
  bool processed = false;    // through the mixer processing as switched on
  bool largeOffset = false;  // the view's long window of raw stored samples
};

// The Time Domain view takes its microphone, window, y range and filter from
// its settings (the long window and range with large_ir_offset); the ear
// kinds take mic_L or mic_R of the selected preset and the auralization
// window, which the right ear shifts by mic_R_delay when its microphone
// differs from the left one.
TimePlotWindow timePlotWindow(int32_t type, const ProjectState& project);

// The loudspeakers 0 .. nchan_spk - 1 (all 64 bits for 64 or more).
uint64_t speakerMaskOf(int32_t count);

// Bass management shapes the curves when the window is processed and not
// the long one, apply_bm is on and spk_include holds a loudspeaker that is
// no subwoofer.
bool timePlotBassManaged(const ProjectState& project, const TimePlotWindow& window);

// cal_plot's options word: trims (0x100), equaliser (0x40), tone control
// (0x80), bass management (0x600) and the crossover display (0xA00) as
// switched on; 0 without processing. A copy group's sum adds
// CAL_PLOT_SUB_ONCE (TimeCurve::groupSum).
int32_t timePlotOptions(const ProjectState& project, const TimePlotWindow& window);

// The copy group (0 .. 4) whose mask holds the loudspeaker first, or -1.
int32_t copyGroupOf(const MeasurementSettings& measurement, int32_t speaker);

// One curve the loudspeakers give, in loudspeaker order.
struct TimeCurve {
  int32_t speaker = 0;    // the loudspeaker it is named after
  uint64_t speakers = 0;  // the loudspeakers cal_plot sums
  bool groupSum = false;  // a copy group's sum
};

// Every loudspeaker of spk_include gives its own curve; with bass
// management the subwoofers give none and a copy group gives one curve, at
// its source, summed over its included members (none when no member is
// included). Returns the number of curves written into `curves`.
int32_t timeCurvesOf(const ProjectState& project, bool bassManaged, TimeCurve curves[PROJECT_MAX_SPEAKERS]);

// Loudspeakers by kind; spk_include does not count, a copy group counts at
// its source only, and the front large ones are the large ones on channels
// 0 and 1.
struct LoudspeakerKinds {
  int32_t large = 0;
  int32_t small = 0;
  int32_t subs = 0;
  int32_t frontLarge = 0;
};
LoudspeakerKinds countLoudspeakerKinds(const MeasurementSettings& measurement, const DspParams& mixer);

// What cal_plotmics prepares for bass-managed curves, and the centre
// loudspeaker whose bass part cal_plot takes from set B (-1 none).
struct BassCurveSets {
  uint64_t setA = 0;
  uint64_t setB = 0;
  float level_dB = 0.0f;
  int32_t centre = -1;
};
// With subwoofers: set A the subwoofers at bass_gain_dB, and set B the front
// pair with the centre (bm_xo_spk) when there are three or more other
// loudspeakers in the library, both front ones are large and the centre is
// small. Without: all loudspeakers when every one is small, else the large
// ones, lowered by 15 log10 of their count.
BassCurveSets bassCurveSets(const ProjectState& project, int32_t librarySpeakers);

// Samples of a window of window_ms at fs, held to limit; 0 for none.
int32_t timeCurveLength(float fs, float window_ms, int32_t limit);

// The stored samples the long view shows of a loudspeaker: from the window
// start, moved by its delay trim, after the pre-delay, held inside the
// stored response and to maxLength samples.
struct SampleSpan {
  int32_t first = 0;
  int32_t length = 0;
};
SampleSpan largeOffsetSpan(float start_ms, float window_ms, float delayTrim_ms, float fs, int32_t preDelay,
                           int32_t storedLength, int32_t maxLength);

// Long curves are thinned for the view: 1 below 2000 samples, else
// length / 1000.
int32_t peakThinningFactor(int32_t length);

// Replaces the first length / factor points of curve by the extreme of each
// group of `factor` samples (the larger in magnitude, the negative one on a
// tie); returns that point count.
int32_t thinToPeaks(float* curve, int32_t length, int32_t factor);

// The long view's two marker curves: -10 everywhere, and a marker of
// -0.5 x 10^(yRange_dB / 20) where the fundamental's impulse (time 0) and
// the harmonics' impulses (harmonicDelays_ms before it) fall in the window
// that starts at start_ms, thinned by factor. Markers outside the curve are
// left out.
void drawDistortionMarkers(float* fundamental, float* harmonics, int32_t length, float fs, int32_t factor,
                           float start_ms, const float harmonicDelays_ms[CAL_HARMONICS], float yRange_dB);
