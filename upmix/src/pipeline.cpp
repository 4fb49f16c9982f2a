// The engine's frame pipeline: clarity, spectral front upmix, direct paths,
// depth and side-surround feeds through the allpass units, and the room
// section.

#include <algorithm>

#include "engine_internal.h"
#include "samples_internal.h"

using m2n::scaleSamples;

namespace {

float energy(const float* x, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += x[i] * x[i];
  return sum;
}

void filter(const M2nFilter& f, BiquadState* state, float* x, int n) {
  if (f.enabled) kv_biquad_run(&f.coeffs, state, x, x, n);
}

// Filters in series on both channels of a pair, run in step in place.
class PairChain {
 public:
  void add(const BiquadCoeffs& coeffs, BiquadState states[2]) {
    coeffs_[count_] = &coeffs;
    states_[0][count_] = &states[0];
    states_[1][count_++] = &states[1];
  }
  void addEnabled(const M2nFilter& f, BiquadState states[2]) {
    if (f.enabled) add(f.coeffs, states);
  }
  void run(float* const* x, int n) const {
    const float* in[2] = {x[0], x[1]};
    for (int first = 0; first < count_; first += KV_BIQUAD_CHAIN_MAX) {
      const int sections = std::min(static_cast<int>(KV_BIQUAD_CHAIN_MAX), count_ - first);
      BiquadState* states[2 * KV_BIQUAD_CHAIN_MAX];
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < sections; ++k) states[c * sections + k] = states_[c][first + k];
      kv_biquad_run_chain(coeffs_ + first, sections, states, 2, in, x, n);
    }
  }

 private:
  static constexpr int kMax = 3 + M2N_PEAK_FILTERS;  // shelf, peaks, two tilts
  const BiquadCoeffs* coeffs_[kMax];
  BiquadState* states_[2][kMax];
  int count_ = 0;
};

// Shelf and peaking filters of a feed on both channels.
void shapeFeed(const M2nSystem* s, BiquadState shelf[2], BiquadState peaks[][2], float* const* x, int n) {
  PairChain chain;
  chain.addEnabled(s->feed_shelf, shelf);
  for (int i = 0; i < M2N_PEAK_FILTERS; ++i) chain.addEnabled(s->feed_peak[i], peaks[i]);
  chain.run(x, n);
}

// Each system channel's input at the internal scale, with the centre gain
// (or, without a centre, the front balance), through the clarity stage into
// the workspace. The caller's buffers are only read, so outputs may share
// their memory.
void takeInputs(M2nSystem* s, M2nWorkspace* w, const float* const* in, float** current) {
  const M2nChannelMap& map = s->map;
  const int N = s->frame, channels = map.system_inputs;
  float* clarityIn[M2N_MAX_SYSTEM_CHANNELS];
  float* clarityWork[M2N_MAX_SYSTEM_CHANNELS];
  for (int c = 0; c < channels; ++c) {
    float gain = s->input_scale;
    if (map.in_center >= 0) {
      if (c == map.in_center) gain *= s->center_input_gain;
    } else if (c == map.in_left) {
      gain *= s->balance_left;
    } else if (c == map.in_right) {
      gain *= s->balance_right;
    }
    clarityIn[c] = w->b + c * N;
    current[c] = w->b + (channels + c) * N;
    clarityWork[c] = w->a + c * N;
    const int source = map.system_source[c];
    if (source < 0)
      std::fill(clarityIn[c], clarityIn[c] + N, 0.0f);
    else
      for (int i = 0; i < N; ++i) clarityIn[c][i] = in[source][i] * gain;
  }
  m2n_clarity_process(s->clarity, clarityIn, current, clarityWork);
}

struct CentreBandPowers {
  float sides;   // P12: the extra left and right summed
  float centre;  // P3
  float band;    // Pb: P12 within the centre band
};

// Powers of the extra outputs, above the centre band's high-pass corner when
// it is enabled; the band power is also below its low-pass corner. A[7..8]
// are scratch.
CentreBandPowers centreBandPowers(const M2nSystem* s, M2nBuffers* b, float* const* extras, float* scratch) {
  const int N = s->frame;
  M2nFilterStates& f = b->filters;
  CentreBandPowers p;
  float* centre = scratch + N;
  for (int i = 0; i < N; ++i) scratch[i] = extras[0][i] + extras[1][i];
  if (s->center_hp.enabled) {
    const BiquadCoeffs* highpass = &s->center_hp.coeffs;
    BiquadState* states[2] = {&f.centre_hp_extra, &f.centre_hp_sum};
    const float* in[2] = {extras[2], scratch};
    float* out[2] = {centre, scratch};
    kv_biquad_run_chain(&highpass, 1, states, 2, in, out, N);
    p.centre = energy(centre, N);
  } else {
    p.centre = energy(extras[2], N);
  }
  p.sides = energy(scratch, N);
  p.band = p.sides;
  if (s->center_lp.enabled) {
    kv_biquad_run(&s->center_lp.coeffs, &f.centre_lp_sum, scratch, scratch, N);
    p.band = energy(scratch, N);
  }
  return p;
}

void addScaled(float* out, const float* x, float gain, int n) {
  for (int i = 0; i < n; ++i) out[i] += x[i] * gain;
}

}  // namespace

void m2n_process_frame(M2nSystem* s, M2nBuffers* b, M2nWorkspace* w, const float* const* in,
                       float* const* out) {
  const M2nChannelMap& map = s->map;
  const int N = s->frame;
  M2nFilterStates& f = b->filters;
  auto A = [&](int slice) { return w->a + slice * N; };
  auto dst = [&](int position) { return out[map.position_channel[position]]; };
  float** prev = b->prev;

  float* current[M2N_MAX_SYSTEM_CHANNELS];
  takeInputs(s, w, in, current);

  for (int k = 0; k < map.output_channels; ++k) std::fill(out[k], out[k] + N, 0.0f);

  // Spectral front upmix of the previous frame of the front pair.
  float* extras[3] = {A(M2N_EXTRAS_SLICE), A(M2N_EXTRAS_SLICE + 1), A(M2N_EXTRAS_SLICE + 2)};
  {
    const float* pairPrev[2] = {prev[map.in_left], prev[map.in_right]};
    const float* pairCur[2] = {current[map.in_left], current[map.in_right]};
    float* direct[5] = {dst(map.out_front_left), dst(map.out_front_right),
                        map.out_center >= 0 ? dst(map.out_center) : nullptr, nullptr, nullptr};
    m2n_spectral_process(&s->spectral, &b->spectral, pairPrev, pairCur, direct, extras);
  }
  if (s->extras_shelf.enabled) {
    BiquadState* states[3] = {&f.extras_shelf[0], &f.extras_shelf[1], &f.extras_shelf[2]};
    const BiquadCoeffs* shelf = &s->extras_shelf.coeffs;
    kv_biquad_run_chain(&shelf, 1, states, 3, extras, extras, N);
  }

  const CentreBandPowers powers = centreBandPowers(s, b, extras, A(M2N_CENTRE_BAND_SLICE));
  const float inPower = powers.band + powers.centre;

  // Band-extractor input (the room section's front pair) replaces the front
  // pair's previous frame.
  {
    const float mix = s->band_center_mix;
    float* left = prev[map.in_left];
    float* right = prev[map.in_right];
    for (int i = 0; i < N; ++i) {
      left[i] = (extras[0][i] + mix * extras[2][i]) * 0.5f;
      right[i] = (extras[1][i] + mix * extras[2][i]) * 0.5f;
    }
    float* pair[2] = {left, right};
    m2n_multiband_level_match(s->multiband, pair, mix * mix * powers.centre + powers.sides, inPower);
  }

  // Extra pair of 14-channel outputs, then the pair-extractor input.
  if (map.output_channels == 14) {
    for (int i = 0; i < N; ++i) {
      out[14][i] = (extras[0][i] + s->spectral_mix * extras[2][i]) * 0.001f;
      out[15][i] = (extras[1][i] + s->spectral_mix * extras[2][i]) * 0.001f;
    }
  }
  {
    const float mix = s->pair_center_mix;
    addScaled(extras[0], extras[2], mix, N);
    addScaled(extras[1], extras[2], mix, N);
    float* pair[2] = {extras[0], extras[1]};
    m2n_extractor_level_match(&s->extractor, &b->extractor_pairs[0], pair,
                              mix * mix * powers.centre + powers.sides, inPower);
  }

  // Direct sound: the previous frame, in step with the spectral stage.
  const bool directOff = s->flags & M2N_ENGINE_DIRECT_OFF;
  if (directOff) {
    std::fill(dst(map.out_front_left), dst(map.out_front_left) + N, 0.0f);
    std::fill(dst(map.out_front_right), dst(map.out_front_right) + N, 0.0f);
    if (map.out_center >= 0) std::fill(dst(map.out_center), dst(map.out_center) + N, 0.0f);
  }
  for (const M2nDirectPath* d = map.direct; d->source >= 0; ++d) {
    const float gain = directOff ? 0.0f : d->gain;
    if (gain > 0.001f) addScaled(dst(d->position), prev[d->source], gain, N);
  }

  const bool allpass = s->flags & M2N_ENGINE_ALLPASS;
  const bool rearUnits = allpass && (s->flags & M2N_ENGINE_REAR_UNITS);
  M2nAllpassUnit* units = s->allpass;
  M2nAllpassLines* lines = b->allpass_lines;
  float* feed[2] = {A(0), A(1)};

  // Depth feed: the ambience of the upmixed front pair, decorrelated by
  // units 0 and 1 into feed A and, without surround inputs, by units 2 and 3
  // into feed B.
  if (allpass && (s->flags & M2N_ENGINE_DEPTH_FEED)) {
    const bool viaRear = rearUnits && map.in_side_left < 0;
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < N; ++i) feed[c][i] = extras[c][i] * s->depth_gain;
      if (map.in_center >= 0) addScaled(feed[c], prev[map.in_center], 0.71f * s->feed_center_gain, N);
    }
    m2n_extractor_process(&s->extractor, &b->extractor_pairs[0], feed, feed, s->extractor_flags[0]);
    shapeFeed(s, f.feed_shelf[0], f.feed_peak[0], feed, N);

    const float balance[2] = {s->feed_balance_left, s->feed_balance_right};
    const int feedA[2] = {map.feed_a_left, map.feed_a_right};
    const int feedB[2] = {map.feed_b_left, map.feed_b_right};
    for (int c = 0; c < 2; ++c) {
      scaleSamples(feed[c], N, balance[c]);
      m2n_allpass_process(&units[c], &lines[c], feed[c], dst(feedA[c]));
      if (!viaRear) continue;
      scaleSamples(feed[c], N, s->rear_share);
      filter(s->rear_shelf, &f.rear_shelf[c], feed[c], N);
      m2n_allpass_process(&units[2 + c], &lines[2 + c], feed[c], dst(feedB[c]));
    }
  }

  // Side-surround feed: the input's own side surrounds through units 2 and 3.
  if (rearUnits && map.in_side_left >= 0) {
    for (int i = 0; i < N; ++i) {
      feed[0][i] = prev[map.in_side_left][i] * s->side_feed_gain;
      feed[1][i] = prev[map.in_side_right][i] * s->side_feed_gain;
    }
    m2n_extractor_process(&s->extractor, &b->extractor_pairs[1], feed, feed, s->extractor_flags[1]);
    shapeFeed(s, f.feed_shelf[1], f.feed_peak[1], feed, N);
    m2n_allpass_process(&units[2], &lines[2], feed[0], dst(map.feed_b_left));
    m2n_allpass_process(&units[3], &lines[3], feed[1], dst(map.feed_b_right));
  }

  // Room section: the room input through the multiband extractor, shaped
  // and tilted, into the room-signal generator.
  if (s->flags & M2N_ENGINE_ROOM) {
    float* roomIn[2] = {A(0), A(1)};
    float* roomOut[2] = {A(2), A(3)};
    std::fill(roomIn[0], roomIn[0] + 2 * N, 0.0f);
    for (int k = 0; s->room_pair[k] >= 0; ++k)
      addScaled(roomIn[k % 2], prev[s->room_pair[k]], s->room_pair_gain[k], N);
    m2n_multiband_process(s->multiband, roomIn, roomOut);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < N; ++i) roomIn[c][i] = roomOut[c][i] * s->immersion_gain;
    PairChain chain;
    chain.addEnabled(s->room_shelf, f.room_shelf);
    for (int i = 0; i < M2N_PEAK_FILTERS; ++i) chain.addEnabled(s->room_peak[i], f.room_peak[i]);
    chain.add(s->tilt_low, f.tilt_low);
    chain.add(s->tilt_high, f.tilt_high);
    chain.run(roomIn, N);
    m2n_room_process(&s->room, &b->room_lines, roomIn, out);
  }

  for (int c = 0; c < map.system_inputs; ++c) std::copy(current[c], current[c] + N, prev[c]);
  for (int k = 0; k < map.positions; ++k) scaleSamples(dst(k), N, s->output_scale);
  ++b->frame_counter;
}
