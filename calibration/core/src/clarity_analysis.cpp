/*
 * Works out how a room's energy decays in one frequency band, and how it would decay with the
 * clarity filter. runClarityAnalysis plots the time response of each loudspeaker unit at each
 * chosen microphone position, sums the block energies, and derives the normalised response, its
 * Schroeder integral, a room model and the filtered response. If asked, it first fits the model's
 * gain and decay time and stores them in the mixer. Responses pass through the library's shared
 * buffers room_response and room_block_energy, so two runs must not overlap.
 */
#include "clarity_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "plot_frame.h"
#include "project_bits.h"
#include "time_plot.h"

namespace {

int32_t speakerCount(const MeasurementSettings& m) {
  return std::clamp<int32_t>(m.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
}

}  // namespace

int32_t clarityBand(const ClaritySettings& view) {
  return view.band >= 0 && view.band < DSP_CLARITY_BANDS ? view.band : 0;
}

// A valid index selects that one position, an index at or beyond the microphone count selects the
// included ones, and a negative index selects none.
int32_t clarityPositions(const ProjectState& live, int32_t positions[PROJECT_MAX_MICS]) {
  const int32_t mics = std::clamp<int32_t>(live.measurement.nchan_mic, 0, PROJECT_MAX_MICS);
  const int32_t mic = live.clarity.mic;
  if (mic < 0) return 0;
  if (mic < mics) {
    positions[0] = mic;
    return 1;
  }
  int32_t count = 0;
  for (int32_t i = 0; i < mics; ++i)
    if (hasBit(live.main.mic_include, i)) positions[count++] = i;
  return count;
}

bool clarityBassManaged(const ProjectState& live) {
  const MeasurementSettings& m = live.measurement;
  // With just subwoofers included there is nothing to manage, and they are analysed as ordinary
  // channels.
  return live.dsp.apply_bm != 0 && (live.clarity.spk_include & ~m.subs & speakerMaskOf(speakerCount(m))) != 0;
}

int32_t clarityUnits(const ProjectState& live, bool bassManaged, int32_t options,
                     ClarityUnit units[PROJECT_MAX_SPEAKERS]) {
  const MeasurementSettings& m = live.measurement;
  const uint64_t included = live.clarity.spk_include;
  int32_t count = 0;
  for (int32_t p = 0; p < speakerCount(m); ++p) {
    if (bassManaged) {
      if (hasBit(m.subs, p)) continue;
      const int32_t group = copyGroupOf(m, p);
      if (group >= 0) {
        const uint64_t members = included & m.ch_cp[group];
        // A copy group becomes one unit, entered at its source and holding its included members,
        // even if the source itself is not included. With source 1, members 1 and 2 and both
        // included, channel 1 yields mask 6 and channel 2 yields nothing.
        if (m.ch_cp_src[group] == p && members != 0) units[count++] = {members, options | CAL_PLOT_SUB_ONCE};
        continue;
      }
    }
    if (hasBit(included, p)) units[count++] = {uint64_t{1} << p, options};
  }
  return count;
}

int32_t claritySamples(float irStop_ms, float fs, int32_t irLength) {
  const double wanted = std::round(static_cast<double>(irStop_ms) * 0.001 * fs);
  const double limit = std::min<double>(std::max(irLength, 0), KV_ROOM_RESPONSE_MAX);
  // NaN is replaced first, because clamp would let it through to the integer conversion. 500 ms at
  // 48000 Hz gives 24000 samples if the response is that long.
  return static_cast<int32_t>(std::clamp(std::isnan(wanted) ? 0.0 : wanted, 0.0, limit));
}

void normaliseDecay(float* accumulator, int32_t blocks, float* response) {
  if (blocks <= 0) return;
  const float largest = *std::max_element(accumulator, accumulator + blocks);
  // Scales the accumulator as well as the output. The largest value must not be zero, which the
  // small starting value in runClarityAnalysis ensures.
  for (int32_t i = 0; i < blocks; ++i) response[i] = accumulator[i] /= largest;
}

// Each output is the energy from that block to the end, as a share of the total: {1, 0.5, 0.5}
// sums backwards to {2, 1, 0.5} and becomes {1, 0.5, 0.25}. Starting at the end also adds the
// small tail values before they meet large ones.
void schroederIntegral(const float* response, int32_t blocks, float* out) {
  float remaining = 0.0f;
  for (int32_t i = blocks - 1; i >= 0; --i) out[i] = remaining += response[i];
  for (int32_t i = blocks - 1; i >= 0; --i) out[i] /= remaining;
}

// Blocks before the first count as zero. `out` must not be `response`, since later outputs still
// read earlier inputs.
void applyClarityFilter(const float* response, int32_t blocks, const float h[CLARITY_TAPS], float* out) {
  for (int32_t i = 0; i < blocks; ++i) {
    float x = 0.0f;
    for (int32_t k = 0; k <= std::min(i, int32_t{CLARITY_TAPS - 1}); ++k) x += response[i - k] * h[k];
    out[i] = x;
  }
}

void roomModel(float fs, float gain_dB, float rt60_ms, int32_t blocks, float* out) {
  const float gain = std::min(std::pow(10.0f, gain_dB / 10.0f), 1.0f);
  // The factor for one block: at 48000 Hz and 1000 ms it is 10^-0.064, about 0.86.
  const float decay = std::pow(10.0f, -3072.0f / (fs * rt60_ms * 0.001f));
  for (int32_t k = 0; k < blocks; ++k) out[k] = k == 0 ? 1.0f : gain * std::pow(decay, static_cast<float>(k));
}

// Tries each gain and decay time on a grid and keeps the pair whose filter leaves the smallest sum
// of absolute values. Equal costs keep the earlier pair, and if no cost beats the start value, the
// initial -20 dB and 100 ms remain.
ClarityFit fitClarity(const float* response, int32_t blocks, float fs, float er_ms) {
  const int32_t n = std::clamp<int32_t>(blocks, 0, CLARITY_FIT_BLOCKS);
  ClarityFit best{-20.0f, 100.0f};
  float bestCost = 1e20f;
  float filtered[CLARITY_FIT_BLOCKS];
  // The gain is summed in float, so its values lie close to tenths of a dB but not exactly on
  // them.
  for (float gain = -20.0f; gain <= 0.0f; gain += 0.1f) {
    for (int rt60 = 100; rt60 <= 2000; rt60 += 50) {
      float h[CLARITY_TAPS];
      kv_room_envelope(h, fs, er_ms, gain, static_cast<float>(rt60));
      applyClarityFilter(response, n, h, filtered);
      float cost = 0.0f;
      for (int32_t i = 0; i < n; ++i) cost += std::fabs(filtered[i]);
      if (cost < bestCost) {
        bestCost = cost;
        best = {gain, static_cast<float>(rt60)};
      }
    }
  }
  return best;
}

ClarityRun runClarityAnalysis(ProjectState& live, const LoudspeakerKinds& counts, bool fit, ClarityWork& work,
                              ClarityCurves& curves) {
  const ClaritySettings& view = live.clarity;
  const MeasurementSettings& m = live.measurement;
  const CalState* cal = cal_main_state();
  const int32_t band = clarityBand(view);
  const float fs = m.sfreq_Hz;
  ClarityRun run;

  // A tiny start value instead of zero keeps the later division and logarithm defined for blocks
  // without energy.
  std::fill(std::begin(work.accumulator), std::end(work.accumulator), 1e-20f);
  const bool bassManaged = clarityBassManaged(live);
  const int32_t options =
      plotOptions(live.dsp, live.main, bassManaged ? CAL_PLOT_APPLY_XO | CAL_PLOT_BASS_MGMT : 0);
  int32_t positions[PROJECT_MAX_MICS];
  const int32_t positionCount = clarityPositions(live, positions);
  int32_t reference = -1;
  if (bassManaged) {
    const BassSets sets = bassSets(live, counts, cal->nspk, false);
    reference = sets.referenceChannel;
    const uint64_t mics = view.mic < m.nchan_mic ? bitOf(view.mic) : live.main.mic_include;
    cal_plotmics(options, mics, sets.setA, sets.setB, sets.level_dB + live.dsp.bass_gain_dB, view.ir_stop_ms,
                 0.0f);
  }

  ClarityUnit units[PROJECT_MAX_SPEAKERS];
  const int32_t unitCount = clarityUnits(live, bassManaged, options, units);
  // cal_plot writes the whole stored length; room_response takes N of it.
  work.timeCurve.resize(static_cast<size_t>(std::max(cal->ir_len, 1)));
  // Never more than the stored length, so the copy below stays inside timeCurve.
  const int32_t samples = claritySamples(view.ir_stop_ms, cal->fs, cal->ir_len);
  // An incomplete last block is dropped.
  const int32_t blocks = samples / KV_ROOM_BLOCK;
  int32_t analysed = 0;
  for (int32_t u = 0; u < unitCount; ++u) {
    for (int32_t p = 0; p < positionCount; ++p) {
      if (const int32_t code = cal_plot(cal, cal_main_buffers(), units[u].options, units[u].speakers,
                                        uint64_t{1} << positions[p], cal->lfe_mask, view.ir_stop_ms, 0.0f,
                                        live.main.normalize_dB, 0.0f, 1000.0f, 1.0f, reference, CAL_PLOT_TIME,
                                        work.timeCurve.data())) {
        // Leaves before the curves and the mixer are touched.
        run.failure = {code, "Error in cal_time_plot!"};
        return run;
      }
      std::copy(work.timeCurve.begin(), work.timeCurve.begin() + samples, room_response);
      kv_band_block_energy(samples, band, blocks, fs);
      kv_align_to_onset(blocks);
      // Sorting makes the energies fall steadily, so responses are then summed by rank and no
      // longer by time.
      if (view.sort != 0) std::sort(room_block_energy, room_block_energy + blocks, std::greater<float>());
      if (samples >= KV_ROOM_BLOCK)
        for (int32_t i = 0; i < blocks; ++i) work.accumulator[i] += room_block_energy[i];
      ++analysed;
    }
  }
  // With nothing analysed the accumulator holds just its start value, so the curves are left
  // empty.
  const int32_t B = analysed > 0 ? blocks : 0;
  curves.blocks = B;
  curves.block_ms = fs > 0.0f ? static_cast<float>(KV_ROOM_BLOCK * 1000.0 / fs) : 0.0f;

  normaliseDecay(work.accumulator, B, curves.roomResponse);
  schroederIntegral(curves.roomResponse, B, curves.schroeder);
  DspParams& mixer = live.dsp;
  if (fit) {
    // The fit comes before the model and the envelope, so both use the new values.
    const ClarityFit fitted = fitClarity(curves.roomResponse, B, fs, mixer.er_ms[band]);
    mixer.r_gain_dB[band] = fitted.gain_dB;
    mixer.r_rt60_ms[band] = fitted.rt60_ms;
    run.fitted = true;
  }
  roomModel(fs, mixer.r_gain_dB[band], mixer.r_rt60_ms[band], B, curves.roomModel);
  float h[CLARITY_TAPS];
  kv_room_envelope(h, fs, mixer.er_ms[band], mixer.r_gain_dB[band], mixer.r_rt60_ms[band]);
  applyClarityFilter(curves.roomResponse, B, h, curves.withClarity);
  // Negated while still linear, because a logarithm cannot show negative values: the parts below
  // zero appear in this second curve.
  for (int32_t i = 0; i < B; ++i) curves.negativeWithClarity[i] = -curves.withClarity[i];
  // Converted last, as the steps above need linear values.
  for (float* curve : {curves.roomResponse, curves.schroeder, curves.roomModel, curves.withClarity,
                       curves.negativeWithClarity})
    powerToDecibels(curve, B);
  return run;
}
