/* Time and frequency curves of sets of loudspeakers at sets of microphone
 * positions, from the stored impulse responses through the mixer's
 * processing. */

#include <algorithm>
#include <bitset>
#include <cmath>

#include "cal_internal.h"

namespace {

/* Samples before the window through which the filters settle. */
constexpr int32_t kSettle = 2000;

/* lround of a sample count, held far inside int64 (NaN counts as 0). */
int64_t roundSamples(float x) {
  // NaN has to be caught first: clamp passes it through, and rounding it to an integer has no
  // defined result.
  if (std::isnan(x)) return 0;
  return llroundf(std::clamp(x, -1e15f, 1e15f));
}

bool bit(uint64_t mask, int32_t i) { return ((mask >> i) & 1u) != 0; }

/* The filters and placement of one loudspeaker, designed once per call. */
struct Chain {
  float gain;
  int64_t shift; /* window[i] takes response[i - shift] */
  // The tone and pass-cell options can both add the same cell, so the count may exceed CAL_MAX_EQ.
  BiquadCoeffs cells[2 * CAL_MAX_EQ];
  int32_t ncells;
  bool apply_eq_gain;
  IirSosCoeffs xover;
  BiquadCoeffs subsonic;
  bool has_subsonic;
  bool bass_part;
  IirSosCoeffs bass_lowpass;
};

bool isPassType(int32_t type) { return type == 1 || type == 2 || (type >= 18 && type <= 34); }

void addCell(Chain* chain, const CalState& s, const EqCell& cell) {
  // ncells advances only after a successful design, so the slot of a failed one is reused by the
  // next cell.
  if (cell.type != 0 && cal_eqdesign(&chain->cells[chain->ncells], cell.type, cell.freq, cell.gain, cell.qfct,
                                     s.fs) == CAL_OK) {
    ++chain->ncells;
  }
}

/* The chain of loudspeaker spk; -3 when its crossover cannot be designed. */
int buildChain(Chain* chain, const CalState& s, int32_t spk, int32_t options, uint64_t sub_mask,
               int64_t base_shift) {
  *chain = Chain{};
  // The stored level is taken off, which evens out the loudspeakers: a level of 6 dB gives a gain
  // of about 0.5.
  chain->gain = powf(10.0f, -s.level_db[spk] / 20.0f);
  chain->shift = base_shift;
  if (options & CAL_PLOT_APPLY_TRIM) {
    // A delay moves the response later in the window, against the window start in base_shift,
    // which is zero or negative. 2 ms at 48000 Hz adds 96 samples.
    chain->shift = roundSamples(s.delay_ms[spk] * 0.001f * s.fs) + base_shift;
    chain->gain *= powf(10.0f, s.gain_db[spk] / 20.0f);
    if (s.polarity[spk] == 1) chain->gain = -chain->gain;
  }

  const int32_t neq = std::clamp(s.neq, 0, static_cast<int32_t>(CAL_MAX_EQ));
  const EqCell* cells = s.eq_cells[spk];
  if (options & CAL_PLOT_APPLY_TONE) {
    // The last two of the neq cells are the tone cells; the equaliser option below takes those
    // before them. With fewer than two cells its loop does not run.
    for (int32_t c = std::max(neq - 2, 0); c < neq; ++c) addCell(chain, s, cells[c]);
  }
  if (options & CAL_PLOT_APPLY_EQ) {
    for (int32_t c = 0; c < neq - 2; ++c) addCell(chain, s, cells[c]);
    chain->apply_eq_gain = true;
  } else if (options & CAL_PLOT_PASS_CELLS) {
    // Used only when the equaliser is off, and searches all cells including the last two.
    for (int32_t c = 0; c < neq; ++c) {
      if (isPassType(cells[c].type)) addCell(chain, s, cells[c]);
    }
  }

  const CalXover& xover = s.xover[spk];
  const bool crossed = (options & (CAL_PLOT_APPLY_XO | CAL_PLOT_BASS_MGMT)) != 0 && xover.kind != 0;
  const bool subwoofer = bit(sub_mask, spk);
  if (crossed) {
    // Both sides are designed from the same crossover entry: low-pass for members of sub_mask,
    // high-pass for the other loudspeakers.
    const int result = subwoofer ? kv_iir_lplinkrileyf(&chain->xover, s.fs, &xover)
                                 : cal_xover_highpass(&chain->xover, s.fs, &xover);
    if (result != CAL_OK) return result;
  }
  const bool bass_managed = (options & CAL_PLOT_BASS_MGMT) != 0 && xover.kind != 0;
  if (bass_managed) {
    // Low-pass for the bass that sumAtMicrophone adds to this loudspeaker, kept apart from xover,
    // which filters the loudspeaker's own response.
    const int result = kv_iir_lplinkrileyf(&chain->bass_lowpass, s.fs, &xover);
    if (result != CAL_OK) return result;
    chain->bass_part = true;
  }
  // Under bass management a loudspeaker outside sub_mask goes without the subsonic filter.
  // Elsewhere a setting below 20 Hz switches it off.
  chain->has_subsonic = !(bass_managed && !subwoofer) && s.subsonic_hz >= 20.0f;
  if (chain->has_subsonic) kv_biquad_hp_butter(&chain->subsonic, s.subsonic_hz, s.fs);
  return CAL_OK;
}

/* The display filter of time curves, or null for type 0. */
bool timeFilter(BiquadCoeffs* out, float type, float freq_hz, float width, float fs) {
  // Written as a negation so that NaN also means no filter.
  if (!(type > 0.0f)) return false;
  if (type == 1.0f) {
    kv_biquad_lp_butter(out, freq_hz, fs);
  } else if (type == 2.0f) {
    kv_biquad_hp_butter(out, freq_hz, fs);
  } else {
    /* Second-order band-pass, bilinear with prewarping (Zoelzer, "Digital
     * Audio Signal Processing", 2nd ed., table 5.2). */
    const float K = tanf(std::min(freq_hz, fs / 2.0f) * static_cast<float>(M_PI) / fs);
    // width stands where 1/Q does in the usual form, and the gain at freq_hz is 1 whatever the
    // width. With K = 1 and width = 1, n is 1/3; at fs/4 numerator and denominator are both 2/3.
    const float n = 1.0f / (1.0f + width * K + K * K);
    *out = BiquadCoeffs{width * K * n, 0.0f, -width * K * n, 2.0f * (K * K - 1.0f) * n,
                        (1.0f - width * K + K * K) * n};
  }
  return true;
}

// Starts from a zero state on every call, which is why the caller puts settling samples ahead of
// the window.
void runBiquad(const BiquadCoeffs& coeffs, float* x, int32_t count) {
  BiquadState state{};
  kv_biquad_run(&coeffs, &state, x, x, count);
}

void runSections(const IirSosCoeffs& coeffs, float* x, int32_t count) {
  IirSosState state{};
  kv_iir_filterNf(&state, x, x, count, coeffs);
}

// Allocated once per cal_plot call and reused for each loudspeaker and microphone, so the contents
// last only until the next one is processed.
struct Work {
  CalWorkBuffer span;   /* the filtered part of one response */
  CalWorkBuffer window; /* one loudspeaker's windowed response */
  CalWorkBuffer accum;  /* the microphone's sum */
  CalWorkBuffer bass;   /* a low-passed bass part */
};

// Holds references and a pointer into the caller's data, chains included, so it must not outlive
// the cal_plot call that builds it.
struct Plot {
  const CalState& s;
  const CalBuffers& b;
  int32_t options;
  int32_t bass_spk;
  int32_t window_len;
  const Chain* chains; /* indexed by loudspeaker; selected ones only */
  uint64_t spk_sel;
  bool time_filtered;
  BiquadCoeffs time_filter;
};

/* One loudspeaker's windowed response at one microphone into w.window. */
void placeResponse(const Plot& p, const Chain& chain, int32_t mic, int32_t spk, Work& w) {
  const int32_t m = p.s.ir_len;
  const int32_t n1 = p.s.fft_seg.n;
  /* Only the part the window takes, with kSettle samples ahead of it, is
   * filtered. */
  const int64_t first = std::max<int64_t>(0, -chain.shift - kSettle);
  // The upper limit is the size of span. With shift -5000, ir_len 4096 and a response of 16384,
  // first is 3000 and len is 6096.
  const int32_t len = static_cast<int32_t>(std::clamp<int64_t>(n1 - first, 0, m + kSettle));
  float* x = w.span.get();
  if (len > 0) std::copy(p.b.ir[mic][spk] + first, p.b.ir[mic][spk] + first + len, x);

  for (int32_t c = 0; c < chain.ncells; ++c) runBiquad(chain.cells[c], x, len);
  if (chain.apply_eq_gain) {
    for (int32_t i = 0; i < len; ++i) x[i] *= p.s.eq_gain;
  }
  // A chain without a crossover keeps the zeroed order 0, which means no filter.
  runSections(chain.xover, x, len);
  if (chain.has_subsonic) runBiquad(chain.subsonic, x, len);
  if (p.time_filtered) runBiquad(p.time_filter, x, len);

  float* window = w.window.get();
  for (int32_t i = 0; i < m; ++i) {
    // Undoes both the shift and the skipped start. In the example above, window[0] takes x[2000],
    // which is response[5000], and window[4095] takes the last sample, x[6095]. Positions before a
    // delayed response or past its end become zero.
    const int64_t at = i - chain.shift - first;
    window[i] = at >= 0 && at < len ? chain.gain * x[at] : 0.0f;
  }
}

/* The sum of the selected loudspeakers at one microphone into w.accum. */
void sumAtMicrophone(const Plot& p, int32_t mic, Work& w) {
  const int32_t m = p.s.ir_len;
  float* accum = w.accum.get();
  float* window = w.window.get();
  std::fill(accum, accum + m, 0.0f);
  bool bass_added = false;
  for (int32_t spk = 0; spk < CAL_MAX_SPK; ++spk) {
    if (!bit(p.spk_sel, spk)) continue;
    const Chain& chain = p.chains[spk];
    placeResponse(p, chain, mic, spk, w);
    if (chain.bass_part && !bass_added) {
      // These are the time curves cal_plotmics stores per microphone, so it has to run first with
      // the same window start. The part already contains its own gains and gets none from this
      // chain.
      const float* part = spk == p.bass_spk ? p.b.plot_b[mic] : p.b.plot_a[mic];
      float* bass = w.bass.get();
      std::copy(part, part + m, bass);
      runSections(chain.bass_lowpass, bass, m);
      for (int32_t i = 0; i < m; ++i) window[i] += bass[i];
      // With CAL_PLOT_SUB_ONCE only the first bass-managed loudspeaker at each microphone brings
      // the bass; otherwise every one of them adds it.
      bass_added = (p.options & CAL_PLOT_SUB_ONCE) != 0;
    }
    // Cut after the bass is added, so the window length limits both parts alike.
    std::fill(window + p.window_len, window + m, 0.0f);
    for (int32_t i = 0; i < m; ++i) accum[i] += window[i];
  }
}

/* Power spectrum of the accumulated curve (zero-padded to N2) smoothed
 * onto the plot axis. */
void frequencyCurve(const Plot& p, int32_t harmonic, const float* accum, float* padded, float* spectrum,
                    float* power, float* curve) {
  const FftSetup& fft = p.s.fft_ir;
  const int32_t n2 = fft.n;
  // A response longer than the transform is cut to n2; a shorter one is padded with zeros below.
  const int32_t m = std::min(p.s.ir_len, n2);
  std::copy(accum, accum + m, padded);
  std::fill(padded + m, padded + n2, 0.0f);
  kv_fft_complex(padded, spectrum, n2, fft.costab, fft.bitrev);
  // The floor of 1e-20 keeps silent bins above zero, at -200 dB, so a later logarithm stays
  // finite.
  auto floored = [](double v) { return static_cast<float>(std::max(v, 1e-20)); };
  // The first two floats are the purely real DC and Nyquist values, not a complex pair, so they
  // are squared separately and the loop starts at bin 1.
  const double dc = spectrum[0], nyquist = spectrum[1];
  power[0] = floored(dc * dc);
  power[n2 / 2] = floored(nyquist * nyquist);
  for (int32_t k = 1; k < n2 / 2; ++k) {
    const double re = spectrum[2 * k], im = spectrum[2 * k + 1];
    power[k] = floored(re * re + im * im);
  }
  const int32_t count = cal_axis_count(p.s.axis);
  for (int32_t i = 0; i < count; ++i) {
    curve[i] = cal_smooth_power(power, n2 / 2 + 1, p.s.fs, p.s.axis.freq[i], p.s.axis.resolution, harmonic);
  }
}

}  // namespace

// Designs the chains of the selected loudspeakers, then sums their windowed responses per
// microphone. The time domain writes ir_len samples of one microphone; any other domain writes one
// value per axis point, combined over the microphones. Errors return before out is written.
int cal_plot(const CalState* state, const CalBuffers* buffers, int32_t options, uint64_t spk_mask,
             uint64_t mic_mask, uint64_t sub_mask, float window_len_ms, float window_start_ms, float level_db,
             float filter_type, float filter_hz, float filter_width, int32_t bass_spk, int32_t domain,
             float* out) {
  const CalState& s = *state;
  const int32_t nmic = std::clamp(s.nmic, 0, static_cast<int32_t>(CAL_MAX_MIC));
  const int32_t nspk = std::clamp(s.nspk, 0, static_cast<int32_t>(CAL_MAX_SPK));
  // Drops bits of microphones that are not fitted. The shift requires nmic to stay below 64; the
  // same holds for nspk.
  const uint64_t mic_sel = mic_mask & ((uint64_t{1} << nmic) - 1);
  const uint64_t spk_sel = spk_mask & ((uint64_t{1} << nspk) - 1);
  const int32_t nsel_mic = static_cast<int32_t>(std::bitset<64>(mic_sel).count());
  if (domain < 0 || (domain == CAL_PLOT_TIME && nsel_mic > 1)) return CAL_ERR_INVALID;

  const int32_t m = std::max(s.ir_len, 0);
  const int64_t start = roundSamples(window_start_ms / 1000.0f * s.fs) + s.ir_offset;
  // A positive start pulls the response forward: 10 ms at 48000 Hz with an offset of 100 gives
  // -580. A start before the response leaves it at zero.
  const int64_t base_shift = start > 0 ? -start : 0;
  // Only the entries of selected loudspeakers are filled, and sumAtMicrophone reads no others.
  Chain chains[CAL_MAX_SPK];
  for (int32_t spk = 0; spk < nspk; ++spk) {
    if (!bit(spk_sel, spk)) continue;
    const int result = buildChain(&chains[spk], s, spk, options, sub_mask, base_shift);
    if (result != CAL_OK) return result;
  }

  Plot p{s, *buffers, options, bass_spk, 0, chains, spk_sel, false, {}};
  p.window_len = static_cast<int32_t>(std::clamp<int64_t>(roundSamples(window_len_ms * 0.001f * s.fs), 0, m));
  if (domain == CAL_PLOT_TIME) {
    p.time_filtered = timeFilter(&p.time_filter, filter_type, filter_hz, filter_width, s.fs);
  }

  Work w;
  w.span = CAL_WORK_BUFFER(m + kSettle);
  // At least one float is requested, so an empty response does not lead to a zero-sized
  // allocation.
  w.window = CAL_WORK_BUFFER(std::max(m, 1));
  w.accum = CAL_WORK_BUFFER(std::max(m, 1));
  w.bass = CAL_WORK_BUFFER(std::max(m, 1));
  if (!w.span || !w.window || !w.accum || !w.bass) return CAL_ERR_ALLOC;

  if (domain == CAL_PLOT_TIME) {
    // Gives a silent curve when no microphone is selected; otherwise sumAtMicrophone clears the
    // buffer itself.
    std::fill(w.accum.get(), w.accum.get() + m, 0.0f);
    for (int32_t mic = 0; mic < nmic; ++mic) {
      if (bit(mic_sel, mic)) sumAtMicrophone(p, mic, w);
    }
    // Amplitudes scale with level / 20; the power curves further down use level / 10.
    const float scale = powf(10.0f, level_db / 20.0f);
    for (int32_t i = 0; i < m; ++i) out[i] = w.accum[i] * scale;
    return CAL_OK;
  }

  const int32_t n2 = std::max(s.fft_ir.n, 2);
  const int32_t count = cal_axis_count(s.axis);
  const CalWorkBuffer padded = CAL_WORK_BUFFER(n2);
  const CalWorkBuffer spectrum = CAL_WORK_BUFFER(n2);
  const CalWorkBuffer power = CAL_WORK_BUFFER(n2 / 2 + 1);
  const CalWorkBuffer curves = CAL_WORK_BUFFER(std::max(nsel_mic * count, 1));
  if (!padded || !spectrum || !power || !curves) return CAL_ERR_ALLOC;

  const float* curve_of[CAL_MAX_MIC];
  int32_t ncurves = 0;
  for (int32_t mic = 0; mic < nmic; ++mic) {
    if (!bit(mic_sel, mic)) continue;
    sumAtMicrophone(p, mic, w);
    // Curves are packed by selection order, not by microphone number, to match the nsel_mic *
    // count floats allocated.
    float* curve = curves.get() + ncurves * count;
    // The domain doubles as the harmonic number: 1 smooths around the axis frequency itself, 2
    // around twice that frequency.
    frequencyCurve(p, domain, w.accum.get(), padded.get(), spectrum.get(), power.get(), curve);
    curve_of[ncurves++] = curve;
  }
  cal_combinecurves(out, curve_of, ncurves, count, 0);
  const float scale = powf(10.0f, level_db / 10.0f);
  for (int32_t i = 0; i < count; ++i) out[i] *= scale;
  return CAL_OK;
}

void cal_plotmics(int32_t options, uint64_t mic_mask, uint64_t set_a, uint64_t set_b, float level_db,
                  float window_len_ms, float window_start_ms) {
  CalState* s = cal_main_state();
  CalBuffers* b = cal_main_buffers();
  // The stored curves stay free of crossover and bass management, since cal_plot low-passes them
  // itself when it uses them as bass parts.
  const int32_t opts = options & ~(CAL_PLOT_APPLY_XO | CAL_PLOT_BASS_MGMT);
  const int32_t nmic = std::clamp(s->nmic, 0, static_cast<int32_t>(CAL_MAX_MIC));
  auto plotSet = [&](uint64_t set, float level, float* const* into) {
    for (int32_t mic = 0; mic < nmic; ++mic) {
      if (!bit(mic_mask, mic)) continue;
      // One microphone bit per call, because the time domain rejects more than one. With bass
      // management removed, the 0 for sub_mask and the -1 for bass_spk have no effect.
      cal_plot(s, b, opts, set, uint64_t{1} << mic, 0, window_len_ms, window_start_ms, level, 0.0f, 0.0f,
               0.0f, -1, CAL_PLOT_TIME, into[mic]);
    }
  };
  if (set_a != 0) plotSet(set_a, level_db, b->plot_a);
  if (set_b != 0) {
    /* Several loudspeakers of the set add up; their level is evened out. */
    const float offset = -15.0f * log10f(static_cast<float>(std::bitset<64>(set_b).count()));
    // Two loudspeakers are lowered by about 4.5 dB and four by 9 dB, midway between the 3 dB per
    // doubling of adding powers and the 6 dB of adding equal amplitudes. A single one keeps its
    // level, and set_a gets no such offset.
    plotSet(set_b, level_db + offset, b->plot_b);
  }
}
