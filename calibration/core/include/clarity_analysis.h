#pragma once
// The clarity analysis: the measured responses of the Clarity view's
// loudspeakers and positions as the energy decay of one band in blocks of
// 512 samples, its Schroeder integral, the room model of the band's values,
// the decay through the clarity filter h of kv_room_envelope, and the fit of
// the band's reverb gain and RT60 to the measurement.
//
// The room is modelled per band as the direct block followed by a tail of
// relative gain G = min(10^(g/10), 1) decaying by q = 10^(-3072 / (fs r /
// 1000)) per block (60 dB over the RT60 r). h turns a decay that equals the
// model into its early part; the fit looks for the gain and RT60 for which
// the measured decay through h keeps the least summed magnitude.

#include <stdint.h>

#include <vector>

#include "bass_preparation.h"
#include "frequency_curves.h"
#include "kv.h"
#include "project_state.h"

enum {
  CLARITY_BLOCKS_MAX = KV_ROOM_BLOCKS_MAX,  // 192000 samples / 512
  CLARITY_FIT_BLOCKS = 100,                 // blocks the fit weighs
  CLARITY_TAPS = KV_ROOM_ENVELOPE_BLOCKS
};

// The five curves of the Clarity view, `blocks` values each, in dB.
struct ClarityCurves {
  int32_t blocks = 0;     // B
  float block_ms = 0.0f;  // the time from one block to the next
  float roomResponse[CLARITY_BLOCKS_MAX] = {};
  float schroeder[CLARITY_BLOCKS_MAX] = {};
  float roomModel[CLARITY_BLOCKS_MAX] = {};
  float withClarity[CLARITY_BLOCKS_MAX] = {};
  float negativeWithClarity[CLARITY_BLOCKS_MAX] = {};
};

// ---- The measured decay ----

// The band the view analyses: the stored one when it is 0..3, else 0.
int32_t clarityBand(const ClaritySettings& view);

// The positions analysed: [mic] for mic below nchan_mic, every position of
// mic_include below nchan_mic for "Mean" (mic = nchan_mic or more), none
// for a negative mic. Returns the count.
int32_t clarityPositions(const ProjectState& live, int32_t positions[PROJECT_MAX_MICS]);

// Bass-management mode: apply_bm with a loudspeaker of the view's
// spk_include that is no subwoofer.
bool clarityBassManaged(const ProjectState& live);

// One loudspeaker mask analysed with its options.
struct ClarityUnit {
  uint64_t speakers = 0;
  int32_t options = 0;
};
// The masks in loudspeaker order: each included loudspeaker alone; in
// bass-management mode no subwoofers, and a copy group once, at its
// source, as the sum of its included members (options | 0x1000). A group
// whose source is no loudspeaker of it, or lies outside the loudspeakers,
// is analysed nowhere. Returns the count.
int32_t clarityUnits(const ProjectState& live, bool bassManaged, int32_t options,
                     ClarityUnit units[PROJECT_MAX_SPEAKERS]);

// Samples N analysed of each response: the view's ir_stop_ms at fs, at most
// the stored length and the 192000 samples of room_response.
int32_t claritySamples(float irStop_ms, float fs, int32_t irLength);

// ---- Curves from the accumulated decay ----

// Scales the first B accumulated energies to a largest value of 1 (in
// place) and copies them to response.
void normaliseDecay(float* accumulator, int32_t blocks, float* response);
// The Schroeder integral: the energy from block i on over the whole.
void schroederIntegral(const float* response, int32_t blocks, float* out);
// out[i] = sum over k = 0 .. min(i, 13) of response[i - k] h[k].
void applyClarityFilter(const float* response, int32_t blocks, const float h[CLARITY_TAPS], float* out);
// The room model of a band: 1, then G q^k.
void roomModel(float fs, float gain_dB, float rt60_ms, int32_t blocks, float* out);

// ---- Fit ----

struct ClarityFit {
  float gain_dB;
  float rt60_ms;
};
// The gain from -20 dB in accumulated steps of 0.1 while not above 0, and
// for each the RT60 from 100 to 2000 ms in steps of 50, with the least sum
// of |h * response| over the first min(B, 100) blocks; the first pair wins
// a tie (-20 dB and 100 ms when B is 0).
ClarityFit fitClarity(const float* response, int32_t blocks, float fs, float er_ms);

// ---- The whole analysis ----

// The working buffers of one analysis, allocated once and grown with the
// stored response length.
struct ClarityWork {
  float accumulator[CLARITY_BLOCKS_MAX] = {};
  std::vector<float> timeCurve;
};

// Runs the analysis of the live project's Clarity view on the calibration
// library's main pair (whose parameters the caller has pushed): the
// band's decay of every analysed loudspeaker and position, accumulated,
// the curves, and with `fit` the band's fitted r_gain_dB and r_rt60_ms
// written into live.dsp (fitted then says so). A failing cal_plot stops it.
struct ClarityRun {
  PlotFailure failure;
  bool fitted = false;
};
ClarityRun runClarityAnalysis(ProjectState& live, const LoudspeakerKinds& counts, bool fit, ClarityWork& work,
                              ClarityCurves& curves);
